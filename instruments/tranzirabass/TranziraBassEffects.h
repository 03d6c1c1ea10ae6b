#pragma once

// The Darazadevo Zide channel effects after the voice: the tempo-synced stereo delay and the
// plate reverb. Buffers are sized when built; processing allocates nothing.
#include <array>
#include <cstdint>
#include <vector>

namespace kelv::tranzirabass
{
class TranziraDelay
{
public:
    explicit TranziraDelay (double sampleRate);
    /** Sound values 32..39. */
    void setParam (int index, float value) noexcept;
    void reset() noexcept;
    /** Called at the first sample of a chunk with the tempo in BPM. */
    void beginChunk (double tempo) noexcept;
    /** Adds the delay's outputs to the panned dry pair. */
    void process (float& left, float& right) noexcept;

    bool on = false, sync = false;
    float amount = 0.5f, feedback = 0.99f, tone = 0.0f, stereoA = 1.0f, stereoB = 0.0f, rightTap = 0.0f;
    double syncBeats = 0.0, freeSeconds = 0.0;

private:
    struct HighPass
    {
        float b0 = 1, b1 = 0, a1 = 0, x1 = 0, y1 = 0;
        float process (float x) noexcept
        {
            const float y = b0 * x + b1 * x1 + a1 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };
    void setUpSet (int set, double seconds, float right) noexcept;
    float readTap (int set, double position) const noexcept;

    double rate;
    std::vector<float> ring, preRing;
    std::uint32_t write = 0, preWrite = 0;
    float drive = 0.1f, makeup = 10.029618f, limiterEnv = 0.0f, attackCoef, releaseCoef;
    std::array<double, 2> tapTime { 0.1, 0.1 }, tapLenA {}, tapLenB {};
    std::array<float, 2> tapRight { 0.5f, 0.5f }, fadeGain { 1.0f, 0.0f };
    double currentTime = 0.0;
    float currentRight = 0.0f;
    bool fading = false;
    int fadeCounter = 0, fadeLength, activeSet = 0, targetSet = 0;
    float fadeStep;
    float toneF = 0, toneQ = 2, toneLow = 0, toneBand = 0, toneLastFrequency = -1;
    int toneCounter = 0;
    float blockerIn = 0, blockerOut = 0;
    HighPass outA, outB;
};

class TranziraReverb
{
public:
    explicit TranziraReverb (double sampleRate);
    /** Sound values 15..26; marks the coefficients stale. */
    void setParam (int index, float value) noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int n) noexcept;

    int lowCutHz = 75, highCut = 40, predelayMs = 0, size = 50, diffusion = 100, decay = 15, damping = 40, widthPercent = 100;
    int dry = 0, early = -35, wet = -120;
    float predelayFeedback = 0.0f;

private:
    void update() noexcept;
    struct Line
    {
        float* data = nullptr;
        int capacity = 0, length = 1, index = 0;
    };
    float allpass (Line& l, float in, float a, float b) noexcept;
    float tapOf (const Line& l, int t) const noexcept;

    double rate;
    std::vector<float> buffer;
    std::array<Line, 12> sections {};
    Line predelay, earlyLine;
    int earlyMask = 1;
    bool dirty = true, wetUnset = true;
    int clearedSize = -1;
    float highCutCoef = 1, lowCutCoef = 0, c1 = 0, c2 = 0, dd1 = 0, dd2 = 0, decayGain = 0, dampingCoef = 1;
    float dryGain = 1, earlyGain = 0, wetTarget = 0, wetGain = 0;
    std::array<int, 14> taps {};
    std::array<int, 4> eA {}, eB {};
    std::array<float, 4> gA {}, gB {};
    float lp = 0, lp1 = 0, ap1 = 0, damp1 = 0, damp2 = 0;
};
} // namespace kelv::tranzirabass
