#include "instruments/reroza/RerozaReverb.h"

#include <algorithm>
#include <cmath>

namespace kelv::reroza
{
namespace
{
constexpr int lineTimes[12] = { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
constexpr int tapTimes[14] = { 266, 2974, 1913, 2496, 1690, 187, 1566, 353, 3627, 1728, 3173, 1811, 335, 621 };
} // namespace

void RerozaReverb::prepare (double sampleRate)
{
    rate = (float) sampleRate;
    rateInt = (int) sampleRate;
    const int r = std::max (1, rateInt);
    const long long f2 = (long long) r * 65 / 115;
    for (size_t k = 0; k < 12; ++k)
    {
        lengths[k] = std::max (1, (int) (f2 * lineTimes[k] / 20000));
        lines[k].assign ((size_t) lengths[k], 0.0f);
    }
    for (size_t j = 0; j < 14; ++j)
        taps[j] = (int) (f2 * tapTimes[j] / 20000);
    const float f1 = (float) ((long long) r * 53 / 103);
    tapA = std::max (1, (int) (f1 * 0.03748299f));
    tapB = std::max (1, (int) (f1 * 0.028469386f));
    gainA = (float) std::min (tapA, tapB) * 0.5f / (float) tapA;
    gainB = (float) std::min (tapA, tapB) * 0.36f / (float) tapB;
    int bits = 0;
    for (auto v = (unsigned) (0.3163265306 * sampleRate); v != 0; v >>= 1)
        ++bits;
    early.assign ((size_t) 1 << (bits + 1), 0.0f);
    predelay.assign (1, 1.0e-30f);
    cachedMix = cachedDecay = cachedColor = -1.0f;
    switchOn();
}

void RerozaReverb::setControls (float mix, float decay, float color) noexcept
{
    if (mix == cachedMix && decay == cachedDecay && color == cachedColor)
        return;
    cachedMix = mix;
    cachedDecay = decay;
    cachedColor = color;

    const float level = std::floor ((mix * 0.999f + 0.001f) * 421.0f - 360.5f);
    wetTarget = level >= -360.0f ? 0.3f * std::pow (10.0f, level * 0.005f) : 0.0f;
    const float decayTime = 0.1f * std::floor (decay * decay * decay * 0.6f * 199.0f + 1.5f);
    const float colorStep = std::floor (color * color * color * 216.0f + 5.5f);
    if (colorStep <= 220.0f)
    {
        const float y = 2.0f - std::cos (2.0f * 3.14159265f * 100.0f * colorStep / rate);
        lowPassCoef = 1.0f - (y - std::sqrt (y * y - 1.0f));
    }
    else
    {
        lowPassCoef = 1.0f;
    }
    const float t = std::tan (3.14159265f * 75.0f / rate);
    highPassCoef = (t - 1.0f) / (t + 1.0f);
    const auto len = [this] (int k) { return (float) lengths[(size_t) k]; };
    c1 = std::exp (-49.34111f * (len (0) + len (1)) / rate);
    c2 = std::exp (-31.398888f * (len (2) + len (3)) / rate);
    c3 = std::exp (-3.4538777f * 2.857143f * (len (4) + len (8)) / rate);
    c4 = std::exp (-3.4538777f * 1.96078432f * (len (6) + len (10)) / rate);
    tankGain = std::pow (std::exp (-6.9077554f * (len (5) + len (7) + len (9) + len (11)) / rate / decayTime), 0.25f);
    const float shares[5] = { 0.6f, 0.25f, 0.7f, 0.2f, 0.5f };
    for (size_t i = 0; i < 5; ++i)
        tapGains[i] = tankGain + (1.0f - tankGain) * shares[i];
}
} // namespace kelv::reroza
