#pragma once

#include "fx/core/Biquad.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The reverb suite's shared engine: predelay, early reflections, input diffusion and a 40-tap
// spreader feeding eight modulated delay lines in two groups of four, with optional pitch shifting
// in the loop and a chain of output filters. It knows no parameters: the owning effect hands it a
// complete settings record in physical units before every sub-block. prepare sizes every buffer;
// process runs on the audio thread without allocating.
namespace kelv::verbs
{
struct VerbSettings
{
    double predelay = 0.0;
    double inputDiffusion = 0.7;
    double earlyLevel = 0.0;
    double earlyTime = 0.03;
    double earlyShape = 3.0;
    double earlyDiffusion = 0.0;
    double earlySend = 0.0;
    double earlyModRate = 0.5;
    double earlyModDepth = 0.0;
    double spreadTime = 0.0;
    std::int32_t topology = 0;
    double size = 1.0;
    double shape = 1.0;
    double decay = 2.0;
    double lowMult = 1.0;
    double lowCrossover = 300.0;
    double highMult = 1.0;
    double highCrossover = 8000.0;
    double loopLowpass = 20000.0;
    double loopHighpass = 0.0;
    double loopAllpass = 0.5;
    double fixedGain = -1.0;
    double cross = 1.0;
    std::uint8_t parallelLines = 0;
    std::uint8_t splitOutputs = 0;
    double modRate = 0.5;
    double modDepth = 0.0;
    double lateLevel = 1.0;
    double gateTime = 0.0;
    double shiftA = 0.0;
    double shimmer = 0.0;
    double shimmerMix = 1.0;
    double shiftB = -12.0;
    double dualAmount = 0.0;
    double shimmerFilter = 0.0;
    double width = 1.0;
    double lowCut = 0.0;
    double highCut = 0.0;
    std::int32_t lowCutOrder = 2;
    std::int32_t highCutOrder = 2;
    double cascadeFreq = 0.0;
    std::int32_t cascadeSections = 2;
    double lowShelfFreq = 200.0;
    double lowShelfGain = 0.0;
    double highShelfFreq = 6000.0;
    double highShelfGain = 0.0;
    double shelf2Freq = 8000.0;
    double shelf2Gain = 0.0;
    double peakFreq = 1000.0;
    double peakGain = 0.0;
    double peakQ = 0.7;
    double outputGain = 1.0;
};

/** A power-of-two ring of floats. */
struct VerbRing
{
    std::vector<float> data;
    std::int32_t mask = 0;
    std::int32_t write = 0;

    void allocate (int minimumSize);
    void clear() noexcept;
    void push (float x) noexcept
    {
        data[(std::size_t) write] = x;
        write = (write + 1) & mask;
    }
    /** The sample pushed d pushes before the newest (0 = the newest). */
    float ago (int d) const noexcept { return data[(std::size_t) ((write - 1 - d) & mask)]; }
    /** Four-point cubic read d samples before the newest (d at least 1). */
    float read (double delay) const noexcept;
    int size() const noexcept { return mask + 1; }
};

/** Four-point cubic interpolation between x0 and x1 (xm1 newer, x2 older) at fraction t. */
float verbCubic (float xm1, float x0, float x1, float x2, double t) noexcept;

/** Delay-line pitch shifter with two crossfaded read taps. */
class GrainShifter
{
public:
    void prepare (double windowSamples);
    void clear() noexcept;
    /** Ratio 2 is an octave up, 0.5 an octave down, 1 no shift, negative plays backwards. */
    float process (float x, double ratio) noexcept;
    double phaseNow() const noexcept { return phase; }

private:
    VerbRing ring;
    double phase = 0.0;
    double window = 2400.0;
};

class VerbCore
{
public:
    VerbCore (double maxLineSeconds, double maxPredelaySeconds);

    void prepare (double sampleRate);
    void reset() noexcept;
    /** Replaces the block by the wet signal; count at most 1024 per call is what the effects use. */
    void process (float* left, float* right, int count, const VerbSettings& settings) noexcept;

    // Read-outs for tests and editors.
    double loopGain (int line, int band) const noexcept;
    double lineLength (int line) const noexcept { return currentLength[line]; }
    float earlyGain (int channel, int tap) const noexcept { return earlyGains[channel][tap]; }
    int earlyDelay (int channel, int tap) const noexcept { return earlyDelays[channel][tap]; }
    float spreadGain (int channel, int tap) const noexcept { return spreadGains[channel][tap]; }
    int spreadDelay (int channel, int tap) const noexcept { return spreadDelays[channel][tap]; }
    int spreadRingSize() const noexcept { return spread[0].size(); }

private:
    struct Allpass
    {
        VerbRing ring;
        int delay = 1;
        float run (float x, float g) noexcept
        {
            const float z = ring.ago (delay - 1); // the input of `delay` samples ago
            const float v = x + g * z;
            ring.push (v);
            return z - g * v;
        }
    };

    struct LineFilter
    {
        float lowPole = 0, lowState = 0, highPole = 0, highState = 0;
        float lowpassPole = 0, lowpassState = 0, highpassPole = 0, highpassState = 0;
        float lowGain = 1, midGain = 1, highGain = 1;
    };

    using Section = kelv::dsp::StereoBiquad;
    static void runBlock (Section& section, float* x, int n, int ch) noexcept;

    void drawTapTables() noexcept;
    void deriveCoefficients (const VerbSettings& s) noexcept;
    void deriveLoopGains (const VerbSettings& s) noexcept;
    void shimmerPair (int j, float& g0, float& g1, const VerbSettings& s, double rA, double rB) noexcept;

    double sampleRate = 48000.0;
    double maxLineSeconds, maxPredelaySeconds;
    VerbRing predelay[2], early[2], spread[2];
    Allpass inputDiffusers[2][4], earlyDiffusers[2][2];
    VerbRing lines[8];
    Allpass loopAllpasses[8];
    LineFilter lineFilters[8];
    double lfoPhase[8] {}, lfoIncrement[8] {};
    double lineModDepth = 0.0;
    GrainShifter shifters[4];
    float shifterStates[4][2] {};
    Section lowCutSection, highCutSection, cascade[16], shelf2Section, peakSection, lowShelfSection, highShelfSection;
    bool lowCutOn = false, highCutOn = false, cascadeOn = false, shelf2On = false, peakOn = false, lowShelfOn = false, highShelfOn = false;
    int cascadeCount = 0;

    double earlyPositions[2][14] {}, earlySigns[2][14] {};
    double spreadPositions[2][40] {}, spreadSigns[2][40] {};
    int earlyDelays[2][14] {};
    float earlyGains[2][14] {};
    int spreadDelays[2][40] {};
    float spreadGains[2][40] {};
    float inputDiffuserCoefficients[4] {};
    float earlyDiffuserCoefficient = 0.0f;
    float loopAllpassCoefficients[8] {};
    double earlyModDepthSamples = 0.0, earlyModIncrement = 0.0, earlyModPhase = 0.0;

    double currentLength[8] {}, targetLength[8] {};
    double gains[8][3] {};
    bool firstBlock = true;
    VerbSettings lastSettings;
};
} // namespace kelv::verbs
