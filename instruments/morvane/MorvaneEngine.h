#pragma once

#include "instruments/morvane/MorvaneEffects.h"
#include "instruments/morvane/MorvaneNoiseSample.h"
#include "instruments/morvane/MorvaneState.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// The additive morphing engine: 32 voices of up to 128 sine partials each, morphed between four
// sounds, modulated through a 12-row matrix, with a looped noise source and a master chain.
// Loading runs on the configuring thread; notes and rendering on the audio thread, without
// allocation.
namespace kelv::morvane
{
class MorvaneEngine;

struct EnvelopeState
{
    double time = 0.0, scale = 1.0;
    std::uint8_t released = 0, holdLoop = 0;
};

/** The modulation matrix of one voice: 48 destinations (-1000 = reached by no row, reads as 0). */
struct MorvaneModMatrix
{
    void evaluate() noexcept;
    double at (int d) const noexcept { return dest[(size_t) d] < -999.9f ? 0.0 : (double) dest[(size_t) d]; }
    void clear() noexcept { dest.fill (-1000.0f); }

    const MorvanePatch* patch = nullptr;
    const MorvaneEngine* engine = nullptr;
    std::array<float, 48> dest {};
    std::array<EnvelopeState, 4> envelopes {};
    std::array<double, 4> envelopeOut {};
    std::int32_t key = 0;
    double velocity = 0.0;
};

/** One of the voice's four sounds as it walks through its key zone's frames. */
struct VoiceLayer
{
    const MorvaneSound* sound = nullptr;
    double sampleRate = 44100.0, tempo = 120.0;
    std::array<double, 128> tremoloPhase {};
    std::int32_t key = 0, tremoloMode = 0;
    double velocity = 0.0, zoneLevel = 0.0, time = 0.0;
    std::uint8_t released = 0, phasesReady = 0;
    const MorvaneZone* zone = nullptr;
};

/** Rotating sine oscillators over the packed list of audible partials, shaped by the ramp gain curve. */
struct PartialBank
{
    void render (int n, float* left, float* right) noexcept;
    void reset() noexcept;

    std::array<std::int32_t, 128> slotOf {};
    std::array<double, 128> partialPhase {};
    std::int32_t activeCount = 0;
    std::array<float, 128> levelLeft {}, levelRight {}, cosState {}, sinState {}, rotation {}, stepLeft {}, stepRight {}, rotationStep {};
    std::array<float, 4> history {};
    float curveA = 0.0f, curveB = 0.0f, curveC = 0.0f, curveD = 0.0f, curveT = 0.0f, curveStep = 0.0f;
};

struct MorvaneVoice
{
    void reset() noexcept;
    void start (int key, double velocity) noexcept;
    void release() noexcept;
    void updateEnvelopes (double samples) noexcept;
    void updatePartials (double samples) noexcept;
    void render (float* left, float* right, int n) noexcept;
    void resetTremoloPhases (bool onlyUnready) noexcept;

    MorvaneEngine* engine = nullptr;
    const MorvanePatch* patch = nullptr;
    double sampleRate = 44100.0;
    std::int32_t rampLength = 127, rampPhase = -1, key = -1, rampPosition = 0, endCount = 0;
    std::uint8_t active = 0, released = 0, freshStart = 0;
    std::int64_t age = 0;
    double glideNote = 0.0, velocity = 0.0, glideRate = 0.0, morphTime = 0.0, panOffset = 0.0, pitchFactor = 1.0, amplitude = 0.0;

    double noisePosition = 0.0, noiseDirection = 1.0;
    std::array<double, 2> noiseGain {}, noiseGainStep {};
    double noiseRate = 1.0;
    std::int32_t noiseLoopMode = 0, noiseLoopStart = 0, noiseLoopEnd = 0, noiseLoopLength = 0, filterType = 0;
    std::uint8_t noiseMono = 0;
    double filterB0 = 0.0, filterA1 = 0.0, filterA2 = 0.0;
    std::array<std::array<float, 4>, 2> filterState {};

    PartialBank bank;
    std::array<double, 2> keyGain {};

    std::uint8_t ampEnded = 0;
    double ampValue = 0.0, ampPhase = 0.0, ampSampleRate = 44100.0, ampStart = 0.0, attackRate = 0.0, decayRate = 0.0,
           sustainLevel = 0.0, releaseRate = 0.0, releaseStart = 0.0;
    std::int32_t ampStage = 3;

    MorvaneModMatrix matrix;
    std::array<VoiceLayer, 4> layers;

private:
    void end() noexcept;
    double advanceAmplitude (int samples) noexcept;
    void setUpNoise() noexcept;
    void renderNoise (float* left, float* right, int m) noexcept;

    std::array<PartialTable, 4> layerLevel {}, layerPan {}, layerFreq {};
    PartialTable mixLevel {}, mixPan {}, mixFreq {};
};

/** Per-key pitch slide and bend bookkeeping (cents). */
struct KeySlide
{
    float slideOffset = 0.0f, slideTarget = 0.0f, slideTime = 0.0f, slideStep = 0.0f;
    float bendReference = std::nanf (""), bendApplied = 0.0f, bendPending = 0.0f;
};

class MorvaneEngine
{
public:
    static constexpr int voiceCount = 32;

    /** Loads a patch (which must outlive the engine) and its optional noise sample; allocates. */
    void loadPatch (const MorvanePatch& patch, std::shared_ptr<NoiseSample> noise, double sampleRate, double tempo);
    /** Re-applies one global parameter from the patch's current value (audio thread). */
    void applyParameter (int index) noexcept;
    void setDelay (double p17, double p18, double p19, double p20, double p21, double p22) noexcept;
    void setReverb (double p23, double p24, double p25, double p26) noexcept;
    void setEqGains (const double* p27to34, double p35) noexcept;

    void noteOn (int key, double velocityGain, double level, double pan, double pitchCents) noexcept;
    void noteOff (int key) noexcept;
    /** Overwrites n samples of both buffers. */
    void render (float* left, float* right, int n) noexcept;
    bool anyVoiceActive() const noexcept;
    int activeVoiceCount() const noexcept;

    const MorvanePatch* patch = nullptr;
    std::shared_ptr<NoiseSample> noise;
    double sampleRate = 44100.0, tempo = 120.0;
    std::array<double, 128> controllers {};
    double bendValue = 0.0, auxValue = 0.0;
    double masterGain = 1.0, glideTime = 0.0001, velocityCurve = 0.0, tune = 0.0, bendRange = 0.0;
    std::int32_t glideMode = 0, voiceLimit = 32, transpose = 0, allocatedVoices = 32;
    bool mono = false;
    double drive = 0.0, driveSmoothed = 0.0;

    std::uint8_t chorusOn = 0;
    double chorusSampleRate = 44100.0;
    std::array<ModDelayLine, 3> chorusLines;
    std::uint8_t delayOn = 0;
    double delaySampleRate = 44100.0;
    std::array<ModDelayLine, 2> delayLines;
    std::uint8_t reverbOn = 0;
    double reverbSampleRate = 44100.0, reverbWet = 0.0, reverbSize = 0.0, reverbDamping = 1.0;
    MorvaneReverb reverbLeft, reverbRight;
    std::uint8_t eqOn = 0;
    std::array<EqBand, 8> eqBandsLeft, eqBandsRight;
    double outputGainLeft = 0.5, outputGainRight = 0.5;

    std::uint32_t randomState = 2222;
    std::int32_t lastKey = -1;
    std::int64_t voiceCounter = 0;

    std::array<double, 128> keyPitch {}, keyGainLeft {}, keyGainRight {}, keyPitchCents {};
    std::array<std::uint8_t, 128> keyHasPitch {}, keyHasGain {};
    std::array<std::int32_t, 128> keyVelocity {};
    std::array<KeySlide, 128> keySlide {};

    std::vector<MorvaneVoice> voices;

private:
    void setChorus() noexcept;
    void setGlobals() noexcept;
    void runMasterChain (float* left, float* right, int n) noexcept;
};

/** A loop-wrapped look-up position (modes 0 none, 1 forward, 2 backward, 3 ping-pong). */
double morvaneWrapPosition (double position, int loopStart, int loopEnd, int loopMode) noexcept;
} // namespace kelv::morvane

namespace kelv
{
/** A new engine with its defaults; not usable for rendering until loaded. */
std::unique_ptr<morvane::MorvaneEngine> makeMorvaneEngine();
} // namespace kelv
