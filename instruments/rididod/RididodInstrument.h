#pragma once

#include "fx/core/Biquad.h"
#include "instruments/ByteLock.h"
#include "instruments/Instrument.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kelv
{
constexpr int rididodParamCount = 38;

/** The physical drum of Rididod channels: a mallet excites 512 feedback comb lines whose weighted
    sum runs through a self-oscillating filter, a low cut, a high shelf, a swept mid peak, a hold
    envelope and a bit reducer, at a fixed 38 kHz resampled to the host rate. One voice: every hit
    re-excites the same membrane. Parameters are read at each hit; `configure` hands a new block
    over under a one-byte lock that the audio thread only tries, so a busy lock leaves the change
    for the next hit. */
class RididodInstrument : public Instrument
{
public:
    static constexpr double internalRate = 38000.0;
    static constexpr int lineCount = 512;
    static constexpr int groupCount = 128;

    RididodInstrument();

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int) override {}
    void allNotesOff() override { active = false; }
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override { nextNotePitch = pitchCents; }
    bool isSilent() override { return ! active; }

    /** What the last hit derived, for measurements. */
    const std::array<double, lineCount>& lineWeights() const noexcept { return combWeight; }
    int activeFirstGroup() const noexcept { return firstGroup; }
    int activeGroupCount() const noexcept { return groups; }
    std::uint32_t noiseSeedOfHit() const noexcept { return noiseSeed; }
    const std::array<float, rididodParamCount>& appliedParams() const noexcept { return params; }

private:
    void applyPending() noexcept;
    void deriveHit (float velocity) noexcept;
    void setMidPeak (double envelope) noexcept;
    float internalSample() noexcept;

    // note pitch
    std::atomic<float> channelPitch { 0.0f };
    float nextNotePitch = 0.0f, basePitch = 0.0f;
    int key = -1;
    float slideOffset = 0.0f, slideTarget = 0.0f, slideTime = 0.0f, slideStep = 0.0f;

    // parameter hand-over
    ByteLock paramLock;
    std::array<float, rididodParamCount> pendingParams {};
    bool pendingChanged = false;
    std::array<float, rididodParamCount> params {};

    // membrane: buffer k holds (512 - 4k) frames of four lanes, lane j being line 4k + j
    std::vector<double> combStore;
    std::array<std::int32_t, groupCount> combStart {}, combLength {}, combPos {};
    std::array<double, lineCount> combDamp {}, combWeight {};

    // derived at each hit
    int firstGroup = 0, groups = 0;
    double loopCutoff = 0.0, loopFeedback = 0.0, malletAmp = 0.0001, malletDecay = 0.0001, noiseAmount = 0.0;
    double holdTime = 1.0, pitchFactor = 1.0;
    int sizeIndex = 0, shapeCount = 1, lofiLevels = 0, midRetrigs = 0, retrigsLeft = 0, midCounter = 0;
    bool malletRetrig = false, lowOn = false, highOn = false, midLevelOn = false, midModOn = false, sofOn = false, active = false;
    std::uint32_t noiseState = 0, noiseSeed = 0;
    double lowFreq = 100.0, lowRes = 1.0, highFreq = 1000.0, highRes = 1.0, highGainDb = 0.0;
    double midFreq = 1000.0, midFreqMod = 0.0, midLevelDb = 0.0, midLevelModDb = 0.0, midRes = 1.0, midAttack = 0.00001;
    float sofFreq = 0.0f, sofDecay = 0.0f, sofLevel = 0.0f, sofF = 0.0f, sofQ = 0.0f;
    float sofA = 1.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    double mallet = 0.0, midEnvelope = 1.0, holdEnvelope = 1.0, holdClock = 0.0;

    dsp::DirectFormOne lowCut, highShelf, midPeak;

    double hostRate = 48000.0, fraction = 1.0;
    float previousOut = 0.0f, currentOut = 0.0f;
};
} // namespace kelv
