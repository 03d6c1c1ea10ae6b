#pragma once

#include "instruments/NoteGlide.h"
#include "instruments/drgen/vivurirer/VivuRirerState.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelv
{
/** One VivuRirer voice: up to eight table oscillators, noise, a four-stage low-pass and two
    envelopes. */
struct VivuRirerVoice
{
    double sampleRate = 44100.0;
    std::array<std::uint32_t, 8> phase {}, increment {};
    std::array<float, 8> gain {};
    std::int32_t oscCount = 0;
    const float* waveRow = nullptr;
    std::int32_t key = -1;
    float velocity = 0.0f;
    std::uint32_t age = 0;
    float glidePitch = 0.0f;
    std::array<double, 4> filterState {};
    std::array<double, 20> filterMatrix {}; // 4x4 state map, then the input column
    float filterEnvLevel = 0.0f, filterEnvTarget = 0.0f, filterEnvRate = 0.0f;
    float ampEnvLevel = 0.0f, ampEnvTarget = 0.0f, ampEnvRate = 0.0f;
    float dcState = 0.0f, drift = 0.0f;
    double notePitch = 0.0, frequency = 0.0;
    float gainTargetL = 0.0f, gainTargetR = 0.0f, gainL = -1.0f, gainR = -1.0f;
    bool releasing = true;
};

/** What the engine keeps per MIDI key for the notes the instrument opens. */
struct VivuRirerKey
{
    bool active = false, released = false;
    double level = 1.0, pan = 0.0, pitchCents = 0.0;
    NoteGlide glide; // pendingBend holds channel pitch changes not yet applied
    float basePitch = std::nanf (""), appliedPitchDelta = 0.0f;
};

/** The VivuRirer engine: 99 voices, a global LFO and the effect chain (distortion with
    decimator, delay, phaser, chorus). One thread at a time; buffers are sized by reset only. */
class VivuRirerEngine
{
public:
    static constexpr int maxVoiceCount = 99;

    VivuRirerEngine();

    void reset (double sampleRate, const float* params);
    void setParam (int index, float value) noexcept;
    void startNote (int key, double velocity, double level, double pan, double pitchCents) noexcept;
    void keyEvent (unsigned key, float velocity) noexcept;
    void updateKeyGains() noexcept;
    /** Accumulates the voices into left and right (zeroed by the caller), then runs the effects. */
    void render (float* left, float* right, int frames, double position) noexcept;
    void resetVoice (VivuRirerVoice& v, double rate) noexcept;

    bool glidePending = false;
    std::uint32_t noiseSeed = 0;
    VivuRirerWaveTable table;
    double sampleRate = 44100.0, tempo = 120.0, position = 0.0;
    bool lfoSynced = false;
    std::array<float, vivuRirerParamCount> params {};
    std::array<float, 128> keyVelocity {};
    std::int32_t lastKey = 0;
    std::uint32_t ageCounter = 1;
    std::array<float, 128> keyGainL {}, keyGainR {}, keyPitch {};
    float lfoValue = 0.0f;
    double lfoPhase = 0.0;
    std::int32_t tailCounter = -1, maxVoices = maxVoiceCount, voiceLimit = maxVoiceCount;
    std::vector<VivuRirerVoice> voices;

    bool polyMode = false, legatoMode = false;
    float transpose = 0.0f, slideFactor = 0.0f, modWheelAmount = 0.0f, oscMod = 0.0f, noiseLevel = 0.0f, cutoff = 0.0f, resonance = 0.0f,
          keyTracking = 0.0f, filterVelocity = 0.0f;
    std::int32_t modWheelDest = 0, oscKind = 0, lfoShape = 0, lfoDest = 0;
    float filterAttackRate = 0.0f, filterDecayRate = 0.0f, filterSustain = 0.0f, filterReleaseRate = 0.0f, filterEnvAmount = 0.0f,
          lfoAmount = 0.0f, ampAttackRate = 0.0f, ampDecayRate = 0.0f, ampSustain = 0.0f, ampReleaseRate = 0.0f;
    double lfoPeriodBeats = 1.0, delayBeats = 0.25;
    float phaserPeriodBeats = 1.0f;
    bool delayOn = false, chorusOn = false, phaserOn = false, delayRestart = true, chorusRestart = true, phaserRestart = true;

    // Effect state.
    std::int32_t holdCounter = 0;
    float heldL = 0.0f, heldR = 0.0f;
    std::vector<float> delayBuffer, chorusBuffer;
    std::int32_t delaySize = 0, chorusSize = 0, delayPos = 0, chorusPos = 0;
    float delayFilterState = 0.0f, chorusPhaseL = 0.62f, chorusPhaseR = 0.1f;
    std::array<float, 6> allpassL {}, allpassR {};
    float lastOutL = 0.0f, lastOutR = 0.0f, smoothedFreq = -1.0f, phaserPhase = 0.0f;

    std::array<VivuRirerKey, 128> keys {};
    bool panLaw = true, playing = false, playingChanged = false;

private:
    std::uint32_t nextNoise() noexcept;
    void setRate (double rate);
    void retrigger (VivuRirerVoice& v, int key) noexcept;
    void setUpBlock (VivuRirerVoice& v) noexcept;
    void processVoice (VivuRirerVoice& v, float* left, float* right, int frames) noexcept;
    void runEffects (float* left, float* right, int frames, double blockPosition) noexcept;
};
} // namespace kelv
