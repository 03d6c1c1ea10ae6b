#pragma once

#include "instruments/NoteGlide.h"

#include "instruments/redizivo/RedIzivoState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::redizivo
{
constexpr int numVoices = 12;

struct Envelope
{
    std::uint32_t stage = 4; // 0 attack, 1 decay, 2 sustain, 3 release, 4 finished
    std::int32_t count = 0;
    float step = 0.0f;
    std::array<std::int32_t, 5> counts {};
    std::array<float, 5> steps {};
    std::array<float, 5> targets {};
    float level = 0.0f;

    /** Advances one sample and returns the level. */
    float advance() noexcept;
    void release() noexcept;
};

/** Times (attack, decay, -1, release, spare) in ms and levels (peak, sustain, sustain, end, spare) 0..255. */
struct EnvelopeSettings
{
    std::array<std::int32_t, 5> times { 0, 0, -1, 0, 0 };
    std::array<std::int32_t, 5> levels { 255, 0, 0, 0, 0 };
};

void initEnvelope (Envelope& env, EnvelopeSettings& settings, int minimumReleaseMs, float samplesPerMs) noexcept;

struct PanGains
{
    float left, right;
};
PanGains panGains (int pan, float x) noexcept;

struct Oscillator
{
    std::int32_t mode = 0; // 0 off, 2 wavetable, 4 noise
    float output = 0.0f;
    std::uint16_t index = 0;
    std::uint16_t base = 0;
    float gain = 0.5f;
    std::int32_t wave = 0;
    std::int32_t increment = 0;
    std::uint32_t phase = 0;
    std::int32_t warmIncrement = 0;
    std::uint32_t warmPhase = 0;
    std::int32_t warm = 0;
    float previous = 0.0f, previousWarm = 0.0f;
    std::int32_t detune = 0;
    float noise1 = 0.0f, noise2 = 0.0f;
    float noiseCoefficient = 0.3025f;
    std::uint8_t on = 0;
};

struct Lfo
{
    std::int32_t on = 0, shape = 0, count = 0, halfPeriod = 64;
    float reciprocal = 1.0f / 64.0f;
    std::int32_t half = 0;
    float ramp = 1.0f, random = 0.0f, delayGain = 0.0f, delayStep = 0.0f;
    std::int32_t delayCount = 0, delay = 0, retrigger = 0;
    float cutoffOut = 0.0f, pitchOut = 0.0f;
};

struct Voice
{
    Envelope amp, filterEnv;
    std::uint8_t envelopeSelect = 1;
    float amplitude = 0.0f;
    std::uint8_t ring = 0;
    std::array<Oscillator, 3> oscillators {};
    std::array<float, 3> lfoToPitch {}, envToPitch {};
    std::int32_t pitch = 0;
    std::array<std::int32_t, 3> tune {}, base {};
    Lfo lfo;
    float cutoffBase = 0.0f;
    std::int32_t samplePosition = 0;
    // filter
    std::uint8_t filterOn = 0;
    float cutoff = 0.0f, cutoffKnob = 0.0f;
    std::int32_t resonance = 0;
    double low = 1.0, band = 0.0, high = 0.0;
    double low1 = 0, band1 = 0, high1 = 0, a = 0, low2 = 0, band2 = 0, high2 = 0, b = 0;
    double damping = 1.1, resonanceAmount = 0.0;
    float envAmount = 0.0f, lfoAmount = 0.0f;
    std::uint8_t envAmountOn = 0, lfoAmountOn = 0;
    std::int32_t detuneBase = 0;
    std::uint16_t noiseAt = 0; // the voice's own read position in the noise table while it renders
};

/** The note a voice plays; glide and bend fields belong to the instrument. */
/** Damping and resonance amount of a voice for an emphasis of 0..255. */
void setResonance (Voice& v, int emphasis) noexcept;

struct VoiceSlot
{
    std::uint8_t active = 0;
    std::int32_t pan = 0, pitch = 0;
    float level = 0.0f, cutoffOffset = 0.0f, resonanceOffset = 0.0f;
    float gainLeft = 0.0f, gainRight = 0.0f, stepLeft = 0.0f, stepRight = 0.0f;
    std::int32_t rampCount = 0;
    float lastResonanceOffset = 0.0f;
    std::int32_t startStamp = 0, releaseStamp = 0, key = 0, basePitch = 0;
    NoteGlide glide;
    float bendReference = 0.0f, bendApplied = 0.0f;
};

struct OscillatorSettings
{
    std::int32_t lfoToPitch = 0, shape = 2, coarse = 0, fine = 0, level = 0, envToPitch = 0, off = 1;
    std::int32_t octaveUp = 0, twoOctavesUp = 0, warm = 0, wave = 0, ring = 0;
};

/** Twelve voices of three oscillators, LFO, two envelopes and a two-section filter, then a chorus.
    Built on the message thread (its tables are large); rendering allocates nothing for blocks of
    up to 512 samples. */
class Engine
{
public:
    static constexpr int maxBlock = 512;

    static std::unique_ptr<Engine> create();

    void init();
    void applyPatch (const Patch& patch);
    void prepare (double rate);
    void setRow (int row, int value) noexcept;
    void setSwitch (int index, int value, bool live) noexcept;
    void setValue (int index, double value, bool live) noexcept;
    void applyAll (const std::array<double, numValues>& values, const std::array<std::int32_t, numSwitches>& switches) noexcept;

    int noteStart (int key, int pan, float level, int pitch, float cutoffOffset, float resonanceOffset) noexcept;
    void render (float* left, float* right, int n, std::vector<int>* finished) noexcept;

    /** Note-off of a voice: both envelopes release from where they are. */
    void releaseVoice (int voice) noexcept;

    void prepareVoice (Voice& v) noexcept;
    void setupOscillators (Voice& v) noexcept;
    void setupFilter (Voice& v) noexcept;
    void updateOscillator (Voice& v, int osc) noexcept;
    void buildWave (int osc) noexcept;

    bool hasActiveSlot() const noexcept;
    bool chorusTail() const noexcept { return tail > 0; }
    std::int32_t currentBlock() const noexcept { return blockCounter; }

    std::array<Voice, numVoices> voices {};
    std::array<VoiceSlot, numVoices> slots {};
    float gain = 0.0f;

private:
    Engine();
    float nextNoise() noexcept { return noise[noiseCounter++]; }
    void buildTables (float r2) noexcept;
    void lookUp (Oscillator& o, int pitch) noexcept;
    void setupLfo (Voice& v) noexcept;
    void setupChorus() noexcept;
    void randomPhases (Oscillator& o) noexcept;
    void renderChunk (float* left, float* right, int n) noexcept;
    void chorusRead (float input, float& out) noexcept;
    void envelopeLive (int index) noexcept;

    std::uint32_t randomState = 1;
    std::vector<float> noise;
    std::uint16_t noiseCounter = 0;
    std::vector<std::int32_t> increments;
    std::vector<std::uint16_t> pitchMap;
    float tableRate = 0.0f;
    std::vector<float> halfCosine, sine, sine4, triangle;
    std::int32_t blockCounter = 0, chorusSeed = 0;
    float rate = 44100.0f, rateRatio = 1.0f, samplesPerMs = 44.1f;
    std::array<std::vector<float>, 3> waves;
    std::uint8_t oversampling = 0;

    std::array<OscillatorSettings, 3> osc {};
    std::int32_t lfoRate = 0, lfoDelay = 0, lfoOff = 1, lfoRetrigger = 0, lfoShape = 0;
    EnvelopeSettings ampSettings, filterSettings;
    std::uint8_t filterFollowsOwn = 1;
    std::int32_t cutoff = 0, envToCutoff = 0, lfoToCutoff = 0, emphasis = 0, highPass = 0, bandPass = 0;
    float keyTracking = 0.0f;
    std::int32_t filterOff = 0;

    std::array<double, numValues> values {};
    std::array<std::int32_t, numSwitches> switches {};
    std::int32_t pitchOffset = 2400;
    std::int32_t chorus = 0;
    std::int32_t sampleCounter = 0;

    std::vector<float> line;
    double position = 0.0, speed = 1.0, speedStep = 0.0;
    std::uint16_t writeIndex = 0;
    std::int32_t tail = 0, chorusLength = 0;
    std::vector<float> leftSum, rightSum;
};
} // namespace kelv::redizivo
