#pragma once

#include <atomic>
#include <cstdint>

namespace kelv
{
/** The transport of the block being rendered. Written by the rack once at the start of every
    block, before any channel renders; the block counter is incremented last. Every renderer owns
    one and points its render threads at it (ScopedTransportState), so two renders running at
    once (a device and an offline export, or two engines) never write the same record. */
struct TransportState
{
    double position = 0.0;   // ticks at the block start (960 a beat), wrapped as the mode asks
    double loopStart = 0.0;
    double loopEnd = 0.0;
    std::uint8_t looping = 0;
    double tempo = 120.0;
    double sampleRate = 44100.0;
    std::uint8_t playing = 0;
    std::int32_t beatsPerBar = 4;
    double ticksPerSample = 0.0; // 0 while stopped
    std::atomic<std::int64_t> blockCounter { 0 };
};

/** The transport record of the render running on the calling thread; outside any render, a
    process-wide record of its own. */
TransportState& transportState() noexcept;

/** Fills every field of the calling thread's record but the counter, then increments the
    counter (release order). */
void publishTransportState (double position, double loopStart, double loopEnd, double tempo,
                            double sampleRate, bool playing, int beatsPerBar) noexcept;

/** Switches for the costlier offline render modes; false at start. */
void setHighQualityRendering (bool on) noexcept;
bool highQualityRendering() noexcept;
void setHighQualityEffects (bool on) noexcept;
bool highQualityEffects() noexcept;

/** Per-thread render context: the offset of the stretch being rendered within the block and the
    portamento hand-over from the rack to the instrument's next note. */
struct ThreadRenderContext
{
    std::int32_t blockOffset = 0;
    float glideCents = 0.0f;
    float glideSamples = 0.0f;
    std::uint8_t glideTaken = 0;
    TransportState* transport = nullptr; // the record of the render this thread is working for
};

ThreadRenderContext& threadRenderContext() noexcept;
ThreadRenderContext& setThreadBlockOffset (int offset) noexcept;
int threadBlockOffset() noexcept;

/** Points the calling thread at a render's own transport record for the scope's life and puts
    back what it pointed at before. */
class ScopedTransportState
{
public:
    explicit ScopedTransportState (TransportState& record) noexcept;
    ~ScopedTransportState();
    ScopedTransportState (const ScopedTransportState&) = delete;
    ScopedTransportState& operator= (const ScopedTransportState&) = delete;

private:
    TransportState* previous;
};
} // namespace kelv
