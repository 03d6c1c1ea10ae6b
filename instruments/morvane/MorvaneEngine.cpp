// Loading the additive engine from a patch, and the formulas that turn the 40 global parameters
// into engine values (shared by loading and by live parameter changes).
#include "instruments/morvane/MorvaneEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kelv::morvane
{
namespace
{
/** Truncation toward zero, saturating, 0 for NaN. */
std::int32_t wholePart (double x) noexcept
{
    if (std::isnan (x))
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return (std::int32_t) x;
}

/** A stored value that is not a number would silence the whole channel for good through the
    smoothed gains and filters; such values count as 0 in the continuous formulas. */
double finite (double p) noexcept { return std::isfinite (p) ? p : 0.0; }

/** 2v - 1 computed the way the saved sound expects it, in single precision. */
float bipolar (double v) noexcept
{
    const float f = (float) v;
    return ((f - 0.5f) + f) - 0.5f;
}
} // namespace

void MorvaneEngine::setGlobals() noexcept
{
    const auto& p = patch->params;
    masterGain = (float) std::pow (10.0, (double) (float) (finite (p[0]) * 2.4) - 1.2);
    const double g = finite (p[1]);
    float glide = (float) ((float) (g * g) * g);
    if ((double) glide < 0.0001)
        glide = 0.0001f;
    glideTime = glide;
    glideMode = wholePart (p[2]);
    velocityCurve = std::max (0.0f, (float) (5.0 * finite (p[4])));
    transpose = wholePart ((float) ((p[5] - 0.5) * 48.0));
    tune = (float) (transpose + wholePart ((float) ((p[6] - 0.5) * 200.0)) * 0.01);
    const double d = finite (p[7]);
    drive = (float) ((double) (float) (d * d * d) * 16.0);
    bendRange = wholePart ((float) (12.0 * p[8]));
}

void MorvaneEngine::setChorus() noexcept
{
    const auto& p = patch->params;
    const double depth = finite (p[13]), mix = finite (p[14]), rate = finite (p[15]);
    const double g = 5.0 * rate + 0.1;
    static constexpr double rateFactor[3] = { 0.896, 1.0, 0.689 };
    for (size_t i = 0; i < 3; ++i)
    {
        auto& line = chorusLines[i];
        line.lfoDepth = std::clamp ((double) (float) ((double) (float) (depth * depth) * depth), 0.0, 1.0);
        line.outputTarget = -(double) (float) (mix * mix);
        line.lfoRate = std::max (0.0, rateFactor[i] * g) / chorusSampleRate;
    }
    chorusOn = p[16] != 0.0;
}

void MorvaneEngine::setDelay (double p17, double p18, double p19, double p20, double p21, double p22) noexcept
{
    double base = (double) (float) finite (p17) * 0.95 + 0.05;
    base = base * base * 0.5;
    const double spread = ((double) (float) finite (p18) - 0.5) * base;
    const double delays[2] = { std::clamp (base + spread, 0.05, 1.0), std::clamp (base - spread, 0.05, 1.0) };
    const double modulation = finite (p19), feedbackIn = finite (p20), mix = finite (p21);
    for (size_t i = 0; i < 2; ++i)
    {
        auto& line = delayLines[i];
        const double n = line.length;
        line.targetStep = 1.0 / (((1.0 - 2.0 / n) * std::min (delays[i], 0.99) + 2.0 / n) * n);
        line.lfoDepth = std::clamp ((double) (float) ((double) (float) (modulation * modulation) * 0.02), 0.0, 1.0);
        line.outputTarget = (float) (mix * mix);
        line.feedback = (float) (0.84 * feedbackIn);
        line.restart();
    }
    delayOn = p22 != 0.0;
}

void MorvaneEngine::setReverb (double p23, double p24, double p25, double p26) noexcept
{
    // Fourth roots of values outside 0..1 (a hand-edited state) would give no number or an
    // unstable comb: the values are taken within 0..1, as the live path does.
    const auto unitOf = [] (double p) { return std::clamp (finite (p), 0.0, 1.0); };
    reverbSize = (float) ((double) (float) std::pow ((float) unitOf (p23), 0.25f) * 0.67 + 0.3);
    reverbDamping = std::min (1.0, (double) (float) ((double) (float) std::pow ((float) unitOf (p24), 0.25f) * 0.8 + 0.2));
    const double c = unitOf (p25);
    reverbWet = (float) ((double) (float) (c * c * c) * 0.2);
    reverbOn = p26 != 0.0;
}

void MorvaneEngine::setEqGains (const double* p, double p35) noexcept
{
    for (size_t k = 0; k < 8; ++k)
    {
        const float a = bipolar (finite (p[k]));
        const double gain = (float) ((a > 0.0f ? 1.0 : (a < 0.0f ? -1.0 : 0.0)) * (double) a * (double) a * 12.0);
        for (auto* bands : { &eqBandsLeft, &eqBandsRight })
        {
            (*bands)[k].gain = gain;
            (*bands)[k].computeCoefficients();
        }
    }
    eqOn = p35 != 0.0;
}

void MorvaneEngine::applyParameter (int index) noexcept
{
    if (patch == nullptr)
        return;
    const auto& p = patch->params;
    if (index == 0 || index == 1 || index == 4 || index == 5 || index == 6 || index == 7 || index == 8)
        setGlobals();
    else if (index >= 13 && index <= 16)
        setChorus();
    else if (index >= 17 && index <= 22)
        setDelay (p[17], p[18], p[19], p[20], p[21], p[22]);
    else if (index >= 23 && index <= 26)
        setReverb (p[23], p[24], p[25], p[26]);
    else if (index >= 27 && index <= 35)
        setEqGains (&p[27], p[35]);
}

void MorvaneEngine::loadPatch (const MorvanePatch& patchIn, std::shared_ptr<NoiseSample> noiseIn, double rate, double tempoIn)
{
    patch = &patchIn;
    noise = std::move (noiseIn);
    sampleRate = rate;
    tempo = tempoIn;
    controllers.fill (0.0);
    controllers[7] = 1.0;
    controllers[10] = 0.5;
    bendValue = auxValue = 0.0;
    setGlobals();

    keyHasPitch.fill (0);
    keyHasGain.fill (0);
    keyVelocity.fill (0);
    keySlide.fill (KeySlide {});
    randomState = 2222;
    lastKey = -1;
    voiceCounter = 0;

    const auto& p = patch->params;
    const std::int32_t t = wholePart (p[3]);
    voiceLimit = std::isnan (p[3]) ? 1 : (t >= 0 && t <= 31 ? t + 1 : 32);
    mono = t == 0 || std::isnan (p[3]);
    allocatedVoices = voiceCount;

    const double w = rate * (double) 0.02f;
    chorusSampleRate = rate;
    chorusLines[0].setUp (wholePart (1.1 * w), 0.0);
    chorusLines[1].setUp (wholePart (0.854 * w), 0.467);
    chorusLines[2].setUp (wholePart (w), 0.778);
    delaySampleRate = rate;
    delayLines[0].setUp (wholePart (2.0 * rate), 0.0);
    delayLines[0].lfoRate = 1.0 / rate;
    delayLines[1].setUp (wholePart (2.0 * rate), 0.7);
    delayLines[1].lfoRate = 0.876 / rate;
    reverbSampleRate = rate;
    reverbLeft.setUp (rate, 0);
    reverbRight.setUp (rate, 1);
    for (auto* bands : { &eqBandsLeft, &eqBandsRight })
        for (size_t k = 0; k < 8; ++k)
        {
            auto& band = (*bands)[k];
            band = EqBand {};
            band.frequency = (float) (250.0 * std::pow (2.0, (double) k - 2.0));
            band.type = k == 0 ? 0 : (k == 7 ? 2 : 1);
            band.bandwidth = 1.0;
            band.sampleRate = rate;
            band.gain = 0.0;
            band.computeCoefficients();
        }
    setChorus();
    setDelay (p[17], p[18], p[19], p[20], p[21], p[22]);
    setReverb (p[23], p[24], p[25], p[26]);
    reverbLeft.setUp (rate, 0);
    reverbRight.setUp (rate, 1);
    setEqGains (&p[27], p[35]);

    voices.resize ((size_t) voiceCount);
    const int rampLength = std::max (1, wholePart (0.0029 * rate));
    for (auto& v : voices)
    {
        v.reset();
        v.engine = this;
        v.patch = patch;
        v.sampleRate = rate;
        v.rampLength = rampLength;
        v.key = -1;
        v.rampPhase = -1;
        v.matrix.patch = patch;
        v.matrix.engine = this;
        v.matrix.clear();
        for (size_t s = 0; s < 4; ++s)
        {
            v.layers[s].sound = &patch->sounds[s];
            v.layers[s].sampleRate = rate;
            v.layers[s].tempo = 120.0;
        }
    }
    outputGainLeft = outputGainRight = 0.5;
}

bool MorvaneEngine::anyVoiceActive() const noexcept
{
    return std::any_of (voices.begin(), voices.end(), [] (const MorvaneVoice& v) { return v.active != 0; });
}

int MorvaneEngine::activeVoiceCount() const noexcept
{
    return (int) std::count_if (voices.begin(), voices.end(), [] (const MorvaneVoice& v) { return v.active != 0; });
}
} // namespace kelv::morvane

namespace kelv
{
std::unique_ptr<morvane::MorvaneEngine> makeMorvaneEngine() { return std::make_unique<morvane::MorvaneEngine>(); }
} // namespace kelv
