#pragma once

#include "ClassicFxChecks.h"

// Measurements shared by the tests of the mixing, reverb and echo suites.
namespace kelv::fxtest
{
/** Index of the largest magnitude from `from` on. */
inline size_t suiteLargestAt (const std::vector<float>& v, size_t from = 0)
{
    size_t best = from;
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return best;
}

/** Gain in dB of an effect kind's fresh instance on a steady quiet tone, measured on the second
    half of one second. */
inline double suiteToneGainDb (EffectKind kind, const EffectSlot& slot, double hz, double rate, float amplitude)
{
    auto fx = createNativeEffect (kind);
    fx->prepare (rate);
    auto s = sine (hz, rate, (size_t) rate, amplitude);
    render (*fx, s, slot.params.data());
    return db (toneLevel (s.left, hz, rate, s.size() / 2, s.size()) / amplitude);
}
} // namespace kelv::fxtest
