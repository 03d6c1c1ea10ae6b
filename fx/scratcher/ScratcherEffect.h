#pragma once

#include "fx/Effect.h"
#include "fx/scratcher/ScratcherParams.h"
#include "fx/scratcher/Timecode.h"

#include <cstdint>
#include <memory>
#include <vector>

// A virtual turntable on a mixer insert: a motor spins the platter, or it is held and follows
// the "Wave position" parameter, or a timecode medium on the input moves it.
namespace kelv::scratcher
{
/** The platter's sample at 44100 Hz, interleaved stereo, with a guard frame that repeats frame 0. */
struct Turntable
{
    std::vector<float> samples;
    std::int32_t frames = 0;
};

/** Null for fewer than 2 frames or 2^30 and more after conversion; a null right channel is mono. */
std::shared_ptr<const Turntable> makeTurntable (const float* left, const float* right, std::uint64_t count, double rate);

class Deck
{
public:
    Deck();
    void reset() noexcept;
    void prepare (double rate) noexcept;
    void setParameter (int index, float x) noexcept;
    void setTimecode (int type, bool riaaOn) noexcept;
    void setTurntable (std::shared_ptr<const Turntable> table) noexcept;
    void process (float* left, float* right, int n) noexcept;

    float displayPosition = 0.0f;
    float position = 0.0f, velocity = 0.0f;
    const TimecodeDecoder& timecode() const noexcept { return decoder; }

private:
    void processFree (float* left, float* right, int n) noexcept;
    void processHold (float* left, float* right, int n) noexcept;
    void processTimecode (float* left, float* right, int n) noexcept;
    void emit (float frameL, float frameR, float* left, float* right, int i) noexcept;
    void frameAt (float p, float& l, float& r) const noexcept;
    void initTimecode() noexcept;

    std::shared_ptr<const Turntable> turntable, pending;
    bool swapPending = false;
    float wavePosition = 0.0f, holdTarget = 0.0f, gainTarget = 0.0f, volume = 0.0f, pan = 0.0f, panTarget = 0.0f;
    float speed = 0.5f, acceleration = 0.25f, sensitivity = 0.5f, gain = 0.0f, balance = 0.0f;
    float smooth[4] { 0.5f, 0.908f, 0.999f, 0.4f };
    bool soundOn = true, hold = false;
    int transport = 0, rotations = 9;
    float outL = 0.0f, inL = 0.0f, outR = 0.0f, inR = 0.0f;
    float invSpan = 0.0f, twoInvSpan = 0.0f;
    std::int32_t lastFrame = 0;
    double sampleRate = 44100.0;
    int timecodeType = -1;
    bool riaa = false;
    TimecodeDecoder decoder;
    double b0 = 0.0, b1 = 0.0, a1 = 0.0, a2 = 0.0;
    double riaaX1[2] {}, riaaY1[2] {}, riaaY2[2] {};
    std::int32_t stallLimit = 4410, stallCount = 0;
    float fade = 1.0f, lastL = 0.0f, lastR = 0.0f;
    double lastPosition = 0.0;
};

class ScratcherEffect final : public Effect
{
public:
    explicit ScratcherEffect (std::shared_ptr<const Turntable> table);

    void prepare (double sampleRate) noexcept override { deck.prepare (sampleRate); }
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    float readout (int index) const noexcept override { return index == 0 ? readoutValue : 0.0f; }

    Deck deck;

private:
    float lastParams[steppedParams] {};
    bool firstBlock = true;
    float readoutValue = 0.0f;
};

std::unique_ptr<Effect> createScratcherEffect (std::shared_ptr<const Turntable> table = nullptr);
} // namespace kelv::scratcher
