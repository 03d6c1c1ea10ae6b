#pragma once

// The running state of one Vayler sound: parameters, the event ring the instrument fills, six
// plucked strings, the play modes, and the amplifier, cabinet and effects behind them.
#include "instruments/vayler/VaylerBlocks.h"
#include "instruments/vayler/VaylerDllData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::vayler
{
struct EngineEvent
{
    std::int32_t offset = 0;
    std::int32_t kind = 0; // 1 controller, 2 note on, 4 note off, 8 ignored
    std::int32_t key = 0;
    std::int32_t stringOffset = 0;
    std::int32_t controller = 0; // 1 modulation, 7 volume, 11 expression, 64 sustain, 133 pitch bend
    std::int32_t value = 0;
    float normalized = 0.0f;
};
static_assert (sizeof (EngineEvent) == 28);

enum EventKind
{
    controllerEvent = 1,
    noteOnEvent = 2,
    noteOffEvent = 4,
    ignoredEvent = 8
};

struct StringVoice
{
    std::uint8_t pick = 0;
    float pickStep = 0, pickGain = 0;
    float key = 0, velocity = 0, heldVelocity = 0;
    std::int8_t stringOffset = 0;
    std::uint8_t keyDown = 0;
    float level = 0, phase = 0, releaseFrom = 0, gate = 0;
    std::uint8_t envState = 0; // 0 idle, 1 release, 2 finished, 3 decay, 4 attack
    float excitationLevel = 0, envOut = 0;
    std::uint32_t writeA = 0, writeB = 0;
    std::vector<float> lineA, pickupLine, lineB;
    float lowpassA = 0, lowpassB = 0, fretLowpass = 0;
    float sinceRelease = 0, pickPos = 0;
    std::int32_t age = 0;
    float history[4] {};
    float resamplePhase = 0;
    std::int32_t startDelay = 0;
};

/** The fret ratio of a 0..128 position of the pitch wheel (semitone steps, one octave each way). */
float fretRatio (int position) noexcept;

/** One string's settings for the stretch up to the next control tick. */
struct StringRun
{
    int index = 0, type = 0, d1 = 0, d2 = 0;
    float target = 0, kd = 0, fret = 0, lenA = 2, lenB = 2, c2 = 0, gv = 0, g = 0, tone = 1, clip = 1, gb = 1, bf = 0, A = 0;
    float wNear = 0, wFar = 0, pos = 0, feedback = 0;
    bool pickRunning = true;
    const std::vector<std::int16_t>* pick = nullptr;
};

class Engine
{
public:
    explicit Engine (std::shared_ptr<const DllData> tables);

    void reset() noexcept;
    /** Adds n samples into both buffers. */
    void render (float* left, float* right, int n) noexcept;
    void startNote (int key, float velocity, int stringOffset, int delayTicks) noexcept;
    void releaseKey (int key, bool honourHold) noexcept;
    void cutKey (int key) noexcept;

    /** Writes an event into the ring; when it is full the oldest waiting event is overwritten. */
    void queue (const EngineEvent& e) noexcept;
    void queueController (int controller, int value, float normalized) noexcept;

    void setSampleRate (float rate) noexcept;
    void renderStrings (float* mono, int count) noexcept;
    void renderOutput (float* left, float* right, int count) noexcept;

    double hostTempo = 120.0;
    float pitchRatio = 1.0f, lastPitchRatio = 0.0f, bend = 0.0f;
    float fretNoiseLevel = 0.0f, fretNoisePhase = 0.0f;
    float pickupSpacing[128] {};
    std::shared_ptr<const DllData> tables;
    float params[28] {};
    std::int32_t holdFlags = 0, lastHold = 1;
    float sampleRate = 44100.0f, rateRatio = 1.0f, invSampleRate = 1.0f / 44100.0f, invBaseRate = 1.0f / 44100.0f;
    float tempo = 120.0f, volume = 1.0f, expression = 1.0f;
    std::int32_t silentBlocks = 5, lastMode = -1;
    std::int16_t lastNote = 0, stringsActive = 1;
    std::uint8_t pickRunning = 0;
    float holdLevel = 0.0f;
    float centTable[255] {};
    float rateMultipliers[4] = { 0.25f, 0.5f, 1.0f, 2.0f };
    std::vector<float> feedbackRing;
    std::vector<float> fxLine[5];
    std::uint32_t fxWrite = 0, tapWriteB = 0, tapWriteC = 0, cabinetWrite = 0, feedbackWrite = 221, sampleCounter = 0;
    std::array<StringVoice, 6> voices;
    float bodyLow[6] {}, bodyBand[6] {}, bodyHigh[6] {};
    ShelfBlock shelf;

    // the amplifier, cabinet and effects
    BiquadBank eqBank;
    float ampState[4] {};
    float dcBlock = 0.0f;
    float fuzzState[3][3] {};
    LadderState cabinetLadder, wahLadder, harmonizerLadder;
    float resonatorLow = 0, resonatorHigh = 0, resonatorBand = 0;
    FrequencyShifter shifter;
    float shiftPhase = 0, shiftFeedback = 0, tremoloPhase = 0, wahPhase = 0, ringPhase = 0, envFollow = 0;
    float octaveLast = 0, octaveSquare = 1, harmFast = 0, harmSlow = 0, harmDc = 0, harmSub = 0;
    float fxPhase = 0;
    float formantLow[3] {}, formantBand[3] {}, formantHigh[3] {};
    float fxFeedback[4] {};

    // control
    EngineEvent events[1024] {};
    std::int32_t writeIndex = 0, readIndex = 0, count = 0;
    float tickCountdown = 0.0f;
    std::int8_t soloKeys[128] {};
    std::int8_t soloMin = 0, soloMax = 0;
    std::int32_t soloCount = 0;
    std::int32_t sentParams[29] {};
    std::int32_t lastBend = 8192;
    std::int32_t strumCount = 0, blockCounter = 0;
    std::int32_t glideTargetKey = 0;
    float glideKey = 0.0f, glideSpeed = 0.0f;
    std::uint32_t noiseSeed = 1;
    bool pieceSounded = false; // some piece since the last tick had output (counts silence under hold)
    std::vector<float> blockLeft, blockRight;

private:
    void renderPiece (int pos, int n) noexcept;
    void dispatch (const EngineEvent& e) noexcept;
    void noteOnEventFor (int key, float velocity, int stringOffset) noexcept;
    void noteOffEventFor (int key, float velocity) noexcept;
    void setGlideSpeed (int towards, int mode) noexcept;
    void recomputeSoloRange() noexcept;
    void envelopeTick() noexcept;
    /** Once per control tick: the strum clock, string ages and the solo glide move on. */
    void advanceStringClocks() noexcept;
    bool setUpString (int s, int mode, StringRun& run) noexcept;
    float stringStep (StringRun& run, float rampStep) noexcept;
    void releaseAllStrings() noexcept;
    void cutAllStrings() noexcept;
    int chordRow (int key, int j) const noexcept;
};
} // namespace kelv::vayler
