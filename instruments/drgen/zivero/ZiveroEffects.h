#pragma once

// The output stages of the Zivero engine. Each processes one stereo sample in place; `process`
// runs on the audio thread and never allocates. Buffers are allocated by the constructors.
#include <array>
#include <cstdint>
#include <vector>

namespace kelv
{
/** Two-line modulated-delay chorus with three modes and a cross-fade between modes; the extended
    model adds filtered clock noise and a noise gate. */
struct ZiveroChorus
{
    ZiveroChorus();
    void prepare (double sampleRate);
    void setMode (float x);
    void setNoise (float x);
    void setGate (float x) { gateOn = x >= 0.5f; }
    /** The stage with its mode cross-fade. */
    void processStage (float& left, float& right, bool extended) noexcept;

    float fs = 44100.0f, piOverFs = 0.0f, smooth = 0.0f;
    float phase = 0.0f, increment = 0.0f, offset = 0.0f, base = 0.0f, depth = 0.0f;
    bool sine = false;
    float delayLeft = 0.0f, delayRight = 0.0f;
    float hpB0 = 0.0f, hpB1 = 0.0f, hpFeedback = 0.0f, hpX[2] {}, hpY[2] {};
    float bq[5] {}, bqState[2][2][4] {};
    std::vector<float> lines[2];
    int writeIndex = 0;
    float lpB0 = 0.0f, lpFeedback = 0.0f, lpX[2] {}, lpY[2] {};
    float mix = 0.0f, level = 0.0f, wetGain = 1.0f;
    std::uint32_t noiseSeed[2] { 333784, 401782 };
    int noiseCounter = 16;
    float noiseCoef[2][5] {}, noiseState[2][4] {};
    float noiseLevel = 0.0f;
    bool gateOn = false;
    float gateThreshold = 0.0025f, gateGain = 1.0f;
    int gateHold = 440, gateCounter = 440;
    int mode = 0, pendingMode = 0, fadeState = 0;
    float fadeLevel = 0.0f, fadeStep = 0.0f;

private:
    void process (float& left, float& right, bool extended) noexcept;
    void startMode() noexcept;
};

/** tanh drive with an optional antiderivative form. */
struct ZiveroSaturator
{
    void prepare (double sampleRate);
    void process (float& left, float& right) noexcept;
    float target = 0.0f, drive = 0.0f, smooth = 0.0f;
    bool on = false, post = false, antiderivative = false;
    float previous[2] {};
};

/** Three magnitude-matched bands: low shelf, peak, high shelf. */
struct ZiveroEq
{
    ZiveroEq();
    void setParameter (int index, float x);
    void prepare (double sampleRate);
    void process (float& left, float& right) noexcept;

    struct Band
    {
        int type = 6;
        float gain = 0.0f, frequency = 1000.0f, q = 1.0f;
        double sampleRate = 44100.0;
        float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
        float x[2][2] {}, y[2][2] {};
        void design();
    };
    bool on = false;
    Band bands[3];
    float stored[10] {};
};

/** Mono-in, stereo-out delay with a filtered, clipped and limited loop and blur lines. */
struct ZiveroDelay
{
    ZiveroDelay();
    void setParameter (int index, float x);
    void prepare (double sampleRate);
    void clear();
    void process (float& left, float& right) noexcept;

    float stored[11] {};
    float syncedTime = 0.25f, freeTime = 0.3f, currentTime = 0.0f;
    bool on = false, sync = false, fading = false;
    float slotTime[2] {}, slotTap[2] {}, slotLength[2] {}, slotRight[2] {};
    int active = 0, fadeCounter = 0;
    float w0 = 1.0f, w1 = 0.0f;
    float rightTap = 0.5f;
    int controlCounter = 0, controlPeriod = 10;
    double tempo = 120.0, fs = 44100.0;
    int filterType = 0, filterCounter = 0;
    float control = 0.75f;
    float svfF = 0.0f, svfQ = 1.0f, svfLow = 0.0f, svfBand = 0.0f;
    float bqB0 = 0.0f, bqB2 = 0.0f, bqA1 = 0.0f, bqA2 = 0.0f, bqX[2] {}, bqY[2] {};
    float amount = 0.5f, feedback = 0.0f, dry = 1.0f, a = 1.0f, b = 0.0f, wet = 1.0f;
    float dcB0 = 0.0f, dcFeedback = 0.0f, dcX = 0.0f, dcY = 0.0f, envelope = 0.0f;
    std::vector<float> main, aux[4], loop;
    int mainWrite = 0, loopWrite = 0;
    float blur = 0.0f;
    bool toneHigh = false;
    float toneB0 = 1.0f, toneB1 = 0.0f, toneFeedback = 0.0f, toneX[2] {}, toneY[2] {};

private:
    float read (const std::vector<float>& line, float delay) const noexcept;
    void setTone (float x);
};

/** Chorus of four or eight modulated delay lines with moving pans. */
struct VorixChorus
{
    VorixChorus();
    void setParameter (int index, float x);
    void prepare (double sampleRate);
    void process (float& left, float& right) noexcept;

    struct Line
    {
        float baseDelay = 0.0f, feedback = 0.0f, depth = 0.0f, phase = 0.0f, increment = 0.0f, spread = 0.0f;
        float movePhase = 0.0f, moveIncrement = 0.0f, movement = 0.0f, lastLeft = 0.0f, lastRight = 0.0f;
        std::vector<float> left, right;
    };
    struct Bank
    {
        double fs = 44100.0;
        int firstRow = 0;
        Line lines[4];
        float random[8] {};
        std::uint16_t write = 0;
    };
    bool on = false, eight = false;
    Bank banks[2];
    float hc[5] {}, hcState[2][4] {}, lc[5] {}, lcState[2][4] {};
    int lowCutFade = 0;
    bool lowCutOn = false;
    float wet = 0.0f, dry = 1.0f;
    float stored[12] {};

private:
    void redesign (int index);
};

/** Plate-style reverb: input filters and diffusers, pre-delay, a two-half tank and output taps. */
struct ZiveroReverb
{
    ZiveroReverb();
    void setParameter (int index, float x);
    void prepare (double sampleRate);
    void clear();
    void process (float& left, float& right) noexcept;

    bool on = false, dirty = true, earlyTaps = true;
    std::array<int, 18> settings {};
    float fs = 44100.0f;
    std::vector<float> lines[12];
    int length[12] {}, index[12] {};
    std::vector<float> preDelay, early;
    int preLength = 1, preIndex = 0, earlyIndex = 0;
    int taps[14] {};
    int earlyLeft = 1, earlyRight = 1;
    float earlyLeftGain = 0.0f, earlyRightGain = 0.0f;
    float inputGain = 1.0f, lowCut = 0.0f, highCut = 1.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f, g = 0.0f;
    float shelfAmount = 0.0f, shelfCoef = 0.0f, damping = 1.0f, dryGain = 1.0f, earlyGain = 0.0f, wetGain = 0.0f, preFeedback = 0.0f;
    float lp = 0.0f, apPrevOut = 0.0f, apPrevIn = 0.0f;
    float shelfH[2] {}, shelfU[2] {}, damp[2] {};
    float wetSmooth = -100.0f;
    int lastSize = -1;
    float levelTrackers[2] { 0.0f, -1000.0f };

private:
    void recompute() noexcept;
};
} // namespace kelv
