// Render-thread classes of the classic filters. Parameters reach the filters only as integers of the DR
// plugins' own grids; coefficients are recomputed only for integers that changed.

#include "fx/filters/ClassicFilters.h"

#include "fx/core/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::drfilter
{
namespace
{
constexpr int chunkSize = 512;
constexpr double tiny = 1.0 / 16777216.0; // 2^-24: states this small become 0 after each chunk

float clamp01 (float v) noexcept { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; } // NaN gives 0
std::int32_t grid1024 (float v) noexcept { return (std::int32_t) std::lround (clamp01 (v) * 1024.0f); }
float fraction (std::int32_t n) noexcept { return clamp01 ((float) n / 1024.0f); }

template <typename T>
void flush (T& state) noexcept
{
    if (std::abs ((double) state) <= tiny)
        state = 0;
}

/** One chunk of a coefficient's glide towards its target: the per-sample step and the value the coefficient
    holds after the chunk. Chunks of 128 samples or more arrive on the target. */
struct GlideStep
{
    float step = 0.0f, end = 0.0f;

    static GlideStep plan (float current, float target, int n) noexcept
    {
        if (current == target)
            return { 0.0f, target };
        if (n >= 128)
            return { (target - current) / (float) n, target };
        GlideStep g { (target - current) / 128.0f, 0.0f };
        g.end = current + (float) n * g.step;
        if (std::abs (g.end) < (float) tiny)
        {
            g.end = 0.0f;
            g.step = -current / 128.0f;
        }
        return g;
    }
};

/** The Center option: a DC remover after the filter, damped velocity form. */
struct DcRemover
{
    float b = 0.0f, damping = 0.96f;
    double y[2] {}, v[2] {};

    void setup (int sampleRate) noexcept
    {
        b = 1.0070235f / (float) std::max (1, sampleRate);
        y[0] = y[1] = v[0] = v[1] = 0.0;
    }

    void process (float* data, int n, int ch) noexcept
    {
        double yy = y[ch], vv = v[ch];
        for (int i = 0; i < n; ++i)
        {
            const double x = data[i];
            vv += (double) b * (x - yy);
            yy += vv;
            data[i] = (float) (x - yy);
            vv *= (double) damping;
        }
        flush (yy);
        flush (vv);
        y[ch] = yy;
        v[ch] = vv;
    }
};

class FastLPEffect final : public Effect
{
public:
    void prepare (double) noexcept override { initialised = false; }
    void reset() noexcept override {}

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (numSamples <= 0 || params == nullptr)
            return;
        const juce::ScopedNoDenormals noDenormals;
        cutoff = grid1024 (params[0]);
        resonance = grid1024 (params[1]);
        if (!initialised)
        {
            yL = yR = vL = vR = 0.0;
            k = kTarget = 1.0f;
            d = 0.0f;
            lastCutoff = 1024;
            lastResonance = 0;
            initialised = true;
        }
        if (cutoff != lastCutoff)
        {
            kTarget = cutoffCoefficient (cutoff);
            lastCutoff = cutoff;
        }
        if (resonance != lastResonance)
        {
            d = damping (resonance);
            lastResonance = resonance;
        }

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int n = std::min (chunkSize, numSamples - start);
            float* l = left + start;
            float* r = right + start;
            if (kTarget == 1.0f && d == 0.0f && k == kTarget)
            {
                yL = l[n - 1];
                yR = r[n - 1];
                vL = vR = 0.0;
                continue;
            }
            const auto glide = GlideStep::plan (k, kTarget, n);
            run (l, n, glide, yL, vL);
            run (r, n, glide, yR, vR);
            k = glide.end;
            flush (yL);
            flush (yR);
            flush (vL);
            flush (vR);
        }
    }

    static float cutoffCoefficient (std::int32_t n) noexcept
    {
        const float z = (fraction (n) + 0.015873017f) * 0.984375f;
        if (z >= 1.0f)
            return 1.0f;
        return z > 0.0f ? (float) ((std::pow (601.0, (double) z) - 1.0) / 600.0) : 0.0f;
    }

    static float damping (std::int32_t n) noexcept
    {
        const float h = 0.625f * fraction (n);
        if (h <= 0.0f)
            return 0.0f;
        return (float) (1.0 - (std::pow (601.0, 1.0 - (double) std::min (h, 0.625f)) - 1.0) / 600.0);
    }

private:
    // The step applies after each sample, so the first sample of a chunk uses the old value.
    void run (float* data, int n, GlideStep glide, double& y, double& u) const noexcept
    {
        double kk = k;
        const double dd = d;
        for (int i = 0; i < n; ++i)
        {
            const double v = u + kk * ((double) data[i] - y);
            y += v;
            data[i] = (float) y;
            u = dd * v;
            kk += (double) glide.step;
        }
    }

    std::int32_t cutoff = 1024, resonance = 0;
    float kTarget = 1.0f, d = 0.0f, k = 1.0f;
    double yL = 0.0, yR = 0.0, vL = 0.0, vR = 0.0;
    std::int32_t lastCutoff = 1024, lastResonance = 0;
    bool initialised = false;
};

/** Free Filter and Filter: a filter run in chunks, then the optional DC remover. */
class CenteredFilterEffect : public Effect
{
public:
    void prepare (double sampleRate) noexcept override
    {
        rate = (int) std::lround (sampleRate);
        initialised = false;
    }
    void reset() noexcept override {}

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept final
    {
        if (numSamples <= 0 || params == nullptr)
            return;
        const juce::ScopedNoDenormals noDenormals;
        if (!initialised)
        {
            restart();
            dc.setup (rate);
            initialised = true;
        }
        applyParams (params);
        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int n = std::min (chunkSize, numSamples - start);
            filterChunk (left + start, right + start, n);
            if (center)
            {
                dc.process (left + start, n, 0);
                dc.process (right + start, n, 1);
            }
        }
    }

protected:
    /** Sets the construction values that the first block after prepare starts from. */
    virtual void restart() noexcept = 0;
    /** Quantises the parameters and applies the integers that changed. */
    virtual void applyParams (const float* params) noexcept = 0;
    virtual void filterChunk (float* left, float* right, int n) noexcept = 0;

    DcRemover dc;
    int rate = 44100;
    bool center = false, initialised = false;
};

class FreeFilterEffect final : public CenteredFilterEffect
{
private:
    void restart() noexcept override
    {
        typeInt = 100;
        frequencyInt = 512;
        qInt = 169;
        gainInt = 676;
        typeIndex = 1;
        frequencyHz = 1457.075f;
        qFraction = 0.1650390625f;
        gainDb = 5.765625f;
        design();
        std::fill (std::begin (state), std::end (state), 0.0f);
    }

    void applyParams (const float* params) noexcept override
    {
        center = params[4] >= 0.5f;
        const auto newType = (std::int32_t) std::lround (clamp01 (params[0]) * 600.0f) + 100;
        const auto newFrequency = grid1024 (params[1]), newQ = grid1024 (params[2]), newGain = grid1024 (params[3]);
        bool changed = false;
        if (newType != typeInt)
        {
            typeInt = newType;
            const float q = clamp01 ((float) (newType - 100) / 600.0f);
            const auto t = (std::uint32_t) std::clamp ((int) std::nearbyint ((double) q * 7.0 - 0.5), 0, 6) + 1;
            if (t != typeIndex)
                std::fill (std::begin (state), std::end (state), 0.0f);
            typeIndex = t;
            changed = true;
        }
        if (newFrequency != frequencyInt)
        {
            frequencyInt = newFrequency;
            frequencyHz = std::min (22000.0f, (float) ((std::pow (101.0, (double) fraction (newFrequency)) - 1.0) * 159.9 + 10.0));
            changed = true;
        }
        if (newQ != qInt)
        {
            qInt = newQ;
            qFraction = fraction (newQ);
            changed = true;
        }
        if (newGain != gainInt)
        {
            gainInt = newGain;
            gainDb = fraction (newGain) * 36.0f - 18.0f;
            changed = true;
        }
        if (changed)
            design();
    }

    void filterChunk (float* left, float* right, int n) noexcept override
    {
        run (left, n, state);
        run (right, n, state + 4);
        for (auto& v : state)
            flush (v);
    }

    // Designed at a fixed 44100 Hz, whatever the running rate.
    void design() noexcept
    {
        constexpr double designRate = 44100.0;
        const double w = std::max (0.0004, (double) frequencyHz * 2.0 * dsp::pi / designRate);
        const double f = w * designRate / (2.0 * dsp::pi), sw = std::sin (w), cw = std::cos (w);
        const double q = qFraction, A = std::pow (10.0, (double) gainDb / 40.0);
        const double plainQ = 18.9 * q + 0.1;
        const double shelfAlpha =
            sw * std::sqrt (std::max (0.0, (A * A + 1.0) / (1.9 * q + 0.1) - (A - 1.0) * (A - 1.0))) / (2.0 * std::sqrt (A));
        dsp::BiquadCoefs c;
        switch (typeIndex)
        {
            case 1: c = dsp::lowPass (f, plainQ, designRate); break;
            case 2: c = dsp::bandPass (f, plainQ, designRate); break;
            case 3: c = dsp::highPass (f, plainQ, designRate); break;
            case 4: c = dsp::notch (f, plainQ, designRate); break;
            case 5: c = dsp::lowShelfAlpha (A, cw, shelfAlpha); break;
            case 6: c = dsp::peaking (f, (std::pow (1001.0, q) - 1.0) * 0.0999 + 0.1, gainDb, designRate); break;
            default: c = dsp::highShelfAlpha (A, cw, shelfAlpha); break;
        }
        b0 = (float) c.b0;
        b1 = (float) c.b1;
        b2 = (float) c.b2;
        a1 = (float) c.a1;
        a2 = (float) c.a2;
    }

    // Direct form I; s holds x1, x2, y1, y2 (kept in locals while the chunk runs).
    void run (float* data, int n, float* s) const noexcept
    {
        const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
        float x1 = s[0], x2 = s[1], y1 = s[2], y2 = s[3];
        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            const auto y = (float) (c0 * x + c1 * x1 + c2 * x2 - d1 * y1 - d2 * y2);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            data[i] = y;
        }
        s[0] = x1;
        s[1] = x2;
        s[2] = y1;
        s[3] = y2;
    }

    std::int32_t typeInt = 100, frequencyInt = 512, qInt = 169, gainInt = 676;
    std::uint32_t typeIndex = 1;
    float frequencyHz = 1457.075f, qFraction = 0.1650390625f, gainDb = 5.765625f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float state[8] {};
};

class FilterEffect final : public CenteredFilterEffect
{
public:
    /** Cutoff F, damping R, then the low-, band- and high-pass levels. */
    static float coefficient (int which, std::int32_t n) noexcept
    {
        const double q = fraction (n);
        switch (which)
        {
            case 0: return (float) ((std::pow (26.0, q) - 1.0) * 0.04);
            case 1: return (float) (1.0 - 0.8 * q);
            default: return (float) ((std::pow (11.0, q) - 1.0) / 10.0);
        }
    }

private:
    void restart() noexcept override
    {
        const std::int32_t start[5] = { 1024, 205, 1024, 0, 512 };
        std::copy (start, start + 5, ints);
        for (int i = 0; i < 5; ++i)
            current[i] = target[i] = coefficient (i, start[i]);
        std::fill (std::begin (states), std::end (states), 0.0f);
    }

    void applyParams (const float* params) noexcept override
    {
        center = params[6] >= 0.5f;
        const bool newX2 = params[5] >= 0.5f;
        if (newX2 != x2)
        {
            x2 = newX2;
            std::fill (std::begin (states), std::end (states), 0.0f);
        }
        for (int i = 0; i < 5; ++i)
        {
            const auto n = grid1024 (params[i]);
            if (n != ints[i])
            {
                ints[i] = n;
                target[i] = coefficient (i, n);
            }
        }
    }

    void filterChunk (float* left, float* right, int n) noexcept override
    {
        GlideStep glides[5];
        for (int i = 0; i < 5; ++i)
            glides[i] = GlideStep::plan (current[i], target[i], n);
        run (left, n, glides, states);
        run (right, n, glides, states + 6);
        for (int i = 0; i < 5; ++i)
            current[i] = glides[i].end;
        for (auto& v : states)
            flush (v);
    }

    // The step applies before each sample, so a chunk of 128 or more ends on the target.
    void run (float* data, int n, const GlideStep* glides, float* s) const noexcept
    {
        float f = current[0], r = current[1], lpLevel = current[2], bpLevel = current[3], hpLevel = current[4];
        const float df = glides[0].step, dr = glides[1].step, dlp = glides[2].step, dbp = glides[3].step, dhp = glides[4].step;
        float low1 = s[0], band1 = s[1], high1 = s[2], low2 = s[3], band2 = s[4], high2 = s[5];
        auto stage = [&] (float x, float& low, float& band, float& high) noexcept
        {
            const float lp = low + f * band;
            const float hp = x - lp - r * band;
            const float bp = band + f * hp;
            low = lp;
            band = bp;
            high = hp;
            return lpLevel * lp + bpLevel * bp + hpLevel * hp;
        };
        for (int i = 0; i < n; ++i)
        {
            f += df;
            r += dr;
            lpLevel += dlp;
            bpLevel += dbp;
            hpLevel += dhp;
            const float y = stage (data[i], low1, band1, high1);
            data[i] = x2 ? stage (y, low2, band2, high2) : y;
        }
        const float kept[6] = { low1, band1, high1, low2, band2, high2 };
        std::copy (kept, kept + 6, s);
    }

    std::int32_t ints[5] = { 1024, 205, 1024, 0, 512 };
    bool x2 = false;
    float target[5] {}, current[5] {};
    float states[12] {}; // per channel, two stages of three
};
} // namespace

std::unique_ptr<Effect> createFastLPEffect() { return std::make_unique<FastLPEffect>(); }
std::unique_ptr<Effect> createFreeFilterEffect() { return std::make_unique<FreeFilterEffect>(); }
std::unique_ptr<Effect> createFilterEffect() { return std::make_unique<FilterEffect>(); }
} // namespace kelv::drfilter
