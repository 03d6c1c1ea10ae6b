#include "fx/classic5/Spreader.h"

#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::stereofx
{
namespace
{
constexpr int ringSize = 2048;
constexpr int ringMask = ringSize - 1;
constexpr int chunkFrames = 512;
constexpr float pi = 3.14159265f;
constexpr float butterworthDamping = 1.41421356f;

float roundTo (float p, double steps) noexcept { return (float) (std::round ((double) dsp::drClamp01 (p) * steps) / steps); }

float lowBypassHz (float p) noexcept
{
    const float g = roundTo (p, 999000.0);
    const float f = g <= 0.5f ? 1000.0f * g : 500.0f + 9500.0f * (2.0f * g - 1.0f);
    return std::max (10.0f, f);
}

/** One two-pole state-variable section in trapezoidal form. */
struct Svf
{
    float s1 = 0.0f, s2 = 0.0f;

    void run (float x, float g, float& bp, float& lp) noexcept
    {
        const float hp = (x - (g + butterworthDamping) * s1 - s2) / (1.0f + g * (g + butterworthDamping));
        bp = g * hp + s1;
        lp = g * bp + s2;
        s1 += 2.0f * g * hp;
        s2 += 2.0f * g * bp;
    }
};

class SpreaderEffect final : public Effect
{
public:
    SpreaderEffect() { computeCoefficients(); }

    void prepare (double sampleRate) noexcept override
    {
        rate = sampleRate > 0.0 ? (int) std::lround (sampleRate) : 44100;
        computeCoefficients();
        clearState();
    }

    void reset() noexcept override { clearState(); }

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (n <= 0)
            return;
        width = roundTo (params[0], 10000.0);
        separation = roundTo (params[1], 20000.0);
        lowFreq = lowBypassHz (params[2]);
        mono = std::round (dsp::drClamp01 (params[3]));
        enable = std::round (dsp::drClamp01 (params[4]));

        const juce::ScopedNoDenormals noDenormals;
        for (int done = 0; done < n; done += chunkFrames)
        {
            const int m = std::min (chunkFrames, n - done);
            for (int i = 0; i < m; ++i)
                processSample (left[done + i], right[done + i], workLeft[i], workRight[i]);
            for (int i = 0; i < m; ++i)
            {
                left[done + i] = std::isfinite (workLeft[i]) ? workLeft[i] : 0.0f;
                right[done + i] = std::isfinite (workRight[i]) ? workRight[i] : 0.0f;
            }
        }
    }

private:
    void computeCoefficients() noexcept
    {
        const float r = (float) std::clamp (rate, 1, 192000);
        keep = std::exp (-500.0f / r);
        take = 1.0f - keep;
        piOverRate = pi / r;
        maxDelay = (int) (r * 0.0063492064f);
        maxDelayF = (float) maxDelay;
        fadeStep = 1.0f / (float) std::max (1, (int) (r * 0.023219954f));
        // Below 30 kHz the 15 kHz split would pass half the rate; keep it under the Nyquist limit.
        const float splitHz = std::min (15000.0f, 0.45f * r);
        const float w = 1.0f / std::tan (splitHz * pi / r);
        c1 = 1.0f - w;
        c2 = w / 2.0f;
        c3 = 1.0f / (w + 1.0f);
    }

    void clearState() noexcept
    {
        smoothLow = smoothEnable = smoothWidth = 0.0f;
        fade = fadeDelta = 0.0f;
        for (auto& c : sections)
            c[0] = c[1] = Svf {};
        uPrev = uLow = uHigh = mPrev = mLow = mHigh = 0.0f;
        smoothSeparation = smoothMono = 0.0f;
        tapA = tapB = 0;
        writeIndex = 0;
        std::fill (std::begin (sideRing), std::end (sideRing), 0.0f);
        std::fill (std::begin (midRing), std::end (midRing), 0.0f);
    }

    float smoothed (float& state, float target) const noexcept { return state = keep * state + take * target; }

    void processSample (float inL, float inR, float& outL, float& outR) noexcept
    {
        const float g = std::tan (smoothed (smoothLow, lowFreq) * piOverRate);
        const float e = smoothed (smoothEnable, enable);
        const float w = smoothed (smoothWidth, width);

        float lo[2], hi[2];
        const float in[2] = { inL, inR };
        for (int c = 0; c < 2; ++c)
        {
            const float x = in[c] * e;
            float bp1, lp1, bp2, lp2;
            sections[c][0].run (x, g, bp1, lp1);
            sections[c][1].run (lp1, g, bp2, lp2);
            const float allpass = x - 2.0f * butterworthDamping * bp1;
            lo[c] = lp2;
            hi[c] = allpass - lp2;
        }
        const auto at = writeIndex & ringMask;
        sideRing[at] = hi[0] - hi[1];
        midRing[at] = hi[0] + hi[1];

        // The delay moves only on a silent tap, then a crossfade carries the sound across.
        const int target = (int) (maxDelayF * w);
        if (fadeDelta != 0.0f && ! (fade > 0.0f && fade < 1.0f))
            fadeDelta = 0.0f;
        if (fadeDelta == 0.0f)
        {
            if (fade == 0.0f && tapA != target)
                fadeDelta = fadeStep;
            else if (fade == 1.0f && tapB != target)
                fadeDelta = -fadeStep;
        }
        const float newFade = std::clamp (fade + fadeDelta, 0.0f, 1.0f);
        if (fade == 1.0f && tapB != target)
            tapA = target;
        if (fade == 0.0f && tapA != target)
            tapB = target;
        fade = newFade;
        const auto posA = (writeIndex - (unsigned) std::clamp (tapA, 0, maxDelay)) & ringMask;
        const auto posB = (writeIndex - (unsigned) std::clamp (tapB, 0, maxDelay)) & ringMask;
        const float u = w * ((1.0f - fade) * sideRing[posA] + fade * sideRing[posB]);
        const float m = w * ((1.0f - fade) * midRing[posA] + fade * midRing[posB]);

        uLow = (0.5f * (u + uPrev) - c1 * uLow) * c3;
        uHigh = (c2 * (u - uPrev) - c1 * uHigh) * c3;
        mLow = (0.5f * (m + mPrev) - c1 * mLow) * c3;
        mHigh = (c2 * (m - mPrev) - c1 * mHigh) * c3;
        uPrev = u;
        mPrev = m;

        const float sep = smoothed (smoothSeparation, separation);
        const float mo = smoothed (smoothMono, mono);
        const float common = 0.5f * mo * (lo[0] + lo[1]) + 0.5f * (hi[0] + hi[1]) + uLow + 0.39810717f * uHigh;
        const float side = sep * ((hi[0] - hi[1]) + 2.0f * mLow + 0.79621434f * mHigh);
        outL = (1.0f - mo) * lo[0] + (1.0f - e) * inL + common + side;
        outR = (1.0f - mo) * lo[1] + (1.0f - e) * inR + common - side;
        ++writeIndex;
    }

    int rate = 44100;
    float width = 1.0f, separation = 0.5f, lowFreq = 10.0f, mono = 0.0f, enable = 0.0f;
    float keep = 0.0f, take = 0.0f, piOverRate = 0.0f, maxDelayF = 0.0f, fadeStep = 0.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f;
    int maxDelay = 0;
    float smoothLow = 0.0f, smoothEnable = 0.0f, smoothWidth = 0.0f, fade = 0.0f, fadeDelta = 0.0f;
    Svf sections[2][2];
    float uPrev = 0.0f, uLow = 0.0f, uHigh = 0.0f, mPrev = 0.0f, mLow = 0.0f, mHigh = 0.0f;
    float smoothSeparation = 0.0f, smoothMono = 0.0f;
    int tapA = 0, tapB = 0;
    unsigned writeIndex = 0;
    float sideRing[ringSize] {}, midRing[ringSize] {};
    float workLeft[chunkFrames] {}, workRight[chunkFrames] {};
};
} // namespace

std::optional<SpreaderDrState> parseSpreaderDrState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 24)
        return std::nullopt;
    const auto version = drbytes::u32 (bytes, 0);
    if (version != 65538u && version != 65539u)
        return std::nullopt;
    return SpreaderDrState { drbytes::i32 (bytes, 4), drbytes::i32 (bytes, 8), drbytes::i32 (bytes, 12), drbytes::i32 (bytes, 16),
                             drbytes::i32 (bytes, 20) };
}

void spreaderParamsFromDr (const SpreaderDrState& s, float* p) noexcept
{
    p[0] = (float) std::clamp (s.width, 0, 10000) / 10000.0f;
    p[1] = (float) (std::clamp (s.separation, -10000, 10000) + 10000) / 20000.0f;
    p[2] = (float) (std::clamp (s.lowBypass, 1000, 1000000) - 1000) / 999000.0f;
    p[3] = s.monoBass > 0 ? 1.0f : 0.0f;
    p[4] = s.enable > 0 ? 1.0f : 0.0f;
}

SpreaderDrState spreaderDrFromParams (const float* p) noexcept
{
    auto r = [] (float v, double steps) { return (std::int32_t) std::lround ((double) dsp::drClamp01 (v) * steps); };
    return { r (p[0], 10000.0), r (p[1], 20000.0) - 10000, r (p[2], 999000.0) + 1000, r (p[3], 1.0), r (p[4], 1.0) };
}

std::string formatSpreaderParam (int index, float value)
{
    const float v = dsp::drClamp01 (value);
    switch (index)
    {
        case 0: return dsp::drText ("%.0f%%", std::round (10000.0 * v) / 100.0);
        case 1: return dsp::drText ("%.0f%%", (std::round (20000.0 * v) - 10000.0) / 100.0);
        case 2: return dsp::drText ("%.0f Hz", (double) lowBypassHz (v));
        case 3:
        case 4: return std::round (v) != 0.0f ? "on" : "off";
        default: return {};
    }
}

std::unique_ptr<Effect> createSpreaderEffect() { return std::make_unique<SpreaderEffect>(); }
} // namespace kelv::stereofx
