#pragma once

#include "fx/Effect.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kelv::visualfx
{
/** The samples an editor reads from a tap: the newest 32768 of each channel. */
struct TapData
{
    static constexpr std::uint32_t ringSize = 32768;

    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<std::uint64_t> written { 0 };
    // Written on the audio thread, read by editors on the message thread; single samples are atomic
    // so a reader sees whole values, and a block read while it is written is merely a mix of two blocks.
    std::unique_ptr<std::atomic<float>[]> left { new std::atomic<float>[ringSize] {} };
    std::unique_ptr<std::atomic<float>[]> right { new std::atomic<float>[ringSize] {} };
};

/** A pass-through effect that keeps its newest input for the editors of the display kinds
    (the tuner, the big clock, the notebook and the visual kinds). */
class VisualEffect : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    bool tryUpdate (const std::vector<std::uint8_t>&) override { return true; }

    const TapData& tap() const noexcept { return data; }

private:
    TapData data;
};

/** The tap of an effect when it is a VisualEffect, else null. */
const TapData* tapOf (const std::shared_ptr<Effect>& effect) noexcept;

/** Copies the newest min(count, 32768) samples of each channel in time order (never-written
    positions read 0) and returns the running count. */
std::uint64_t readNewest (const TapData& tap, float* left, float* right, std::uint32_t count) noexcept;

} // namespace kelv::visualfx
