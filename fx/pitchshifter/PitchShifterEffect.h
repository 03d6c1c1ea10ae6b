#pragma once

#include "fx/Effect.h"
#include "fx/pitchshifter/PitchShifterState.h"
#include "fx/pitchshifter/ShifterEngines.h"

#include <memory>
#include <vector>

namespace kelv::psdr
{
/** Holds the integer state and maps it onto both engines. */
class PitchProcessor
{
public:
    PitchProcessor();

    void prepare (double rate);
    void reset() noexcept;
    void setValue (int index, std::int32_t value) noexcept;
    void setState (const PsflState& newState) noexcept;
    void setTempo (double bpm) noexcept;
    void process (float* left, float* right, int n) noexcept;
    int latency() const noexcept { return state.granular ? 0 : detector->latency(); }

    PsflState state;

private:
    void apply (int index) noexcept;

    double sampleRate = 44100.0, tempo = 120.0;
    std::unique_ptr<DetectorEngine> detector;
    std::unique_ptr<GranularEngine> granular;
    std::vector<float> work;
};

std::unique_ptr<Effect> createPitchShifterEffect();
} // namespace kelv::psdr
