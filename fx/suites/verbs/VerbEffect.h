#pragma once

#include "fx/Effect.h"
#include "fx/suites/verbs/VerbCore.h"

#include <memory>

namespace kelv::verbs
{
/** Base of the suite's reverbs: runs the engine in sub-blocks of at most 1024 samples, crossfades
    over 512 + 512 samples when the variant's mode changes, and mixes dry and wet with an
    equal-power law. A variant supplies at least the mapping from its parameters to the engine. */
class VerbEffect : public Effect
{
public:
    VerbEffect (double maxLineSeconds, double maxPredelaySeconds);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempoBpm) noexcept override;

    static constexpr int fadeLength = 512;
    static constexpr int subBlock = 1024;

protected:
    /** The mode whose change crossfades; -1 for a variant that never changes mode. */
    virtual int modeIndex (const float*) const noexcept { return -1; }
    virtual void configure (const float* params, double tempoBpm, VerbSettings& settings, float& wetMix) const noexcept = 0;
    virtual void preProcess (float*, float*, int, const float*, double) noexcept {}
    virtual void postProcess (float*, float*, int, const float*, double) noexcept {}

    double sampleRate = 48000.0;

private:
    int fadeState = 0;
    int fadeRemaining = 0;
    int currentMode = -1;
    bool started = false;
    float lastParams[192] {};
    float fadeOutParams[192] {};
    std::unique_ptr<VerbCore> core;
    float dryLeft[subBlock] {}, dryRight[subBlock] {};
};
} // namespace kelv::verbs
