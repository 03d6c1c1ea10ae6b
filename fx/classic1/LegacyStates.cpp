#include "fx/classic1/LegacyStates.h"

#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cctype>

namespace kelv::drlegacy
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

/** The state holds minSize bytes and a version (signed) of at most 1. */
bool readable (const Bytes& st, size_t minSize) { return st.size() >= minSize && drbytes::i32 (st, 0) <= 1; }

std::int32_t field (const Bytes& st, int index) { return drbytes::i32 (st, 4 + 4 * (size_t) index); }

float unit (double v) { return (float) std::clamp (v, 0.0, 1.0); }
} // namespace

std::optional<std::int32_t> parsePhaseInverterState (const Bytes& st)
{
    if (! readable (st, 8))
        return std::nullopt;
    return field (st, 0);
}

std::optional<std::int32_t> parseCenterState (const Bytes& st) { return parsePhaseInverterState (st); }

BassBoostState parseBassBoostState (const Bytes& st)
{
    if (! readable (st, 12))
        return {};
    return { true, field (st, 0), field (st, 1) };
}

Eq7State parseEq7State (const Bytes& st)
{
    Eq7State s;
    if (! readable (st, 32))
        return s;
    s.valid = true;
    for (int i = 0; i < 7; ++i)
        s.gains[(size_t) i] = field (st, i);
    return s;
}

Delay1State parseDelay1State (const Bytes& st)
{
    if (! readable (st, 28))
        return {};
    return { true, field (st, 0), field (st, 1), field (st, 2), field (st, 3), field (st, 4), field (st, 5) };
}

void phaseInverterStateToParams (std::int32_t value, float* p) { p[0] = unit (value / 1024.0); }

void centerStateToParams (std::int32_t value, float* p) { p[0] = value != 0 ? 1.0f : 0.0f; }

void bassBoostStateToParams (const BassBoostState& s, float* p)
{
    p[0] = unit (s.frequency / 1024.0);
    p[1] = unit (s.amount / 1024.0);
}

void eq7StateToParams (const Eq7State& s, float* p)
{
    for (size_t i = 0; i < 7; ++i)
        p[i] = unit ((s.gains[i] + 1800.0) / 3600.0);
}

void delay1StateToParams (const Delay1State& s, float* p)
{
    p[0] = unit (s.input / 1024.0);
    p[1] = unit (s.feedback / 1024.0);
    p[2] = unit (s.cutoff / 1024.0);
    p[3] = unit (s.tempo / 1024.0);
    p[4] = unit ((s.time - 1.0) / 15.0);
    p[5] = unit (s.mode / 1024.0);
}

std::optional<EffectSlot> legacySlotFromDrState (const std::string& drName, const Bytes& st)
{
    std::string name = drName;
    for (auto& c : name)
        c = (char) std::tolower ((unsigned char) c);

    const auto make = [] (EffectKind kind, auto&& fill) {
        auto slot = initEffectSlot (kind);
        fill (slot.params.data());
        return std::optional<EffectSlot> (std::move (slot));
    };
    if (name == "rurodi phase inverter")
        if (const auto v = parsePhaseInverterState (st))
            return make (EffectKind::drPhaseInverter, [&] (float* p) { phaseInverterStateToParams (*v, p); });
    if (name == "rurodi center")
        if (const auto v = parseCenterState (st))
            return make (EffectKind::drCenter, [&] (float* p) { centerStateToParams (*v, p); });
    if (name == "rurodi bass boost")
        if (const auto s = parseBassBoostState (st); s.valid)
            return make (EffectKind::drBassBoost, [&] (float* p) { bassBoostStateToParams (s, p); });
    if (name == "rurodi 7 band eq")
        if (const auto s = parseEq7State (st); s.valid)
            return make (EffectKind::dr7BandEq, [&] (float* p) { eq7StateToParams (s, p); });
    if (name == "rurodi delay")
        if (const auto s = parseDelay1State (st); s.valid)
            return make (EffectKind::drDelay1, [&] (float* p) { delay1StateToParams (s, p); });
    return std::nullopt;
}
} // namespace kelv::drlegacy
