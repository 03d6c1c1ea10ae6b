#pragma once

#include "fx/Effect.h"
#include "fx/classic4/DelayBankState.h"
#include "fx/dsp/HalfbandStage.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The eight-bank delay: input and output pan matrices, two multi-section filters, a feedback
// matrix with pan, cross-feed and ping-pong, stereo offsets, synced or free times, a per-step
// window and a send into the next bank, at 1x, 2x or 4x the rate. Render-thread classes: the
// engine allocates in configure and when a delay line or window changes its length.
namespace kelv::drdbank
{
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
};

struct FilterChain
{
    int type = 0, order = 0, kind = 0;
    float widthFactor = 1.0f, splitExponent = 1.0f;
    int count = 0;
    BiquadSection sections[3];
};

/** Four gains: L' = g0 L + g2 R, R' = g1 R + g3 L. */
using Matrix = std::array<float, 4>;

/** The DR pan matrix: the fading side is folded into the other one. */
Matrix panMatrix (float pan, float gain) noexcept;

struct Bank
{
    BankRecord record;
    float inputPan = 0, inputVolume = 0, outputPan = 0, outputVolume = 0, feedbackPan = 0, feedbackLevel = 0, feedbackCross = 0,
          sendGain = 0, offsetCentiMs = 0;
    Matrix inputTarget {}, inputNow {}, outputTarget {}, outputNow {}, feedbackTarget {}, feedbackNow {};
    bool inputDirty = true, outputDirty = true;
    FilterChain filter1, filter2;
    int filter1Place = -1;
    std::vector<float> line;
    int lineLength = 0, readIndex = 0, writeIndex = 0, offsetLeft = 0, offsetRight = 0;
    bool delayActive = false;
    float timeSamples = 0.0f;
    std::vector<float> window;
    double windowStep = 0.0, windowPos = 0.0;
};

class DelayBankEngine
{
public:
    void configure (const DelayBankState& state, double sampleRate, double tempo, int blockMax, bool prime);
    void setStateValue (int index, std::int32_t value);
    void setTempo (double bpm);
    /** n <= blockMax frames in place. */
    void processBlock (float* left, float* right, int n) noexcept;
    /** Silences every line, filter, window and oversampler and jumps the ramps to their targets. */
    void clearSignal() noexcept;

    std::int32_t value (int index) const noexcept { return index >= 0 && index < valueCount ? state.values[(size_t) index] : 0; }
    double tempoInUse() const noexcept { return tempo; }
    const Bank& bank (int b) const noexcept { return banks[(size_t) b]; }
    int workingRate() const noexcept { return workRate; }

private:
    void setValue (int index, std::int32_t value, bool force);
    void updateTime (Bank& bank, int b);
    void buildWindow (Bank& bank);
    void designFilter (Bank& bank, FilterChain& chain, int firstValue) noexcept;
    Matrix feedbackMatrix (const Bank& bank) const noexcept;
    void processBank (Bank& bank, const float* input, float* work, int m, float sendAmount, const float* sendSignal) noexcept;

    DelayBankState state;
    double sampleRate = 44100.0;
    int oversampling = 0, blockMax = 512, workRate = 44100;
    double rateFactor = 1.0;
    float rampStep = 0.001f;
    double tempo = 140.0;
    float dryGain = 1.0f, outputGain = 1.0f, inputGain = 1.0f, feedbackScale = 1.0f;
    std::array<Bank, 8> banks;
    std::vector<dsp::HalfbandStage> upStages, downStages;
    std::vector<float> upBuffer, stageBuffer, mixBuffer, bankBufferA, bankBufferB, frameBuffer;
};

/** Builds the effect from the slot's state bytes (the default state when they do not parse). */
std::unique_ptr<Effect> createDelayBankEffect (const std::vector<std::uint8_t>& state);

class DelayBankEffect : public Effect
{
public:
    explicit DelayBankEffect (const DelayBankState& initial);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    bool tryUpdate (const std::vector<std::uint8_t>& state) override;

    const DelayBankEngine* engineState() const noexcept { return engine.get(); }

private:
    double sampleRate = 44100.0;
    double tempoUsed = 0.0;
    DelayBankState state, appliedState;
    std::array<std::int32_t, valueCount> pendingValues {};
    std::atomic<bool> pendingFlag { false };
    std::unique_ptr<DelayBankEngine> engine;
    bool fresh = true;
};
} // namespace kelv::drdbank
