#pragma once

#include "fx/Effect.h"
#include "fx/pitch/PitchDetector.h"
#include "fx/pitch/PsolaShifter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The pitch-correction effect: a detector finds the sung note, the correction control decides how
// far and how fast to pull it to a legal note, and the pitch-synchronous shifter moves it. Every
// buffer is sized at construction; processing allocates nothing. Render-thread class.
namespace kelv::kelvtune
{
class Tune : public Effect
{
public:
    Tune();

    void prepare (double rate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int count, const float* params, double tempo) noexcept override;
    float readout (int index) const noexcept override;
    void setNoteInput (const KeySet* keys, int count) noexcept override
    {
        noteInput = keys;
        noteInputCount = count;
    }
    int latencySamples() const noexcept override { return latency; }

    void configure (int voiceRange, bool lowLatency) noexcept;

    double sampleRate = 44100.0;
    int voiceRange = 1, hop = 128, delay = 1107;
    bool lowLatency = false;
    int latency = 1107;

private:
    /** Settings decoded from the parameters once per block. */
    struct BlockSettings
    {
        std::uint16_t allowed = 0, bypassed = 0;
        int directions[12] {};
        bool anyDirection = false, rangeActive = false, keyStatesActive = false, ignoreVibrato = false, vibratoActive = false;
        bool inScale = false, preserve = true;
        int low = 0, high = 127, transpose = 0, scaleSteps = 0, shape = 0, channel = -1;
        double tolerance = 0.03, toleranceTime = 0.0, onsetDelay = 0.0, onsetRate = 0.0, retune = 0.02, humanize = 0.0;
        double flex = 0.0, correction = 1.0, reference = 440.0, vibratoGain = 0.0, rate = 5.5, depth = 0.0, amplitude = 0.0;
        double variation = 0.0, vibratoFormant = 0.0, shiftRatio = 1.0, throatRatio = 1.0;
        // per-sample follower coefficients that stay fixed for the block
        double retuneFollow = 1.0, vibratoTermFollow = 1.0, vibratoFactorFollow = 1.0;
        const float* params = nullptr;
    };
    struct SampleResult
    {
        double shift = 0.0, va = 0.0;
    };

    void readBlockSettings (const float* params) noexcept;
    void frameUpdate() noexcept;
    SampleResult sampleUpdate() noexcept;
    double transposition() const noexcept { return block.inScale ? scaleOffset : block.transpose; }
    std::uint32_t nextRandom() noexcept;
    void addReferenceTone (float* left, float* right, int count, bool stereo, const float* params) noexcept;

    pitch::PitchDetector detector;
    std::unique_ptr<pitch::PsolaShifter> shifter;
    std::vector<float> dryDelay;
    std::int64_t dryCount = 0;
    BlockSettings block;

    double offsetSmoothed = 0.0, offsetTarget = 0.0, stableTime = 0.0, heldPitch = 0.0, jumpTime = 1.0, unvoicedTime = 1e9;
    double detectedPitch = -1.0, pitchSmooth1 = 0.0, pitchSmooth2 = 0.0, vibratoTerm = 0.0, vibratoTermSmoothed = 0.0;
    double noteTime = 0.0, vibratoPhase = 0.0;
    int currentNote = -1;
    const KeySet* noteInput = nullptr;
    int noteInputCount = 0;
    std::array<double, 128> tonePhase {}, toneLevel {};
    bool toneActive = false;
    float readPitch = -1.0f, readNote = -1.0f, readCorrection = 0.0f, readHeldMask = 0.0f, readInputPeak = 0.0f, readOutputPeak = 0.0f;
    double correcting = 0.0, brightPrevL = 0.0, brightPrevR = 0.0, brightL = 0.0, brightR = 0.0;
    double candidateTime = 0.0;
    int candidateNote = -1, scaleOffset = 0;
    double vibratoRateFactor = 1.0, vibratoDepthFactor = 1.0, vibratoRateTarget = 1.0, vibratoDepthTarget = 1.0;
    std::uint32_t randomState = 0x2545F491u;
};

std::unique_ptr<Effect> createTune();
} // namespace kelv::kelvtune
