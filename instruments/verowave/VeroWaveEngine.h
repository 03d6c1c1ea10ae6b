#pragma once

#include "instruments/verowave/VeroWaveState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::dw
{
/** The running state of one LFO. */
struct LfoState
{
    float phase = 0.0f; // radians, 0..2pi
    float fade = 0.0f;
    float held = 0.0f;     // the random value of the current cycle
    float smoothed = 0.0f; // follows `held`

    /** This tick's value, then one step on. */
    float step (int shape, float phaseIncrement, float fadeIncrement, std::uint32_t& randomState) noexcept;
    void restart (const LfoSettings& settings) noexcept;
};

/** A saturating four-stage ladder whose per-sample step is precomputed as one affine map. */
class LadderFilter
{
public:
    void setCutoff (float hz, float resonance) noexcept;
    float process (int channel, float x) noexcept;

    double sampleRate = 44100.0;

private:
    double stages[2][4] {};
    double transition[4][4] {};
    double input[4] {};
    double dc = 0.0;
};

/** Eight band-pass formants that move between three vowels. */
class FormantFilter
{
public:
    /** Takes the rate, vowel position and formant shift of a control tick; the band
        coefficients change only when a band's frequency does. */
    void set (float rate, float vowelPosition, float formantShift) noexcept;
    void process (float& left, float& right) noexcept;

    float sampleRate = 44100.0f;
    float vowel = 0.0f;
    float shift = 0.0f;

private:
    float weight = 1.0f; // of the band sum: 1 - segment / 8

    struct Band
    {
        float hz = 0.0f, q = 0.0f, rate = 0.0f;
        float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    Band bands[8][2] {};
};

/** Per-voice renderer state that a note start clears. */
struct VoiceRender
{
    float glideKey = 0.0f;
    float randomValue = 0.0f, levelFollower = 0.0f;
    float cutoff1 = 0.0f, cutoff2 = 0.0f;
    float gainLeft = 0.0f, gainRight = 0.0f;
    float filterLimiter = 1.0f, phaserLimiter = 1.0f;
    float ringPhase = 0.0f, holdCounter = 0.0f, heldLeft = 0.0f, heldRight = 0.0f;
    float phaserPosition = 0.0f, ringMix = 0.0f, decimatorMix = 0.0f, crusherMix = 0.0f, phaserMix = 0.0f;
    float phaserStages[2][8] {};
    float phaserFeedback[2] {};
    std::uint64_t position = 0; // 32.32 frames
    std::uint64_t step = 0;     // 32.32 frames per output frame
    double stepRatio = 0.0;
    std::int32_t direction = 0; // 0 forward, 1 backward
    std::int32_t loopState = 0; // 0 not wrapped, 1 wrapped, 2 playing once
    std::int32_t loopStart = 0, loopEnd = 0, loopLength = 0, frameCount = 0;
    float ampLevel = 0.0f;
    std::int32_t envState[2] {};
    float envLevel[2] {};
    float biquad[2][2][2][4] {}; // filter, channel, section, (x1, x2, y1, y2)
};

struct Voice
{
    float pan = 0.0f, gain = 0.0f, pitchCents = 0.0f;
    std::int64_t noteId = 0;
    std::int32_t chokeGroup = 0, zoneIndex = -1, previousKey = 0, key = 0;
    std::uint8_t starting = 0, ended = 0, legato = 0;
    std::int32_t ampState = 0; // 0 free, 1 attack, 2 decay, 3 sustain, 4 release
    VoiceRender r;
    std::array<LfoState, 2> lfos {};     // run on between notes of the slot
    std::array<LadderFilter, 2> ladders; // kept between notes of the slot
    std::array<FormantFilter, 2> formants;

    bool sounding() const noexcept { return ampState > 0 || starting == 1; }
};

/** The sound engine of one VeroWave channel: a program copy, its zone samples and 256 voices.
    Everything but `loadProgram` runs on the channel's render thread and never allocates. */
class Engine
{
public:
    static constexpr int voiceCount = 256;
    static constexpr int tickFrames = 256;

    explicit Engine (std::uint32_t& randomState);

    void setSampleRate (double rate) noexcept;
    void setTempo (float bpm) noexcept { tempo = bpm; }
    /** Takes a program and its samples and frees every voice. Sizes the master effect lines the
        program switches on, so rendering never allocates. Not on the render thread. */
    void loadProgram (const Program& program, std::vector<std::shared_ptr<const ZoneSamples>> samples, std::array<std::uint8_t, 3> flags);

    void startNote (std::int64_t noteId, int key, int velocity, float gain, float pan, float pitchCents) noexcept;
    void releaseNote (std::int64_t noteId) noexcept;
    void updateNote (std::int64_t noteId, float gain, float pan, float pitchCents) noexcept;
    bool isSounding() const noexcept;
    /** True while a master effect of the program is on. */
    bool hasMasterEffects() const noexcept;

    /** Adds `frames` interleaved stereo frames into `output`. */
    void render (float* output, int frames) noexcept;

    Program program;
    std::vector<std::shared_ptr<const ZoneSamples>> zoneSamples;
    std::uint8_t fineControl = 0, squareLawVolume = 0, clampVelocityVolume = 0;
    float sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f, tempo = 120.0f;
    float smoothing = 0.0f, limiterAttack = 0.0f, limiterRelease = 0.0f, radiansPerSample = 0.0f;
    std::array<Voice, voiceCount> voices;
    std::int32_t lastKey = 0;
    std::array<std::int32_t, 128> heldVelocity {};
    std::array<std::int64_t, 128> noteIdOfKey {};
    struct KeyNote
    {
        float gain = 0.0f, pan = 0.0f, pitch = 0.0f;
    };
    std::array<KeyNote, 128> keyNotes {};
    std::array<std::int32_t, 100> lastPick {};

private:
    std::uint32_t* random;
    std::array<LfoState, 2> globalLfos {};
    float globalLfoOutput[2] {};

    // Master effect state.
    struct Delay
    {
        float history[2][2][4] {}; // channel, (high-pass, low-pass), (x1, x2, y1, y2)
        std::vector<float> lines[2];
        float time = 32768.0f, feedback = 0.5f;
        float lastOut[2] {};
        std::uint16_t write = 0;
    } delay;
    struct Chorus
    {
        std::vector<float> lines[2];
        float time[2] { 8192.0f, 8192.0f };
        float feedback = 0.5f;
        float phase = 0.0f;
        float lastOut[2] {};
        std::uint32_t write = 0;
    } chorus;
    struct Reverb
    {
        int lastSize = -1, lastRate = -1;
        int index[12] {}, used[12] {}, size[12] {};
        int taps[14] {};
        int preIndex = 0, preLength = 1, preSize = 0;
        std::vector<float> lines[12];
        std::vector<float> pre;
        float band = 0.0f, hpIn = 0.0f, hpOut = 0.0f, dampLeft = 0.0f, dampRight = 0.0f;
    } reverb;

    float scratchLeft[tickFrames] {}, scratchRight[tickFrames] {};
    float bus[8][tickFrames] {}; // main, delay, chorus, reverb send (left, right each)

    float draw() noexcept;
    void releaseVoice (Voice& v) noexcept;
    void startVoice (Voice& v, int zone, int key, bool legato, std::int64_t noteId, float gain, float pan, float pitch) noexcept;
    void renderTick (int n) noexcept;
    void renderVoice (Voice& v, int n, float controlRate) noexcept;
    void modulate (Voice& v, const Zone& zone, float controlRate, int frames, float* d, bool& readsFollower) noexcept;
    int playSample (Voice& v, const Zone& zone, const ZoneSamples* sample, int channels, int n) noexcept;
    void runFilters (Voice& v, const Zone& zone, const float* d, float controlRate, int n) noexcept;
    void runEffects (Voice& v, const Zone& zone, const float* d, int n) noexcept;
    void runDelay (int n) noexcept;
    void runChorus (int n) noexcept;
    void runReverb (int n) noexcept;
    void sizeReverb (int rate) noexcept;
};

/** Owns an engine and the random state it draws from. */
class EngineHandle
{
public:
    EngineHandle();
    EngineHandle (const EngineHandle&) = delete;
    EngineHandle& operator= (const EngineHandle&) = delete;

    std::uint32_t randomState = 1;
    std::unique_ptr<Engine> engine;
};

/** The time law of every time value: x in 0..1 means 10 x^4 + 0.001 seconds; the increment of
    a level running 0..1 in that time at `rate` steps a second. */
inline float timeLawIncrement (float x, float rate) noexcept
{
    if (! (x > 0.0f))
        return 1.0f;
    return 1.0f / (10.0f * x * x * x * x * rate + 0.001f * rate);
}

/** Cutoff values 0..1 in hertz (a key number 0..127, key 60 at 440 Hz). */
float cutoffHz (float x) noexcept;
} // namespace kelv::dw
