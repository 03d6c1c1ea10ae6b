#pragma once

#include "instruments/ziveda/ZivedaFilters.h"
#include "instruments/ziveda/ZivedaMasterEffects.h"
#include "instruments/ziveda/ZivedaPatch.h"
#include "instruments/ziveda/ZivedaWaveCache.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::ziveda
{
/** One note as the instrument (or a carrier) hands it to the engine. Pitch in cents. */
struct NoteEvent
{
    float key = 60.0f;
    float pitch = 0.0f;
    float velocity = 0.0f;
    float gain = 1.0f;
    float pan = 0.0f;
    int32_t flags = 0; // 14: the note's porta flag, which inverts the patch's portamento switch
    int64_t serial = 0;
};

/** Runs one curve over control ticks: attack, decay, loop, release. */
struct CurveRunner
{
    enum Stage
    {
        attack = 1,
        decay = 3,
        looping = 4,
        released = 6,
        ended = 9
    };

    const CurveState* curve = nullptr;
    double tickRate = 0.0;
    std::array<double, 4> factors { 1.0, 1.0, 0.0, 1.0 }; // attack time, decay time, sustain offset, release time
    double output = 0.0;
    int32_t stage = ended;
    int32_t point = -1;
    int32_t subStage = 0;
    double phase = 0.0;
    double rate = 0.0;
    double startValue = 0.0, delta = 0.0;
    double levelOffset = 0.0, decayLevelOffset = 0.0;
    uint8_t holdInsteadOfLoop = 0;

    /** Sits at point 0 of an enabled curve with points; else ended with output 0. */
    void start (const CurveState* c, double rateIn, const std::array<double, 4>& factorsIn) noexcept;
    /** Applies the sustain offset once the factors are final. */
    void finishStart() noexcept;
    double levelOf (int i) const noexcept;
    void advance (double ticks) noexcept;
    void release() noexcept;
    bool running() const noexcept { return point >= 0; }

private:
    void settle (double b, bool stopped) noexcept;
};

struct VoiceArticulator
{
    const ArticulatorState* state = nullptr;
    int32_t additive = 0;
    double headValue1 = 0.0, envAmount = 0.0, lfoScale = 0.0;
    CurveRunner runnerA, runnerB;
    uint32_t lfoPhase = 0;
    int64_t lfoIncrement = 0;
    bool lfoOn = false;
    double lfoValue = 0.0;
    double base = 0.0;
    std::array<double, 2> inputs {};
    int32_t inputCount = 0;
    bool firstTick = true;
    double output = 0.0;
    double releaseScale = 1.0;

    double combine (double a, double b) const noexcept { return additive != 0 ? a + b : a * b; }
    double withInputs (double v) const noexcept;
};

/** Current and target output gains of an operator or filter unit, main and FX pairs. */
struct OutputGains
{
    std::array<float, 2> mainTarget {}, mainCurrent {}, fxTarget {}, fxCurrent {};
    float panAngle = -1.0f, fxPanAngle = -1.0f;
    float cosPan = 0.0f, sinPan = 0.0f, cosFxPan = 0.0f, sinFxPan = 0.0f;

    bool silent (float outLevel, float fxLevel) const noexcept;
};

struct OperatorState
{
    uint8_t enabled = 0, perSample = 0, noise = 0, stringMode = 0, bandLimited = 0, highpass = 0, freeRunning = 0;
    float outLevel = 0.0f, fxLevel = 0.0f, panOffset = 0.0f, volumeScale = 0.0f, pitchDepth = 0.0f;
    float oscWeight = 1.0f, noiseWeight = 0.0f, noiseScale = 0.0f;
    double ratioIncrement = 0.0;
    float fixedIncrement = 0.0f, startPhase = 0.0f;

    int32_t fmCount = 0;
    std::array<int32_t, 6> fmTargets {};
    std::array<double, 6> fmAmounts {};
    int32_t rmCount = 0;
    std::array<int32_t, 6> rmTargets {};
    std::array<double, 6> rmAmounts {}, rmOffsets {};

    double panValue = 0.0, volumeValue = 0.0, modDepthValue = 0.0, pitchValue = 0.0, phaseValue = 0.0, dampingValue = 0.0;
    double modDepth = 0.0, modDepthStep = 0.0;
    double pitchRatio = 1.0, phaseStep = 0.0;
    double volume = 0.0, volumeStep = 0.0;
    double baseIncrement = 0.0, increment = 0.0;
    double phase = 0.0, tableIncrement = 0.0;
    bool tableChosen = false;
    const float* table = nullptr;
    int32_t tableLength = 0, cacheEntry = -1;
    OutputGains gains;
    double highpassW = 0.0, highpassV = 0.0;
    int32_t smoothRemaining = 0;
    double smoothCoefficient = 0.0, smoothStep = 0.0, smoothState = 0.0;

    // plucked string loop
    std::vector<float> line;
    int32_t lineLength = 0;
    double damping = 0.0, undamped = 1.0, loopLength = 0.0;
    uint64_t stringIncrement = 0;
    int32_t readIndex = 0;
    uint32_t fraction = 0;
    int32_t pendingSamples = 0;
    float previousSample = 0.0f, currentSample = 0.0f;
    double stringState = 0.0;
};

struct Voice
{
    static constexpr int maxSubVoices = 16;
    static constexpr int64_t ageCap = 1342177278;

    bool inUse = false;
    int32_t state = 0; // 1 playing, 5 released, 9 ending, 10 finished, 0 in the pool
    int64_t noteId = 0, serial = 0, age = 0;
    int32_t key = 0;
    bool isSubVoice = false;
    double osRate = 44100.0;
    float velocity = 0.0f, noteGain = 1.0f, gain = 1.0f, pan = 0.0f, notePan = 0.0f, velocityCurve = 0.0f;
    float pitch = 0.0f, masterGain = 1.0f;
    float invC5Rate = 0.0f, inv441Rate = 0.0f, rate441 = 0.0f;
    float unisonGain = 1.0f, unisonPan = 0.5f, phaseOffset = 0.0f, detuneRatio = 1.0f, envelopeVariation = 1.0f / 128.0f;
    double unisonPosition = 0.5;
    bool isSubLayer = false, followsOp1Pitch = false;
    bool portaOn = false, keyFromPrevious = false;
    float portaStart = 0.0f, previousPitch = 0.0f;
    float mixGain = 1.0f;
    bool accumulate = false;
    std::array<VoiceArticulator, Patch::articulatorCount> articulators;
    std::array<OperatorState, Patch::operatorCount> operators;
    std::array<FilterState, Patch::filterCount> filters;
    std::array<OutputGains, Patch::filterCount> filterGains;
    int32_t samplesToTick = 0, controlPeriod = 96, periodOverride = 0;
    std::array<Voice*, maxSubVoices> subVoices {};
    int32_t subVoiceCount = 0;
    Voice* parent = nullptr;
    int32_t randomDraws = 0;
    uint32_t randomSeed = 0;
    double basePitch = 0.0;
    float pitchWithMaster = 0.0f;
    float glideCurrent = 0.0f, glideTarget = 0.0f, glideRemaining = 0.0f, glideStep = 0.0f;
    float referencePitch = std::nanf ("");
    float receivedOffset = 0.0f, pendingJump = 0.0f;
    std::array<double, 6> fm {}, rm {};

    void release() noexcept;
    void kill() noexcept;
    void checkFinished() noexcept;
    void advanceGlide (int samples) noexcept;
    /** Base increment of every enabled operator from the current pitch. */
    void updateIncrements() noexcept;
    /** Random draws per sample of this voice and its layers. */
    int totalRandomDraws() const noexcept;
};

/** The FM engine: oversampling, control ticks, the voice pool, the buses and the master chain.
    Prepared on the configuring thread; everything else runs on the one audio thread. */
class Engine
{
public:
    static constexpr uint32_t unlimitedNotes = 0x100000;

    Engine();

    void prepare();
    void updateRates();
    void startNote (const NoteEvent& event, uint32_t noteLimit);
    void renderChunk (float* left, float* right, int n, float volume, float pan) noexcept;
    bool computeNeedsContinuousRun() const noexcept;
    void freeVoice (Voice& voice) noexcept;

    void renderVoice (Voice& voice, int samples) noexcept;
    void controlTick (Voice& voice, bool firstTick) noexcept;
    int prepareOperators (Voice& voice, std::array<int, 6>& list) noexcept;
    void renderCarriers (Voice& voice, int samples) noexcept;
    void renderVoiceOutput (Voice& voice, int samples, int offset) noexcept;

    bool hasVoices() const noexcept { return ! voices.empty(); }
    int param (int index) const noexcept { return patch != nullptr ? patch->state.param (index) : 0; }

    float referencePitch = std::nanf ("");
    std::shared_ptr<const Patch> patchRef;
    const Patch* patch = nullptr;
    double sampleRate = 44100.0;
    bool highQuality = true;
    int maxBlock = 512;
    int oversamplingExponent = 0;
    int factor = 1;
    int controlPeriod = 96;
    double osRate = 44100.0;
    double tempo = 120.0;
    std::array<FilterSetup, Patch::filterCount> filterSetup;
    std::array<double, Patch::articulatorCount> rateA {}, rateB {};
    std::array<int64_t, Patch::articulatorCount> lfoIncrement {};
    std::array<bool, Patch::articulatorCount> globalLfo {};
    std::array<uint32_t, Patch::articulatorCount> globalLfoPhase {};
    uint32_t voiceRandom = 0, noteRandom = 0;
    int64_t totalSamples = 0;
    float lastNotePitch = 0.0f;
    bool hasLastNote = false;
    int64_t noteCounter = 0;

    std::array<std::vector<float>, Patch::operatorCount> operatorOut, unisonSum;
    std::array<std::vector<float>, Patch::filterCount> filterOut;
    std::vector<float> filterWork;
    std::array<std::vector<float>, 2> mainBus, fxBus;
    std::array<std::vector<double>, 2> mainBus64, fxBus64;
    MasterEffects effects;
    std::vector<DecimatorStage> decimators; // [bus pair][channel][level - 1]

    std::vector<Voice> voicePool;
    std::vector<Voice*> voices;
    int64_t idleSamples = 0;
    int64_t tailSamples = 0, tailLength = 0;
    bool needsContinuousRun = false;
    WaveCache waveCache;

private:
    void initVoice (Voice& v, const NoteEvent& event, int record) noexcept;
    void initArticulators (Voice& v, const Voice* legatoSource) noexcept;
    void initOperators (Voice& v) noexcept;
    void initString (Voice& v, int j) noexcept;
    void tickOperators (Voice& v, bool firstTick) noexcept;
    void tickGains (Voice& v, bool firstTick) noexcept;
    void renderModulators (Voice& v, const std::array<int, 6>& list, int count, int samples) noexcept;
    void renderLayer (Voice& v, int samples) noexcept;
    void mixOutput (const float* source, OutputGains& gains, float outLevel, float fxLevel, float unisonGain, int samples,
                    int offset) noexcept;
    Voice* takeFreeVoice() noexcept;
    int freeVoiceCount() const noexcept;
    void removeListed (int64_t noteId) noexcept;

    struct UnisonRecord
    {
        float gain = 1.0f, pan = 0.5f, detune = 1.0f, phase = 0.0f, variation = 1.0f / 128.0f;
        double position = 0.5;
        bool subLayer = false;
    };
    std::array<UnisonRecord, 18> unisonRecords {};
    std::array<Voice*, 18> started {};
};

/** Holder of one engine and a share of the patch it plays: what the instrument and the vocoder
    carrier create, prepare, load and render. */
class Synth
{
public:
    Synth();
    ~Synth();

    void prepare (double rate, bool highQuality, int maxBlock);
    void setPatch (std::shared_ptr<const Patch> next);
    void setTempo (double bpm);
    void startNote (const NoteEvent& event) { engine->startNote (event, noteLimit); }
    void render (float* left, float* right, int n, float volume, float pan) noexcept;

    std::shared_ptr<const Patch> patch;
    std::unique_ptr<Engine> engine;
    uint32_t noteLimit = Engine::unlimitedNotes;
};

/** The noise that excites a plucked string: a subtract-with-borrow generator mixed with a
    congruential one, seeded from the operator's start phase as a 32-bit fraction. */
struct StringNoise
{
    explicit StringNoise (uint32_t seed) noexcept;
    /** The next draw as a signed 32-bit value. */
    int32_t next() noexcept;

    uint32_t x, y, z, borrow = 1, n = 1131199209u;
};

/** The 32.32 read step of a string loop for an increment in cycles per sample; held below half
    a cycle per sample so that a damaged sound cannot ask for endless line steps. */
uint64_t stringIncrementOf (double increment, double loopLength) noexcept;

/** The state of x -> 134775813 x + 1 after n steps, computed in closed form. */
uint32_t jumpRandom (uint32_t x, uint64_t n) noexcept;
} // namespace kelv::ziveda
