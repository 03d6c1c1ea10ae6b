#pragma once

#include <atomic>
#include <cstdint>

namespace kelv
{
struct OutputCapture; // engine/OutputCapture.h

/** Meter record handed to the renderer by the channel-deck processor: three capture rings and
    one peak pair per insert (pair 0 is the device output). */
struct RenderTaps
{
    static constexpr int numCaptures = 3;
    static constexpr int numInserts = 501;

    OutputCapture* captures = nullptr; // numCaptures rings, or null
    std::atomic<float> peaks[numInserts][2] {};
};

/** One recording tap: an insert's signal at one point (1 input, 2 post effects, 3 post EQ,
    4 post fader, 5 post track). */
struct InsertTap
{
    static constexpr int capacity = 16384;

    std::int32_t insert = -1;
    std::uint8_t point = 0;
    float left[capacity] {};
    float right[capacity] {};
};

/** The device's audio inputs of the current block and the recording state the renderer needs. */
struct AudioInputBlock
{
    static constexpr int maxInputs = 64;
    static constexpr int numInserts = 501;
    static constexpr int numTaps = 16;

    const float* inputs[maxInputs] {};
    std::int32_t inputCount = 0;
    std::uint8_t armed[numInserts] {};
    bool recording = false;
    bool noWrap = false;
    std::atomic<float> inputPeaks[numInserts][2] {};
    InsertTap taps[numTaps];
    bool tapsActive = false;
};

/** Inserts played straight to device outputs: the renderer adds into these channels. */
struct DirectOutputBlock
{
    static constexpr int maxOutputs = 64;
    static constexpr int capacity = 8192;

    // Switched by offline renders from their own thread while a device block may still run.
    std::atomic<bool> enabled { false };
    float outputs[maxOutputs][capacity] {};
    std::uint64_t writtenMask = 0;
};

/** Render load statistics (nanoseconds) the engine reads while the renderer writes. */
struct RenderLoadStats
{
    static constexpr int maxChannels = 1024;
    static constexpr int maxSlots = 5010;

    std::atomic<std::int64_t> channelTime[maxChannels] {};
    std::atomic<std::int64_t> slotTime[maxSlots] {};
    std::atomic<std::int64_t> channelMax[maxChannels] {};
    std::atomic<std::int64_t> slotMax[maxSlots] {};
    std::atomic<std::int64_t> totalTime { 0 };
    std::atomic<std::int64_t> totalSamples { 0 };
};

/** Per-slot meters, timings, readouts and the effect probe, owned by the renderer. */
struct RenderMeters
{
    static constexpr int maxChannels = 1024;
    static constexpr int maxSlots = 5010;
    static constexpr int probeSize = 16384;

    std::atomic<std::int64_t> flags { 0 }; // bit 0: timing on
    std::atomic<std::int64_t> channelTime[maxChannels] {};
    std::atomic<std::int64_t> slotTime[maxSlots] {};
    std::atomic<std::int64_t> totalRenderTime { 0 };
    std::atomic<std::int64_t> totalAudioTime { 0 };
    float readouts[maxSlots][8] {};
    std::int16_t peakMetering[maxSlots] {};
    float slotPeaks[maxSlots][2] {};
    std::atomic<std::int32_t> probedSlot { -1 };
    std::atomic<std::uint32_t> probeTotal { 0 };
    double probeSampleRate = 48000.0;
    float probeInput[probeSize] {};
    float probeOutput[probeSize] {};
    float probeSidechain[probeSize] {};
    std::uint8_t sidechainPresent = 0;

    bool timingOn() const noexcept { return (flags.load (std::memory_order_relaxed) & 1) != 0; }
};
} // namespace kelv
