#pragma once

#include "instruments/zare/ZareShape.h"

#include <cstdint>

// Envelope followers and LFOs of the voices' live targets; stepped once per control block on the
// audio thread. Nothing here allocates.
namespace kelv::zare
{
struct EnvelopeFollower
{
    const ZareShape* shape = nullptr;
    double timeScale = 0.0;
    double multipliers[4] {}; // attack, decay, sustain offset, release (each word / 128)
    std::int32_t stage = 9;
    std::int32_t point = 0;
    double startValue = 0.0, value = 0.0, delta = 0.0, position = 1.0, rate = 0.0, pointOffset = 0.0, sustainOffset = 0.0;
    bool loopInvalid = true;
    bool holding = false;
    /** Blocks carried past the end of the first segment in the step that left it; -1 before. */
    double firstSegmentLeftover = -1.0;

    bool finished() const noexcept { return stage == 9; }
    void finish() noexcept { stage = 9; }
};

void initEnvelope (EnvelopeFollower& e, const ZareShape& shape, double twoBlockSeconds, double beatsPerBlock, const std::int32_t words[4]) noexcept;
double stepEnvelope (EnvelopeFollower& e, double s) noexcept;
/** Note-off: stage 6, jumping to the sustain point (value kept) when the shape has one. */
void releaseEnvelope (EnvelopeFollower& e) noexcept;
/** Puts the follower at value v (relative to the default) before its first segment. */
void placeEnvelope (EnvelopeFollower& e, double v) noexcept;

struct Lfo
{
    EnvelopeFollower amplitude;
    double tension = 0.0, fallSlope = 0.0, riseSlope = 0.0, inverseTension = 0.0, logTension = 0.0;
    std::uint32_t riseStart = 0, fallEnd = 0, highStart = 0, phase = 0;
    double increment = 0.0, output = 0.0;
    bool bipolar = false;
};

void initLfo (Lfo& l, const ZareShape& shape, double twoBlockSeconds, double beatsPerBlock, std::int32_t speed, std::int32_t tension,
              std::int32_t skew, std::int32_t pulse, std::int32_t startPhase) noexcept;
/** Steps by s blocks (0 on the voice's first block) and returns the output. */
double stepLfo (Lfo& l, double s) noexcept;
} // namespace kelv::zare
