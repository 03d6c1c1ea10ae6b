#pragma once

#include "fx/classic5/GozoBeatEnvelope.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace kelv::gozobeat
{
/** The signal processor of the Zivez Uziv. It records the input into a ring that holds more than
    two bars and plays it back through a read head whose distance behind the live signal follows
    the active time envelope (1 = live after 15 samples, 0 = two bars earlier); the active volume
    envelope then shapes the level. load, applyState and everything below it run on the audio
    thread after prepare and allocate nothing there; prepare and load allocate. */
class Engine
{
public:
    Engine();

    void load (const State& state, int ticksPerBeat);
    /** Takes changed envelopes and options without allocating; false keeps the old ones. */
    bool applyState (const State& newState) noexcept;
    void prepare (int sampleRate, int blockSize);

    void setTempo (float bpm) noexcept;
    void setParam (int index, int value) noexcept;
    void start (double position) noexcept;
    void stop() noexcept;
    void resync (double position) noexcept;
    bool isRunning() const noexcept { return running; }
    bool isLoaded() const noexcept { return loaded; }
    void process (float* left, float* right, int count, double position) noexcept;

    // Read-outs for tests and the editor's display.
    int activeSlot (int group) const noexcept { return runtimes[group & 1].active; }
    int switchTickOf (int group) const noexcept { return runtimes[group & 1].switchTick; }
    int holdTickValue() const noexcept { return holdTick; }
    int holdBitsValue() const noexcept { return holdBits; }
    bool isHolding() const noexcept { return holding; }
    int tapCount() const noexcept { return mainHead.taps; }
    double mainCutoff() const noexcept { return mainHead.cutoff; }
    double twoBarSamples() const noexcept { return twoBars; }
    int maxBlockSize() const noexcept { return maxBlock; }

    struct ReadHead
    {
        std::uint32_t readIndex = 0;
        int taps = 8;
        double windowStep = 0.0, windowCos2 = 0.0;
        double cutoff = 3.141592653589793, cutoffCos2 = -2.0;
        // Sines and cosines of one and two steps of the cutoff and of the window, kept for the
        // cutoff and tap count they were made for.
        long double trigCutoff = -1.0L, sinW = 0.0L, cosW = 1.0L, sin2W = 0.0L, cos2W = 1.0L;
        int trigTaps = 0;
        long double sinP = 0.0L, cosP = 1.0L, sin2P = 0.0L, cos2P = 1.0L;

        void setTaps (int n) noexcept;
    };

    /** Start values of the sine and cosine recurrences of one output sample: sin (cutoff * d) and
        cos (pi * d / taps) at the distances d = -f, -1 - f (backward) and 1 - f, 2 - f (forward). */
    struct KernelStart
    {
        double sinBack[2], sinFore[2], winBack[2], winFore[2];
    };
    static KernelStart kernelStart (double f, double cutoff, int taps) noexcept;
    /** The same from the head's cutoff and taps, by angle addition from its kept sines. */
    static KernelStart kernelStart (double f, ReadHead& head) noexcept;

private:
    struct Runtime
    {
        int active = -1;
        int requested = 0;
        int pending = 0;
        int switchTick = INT_MAX;
        Cursor cursor;
        double lead = 0.0;
    };

    static constexpr int holdNow = INT_MIN + 1;
    static constexpr int guardFrames = 16;
    static constexpr int dryDelay = 15;

    void renderBlock (float* left, float* right, int n) noexcept;
    void interpolate (ReadHead& head, const double* offsets, float* outLeft, float* outRight, int n, bool antiAlias) noexcept;
    void selectSlot (int group, int number, bool restart) noexcept;
    void updateBarLengths() noexcept;
    void placeReadHead() noexcept;
    void updateEnvelopeTimes() noexcept;
    void updateTension() noexcept;
    void clearRecorded() noexcept;
    void restartRun (bool clear) noexcept;
    int roundedPosition() const noexcept;
    int oneBar() const noexcept { return tickLengths[5]; }
    static int nextMultiple (int t, int length) noexcept;

    State state;
    bool loaded = false;
    int ticksPerBeat = 96;
    int sampleRate = 44100;
    int maxBlock = 512;
    float tempo = 120.0f;
    int tickLengths[6] {};
    double samplesPerBar = 0.0, twoBars = 0.0, beatsPerSample = 0.0;
    Runtime runtimes[2];
    int values[9] { 0, 0, 256, 256, 1765, 5000, 0, 0, 65536 };
    float tensionCurve = 0.0f, tensionInverse = 0.0f, tensionLog = 0.0f;
    double rise1 = 0.0, fall1 = 0.0, rise2 = 0.0, fall2 = 0.0, attackSamples = 0.0;
    long double stage1 = 0.0L, stage2 = 0.0L;
    bool running = false, firstBlock = true;
    double position = 0.0;
    float lastOut[2] {};

    std::vector<float> ring; // interleaved frames: guard, ringLength frames, guard
    std::uint32_t ringLength = 0, writeIndex = 0, filled = 0;
    ReadHead mainHead, fadeHead;
    double speedRise = 0.0, speedFall = 0.0;
    long double speedState = 1.0L;
    float dryFrames[dryDelay][2] {};
    int dryIndex = 0;
    double lastOffset = 0.0;
    float jumpLeft = 0.0f, jumpRight = 0.0f, prevLeft = 0.0f, prevRight = 0.0f;
    float jumpThreshold = 88.2f, jumpDecay = 0.0f;
    int fadeLength = 44, fadeRemaining = 0;
    double fadeTwoBars = 0.0;
    int qualityTaps = 8;
    int holdBits = 0, holdTick = INT_MAX, holdGrid = 5, holdJumpIndex = 0;
    std::uint32_t savedReadIndex = 0;
    bool holding = false;
    long double dcState[4] {};
    float dcCoef = 0.0f, dcFeedback = 0.96f;

    std::vector<double> offsets, keptY;
    std::vector<float> speeds, rawSpeeds, cutoffs, cutoffCos, wetLeft, wetRight, fadeLeft, fadeRight, dryLeft, dryRight, gains;
};
} // namespace kelv::gozobeat
