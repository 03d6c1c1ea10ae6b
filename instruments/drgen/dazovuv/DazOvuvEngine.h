#pragma once

#include "instruments/drgen/dazovuv/DazOvuvEffects.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The DazOvuv sound engine: two oscillators and noise per voice through a four-stage filter at
// eight times the sample rate, per-block modulation, unison, mono/legato with glide, an
// arpeggiator, a trance gate, a high shelf, a chorus and a stereo delay. Built and loaded off the
// audio thread (create, loadState); everything else runs on the audio thread without allocating.
namespace kelv
{
struct DazOvuvRandom
{
    std::uint32_t x;
    double next() noexcept
    {
        x = x * 196314165u + 907633515u;
        return x * (1.0 / 4294967296.0);
    }
    /** The state n steps further on. */
    static std::uint32_t skip (std::uint32_t state, std::uint32_t n) noexcept;
};

struct DazOvuvEnvelope
{
    double internalRate = 352800.0, peak = 1.0, end = 0.0, start = 0.0;
    double attackRate = 0.0, decayRate = 0.0, sustain = 0.0, releaseRate = 0.0;
    int stage = 3;
    double position = 0.0, output = 0.0, releaseLevel = 0.0;
    double attackCurve = 0.0, decayCurve = 0.0, releaseCurve = 0.0;
    bool finished = true;

    float advance (int m) noexcept;
};

struct DazOvuvLfo
{
    double rate = 1.0, phase = 0.0, randomValue = 0.0, syncLength = -1.0;
    int shape = 2;
    bool retrigger = false;
};

struct DazOvuvVoice
{
    int key = -1, unisonIndex = 0, unisonCount = 1;
    float randomDetune = 0.0f, velocity = 0.0f, glideRate = 0.0f, glideKey = 48.0f;
    bool released = false;
    int serial = 0;
    float phaseA = 0, phaseA2 = 0, phaseB = 0, phaseB2 = 0, incA = 0, incB = 0;
    float levelA = 0, levelAStep = 0, levelB = 0, levelBStep = 0, noiseLevel = 0, noiseStep = 0;
    float stageIn[4] {}, stageOut[4] {};
    float g = 0, h = 0, k = 0, w4 = 1, w3 = 0, wIn = 0;
    DazOvuvEnvelope amp, mod;
    float gainL = 0, gainLStep = 0, gainR = 0, gainRStep = 0, smoothL = 0, smoothR = 0;
    float dc = 0;
    DazOvuvLfo lfo;
    DazOvuvRandom noise { 0 }; // this block's part of the shared noise sequence
};

struct DazOvuvNoteSlot
{
    bool active = false;
    double volume = 1.0, pan = 0.0, pitch = 0.0;
    bool released = false;
    float slideCurrent = 0, slideTarget = 0, slideRemaining = 0, slideStep = 0;
    float pitchBase = 0, appliedChange = 0, pendingChange = 0;
};

/** The values the parameters set (their raw meaning is in the state's parameter table). */
struct DazOvuvSettings
{
    float shapeA = 0, shapeB = 0, pulseWidthA = 1, pulseWidthB = 1;
    bool sync = false, ring = false;
    int semitonesB = 0;
    float detuneB = 0, balance = 0, noise = 0;
    float modEnvAmount = 0, modAttack = 0.005f, modDecay = 50, modSustain = 1, modRelease = 50;
    float gain = 1, fine = 0, transposeSemitones = 0, cutoff = 1, resonance = 0, keyTracking = 0, velocityTracking = 0;
    float ampAttack = 0.001f, ampDecay = 20, ampSustain = 1, ampRelease = 0.015f;
    float lfoAmount = 0;
    float unisonDetune = 0.15f, unisonPan = 0;
    float wheelAmount = 0;
    bool mono = false, octaver = false;
    float glideTime = 0.0001f;
    int glideFlags = 0;
    int modEnvDestination = 0, filterMode = 0, lfoDestination = 0, wheelDestination = 0;
    int unisonCount = 1, polyphony = 13, bendRange = 1;
    float wheel = 0, bend = 0;
};

/** The eight settings that move smoothly from block to block. */
struct DazOvuvSmoothed
{
    float pulseWidthA = 1, pulseWidthB = 1, balance = 0, noise = 0, lfoAmount = 0, modEnvAmount = 0, wheelAmount = 0, cutoff = 1;
};

struct DazOvuvGate
{
    float mix = 0, smoothing = 0.0101f;
    float steps[16] {};
    float gain = 1;
    double stepLength = 0.5, phase = 0;
    int step = 0;
};

struct DazOvuvArpeggiator
{
    bool on = false, idle = true;
    int direction = 0, octaves = 1;
    std::array<int, 128> keys {};
    std::array<float, 128> velocities {};
    int length = 0, position = -2;
    bool upward = true;
    double stepLength = 1.0, phase = 0.0;
    bool stepPending = true;
    std::array<int, 8> sounding {};
};

class DazOvuvEngine
{
public:
    static constexpr int numVoices = 1025;
    static constexpr int maxBlock = 64;
    static constexpr int oversampling = 8;

    static std::unique_ptr<DazOvuvEngine> create();

    void loadState (const std::vector<std::uint8_t>& drState, double sampleRate, int voiceLimit);
    void setSampleRate (double rate);
    void setParameter (int index, float value) noexcept;
    float rawParameter (int index) const noexcept { return index >= 0 && index < 160 ? raw[(size_t) index] : 0.0f; }

    void noteOn (int key, double velocity, double volume, double pan, double pitchCents) noexcept;
    /** Ends a key: the arpeggiator's list loses it when that is on, else its voices release. */
    void releaseKey (int key) noexcept;
    void render (float* left, float* right, int n, double positionBeats) noexcept;

    void setTempo (double bpm) noexcept { tempo = bpm; }
    double sampleRate() const noexcept { return rate; }

    // Read by the instrument.
    DazOvuvNoteSlot& slot (int key) noexcept { return slots[(size_t) key]; }
    void setSlidesActive() noexcept { slidesActive = true; }
    bool anyVoiceSounding() const noexcept;
    bool arpeggiatorBusy() const noexcept { return arp.on && ! arp.idle; }
    bool effectTailRunning() const noexcept { return (chorus.on || delay.on) && silence < 2.0 * rate + 64.0; }
    bool anySlotActive() const noexcept;
    const DazOvuvSettings& currentSettings() const noexcept { return settings; }
    const DazOvuvVoice& voice (int i) const noexcept { return voices[(size_t) i]; }
    int voiceLimitValue() const noexcept { return voiceLimit; }

private:
    DazOvuvEngine();

    void voiceNote (int key, float velocity) noexcept;
    void startVoice (DazOvuvVoice& v) noexcept;
    void releaseVoice (DazOvuvVoice& v) noexcept;
    void freeVoice (DazOvuvVoice& v) noexcept;
    int nearestHeldKey (int key) const noexcept;
    void releaseAllKeys() noexcept;
    void setMono (bool on) noexcept;
    void setArpeggiator (bool on, int direction) noexcept;
    void rebuildArpeggio() noexcept;
    void stopArpNotes() noexcept;
    void resetArpeggiator() noexcept;
    void arpClock (int n) noexcept;
    void updateKeyTables() noexcept;
    void advanceSlides (int n) noexcept;
    void prepareVoiceBlock (DazOvuvVoice& v, int m) noexcept;
    void runVoice (DazOvuvVoice& v, int m) noexcept;
    void rebuildVoiceLists() noexcept;
    void advanceLfo (DazOvuvLfo& lfo, double samples, double samplesRate) noexcept;
    double lfoValue (DazOvuvLfo& lfo, bool wrapped) noexcept;
    void startGateBlock (bool voicesSounding) noexcept;
    void runGate (float* left, float* right, int count) noexcept;
    void startBlock() noexcept;
    void endBlock() noexcept;

    DazOvuvRandom randomA { 22222 }, randomB { 2222 }, randomC { 2222 };
    std::vector<DazOvuvVoice> voices;
    std::vector<int> soundingVoices; // rebuilt when voices start or end
    bool voicesChanged = true;

    double rate = 44100.0, internalRate = 352800.0, tempo = 120.0;
    float gainSmoothing = 0.0f;
    std::array<float, 128> keyGainL {}, keyGainR {}, keyPitch {}, keyCutoff {}, keyResonance {};

    DazOvuvSettings settings;
    DazOvuvSmoothed smoothed;
    std::array<float, 160> raw {};
    DazOvuvLfo lfo;
    int voiceLimit = 64;

    std::array<DazOvuvNoteSlot, 128> slots {};
    std::array<int, 128> heldVelocity {};
    std::array<float, 128> arpVelocity {};
    int lastKey = -1, serialCounter = 0;

    DazOvuvArpeggiator arp;
    bool slidesActive = false;
    double silence = 0.0;

    // Signal path.
    std::array<float, maxBlock * oversampling> mixL {}, mixR {};
    std::array<float, maxBlock> blockL {}, blockR {};
    float decB0 = 0, decA1 = 0, decA2 = 0;
    float decState[2][4] {};
    DazOvuvGate gate;
    double position = 0.0;
    bool positionValid = false;
    DazOvuvShelfEq shelf[2];
    DazOvuvChorus chorus;
    DazOvuvDelay delay;
    float outputTarget = 0.5f, outputGain = 0.5f;
    int blockFill = 0; // samples of the current 64-sample block already rendered
    std::array<int, numVoices> blockVoices {}; // the voices this block renders, fixed at its start
    int blockVoiceCount = 0;
    bool blockSounding = false;
    float blockLoudest = 0.0f;
};
} // namespace kelv
