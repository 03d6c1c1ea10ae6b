#pragma once

// The synthesis engine of a Diziz Edazevave channel: six wave-table oscillators with unison and
// phase modulation, two LFOs, a resonant four-stage filter, envelopes, glide, a chord-following
// step sequencer, an eight-slot modulation matrix and the effect chain. Everything but `create`
// and `makeSettingsBlock` runs on the audio thread and allocates nothing.
#include "instruments/NoteGlide.h"
#include "instruments/vexic/VexicEffectChain.h"
#include "instruments/vexic/VexicSpectra.h"
#include "instruments/vexic/VexicWaveTable.h"

#include <array>
#include <cstdint>
#include <memory>

namespace kelv::vexic
{
/** A decoded sound as the engine takes it, with every wave table its selectors need built ahead
    (on the configuring thread), so the audio thread only picks them. */
struct VexicSettingsBlock
{
    VexicSettings settings;
    std::shared_ptr<const BuiltinSpectra> spectra;
    std::array<std::shared_ptr<const WaveTable>, waveCount> tables; // the table of each slot's selector
    std::array<int, waveCount> selectors {};                        // -1 when the slot has none
    std::shared_ptr<const WaveTable> sine;                          // spectrum 1
    bool valid = false;
};

/** Builds the block of settings and spectra (message thread). */
std::unique_ptr<VexicSettingsBlock> makeSettingsBlock (const VexicSettings& settings, std::shared_ptr<const BuiltinSpectra> spectra);

/** The filter coefficients by cutoff position (65536 entries of 3). */
const std::array<float, 65536 * 3>& filterTable();

struct VexicOscSettings
{
    float coarse = 0, fine = 0;
    double freqShift = 0, freqShiftReached = 0;
    float mix = 0, pan = 0.5f, phase = 0, velocity = 0;
    bool freeRun = false, on = false;
    float init = 0, attack = 0, decay = 0, sustain = 0, release = 0;
    std::array<float, 6> fmTo {};
    float lfo1Amount = 0, lfo2Amount = 0;
};

struct VexicKeySlot
{
    bool held = false, released = false;
    double level = 1.0, pan = 0.0, pitch = 0.0;
    NoteGlide glide; // the note's slide and the channel bends waiting to move it, in cents
    float bendReference = 0, bendApplied = 0;
};

struct VexicSeqStep
{
    std::array<int, 8> notes {};
    std::array<float, 8> levels {};
};

class VexicEngine;

struct VexicSubOscillator
{
    std::uint32_t phase = 0, increment = 0;
    std::int32_t incrementStep = 0;
    float envelope = 1e-7f, envelopeTarget = 1e-7f, envelopeCoefficient = 0;
    float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    float gainLeft = 0, gainRight = 0, gainLeftTarget = 0, gainRightTarget = 0;
    float modulation = 20.0f, output = 0;
    const float* table = nullptr;
};

/** Frequency modulation of one oscillator by another: the first sub-oscillator slots of target and source. */
struct VexicFmRoute
{
    int target = 0, source = 0;
    float amount = 0;
};

struct VexicEnvelope
{
    float level = 0, target = 0, coefficient = 0;
};

class VexicVoice
{
public:
    static constexpr int maxSubs = 48;

    void start() noexcept;
    void renderInto (float* left, float* right, int m) noexcept;
    void freeUp() noexcept;
    bool active() const noexcept { return key >= 0; }

    VexicEngine* engine = nullptr;
    int key = -1;
    float pitchOffset = 0;
    float sampleRate = 44100;
    float velocityLevel = 0, smoothedVelocity = -20;
    float glideRate = 0, glidePitch = 48;
    int samplesLeft = 128;
    bool firstBlock = true;
    int quickRelease = 0;
    bool released = false;
    std::uint32_t order = 0;
    double elapsed = 0, releaseTime = -1;
    std::array<double, 2> lfoPhase {}, lfoValue {};

    double ampAttack = 0.001, ampDecay = 0.001, ampSustain = 1, ampRelease = 0.01;
    double filterAttack = 0.001, filterDecay = 0.001, filterSustain = 1, filterRelease = 0.001;
    VexicEnvelope amp, filterEnv;
    int unisonVoices = 1, subCount = 0;

    struct Osc
    {
        bool on = false;
        float init = 0, attack = 0.001f, decay = 0.001f, sustain = 0, release = 0.001f, velocity = 0;
        std::array<float, 4> history {};
    };
    std::array<Osc, 6> osc;

    std::array<float, 4> weights {}, weightTargets {};
    std::array<std::array<float, 4>, 2> stageIn {}, stageOut {};
    float cutoffPosition = -1, cutoffStep = 0, resonance = 0, envelopeScale = 0;

    std::array<VexicSubOscillator, maxSubs> subs;
    std::array<VexicFmRoute, 36> routes; // by oscillator pair, each over the unison width
    int routeCount = 0, routeWidth = 1;

private:
    void beginControlBlock() noexcept;
};

class VexicEngine
{
public:
    /** A new engine in its start state (message thread). */
    static std::unique_ptr<VexicEngine> create();

    void configure (double rate, const VexicSettingsBlock& block) noexcept;
    void applySettings (const std::array<float, paramCount>& block) noexcept;
    void setParameter (int number, float raw) noexcept;
    float modulatedValue (int number, float raw) const noexcept;
    void applyModulation() noexcept;
    void controlChange (int controller) noexcept;
    void selectWave (int index, int selector) noexcept;
    void updateKeyOutputs() noexcept;
    void setEffectParameter (int number, float value) noexcept { effects.setParameter (number, value); }

    void noteOn (int key, double velocity, double level, double pan, double pitchCents) noexcept;
    void noteOff (int key) noexcept;
    void startNote (int key, float level) noexcept;
    void releaseNote (int key) noexcept;
    void releaseLaneNotes() noexcept;
    void rebuildSequence() noexcept;
    void setSeqParameter (int number, float x) noexcept;

    void render (float* left, float* right, int n) noexcept;
    static constexpr int chunkLength = 64;

    bool hasVoices() const noexcept;
    float lfoValue (int which) const noexcept;
    static std::uint32_t nextSeed (std::uint32_t s) noexcept { return s * 196314165u + 907633515u; }

    double sampleRate = 44100, tempo = 125;
    std::array<float, paramCount> params {};
    std::array<VexicOscSettings, 6> osc;
    std::array<const WaveTable*, waveCount> waves {};
    const VexicSettingsBlock* block = nullptr;
    std::array<std::array<float, 2>, 128> keyGain {};
    std::array<float, 128> keyPitch {};
    float modVelocity = 0;
    std::uint32_t phaseSeed = 22222;
    float gain = 1, transpose = 0, unisonDetune = 0, unisonPan = 0, glideTime = 0, velocityCurve = 1, bendRange = 2;
    double ampAttack = 0, ampDecay = 0, ampSustain = 0, ampRelease = 0;
    double filterAttack = 0, filterDecay = 0, filterSustain = 0, filterRelease = 0;
    double filterEnvToPitch = 0, lfo2ToPitch = 0;
    std::array<double, 2> lfoSpeed { 0.01, 0.01 };
    std::array<int, 2> lfoSync {};
    std::array<bool, 2> lfoFree {};
    double cutoff = 0, resonance = 0, keyTracking = 0, velocityTracking = 0, filterEnvAmount = 0, filterLfoAmount = 0;
    float smoothCutoff = 0, smoothResonance = 0, smoothKeyTracking = 0, smoothVelocityTracking = 0, smoothEnvAmount = 0, smoothLfoAmount = 0;
    int filterMode = 0, polyphony = 32, unisonVoices = 1, glideMode = 0, voiceLimit = 0;
    std::array<int, 8> modSource {}, modDest {};
    std::array<float, 8> modAmount {};
    std::array<float, 128> keyLevel {}, cc {};
    float aftertouch = 0, pitchWheel = 0;
    std::array<std::uint8_t, linkCount> ccLinks {};

    // Sequencer
    bool seqPlay = false, seqSwing = false, seqPingPong = false, seqRandom = false, seqDual = false;
    std::array<int, 64> seqStep {};
    int seqSteps = 16;
    bool seqIdle = true, seqOddStep = false, seqStepDue = true, seqForward = true;
    int seqCount = 0, seqMode = 0, seqCurrent = -2;
    float seqLevel = 1;
    double seqStepLength = 1, seqSwingAmount = 0, seqPhase = 0;
    std::array<int, 8> laneNote {};
    std::array<VexicSeqStep, 64> prepared {};
    std::uint32_t seqSeed = 2222;

    std::int64_t samplePosition = 0;
    std::array<double, 2> lfoPhase {}, lfoIncrement {};
    std::array<VexicVoice, 32> voices;
    int lastKey = -1;
    std::uint32_t noteCounter = 0;
    std::array<int, 128> keyVelocity {};
    std::array<float, 2> outputGain {};
    VexicEffectChain effects;
    std::array<VexicKeySlot, 128> keys;
    bool slidesActive = false;
    std::array<float, 64> mixLeft {}, mixRight {};
    /** Shifts the filter table for rates other than the 44100 Hz it is laid out for. */
    float cutoffRateShift = 0;

private:
    VexicEngine();
    void resetSequencerRuntime() noexcept;
    void setOscParameter (int number, float b) noexcept;
    void stepSequencer (int m) noexcept;
    void allKeysUp() noexcept;
    void controlStep() noexcept;
    void advanceSlides (int m) noexcept;
};
} // namespace kelv::vexic
