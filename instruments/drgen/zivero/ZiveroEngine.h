#pragma once

// The Zivero sound engine: eight analogue-style voices (band-limited oscillators, a saturating
// ladder, two envelopes, two LFOs, glide, arpeggiator) and the output chain. Built and configured
// on the message thread; `renderBlock` and the note entries run on the audio thread, allocation-free.
#include "instruments/drgen/zivero/ZiveroEffects.h"
#include "instruments/drgen/zivero/ZiveroParams.h"
#include "instruments/drgen/zivero/ZiveroTables.h"

#include <array>
#include <cstdint>
#include <memory>

namespace kelv
{
struct ZiveroPreset;

struct ZiveroOscillator
{
    float subFlip = 0.495f, pulseFlip = 0.458f, saw = 1.0f, pulse = 0.0f, subLevel = 0.0f;
    float output = 0.0f;
    double increment = 0.0, phase = 0.0;
    float latchedSaw = 1.0f, latchedPulse = 0.0f;
    float stepOffset = 0.0f;
    float leak = 0.999f, integrator = 0.0f;
    int ringIndex = 0;
    float ring[16] {};
    bool pulseFell = false, subFlipped = false;
    float subSign = 1.0f;
    ZiveroOscillator* slave = nullptr;
    bool syncEnabled = false, syncPending = false;
    float syncFraction = 0.0f;
    float plain = 0.0f;

    void step (const float* steps) noexcept;

private:
    void addCorrection (const float* steps, float height, float fraction) noexcept;
    void crossings (const float* steps, float x, double& p, double d) noexcept;
};

struct ZiveroEnvelope
{
    float value = 0.0f, accumulator = 0.0f, attack = 0.0f, decay = 0.0f, sustain = 0.0f, oneMinusSustain = 1.0f, release = 0.0f;
    int stage = 2;
    void step() noexcept;
};

struct ZiveroVoice
{
    std::array<float, ziveroSlotCount> params {};
    ZiveroOscillator dco1, dco2;
    float pwAmount1 = 0.0f, pwAmount2 = 0.0f;
    int pwSource1 = 1, pwSource2 = 1;
    int key = -1;
    int sinceStart = 0;
    float active = 0.0f;
    ZiveroEnvelope env1, env2;
    float dco1Lfo1 = 0.0f, dco1Lfo2 = 0.0f, dco1Env2 = 0.0f, dco2Lfo1 = 0.0f, dco2Lfo2 = 0.0f, dco2Env2 = 0.0f;
    float level1 = 1.0f, level2 = 1.0f, noiseLevel = 0.01f, am = 0.0f;
    float crossTo2 = 0.0f, crossTo1 = 0.0f;
    int crossShape12 = 0, crossShape21 = 0, filterFmShape = 0;
    bool dco2On = false;
    float dco2Offset = 0.0f;
    float cutoffBase = 20000.0f, resonance = 0.0f, envAmount = 0.0f, envPolarity = 1.0f, vcfLfo1 = 0.0f, vcfLfo2 = 0.0f, filterFm = 0.0f;
    int slope = 3, vcaSource = 0;
    bool vcaSmooth = false;
    float octaveOffset = 0.0f, pitchOffset1 = 0.0f, pitchOffset2 = 0.0f;
    float keyPitch = 0.0f; // per-key pitch offset from the instrument, octaves
    double glideTarget = 0.0, glideCurrent = 0.0;
    float glideK = 1.0f, glideS = 1.0f;
    bool glideLinear = false;
    float gain = 1.0f, envGain = 1.0256411f, gateTarget = 0.0f, gate = 0.0f, gateCoef = 0.0f, amplitude = 0.0f, ampCoef = 0.0f;
    float panTargetL = 1.0f, panTargetR = 1.0f, panL = 1.0f, panR = 1.0f, panCoef = 0.0f;
    bool panJump = true;
    float velocity = 0.0f, keyNorm = 0.0f, keyBipolar = -0.5f, alternating = 1.0f, random = 0.0f, releaseVelocity = 0.0f;
    bool released = false;
    float noteX = 0.0f, noteY = 0.0f, xBipolar = 0.0f, yBipolar = 0.0f;
    int msCounter = 0, msPeriod = 44;
    double fs = 44100.0, halfPeriod = 1.0 / 88200.0;
    float fsf = 44100.0f;
    float leakCeiling = 0.99f;
    int noiseIndex = 0;
    float noise = 0.0f;
    float cutoffHz = 1000.0f;
    float amounts[8] {};

    void applyParameter (int index, float x, bool extended) noexcept;
    void updateGlideCoefficients (bool extended) noexcept;
};

struct LadderLane
{
    float G = 1.0f, a = 0.0f, a4 = 0.0f, k = 0.0f, q = 1.0f, D = 1.0f;
    float s[4] {};
};

class ZiveroEngine
{
public:
    ZiveroEngine();

    void prepare (double sampleRate, bool keepParameters);
    void reset();

    /** Classic model. */
    void setParameter (int index, float value, bool force);
    /** Extended model. */
    void setExtendedParameter (int index, float value);
    void applyExtendedParameter (int index, float value);

    void noteOn (int key, int midiVelocity);
    void noteOffArp (int key, int releaseVelocity) noexcept;
    void removeHeld (int key) noexcept;

    void renderBlock (float* left, float* right, int n) noexcept;

    bool isIdle() const noexcept;

    // Set up by applyZiveroPreset and the instrument.
    std::shared_ptr<const Tables> tables;
    bool extended = false;
    std::array<std::pair<int, int>, 8> routing {};
    bool rebuildRoutes = false;
    std::array<float, ziveroSlotCount> target {}, applied {}, host {};
    bool parametersLive = false;
    bool holdFresh = false;
    bool holdLatch = false;
    double tempo = 125.0, position = 0.0, time = 0.0;
    bool transportRunning = false;
    float channelGain[2] { 6.309f, 6.309f }, channelTarget[2] { 6.309f, 6.309f };
    float volumeValue = 1.0f, panValue = 0.5f;
    std::array<ZiveroVoice, 8> voices;

    struct Arp
    {
        std::pair<int, int> played[128], reversed[128], ascending[128], descending[128];
        int count = 0; // every list holds the same keys
        int mode = 0, range = 1, direction = 1, step = -1, octave = 0;
        std::uint32_t seed = 1793462892u;
        bool on = false, sync = false, running = false, ready = true, alignToGrid = false;
        int restart = 0, sounding = -1, lastKey = -1, lastOctave = -1;
        double stepLength = 0.811, gate = 1.0, gateLength = 0.811;
        double lastClock = 0.0, lastDelta = 0.0, accumulated = 0.0, nextStep = 0.0;
    } arp;
    int heldCount = 0;
    std::pair<int, int> held[128];

private:
    friend void applyZiveroPreset (ZiveroEngine&, const ZiveroPreset&, std::shared_ptr<const Tables>, double);
    void applyEngineParameter (int index, float x);
    void applyToVoices (int index, float x);
    void setArpRate();
    void triggerNote (int key, int velocity) noexcept;
    void startVoice (int voice, int fromKey, int key, float velocity, bool retrigger, bool jumpPan) noexcept;
    void releaseKey (int key, int releaseVelocity) noexcept;
    void releaseVoice (ZiveroVoice& v, float releaseVelocity) noexcept;
    void arpAddKey (int key, int velocity, bool restart, int restartMode) noexcept;
    void arpRemoveKey (int key) noexcept;
    void arpClear() noexcept;
    void arpClock() noexcept;
    int arpChooseKey (int& velocity) noexcept;
    void restartLfos() noexcept;
    void lfoStep() noexcept;
    void voiceControl (ZiveroVoice& v) noexcept;
    void refreshClassicCutoff (ZiveroVoice& v) noexcept;
    void evaluateGlobalModulation() noexcept;
    void evaluateVoiceModulation (ZiveroVoice& v) noexcept;
    float sourceValue (const ZiveroVoice* v, int source) const noexcept;
    void buildRoutes() noexcept;
    void ladder (int first, int count) noexcept;
    int modSourceVoice() const noexcept;
    bool isGlobalTarget (int index) const noexcept;
    bool isModulated (int index) const noexcept;
    float shapeOf (const ZiveroVoice& v, const ZiveroOscillator& o, int shape) const noexcept;

    double fs = 44100.0;
    float fsf = 44100.0f, inverseFs = 1.0f / 44100.0f;
    int noteStack[128] {};
    int stackCount = 0;
    int lastTriggered = -1;
    float noteSign = 1.0f;
    std::uint32_t noteSeed = 77784u;
    bool keepPosition = true;

    struct Lfo
    {
        double phase = 0.0, increment = 0.0, cyclesPerBeat = 1.0, lastPosition = 0.0;
        bool sync = false, wrapped = false, retrigger = false, triggerMode = false;
        float ramp = 1.0f, rampStep = 1.0f, gate = 1.0f;
        int shape = 0;
        std::uint32_t seed = 55555u;
        float output = 0.0f, randomStart = 0.0f, slope = 0.0f;
        float tri = 0.0f, shapeValue = 0.0f, unipolar = 0.5f, delayed = 0.0f;
        float delayedTri = 0.0f, delayedUni = 0.0f;
    } lfo1, lfo2;
    float lfoTrigger = 0.0f;

    bool hpfOn = true;
    float hpB0 = 1.0f, hpB1 = -1.0f, hpFeedback = 1.0f, hpX[2] {}, hpY[2] {};
    float volumeTarget[2] {}, volumeGain[2] {}, volumeCoef = 0.0f;

    LadderLane lanes[8];
    float laneInput[8] {}, laneOutput[8] {};
    float cutoffLimit = 44055.9f, piOverTwoFs = 0.0f;
    float decimator[2][2][6][4] {}; // channel, branch, section, (x1, x2, y1, y2)
    float branchBPrevious[2] {};

    ZiveroChorus chorus;
    ZiveroSaturator saturator;
    std::unique_ptr<ZiveroEq> eq;
    std::unique_ptr<ZiveroDelay> delay;
    std::unique_ptr<VorixChorus> vorix;
    std::unique_ptr<ZiveroReverb> reverb;
    bool clearReverb = false;
    float engineAmounts[8] {};
    int modPeriod = 44, modCounter = 0;

    struct Route
    {
        int target = -1, count = 0;
        int source[8] {}, slot[8] {};
    };
    Route globalRoutes[8], voiceRoutes[8];
    int globalRouteCount = 0, voiceRouteCount = 0;
};

void applyZiveroPreset (ZiveroEngine& engine, const ZiveroPreset& preset, std::shared_ptr<const Tables> tables, double sampleRate);
} // namespace kelv
