#pragma once

#include "model/ChannelDef.h"
#include "model/Scheduling.h"

#include <array>
#include <cstdint>

namespace kelv
{
/** The arpeggiator of one channel: turns held keys into arpeggios on the audio thread.
    Created on the message thread by the rack build; fixed storage only. */
class Arpeggiator
{
public:
    static constexpr int maxEvents = 512;
    static constexpr int maxHeld = 32;

    /** One block: reads the channel's events, writes the arpeggio's events (at most maxEvents). */
    void process (int channel, const RenderEvent* inputEvents, int inputCount, double blockStart, double ticksPerSample,
                  int samples, const ArpSettings& settings, RenderEvent* outputEvents, int& outputCount) noexcept;

    /** Forgets held keys and the running arpeggio (the random state is kept). */
    void reset() noexcept;

    /** The next step index, or -1 when there is nothing to play; advances the step counter. */
    int nextStep (const ArpSettings& settings) noexcept;
    int keyOfStep (const ArpSettings& settings, int index) const noexcept;
    int stepCount (const ArpSettings& settings) const noexcept;

    void addHeld (int key, float velocity) noexcept;
    void removeHeld (int key) noexcept;

    std::array<RenderEvent, maxEvents> input {};
    std::array<RenderEvent, maxEvents> output {};
    std::array<std::int32_t, maxHeld> heldKeys {};
    std::array<float, maxHeld> heldVelocities {};
    std::int32_t heldCount = 0;
    std::int32_t step = 0;
    std::int32_t repeatCounter = 0;
    std::int32_t soundingKey = -1;
    std::array<std::int32_t, maxHeld> soundingChord {};
    std::int32_t soundingChordCount = 0;
    double noteOffAt = -1.0;
    double nextStepAt = -1.0;
    std::uint8_t sliding = 0;
    std::uint32_t randomState = 0x2545F491u;

private:
    float velocityOfStep (const ArpSettings& settings, int index) const noexcept;
};
} // namespace kelv
