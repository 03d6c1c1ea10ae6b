#include "presets/natives/ZareNativeParams.h"

#include "instruments/zare/ZareState.h"
#include "model/ChannelDef.h"
#include "presets/banks/ZareParamTable.h"

#include <cmath>

namespace kelv::natives
{
namespace
{
std::vector<ParamSpec> specsOf (const std::vector<banks::ZareParamRecord>& table)
{
    std::vector<ParamSpec> list;
    for (const auto& r : table)
    {
        // The editor's seeds step 0..9999; the engine itself accepts one more.
        const bool seed = r.index == 10 || r.index == 11;
        list.push_back ({ r.index, r.name, r.minimum, seed ? 9999.0f : r.maximum, r.whole });
    }
    return list;
}
} // namespace

NativeParams zareNativeParams (bool dodarar)
{
    static const auto zareSpecs = specsOf (banks::zareParamTable());
    static const auto dodararSpecs = specsOf (banks::dodararParamTable());
    NativeParams entry;
    entry.specs = dodarar ? &dodararSpecs : &zareSpecs;
    entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
        const auto value = zareParam (channel.pluginState, (unsigned) spec.number);
        return value ? std::optional<float> ((float) (std::int32_t) *value) : std::nullopt;
    };
    entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
        return setZareParam (channel.pluginState, (unsigned) spec.number, (int) std::lround (value));
    };
    return entry;
}
} // namespace kelv::natives
