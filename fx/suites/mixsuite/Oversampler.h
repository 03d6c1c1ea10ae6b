#pragma once

#include <cstdint>

// Polyphase half-band oversampling at 2, 4 or 8 times the rate with a round trip that always takes
// 55 base-rate samples, so owners can switch the factor without changing their reported latency.
// One instance serves one channel; everything here is allocation-free and audio-thread safe.
namespace kelv::dsp
{
/** One half-band stage: interpolates one sample to two and decimates two to one. */
struct HalfBandFir
{
    std::int32_t coefficientCount = 0;
    float coefficients[64] {};
    std::int32_t centreDelay = 0;
    float upHistory[128] {};
    float downHistoryFir[128] {};
    float downHistoryCentre[128] {};
    std::int32_t upPosition = 0;
    std::int32_t downPosition = 0;

    /** Designs the stage (Kaiser-windowed half-band of the given odd tap count) and clears it. */
    void design (int taps, double beta) noexcept;
    void clear() noexcept;

    void upsample (float x, float& first, float& second) noexcept;
    float downsample (float first, float second) noexcept;
};

class Oversampler
{
public:
    Oversampler() noexcept { init(); }

    /** Designs the three stages and applies factor 4. */
    void init() noexcept;

    /** 1..3 stages by the factor (below 4: 2x, 4..7: 4x, 8 and up: 8x); clears the state when the
        stage count changes. */
    void setFactor (int factor) noexcept;

    static constexpr int latency() noexcept { return 55; }
    int factor() const noexcept { return 1 << stageCount; }

    void reset() noexcept;

    float delayIn (float x) noexcept;
    float delayOut (float x) noexcept;

    /** Runs one base-rate sample through the whole chain; work is called once per top-rate sample,
        in time order, and returns the processed value. */
    template <typename Work>
    float process (float x, Work&& work) noexcept
    {
        return delayOut (level<0> (x, work));
    }

    HalfBandFir stages[3];
    std::int32_t stageCount = 2;
    float inputDelay[8] {};
    std::int32_t inputDelayLength = 0;
    std::int32_t inputDelayPosition = 0;
    float outputDelay[64] {};
    std::int32_t outputDelayLength = 0;
    std::int32_t outputDelayPosition = 0;

private:
    bool configured = false;

    template <int k, typename Work>
    float level (float v, Work& work) noexcept
    {
        if constexpr (k < 3)
        {
            if (k < stageCount)
            {
                float u1, u2;
                stages[k].upsample (v, u1, u2);
                const float r1 = level<k + 1> (u1, work);
                const float r2 = level<k + 1> (u2, work);
                return stages[k].downsample (r1, r2);
            }
        }
        return work (delayIn (v));
    }
};
} // namespace kelv::dsp
