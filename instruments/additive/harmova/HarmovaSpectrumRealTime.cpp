// The control update of a Zadodezo voice: once per control block it recomputes the spectrum the
// oscillator bank glides to.
#include "instruments/additive/harmova/HarmovaInstrument.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double twoPiF = 6.2831854820251465;
constexpr double milli = (double) 0.001f;

double f32 (double x) noexcept { return (double) (float) x; }
double roundEven (double x) noexcept { return std::nearbyint (x); }

/** A subtract-with-borrow generator added to a congruential one. */
struct HarmovaNoise
{
    std::int32_t y1, y2, y3, borrow = -1;
    std::uint32_t k = 1131199209u;
    std::int32_t lastX = 0;

    explicit HarmovaNoise (std::uint32_t s) noexcept
        : y1 ((std::int32_t) s), y2 ((std::int32_t) (69069u * s + 1013904243u)), y3 ((std::int32_t) (475559465u * s + 924302730u))
    {
    }

    std::int32_t next() noexcept
    {
        std::int32_t x = (std::int32_t) ((std::uint32_t) borrow + (std::uint32_t) y2 - (std::uint32_t) y3);
        borrow = x < 0 ? -1 : 0;
        if (x < 0)
            x = (std::int32_t) ((std::uint32_t) x - 18u);
        k = 69069u * k + 1013904243u;
        const auto out = (std::int32_t) ((std::uint32_t) x + k);
        y3 = y2;
        y2 = y1;
        y1 = x;
        lastX = x;
        return out;
    }
};

double shapeOf (double phase, const HarmovaSlope& slope) noexcept
{
    if (slope.s == 0.0f)
        return phase;
    if (slope.s > 0.0f)
        return f32 (1.0 - slope.r * (std::exp ((1.0 - phase) * slope.l) - 1.0));
    return f32 (slope.r * (std::exp (phase * slope.l) - 1.0));
}

double bandLimit (double increment, double fs) noexcept
{
    const double f = f32 (increment);
    if (f > 17000.0 / fs || f < 16.0 / fs)
        return 0.0;
    if (f > 16000.0 / fs)
    {
        const double x = 1.0 - (f - 16000.0 / fs) / (1000.0 / fs);
        return x * x;
    }
    if (f < 32.0 / fs)
    {
        const double x = 1.0 - (32.0 / fs - f) / (16.0 / fs);
        return x * x;
    }
    return 1.0;
}

constexpr double phaserScaleA[10] = { 1024, 1024, 1024, 1024, 1024, 1024, 2048, 2048, 2048, 2048 };
constexpr double phaserScaleB[10] = { 1024, 1024, 1024, 1024, 1024, 1024, 1024, 512, 2048, 2048 };
} // namespace

void HarmovaInstrument::filterEnvelopeAtRelease (HarmovaVoice& v) noexcept
{
    const double value = shapeOf (v.filterPhase, v.filterStage == 0 ? patch.attackSlope : patch.decaySlope);
    const auto& d = patch.decaySlope;
    double phase = value;
    if (d.s > 0.0f)
        phase = 1.0 - std::log ((1.0 - value) * d.s + 1.0) / d.l;
    else if (d.s < 0.0f)
        phase = std::log (value * std::abs (d.s) + 1.0) / d.l;
    v.filterPhase = f32 (phase);
    v.filterRate = f32 (patch.decayIncrement * patch.blockLength);
    v.filterStage = 1;
}

void HarmovaInstrument::applyHarmonizer (HarmovaVoice& v, int count) noexcept
{
    const auto& P = patch;
    const int h = count - 4;
    if (h <= 0)
        return;
    double w = P.harmonizerWidth;
    if (P.p[82] > 0)
        w *= f32 (v.velocity + v.glideVelocity);
    const double b = P.harmonizerLfo;
    if (b > 0)
        w = f32 (w + f32 (std::min (f32 (1.0 - w), b) * v.lfoUnipolar));
    else if (b < 0)
        w = f32 (w + f32 (std::max (-w, b) * v.lfoUnipolar));
    if (w <= 0)
        return;
    const auto [off, add, mul, q] = P.harmonizerType;
    const double g = f32 (1.0 / (w * q + 1.0));
    for (int i = 0; i < h; ++i)
        harmonizerOut[(size_t) i] = (float) work[(size_t) (4 + i)];
    double total = 1.0;
    if (1.0 - g > 0)
    {
        double t = 1.0 - g;
        long long o = 2;
        while (t > 0)
        {
            const double weight = f32 (std::min (1.0, f32 (t * t * t * P.harmonizerStrength)) * P.harmonizerMix);
            for (int i = 0; i < h; ++i)
            {
                const long long index = off + o * (i + 1);
                if (index >= h)
                    break;
                if (index >= 0)
                    harmonizerOut[(size_t) index] += (float) work[(size_t) (4 + i)] * weight;
            }
            total += weight;
            o = add + mul * o;
            t -= g;
        }
    }
    if (count >= 5)
        for (int i = 0; i < h; ++i)
            work[(size_t) (4 + i)] = (float) ((float) harmonizerOut[(size_t) i] / (float) total);
}

void HarmovaInstrument::controlUpdate (HarmovaVoice& v) noexcept
{
    const auto& P = patch;
    const auto& p = P.p;
    const auto& tables = initHarmovaTables();
    const double fs = sampleRate, L = P.blockLength;
    const bool fresh = v.freshStart;

    // 1. Glides.
    if (v.glideBlocks < 0)
    {
        v.glidePan *= v.glideCoefficient;
        v.glideVolume *= v.glideCoefficient;
        v.glidePitch *= v.glideCoefficient;
        v.glideVelocity *= v.glideCoefficient;
    }
    else if (v.glideBlocks > 0)
    {
        v.glidePan += v.stepPan;
        v.glideVolume += v.stepVolume;
        v.glidePitch += v.stepPitch;
        v.glideVelocity += v.stepVelocity;
        --v.glideBlocks;
    }

    // 2. Filter envelope.
    v.filterPhase = f32 (v.filterPhase + v.filterRate);
    if (v.filterRate > 0 && v.filterPhase >= 1.0)
    {
        v.filterPhase = f32 (1.0 - (1.0 - v.filterPhase) / v.filterRate * P.decayIncrement * L);
        v.filterRate = f32 (P.decayIncrement * L);
        v.filterStage = 1;
    }
    if (v.filterPhase < 0)
        v.filterPhase = 0;
    v.filterEnv = shapeOf (v.filterPhase, v.filterStage == 0 ? P.attackSlope : P.decaySlope);

    // 3, 4. Cutoff smoothing and the pitch before modulation.
    v.smoothedCutoff = f32 (P.cutoffBase + (v.smoothedCutoff - P.cutoffBase) * P.cutoffSmoothing);
    double P0 = f32 (f32 (P.basePitch + v.pitch) + v.glidePitch);
    if (p[41] != 0)
        P0 = f32 (P0 + std::sin (f32 (v.vibratoPhase * twoPiF)) * P.vibratoDepth * v.vibratoFade * v.vibratoFade);

    // 5. LFO.
    {
        const double a = f32 (v.lfoFade * v.lfoFade);
        const double phi = v.lfoPhase + v.lfoPhaseOffset;
        const int shape = p[86] < 0 || p[86] >= 14 ? 0 : p[86];
        double y = 0.0;
        bool both = false;
        switch (shape)
        {
            case 0: y = std::sin ((phi - roundEven (phi) + 0.5) * twoPiF); break;
            case 1:
            {
                const float x = (float) ((phi - roundEven (phi)) * twoPiF);
                float sum = 0.0f;
                for (int k = 1; k <= 12; ++k)
                    sum += tables.lfoWeights[(size_t) (k - 1)] * (float) std::sin (k * (double) x);
                y = sum;
                break;
            }
            case 2:
            {
                const double s = f32 (std::sin ((phi - roundEven (phi) + 0.5) * twoPiF));
                y = (s > 0 ? 1.0 : (s < 0 ? -1.0 : 0.0)) * (1.0 - std::pow (1.0 - std::abs (s), 6.0));
                break;
            }
            case 3: y = f32 (((phi - 0.5) - roundEven (phi - 0.5)) * 2.0); break;
            case 4: y = ((long long) roundEven (2.0 * phi - 0.5) & 1) != 0 ? 1.0 : -1.0; break;
            case 5: y = (double) ((((long long) roundEven (3.0 * phi - 0.5)) % 3 + 3) % 3) - 1.0; break;
            case 6: y = std::abs ((phi + 0.25 - roundEven (phi - 0.25)) * 4.0 - 2.0) - 1.0; break;
            case 7:
            {
                const double t = f32 (phi - 0.5 - roundEven (phi - 0.5) + 0.5);
                y = t * t * t * 2.0 - 1.0;
                break;
            }
            case 8:
            {
                const double z = (phi + 0.5) * twoPiF;
                y = (std::sin (z) + std::sin ((z + 7.0) * 0.2)) * 0.5;
                break;
            }
            case 9: v.lfoBipolar = v.lfoUnipolar = a * v.filterEnv; both = true; break;
            case 10: v.lfoBipolar = v.lfoUnipolar = a * (v.smoothedCutoff - P.lo) / (P.hi - P.lo); both = true; break;
            case 11:
            {
                const double u = f32 (a * v.randomValue);
                v.lfoBipolar = 2.0 * u - 1.0;
                v.lfoUnipolar = u;
                both = true;
                break;
            }
            case 12: v.lfoBipolar = v.lfoUnipolar = a * f32 (v.velocity + v.glideVelocity); both = true; break;
            case 13: y = std::clamp (f32 ((P.lfoKeyOffset + P0) / 3600.0), -1.0, 1.0); break;
            default: break;
        }
        if (! both)
        {
            v.lfoBipolar = f32 (y * a);
            v.lfoUnipolar = f32 ((1.0 + v.lfoBipolar) * 0.5);
        }
    }
    const double g = v.lfoBipolar, unipolar = v.lfoUnipolar;

    // 6. Pitch.
    double D = v.detune;
    if (p[99] > 0)
        D *= f32 (v.velocity + v.glideVelocity);
    const double pitch = f32 (D + f32 (P0 + f32 (g * P.pitchLfoDepth)));

    // 7. Working count.
    const bool phaserNine = P.phaserType == 9 && P.phaserMix != 0.0;
    const auto lowerCount = [&] (int count) {
        if (P.quality < 2 && ! phaserNine && count >= 9)
            while (count > 8 && v.bandGain[(size_t) (count - 1)] == 0.0)
                --count;
        return count;
    };
    int wc = lowerCount (v.activeCount);
    const int oldActive = v.activeCount;

    // 8. A new pitch: partial count, frequencies and band limits.
    if (pitch != v.lastPitch)
    {
        v.log2F0 = f32 (((f32 (pitch * 0.01) + 60.0) - 57.0) / 12.0 + 8.78135971352466);
        v.f0 = f32 (std::pow (2.0, v.log2F0));
        int count = harmovaPartials;
        if (P.quality < 2)
        {
            double cnt = f32 (f32 (17000.0 / v.f0) / P.stretch);
            if (P.quality == 1)
                cnt *= 1.5;
            const double n = std::min (roundEven (cnt), 1.0e9);
            count = n < 2 ? 5 : (n < 525 ? (int) n + 4 : harmovaPartials);
        }
        count = std::min (harmovaPartials, (count + 7) / 8 * 8);
        v.activeCount = std::max (v.activeCount, count);
        const double gritStep = f32 (P.grit * v.f0) / fs;
        for (int k = 0; k < v.activeCount; ++k)
        {
            double inc = (v.f0 / fs) * P.ratio[(size_t) k];
            if (P.grit != 0.0)
                inc += gritStep * P.gritOffset[(size_t) k];
            v.increment[(size_t) k] = inc;
        }
        if (! phaserNine)
        {
            for (int k = 1; k < v.activeCount; ++k)
                v.bandGain[(size_t) k] = bandLimit (v.increment[(size_t) k], fs);
            wc = lowerCount (v.activeCount);
        }
        for (int k = 0; k < wc; ++k)
        {
            v.frequency[(size_t) k] = (float) (fs * (float) v.increment[(size_t) k]);
            v.log2Frequency[(size_t) k] = (float) std::log ((double) v.frequency[(size_t) k]) * 1.442695f;
        }
    }
    wc = std::min (wc, v.activeCount);

    // 9, 10. Work amplitudes and the harmonic mask.
    for (int k = 0; k < wc; ++k)
        work[(size_t) k] = P.amplitude[(size_t) k];
    double maskMix = P.maskMix;
    if (P.maskLfo > 0)
        maskMix = f32 (maskMix + f32 (std::min (f32 (1.0 - maskMix), P.maskLfo) * unipolar));
    else if (P.maskLfo < 0)
        maskMix = f32 (maskMix + f32 (std::max (-maskMix, P.maskLfo) * unipolar));
    if (maskMix > 0 && p[34] <= 0 && wc >= 5)
        for (int i = 0; i <= wc - 5; ++i)
            work[(size_t) (4 + i)] = f32 (((1.0 - maskMix) + maskMix * P.mask[(size_t) (i % 12)]) * P.amplitude[(size_t) (4 + i)]);

    const bool harmonize = p[79] != 0;
    if (harmonize && p[85] == 0)
        applyHarmonizer (v, wc);

    // 12. Filter cutoff in octaves.
    const double kt = f32 (f32 (v.log2F0 - 7.0) * P.keyTracking);
    const double low = f32 (P.lo + kt);
    double fc = f32 (kt + v.smoothedCutoff);
    fc = low > fc ? low : std::min (P.hi, fc);
    if (P.filterLfo > 0)
        fc = f32 (fc + f32 (std::min (f32 (P.hi - fc), P.filterLfo) * unipolar));
    else if (P.filterLfo < 0)
        fc = f32 (fc + f32 (std::max (f32 (low - fc), P.filterLfo) * unipolar));
    double amount = P.envAmount;
    if (p[53] > 0)
        amount *= f32 (v.velocity + v.glideVelocity);
    const double e = v.filterEnv;
    if (P.adaptive)
        fc = amount > 0 ? fc + amount * f32 (e * f32 (P.hi - fc)) : fc - amount * f32 (e * f32 (low - fc));
    else
        fc = fc + amount * (e - 0.5);
    v.log2Cutoff = f32 (fc);
    const double cutoffHz = std::pow (2.0, fc);

    // 13. The spectral filter.
    const bool interpolate = P.quality == 2;
    {
        const auto& curve = tables.filters[(size_t) P.filterType];
        const double z = harmovaCurveGeometry (P.filterType).centre;
        const double W = P.filterWidth;
        if (p[55] > 0)
        {
            const double W2 = f32 (0.9 * W);
            const double origin = f32 (z - W2), scale = f32 (W2 / cutoffHz);
            for (int k = 0; k < wc; ++k)
                work[(size_t) k] = f32 (lookupHarmovaCurve (curve, (float) (origin + scale * v.frequency[(size_t) k]), interpolate) * work[(size_t) k]);
        }
        else
        {
            const double origin = f32 (z - f32 (W * fc));
            for (int k = 0; k < wc; ++k)
                work[(size_t) k] = f32 (lookupHarmovaCurve (curve, (float) (origin + W * v.log2Frequency[(size_t) k]), interpolate) * work[(size_t) k]);
        }
    }

    // 14. Resonance amount.
    double r = std::clamp (f32 (p[59] * milli), 0.0, 1.0);
    if (r != 1.0)
        r = f32 ((std::pow (11.0, r) - 1.0) * 0.1);
    r = f32 (r * 0.25);
    if (p[64] > 0)
    {
        v.trackedCutoff = v.trackingReady ? f32 (fc + (v.trackedCutoff - fc) * P.trackingSmoothing) : fc;
        v.trackingReady = true;
        r = f32 (r * std::min (1.0, f32 ((fc - v.trackedCutoff) * (fc - v.trackedCutoff))));
    }

    // 15, 16. Random gaps or the resonance curve.
    if (P.resonanceType == 108 && r > 0)
    {
        const double t = std::pow (4.0 * r, 3.0);
        const double T = f32 (t * 9999.0 / P.gapTime);
        const double A = T + 1.0, rootA = std::sqrt (A);
        HarmovaNoise noise (v.seed2);
        for (int k = 0; k < v.activeCount; ++k)
        {
            const double u = f32 (A / 2.0 + A * (1.0 / 4294967296.0) * noise.next());
            if (k < wc)
                work[(size_t) k] = T > u ? 0.0 : f32 (rootA * work[(size_t) k]);
        }
        v.gapPhase += P.gapRate;
        if (v.gapPhase >= 1.0)
        {
            v.gapPhase -= std::floor (v.gapPhase);
            v.seed2 = (std::uint32_t) noise.lastX;
        }
    }
    else if (P.resonanceType < 108 && r > 0)
    {
        const auto& curve = tables.resonances[(size_t) (P.resonanceType - 100)];
        const double z = harmovaCurveGeometry (P.resonanceType).centre;
        double S = P.resonanceScale;
        const double V = P.resonanceTilt;
        if (p[63] > 0)
            S = f32 (S / v.f0);
        const bool linear = p[60] > 0;
        const double centreOffset = linear ? S * P.resonanceRatio * cutoffHz : f32 (S * f32 (fc + P.resonanceOffset));
        const double origin = f32 (z - centreOffset), scale = f32 (S), tilt = f32 (V - v.log2F0);
        for (int k = 0; k < wc; ++k)
        {
            const double x = linear ? v.frequency[(size_t) k] : v.log2Frequency[(size_t) k];
            const double boost = r * (tilt + v.log2Frequency[(size_t) k]);
            const double shaped = lookupHarmovaCurve (curve, (float) (origin + scale * x), interpolate) * std::max (boost, 0.0) + 1.0;
            work[(size_t) k] = f32 (std::max (0.0, shaped) * work[(size_t) k]);
        }
    }

    if (harmonize && p[85] == 1)
        applyHarmonizer (v, wc);

    // 18. The spectral phaser.
    bool incrementsMoved = false;
    if (p[71] != 0)
    {
        const int t = P.phaserType;
        const auto& table = tables.phasers[(size_t) t];
        const int N = harmovaPhaserSize (t);
        const double A = phaserScaleA[t], B = phaserScaleB[t], d = P.phaserMix;
        const double o = f32 (f32 (-p[75] * 0.001) - f32 (g * P.phaserOffsetLfo)) - v.lfoPhaseOffset;
        const double M = v.phaserPhase * B;
        const double K = f32 (f32 (p[78] * v.log2F0) * 0.001);
        double E, Dw;
        const double exponent = (P.phaserWidth - 1.0) * 8.0 + 2.0 * g * P.phaserWidthLfo;
        if (p[72] == 0)
            E = Dw = B * std::pow (2.0, exponent) * 12.0;
        else if (p[72] == 1)
            E = B * std::pow (2.0, exponent) * 0.005, Dw = A;
        else
            E = B * (2.0 - f32 (P.phaserWidth + f32 (g * P.phaserWidthLfo))) / v.f0, Dw = A;
        const double base = f32 (f32 (A * f32 (o)) - f32 (M) - Dw * K);
        const double scale = f32 (E);
        const float kappa = (float) ((float) (d * d * d) * 0.6931471805599453 * 0.25);
        for (int k = 0; k < wc; ++k)
        {
            const double x = p[72] != 0 ? v.frequency[(size_t) k] : v.log2Frequency[(size_t) k];
            const double q = base + scale * x;
            if (! (std::abs (q) < 1.0e15)) // beyond any table position (or not a number)
                continue;
            double value;
            if (P.quality < 2)
                value = table[(size_t) ((long long) roundEven (q) & (N - 1))];
            else
            {
                const double i = roundEven (q - 0.5), f = q - i;
                const auto index = (size_t) ((long long) i & (N - 1));
                value = f32 (f * table[index + 1] + (1.0 - f) * table[index]);
            }
            if (t < 9)
                work[(size_t) k] = f32 (f32 ((1.0 - d) + value * d) * work[(size_t) k]);
            else
            {
                const float factor = (float) std::exp ((double) (float) (value * kappa));
                v.increment[(size_t) k] = (float) (factor * v.frequency[(size_t) k] * (float) (1.0 / fs));
                incrementsMoved = true;
            }
        }
    }

    if (harmonize && p[85] == 2)
        applyHarmonizer (v, wc);

    // 20. Pluck.
    if (v.pluckActive)
    {
        if (v.pluckCounter >= 0)
        {
            if (v.pluckRecompute || v.pluckedCount < v.activeCount || p[34] > 0)
            {
                double tau = P.pluckDecayTime;
                if (p[32] > 0)
                    tau *= v.velocity * v.velocity;
                const double b = f32 (P.pluckRateBase / (tau + 0.25));
                for (int k = 0; k < v.activeCount; ++k)
                {
                    double x = p[33] > 0 ? b / std::max (0.001, std::abs (f32 (P.amplitude[(size_t) k]))) : b * f32 (P.ratio[(size_t) k]);
                    if (maskMix > 0 && k >= 4 && p[34] > 0)
                        x = f32 (x * ((1.0 - maskMix) + maskMix * P.mask[(size_t) ((k - 4) % 12)]));
                    v.pluckDecay[(size_t) k] = (float) std::exp (x);
                }
                for (int k = v.pluckedCount; k < v.activeCount; ++k)
                    v.pluckGain[(size_t) k] = v.pluckCounter == 0 ? 1.0f : (float) std::pow ((double) v.pluckDecay[(size_t) k], (double) v.pluckCounter);
                v.pluckedCount = v.activeCount;
                v.pluckRecompute = false;
            }
            for (int k = 0; k < v.activeCount; ++k)
            {
                if (k < wc)
                    work[(size_t) k] = f32 (v.pluckGain[(size_t) k] * work[(size_t) k]);
                v.pluckGain[(size_t) k] *= v.pluckDecay[(size_t) k];
            }
        }
        ++v.pluckCounter;
    }

    if (harmonize && p[85] == 3)
        applyHarmonizer (v, wc);

    // 22, 23. Low harmonics, sub-harmonics and the self-oscillation sine.
    for (int k = 0; k < std::min (8, wc); ++k)
        work[(size_t) k] += (P.amplitude[(size_t) k] - work[(size_t) k]) * tables.lowWeights[(size_t) k] * P.lowProtection;
    work[0] *= P.selfOscillation;
    work[1] *= P.sub1;
    work[2] *= P.sub3;
    work[3] *= P.sub4;
    work[0] = f32 (r * P.selfOscillation) * v.pluckGain[1];
    const double selfIncrement = cutoffHz * P.resonanceRatio / fs;
    if (selfIncrement != v.increment[0])
    {
        v.increment[0] = selfIncrement;
        v.bandGain[0] = bandLimit (selfIncrement, fs);
    }
    if (phaserNine)
    {
        for (int k = 1; k < v.activeCount; ++k)
            v.bandGain[(size_t) k] = bandLimit (v.increment[(size_t) k], fs);
    }

    // 24, 25. Phases at the start, and for partials that join later.
    if (fresh)
    {
        const double rho = P.phaseRandomness;
        const double inc4 = v.increment[4];
        double T = 0.0;
        const double cycle = inc4 * 277.0 * (double) sampleCounter2;
        const double cycleFraction = cycle - std::trunc (cycle);
        if (rho > 0)
            T = rho * cycleFraction;
        else if (rho < 0)
            T = cycleFraction * rho * rho;
        HarmovaNoise noise (v.seed1);
        for (int k = 0; k < harmovaPartials; ++k)
        {
            double base = P.phase[(size_t) k];
            if (rho < 0)
                base += -rho * (0.5 + noise.next() * (1.0 / 4294967296.0));
            v.phase[(size_t) k] = base;
        }
        v.phaseReference = v.phase[(size_t) (v.activeCount - 1)];
        if (inc4 > 0)
            for (int k = 0; k < v.activeCount; ++k)
                v.phase[(size_t) k] += ((T + v.unisonPhase) / inc4) * v.increment[(size_t) k];
        for (int k = 0; k < 4; ++k)
            v.phase[(size_t) k] = 0.0;
        v.freshStart = false;
    }
    else if (v.activeCount > oldActive && v.increment[(size_t) (oldActive - 1)] > 0)
    {
        const double t = (v.phase[(size_t) (oldActive - 1)] - v.phaseReference) / v.increment[(size_t) (oldActive - 1)];
        v.phaseReference = v.phase[(size_t) (v.activeCount - 1)];
        for (int k = oldActive; k < v.activeCount; ++k)
            v.phase[(size_t) k] += t * v.increment[(size_t) k];
    }

    // 26. Targets.
    for (int k = 0; k < wc; ++k)
        v.target[(size_t) k] = f32 (P.quality == 2 ? work[(size_t) k] : work[(size_t) k] * v.bandGain[(size_t) k]);
    for (int k = wc; k < v.activeCount; ++k)
        v.target[(size_t) k] = 0.0;
    v.lastPitch = incrementsMoved ? 2147483648.0 : pitch;
}
} // namespace kelv
