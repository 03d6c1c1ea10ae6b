#include "model/ValueLaws.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

    struct KnobRow
    {
        const char* name;
        float minimum, maximum, middle;
    };

    constexpr KnobRow knobRows[8] = {
        { "Attack", 0.0f, 2.0f, 0.2f },   { "Decay", 0.0f, 10.0f, 0.5f },   { "Sustain", 0.0f, 1.0f, -1.0f },
        { "Release", 0.0f, 4.0f, 0.4f },  { "Cutoff", 20.0f, 20000.0f, 1000.0f }, { "Resonance", 0.0f, 1.0f, -1.0f },
        { "Start", 0.0f, 1.0f, -1.0f },   { "End", 0.0f, 1.0f, -1.0f },
    };

    double knobExponent (const KnobRow& r) noexcept
    {
        if (r.middle < 0.0f)
            return 1.0;
        return std::log (0.5) / std::log ((double) (r.middle - r.minimum) / (double) (r.maximum - r.minimum));
    }
} // namespace

float faderToGain (float x) noexcept
{
    const double v = clamp01 (x);
    if (v == 0.8f)
        return 1.0f;
    return (float) ((std::pow (11.0, 1.25 * v) - 1.0) / 10.0);
}

float gainToFader (float g) noexcept
{
    if (! (g > 0.0f))
        return 0.0f;
    const double v = std::log (10.0 * g + 1.0) / 2.3978952727983707 / 1.25;
    return (float) std::clamp (v, 0.0, 1.0);
}

float powerCurve11 (float x) noexcept
{
    return (float) ((std::pow (11.0, (double) clamp01 (x)) - 1.0) / 10.0);
}

double expKnob01To100 (float x) noexcept
{
    return (std::pow (1001.0, (double) clamp01 (x)) - 1.0) * 0.0999 + 0.1;
}

double linKnob01To2 (float x) noexcept
{
    if (x < 0.0f)
        return 0.1;
    return std::min (x, 1.0f) * 1.9 + 0.1;
}

std::string synthParamName (int row)
{
    return row >= 0 && row < 8 ? knobRows[row].name : "";
}

float synthParamValue (int row, float x) noexcept
{
    if (row < 0 || row >= 8)
        return 0.0f;
    const auto& r = knobRows[row];
    const float v = clamp01 (x);
    if (v <= 0.0f)
        return r.minimum;
    return (float) (r.minimum + (r.maximum - r.minimum) * std::pow ((double) v, 1.0 / knobExponent (r)));
}

float synthParamNormalized (int row, float v) noexcept
{
    if (row < 0 || row >= 8)
        return 0.0f;
    const auto& r = knobRows[row];
    const double n = std::clamp ((double) (v - r.minimum) / (double) (r.maximum - r.minimum), 0.0, 1.0);
    return (float) std::pow (n, knobExponent (r));
}

std::int64_t swingDelay (std::int64_t tick, float swing, float swingMix) noexcept
{
    if (! (swing > 0.0f) || ! (swingMix > 0.0f))
        return 0;
    const std::int64_t step = (tick + 120) / 240;
    if (step % 2 == 0)
        return 0;
    const std::int64_t o = (tick + 120) % 240 - 120;
    const double amount = (double) clamp01 (swingMix) * (double) clamp01 (swing);
    return (std::int64_t) std::llround (amount * (double) (240 - 2 * std::llabs (o)) * 0.5);
}

//==============================================================================
float SamplerSettings::normalizedValue (int row) const noexcept
{
    auto c = [] (double v) { return std::clamp (v, 0.0, 1.0); };
    switch (row)
    {
        case 0: return (float) std::pow (c (attack * 0.5), 0.3010299976120944);
        case 1: return (float) std::pow (c (decay / 10.0), 0.23137821315975918);
        case 2: return sustain;
        case 3: return (float) std::pow (c (release * 0.25), 0.3010299976120944);
        case 4: return (float) std::pow (c ((cutoff - 20.0) / 19980.0), 0.22990455846863825);
        case 5: return resonance;
        case 6: return regionStart;
        case 7: return regionEnd;
        default: return 0.0f;
    }
}

float SamplerSettings::setNormalizedValue (int row, float x)
{
    if (row < 0 || row >= 8)
        return 0.0f;
    const float v = synthParamValue (row, x);
    switch (row)
    {
        case 0: attack = v; break;
        case 1: decay = v; break;
        case 2: sustain = v; break;
        case 3: release = v; break;
        case 4: cutoff = v; break;
        case 5: resonance = v; break;
        case 6: regionStart = v; break;
        case 7: regionEnd = v; break;
        default: break;
    }
    if (row <= 3)
        drVolumeEnvelope.clear();
    if (row <= 5)
        drChannel.clear();
    return v;
}
} // namespace kelv
