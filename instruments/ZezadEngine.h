#pragma once

#include "instruments/ZezadEffects.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelv::zezad
{
/** The Zezad synthesiser: 128 key records, 24 voices at six times the sample rate (saw wave table,
    sub oscillator, hard sync, noise, four-pole ladder, two envelopes), a global LFO, velocity
    modulation slots, an arpeggiator, the output stage and four effects. Runs only on the thread
    that renders the channel; allocates nothing after `setSampleRate`. */
class ZezadEngine
{
public:
    static constexpr int maxVoices = 24;

    struct KeyRecord
    {
        bool active = false;
        double gain = 0.0, pan = 0.0, cents = 0.0;
        float slide = 0.0f, slideTarget = 0.0f, slideRemaining = 0.0f, slideStep = 0.0f;
        float pitchReference = NAN, pitchApplied = 0.0f, pitchPending = 0.0f;
    };

    struct Envelope
    {
        float value = 0, target = 0, rate = 0, attack = 0.001f, decay = 0.001f, sustain = 0, release = 0.01f;
    };

    struct Voice
    {
        std::int32_t key = -1, unisonIndex = 0, unisonCount = 1;
        float velocity = 0, glideRate = 0, glidePitch = 48;
        bool released = false;
        std::uint32_t serial = 0;
        double releaseClock = -1.0, noteClock = 0.0;
        std::uint32_t phase = 0, subPhase = 0, syncPhase = 0;
        std::int32_t phaseStep = 0, subStep = 0, syncStep = 0;
        std::uint32_t subOffset = 0;
        float gainLeft = 0, gainRight = 0, targetLeft = 0, targetRight = 0;
        float s1 = 0, s2 = 0, s3 = 0, s4 = 0, s4Previous = 0, feedbackPrevious = 0;
        float cutoffCoef = 0, cutoffTarget = 0, resonance = 0, envCutoff = 0, noiseLevel = 0;
        Envelope amp, filterEnv;
        float driftTarget = 0, drift = 0;
        std::int32_t driftCounter = 0;
        float subGain = 0;
    };

    ZezadEngine();

    int setup (const std::vector<std::uint8_t>& state, const std::vector<float>& wave, double sampleRate, int monoLimit);
    void setSampleRate (double rate);
    void setParam (int index, float value) noexcept;
    void noteOn (int key, double velocity, double gain, double pan, double cents) noexcept;
    void releaseKey (int key) noexcept;
    void render (float* left, float* right, int n) noexcept;

    /** True while a voice, the arpeggiator or an awake effect may still sound. */
    bool mightSound() const noexcept;

    std::array<KeyRecord, 128> keys {};
    std::array<float, 96> raw {};
    double tempo = 120.0;

    int voiceCount() const noexcept;
    float heldVelocityOf (int key) const noexcept { return heldVelocity[(size_t) key]; }

private:
    void voiceNote (int key, float velocity) noexcept;
    void releaseFromList (int key) noexcept;
    void releaseAllKeys() noexcept;
    void rebuildArpList() noexcept;
    void arpReset() noexcept;
    void arpStep() noexcept;
    void renderChunk (int q) noexcept;
    void updateVoice (Voice& v, int m) noexcept;
    void freeVoice (Voice& v) noexcept;
    float draw (std::uint32_t& state) noexcept;
    std::uint32_t randomPhase() noexcept;
    void recomputePitchOffset() noexcept;

    double sampleRate = 44100.0;
    std::uint32_t dspRandom = 0x1234567u, allocRandom = 0x7654321u;

    // Working values.
    float level = 0, balance = 0.5f;
    float ampAttack = 0.001f, ampDecay = 50, ampSustain = 1, ampRelease = 0.02f;
    float transpose = -12, fineTune = 0, totalPitch = -12;
    bool mono = false, glideConstantTime = false, glideFromLast = false, octaver = false, unisonRetrig = false;
    float glideTime = 0.0001f;
    int unisonVoices = 1;
    float unisonSpread = 0.125f, unisonPan = 0;
    float subPhase = 1, subRatio = 1, subLevel = 0, subDetune = 0;
    bool subRetrig = false, subPulse = false;
    float subSign = 1;
    float syncRatio = 0;
    bool syncOn = false;
    float noise = 0, cutoff = 1, resonance = 0, keyTracking = 0, velocityTracking = 0;
    int filterMode = 0;
    float egfAttack = 0.001f, egfDecay = 50, egfSustain = 1, egfRelease = 50, egfAmount = 0;
    int egfDestination = 0;
    int lfoShape = 0;
    float lfoSpeed = 1.25f;
    int lfoCycle = 1;
    bool lfoSync = false, lfoRetrig = false, lfoInvert = false;
    float lfoAttack = 0.01f, lfoRelease = 20.01f, lfoAmount = 0;
    int lfoDestination = 0;
    bool chorusOn = false, phaserOn = false, delayOn = false, reverbOn = false;
    bool arpOn = false;
    int arpMode = 0, arpRange = 2;
    float arpStepLength = 1;
    int voiceLimit = 24, channelLimit = 24;
    std::int32_t bendRange = 2;
    std::array<float, 6> modAmount {};
    std::array<std::int32_t, 6> modDestination {}, modSource {};

    std::array<float, 128> heldVelocity {};
    std::array<std::int32_t, 128> heldLevel {};
    std::array<float, 128> keyLeft {}, keyRight {}, keyPitch {};
    std::array<Voice, maxVoices> voices {};
    std::uint32_t serialCounter = 0;
    int lastKey = -1;
    float noteVelocity = 0;

    double lfoPhase = 0;
    float lfoValue = 0, holdValue = 0;
    std::array<float, 4> tapWeights { 1, 0, 0, 0 }, tapTargets { 1, 0.000001f, 0.000001f, 0.000001f };
    int controlLength = 46;
    float coefLimit = 0;
    double decimB0 = 0, decimA1 = 0, decimA2 = 0;
    double decimState[2][4] {};
    double dcC0 = 0, dcA1 = 0, dcA2 = 0;
    double dcState[2][4] {};
    float outLeft = 0, outRight = 0;

    std::vector<float> wave, pulse;

    std::array<int, 128> arpKeys {};
    std::array<float, 128> arpVelocities {};
    int arpCount = 0, arpIndex = -2, arpDirection = 1;
    double arpPhase = 0;
    bool arpPending = true, arpEmpty = true;
    int arpNote = -1;

    std::array<float, 384> work[2];
    std::array<float, 64> chunk[2];

    Chorus chorus;
    Phaser phaser;
    Delay delay;
    PlateReverb reverb;
    std::int64_t quietCount = 0;
    bool asleep = false;
    bool effectsPrepared = false;
};
} // namespace kelv::zezad
