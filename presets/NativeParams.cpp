#include "presets/NativeParams.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace kelv::natives
{
namespace
{
    struct KindTable
    {
        std::vector<ParamSpec> specs;
        ParamReader reader;
        ParamWriter writer;
    };

    struct Registry
    {
        std::mutex lock;
        std::map<std::uint8_t, KindTable> kinds;
    };

    Registry& registry()
    {
        static Registry r;
        return r;
    }

    const KindTable* tableFor (std::uint8_t kind)
    {
        auto& r = registry();
        std::lock_guard<std::mutex> guard (r.lock);
        auto it = r.kinds.find (kind);
        return it == r.kinds.end() ? nullptr : &it->second;
    }
} // namespace

void registerParams (std::uint8_t kind, std::vector<ParamSpec> specs, ParamReader reader, ParamWriter writer)
{
    std::sort (specs.begin(), specs.end(), [] (const ParamSpec& a, const ParamSpec& b) { return a.number < b.number; });
    auto& r = registry();
    std::lock_guard<std::mutex> guard (r.lock);
    r.kinds[kind] = KindTable { std::move (specs), std::move (reader), std::move (writer) };
}

const ParamSpec* findParamSpec (std::uint8_t kind, int n)
{
    const auto* table = tableFor (kind);
    if (table == nullptr)
        return nullptr;
    auto it = std::lower_bound (table->specs.begin(), table->specs.end(), n,
                                [] (const ParamSpec& s, int number) { return s.number < number; });
    return it != table->specs.end() && it->number == n ? &*it : nullptr;
}

std::optional<float> paramValue01 (const ChannelDef& channel, int n)
{
    const auto* table = tableFor (channel.instrument);
    const auto* spec = findParamSpec (channel.instrument, n);
    if (table == nullptr || spec == nullptr || ! table->reader)
        return std::nullopt;
    const auto raw = table->reader (channel, n);
    if (! raw)
        return std::nullopt;
    if (*raw >= spec->maximum)
        return 1.0f;
    if (*raw <= spec->minimum || spec->minimum >= spec->maximum)
        return 0.0f;
    return (float) ((*raw - spec->minimum) / (spec->maximum - spec->minimum));
}

bool setParamValue01 (ChannelDef& channel, int n, float x)
{
    const auto* table = tableFor (channel.instrument);
    const auto* spec = findParamSpec (channel.instrument, n);
    if (table == nullptr || spec == nullptr || ! std::isfinite (x) || ! table->writer)
        return false;
    double value = spec->minimum + (spec->maximum - spec->minimum) * std::clamp ((double) x, 0.0, 1.0);
    if (spec->isInteger)
        value = std::round (value); // halves away from zero
    return table->writer (channel, n, value);
}
} // namespace kelv::natives
