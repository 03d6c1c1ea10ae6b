#include "fx/classic5/StereoTools.h"

#include "fx/classic5/DrGainLaw.h"
#include "fx/classic5/StereoMatrixCore.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>

namespace kelv::stereofx
{
namespace
{
/** round (clamp01 (p) x span) - offset, halves away from zero. */
int integerOf (float p, int span, int offset) noexcept { return (int) std::lround ((double) dsp::drClamp01 (p) * span) - offset; }

/** (3^|x| - 1) / 2 with the sign of x, exactly 1 at |x| = 1: the shaper's gain law. */
float shaperGain (float x) noexcept
{
    if (x == 0.0f)
        return 0.0f;
    const float a = std::abs (x);
    const float g = a == 1.0f ? 1.0f : (std::exp (a * 1.0986123f) - 1.0f) / 2.0f;
    return x < 0.0f ? -g : g;
}

/** (11^v - 1) / 10, exactly 1 at v = 1: the enhancer's volume law. */
float enhancerVolume (float v) noexcept { return drlaw::drGain (v); }

/** Delay of 0..500 ms from a fraction x of the range, in samples at the core's rate. */
int delaySamples (float x, float samplesPer10us) noexcept
{
    const float samples = std::nearbyint ((std::pow (1001.0f, x) - 1.0f) * 50.0f * samplesPer10us);
    return samples > 0.0f ? (int) samples : 0;
}

double phaseFrequency (int word) noexcept { return (std::pow (5001.0, 1.0 - std::abs (word) / 4096.0) - 1.0) * 4.398 + 10.0; }

const char* side (int word) noexcept { return word > 0 ? "R" : "L"; }

/** Prepare and reset of both stereo tools: the delay and filter depend on the rate, so the stored
    integers are applied again after prepare. */
template <typename DrState>
class MatrixEffect : public Effect
{
public:
    explicit MatrixEffect (const DrState& initial) : state (initial) {}

    void prepare (double rate) noexcept override
    {
        core.prepare (rate);
        if (applied)
            apply (state, true);
    }

    void reset() noexcept override { core.reset(); }

protected:
    virtual void apply (const DrState& s, bool force) noexcept = 0;

    StereoMatrixCore core;
    DrState state;
    bool applied = false;
};

class StereoShaperEffect final : public MatrixEffect<ShaperDrState>
{
public:
    StereoShaperEffect() : MatrixEffect (ShaperDrState {}) {}

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (n <= 0)
            return;
        apply (shaperDrFromParams (params), ! applied);
        core.process (left, right, n, params[7] >= 0.5f);
    }

    void apply (const ShaperDrState& s, bool force) noexcept override
    {
        const auto previousDelay = state.delay, previousPhase = state.phase;
        state = s;
        applied = true;
        if (force || s.delay != previousDelay)
            core.setDelay (delaySamples ((float) std::abs (s.delay) / 4096.0f, core.samplesPer10us), s.delay > 0);
        if (force || s.phase != previousPhase)
            core.setPhase (s.phase > 0 ? 1 : (s.phase < 0 ? -1 : 0), phaseFrequency (s.phase));
        core.post = s.post > 0 ? 1 : 0;
        core.leftToLeft.target = shaperGain ((float) s.left / 12800.0f);
        core.rightToRight.target = shaperGain ((float) s.right / 12800.0f);
        core.rightToLeft.target = shaperGain ((float) s.rightToLeft / 12800.0f);
        core.leftToRight.target = shaperGain ((float) s.leftToRight / 12800.0f);
    }

};

class StereoEnhancerEffect final : public MatrixEffect<EnhancerDrState>
{
public:
    StereoEnhancerEffect() : MatrixEffect (EnhancerDrState { 0, 256, 0, 0, 1, 0 }) {}

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (n <= 0)
            return;
        apply (enhancerDrFromParams (params), ! applied);
        core.process (left, right, n, false);
    }

    void apply (const EnhancerDrState& s, bool force) noexcept override
    {
        const auto previousOffset = state.phaseOffset;
        state = s;
        applied = true;
        if (force || s.phaseOffset != previousOffset)
            core.setDelay (delaySamples ((float) std::abs (s.phaseOffset) / 512.0f, core.samplesPer10us), s.phaseOffset > 0);
        core.post = s.post > 0 ? 1 : 0;
        const float g = enhancerVolume ((float) s.volume / 256.0f);
        const float sep = (float) s.separation / 128.0f;
        const float direct = g * (1.0f - 0.5f * sep);
        const float cross = sep * direct;
        const float m = (float) s.pan / 128.0f;
        float ll = direct, rl = cross, rr = direct, lr = cross;
        if (m >= 0.0f)
        {
            ll *= 1.0f - m;
            rl *= 1.0f - m;
        }
        else
        {
            rr *= 1.0f + m;
            lr *= 1.0f + m;
        }
        if (s.invert == 1)
        {
            ll = -ll;
            rl = -rl;
        }
        else if (s.invert == 2)
        {
            rr = -rr;
            lr = -lr;
        }
        core.leftToLeft.target = ll;
        core.rightToLeft.target = rl;
        core.rightToRight.target = rr;
        core.leftToRight.target = lr;
    }
};
} // namespace

std::optional<ShaperDrState> parseShaperDrState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 36)
        return std::nullopt;
    std::int32_t w[8];
    for (int i = 0; i < 8; ++i)
        w[i] = drbytes::i32 (bytes, 4 + 4 * (size_t) i);
    return ShaperDrState { w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7] };
}

void shaperParamsFromDr (const ShaperDrState& s, float* params) noexcept
{
    const std::int32_t gains[4] = { s.rightToLeft, s.left, s.right, s.leftToRight };
    for (int i = 0; i < 4; ++i)
        params[i] = (float) (std::clamp (gains[i], -25600, 25600) + 25600) / 51200.0f;
    params[4] = (float) (std::clamp (s.delay, -4096, 4096) + 4096) / 8192.0f;
    params[5] = (float) (std::clamp (s.phase, -4096, 4096) + 4096) / 8192.0f;
    params[6] = s.post > 0 ? 1.0f : 0.0f;
    params[7] = 0.0f;
}

ShaperDrState shaperDrFromParams (const float* p) noexcept
{
    ShaperDrState s;
    s.rightToLeft = integerOf (p[0], 51200, 25600);
    s.left = integerOf (p[1], 51200, 25600);
    s.right = integerOf (p[2], 51200, 25600);
    s.leftToRight = integerOf (p[3], 51200, 25600);
    s.delay = integerOf (p[4], 8192, 4096);
    s.phase = integerOf (p[5], 8192, 4096);
    s.spare = 0;
    s.post = p[6] >= 0.5f ? 1 : 0;
    return s;
}

std::string formatShaperParam (int index, float value)
{
    if (index < 0 || index > 7)
        return {};
    float params[8] {};
    params[index] = dsp::drClamp01 (value);
    const auto s = shaperDrFromParams (params);
    switch (index)
    {
        case 0:
        case 1:
        case 2:
        case 3:
        {
            const std::int32_t words[4] = { s.rightToLeft, s.left, s.right, s.leftToRight };
            const float x = (float) words[index] * 7.8125e-5f;
            return dsp::drText ("%d%%", (int) std::lroundf (shaperGain (x) * 100.0f));
        }
        case 4:
            if (s.delay == 0)
                return "off";
            return dsp::drText ("%s %.1f ms", side (s.delay), ((std::pow (1001.0, std::abs (s.delay) / 4096.0) - 1.0) * 50.0) / 100.0);
        case 5:
            if (s.phase == 0)
                return "off";
            return dsp::drText ("%s %.0f Hz", side (s.phase), phaseFrequency (s.phase));
        case 6: return s.post == 0 ? "pre" : "post";
        default: return value >= 0.5f ? "difference" : "output";
    }
}

std::optional<EnhancerDrState> parseEnhancerDrState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 24)
        return std::nullopt;
    std::int32_t w[6];
    for (int i = 0; i < 6; ++i)
        w[i] = drbytes::i32 (bytes, 4 * (size_t) i);
    return EnhancerDrState { w[0], w[1], w[2], w[3], w[4], w[5] };
}

void enhancerParamsFromDr (const EnhancerDrState& s, float* params) noexcept
{
    params[0] = (float) (std::clamp (s.pan, -128, 128) + 128) / 256.0f;
    params[1] = (float) std::clamp (s.volume, 0, 320) / 320.0f;
    params[2] = (float) (std::clamp (s.separation, -96, 96) + 96) / 192.0f;
    params[3] = (float) (std::clamp (s.phaseOffset, -512, 512) + 512) / 1024.0f;
    params[4] = s.post > 0 ? 1.0f : 0.0f;
    params[5] = (float) std::clamp (s.invert, 0, 2) * 0.5f;
}

EnhancerDrState enhancerDrFromParams (const float* p) noexcept
{
    EnhancerDrState s;
    s.pan = integerOf (p[0], 256, 128);
    s.volume = integerOf (p[1], 320, 0);
    s.separation = integerOf (p[2], 192, 96);
    s.phaseOffset = integerOf (p[3], 1024, 512);
    s.post = p[4] >= 0.5f ? 1 : 0;
    s.invert = integerOf (p[5], 2, 0);
    return s;
}

std::string formatEnhancerParam (int index, float value)
{
    const float v = dsp::drClamp01 (value);
    switch (index)
    {
        case 0:
        {
            const int a = (int) std::lround (256.0 * v);
            return dsp::drText ("%d%% %s", (std::abs (a - 128) * 100) >> 7, a < 128 ? "L" : (a > 128 ? "R" : ""));
        }
        case 1:
        {
            const int b = (int) std::lround (320.0 * v);
            const float g = enhancerVolume ((float) b / 256.0f);
            return dsp::drText ("%.1f dB", (double) (20.0f * std::log10 (std::max (g, 1e-9f))));
        }
        case 2:
        {
            const int s = (int) std::lround (192.0 * v);
            return dsp::drText ("%d%%", (100 * s - 9600) / 96);
        }
        case 3:
        {
            const int d = (int) std::lround (1024.0 * v);
            if (d == 512)
                return "off";
            return dsp::drText ("%s %.1f ms", d > 512 ? "R" : "L", (std::pow (1001.0, std::abs (d - 512) / 512.0) - 1.0) * 50.0 / 100.0);
        }
        case 4: return v >= 0.5f ? "post" : "pre";
        case 5:
        {
            static const char* const names[] = { "none", "invert L", "invert R" };
            return names[std::clamp ((int) std::lround (2.0 * v), 0, 2)];
        }
        default: return {};
    }
}

std::unique_ptr<Effect> createStereoShaperEffect() { return std::make_unique<StereoShaperEffect>(); }
std::unique_ptr<Effect> createStereoEnhancerEffect() { return std::make_unique<StereoEnhancerEffect>(); }
} // namespace kelv::stereofx
