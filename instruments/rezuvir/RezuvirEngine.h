#pragma once

#include "instruments/rezuvir/RezuvirState.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelv::rezuvir
{
constexpr double internalRate = 38000.0;
constexpr int maxBlock = 512;
constexpr int numLanes = 512;

/** Direct form I biquad designed from gain, frequency and bandwidth in octaves. */
struct Biquad
{
    enum Type { lowShelf = 0, peaking = 1, highShelf = 2 };

    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double rate = 44100.0, gainDb = 0.0, frequency = 1000.0, bandwidth = 1.0;
    bool redesign = true;
    int type = peaking;

    /** Redesigns when the rate differs from the stored one or a redesign is marked. */
    void design (double sampleRate) noexcept;
    double process (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0; }
};

/** One pad's synthesis at 38 kHz and its resampled output. */
struct Voice
{
    int pad = 0;
    double rate = 44100.0;
    float velocity = 0.0f;
    bool active = false, quietStart = false, choked = false;
    // exciter
    float level = 0.0f, decay = 0.0f, noiseShare = 0.0f, clickShare = 1.0f;
    std::uint32_t seed = 0, noise = 0;
    // lanes: lane l delays by 512 - l stream samples (lane 511 by 1, 1, 2, 3 in turn)
    int firstGroup = 0, groupCount = 0;
    float feedback = 0.0f, damping = 0.0f;
    std::vector<float> laneStore;
    std::array<std::int32_t, numLanes> laneStart {}, lanePos {};
    std::array<float, numLanes> lowPass {}, weight {};
    int lastLanePhase = 0;
    // pickup design
    float pickupPhase = -1.0f, pickupSpread = -1.0f, pickupShape = -1.0f;
    int pickupStart = -1, pickupCount = -1;
    // body
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, sweep = 1.0, c0 = 0, c0Scaled = 0, bodyDecay = 0, bodyMix = 0;
    bool bodyOn = false;
    // high-pass
    float hpB0 = 0, hpA1 = 0, hpA2 = 0;
    double hx1 = 0, hx2 = 0, hy1 = 0, hy2 = 0;
    float hpFrequency = -1.0f, hpQ = -1.0f;
    double hpRate = 0.0;
    bool hpOn = false;
    // shelf
    Biquad shelf;
    bool shelfOn = false;
    // sweep filter
    Biquad sweepFilter;
    double envelope = 1.0, envelopeDecay = 0.0;
    int retriggersLeft = 0, retriggerCount = 0, updateCounter = 0;
    double f0 = 1000.0, depth = 0.0, baseGain = 0.0, gainDepth = 0.0, width = 1.0;
    bool sweepGainOn = false, sweepDepthOn = false;
    // amplitude
    double amplitude = 1.0, seconds = 0.0, holdTime = 0.0;
    int bitLevels = 0;
    double quietTime = 0.0;
    // output
    std::array<float, 1027> history {};
    double phi = 0.0;
    double step = internalRate / 44100.0, tune = 1.0;
    float gainLeft = -1.0f, gainRight = -1.0f, targetLeft = 0.0f, targetRight = 0.0f;

    float streamSample() noexcept;
    void end() noexcept;
};

/** Sixteen drum pads of an exciter through damped delay lanes and filters, then an equaliser,
    a limiter and the master volume. Built on the message thread; render allocates nothing. */
class Engine
{
public:
    Engine();

    void loadState (const RezuvirState& state) noexcept;
    void refreshGains() noexcept;
    void reset (double sampleRate) noexcept;
    void trigger (int key, float velocity) noexcept;
    /** Writes n <= 512 samples. */
    void render (float* left, float* right, int n) noexcept;
    bool anyActive() const noexcept;

    std::array<float, rezuvirParamCount> params {};
    std::array<std::uint8_t, rezuvirPadCount> cutGroups {};
    std::array<Voice, rezuvirPadCount> voices;
    std::array<float, rezuvirPadCount> padGain {}, padPan {};
    std::array<float, 128> keyLeft {}, keyRight {}, keyTuning {};
    float masterTarget = 1.0f;
    float outLeft = 0.0f, outRight = 0.0f;

private:
    void startPad (int pad, float velocity) noexcept;
    void renderVoice (Voice& v, int n) noexcept;

    std::array<Biquad, 16> bands;
    std::array<double, 2> recovery {}, floorGain { 1.0, 1.0 };
    double rate = 44100.0, bandRate = 0.0;
    std::array<float, maxBlock> mixLeft {}, mixRight {};
};
} // namespace kelv::rezuvir
