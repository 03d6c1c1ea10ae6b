#pragma once

#include <cstdint>
#include <vector>

// The plate reverb engine of Revora 2 (also embedded by instrument engines) and its classic
// variant behind Revora. prepare, setup and update run where the owner configures the engine;
// process and clear run on the render thread and allocate nothing within what prepare reserved.
namespace kelv::dsp
{
/** Engine settings in the units of the re-created DO Rodive plugin. */
struct ReverbSettings
{
    int lowCut = 75;      // 19..3000 Hz of the input high-pass; 19 = off
    int highCut = 40;     // 5..221, input low-pass at highCut x 100 Hz; 221 = off
    int predelay = 0;     // 0..384: 1/384 s, or 1/192 beat with tempoPredelay
    int roomSize = 50;    // 1..100
    int diffusion = 100;  // percent
    int decay = 15;       // 1..200 tenths of a second
    int highDamping = 40; // 5..221, loop low-pass at highDamping x 100 Hz; 221 = off
    int bassMult = 100;   // 20..300 hundredths
    int crossover = 500;  // 25..2000 Hz of the bass shelf
    int stereoSep = 0;    // -64..64
    int dry = 128;        // 0..160, 128 = unity
    int earlyRef = 64;    // 0..160
    int wet = 64;         // 0..160
    int modSpeed = 684;   // 0..2048
    int modDepth = 0;     // 0..2048
    bool tempoPredelay = false;
    bool midSideInput = false;
    float tempo = 120.0f;

    bool operator== (const ReverbSettings&) const = default;
};

/** Settings of the classic variant. */
struct ClassicReverbSettings
{
    int lowCut = 19;      // Hz; below 20 = off
    int highCut = 221;    // x 100 Hz; above 220 = off
    int predelay = 0;     // ms, 0..250
    int roomSize = 50;    // 1..100
    int diffusion = 100;  // percent
    int colour = 2;       // 0..4: bass decay multiplier 0.2, 0.6, 1.0, 1.5, 3.0
    int decay = 15;       // tenths of a second
    int highDamping = 221;
    float dry = 1.0f, wet = 0.2f;

    bool operator== (const ClassicReverbSettings&) const = default;
};

/** The figure-of-eight tank of twelve lines that both engines run. */
struct PlateTank
{
    struct Line
    {
        std::vector<float> buffer; // full length, reserved once
        int length = 1;            // active length
        int index = 0;             // moves down one per sample
    };

    Line lines[12];
    int taps[14] {};
    float tapWeights[14] {}; // signed output weights, following the decay gain
    float g = 0.0f, ain = 0.0f, d1 = 0.0f, d2 = 0.0f, ax = 0.0f, sh = 0.0f, dp = 1.0f;
    float shelf[2] {}, shelfPrevious[2] {}, loop[2] {};

    void allocate (int sampleRate);
    void zeroLines() noexcept;
    void fillLines (float value) noexcept;
    void clearStates() noexcept;
    void setRoom (int sampleRate, int roomSize) noexcept;
    void setDiffusion (int sampleRate, int diffusion) noexcept;
    void setDecay (double reverbTimeSamples, double bassMultiplier, double crossoverHz, int sampleRate) noexcept;

    /** Input diffusers (lines 0..3); firstOut receives the first allpass output. */
    float diffuse (float x, float& firstOut) noexcept;

    /** One sample of the tank fed with p; the branch inputs pass the modulation buffers when given.
        Writes the late output. */
    void step (float p, float* modA, float* modB, int modWrite, float tau, float& outL, float& outR) noexcept;

    void advance() noexcept;
};

class ReverbCore
{
public:
    ReverbCore() = default;
    ~ReverbCore() = default;

    void prepare (int sampleRate, int maxBlock);
    void setup (const ReverbSettings& settings, float tempo) noexcept;
    void update (const ReverbSettings& settings, float tempo) noexcept;
    void clear() noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    /** The dry gain and both matrices take their targets at once (a reset of the effect). */
    void jumpToTargets() noexcept;

    const ReverbSettings& settings() const noexcept { return current; }
    float tempo() const noexcept { return current.tempo; }
    int sampleRate() const noexcept { return rate; }
    void setSampleRate (int sampleRate) noexcept { rate = sampleRate < 1 ? 1 : sampleRate; }
    int predelayLength() const noexcept { return predelaySamples; }

private:
    struct Ramp
    {
        float target = 0.0f, current = 0.0f;
        bool flat() const noexcept { return target == current; }
        float next() noexcept;
    };

    void rebuild() noexcept;
    void derive() noexcept;
    void computeCoefficients() noexcept;
    void computeOutputGains() noexcept;
    void processChunk (float* left, float* right, int n) noexcept;

    int rate = 44100;
    ReverbSettings current;
    float lc = 0.0f, hc = 1.0f;
    double reverbTime = 0.0, bassMultiplier = 1.0, crossoverHz = 500.0;
    float lowCutHz = 0.0f, highCutHz = 0.0f, dampingHz = 0.0f, modSpeed = 0.0f, modDepth = 0.0f;
    int predelaySamples = 1;
    int earlyD = 1, earlyE = 1;
    float gL = 0.0f, gR = 0.0f;
    Ramp dryGain, earlyMatrix[4], lateMatrix[4]; // left main, right main, right-to-left, left-to-right

    PlateTank tank;
    std::vector<float> predelayLine;
    int predelayIndex = 0, predelayCapacity = 1;
    std::vector<float> early;
    int earlyIndex = 0, earlyMask = 0;
    std::vector<float> modA, modB;
    int modWrite = 0;

    float v = 0.0f, u = 0.0f, vPrevious = 0.0f;
    double phase = 0.0;
    float depth = 0.0f;

    std::vector<float> mono, lateL, lateR, earlyL, earlyR;
    int chunk = 0;
    bool dirty = true;
    int clearedRoomSize = -1;
};

class ClassicReverbCore
{
public:
    void prepare (int sampleRate, int maxBlock);
    void setup (const ClassicReverbSettings& settings) noexcept;
    void update (const ClassicReverbSettings& settings) noexcept;
    void clear() noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    const ClassicReverbSettings& settings() const noexcept { return current; }

private:
    void computeCoefficients() noexcept;

    int rate = 44100;
    ClassicReverbSettings current;
    float lc = 0.0f, hc = 1.0f;
    PlateTank tank;
    std::vector<float> predelayLine;
    int predelayLength = 1, predelayIndex = 0;
    float v = 0.0f, u = 0.0f, vPrevious = 0.0f;
    bool dirty = true;
    int clearedRoomSize = -1;
};
} // namespace kelv::dsp
