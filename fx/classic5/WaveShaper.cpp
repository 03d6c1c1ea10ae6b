#include "fx/classic5/WaveShaper.h"

#include "fx/classic5/DrGainLaw.h"
#include "fx/classic5/WaveShaperCurve.h"
#include "fx/dsp/DrGrid.h"
#include "instruments/RenderState.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>

namespace kelv::drshape
{
namespace
{
constexpr int chunkFrames = 512;
constexpr int maxStages = 4;
constexpr int bufferSize = chunkFrames * 16;
constexpr double pathA[3] = { 0.039151597734460045, 0.3026468483284934, 0.6746159185469639 };
constexpr double pathB[3] = { 0.1473771136010466, 0.48246854276970014, 0.8830050257693731 };

/** Three first-order all-pass sections in series: y[n] = k (x[n] - y[n-1]) + x[n-1] each. */
struct AllpassChain
{
    double x1[3] {}, y1[3] {};

    double run (double x, const double* k) noexcept
    {
        for (int s = 0; s < 3; ++s)
        {
            const double y = k[s] * (x - y1[s]) + x1[s];
            x1[s] = x;
            y1[s] = y;
            x = y;
        }
        return x;
    }

    void flush() noexcept
    {
        for (int s = 0; s < 3; ++s)
        {
            if (std::abs (x1[s]) < 0x1p-24)
                x1[s] = 0.0;
            if (std::abs (y1[s]) < 0x1p-24)
                y1[s] = 0.0;
        }
    }
};

/** One half-band stage: two all-pass paths per channel. */
struct HalfbandStage
{
    AllpassChain a[2], b[2];

    void flush() noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            a[c].flush();
            b[c].flush();
        }
    }
};

struct ShapeKernel
{
    const std::int16_t* table = nullptr;
    long last = 0;
    float dry = 0.0f, wet = 1.0f, scale = 1.0f;
    bool unipolar = false;
};

/** One sample through the table, in extended precision. */
float shape (const ShapeKernel& k, float input, bool interpolate) noexcept
{
    const long double x = input;
    const std::int16_t* t = k.table;
    long double y;
    if (k.unipolar)
    {
        const long double half = (long double) k.last / 2.0L;
        const long double u = half + (long double) k.scale * half * x;
        if (interpolate)
        {
            const long double whole = std::trunc (u);
            const long i = whole < -1.0L ? -1 : (whole > (long double) k.last ? k.last : (long) whole);
            const long double f = u - (long double) i;
            y = t[i + 1] + f * (long double) (t[i + 2] - t[i + 1]);
        }
        else
        {
            const long double r = std::rint (u); // the caller set rounding to nearest
            const long i = r < 0.0L ? 0 : (r > (long double) k.last ? k.last : (long) r);
            y = t[i + 1];
        }
    }
    else
    {
        const long double v = (long double) k.scale * (long double) k.last * x;
        if (interpolate)
        {
            const long double whole = std::trunc (v);
            const long double f = v - whole;
            const long double magnitude = std::abs (whole);
            const long i = magnitude > (long double) k.last ? k.last : (long) magnitude;
            const long double d = (long double) (t[i + 2] - t[i + 1]);
            y = v >= 0.0L ? t[i + 1] + f * d : -(t[i + 1] - f * d);
        }
        else
        {
            const long double r = std::rint (v);
            const long double magnitude = std::abs (r);
            const long i = magnitude > (long double) k.last ? k.last : (long) magnitude;
            y = r < 0.0L ? -(long double) t[i + 1] : (long double) t[i + 1];
        }
    }
    return (float) ((long double) k.dry * x + (long double) k.wet / 32768.0L * y);
}

class WaveShaperEngine
{
public:
    WaveShaperEngine()
    {
        for (auto* b : { &bufA[0], &bufA[1], &bufB[0], &bufB[1] })
            b->assign (bufferSize, 0.0f);
        rebuildTables (defaultCurve());
        prepare (44100.0);
    }

    void rebuildTables (const std::vector<WsPoint>& points)
    {
        tableOff = buildShapeTable (points, false);
        tableOn = buildShapeTable (points, true);
    }

    void prepare (double rate) noexcept
    {
        sampleRate = rate > 0.0 ? rate : 44100.0;
        smoothCoef = (float) (1.0 - std::exp (std::log (0.1) / ((double) (float) sampleRate * 0.005)));
        dcGain = (float) (44100.0 / sampleRate * 2.2835e-5);
        dcDamp = 0.96f;
        reset();
    }

    void reset() noexcept
    {
        for (auto& s : up)
            s = HalfbandStage {};
        for (auto& s : down)
            s = HalfbandStage {};
        activeStages = -1;
        for (auto& d : dc)
            d[0] = d[1] = 0.0L;
    }

    void setParams (int newPre, int newMix, int newPost, int over, bool hqOn, bool smoothOn, bool centerOn, bool unipolarOn, bool render) noexcept
    {
        if (newPre != preAmp || newMix != mix || newPost != postGain)
        {
            preAmp = newPre;
            mix = newMix;
            postGain = newPost;
            pre = (float) (std::exp (std::log (4.0) * (double) ((float) preAmp / 128.0f)) - 1.0) / 3.0f;
            const float g = drlaw::drGain ((float) postGain / 128.0f);
            wet = ((float) mix / 128.0f) * g;
            dry = (g - wet) * pre * g;
        }
        oversampling = std::clamp (over, 0, maxStages);
        hq = hqOn;
        smooth = smoothOn;
        center = centerOn;
        unipolar = unipolarOn;
        rendering = render;
    }

    void processChunk (float* left, float* right, int m) noexcept
    {
        const int stages = oversampling == 0 ? 0 : (rendering ? maxStages : oversampling);
        if (stages != activeStages)
        {
            for (auto& s : up)
                s = HalfbandStage {};
            for (auto& s : down)
                s = HalfbandStage {};
            activeStages = stages;
        }

        float* l = left;
        float* r = right;
        int n = m;
        bool inA = false;
        for (int s = 0; s < stages; ++s)
        {
            float* outL = (inA ? bufB : bufA)[0].data();
            float* outR = (inA ? bufB : bufA)[1].data();
            auto& stage = up[s];
            for (int j = 0; j < n; ++j)
            {
                outL[2 * j] = (float) stage.a[0].run (l[j], pathA);
                outL[2 * j + 1] = (float) stage.b[0].run (l[j], pathB);
                outR[2 * j] = (float) stage.a[1].run (r[j], pathA);
                outR[2 * j + 1] = (float) stage.b[1].run (r[j], pathB);
            }
            stage.flush();
            l = outL;
            r = outR;
            n *= 2;
            inA = ! inA;
        }

        shapeBlock (l, r, n);

        for (int s = stages - 1; s >= 0; --s)
        {
            const bool last = s == 0;
            float* outL = last ? left : (inA ? bufB : bufA)[0].data();
            float* outR = last ? right : (inA ? bufB : bufA)[1].data();
            auto& stage = down[s];
            for (int j = 0; j < n / 2; ++j)
            {
                outL[j] = (float) ((stage.a[0].run (l[2 * j + 1], pathA) + stage.b[0].run (l[2 * j], pathB)) * 0.5);
                outR[j] = (float) ((stage.a[1].run (r[2 * j + 1], pathA) + stage.b[1].run (r[2 * j], pathB)) * 0.5);
            }
            stage.flush();
            l = outL;
            r = outR;
            n /= 2;
            inA = ! inA;
        }

        if (center)
            removeDc (left, right, m);
    }

    std::vector<std::int16_t> tableOff, tableOn;

private:
    void shapeBlock (float* l, float* r, int n) noexcept
    {
        const auto& table = unipolar ? tableOn : tableOff;
        ShapeKernel k;
        k.table = table.data();
        k.last = (long) table.size() - 3;
        k.unipolar = unipolar;
        const bool interpolate = rendering || hq;
        const int rounding = std::fegetround();
        std::fesetround (FE_TONEAREST);
        int i = 0;
        if (smooth)
            for (; i < n; ++i)
            {
                const float p0 = smoothedPre, w0 = smoothedWet, d0 = smoothedDry;
                smoothedPre += (pre - smoothedPre) * smoothCoef;
                smoothedWet += (wet - smoothedWet) * smoothCoef;
                smoothedDry += (dry - smoothedDry) * smoothCoef;
                k.scale = smoothedPre;
                k.wet = smoothedWet;
                k.dry = smoothedDry;
                l[i] = shape (k, l[i], interpolate);
                r[i] = shape (k, r[i], interpolate);
                if (p0 == smoothedPre && w0 == smoothedWet && d0 == smoothedDry)
                {
                    ++i;
                    break;
                }
            }
        else
        {
            k.scale = pre;
            k.wet = wet;
            k.dry = dry;
        }
        for (; i < n; ++i)
        {
            l[i] = shape (k, l[i], interpolate);
            r[i] = shape (k, r[i], interpolate);
        }
        std::fesetround (rounding);
    }

    void removeDc (float* left, float* right, int m) noexcept
    {
        const int rounding = std::fegetround();
        std::fesetround (FE_TONEAREST);
        float* channels[2] = { left, right };
        for (int c = 0; c < 2; ++c)
        {
            long double h = dc[c][0], v = dc[c][1];
            for (int i = 0; i < m; ++i)
            {
                const long double x = channels[c][i];
                const long double z = v + (long double) dcGain * (x - h);
                h += z;
                channels[c][i] = (float) (x - h);
                v = (long double) dcDamp * z;
            }
            dc[c][0] = std::abs (h) <= 0x1p-24L ? 0.0L : h;
            dc[c][1] = std::abs (v) <= 0x1p-24L ? 0.0L : v;
        }
        std::fesetround (rounding);
    }

    double sampleRate = 44100.0;
    float smoothCoef = 0.0f, dcGain = 0.0f, dcDamp = 0.96f;
    int preAmp = -1, mix = -1, postGain = -1, oversampling = 0;
    bool hq = false, smooth = false, center = false, unipolar = false, rendering = false;
    float dry = 0.0f, wet = 1.0f, pre = 1.0f;
    float smoothedPre = 0.0f, smoothedWet = 0.0f, smoothedDry = 0.0f;
    int activeStages = -1;
    HalfbandStage up[maxStages], down[maxStages];
    long double dc[2][2] {};
    std::vector<float> bufA[2], bufB[2];
};

class WaveShaperEffect final : public Effect
{
public:
    explicit WaveShaperEffect (const std::vector<std::uint8_t>& bytes)
    {
        const auto state = parseWaveShaperState (bytes);
        engine.rebuildTables (state ? state->points : std::vector<WsPoint> {});
        spareOff.assign (engine.tableOff.size(), 0);
        spareOn.assign (engine.tableOn.size(), 0);
    }

    void prepare (double rate) noexcept override { engine.prepare (rate); }
    void reset() noexcept override { engine.reset(); }

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (n <= 0)
            return;
        if (pending.load (std::memory_order_acquire))
        {
            std::copy (stagedOff.begin(), stagedOff.end(), spareOff.begin());
            std::copy (stagedOn.begin(), stagedOn.end(), spareOn.begin());
            pending.store (false, std::memory_order_release);
            std::swap (spareOff, engine.tableOff);
            std::swap (spareOn, engine.tableOn);
        }
        auto grid = [] (float p, int steps) { return (int) std::lround ((double) dsp::drClamp01 (p) * steps); };
        engine.setParams (grid (params[0], 128) + 64, grid (params[1], 128), grid (params[2], 128), grid (params[3], 4),
                          params[4] >= 0.5f || highQualityEffects(), params[5] >= 0.5f, params[6] >= 0.5f, params[7] >= 0.5f,
                          highQualityRendering());
        for (int done = 0; done < n; done += chunkFrames)
            engine.processChunk (left + done, right + done, std::min (chunkFrames, n - done));
    }

    bool tryUpdate (const std::vector<std::uint8_t>& bytes) override
    {
        const auto state = parseWaveShaperState (bytes);
        if (! state)
            return false;
        auto off = buildShapeTable (state->points, false);
        auto on = buildShapeTable (state->points, true);
        if (off.size() != spareOff.size() || on.size() != spareOn.size() || pending.load (std::memory_order_acquire))
            return false;
        stagedOff = std::move (off);
        stagedOn = std::move (on);
        pending.store (true, std::memory_order_release);
        return true;
    }

private:
    WaveShaperEngine engine;
    std::vector<std::int16_t> stagedOff, stagedOn;
    std::atomic<bool> pending { false };
    std::vector<std::int16_t> spareOff, spareOn;
};
} // namespace

std::unique_ptr<Effect> createWaveShaperEffect (const std::vector<std::uint8_t>& stateBytes)
{
    return std::make_unique<WaveShaperEffect> (stateBytes);
}
} // namespace kelv::drshape
