#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A delay line followed by a 20-grain pitch shifter: the building block of DiraRizi's pitched
// feedback loop and of its two feed-forward voices. prepare allocates; everything else runs on the
// render thread without allocating.
namespace kelv::dirarizi
{
class GrainPitchDelay
{
public:
    /** Allocates and zeroes the rings for the rate and sets the unit's defaults. */
    void prepare (float rate);

    void setPitch (float semitones) noexcept;
    /** Pitch plus the grain shape that suits it (shorter grains for large upward shifts). */
    void setPitchWithGrains (float semitones) noexcept;
    void setDelayMs (float ms) noexcept;
    void setDelaySync (float sixteenths) noexcept;

    void setMix (float m) noexcept { mix = m; }
    void setOverlap (float o) noexcept { overlap = o; }
    void setJitter (float interval, float position) noexcept
    {
        intervalJitter = interval;
        positionJitter = position;
    }
    void setGrainLength (int samples) noexcept { grainLength = samples; }
    void setClip (float level, bool onGrains) noexcept
    {
        clipLevel = level;
        drive = 0.2f / level;
        clipGrains = onGrains;
    }
    void setTempo (float bpm) noexcept { tempo = bpm; }

    /** One frame of one or two channels; random numbers come from the owner's shared generator. */
    void process (int channels, const float* in, float* out, std::uint32_t& randomState) noexcept;

    /** Zeroes the grain and delay rings and the ring filter's memory. */
    void clear() noexcept;

    float ratioNow() const noexcept { return ratio; }
    int grainLengthNow() const noexcept { return grainLength; }
    float delayTarget() const noexcept { return delayTargetSamples; }

private:
    float readRing (const std::vector<float>& ring, float position) const noexcept;
    void startGrain (std::uint32_t& randomState) noexcept;

    static constexpr int grainSlots = 20;

    float sampleRate = 44100.0f;
    std::vector<float> ring[2];
    int ringLength = 1, ringWrite = 0;
    float pitch = 0.0f, overlap = 2.5f, intervalJitter = 0.0f, positionJitter = 0.0f, mix = 0.5f;
    int grainLength = 1, countdown = 0;
    float ratio = 1.0f, jitterRange = 0.0f;
    std::array<int, grainSlots> active {}, length {}, remaining {};
    std::array<float, grainSlots> position {}, rate {};
    std::vector<float> window;
    float previous[2] {};
    float delayCurrent = 0.0f, delayGlide = 0.0f, delayTargetSamples = 0.0f, tempo = 120.0f, maxDelay = 0.0f, minDelay = 0.0f;
    int delaySize = 1, delayWrite = 0;
    std::vector<float> delayRing[2];
    float drive = 0.2f, clipLevel = 1.0f;
    bool clipGrains = true;
};
} // namespace kelv::dirarizi
