#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The echo machine of the third DO Rodive delay: four routings, free or tempo-synced times with
// smoothing or pitch-keeping crossfades, a sine LFO on the delay, diffusion all-passes, a filter
// with modulated cutoff, a rate and bit reducer with a limiter or saturator, DC blockers, a colour
// filter, stereo spread and dry and wet levels. Construction and setSampleRate allocate the lines;
// setParam and process allocate nothing.
namespace kelv::drdelay
{
class Delay3Core
{
public:
    Delay3Core();
    void setSampleRate (double rate);
    void setParam (int index, float value) noexcept;
    void setTempo (double bpm) noexcept;
    double tempoNow() const noexcept { return tempo; }
    void clearBuffers() noexcept;
    void processSample (float* left, float* right) noexcept;

    /** Both time sets recomputed and the smoothed times and depth at their targets. */
    void settle() noexcept;

    /** The running state (LFO, envelopes, reducer counters, crossfade, filter memories) as a new
        core has it; the lines keep their size. */
    void restoreRunningState() noexcept;

private:
    struct Line
    {
        std::vector<float> data;
        int write = 0, mask = 0;
        float read (double delay) const noexcept;
        void push (float x) noexcept
        {
            data[(size_t) write] = x;
            write = (write + 1) & mask;
        }
    };
    struct Svf
    {
        float s1 = 0.0f, s2 = 0.0f;
    };
    struct Reducer
    {
        float rateStep = 0.0f, bitDepthFlag = 0.0f, levels = 65536.0f, held = 0.0f, rateRatio = 1.0f, counter = 0.0f;
    };
    struct FirstOrder
    {
        float y1 = 0.0f, x1 = 0.0f, b0 = 1.0f, b1 = 0.0f, a1 = 0.0f, frequency = 0.0f;
        int type = 2;
        float run (float x) noexcept
        {
            const float y = b0 * x + b1 * x1 + a1 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };
    struct Allpass
    {
        float gain = 0.0f;
        Line ring;
    };

    void updateTimes (int set) noexcept;
    void updateSaturator() noexcept;
    void setColour (float v) noexcept;
    void stepLfo() noexcept;
    void updateFilter() noexcept;
    float filter (Svf& s, float x) const noexcept;
    float shapeSample (int channel, float x) noexcept;
    float dcBlock (int channel, float x) noexcept;
    float diffuse (int channel, float z) noexcept;
    void output (float inL, float inR, float cL, float cR, float* left, float* right) const noexcept;

    double sampleRate = 44100.0, tempo = 120.0;
    float lfoPhase = 0.0f, modRate = 0.0f, lfo = 0.0f, lfoStep = 0.0f, depthScale = 1.0f;
    bool tempoSync = false, keepPitch = false;
    float distortion = 0.0f, hardness = 0.0f, symmetry = 0.0f;
    int filterMode = 0, filterCounter = 0, saturationType = 0;
    float halfRate = 22050.0f, cutoffMod = 0.0f, send = 1.0f, colour = 0.5f, resonance = 0.0f, cutoff = 1.0f, modAmount = 0.0f, depth = 0.0f,
          depthGlide = 0.0f, feedback = 0.0f, dry = 1.0f;
    float m1 = 1.0f, m2 = 0.0f, m3 = 1.0f, m4 = 0.0f, spreadA = 1.0f, spreadB = 0.0f;
    Line preLeft, preRight, mainLeft, mainRight;
    float rate = 44100.0f, filterPrewarp = 0.0f;
    Svf svf[2];
    float fm0 = 0.0f, fm1 = 0.0f, fm2 = 1.0f, fa1 = 1.0f, fa2 = 0.0f, fa3 = 0.0f;
    Reducer reducers[2];
    FirstOrder dcBlockers[2], colours[2];
    float limiterEnv[2] {}, wetEnv[2] {};
    bool timesDirty = true;
    int mode = 0;
    float wet = 0.5f;
    Allpass allpasses[2][2]; // channel, set
    bool crossfading = false;
    int currentSet = 0, otherSet = 1, fadeLength = 4410, fadeCount = 0;
    float fadeInverse = 1.0f / 4410.0f, setGain[2] { 1.0f, 0.0f };
    float diffusionSpread = 0.5f, time = 0.5f, pan = 0.95f;
    int diffusionLength[2] { 1, 1 }, tapL[2] { 1, 1 }, tapR[2] { 1, 1 }, mainTime[2] { 1, 1 };
    double smoothDiffusion[2] { 1, 1 }, smoothTapL[2] { 1, 1 }, smoothTapR[2] { 1, 1 }, smoothMain[2] { 1, 1 };
    bool rightIsShorter = false;
    double timeGlide = 1.0, timeSmoothing = 0.1;
    float limiterGain = 1.0f, makeup = 1.0f, kneePos = 1.0f, rangePos = 1e-11f, kneeNeg = 1.0f, rangeNeg = 1e-11f;
};

class Delay3Engine
{
public:
    /** A new engine at the rate, tempo 120 and every parameter at its default. */
    explicit Delay3Engine (double sampleRate);

    void setSampleRate (double sampleRate);
    /** Values are clamped to 0..1; levels, spread and filter settings glide over about 40 ms. */
    void setParam (int index, float value) noexcept;
    void setTempo (double bpm) noexcept { tempo = bpm; }
    /** Every pending glide and time change takes effect at once. */
    void flushParams() noexcept;
    /** Silences the lines, rings and filter memories. */
    void clearBuffers() noexcept { core->clearBuffers(); }
    /** Back to the state of a new engine at the same rate, without allocating. */
    void restart() noexcept;
    void process (float* left, float* right, int frames) noexcept;

private:
    struct Pending
    {
        int index = 0;
        float target = 0.0f;
    };

    void applyNow (int index, float value) noexcept;

    std::unique_ptr<Delay3Core> core;
    double tempo = 120.0;
    std::array<Pending, 26> queue {};
    int queued = 0;
    std::array<float, 26> current {};
    float glide = 0.0f;
    int tick = 0;
};
} // namespace kelv::drdelay
