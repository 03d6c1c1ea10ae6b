#include "fx/suites/mixsuite/Air.h"

#include "fx/suites/mixsuite/ChannelBlock.h"
#include "fx/suites/mixsuite/MixHiss.h"
#include "fx/suites/mixsuite/MixParams.h"
#include "fx/suites/mixsuite/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::mixsuite::aether
{
namespace
{
constexpr double pi = 3.14159265358979323846;

constexpr double midAirDirect[41] = { 1.00237, 1.0296,  1.04368, 1.05483, 1.06431, 1.07263, 1.08006, 1.08676, 1.09284, 1.09838, 1.10343,
                                      1.10804, 1.11224, 1.11606, 1.11952, 1.12264, 1.12542, 1.12788, 1.13004, 1.13189, 1.13345, 1.13472,
                                      1.13571, 1.13642, 1.13685, 1.137,   1.13689, 1.1365,  1.13584, 1.13492, 1.13373, 1.13227, 1.13055,
                                      1.12855, 1.12629, 1.12376, 1.12097, 1.1179,  1.11456, 1.11095, 1.10707 };
constexpr double highAirDirect[41] = { 1.00237, 1.03339, 1.04999, 1.06349, 1.07527, 1.08587, 1.09559, 1.10462, 1.11306, 1.121,   1.12851,
                                       1.13562, 1.14238, 1.14881, 1.15493, 1.16077, 1.16634, 1.17166, 1.17673, 1.18156, 1.18616, 1.19055,
                                       1.19472, 1.19867, 1.20242, 1.20597, 1.20932, 1.21247, 1.21543, 1.2182,  1.22077, 1.22316, 1.22535,
                                       1.22736, 1.22918, 1.23082, 1.23227, 1.23353, 1.23461, 1.2355,  1.2362 };
constexpr double midAirGain[41] = { 0,       0.13781, 0.22533, 0.30473, 0.3807,  0.45506, 0.52874, 0.6023,  0.67608, 0.75035, 0.82529,
                                    0.90102, 0.97767, 1.05531, 1.13403, 1.21388, 1.29491, 1.37717, 1.46071, 1.54556, 1.63175, 1.71932,
                                    1.80829, 1.8987,  1.99056, 2.08391, 2.17877, 2.27515, 2.37309, 2.4726,  2.57371, 2.67643, 2.78079,
                                    2.88681, 2.99451, 3.1039,  3.21501, 3.32786, 3.44246, 3.55884, 3.67701 };
constexpr double highAirGain[41] = { 0,       0.26995, 0.45609, 0.63358, 0.81042, 0.98969, 1.17298, 1.36128, 1.55524, 1.75537, 1.96206,
                                     2.17564, 2.39639, 2.62458, 2.86045, 3.10422, 3.35611, 3.61634, 3.8851,  4.1626,  4.44906, 4.74466,
                                     5.04961, 5.36411, 5.68837, 6.0226,  6.36699, 6.72176, 7.08712, 7.46329, 7.85048, 8.2489,  8.65879,
                                     9.08036, 9.51384, 9.95946, 10.41747, 10.88807, 11.37154, 11.8681, 12.37801 };

double lookup (const double (&table)[41], double p) noexcept
{
    const int k = std::min (39, (int) p);
    return table[k] + (table[k + 1] - table[k]) * (p - k);
}

dsp::BiquadCoefs highPassAlpha (double f, double divisor, double rate) noexcept
{
    const double w = 2.0 * pi * f / rate, cw = std::cos (w), alpha = std::sin (w) / divisor;
    return dsp::normalise ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}


class Air final : public Effect
{
public:
    Air()
    {
        oversamplers[0].setFactor (4);
        oversamplers[1].setFactor (4);
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = dynamicRate = rate > 0.0 ? rate : 44100.0;
        dryDelayLength = 55;
        midBandFilter.c = highPassAlpha (2993.0, 1.2582, sampleRate);
        highBandFilter.c = highPassAlpha (9000.0, 1.4138, sampleRate);
        reset();
    }

    void reset() noexcept override
    {
        for (auto& os : oversamplers)
            os.reset();
        for (auto* b : { &airShelf, &exciterInFilter, &exciterOutFilter, &midBandFilter, &highBandFilter })
            b->clear();
        std::memset (dryDelay, 0, sizeof (dryDelay));
        dryDelayPosition = 0;
        midPeak = midHold = midReductionDb = highEnvelope = highReduction1 = highReductionDb = 0.0;
        limiterEnvelope = limiterReduction1 = limiterReductionDb = 0.0;
    }

    int latencySamples() const noexcept override { return dynamicMode ? 0 : kelv::dsp::Oversampler::latency(); }
    float readout (int index) const noexcept override { return index >= 0 && index < 4 ? readouts[index] : 0.0f; }

    void process (float* left, float* right, int count, const float* params, double) noexcept override
    {
        const bool dynamic = params[7] >= 0.5f;
        if (dynamic != dynamicMode)
        {
            dynamicMode = dynamic;
            reset();
        }
        for (int start = 0; start < count; start += chunkSize)
        {
            const int n = std::min (chunkSize, count - start);
            if (dynamicMode)
                processDynamic (left + start, right + start, n, params);
            else
                processClassic (left + start, right + start, n, params);
        }
    }

private:
    static constexpr int chunkSize = 2048;

    double k (double ms) const noexcept { return std::exp (-1000.0 / (ms * dynamicRate)); }

    void processDynamic (float* left, float* right, int n, const float* p) noexcept
    {
        readouts[2] = stereoPeak (left, right, n);
        const double mix = clampUnit (p[5]);
        if (mix < 1.0)
        {
            std::copy (left, left + n, buffer[0]);
            std::copy (right, right + n, buffer[1]);
        }
        const double out = std::pow (10.0, (24.0 * clampUnit (p[6]) - 12.0) / 20.0);
        const double pm = 40.0 * clampUnit (p[8]), ph = 40.0 * clampUnit (p[9]);
        const double direct = (lookup (midAirDirect, pm) + lookup (highAirDirect, ph) - 1.00237) * out;
        const double midGain = lookup (midAirGain, pm) * out;
        const double highGain = lookup (highAirGain, ph) * out;
        const double highAir = 1.0 - clampUnit (p[9]);
        const double limiterThreshold = 41.13 - 15.585 * highAir * highAir;
        const double midRelease = k (96.03), midRecover = k (7.706), highFall = k (0.5354), highAttack = k (2.1428), highRelease = k (55.52);
        const double limiterFall = k (0.019), limiterAttack = k (56.73), limiterRelease = k (53.45);
        const double holdSamples = dynamicRate * 5.0 / 1000.0;

        for (int i = 0; i < n; ++i)
        {
            const double x[2] = { left[i], right[i] };
            const double mid[2] = { runChannel (midBandFilter, x[0], 0), runChannel (midBandFilter, x[1], 1) };
            const double high[2] = { runChannel (highBandFilter, x[0], 0), runChannel (highBandFilter, x[1], 1) };
            const double level = std::max (std::abs (mid[0]), std::abs (mid[1]));
            if (level >= midPeak)
            {
                midPeak = level;
                midHold = holdSamples;
            }
            else if (midHold > 0.0)
                midHold -= 1.0;
            else
                midPeak = level + (midPeak - level) * midRelease;
            const double midTarget = -0.75 * std::max (0.0, 20.0 * std::log10 (midPeak + 1e-30) + 30.13);
            const double highLevel = std::max (std::abs (high[0]), std::abs (high[1]));
            midReductionDb = midTarget < midReductionDb ? midTarget : midTarget + (midReductionDb - midTarget) * midRecover;
            highEnvelope = highEnvelope < highLevel ? highLevel : highLevel + (highEnvelope - highLevel) * highFall;
            const double highTarget = -0.75 * std::max (0.0, 20.0 * std::log10 (highEnvelope + 1e-30) + 38.03);
            const double kh = highTarget < highReductionDb ? highAttack : highRelease;
            highReduction1 = highTarget + (highReduction1 - highTarget) * kh;
            highReductionDb = highReduction1 + (highReductionDb - highReduction1) * kh;
            const double gHigh = std::pow (10.0, highReductionDb / 20.0);
            const double gLim = std::pow (10.0, limiterReductionDb / 20.0);
            const double v = highLevel * gHigh * gLim;
            limiterEnvelope = limiterEnvelope <= v ? v : v + (limiterEnvelope - v) * limiterFall;
            const double limiterTarget = -8.257 * std::max (0.0, 20.0 * std::log10 (limiterEnvelope + 1e-30) + limiterThreshold);
            const double kl = limiterTarget < limiterReductionDb ? limiterAttack : limiterRelease;
            limiterReduction1 = limiterTarget + (limiterReduction1 - limiterTarget) * kl;
            limiterReductionDb = limiterReduction1 + (limiterReductionDb - limiterReduction1) * kl;
            const double midScale = midGain * std::pow (10.0, midReductionDb / 20.0);
            const double highScale = highGain * gHigh * gLim;
            left[i] = (float) (direct * x[0] + midScale * mid[0] + highScale * high[0]);
            right[i] = (float) (direct * x[1] + midScale * mid[1] + highScale * high[1]);
        }
        if (mix < 1.0)
        {
            const auto m = (float) mix;
            for (int i = 0; i < n; ++i)
            {
                left[i] = buffer[0][i] + (left[i] - buffer[0][i]) * m;
                right[i] = buffer[1][i] + (right[i] - buffer[1][i]) * m;
            }
        }
        readouts[3] = stereoPeak (left, right, n);
        readouts[0] = 0.0f;
        readouts[1] = (float) std::clamp (std::min (limiterReductionDb + highReductionDb, midReductionDb) / -30.0, 0.0, 1.0);
    }

    void processClassic (float* left, float* right, int n, const float* p) noexcept
    {
        readouts[2] = stereoPeak (left, right, n);
        const double limit = 0.45 * sampleRate;
        {
            const double f = std::min (airFreqFromParam (p[1]), limit);
            const double w = 2.0 * pi * f / sampleRate;
            const double a = std::pow (10.0, airFromParam (p[0]) / 40.0);
            const double alpha = std::sin (w) / 2.0 * std::sqrt ((a + 1.0 / a) * (2.0 / 3.0) + 2.0);
            airShelf.c = dsp::highShelfAlpha (a, std::cos (w), alpha);
        }
        exciterInFilter.c = exciterOutFilter.c = highPassAlpha (std::min (exciterFreqFromParam (p[3]), limit), 1.41421356, sampleRate);
        const auto amount = (float) (2.0 * clampUnit (p[2]));
        const auto character = (float) clampUnit (p[4]);
        const auto mix = (float) clampUnit (p[5]);
        const auto out = (float) std::pow (10.0, (24.0 * clampUnit (p[6]) - 12.0) / 20.0);
        float* io[2] = { left, right };

        for (int ch = 0; ch < 2; ++ch)
        {
            float* b = buffer[ch];
            for (int i = 0; i < n; ++i)
                b[i] = (float) runChannel (exciterInFilter, io[ch][i], ch);
            auto& os = oversamplers[ch];
            if (amount > 0.0f)
            {
                const auto generator = [character] (float x) {
                    const float odd = 3.0f * x - std::tanh (3.0f * x);
                    const float even = (std::sqrt (16.0f * x * x + 1.0f) - 1.0f) / 4.0f;
                    return character * odd + (1.0f - character) * even;
                };
                for (int i = 0; i < n; ++i)
                    b[i] = os.process (b[i], generator);
            }
            else
            {
                // Keeps the up path and the input pad fed while the generator is silent.
                const auto silent = [] (float) { return 0.0f; };
                for (int i = 0; i < n; ++i)
                    b[i] = os.process (b[i], silent);
            }
        }

        for (int i = 0; i < n; ++i)
        {
            float v[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                dryDelay[ch][dryDelayPosition] = io[ch][i];
                v[ch] = dryDelayLength == 0 ? io[ch][i] : dryDelay[ch][(dryDelayPosition - dryDelayLength + 256) & 255];
            }
            dryDelayPosition = (dryDelayPosition + 1) & 255;
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto e = (float) runChannel (exciterOutFilter, buffer[ch][i], ch);
                const auto s = (float) runChannel (airShelf, v[ch], ch);
                io[ch][i] = ((e * amount + s - v[ch]) * mix + v[ch]) * out;
            }
        }
        readouts[3] = stereoPeak (left, right, n);
        readouts[0] = readouts[1] = 0.0f;
    }

    double sampleRate = 44100.0;
    kelv::dsp::Oversampler oversamplers[2];
    float dryDelay[2][256] {};
    int dryDelayPosition = 0;
    int dryDelayLength = 0;
    StereoBiquad airShelf, exciterInFilter, exciterOutFilter;
    double dynamicRate = 48000.0;
    StereoBiquad midBandFilter, highBandFilter;
    double midPeak = 0, midHold = 0, midReductionDb = 0, highEnvelope = 0, highReduction1 = 0, highReductionDb = 0;
    double limiterEnvelope = 0, limiterReduction1 = 0, limiterReductionDb = 0;
    bool dynamicMode = true;
    float buffer[2][chunkSize] {};
    float readouts[4] {};
};
} // namespace

std::unique_ptr<Effect> createAir()
{
    return std::make_unique<Air>();
}
} // namespace kelv::mixsuite::aether
