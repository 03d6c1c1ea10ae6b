#pragma once

#include "fx/emitora/EmitoraParts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Splits a stereo signal into a transient part and a sustain part: an onset detector over eight
// bands drives an envelope; the (optionally look-ahead delayed) input times the envelope is the
// transient part, times one minus it the sustain part. Each part passes its tilt and one effect,
// and both are mixed back with a level and an on switch each.
namespace kelv::emitora
{
constexpr int paramCount = 42;

/** Steps of a parameter: 10000 for the continuous ones, 2 for the mode, 5 for an effect choice, 1
    for switches. */
int stepsOf (int index) noexcept;
/** The value in its own unit of a parameter set to n steps. */
float paramValue (int index, int n) noexcept;

class EmitoraEngine
{
public:
    EmitoraEngine();

    void prepare (double sampleRate);
    void reset() noexcept;
    void setTempo (double bpm) noexcept;
    void setParameter (int index, int n) noexcept;
    void setParameterValue (int index, float value) noexcept;
    float parameterValue (int index) const noexcept { return values[(size_t) index]; }
    void setParameters (const float* normalised) noexcept;

    /** One block; the outputs may be the inputs. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int count, bool sidechainSet,
                  const float* sideL, const float* sideR) noexcept;

    /** The parts of the last block after tilt and effect: part 0 transient, 1 sustain. */
    const float* outputBuffer (int part, int channel) const noexcept;
    const float* envelopeBuffer() const noexcept { return envelope.data(); }
    int latencySamples() const noexcept;

    /** Longest run processed in one go; longer blocks are processed in runs of this size. */
    static constexpr int maxRun = 4096;

private:
    struct Svf
    {
        float g = 0.0f, h = 0.0f, s1 = 0.0f, s2 = 0.0f;
        void tick (float x, float& lp, float& hp) noexcept;
    };
    struct Crossover
    {
        Svf stages[4];
    };
    struct Band
    {
        float env[4] {};
        float previousLog = 0.0f;
        float release = 0.0f;
    };
    struct HoldStage
    {
        std::int64_t count = 0;
        float held = 0.0f;
    };
    struct Smoother
    {
        float a = 0.0f, state = 0.0f;
        float step (float x) noexcept { return onePole (state, a, x); }
    };
    struct Lookahead
    {
        std::vector<float> line;
        std::uint32_t counter = 0;
        Smoother delay;
    };

    void run (const float* inL, const float* inR, float* outL, float* outR, int count, bool sidechainSet, const float* sideL,
              const float* sideR) noexcept;
    float detect (float d) noexcept;
    void clearDetector() noexcept;

    double fs = 44100.0;
    double tempo = 120.0;
    std::array<float, paramCount> values {};

    // detector
    std::array<Crossover, 7> crossovers {};
    std::array<Band, 8> bands {};
    float beta = 0.0f, energyPole = 0.0f, energy = 0.0f;
    float fluxMean[4] {};
    bool firstSample = true;
    int cachedMode = -1;
    float baseTime = 0.05f, minInterval = 0.0f, plainAttack = 0.0f;
    std::int64_t sinceOnset = 0;
    Smoother lookaheadTime, holdTime, releaseTime;
    std::array<HoldStage, 8> holds {};
    float envelopeStages[4] {};
    float threshold = 0.0f, holdTarget = 0.0f, releaseTarget = 0.0f, lookaheadTarget = 0.0f;

    std::array<Lookahead, 2> lookahead;
    std::array<TiltFilter, 2> tilt;
    std::array<SaturationBlock, 2> saturation;
    std::array<BounceBlock, 2> bounce;
    std::array<DiffusionBlock, 2> diffusion;
    std::array<DelayBlock, 2> delay;

    float outputPole = 0.0f;
    float levelT = 0.0f, levelS = 0.0f, onT = 1.0f, onS = 1.0f;
    std::array<std::vector<float>, 4> parts; // transient L, R, sustain L, R
    std::vector<float> envelope;
};
} // namespace kelv::emitora
