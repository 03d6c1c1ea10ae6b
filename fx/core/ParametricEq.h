#pragma once

#include "fx/Effect.h"
#include "fx/NativeParams.h"
#include "fx/core/PeqDrEngine.h"

#include <array>
#include <atomic>

namespace kelv
{
/** The seven-band parametric equaliser (kind 9), with its built-in biquad bank and the
    DR-compatible mode chosen by parameter 36. Render-thread class; the parameter copy and the
    configured flag may be read by the editor's response graph. */
class ParametricEq : public Effect
{
public:
    ParametricEq();
    /** Built for a slot in a DR mode: the engine is configured from the slot's values at once. */
    explicit ParametricEq (const float* drParams);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    int latencySamples() const noexcept override;

    bool isDrConfigured() const noexcept { return drConfigured.load (std::memory_order_acquire); }
    float copiedParam (int index) const noexcept { return copy[(size_t) index].load (std::memory_order_relaxed); }

private:
    double sampleRate = 44100.0;
    natives::PeqSection bands[7][4];
    natives::PeqSection* active[28] {};
    int activeCount = 0;
    float outputGain = 1.0f;
    std::array<std::atomic<float>, 192> copy;
    peqdr::Engine engine;
    std::atomic<bool> drConfigured { false };

    bool copyDiffers (const float* p) const noexcept;
    void takeCopy (const float* p) noexcept;
};
} // namespace kelv
