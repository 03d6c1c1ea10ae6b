#pragma once

#include "instruments/ziveda/ZivedaFilters.h"
#include "instruments/ziveda/ZivedaPatch.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelv::ziveda
{
/** One channel's state of one halfband level: three allpass sections on each branch. */
struct DecimatorStage
{
    std::array<double, 3> branchAIn {}, branchAOut {}, branchBIn {}, branchBOut {};
};

/** Halves the rate of n samples (n even) into out (may be the input): n / 2 samples. */
int decimateByTwo (DecimatorStage& stage, const double* in, double* out, int n) noexcept;

/** One of the three feedback delays of the master chain. */
struct MasterDelay
{
    bool on = false;
    int32_t mode = 0;
    int64_t length = 1, leftOffset = 0, rightOffset = 0, lineLength = 1, position = 0;
    double feedbackTarget = 0.0, feedback = 0.0, slope = 0.0, volume = 0.0;
    bool feedNext = false;
    std::array<std::vector<double>, 2> lines;
    int64_t silence = 0;

    void prepare (const std::vector<uint8_t>& block, double effectRate, int chunkCapacity, double tempo, bool highQuality);
    /** Reads the FX pair, adds its repeats into the target pair. */
    void process (const double* fxLeft, const double* fxRight, double* targetLeft, double* targetRight, int n, bool tailRunning) noexcept;
};

struct ChorusTap
{
    double gainLeft = 1.0, gainRight = 0.0;
    uint32_t phase = 0, increment = 0;
    double centre = 0.0, height = 0.0, halfHeight = 0.0, phaseScale = 0.0;
    bool rightLine = false;
};

struct PlateReverb
{
    bool on = false;
    int64_t rate = 44100;
    double lowCut = 0.0, highCut = 1.0, damping = 1.0, wet = 0.0;
    double g1 = 0.0, g2 = 0.0, g3 = 0.0, loopGain = 0.0, colourAmount = 0.0, colourCoefficient = 0.0;
    std::array<std::vector<double>, 12> lines;
    std::array<int64_t, 12> positions {};
    std::array<int64_t, 7> leftTaps {}, rightTaps {};
    std::vector<double> predelay;
    int64_t predelayPosition = 0;
    double h = 0.0, lowState = 0.0, previousH = 0.0;
    std::array<double, 2> shelf {}, previousT {}, damped {};
    int64_t silence = 0;
    bool cleared = true;
    double lastPeak = 0.0;

    void prepare (const std::vector<uint8_t>& block, double effectRate, double tempo);
    void clear() noexcept;
    void process (const double* fxLeft, const double* fxRight, double* mainLeft, double* mainRight, int n) noexcept;
};

struct EqStage
{
    BiquadCoefficients c;
    std::array<float, 8> state {};
    int64_t countdown = -1;
    bool present = false;
};

/** The chorus, delays, reverb and EQ that run on the engine's two bus pairs at the effect rate,
    and the DC filter at the base rate. Prepared on the configuring thread; processing allocates
    nothing. */
class MasterEffects
{
public:
    void prepare (const Patch& patch, double sampleRate, int exponent, int maxBlock, bool highQuality, double tempo);

    /** The whole chain on n effect-rate samples; tailRunning is false once the effects tail ran out. */
    void process (std::array<double*, 2> main, std::array<double*, 2> fx, int n, bool tailRunning) noexcept;
    /** While idle the chorus taps keep moving. */
    void advanceChorus (int n) noexcept;
    void dcFilter (double* left, double* right, int n) noexcept;

    const std::vector<ChorusTap>& chorusTaps() const noexcept { return taps; }
    const std::array<EqStage, 3>& eqBands() const noexcept { return eq; }

    int effectExponent = 0;
    bool chorusOn = false, chorusToFx = false, reverbOn = false, dcOn = false;
    int32_t eqMode = 0;
    int64_t chorusLength = 0, chorusBufferLength = 0;
    std::array<MasterDelay, 3> delays;
    PlateReverb reverb;

private:
    void processChorus (std::array<double*, 2> main, std::array<double*, 2> fx, int n, bool tailRunning) noexcept;
    void processEq (std::array<double*, 2> bus, int n) noexcept;

    std::vector<ChorusTap> taps;
    std::array<std::vector<double>, 2> chorusLines, chorusOut;
    int64_t chorusMask = 0, chorusWrite = 0, chorusSilence = 1 << 30;
    std::array<EqStage, 3> eq;
    float dcCoefficient = 0.0f;
    std::array<float, 2> dcS {}, dcU {};
};
} // namespace kelv::ziveda
