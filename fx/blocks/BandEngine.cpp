#include "fx/blocks/BandEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::ravizad
{
ValueRange valueRange (int index) noexcept
{
    static constexpr ValueRange ranges[12] = { { 0, 65536 }, { 0, 65536 }, { 0, 128 }, { 0, 1 },   { -1200, 1200 }, { 5, 200 },
                                               { 10, 1000 }, { 10, 1000 }, { 0, 1 },   { 0, 160 }, { 0, 160 },      { 0, 160 } };
    return ranges[std::clamp (index, 0, 11)];
}

std::int32_t paramValue (float value, int index, std::int32_t current) noexcept
{
    const auto r = valueRange (index);
    const double span = r.high - r.low;
    const double v = dsp::clamp01 (value);
    const auto candidate = (std::int32_t) (r.low + std::lround (span * v));
    const double currentNormalised = (current - r.low) / span;
    if (std::abs (currentNormalised - v) <= 0.5 / span)
        return current;
    return candidate;
}

std::optional<BandConfig> parseBandState (const std::vector<std::uint8_t>&) noexcept { return std::nullopt; }

void BandEngine::prepare (double sampleRate) noexcept
{
    rate = std::max (1, (int) std::lround (sampleRate));
    configure (config);
    reset();
}

void BandEngine::reset() noexcept
{
    for (int b = 0; b < maxBands; ++b)
    {
        envelope[b] = 0.0f;
        for (int k = 0; k < maxOrder; ++k)
            modState[b][k][0] = modState[b][k][1] = carState[b][k][0] = carState[b][k][1] = 0.0;
    }
}

namespace
{
double levelOf (std::int32_t n) noexcept { return n == 128 ? 1.0 : (std::pow (11.0, n / 128.0) - 1.0) / 10.0; }
double frequencyOf (std::int32_t n) noexcept { return 10.0 + 159.9 * (std::pow (101.0, n / 65536.0) - 1.0); }
} // namespace

void BandEngine::configure (const BandConfig& c) noexcept
{
    config = c;
    config.bandCount = std::clamp (config.bandCount, 4, maxBands);
    config.order = std::clamp (config.order, 1, maxOrder);
    const auto& v = config.values;
    const double nyquistLimit = 0.45 * rate;
    double lo = std::min (frequencyOf (v[0]), nyquistLimit), hi = std::min (frequencyOf (v[1]), nyquistLimit);
    if (hi < lo)
        std::swap (lo, hi);
    lo = std::max (lo, 20.0);
    hi = std::max (hi, lo * 1.01);
    const int count = config.bandCount;
    const double ratio = std::pow (hi / lo, 1.0 / std::max (1, count - 1));
    const double widthPercent = std::clamp (v[5], 5, 200);
    const double q = std::max (0.5, std::sqrt (ratio) / (ratio - 1.0) * 100.0 / widthPercent);
    const double formant = std::pow (2.0, v[4] / 1200.0);
    for (int b = 0; b < count; ++b)
    {
        const double f = lo * std::pow (ratio, b);
        modCoefs[b] = dsp::bandPass (std::min (f, nyquistLimit), q, rate);
        carCoefs[b] = dsp::bandPass (std::min (f * formant, nyquistLimit), q, rate);
    }
    attackCoef = (float) std::exp (-1.0 / (std::clamp (v[6], 10, 1000) * 0.001 * rate));
    releaseCoef = (float) std::exp (-1.0 / (std::clamp (v[7], 10, 1000) * 0.001 * rate));
    wetGain = (float) levelOf (v[11]) * (float) (std::clamp (v[2], 0, 128) / 64.0);
    modGain = (float) levelOf (v[9]);
    carGain = (float) levelOf (v[10]);
}

void BandEngine::process (const float* modulator, const float* carrier, float* out, int n) noexcept
{
    const int count = config.bandCount, order = config.order;
    const bool invert = config.values[3] != 0;
    const bool hold = config.values[8] != 0;
    for (int start = 0; start < n; start += pieceSize)
    {
        const int m = std::min (pieceSize, n - start);
        const float* mod = modulator + start;
        const float* car = carrier + start;
        float* o = out + start;
        std::fill (scratch, scratch + m, 0.0f);
        for (int b = 0; b < count; ++b)
        {
            const float level = config.levels[(size_t) b];
            float env = envelope[b];
            for (int i = 0; i < m; ++i)
            {
                double x = mod[i];
                for (int k = 0; k < order; ++k)
                    x = dsp::StereoBiquad::run (modCoefs[b], x, modState[b][k][0], modState[b][k][1]);
                const float a = (float) std::abs (x);
                if (! hold)
                    env = a > env ? a + (env - a) * attackCoef : a + (env - a) * releaseCoef;
                double y = car[i];
                for (int k = 0; k < order; ++k)
                    y = dsp::StereoBiquad::run (carCoefs[b], y, carState[b][k][0], carState[b][k][1]);
                const float shaped = invert ? std::max (0.0f, 1.0f - env * 4.0f) : env * 4.0f;
                scratch[i] += (float) y * shaped * level;
            }
            envelope[b] = env < 1e-12f ? 0.0f : env;
        }
        for (int i = 0; i < m; ++i)
        {
            switch (config.listen)
            {
                case 0: o[i] = mod[i]; break;
                case 1: o[i] = car[i]; break;
                default: o[i] = scratch[i] * wetGain + mod[i] * modGain + car[i] * carGain; break;
            }
        }
    }
}

void BandEngine::processStereo (float* left, float* right, int n) noexcept
{
    if (config.swap != 0)
        process (right, left, left, n);
    else
        process (left, right, left, n);
    std::copy (left, left + n, right);
}
} // namespace kelv::ravizad
