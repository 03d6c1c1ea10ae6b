#pragma once

// The dynamics effects' up/down-sampler: up to three half-band FIR stages (95, 23 and 15 taps) for
// 2, 4 or 8 times the rate, padded so that one pass up and down delays by 55 base-rate samples at
// every factor. Sample by sample, allocation-free; used only by the audio thread of its effect.
namespace kelv::dyn
{
/** One polyphase half-band stage: one sample up into two, two samples down into one. */
class HalfBandStageFir
{
public:
    static constexpr int maxTaps = 95;

    /** Designs a windowed-sinc half-band of `taps` taps (4k + 3) and clears the histories. */
    void design (int taps) noexcept;
    void reset() noexcept;

    void upsample (float x, float* y0, float* y1) noexcept;
    float downsample (float y0, float y1) noexcept;

    /** Delay of one pass up and down in samples of the lower rate. */
    int centre() const noexcept { return (length - 1) / 2; }

private:
    static constexpr int maxEven = (maxTaps + 1) / 2;
    int length = 0, evenCount = 0;
    double even[maxEven] {}; // taps 0, 2, 4, ...; the centre tap is 0.5
    // Histories kept twice over so that each dot product reads one contiguous run.
    float upHistory[2 * maxEven] {};
    float downEven[2 * maxEven] {};
    float downOdd[maxEven + 2] {};
    int upPos = 0, downPos = 0, oddPos = 0;

    double pushAndFilter (float* history, int& pos, float x) const noexcept;
};

class DynOversampler
{
public:
    /** Designs the stages and sets factor 2 with cleared state. */
    void init() noexcept;
    /** 8 or more gives three stages, below 4 one, else two; a change clears the state. */
    void setFactor (int factor) noexcept;
    void reset() noexcept;

    int stageCount() const noexcept { return stages; }
    int factor() const noexcept { return 1 << stages; }
    int latency() const noexcept { return 55; }
    HalfBandStageFir& stage (int k) noexcept { return fir[k - 1]; } // k = 1..stageCount

    /** The padding rings: input at the top rate, output at the base rate. */
    float delayIn (float x) noexcept { return inRing.push (x); }
    float delayOut (float x) noexcept { return outRing.push (x); }

private:
    struct PadRing
    {
        static constexpr int capacity = 32;
        float samples[capacity] {};
        int length = 0, pos = 0;

        float push (float x) noexcept;
        void clear() noexcept;
    };
    HalfBandStageFir fir[3];
    int stages = 0;
    PadRing inRing, outRing;
};
} // namespace kelv::dyn
