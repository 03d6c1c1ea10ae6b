#include "fx/blocks/ClassicSaturator.h"

#include <algorithm>
#include <cmath>

namespace kelv::dsp
{
namespace
{
double unit (double x) noexcept { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }
float dbToGain (double db) noexcept { return (float) std::pow (10.0, db / 20.0); }

// A tape preamp (warm and round), a vintage console channel (bright and forward), a transformer
// console input (thick mids), a triode (smooth, even harmonics) and a pentode (the hardest edge).
constexpr ClassicVoicing characters[5] = {
    { 24.0, 0.04, 1.0, 250.0, 1.5, 11000.0, 0.0 },
    { 28.0, 0.02, 1.6, 3200.0, 2.5, 19000.0, -0.5 },
    { 30.0, 0.07, 1.3, 700.0, 3.0, 14000.0, -1.0 },
    { 26.0, 0.22, 1.1, 1500.0, 1.0, 16000.0, -0.5 },
    { 34.0, 0.12, 2.6, 2600.0, 3.5, 15000.0, -2.0 },
};
} // namespace

const ClassicVoicing& classicVoicing (int style, bool punishLaw) noexcept
{
    // The "law" variants of the punished characters: harder knees, half the bias, more drive.
    static const auto lawCharacters = []
    {
        std::array<ClassicVoicing, 5> v {};
        for (size_t i = 0; i < 5; ++i)
        {
            v[i] = characters[i];
            v[i].hardness *= 1.5;
            v[i].bias *= 0.5;
            v[i].driveDb += 4.0;
            v[i].levelDb -= 1.5;
        }
        return v;
    }();
    const auto i = (size_t) std::clamp (style, 0, 4);
    return punishLaw ? lawCharacters[i] : characters[i];
}

double classicDriveFromParam (double x) noexcept { return 10.0 * unit (x); }
double classicToneFromParam (double x) noexcept { return 24.0 * unit (x) - 12.0; }
double classicLowCutFromParam (double x) noexcept { return 20.0 * std::pow (50.0, unit (x)); }
double classicHighCutFromParam (double x) noexcept { return 1000.0 * std::pow (20.0, unit (x)); }
double classicOutputFromParam (double x) noexcept { return 24.0 * unit (x) - 24.0; }

void ClassicSaturator::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    for (auto& o : oversampler)
        o.setFactor (4);
    configure (settings);
    reset();
}

void ClassicSaturator::reset() noexcept
{
    for (auto* b : { &lowCut[0], &lowCut[1], &thump, &tiltLow, &tiltHigh, &presence, &highCut[0], &highCut[1], &smooth })
        b->clear();
    for (auto& o : oversampler)
        o.reset();
    for (auto& d : dry)
        d.fill (0.0f);
    dryPosition = 0;
}

void ClassicSaturator::configure (const ClassicSettings& s) noexcept
{
    settings = s;
    const double fs = sampleRate, top = 0.45 * fs;
    voicing = &classicVoicing (s.style, s.punish && s.law);
    const ClassicVoicing& v = *voicing;

    // Steep cuts are fourth-order Butterworth (two sections), gentle ones second-order.
    lowCutStages = s.lowCut > 0.0 ? (s.steep ? 2 : 1) : 0;
    highCutStages = s.highCut > 0.0 && s.highCut < top ? (s.steep ? 2 : 1) : 0;
    const double lowHz = std::min (top, std::max (1.0, s.lowCut)), highHz = std::min (top, std::max (20.0, s.highCut));
    lowCut[0].c = highPass (lowHz, s.steep ? 0.5411961 : 0.70710678, fs);
    lowCut[1].c = highPass (lowHz, 1.3065630, fs);
    highCut[0].c = lowPass (highHz, s.steep ? 0.5411961 : 0.70710678, fs);
    highCut[1].c = lowPass (highHz, 1.3065630, fs);

    // "Thump" lifts the lows just above the low cut.
    thumpOn = s.thump;
    thump.c = peaking (std::min (top, std::max (40.0, 1.6 * lowHz)), 0.8, 4.0, fs);
    tiltOn = std::abs (s.tone) > 1e-6;
    const double tilt = std::clamp (s.tone, -12.0, 12.0) / 2.0;
    {
        const double w = 2.0 * pi * std::min (top, 800.0) / fs, aLow = std::pow (10.0, -tilt / 40.0), aHigh = std::pow (10.0, tilt / 40.0);
        tiltLow.c = lowShelfAlpha (aLow, std::cos (w), std::sin (w) / 2.0 * std::sqrt (2.0));
        tiltHigh.c = highShelfAlpha (aHigh, std::cos (w), std::sin (w) / 2.0 * std::sqrt (2.0));
    }
    presenceOn = v.presenceDb != 0.0;
    presence.c = peaking (std::min (top, v.presenceHz), 0.9, v.presenceDb, fs);
    smooth.c = lowPass (std::min (top, v.smoothHz), 0.70710678, fs);

    const double driveDb = std::clamp (s.drive, 0.0, 10.0) / 10.0 * v.driveDb + (s.punish ? 12.0 : 0.0);
    driveGain = dbToGain (driveDb);
    knee = (float) (2.0 * v.hardness * (s.punish ? 1.4 : 1.0));
    bias = (float) v.bias;
    biasOut = 0.0f;
    biasOut = shape (bias);
    outputGain = dbToGain (std::clamp (s.output, -24.0, 0.0));
    wetGain = dbToGain (v.levelDb);
    mix = (float) std::clamp (s.mix, 0.0, 1.0);
}

float ClassicSaturator::shape (float x) const noexcept
{
    // A soft clipper whose knee sharpens with the hardness; the bias makes it lopsided.
    const float a = std::abs (x);
    return x / std::pow (1.0f + std::pow (a, knee), 1.0f / knee) - biasOut;
}

float ClassicSaturator::runChannel (float x, int ch) noexcept
{
    const auto run = [ch] (StereoBiquad& b, double v) { return ch == 0 ? b.left (v) : b.right (v); };
    double v = x;
    for (int i = 0; i < lowCutStages; ++i)
        v = run (lowCut[i], v);
    if (thumpOn)
        v = run (thump, v);
    if (tiltOn)
        v = run (tiltHigh, run (tiltLow, v));
    if (presenceOn)
        v = run (presence, v);
    const float gain = driveGain, offset = bias;
    float wet = oversampler[ch].process ((float) v, [this, gain, offset] (float u) { return shape (u * gain + offset); });
    v = run (smooth, wet);
    for (int i = 0; i < highCutStages; ++i)
        v = run (highCut[i], v);
    return (float) v;
}

void ClassicSaturator::process (float* left, float* right, int n) noexcept
{
    float* channels[2] = { left, right };
    for (int i = 0; i < n; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            if (channels[ch] == nullptr)
                continue;
            const float x = channels[ch][i];
            const float wet = runChannel (x, ch);
            // The dry signal waits for the oversampler's fixed latency.
            const float delayedDry = dry[ch][(size_t) dryPosition];
            dry[ch][(size_t) dryPosition] = x;
            channels[ch][i] = (wet * wetGain * mix + delayedDry * (1.0f - mix)) * outputGain;
        }
        dryPosition = dryPosition + 1 >= latency() ? 0 : dryPosition + 1;
    }
}
} // namespace kelv::dsp
