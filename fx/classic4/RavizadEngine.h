#pragma once

#include "fx/classic4/RavizadState.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The Ravizad's vocoder: up to 100 bands, each with up to five modulator analysis voices and one
// carrier synthesis filter, an envelope follower per voice, and (in draft mode) low bands run at
// reduced rates. prepare designs everything from a state and sizes all buffers; process and reset
// allocate nothing. All buffers handed to process are interleaved stereo.
namespace kelv::ravizad
{
/** Stereo direct-form-I section on interleaved frames, double-precision states. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    std::array<double, 2> x1 {}, x2 {}, y1 {}, y2 {};

    void process (const float* in, float* out, int frames) noexcept;
    void clear() noexcept { x1 = x2 = y1 = y2 = {}; }
};

/** One band-pass stage of a band filter (b1 = 0, b2 = -b0). */
struct Stage
{
    float freq = 0.0f, bandWidth = 0.0f;
    double b0 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    std::array<double, 2> x1 {}, x2 {}, y1 {}, y2 {};
};

/** One pole of an envelope smoother with separate attack and release coefficients. */
struct SmootherStage
{
    double attack = 0.0, release = 0.0, state = 0.0;
    bool symmetric = true;
};

/** Maximum of the last `window` values, kept as a monotone queue. */
struct SlidingMax
{
    std::int32_t window = 1;
    std::vector<float> values;
    std::vector<std::uint32_t> stamps;
    std::int32_t head = 0, size = 0;
    std::uint32_t time = 0;

    void setWindow (int length);
    void clear() noexcept;
    void process (float* v, int count) noexcept;
};

/** Two-branch polyphase half-band filter: three first-order all-passes per branch and channel. */
struct Halfband
{
    std::array<std::array<double, 3>, 2> aX {}, aY {}, bX {}, bY {};

    void clear() noexcept { aX = aY = bX = bY = {}; }
    /** frames in, 2·frames out. */
    void upsample (const double* in, double* out, int frames) noexcept;
    /** 2·frames in, frames out. */
    void decimate (const double* in, double* out, int frames) noexcept;
};

/** Number of smoother stages (1..8) for attack and release times in samples and their curves. */
int designSmoother (std::array<SmootherStage, 8>& stages, double attackSamples, double attackCurve, double releaseSamples,
                    double releaseCurve) noexcept;

/** The shared gain laws of the Ravizad settings. */
float ravizadWetCurve (float x) noexcept;
float ravizadCurveGain (float y) noexcept;
double ravizadFreqOf (double position) noexcept;
double ravizadPosOf (double hz) noexcept;
/** Curve n of a state at x: linear between points, held beyond the ends, 0 without points. */
double evaluateCurve (const Curve& c, double x) noexcept;

class Engine
{
public:
    static constexpr std::int32_t never = std::numeric_limits<std::int32_t>::max();
    static constexpr int draftFrames = 16;

    struct FilterSet
    {
        double freq = 0.0, octave = 0.0, ratio = 1.0;
        float bwFactor = 0.0f, bandWidth = 0.0f, level = 0.0f, pan = 0.0f, gain = 0.0f, inverseGain = 1.0f, threshold = 0.0f,
              leftGain = 0.0f, rightGain = 0.0f;
        std::int32_t oversampling = 1;
        std::int32_t stageCount = 0;
        std::array<Stage, 4> stages {};
        SlidingMax peak;
        std::vector<float> rmsRing;
        std::int32_t rmsLength = 1, rmsIndex = 0;
        double rmsSum = 0.0, rmsScale = 0.5;
        std::array<SmootherStage, 8> smoother {};
        std::int32_t smootherCount = 1;
        float lastEnvelope = 0.0f;
    };

    struct Band
    {
        std::array<FilterSet, 6> sets; // index s + 4 for sets -4..1; set 1 is the carrier filter
        std::int32_t shift = 0;
        float holdMult = 1.0f, attackMult = 1.0f, releaseMult = 1.0f, modMix = 0.0f, offset = 0.0f, shapingAmount = 0.0f,
              carrierGain = 0.0f;
        bool shaping = false;
    };

    Engine();

    void prepare (const RavizadState& state, double sampleRate, int maxBlock, bool draft);
    void reset() noexcept;
    /** One block of n <= maxBlock frames; out may be in. */
    void process (const float* in, const float* mod, const float* car, float* out, int n) noexcept;

    int latency() const noexcept { return draft ? draftFrames : 0; }
    int maxBlockSize() const noexcept { return maxBlock; }
    void raiseJump() noexcept { jump = true; }

    // Designed values.
    const std::vector<Band>& bandList() const noexcept { return bands; }
    std::int32_t silenceHoldSamples() const noexcept { return silenceHold; }
    /** The shaping value of the table at an envelope level x >= 0 (odd beyond). */
    float shapeLookup (float x) const noexcept;

private:
    struct Ramp
    {
        float start = 0.0f, step = 0.0f;
    };

    void designBands();
    void designInputFilters();
    void buildShapeTable();
    Ramp nextRamp (float target, float& current, int count) const noexcept;
    void noise (float* dst, int count) noexcept;
    void unvoicedEnvelope (const float* modulator, const float* carrier, int count) noexcept;
    void buildLevels (const float* src, std::array<std::vector<double>, 6>& levels, std::array<Halfband, 6>& filters,
                      int count) noexcept;
    /** The set's stages over `frames` frames of its level (or twice as many of the oversampled
        level, averaged back in pairs) into stageOut. */
    void runStages (FilterSet& set, const std::vector<double>& level, const std::vector<double>& oversampled, int frames) noexcept;
    /** The envelope of a voice from its analysis in stageOut, into env. */
    void envelope (Band& band, FilterSet& set, int frames) noexcept;
    int draftGather (const float* src, std::array<float, 2 * draftFrames>& fifo, int& fill, float* work, int n) noexcept;

    RavizadState state;
    double sampleRate = 44100.0, w0 = 0.0;
    std::int32_t maxBlock = 2048;
    float maxStep = 0.001f;
    bool draft = false;
    std::int32_t levelCount = 1;
    std::int32_t unison = 0;

    float wetGain = 0.0f, carGain = 0.0f, modGain = 0.0f, noiseGain = 0.0f;
    float wetNow = 0.0f, carNow = 0.0f, modNow = 0.0f;

    std::vector<Band> bands;
    std::array<Biquad, 2> modHp {}, carLp {}, noiseHp {};
    int modHpCount = 0, carLpCount = 0, noiseHpCount = 0;

    bool unvoicedEnabled = false;
    Biquad unvoicedHp;
    std::vector<std::int32_t> zcRing;
    std::int32_t zcLength = 1, zcIndex = 0, zcCount = 0;
    float zcPrevious = 0.0f;
    SlidingMax unvoicedMax;
    std::array<SmootherStage, 8> unvoicedSmoother {};
    int unvoicedStages = 1;

    std::array<std::int16_t, 16383 + 5> shapeTable {};

    float longestEnvelope = 0.0f;
    std::int32_t silenceHold = never, silenceCountdown = 0;

    std::uint32_t noiseSeed = 0;
    std::array<float, 2 * draftFrames> carFifo {}, modFifo {}, outFifo {};
    int carFill = 0, modFill = 0, outFill = 0;
    bool jump = false;

    std::array<std::vector<double>, 6> carLevels, modLevels, outLevels;
    std::array<bool, 6> outWritten {};
    std::array<Halfband, 6> carFilters {}, modFilters {};
    std::array<Halfband, 6> outFilters {};

    std::vector<float> workCar, workMod, unvoiced, noiseBuf, scratch, acc, envLeft, envRight, env;
    std::vector<double> levelSum, levelUp, stageOut;
};

/** An engine with default contents (not yet prepared with a state). */
std::unique_ptr<Engine> createEngine();
} // namespace kelv::ravizad
