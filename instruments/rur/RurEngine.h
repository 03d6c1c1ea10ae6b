#pragma once

#include "instruments/rur/RurEffects.h"
#include "instruments/rur/RurState.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelv::rur
{
constexpr int maxVoices = 99;
constexpr int maxUnison = 16;
constexpr int subBlock = 512;

/** What one MIDI key is doing: its note values and its glide. */
struct KeyState
{
    std::uint8_t active = 0;
    double volume = 1.0, pan = 0.0, pitchCents = 0.0;
    std::uint8_t held = 0;
    float glideOffset = 0.0f, glideTarget = 0.0f, glideRemaining = 0.0f, glideStep = 0.0f;
    float pitchBase = 0.0f;
    float appliedOffset = 0.0f, pendingChange = 0.0f;
};

struct Voice
{
    std::uint8_t active = 0, released = 0, randomPhase = 0;
    int key = -1, note = 0;
    std::int64_t age = 0;
    float velocity = 0.0f, glidePitch = 0.0f;
    float level = 0.0f, target = 0.0f, rate = 0.0f, decayRate = 0.0f, sustain = 0.0f;
    struct ModEnvelope
    {
        float value = 0.0f, target = 0.0f, rate = 0.0f, decayRate = 0.0f;
    };
    std::array<ModEnvelope, 2> env {};
    float gain = -1.0f, gainTarget = 1.0f;
    std::array<float, 4> left {}, right {};
    float cutoffOffset = 0.0f, resonance = 0.0f;
    float env1Amount = 0.0f, env2Amount = 0.0f, lfo1Amount = 0.0f, lfo2Amount = 0.0f;
    float lastLfo1 = 0.0f, lastLfo2 = 0.0f;
    struct Copy
    {
        std::uint32_t osc1 = 0, syncMaster = 0, osc2 = 0, osc3 = 0;
        std::uint32_t inc1 = 0, incMaster = 0, inc2 = 0, inc3 = 0;
        float gain1L = 0, gain1R = 0, gain2L = 0, gain2R = 0, gain3L = 0, gain3R = 0, gainNL = 0, gainNR = 0;
    };
    std::array<Copy, maxUnison> copies {};
    std::array<int, 3> table { 511, 511, 511 };
};

/** The subtractive voice engine of a RUR channel: voices with unison wave-table oscillators and
    noise, envelopes, two LFOs, a ladder filter, key glides, the effect chain and a master gain.
    `reset` runs where the instrument is prepared; everything else on the render thread. */
class Engine
{
public:
    Engine();

    void reset (double sampleRate, bool effectsOn);
    /** Copies the parameters and points at three table sets that outlive their use here. */
    void setPatch (const std::array<float, paramCount>& params, const float* wave1, const float* wave2, const float* wave3) noexcept;
    void setParameter (int index, float value) noexcept { params[(size_t) index] = value; }
    void setTempo (float bpm) noexcept { tempo = bpm; }

    void startNote (int key, double velocityArg, double volume, double pan, double pitchCents) noexcept;
    void releaseKey (int key) noexcept;
    void render (float* left, float* right, int count, double positionBeats) noexcept;
    float param (int index) const noexcept;
    float raw (int index) const noexcept { return index >= 0 && index < paramCount ? params[(size_t) index] : 0.0f; }

    bool effectsStillSound() const noexcept { return effectsSounding; }
    bool anyVoiceActive() const noexcept;
    bool anyKeyActive() const noexcept;

    std::array<KeyState, 128> keys {};
    const Voice& voice (int index) const noexcept { return voices[(size_t) index]; }
    double rate() const noexcept { return sampleRate; }

private:
    void freeVoice (Voice& v) noexcept;
    void randomisePhases (Voice& v) noexcept;
    void releaseVoicesOf (int key) noexcept;
    int transposedNote (int key) const noexcept;
    void renderSubBlock (int n) noexcept;
    void updateEffectSettings() noexcept;
    void updateBlockSettings() noexcept;
    void updateVoiceBlock (Voice& v) noexcept;
    void renderVoice (Voice& v, int n) noexcept;
    void runEffects (int n, bool voiceActive) noexcept;
    void applyMaster (int n, bool voiceActive) noexcept;

    double sampleRate = 44100.0;
    std::array<float, paramCount> params {};
    std::array<const float*, 3> waves {};
    std::array<float, 128> keyVelocity {};
    mutable float modVelocity = 0.0f;
    float lastNote = -1.0f;
    std::int64_t noteCounter = 1;
    std::array<float, 2> lfoPhase {}, lfoIncrement {};
    float cutoffState = -1.0f, rawCutoff = 0.0f, oscModState = -1.0f, masterLeftState = -1.0f, masterRightState = -1.0f;
    int voiceLimit = maxVoices;
    float tempo = 140.0f;
    bool positionKnown = false;
    double positionBeats = 0.0;
    std::uint32_t noise = 0;
    std::vector<Voice> voices;
    std::vector<FxUnit> units;
    bool effectsOn = true, effectsSounding = false;

    int env1Target = 0, env2Target = 0, lfo1Target = 0, lfo2Target = 0, lfo1Shape = 0, lfo2Shape = 0;
    int unison = 1, filterType = 0, oscModMode = 0;
    std::uint32_t osc2PhaseOffset = 0;
    float w1 = 0, w2 = 0, w3 = 0, wNoise = 0, glideRate = 0, osc2Sign = 1.0f;

    using Scratch = std::array<float, subBlock>;
    Scratch cutoffSmooth {}, oscModSmooth {}, lfo1 {}, lfo2 {}, voiceGain {}, amp {}, cutoff {}, oscMod {};
    Scratch voiceLeft {}, voiceRight {}, mixLeft {}, mixRight {};
    std::array<float, 128> keyLeft {}, keyRight {}, keyPitch {};
};

/** The shared cutoff and feedback tables of the ladder filter. */
struct FilterTables
{
    std::vector<float> coef, feedback;
};
const FilterTables& filterTables();
} // namespace kelv::rur
