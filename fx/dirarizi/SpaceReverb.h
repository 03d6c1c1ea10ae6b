#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// DiraRizi's second engine: a compact double-precision reverb with three styles (early
// reflections, allpass diffusion, a 16-line sum-and-difference network with three-band decay, brightness,
// high cut, width and an equal-power mix). prepare allocates; update, process and reset run on the
// render thread without allocating.
namespace kelv::dirarizi
{
struct SpaceSettings
{
    std::int32_t style = 0; // 0 Modern, 1 Vintage, 2 Plate
    double decay = 2.5, decayRate = 1.0, distance = 0.5, brightness = 0.0, character = 0.3, thickness = 0.0, width = 1.0,
           preDelayMs = 0.0, mix = 0.3, lowDecay = 1.0, lowFreq = 200.0, highDecay = 1.0, highFreq = 4000.0;

    /** All fields compare equal (a NaN never does). */
    bool operator== (const SpaceSettings&) const = default;
};

class SpaceReverb
{
public:
    void prepare (double sampleRate);
    /** Recomputes the derived values when the settings changed (or after prepare). */
    void update (const SpaceSettings& settings) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;
    void reset() noexcept;

    bool isPrepared() const noexcept { return ! preDelay.ring.empty(); }
    /** How many times update recomputed; for tests of the change detection. */
    int recomputations() const noexcept { return recomputeCount; }
    double reverbTime() const noexcept { return reverbSeconds; }
    double preDelaySamplesNow() const noexcept { return preDelaySamples; }
    double wetGainNow() const noexcept { return wetGain; }
    double dryGainNow() const noexcept { return dryGain; }

private:
    struct Ring
    {
        std::vector<float> ring;
        int writeIndex = 0, mask = 0;
        void allocate (int count);
        void clear() noexcept;
        void push (float x) noexcept
        {
            ring[(size_t) writeIndex] = x;
            writeIndex = (writeIndex + 1) & mask;
        }
        double at (int offset) const noexcept { return ring[(size_t) (offset & mask)]; }
        /** Four-point cubic read pos samples behind the write position. */
        double read (double behind) const noexcept;
    };
    struct Shelf
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0, state = 0.0;
        double run (double x) noexcept
        {
            const double y = b0 * x + state;
            state = b1 * x - a1 * y;
            return y;
        }
    };
    struct Stage
    {
        Ring ring;
        int delay = 1;
        double coefficient = 0.0;
    };

    double sampleRate = 48000.0;
    SpaceSettings cached;
    bool dirty = true;
    std::array<Ring, 16> lines;
    std::array<double, 16> lengths {}, midGains {};
    std::array<Shelf, 16> lowShelves, highShelves;
    std::array<std::array<Stage, 4>, 2> diffusers;
    std::array<Shelf, 2> brightShelves, highCuts;
    Ring preDelay, early;
    double preDelaySamples = 0.0, modDepth = 0.0, modIncrement = 0.0, modPhase = 0.0, erGain = 0.0, erScale = 1.0, lateGain = 1.0,
           widthGain = 1.0, dryGain = 1.0, wetGain = 0.0, outputGain = 1.0;
    double reverbSeconds = 0.0;
    std::array<int, 12> tapDelays {};
    std::array<double, 16> lineSines {}, lineCosines {}; // sine and cosine of each line's phase offset
    int recomputeCount = 0;
};
} // namespace kelv::dirarizi
