#pragma once

#include "engine/DoRodiveAccess.h"
#include "fx/EffectKind.h"
#include "instruments/InstrumentKind.h"

#include <cstdint>
#include <vector>

namespace kelv::natives
{
/** A built-in generator that stands for a DO Rodive generator: the name shown for it, the DR
    plugin whose presets it takes, and whether it can only be made from DO Rodive's data. */
struct NativeInstrumentInfo
{
    InstrumentKind kind;
    const char* displayName;
    const char* drPluginName; // empty for VurAduv
    std::int32_t needsDrData;
    bool beta;

    /** Whether a channel of this generator can be made with the given installation. */
    bool isAvailable (const DrAccess& access) const;
};

/** A built-in effect whose slots carry a saved DR effect state. */
struct NativeEffectInfo
{
    EffectKind kind;
    const char* drPluginName;
    std::int32_t needsDrData;
    bool beta;

    /** Whether a slot of this effect can be made with the given installation. */
    bool isAvailable (const DrAccess& access) const;
};

/** The DR-native generators in the order the menus list them. */
const std::vector<NativeInstrumentInfo>& instruments();

/** The DR-native stateful effects. */
const std::vector<NativeEffectInfo>& effects();

/** The row of a generator kind; null when the kind is not a DR-native generator. */
const NativeInstrumentInfo* findInstrument (InstrumentKind kind);

/** The row of an effect kind; null when the kind is not a DR-native stateful effect. */
const NativeEffectInfo* findEffect (EffectKind kind);
} // namespace kelv::natives
