#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Rurodi Delay 2: a tempo-synced stereo echo with input pan and volume, dry level, feedback
// through a one-pole low-pass, a stereo offset on one channel's input and three routings. Every
// law works on the eight integer words that a DR Rurodi Delay 2 state holds.
namespace kelv::drdelay
{
constexpr int delay2WordCount = 8;

struct Delay2DrState
{
    std::array<int, delay2WordCount> words { 0, 128, 128, 64, 144, 0, 0, 128 };
};

/** The echo engine behind Delay 2; process runs at most maxBlock frames and allocates nothing once
    reserve covered the slowest tempo. */
class Delay2Engine
{
public:
    using Words = std::array<int, delay2WordCount>;

    void init (const Words& words, double sampleRate, double tempo, int maxBlock, bool snap);
    void restart (const Words& words, double tempo, bool snap) noexcept;
    void configure (const Words& words, double tempo) noexcept;
    void reserve (double slowestTempo);
    void process (float* left, float* right, int n) noexcept;

    int delayInSamples() const noexcept { return delaySamples; }
    int offsetInSamples() const noexcept { return offsetSamples; }
    float cutoffCoefficient() const noexcept { return cutoff; }

private:
    double sampleRate = 44100.0;
    int maxBlock = 512;
    int delaySamples = 1, offsetSamples = 0;
    bool offsetRight = false;
    std::vector<float> ring;
    int ringFrames = 0, readPos = 0, writePos = 0, leftExtra = 0, rightExtra = 0;
    int mode = 0;
    float dry = 1.0f, feedbackTarget = 0.0f, feedbackCurrent = 0.0f, cutoff = 1.0f, maxStep = 0.001f;
    float targets[4] {};  // leftToLeft, rightToRight, rightToLeft, leftToRight
    float currents[4] {};
    double filterLeft = 0.0, filterRight = 0.0;
    std::vector<float> mix;
};

const char* delay2ParamName (int index) noexcept;
/** None below 32 bytes; every word clamped to its range. */
std::optional<Delay2DrState> parseDelay2DrState (const std::vector<std::uint8_t>& bytes);
void delay2ParamsFromDr (const Delay2DrState& state, float* params) noexcept;
std::string formatDelay2Param (int index, float value);
/** The words of the slot values: round (min + (max - min) p), clamped. */
Delay2Engine::Words delay2WordsFromParams (const float* params) noexcept;

std::unique_ptr<Effect> createDelay2Effect();
} // namespace kelv::drdelay
