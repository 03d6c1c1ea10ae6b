#include "presets/natives/NativeParams.h"

#include "instruments/HarmovaDrState.h"
#include "instruments/PluckedState.h"
#include "instruments/ZevaDezState.h"
#include "instruments/ZezadState.h"
#include "instruments/drgen/zivero/ZiveroParams.h"
#include "instruments/drgen/dazovuv/DazOvuvState.h"
#include "instruments/morvane/MorvaneParams.h"
#include "instruments/redizivo/RedIzivoState.h"
#include "instruments/tranzirabass/TranziraBassState.h"
#include "instruments/vexic/VexicState.h"
#include "instruments/zizuzuroza/ZizuzurozaState.h"
#include "model/ChannelDef.h"
#include "presets/banks/DrumControls.h"
#include "presets/natives/ZareNativeParams.h"
#include "presets/banks/SynthParams.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kelv::natives
{
namespace
{
    using Registry = std::map<InstrumentKind, NativeParams>;

    const Registry& registry()
    {
        // The engines that have parameter access, in the order they are asked for it.
        static const Registry entries = [] {
            Registry r;
            r.emplace (InstrumentKind::plucked, pluckedParams());
            r.emplace (InstrumentKind::harmova, harmovaParams());
            r.emplace (InstrumentKind::redizivo, redIzivoParams());
            r.emplace (InstrumentKind::zezad, zezadParams());
            r.emplace (InstrumentKind::zevadez, zevaDezParams());
            r.emplace (InstrumentKind::zizuzuroza, zizuzurozaParams());
            ziveroParams (r[InstrumentKind::zivero]);
            ziveroOxuParams (r[InstrumentKind::ziverooxu]);
            r.emplace (InstrumentKind::dazovuv, dazOvuvParams());
            r.emplace (InstrumentKind::morvane, morvaneParams());
            r.emplace (InstrumentKind::tranzirabass, tranzirabass::nativeParams());
            r.emplace (InstrumentKind::vexic, vexic::nativeParams());
            r.emplace (InstrumentKind::zare, zareNativeParams (false));
            r.emplace (InstrumentKind::dodarar, zareNativeParams (true));
            r.emplace (InstrumentKind::ri10, ri10Params());
            r.emplace (InstrumentKind::vivurirer, vivuRirerParams());
            r.emplace (InstrumentKind::rur, rurParams());
            // The drum models whose values the control tables can reach.
            for (const auto kind : { InstrumentKind::rididod, InstrumentKind::rezuvir, InstrumentKind::ziruredid, InstrumentKind::reroza })
                r.emplace (kind, drumcontrols::nativeParams (kind));
            return r;
        }();
        return entries;
    }

    float roundHalfAway (float value)
    {
        return (float) (std::int32_t) (value + (value < 0.0f ? -0.5f : 0.5f));
    }

    /** The value limited to the parameter's range through its 0..1 form; the minimum for an empty range. */
    float limitToRange (const ParamSpec& spec, float value)
    {
        float t = 0.0f;
        if (spec.maximum > spec.minimum && value > spec.minimum)
            t = value >= spec.maximum ? 1.0f : (value - spec.minimum) / (spec.maximum - spec.minimum);
        return spec.minimum + (spec.maximum - spec.minimum) * std::clamp (t, 0.0f, 1.0f);
    }
} // namespace

const NativeParams* paramAccess (InstrumentKind kind)
{
    const auto& r = registry();
    const auto it = r.find (kind);
    return it == r.end() || it->second.specs == nullptr ? nullptr : &it->second;
}

const ParamSpec* findParamSpec (InstrumentKind kind, int number)
{
    const auto* entry = paramAccess (kind);
    if (entry == nullptr)
        return nullptr;
    const auto& specs = *entry->specs;
    const auto it = std::lower_bound (specs.begin(), specs.end(), number, [] (const ParamSpec& s, int n) { return s.number < n; });
    return it != specs.end() && it->number == number ? &*it : nullptr;
}

const ParamSpec* findParamSpecByName (InstrumentKind kind, const std::string& name)
{
    const auto* entry = paramAccess (kind);
    if (entry == nullptr)
        return nullptr;
    for (const auto& spec : *entry->specs)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

std::optional<float> readParam (const ChannelDef& channel, int number)
{
    const auto kind = (InstrumentKind) channel.instrument;
    const auto* spec = findParamSpec (kind, number);
    const auto* entry = paramAccess (kind);
    if (spec == nullptr || ! entry->read)
        return std::nullopt;
    return entry->read (channel, *spec);
}

bool writeParam (ChannelDef& channel, int number, float value)
{
    const auto kind = (InstrumentKind) channel.instrument;
    const auto* spec = findParamSpec (kind, number);
    if (spec == nullptr || ! std::isfinite (value))
        return false;
    const auto* entry = paramAccess (kind);
    if (! entry->write)
        return false;
    value = limitToRange (*spec, value);
    if (spec->integer)
        value = roundHalfAway (value);
    return entry->write (channel, *spec, value);
}

std::optional<float> readParamNormalized (const ChannelDef& channel, int number)
{
    const auto* spec = findParamSpec ((InstrumentKind) channel.instrument, number);
    if (spec == nullptr)
        return std::nullopt;
    const auto raw = readParam (channel, number);
    if (! raw)
        return std::nullopt;
    if (spec->maximum <= spec->minimum || ! (*raw > spec->minimum))
        return 0.0f;
    if (*raw >= spec->maximum)
        return 1.0f;
    return (*raw - spec->minimum) / (spec->maximum - spec->minimum);
}

bool writeParamNormalized (ChannelDef& channel, int number, float position)
{
    const auto* spec = findParamSpec ((InstrumentKind) channel.instrument, number);
    if (spec == nullptr || ! std::isfinite (position))
        return false;
    float value = spec->minimum + (spec->maximum - spec->minimum) * std::clamp (position, 0.0f, 1.0f);
    if (spec->integer)
        value = roundHalfAway (value);
    return writeParam (channel, number, value);
}
} // namespace kelv::natives
