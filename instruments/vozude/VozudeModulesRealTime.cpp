// Audio thread: the module chain of a Vozude voice's spectrum. Nothing here allocates.
#include "instruments/vozude/VozudeModules.h"

#include "instruments/vozude/VozudeSpectrum.h"

#include <algorithm>
#include <cmath>

namespace kelv::vozude
{
namespace
{
constexpr float tinyFloat = 1.0f / 16777216.0f;

/** An index into a table of `size` entries: nearest, or its two neighbours and the weight. */
float tableAt (const std::vector<float>& table, double index, bool interpolate) noexcept
{
    const int last = (int) table.size() - 1;
    if (last < 0)
        return 1.0f;
    if (std::isnan (index))
        index = 0.0;
    if (! interpolate)
        return table[(size_t) std::clamp (std::nearbyint (std::clamp (index, -1.0, (double) last + 1.0)), 0.0, (double) last)];
    const double x = std::clamp (index - 0.5, 0.0, (double) last);
    const int i = (int) x;
    const int j = std::min (i + 1, last);
    return table[(size_t) i] + (float) (x - i) * (table[(size_t) j] - table[(size_t) i]);
}

/** A shape table entry at a phase: the mask of a power-of-two length wraps it. */
float shapeAt (const std::vector<float>& shape, double phase, bool interpolate) noexcept
{
    const std::int64_t mask = (std::int64_t) shape.size() - 1;
    if (! std::isfinite (phase))
        phase = 0.0;
    phase = std::fmod (phase, 4503599627370496.0); // keeps the integer part exact
    if (! interpolate)
        return shape[(size_t) ((std::int64_t) std::nearbyint (phase) & mask)];
    const double f = std::floor (phase);
    const std::int64_t i = (std::int64_t) f;
    const float a = shape[(size_t) (i & mask)], b = shape[(size_t) ((i + 1) & mask)];
    return a + (float) (phase - f) * (b - a);
}

/** A start or step modifier: below 0 it multiplies by 1 - v, else it adds v. */
void stepRule (std::int32_t v, double& mul, double& add) noexcept
{
    mul = v < 0 ? 1.0 - v : 1.0;
    add = v < 0 ? 0.0 : v;
}
} // namespace

void VozudeModuleVoice::start() noexcept
{
    pluckFactor.fill (1.0f);
    pluckGain.fill (1.0f);
    pluckSlots = pluckBlocks = 0;
    pluckActive = false;
    lastPluckAmount = std::numeric_limits<double>::quiet_NaN();
    pluckTime = -1.0;
    lastPluckMix = -1.0f;
    phaserPhase = 0.0;
    fundamentalValid = true;
    pitchChanged = frequenciesChanged = false;
    gain = earlyGain = 1.0f;
}

void vozudeStaticGains (const VozudeModules& m, float* A, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        A[i] *= m.staticGain[(size_t) i];
}

void vozudePrism (const VozudeModules& m, VozudeModuleVoice& v, const VozudeModuleBlock& b, const float* A, double* freq, int n) noexcept
{
    const double s = b.stretch;
    if (s == 0.0 || ! (m.prismMode >= 1 || b.frequenciesRebuilt))
        return;
    const double f0n = b.f0n;
    const auto weight = [&] (int i) {
        double w = m.prismTable[(size_t) i];
        if (m.prismMode >= 1)
        {
            const double level = std::min (1.0f, A[i]);
            w = (m.prismMode == 2 ? 1.0 - level : level) * w + (m.prismDirection != 0 ? 1.0 : 0.0);
        }
        return w;
    };
    if (m.prismMode >= 1)
        v.fundamentalValid = false;
    if (m.prismDirection == 0)
        for (int i = 0; i < n; ++i)
            freq[i] += s * f0n * b.pitchStepScale * weight (i);
    else if (m.prismBias < 0.0 || m.prismMode >= 1)
        for (int i = 0; i < n; ++i)
            freq[i] = f0n + (freq[i] - f0n) * (weight (i) * s + (1.0 - s));
    else
    {
        const double k = (float) ((1.0 - s) + m.prismBias * s);
        for (int i = 0; i < n; ++i)
            freq[i] = f0n + (freq[i] - f0n) * k;
    }
    v.pitchChanged = true;
}

void vozudeHarmonizer (const VozudeModules& m, const VozudeModuleBlock& b, VozudeModuleScratch& scratch, float* A, int n) noexcept
{
    const float A1 = std::min (1.0f, (float) (m.harmonizerAmount * 0.001 * b.harmonizerAmount));
    const float B = std::min (1.0f, (float) (m.harmonizerDecayDepth * b.harmonizerDecay));
    if (! (A1 > 0.0f && B > 0.0f) || n <= 4)
        return;
    const int count = n - 4;
    float* C = scratch.copy.data();
    std::copy (A + 4, A + n, C);
    const double d = 1.0 / (8.0 * B + 1.0);
    double L = 1.0 - d, start = 2.0, step = 2.0, S = 1.0;
    double startMul, startAdd, stepMul, stepAdd;
    stepRule (m.startStep, startMul, startAdd);
    stepRule (m.stepStep, stepMul, stepAdd);
    for (int k = 0; k < 9 && L > 0.0; ++k)
    {
        const double g = std::min (1.0, (m.linearLevels ? L * L : L * L * L) * m.levelScale);
        const float G = (float) (g * A1 * A1 * m.orderGain[(size_t) k]);
        const double t = step + m.stepOffset;
        if (t != 0.0)
        {
            const double u = start + m.startOffset;
            const double r = std::trunc ((count - u - 1.0) / t);
            if (r >= 0.0 && u < count && G >= tinyFloat)
            {
                const int last = (int) std::min (r, (double) (count - 1));
                for (int j = 0; j <= last; ++j)
                {
                    double target = u + j * t;
                    if (target < 0.0)
                        target += count;
                    if (target >= 0.0 && target < count)
                        A[4 + (int) target] += C[j] * G;
                }
            }
        }
        S += G;
        start = start * startMul + startAdd;
        step = step * stepMul + stepAdd;
        L -= d;
    }
    const float z = (float) (m.linearLevels ? 1.0 / std::sqrt (S) : 1.0 / S);
    for (int i = 0; i < std::max (count, 1); ++i)
        A[4 + i] = m.perPartialMix ? C[i] + (z * A[4 + i] - C[i]) * m.mixWeight[(size_t) i] : A[4 + i] * z;
}

void vozudePhaser (const VozudeModules& m, VozudeModuleVoice& v, const VozudeModuleBlock& b, VozudeModuleScratch& scratch, float* A,
                   double* freq, int n) noexcept
{
    if (! m.phaserOn || m.phaserAmount < 1 || m.phaserShape.empty())
        return;
    const float a = std::min (1.0f, (float) (m.phaserAmount * 0.001 * b.phaserAmount));
    if (! (a > 0.0f))
        return;
    const double f0Hz = b.f0n * b.sampleRate;
    const double N = m.phaserScale, K = std::log2 (std::max (f0Hz, 1.0e-30)) * m.phaserKeytracking * 0.001, W = m.phaserWidth;
    const double O = -m.phaserOffset * 0.001 - b.phaserOffset, R = v.phaserPhase, c = m.phaserSpacingBase - 1.0;
    vozudePartialPitch (freq, n, b.sampleRate, b.highQuality, scratch.hz.data(), scratch.log2Hz.data());
    double X, Y;
    bool linearAxis = true;
    if (m.phaserSpacingMode == 1)
        X = std::exp2 (8.0 * (c + b.phaserSpacing)) * 0.005 * W, Y = N * K;
    else if (m.phaserSpacingMode == 2)
        X = W * (2.0 - (m.phaserSpacingBase + b.phaserSpacing)) / std::max (f0Hz, 1.0e-30), Y = N * K;
    else
    {
        X = W * 12.0 * std::exp2 (8.0 * (2.0 * b.phaserSpacing + c));
        Y = K * X;
        linearAxis = false;
    }
    const double base = (N * O - W * R) - Y;
    const bool pitchPhaser = m.phaserType == 209;
    for (int i = 0; i < n; ++i)
    {
        const double coord = linearAxis ? scratch.hz[(size_t) i] : scratch.log2Hz[(size_t) i];
        const float F = shapeAt (m.phaserShape, base + X * coord, b.highQuality);
        const float E = m.phaserEnvelopeOn
                            ? tableAt (m.phaserEnvelope, m.phaserEnvelopeOffset + m.phaserEnvelopeSlope * scratch.log2Hz[(size_t) i], b.highQuality)
                            : 1.0f;
        if (pitchPhaser)
            freq[i] *= std::exp2 (a * a * a * E * F);
        else if (m.phaserEnvelopeOn)
            A[i] = A[i] * (1.0f + a * E * (F - 1.0f));
        else
            A[i] = A[i] * ((1.0f - a) + a * F);
    }
    if (pitchPhaser)
        v.pitchChanged = v.frequenciesChanged = true;
}

void vozudePluck (const VozudeModules& m, VozudeModuleVoice& v, const VozudeModuleBlock& b, float* A, int n) noexcept
{
    const float q = (float) (m.pluckAmount * 0.001 + b.pluck);
    if (q < 1.0f)
        v.pluckActive = true;
    if (! v.pluckActive)
        return;
    n = std::min (n, vozudeModuleSlots);
    const bool mixMoved = m.pluckByTimbre && b.timbreMix != v.lastPluckMix;
    if (v.pluckBlocks >= 0 && ((double) q != v.lastPluckAmount || n > v.pluckSlots || mixMoved))
    {
        v.lastPluckAmount = q;
        v.lastPluckMix = b.timbreMix;
        if (q < 1.0f)
        {
            const float T = (float) (std::exp2 ((q - 1.0) * 17.0) * 20000.0);
            const float F = (float) (m.pluckRateConstant / (T + 0.25));
            v.pluckTime = T;
            if (m.pluckByTimbre)
            {
                // Partials loud in the blended timbre ring longer.
                const float away = 1.0f - std::min (1.0f, b.timbreMix);
                for (int i = 0; i < n; ++i)
                {
                    const float w = m.pluckTimbreB[(size_t) i] + away * (m.pluckTimbreRaised[(size_t) i] - m.pluckTimbreB[(size_t) i]);
                    v.pluckFactor[(size_t) i] = std::exp (F / std::max (w, tinyFloat));
                }
            }
            else
                for (int i = 0; i < n; ++i)
                    v.pluckFactor[(size_t) i] = std::exp (F * m.pluckWeight[(size_t) i]);
        }
        else
        {
            v.pluckTime = -1.0;
            v.pluckFactor.fill (1.0f);
        }
        for (int i = v.pluckSlots; i < n; ++i)
            v.pluckGain[(size_t) i] = v.pluckBlocks == 0 ? 1.0f : std::pow (v.pluckFactor[(size_t) i], (float) v.pluckBlocks);
        v.pluckSlots = std::max (v.pluckSlots, n);
    }
    for (int i = 0; i < n; ++i)
    {
        A[i] *= v.pluckGain[(size_t) i];
        v.pluckGain[(size_t) i] *= v.pluckFactor[(size_t) i];
        if (std::abs (v.pluckGain[(size_t) i]) < 1.0e-30f)
            v.pluckGain[(size_t) i] = 0.0f; // long gone: kept out of denormal arithmetic
    }
    ++v.pluckBlocks;
}

void vozudeProtection (const VozudeModules& m, const float* dry, float* A, int n) noexcept
{
    const int count = std::min (m.protectionCount, n);
    for (int i = 0; i < count; ++i)
        A[i] += (dry[i] - A[i]) * m.protectionWeight[(size_t) i] * m.protectionAmount;
}

void vozudeClipper (const VozudeModules& m, const VozudeModuleBlock& b, float* A, int n) noexcept
{
    const float T = m.clipDepth * b.clipThreshold;
    if (m.clipMode == 0 ? ! (T < 1.0f) : ! (T > 0.0f))
        return;
    if (m.clipRangeMode == 1)
        return;
    const float T4 = T * T * T * T;
    int first = 0, last = n;
    if (m.clipRangeMode == 0)
    {
        first = std::clamp (m.clipFirst, 0, n);
        last = first + std::clamp (m.clipCount, 0, n - first);
    }
    for (int i = first; i < last; ++i)
    {
        const float t = m.clipRangeMode == 0 ? m.clipWeight[(size_t) i] * T4 : T4 * m.clipScale;
        float& a = A[i];
        switch (m.clipMode)
        {
            case 0: a = std::min (a, t); break;
            case 1:
            case 2:
            {
                const float x = m.clipRangeMode == 0 ? a * m.clipWeight[(size_t) i] / std::max (T4, tinyFloat) : a / std::max (t, tinyFloat);
                float y = (1.0f - std::min (1.0f, x)) * (1.0f - std::min (1.0f, x));
                if (m.clipMode == 1)
                {
                    y *= y;
                    y *= y;
                    y *= y;
                }
                a -= y * a;
                break;
            }
            case 3: a = a > t ? a : 0.0f; break;
            default: a = std::max (0.0f, a - t); break;
        }
    }
}

void vozudeApplyVolume (VozudeModuleVoice& v, float* A, int n) noexcept
{
    if (v.gain == 1.0f)
        return;
    for (int i = 0; i < n; ++i)
        A[i] *= v.gain;
    v.earlyGain = v.gain;
    v.gain = 1.0f;
}

void vozudeVoiceGains (const VozudeModules& m, const VozudeModuleVoice& v, float* A, int n) noexcept
{
    const int first = std::clamp (m.voiceGainFirst, 0, n);
    const int last = first + std::clamp (m.voiceGainCount, 0, n - first);
    for (int i = first; i < last; ++i)
        A[i] *= v.voiceGain[(size_t) i];
}

void runVozudeModules (const VozudeModuleContext& c, float* A, double* freq, int n) noexcept
{
    const auto& m = c.settings;
    n = std::clamp (n, 0, vozudeModuleSlots);
    for (int i = 0; i < std::min (m.orderCount, (int) m.order.size()); ++i)
    {
        switch ((VozudeModule) m.order[(size_t) i])
        {
            case VozudeModule::staticGains: vozudeStaticGains (m, A, n); break;
            case VozudeModule::prism: vozudePrism (m, c.voice, c.block, A, freq, n); break;
            case VozudeModule::harmonizer: vozudeHarmonizer (m, c.block, c.scratch, A, n); break;
            case VozudeModule::filter:
                if (c.filterStage != nullptr)
                    c.filterStage (c.filterOwner, A, n);
                break;
            case VozudeModule::phaser: vozudePhaser (m, c.voice, c.block, c.scratch, A, freq, n); break;
            case VozudeModule::pluck: vozudePluck (m, c.voice, c.block, A, n); break;
            case VozudeModule::protection:
                if (c.dry != nullptr)
                    vozudeProtection (m, c.dry, A, n);
                break;
            case VozudeModule::clipper: vozudeClipper (m, c.block, A, n); break;
            case VozudeModule::applyVolume: vozudeApplyVolume (c.voice, A, n); break;
            case VozudeModule::voiceGains: vozudeVoiceGains (m, c.voice, A, n); break;
            default: break; // blur runs elsewhere; 11 and above are skipped
        }
    }
}
} // namespace kelv::vozude
