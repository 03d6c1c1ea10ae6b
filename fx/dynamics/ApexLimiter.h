#pragma once

#include "fx/Effect.h"
#include "fx/EffectDescriptors.h"
#include "fx/dynamics/DynOversampler.h"
#include "fx/dynamics/LimiterCore.h"
#include "fx/dynamics/LoudnessMeter.h"

#include <array>
#include <memory>
#include <string>

namespace kelv::apex
{
/** The mastering limiter: one limiter core at the host rate or at 2, 4 or 8 times it, a host-rate
    ceiling and dither stage when oversampling, a loudness meter on the output and a constant
    latency. Audio thread (or the export worker) only. */
class ApexLimiterEffect final : public Effect
{
public:
    explicit ApexLimiterEffect (const float* params);

    void prepare (double rate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int n, const float* params, double tempo) noexcept override;
    float readout (int index) const noexcept override { return index >= 0 && index < 8 ? readouts[(size_t) index] : 0.0f; }
    void setSidechain (const float* left, const float* right) noexcept override
    {
        sideLeft = left;
        sideRight = right;
    }
    int latencySamples() const noexcept override { return latency; }

private:
    static constexpr int chunkLength = 1024, topLength = chunkLength * 8;

    double rate = 48000.0;
    LimiterCore cores[4]; // host rate, then 2x, 4x, 8x
    dyn::DynOversampler outLeft, outRight, inLeft, inRight, sideInLeft, sideInRight;
    int appliedFactor = 1, factor = 1;
    std::array<float, topLength> topLeft {}, topRight {}, topSideLeft {}, topSideRight {};
    const float* sideLeft = nullptr;
    const float* sideRight = nullptr;
    LoudnessMeter meter;
    float lastLoudnessReset = 0.0f;
    int latency = 244;
    std::array<float, 8> readouts {};

    void prepareCores() noexcept;
    double processOversampled (float* left, float* right, int n, const float* params, bool side) noexcept;
};

const EffectDescriptor& descriptor() noexcept;
std::unique_ptr<Effect> createApexLimiterEffect (const float* params = nullptr);
std::string formatParam (int index, float x);
} // namespace kelv::apex
