#include "fx/classic5/RurodiLimiter.h"

#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv::drdyn
{
namespace
{
constexpr double ln100 = 4.605170185988091;
constexpr double ln501 = 6.2166061010848646;
constexpr int idle = -1073741823;
constexpr int chunkFrames = 512;
constexpr int maxStages = 8;

struct Range
{
    const char* name;
    int lo, hi, def;
};
constexpr Range limiterRanges[18] = {
    { "Gain", 0, 2000, 1000 },          { "Saturation", 0, 1000, 1000 },   { "Ceiling", 0, 2000, 1000 },
    { "Attack", 0, 10000, 1115 },       { "Attack curve", 1, 8, 3 },       { "Release", 0, 10000, 5000 },
    { "Release curve", 1, 8, 3 },       { "Sustain", 0, 10000, 2882 },     { "Comp. threshold", 0, 1000, 1000 },
    { "Ratio", -1000, 1000, 0 },        { "Knee", -1000, 1000, 0 },        { "Comp. attack", 0, 10000, 0 },
    { "Comp. release", 0, 10000, 6666 }, { "Comp. curve", 1, 8, 1 },        { "RMS window", 0, 10000, 650 },
    { "Gate gain", 0, 1000, 1000 },     { "Gate threshold", 0, 1000, 100 }, { "Gate release", 0, 10000, 4187 },
};

enum Index
{
    gainIdx,
    saturationIdx,
    ceilingIdx,
    attackIdx,
    attackCurveIdx,
    releaseIdx,
    releaseCurveIdx,
    sustainIdx,
    compThresholdIdx,
    ratioIdx,
    kneeIdx,
    compAttackIdx,
    compReleaseIdx,
    compCurveIdx,
    rmsWindowIdx,
    gateGainIdx,
    gateThresholdIdx,
    gateReleaseIdx,
};

/** (7^x - 1) / 6 or (3^x - 1) / 2 with x = v / 1000, exactly 1 at x = 1. */
float gainCurve (int v, bool base7) noexcept
{
    const float x = (float) v * 0.001f;
    if (x == 1.0f)
        return 1.0f;
    const double lnBase = base7 ? 1.9459101 : 1.0986123;
    const double scale = base7 ? 1.0 / 6.0 : 0.5;
    return (float) ((std::exp ((double) x * lnBase) - 1.0) * scale);
}
float gain7 (int v) noexcept { return gainCurve (v, true); }
float gain3 (int v) noexcept { return gainCurve (v, false); }

/** Milliseconds of the t2 scale: (501^(v/10000) - 1) * 2. */
double t2Ms (int v) noexcept { return (double) (float) (std::exp ((double) (float) (v * 1e-4) * ln501) - 1.0) * 2.0; }

double t2Samples (int v, int sr) noexcept { return t2Ms (v) * 0.001 * sr; }

double coefFor (double samples) noexcept { return std::exp (-ln100 / std::max (1.0, samples)); }

void setCoefs (EnvelopeStage* stages, int count, double rise, double fall) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        stages[i].riseCoef = rise;
        stages[i].fallCoef = fall;
        stages[i].sameCoef = rise == fall;
    }
}

class RurodiLimiterEffect final : public Effect
{
public:
    RurodiLimiterEffect()
    {
        for (int i = 0; i < 18; ++i)
            values[i] = limiterRanges[i].def;
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = std::max (1, (int) std::lround (rate));
        const size_t entries = (size_t) sampleRate + 2;
        windowValues.assign (entries + 1, 0.0f);
        windowPositions.assign (entries + 1, 0);
        rmsRing.assign (entries, 0.0f);
        delayLine.assign (2 * entries, 0.0f);
        gainBuf.assign (chunkFrames, 0.0f);
        rmsBuf.assign (chunkFrames, 0.0f);
        levelBuf.assign (chunkFrames, 0.0f);
        work.assign (2 * chunkFrames, 0.0f);
        sidechainWork.assign (2 * chunkFrames, 0.0f);
        lookahead = -1;
        rmsLength = 0;
        windowLength = 0;
        applied = false;
        prepared = true;
    }

    void reset() noexcept override
    {
        resetState();
        idleCounter = idle;
    }

    void setSidechain (const float* left, const float* right) noexcept override
    {
        sidechainLeft = left;
        sidechainRight = right;
        sidechainSet = true;
    }

    int latencySamples() const noexcept override { return latency; }

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (! prepared || n <= 0)
        {
            sidechainSet = false;
            return;
        }
        applyParams (params);
        latency = std::max (0, lookahead);
        for (int done = 0; done < n;)
        {
            const int m = std::min (chunkFrames, n - done);
            processChunk (left + done, right + done, m, done);
            done += m;
        }
        sidechainSet = false;
    }

private:
    void resetState() noexcept
    {
        for (int i = 0; i < attackStageCount; ++i)
            attackStages[i].output = 1.0;
        for (auto& s : releaseStages)
            s.output = 0.0;
        for (auto& s : compStages)
            s.output = 0.0;
        lastGain = 1.0f;
        std::fill (delayLine.begin(), delayLine.end(), 0.0f);
        delayIndex = 0;
    }

    void applyParams (const float* params) noexcept
    {
        int next[18];
        for (int i = 0; i < 18; ++i)
            next[i] = paramFromNormalised (params[i], limiterRanges[i].lo, limiterRanges[i].hi);
        const bool nextExact = params[18] >= 0.5f;
        auto changed = [&] (std::initializer_list<int> group)
        {
            if (! applied)
                return true;
            for (int i : group)
                if (next[i] != values[i])
                    return true;
            return false;
        };
        const bool g1 = changed ({ gainIdx, saturationIdx, ceilingIdx, gateGainIdx, gateThresholdIdx }) || nextExact != exactCeiling;
        const bool g2 = changed ({ attackIdx, attackCurveIdx, sustainIdx, rmsWindowIdx });
        const bool g3 = changed ({ releaseIdx, releaseCurveIdx, compAttackIdx, compReleaseIdx, compCurveIdx, gateReleaseIdx });
        const bool threshold = changed ({ compThresholdIdx });
        const bool ratio = changed ({ ratioIdx });
        const bool knee = changed ({ kneeIdx });
        if (! (g1 || g2 || g3 || threshold || ratio || knee || ! applied))
            return;
        std::copy (next, next + 18, values);
        exactCeiling = nextExact;

        if (g1)
        {
            makeup = gain7 (values[gainIdx]);
            ceiling = gain3 (values[ceilingIdx]);
            ceilingTarget = ceiling * (exactCeiling ? 1.0f : 0.975f);
            gateGain = gain7 (values[gateGainIdx]);
            gateThreshold = std::min (gain7 (values[gateThresholdIdx]), ceilingTarget);
            const float s = gain3 (values[saturationIdx]);
            saturate = s < 1.0f;
            if (saturate)
            {
                satKnee = s;
                satRange = std::min (ceiling, 1.0f) - s;
                if (! (satRange > 0.0f))
                    satRange = 0x1p-16f;
                satRangeInv = 1.0f / satRange;
            }
        }
        if (threshold)
        {
            const int v = values[compThresholdIdx];
            compOn = v < 1000;
            const float w = v >= 1000 ? 100.0f : std::max (0.001f, gain7 (v));
            compThreshold = w;
            compThresholdDb = 20.0f * std::log10 (w);
            compLevelCap = 100.0f * w;
        }
        if (ratio)
        {
            const int v = values[ratioIdx];
            const float r = (float) (std::exp (std::abs (v) * 0.001 * 3.9318256327243257) - 1.0);
            ratioSlope = v <= 0 ? r * 0.06f + 1.0f : 1.0f / (r * 0.38f + 1.0f);
            ratioSlopeMinus1 = ratioSlope - 1.0f;
        }
        if (knee)
        {
            const int v = values[kneeIdx];
            kneeSign = v < 0 ? -1 : (v > 0 ? 1 : 0);
            const float r = (float) (std::exp (std::abs (v) * 0.001 * 5.303304908059076) - 1.0);
            if (v <= 0)
            {
                kneeK = 0.001f * r;
                kneeL = (float) std::log ((double) kneeK + 1.0);
                kneeInvK = kneeK != 0.0f ? 1.0f / kneeK : 0.0f;
            }
            else
            {
                kneeK = 0.005f * r;
                kneeL = (float) (1.0 / std::log ((double) kneeK + 1.0));
            }
        }
        if (g2)
        {
            const int limit = sampleRate + 2;
            const int b = std::clamp ((int) std::nearbyint (t2Samples (values[attackIdx], sampleRate)), 0, limit);
            if (b != lookahead)
            {
                lookahead = b;
                std::fill (delayLine.begin(), delayLine.end(), 0.0f);
                delayIndex = 0;
            }
            const int w = std::clamp (std::max ((int) std::nearbyint (t2Samples (values[sustainIdx], sampleRate)), b), 1, limit);
            if (w != windowLength)
            {
                windowLength = w;
                std::fill (windowValues.begin(), windowValues.begin() + w, 0.0f);
                std::fill (windowPositions.begin(), windowPositions.begin() + w, 0);
                windowCount = 0;
                queueHead = 1;
                queueTail = 0;
                queueSize = 0;
            }
            const int rmsN = std::clamp ((int) std::nearbyint (t2Samples (values[rmsWindowIdx], sampleRate)), 1, limit);
            if (rmsN != rmsLength)
            {
                rmsLength = rmsN;
                rmsFactor = (float) (1.0 / (2.0 * rmsN));
                std::fill (rmsRing.begin(), rmsRing.begin() + rmsN, 0.0f);
                rmsIndex = 0;
                rmsSum = 0.0;
            }
            if (b < 1)
                attackStageCount = 0;
            else
            {
                const int s = std::clamp (values[attackCurveIdx], 1, maxStages);
                if (s != attackStageCount)
                {
                    attackStageCount = s;
                    for (int i = 0; i < s; ++i)
                        attackStages[i].output = 1.0;
                }
                const double q = b * 0.8 / std::sqrt ((double) s);
                const double k = q <= 0.0 ? 0.0 : coefFor (q);
                setCoefs (attackStages, s, k, k);
            }
            holdReset = (int) std::nearbyint (1.5 * sampleRate) + b;
        }
        if (g2 || g3)
            updateCoefficients();
        if (! applied)
        {
            resetState();
            idleCounter = idle;
        }
        applied = true;
    }

    void updateCoefficients() noexcept
    {
        const double r = t2Samples (values[releaseIdx], sampleRate);
        if (r <= 0.0)
            releaseStageCount = 0;
        else
        {
            const int s = std::clamp (values[releaseCurveIdx], 1, maxStages);
            if (s != releaseStageCount)
            {
                releaseStageCount = s;
                for (int i = 0; i < s; ++i)
                    releaseStages[i].output = 0.0;
            }
            setCoefs (releaseStages, s, 0.0, coefFor (2.0 * r / std::sqrt ((double) s)));
        }
        const int s = std::clamp (values[compCurveIdx], 1, maxStages);
        if (s != compStageCount)
        {
            compStageCount = s;
            for (int i = 0; i < s; ++i)
                compStages[i].output = 0.0;
        }
        const double qa = t2Samples (values[compAttackIdx], sampleRate) / std::sqrt ((double) s);
        const double qr = 2.0 * t2Samples (values[compReleaseIdx], sampleRate) / std::sqrt ((double) s);
        setCoefs (compStages, s, qa <= 0.0 ? 0.0 : coefFor (qa), qr <= 0.0 ? 0.0 : coefFor (qr));
        const double g = t2Samples (values[gateReleaseIdx], sampleRate);
        gateCoef = (float) std::exp (-ln100 / (std::max (1.0, g) * 2.0));
        lastGain = 1.0f;
    }

    /** Each level becomes the maximum of the last windowLength levels, this one included: a
        queue of candidates that only keeps values larger than every later one. */
    void peakHold (int m) noexcept
    {
        const int capacity = (int) windowValues.size();
        for (int i = 0; i < m; ++i)
        {
            const float v = levelBuf[(size_t) i];
            while (queueSize > 0 && windowValues[(size_t) queueTail] <= v)
            {
                queueTail = queueTail == 0 ? capacity - 1 : queueTail - 1;
                --queueSize;
            }
            queueTail = queueTail + 1 == capacity ? 0 : queueTail + 1;
            windowValues[(size_t) queueTail] = v;
            windowPositions[(size_t) queueTail] = windowCount;
            if (++queueSize == 1)
                queueHead = queueTail;
            while (windowPositions[(size_t) queueHead] <= windowCount - windowLength)
            {
                queueHead = queueHead + 1 == capacity ? 0 : queueHead + 1;
                --queueSize;
            }
            levelBuf[(size_t) i] = windowValues[(size_t) queueHead];
            ++windowCount;
        }
    }

    void processChunk (float* left, float* right, int m, int offset) noexcept
    {
        float* w = work.data();
        for (int i = 0; i < m; ++i)
        {
            w[2 * i] = left[i];
            w[2 * i + 1] = right[i];
        }
        const bool side = sidechainSet;
        if (side)
            for (int i = 0; i < m; ++i)
            {
                sidechainWork[(size_t) (2 * i)] = sidechainLeft != nullptr ? sidechainLeft[offset + i] : 0.0f;
                sidechainWork[(size_t) (2 * i + 1)] = sidechainRight != nullptr ? sidechainRight[offset + i] : 0.0f;
            }

        bool loud = false;
        for (int i = 0; i < 2 * m && ! loud; ++i)
            loud = std::abs (w[i]) > 1e-6f;
        if (loud)
            idleCounter = holdReset;
        else
            idleCounter -= m;
        if (idleCounter <= -m)
        {
            if (idleCounter >= idle + 1)
                resetState();
            idleCounter = idle;
            return; // passes through unchanged
        }

        for (int i = 0; i < m; ++i)
            levelBuf[(size_t) i] = std::max (std::abs (w[2 * i]), std::abs (w[2 * i + 1]));
        if (windowLength > 1)
            peakHold (m);
        std::fill (gainBuf.begin(), gainBuf.begin() + m, makeup);

        if (compOn)
            compress (m, side);

        const int b = lookahead;
        if (b > 0)
            for (int i = 0; i < m; ++i)
            {
                float* d = delayLine.data() + 2 * delayIndex;
                std::swap (w[2 * i], d[0]);
                std::swap (w[2 * i + 1], d[1]);
                delayIndex = delayIndex + 1 == b ? 0 : delayIndex + 1;
            }

        runCascade (releaseStages, releaseStageCount, levelBuf.data(), m);

        for (int i = 0; i < m; ++i)
        {
            const float level = levelBuf[(size_t) i];
            float g = gainBuf[(size_t) i];
            if (level * g > ceilingTarget)
                g = ceilingTarget / level;
            if (level < gateThreshold)
                g = gateGain + (lastGain - gateGain) * gateCoef;
            lastGain = g;
            gainBuf[(size_t) i] = g;
        }
        runCascade (attackStages, attackStageCount, gainBuf.data(), m);

        for (int i = 0; i < m; ++i)
            for (int c = 0; c < 2; ++c)
            {
                float x = w[2 * i + c] * gainBuf[(size_t) i];
                const float a = std::abs (x);
                if (! saturate)
                    x = a > ceiling ? std::copysign (ceiling, x) : x;
                else if (a > satKnee)
                {
                    const long double y = (long double) satKnee + (1.0L - std::exp ((long double) (satKnee - a) * satRangeInv)) * satRange;
                    x = std::copysign ((float) y, x);
                }
                w[2 * i + c] = x;
            }

        for (int i = 0; i < m; ++i)
        {
            left[i] = w[2 * i];
            right[i] = w[2 * i + 1];
        }
    }

    void compress (int m, bool side) noexcept
    {
        const float* src = side ? sidechainWork.data() : work.data();
        long double sum = rmsSum;
        for (int i = 0; i < m; ++i)
        {
            const float p = src[2 * i] * src[2 * i] + src[2 * i + 1] * src[2 * i + 1];
            sum += (long double) p - (long double) rmsRing[(size_t) rmsIndex];
            rmsRing[(size_t) rmsIndex] = p;
            rmsIndex = rmsIndex + 1 == rmsLength ? 0 : rmsIndex + 1;
            rmsBuf[(size_t) i] = (float) std::sqrt (std::max (0.0L, sum * rmsFactor));
        }
        rmsSum = (double) sum;
        runCascade (compStages, compStageCount, rmsBuf.data(), m);
        for (int i = 0; i < m; ++i)
        {
            const float level = rmsBuf[(size_t) i];
            if (! (level > compThreshold))
                continue;
            const float x = 20.0f * std::log10 (std::min (level, compLevelCap)) - compThresholdDb;
            float g;
            if (kneeSign == 0)
                g = x * ratioSlopeMinus1;
            else
            {
                const float a = kneeSign < 0 ? (std::exp ((x + 1.0f) * kneeL) - 1.0f) * kneeInvK : std::log ((x + 1.0f) * kneeK + 1.0f) * kneeL;
                g = (a - 1.0f) * ratioSlope - x;
            }
            float out = std::exp (g * 0.115129255f) * makeup;
            if (! std::isfinite (out))
                out = makeup > 0.0f ? std::numeric_limits<float>::max() : 0.0f;
            gainBuf[(size_t) i] = out;
        }
    }

    std::vector<float> work, sidechainWork;
    int sampleRate = 44100;
    int values[18] {};
    bool exactCeiling = false;

    float makeup = 1.0f, ceiling = 1.0f, ceilingTarget = 0.975f, gateGain = 1.0f, gateThreshold = 0.0f;
    bool saturate = false;
    float satKnee = 1.0f, satRange = 1.0f, satRangeInv = 1.0f;
    bool compOn = false;
    float compThreshold = 100.0f, compThresholdDb = 40.0f, compLevelCap = 10000.0f, ratioSlope = 1.0f, ratioSlopeMinus1 = 0.0f;
    int kneeSign = 0;
    float kneeK = 0.0f, kneeL = 0.0f, kneeInvK = 0.0f, gateCoef = 0.0f, lastGain = 1.0f;

    int lookahead = -1, delayIndex = 0, holdReset = 0, idleCounter = idle;

    std::vector<float> windowValues; // candidate levels of the sliding maximum
    std::vector<long long> windowPositions;
    long long windowCount = 0;
    int windowLength = 0, queueHead = 1, queueTail = 0, queueSize = 0;

    std::vector<float> rmsRing;
    int rmsLength = 0, rmsIndex = 0;
    float rmsFactor = 0.0f;
    double rmsSum = 0.0;

    EnvelopeStage attackStages[maxStages], releaseStages[maxStages], compStages[maxStages];
    int attackStageCount = 0, releaseStageCount = 0, compStageCount = 0;

    std::vector<float> delayLine, gainBuf, rmsBuf, levelBuf;
    bool prepared = false, sidechainSet = false, applied = false;
    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;
    int latency = 0;
};
} // namespace

void runCascade (EnvelopeStage* stages, int count, float* samples, int n) noexcept
{
    if (count <= 0 || n <= 0)
        return;
    const float first = samples[0];
    if (std::abs (first) > 0x1p-24f)
    {
        bool settled = true;
        for (int s = 0; s < count && settled; ++s)
            settled = stages[s].output == (double) first;
        for (int i = 1; i < n && settled; ++i)
            settled = samples[i] == first;
        if (settled)
            return;
    }
    long double out[maxStages];
    for (int s = 0; s < count; ++s)
        out[s] = stages[s].output;
    for (int i = 0; i < n; ++i)
    {
        long double x = samples[i];
        for (int s = 0; s < count; ++s)
        {
            const long double k = out[s] <= x ? stages[s].riseCoef : stages[s].fallCoef;
            out[s] = x + (out[s] - x) * k;
            x = (float) out[s];
        }
        samples[i] = (float) out[count - 1];
    }
    for (int s = 0; s < count; ++s)
    {
        const double v = (double) out[s];
        stages[s].output = std::abs (v) <= 0x1p-24 ? 0.0 : v;
    }
}

float normaliseParam (int value, int min, int max) noexcept
{
    if (max <= min)
        return 0.0f;
    return (float) (std::clamp (value, min, max) - min) / (float) (max - min);
}

int paramFromNormalised (float p, int min, int max) noexcept { return dsp::drGrid (p, min, max); }

std::string gainCurveText (int v, bool base7)
{
    if ((float) v * 0.001f == 1.0f)
        return dsp::drText ("%+.1f dB", 0.0);
    const float g = gainCurve (v, base7);
    if (g <= 0.0f)
        return "-inf dB";
    return dsp::drText ("%+.1f dB", 20.0 * std::log10 ((double) g));
}

LimiterState defaultLimiterState()
{
    LimiterState s;
    for (int i = 0; i < 18; ++i)
        s.values[(size_t) i] = limiterRanges[i].def;
    return s;
}

std::optional<LimiterState> parseLimiterState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    auto s = defaultLimiterState();
    s.version = drbytes::i32 (bytes, 0);
    if (s.version >= 5)
    {
        if (bytes.size() < 76)
            return std::nullopt;
        for (int i = 0; i < 18; ++i)
            s.values[(size_t) i] = std::clamp (drbytes::i32 (bytes, 4 + 4 * (size_t) i), limiterRanges[i].lo, limiterRanges[i].hi);
    }
    if (s.version >= 7 && bytes.size() > 168)
        s.exactCeiling = (bytes[168] & 1) != 0;
    return s;
}

std::array<float, limiterParamCount> limiterParamsFromState (const LimiterState& state)
{
    std::array<float, limiterParamCount> p {};
    for (int i = 0; i < 18; ++i)
        p[(size_t) i] = normaliseParam (state.values[(size_t) i], limiterRanges[i].lo, limiterRanges[i].hi);
    p[18] = state.exactCeiling ? 1.0f : 0.0f;
    return p;
}

std::string limiterParamName (int index)
{
    if (index >= 0 && index < 18)
        return limiterRanges[index].name;
    return index == 18 ? "Exact ceiling" : "";
}

std::string formatLimiterParam (int index, float value)
{
    if (index == 18)
        return value >= 0.5f ? "on" : "off";
    if (index < 0 || index > 18)
        return {};
    const int v = paramFromNormalised (value, limiterRanges[index].lo, limiterRanges[index].hi);
    switch (index)
    {
        case gainIdx:
        case compThresholdIdx:
        case gateGainIdx:
        case gateThresholdIdx: return gainCurveText (v, true);
        case saturationIdx:
        case ceilingIdx: return gainCurveText (v, false);
        case attackCurveIdx:
        case releaseCurveIdx:
        case compCurveIdx: return dsp::drText ("%d", v);
        case attackIdx:
        case sustainIdx:
        case compAttackIdx:
        case rmsWindowIdx: return dsp::drText ("%.1f ms", t2Ms (v));
        case releaseIdx:
        case compReleaseIdx:
        case gateReleaseIdx: return dsp::drText ("%.1f ms", 2.0 * t2Ms (v));
        case ratioIdx:
            if (v <= 0)
                return dsp::drText ("1:%.2f", (std::pow (51.0, -v / 1000.0) - 1.0) * 0.06 + 1.0);
            return dsp::drText ("%.1f:1", (std::pow (51.0, v / 1000.0) - 1.0) * 0.38 + 1.0);
        case kneeIdx: return dsp::drText ("%.1f%%", v / 10.0);
        default: return {};
    }
}

std::unique_ptr<Effect> createRurodiLimiterEffect() { return std::make_unique<RurodiLimiterEffect>(); }
} // namespace kelv::drdyn
