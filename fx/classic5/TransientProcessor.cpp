#include "fx/classic5/TransientProcessor.h"

#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::stereofx
{
namespace
{
constexpr int steps[9] = { 160, 160, 160, 160, 2, 2, 160, 160, 1 };
constexpr int chunkFrames = 512;
constexpr int maxPending = 30;
constexpr int idle = -1073741823;
constexpr double pi = 3.141592653589793;

int wordOf (int index, float p) noexcept { return (int) std::lround ((double) dsp::drClamp01 (p) * steps[index]); }

float shapeFactor (float x) noexcept { return x < 0.333f ? 0.5f : (x < 0.666f ? 1.0f : 2.0f); }

/** The signal engine; plain data, so a rebuild is an assignment and never allocates. */
struct TransientEngine
{
    struct Pending
    {
        int index = 0;
        float target = 0.0f;
    };
    Pending pending[maxPending] {};
    int pendingCount = 0, tick = 0;
    float requested[8] { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    float current[8] { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    float glide = 0.0f, invRate = 0.0f, rate = 44100.0f;
    float lowA = 0.0f, lowB = 0.0f, lowFeedback = 0.0f, highA = 0.0f, highB = 0.0f, highFeedback = 0.0f;
    float in1[2] {}, low1[2] {}, high1[2] {};
    float outputGain = 1.0f, dryGain = 1.0f, wetGain = 1.0f;
    float drive = 0.0f, newDrive = 0.0f, attack = 0.0f, newAttack = 0.0f, release = 0.0f, newRelease = 0.0f;
    float attackShape = 1.0f, releaseShape = 1.0f;
    float decay200ms = 0.0f, attackRate = 0.0f, releaseRateBase = 0.0f, releaseRateSpan = 0.0f, releaseDecay = 0.0f, holdDecay = 0.0f;
    float peakFast = 0.0f, smooth = 0.0f, peakRelease = 0.0f, follow = 0.0f, peakHold = 0.0f;

    void setRate (float r) noexcept
    {
        rate = r;
        invRate = 1.0f / r;
        glide = (float) (1.0 - std::pow (0.1, 200.0 / r));
    }

    void updateShapes() noexcept
    {
        const double r = rate;
        decay200ms = (float) std::pow (0.1, 5.0 / r);
        attackRate = (float) (1.0 - std::pow (0.1, 1.0 / (attackShape * 0.01 * r)));
        releaseRateSpan = (float) std::pow (0.1, 1.0 / (releaseShape * 0.02 * r));
        releaseRateBase = 1.0f - releaseRateSpan;
        releaseDecay = (float) std::pow (0.1, 1.0 / (releaseShape * 0.1 * r));
        holdDecay = (float) std::pow (0.1, 1.0 / (4.0 * r));
    }

    void setParam (int index, float x) noexcept
    {
        current[index] = x;
        const float q = (2.0f * x - 1.0f) * std::abs (2.0f * x - 1.0f);
        switch (index)
        {
            case 0: newAttack = q >= 0.0f ? 0.4f * q : 0.6f * q; break;
            case 1: newDrive = x < 0.1f ? 9.0f * x + 0.1f : (float) std::pow (15.0, (x - 0.1) * 1.111111); break;
            case 2: newRelease = q >= 0.0f ? 0.6f * q : q; break;
            case 3: outputGain = (float) std::pow (10.0, (x - 0.5) * 0.9); break;
            case 4:
            case 5:
                (index == 4 ? attackShape : releaseShape) = shapeFactor (x);
                updateShapes();
                break;
            case 6:
            {
                const double f = 5.0 + 995.0 * (double) x * x;
                const double w = std::tan (pi * f / rate);
                lowA = lowB = (float) (w / (1.0 + w));
                highA = (float) (1.0 / (1.0 + w));
                highB = -highA;
                lowFeedback = highFeedback = (float) ((1.0 - w) / (1.0 + w));
                break;
            }
            case 7:
                dryGain = std::min (2.0f * (1.0f - x), 1.0f);
                wetGain = std::min (2.0f * x, 1.0f);
                break;
            default: break;
        }
    }

    void queue (int index, float value) noexcept
    {
        for (int k = 0; k < pendingCount; ++k)
            if (pending[k].index == index)
            {
                pending[k].target = value;
                return;
            }
        if (pendingCount < maxPending)
            pending[pendingCount++] = { index, value };
    }

    /** Shapes apply at once, the other values glide. */
    void handOver (int index, float value) noexcept
    {
        if (index == 4 || index == 5)
            setParam (index, value);
        else
            queue (index, value);
        requested[index] = value;
    }

    void serviceQueue() noexcept
    {
        for (int k = 0; k < pendingCount;)
        {
            const auto entry = pending[k];
            const float d = current[entry.index] + (entry.target - current[entry.index]) * glide;
            if (std::abs (d - entry.target) < 1e-4f)
            {
                setParam (entry.index, entry.target);
                pending[k] = pending[--pendingCount];
            }
            else
            {
                setParam (entry.index, d);
                ++k;
            }
        }
    }

    void processSample (float& left, float& right) noexcept
    {
        if (++tick >= 8)
        {
            tick = 0;
            serviceQueue();
        }
        float x[2] = { left, right }, low[2], high[2];
        for (int c = 0; c < 2; ++c)
        {
            low[c] = lowA * x[c] + lowB * in1[c] + lowFeedback * low1[c];
            high[c] = highA * x[c] + highB * in1[c] + highFeedback * high1[c];
            in1[c] = x[c];
            low1[c] = low[c];
            high1[c] = high[c];
        }
        const float e = (std::abs (high[0]) + std::abs (high[1])) * 0.5f;

        peakFast = e > peakFast ? e : peakFast * decay200ms;
        if (e > smooth)
            smooth += (e - smooth) * attackRate;
        else
            smooth *= decay200ms;
        float gA = 1.0f;
        if (smooth > 0.0f)
            if (const float n = peakFast / smooth; n >= 1.0f)
                gA = attack < 0.0f ? n : (n > 10.0f ? 6.6f : 0.96f * n - 0.003f * n * n * n);

        peakHold = e >= peakHold ? e : peakHold * holdDecay;
        peakRelease = e >= peakRelease ? e : peakRelease * releaseDecay;
        float t = release >= 0.0f && peakRelease > 0.0f ? 3.0f * (peakRelease + 1e-4f - follow) / (peakRelease + 1e-4f) : 3.0f;
        t = std::clamp (t, 0.0f, 1.0f);
        follow += (peakRelease - follow) * (t * releaseRateSpan + releaseRateBase);
        float gR = 1.0f;
        if (follow > 1e-6f)
            if (const float r = peakHold / follow; r >= 1.0f)
                gR = release < 0.0f ? r : (r > 20.0f ? 12.0f : 0.84f * r - 0.0006f * r * r * r);

        const float z = attack * (gA - 1.0f) + release * (gR - 1.0f);
        const float gain = z >= 0.0f ? 1.0f + z : 1.0f / (1.0f - z);
        float out[2];
        for (int c = 0; c < 2; ++c)
        {
            const float u = high[c] * gain * drive;
            const float k = u < -3.0f ? -1.0f : (u > 3.0f ? 1.0f : u * (u * u + 27.0f) / (9.0f * u * u + 27.0f));
            out[c] = (low[c] * dryGain + k / drive * wetGain) * outputGain;
        }
        left = out[0];
        right = out[1];
        attack = newAttack;
        release = newRelease;
        drive = newDrive;
    }
};

class TransientProcessorEffect final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 44100.0;
        holdSamples = (int) std::lround (std::round (sampleRate) * 1.5) + 88;
        rebuild = true;
    }

    void reset() noexcept override {}

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (n <= 0)
            return;
        const auto words = transientDrFromParams (params);
        const std::int32_t next[9] = { words.attack, words.drive, words.release, words.gain, words.attackShape, words.releaseShape,
                                       words.splitFreq, words.splitBalance, words.on };
        const std::int32_t last[9] = { state.attack, state.drive, state.release, state.gain, state.attackShape, state.releaseShape,
                                       state.splitFreq, state.splitBalance, state.on };
        if (rebuild)
        {
            engine = TransientEngine {};
            engine.setRate ((float) std::round (sampleRate));
            for (int i = 0; i < 8; ++i)
                engine.handOver (i, std::clamp ((float) next[i] / (float) steps[i], 0.0f, 1.0f));
            for (int i = 0; i < 8; ++i)
                engine.setParam (i, engine.requested[i]);
            engine.attack = engine.release = 0.0f;
            engine.drive = 0.01f;
            silenceCounter = 0;
            rebuild = false;
        }
        else
            for (int i = 0; i < 8; ++i)
                if (next[i] != last[i])
                    engine.handOver (i, std::clamp ((float) next[i] / (float) steps[i], 0.0f, 1.0f));
        state = words;

        const juce::ScopedNoDenormals noDenormals;
        for (int done = 0; done < n; done += chunkFrames)
        {
            const int m = std::min (chunkFrames, n - done);
            bool loud = false;
            for (int i = 0; i < m && ! loud; ++i)
                loud = std::abs (left[done + i]) > 1e-6f || std::abs (right[done + i]) > 1e-6f;
            silenceCounter = loud ? holdSamples : silenceCounter - m;
            if (silenceCounter <= -m)
            {
                silenceCounter = idle;
                continue;
            }
            if (state.on == 0)
                continue;
            for (int i = 0; i < m; ++i)
            {
                workLeft[i] = left[done + i];
                workRight[i] = right[done + i];
                engine.processSample (workLeft[i], workRight[i]);
            }
            std::copy (workLeft, workLeft + m, left + done);
            std::copy (workRight, workRight + m, right + done);
        }
    }

private:
    double sampleRate = 44100.0;
    int holdSamples = 66238;
    int silenceCounter = 0;
    bool rebuild = true;
    TransientDrState state;
    TransientEngine engine;
    float workLeft[chunkFrames] {}, workRight[chunkFrames] {};
};
} // namespace

std::optional<TransientDrState> parseTransientDrState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 40 || drbytes::i32 (bytes, 0) > 1)
        return std::nullopt;
    std::int32_t w[9];
    for (int i = 0; i < 9; ++i)
        w[i] = drbytes::i32 (bytes, 4 + 4 * (size_t) i);
    return TransientDrState { w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8] };
}

void transientParamsFromDr (const TransientDrState& s, float* p) noexcept
{
    const std::int32_t words[8] = { s.attack, s.drive, s.release, s.gain, s.attackShape, s.releaseShape, s.splitFreq, s.splitBalance };
    for (int i = 0; i < 8; ++i)
        p[i] = i == 4 || i == 5 ? (float) std::clamp (words[i], 0, 2) * 0.5f : (float) std::clamp (words[i], 0, 160) / 160.0f;
    p[8] = s.on > 0 ? 1.0f : 0.0f;
}

TransientDrState transientDrFromParams (const float* p) noexcept
{
    return { wordOf (0, p[0]), wordOf (1, p[1]), wordOf (2, p[2]), wordOf (3, p[3]), wordOf (4, p[4]),
             wordOf (5, p[5]), wordOf (6, p[6]), wordOf (7, p[7]), wordOf (8, p[8]) };
}

std::string formatTransientParam (int index, float value)
{
    if (index < 0 || index > 8)
        return {};
    const int word = wordOf (index, value);
    const double a = (double) word / steps[index];
    switch (index)
    {
        case 0:
        case 2: return dsp::drText ("%.1f%%", 200.0 * a - 100.0);
        case 1: return dsp::drText ("%.1f %%", 100.0 * a);
        case 3: return dsp::drText ("%.1f dB", (a - 0.5) * 18.0);
        case 4:
        case 5:
        {
            static const char* const shapes[] = { "Sharp", "Mid", "Slow" };
            return shapes[word];
        }
        case 6: return dsp::drText ("%.1f Hz", 995.0 * a * a + 5.0);
        case 7: return dsp::drText ("%d%% Dry/%d%% Wet", (int) (std::min (2.0 * (1.0 - a), 1.0) * 100.0), (int) (std::min (2.0 * a, 1.0) * 100.0));
        default: return word != 0 ? "on" : "off";
    }
}

std::unique_ptr<Effect> createTransientProcessorEffect() { return std::make_unique<TransientProcessorEffect>(); }
} // namespace kelv::stereofx
