#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelv::zezad
{
/** Biquad of the Zezad effects: low-pass y = b0 (x + 2x1 + x2) - a1 y1 - a2 y2, high-pass with
    x - 2x1 + x2. */
struct Biquad
{
    bool on = false;
    bool highPass = false;
    float cutoff = 1000.0f;
    double storedRate = 0.0;
    float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float process (float x) noexcept;
};

void designFilter (Biquad& f, bool highPass, float cutoff, double sampleRate) noexcept;

/** A delay line that moves a virtual tape at a variable speed: the delay is one pass of the tape
    (1 / speed samples); the LFO only speeds the tape up. Buffers are sized in `init`. */
class TapeDelay
{
public:
    void init (int length, double start);
    void reset() noexcept;
    float process (float in) noexcept;

    int length = 4;
    double startPosition = 0.0, position = 0.0;
    double minSpeed = 0.25, targetSpeed = 0.25, speed = 0.25;
    double lfoPhase = 0.0, lfoStep = 0.0;
    float depth = 0.0f, feedback = 0.0f, outGain = 0.0f, outTarget = 1.0f;
    Biquad lowPass, highPass;

private:
    struct PointList
    {
        std::vector<float> value;
        std::vector<double> time;
        int count = 0;     // points from slot 3 on
        int leading = 0;   // carried points in slots 3 - leading .. 2
        bool extra = false;
        int cursor = 0;
    };

    PointList lists[2];
    int writeIndex = 0;
};

struct Chorus
{
    TapeDelay p, q, r;
    bool prepared = false;
    float depth = 0.125f, rate = 0.25f, mix = 0.3f;
    double sampleRate = 44100.0;

    void prepare (double sampleRate);
    void setDepth (float d) noexcept;
    void setRate (float r) noexcept;
    void setMix (float m) noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int n) noexcept;
};

struct Phaser
{
    float sections[2][6] {};
    float memory[2] {};
    double phase = 0.0;
    float centreSmoothed = -1.0f, mixSmoothed = -1.0f, ramp = 0.0f;
    double sampleRate = 44100.0;
    float centre = 0.3f, rate = 0.2f, depth = 0.7f, feedback = 0.0f, mix = 0.6f;

    void reset() noexcept;
    void process (float* left, float* right, int n) noexcept;
};

struct Delay
{
    TapeDelay left, right;
    bool prepared = false;
    float leftTime = 0.4f, rightTime = 0.4f, feedback = 0.3f, depth = 0.25f, lowCut = 10.0f, highCut = 200.0f * 95.0f, mix = 0.5f;
    double tempo = 120.0, sampleRate = 44100.0;

    void prepare (double sampleRate);
    void updateSpeeds() noexcept;
    void applyLines() noexcept;
    void reset() noexcept;
    void process (float* l, float* r, int n) noexcept;
};

class PlateReverb
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float* left, float* right, int n) noexcept;

    std::int32_t decay = 31, highCut = 32, damp = 32, wet = -150;
    bool dirty = true;

private:
    void updateCoefficients() noexcept;

    struct Line
    {
        std::vector<float> data;
        int length = 1, pos = 0;
        float& at (int p) noexcept { return data[(size_t) p]; }
        int next() const noexcept { return pos == 0 ? length - 1 : pos - 1; }
        void advance() noexcept { pos = next(); }
        float tap (int t) const noexcept { return data[(size_t) ((next() + t) % length)]; }
    };

    float allpass (Line& l, float x, float gr, float gw) noexcept;

    double sampleRate = 44100.0;
    Line lines[12], preDelay;
    std::vector<float> ring;
    int ringMask = 0, ringPos = 0;
    int lastRoom = -1;
    const std::int32_t inputLevel = 0, lowCut = 75, preDelayMs = 0, room = 50, diffusion = 100, bassMultiplier = 10,
                       crossover = 500, dry = 0, early = -35, separation = 100;
    float inputGain = 1, dryGain = 1, earlyGain = 0, wetTarget = 0, lowCutH = 0, highCutK = 1, dampK = 1;
    int taps[14] {};
    int earlyLeft[4] {}, earlyRight[4] {};
    float earlyGainsL[4] {}, earlyGainsR[4] {};
    float g1 = 0, g2 = 0, g3 = 0, g4 = 0, d = 0, bassK = 0, cx = 0;
    float lowState = 0, apPrev = 0, xPrev = 0;
    float crossL[2] {}, crossR[2] {};
    float zL = 0, zR = 0;
    float wetSmoothed = -1000.0f;
};
} // namespace kelv::zezad
