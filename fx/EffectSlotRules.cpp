#include "fx/EffectSlotRules.h"

#include "fx/EffectDescriptors.h"
#include "fx/classic5/GozoBeatState.h"
#include "fx/drmap/VadezizavovorState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelv
{
EffectSlot initEffectSlot (EffectKind kind)
{
    EffectSlot slot; // draws the id
    slot.kind = toInt (kind);

    const auto& d = describeNativeEffect (kind);
    const auto n = std::min<size_t> (d.params.size(), (size_t) EffectSlot::numParams);
    for (size_t i = 0; i < n; ++i)
        slot.params[i] = d.params[i].defaultValue;

    if (kind == EffectKind::patcher)
    {
        // A new patcher passes its input straight to its output.
        PatchWire wire;
        wire.kind = 0;
        wire.from = -1;
        wire.fromPin = 0;
        wire.to = -2;
        wire.toPin = 0;
        wire.gain = 1.0f;
        wire.enabled = 1;
        slot.patcher.wires.push_back (wire);
    }
    if (kind == EffectKind::gozoBeat)
        slot.state = gozobeat::defaultStateBlob();
    // Kind 102 starts from the default state of its family's engine, which fills an empty state
    // with its defaults when it is built.
    return slot;
}

std::uint64_t EffectSlot::storedParamCount() const
{
    if (kind == toInt (EffectKind::plugin))
        return 0;
    const auto n = std::min<std::uint64_t> (describeNativeEffect (toEffectKind (kind)).params.size(), numParams);
    for (std::uint64_t i = numParams; i > n; --i)
    {
        const float v = params[(size_t) (i - 1)];
        if (v != 0.0f || std::isnan (v))
            return i;
    }
    return n;
}

void EffectSlot::fillMissingParams (std::uint64_t storedCount)
{
    // Parameters added to a kind's list later with the default 1: files written before they
    // existed keep the old behaviour (0).
    struct Upgrade
    {
        std::uint8_t kind;
        int index;
    };
    static constexpr Upgrade upgrades[] = {
        { 1, 18 }, { 20, 35 }, { 68, 8 }, { 68, 10 }, { 69, 22 }, { 70, 7 }, { 71, 157 },
        { 71, 159 }, { 80, 104 }, { 86, 87 }, { 86, 154 }, { 86, 155 }, { 89, 54 },
    };
    for (const auto& u : upgrades)
        if (u.kind == kind && storedCount < (std::uint64_t) (u.index + 1))
            params[(size_t) u.index] = 0.0f;
}

bool EffectSlot::isSingleBranchParallel() const
{
    return kind == toInt (EffectKind::parallel) && state.size() == 12 && branches.size() == 1
        && zavovarfx::readVadezizavovorState (state).has_value();
}

double shortestFloatText (float value) noexcept
{
    const double v = value;
    if (std::isfinite (v))
    {
        const double r = std::round (v * 10000.0) / 10000.0; // std::round: halves away from zero
        if ((float) r == value)
            return r;
    }
    for (int p = 6; p <= 9; ++p)
    {
        char buffer[40];
        std::snprintf (buffer, sizeof (buffer), "%.*g", p, v);
        const double parsed = std::strtod (buffer, nullptr);
        if ((float) parsed == value)
            return parsed;
    }
    return v;
}
} // namespace kelv
