#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelv
{
/** The oversampled four-stage phaser with LFO, noise, gate and feedback delay. process and
    setPosition run on the audio thread and allocate nothing unless "HQ" changes. */
class RozevorEveraz : public Effect
{
public:
    static constexpr int paramCount = 36;

    /** Polyphase interpolator: a sine-windowed sinc centred 44 base-rate samples in. */
    class Upsampler
    {
    public:
        void design (int factor);
        /** Adds one base-rate sample and hands out `factor` sub-samples. */
        void push (float x, float* subSamples) noexcept;
        int factor() const noexcept { return f; }

    private:
        int f = 0, ringIndex = 0;
        std::vector<float> taps, ring;
    };

    RozevorEveraz();

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override { prepare (rate); }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override { positionBeats = ticks / 960.0; }
    /** The interpolator's centre: the whole signal leaves 44 samples late. */
    int latencySamples() const noexcept override { return interpolatorDelay; }

    static constexpr int interpolatorDelay = 44;

private:
    struct Biquad
    {
        float c0 = 0, c1 = 0, c2 = 0, d1 = 0, d2 = 0;
    };
    struct BiquadMemory
    {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float run (const Biquad& b, float x) noexcept;
    };
    struct FirstOrder
    {
        float c0 = 0, c1 = 0, c2 = 0;
    };
    struct FirstOrderMemory
    {
        float x1 = 0, y1 = 0;
        float run (const FirstOrder& c, float x) noexcept
        {
            const float y = c.c0 * x + c.c1 * x1 + c.c2 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };
    struct Channel
    {
        BiquadMemory colour, inputHighPass, noiseShelf;
        double v1HpIn = 0, v1HpOut = 0, v1Feedback = 0;
        std::array<double, 4> v1x {}, v1y {};
        std::array<float, 4> v2s {};
        float v2z = 0;
        // Decimation low-pass and half-band: chain A sections 0..5, chain B 6..11.
        std::array<float, 12> lpX1 {}, lpX2 {}, lpY1 {}, lpY2 {};
        float lpPrevA = 0;
        std::array<float, 12> hbX1 {}, hbY1 {};
        float hbPrevB = 0;
        Upsampler upsampler;
        std::uint32_t seed = 0;
        FirstOrderMemory delayLow, delayHigh;
        float delayFeedback = 0;
    };

    void configure();
    void apply (int index, float value, bool fromConfigure = false) noexcept;
    float sweepFrequency (float lfo) const noexcept;
    float lfoShape (float phase) const noexcept;
    float decimate (Channel& c, float* sub) noexcept;
    float engineV2 (Channel& c, float u, float a, float b) noexcept;
    double engineV1 (Channel& c, double u, double A, double L, double M) noexcept;
    void runDelay (float& outL, float& outR) noexcept;

    double rate = 44100.0, positionBeats = 0.0, previousPosition = -1.0;
    std::array<float, paramCount> p {}, applied {};
    bool relock = false;
    float tempoNow = 120.0f;

    float fMin = 0, fMax = 0, log2Span = 0, feedback = 0, manualFrequency = 0;
    int factor = 4;
    bool lfoOn = true, sync = false, sine = false, delayOn = false, keepPitch = false, monoInput = false, gateOn = false, engine2 = true;
    double lfoPhase = 0.0, lfoIncrement = 0.0, syncLength = 1.0;
    float tension = 0, inverseTension = 0, logTension = 0;
    float noiseLevel = 0, gateThreshold = 0, driveTarget = 1, drive = 1, driveGlide = 0;
    Biquad colourShelf, inputHighPass;
    FirstOrder delayLowPass, delayHighPass;
    float piOverOversampledRate = 0;

    std::array<Channel, 2> channels;
    float gateGain = 1.0f;
    int gateHold = 0;

    std::vector<float> ringL, ringR;
    std::uint16_t writeIndex = 0;
    // The glided length is a double: in float the glide stalls samples short of long delays.
    double glidedLength = 0;
    float targetLength = 0, headA = 0, headB = 0, crossFade = 1.0f, crossFadeStep = 0;
    double delayGlide = 0, fadeStep = 0;
    int headSelector = 1;
    bool fading = false, started = false, lengthChanged = false;
};

std::unique_ptr<Effect> createRozevorEveraz();

/** A kind-24 slot from a saved DO Rodive state; nothing for short states or other versions. */
std::optional<EffectSlot> rozevorEverazSlotFromDrState (const std::vector<std::uint8_t>& state);
} // namespace kelv
