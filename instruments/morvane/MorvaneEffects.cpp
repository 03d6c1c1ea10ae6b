// Set-up of the master effect blocks: sizing the delay generations and reverb buffers, and the
// equaliser's coefficients.
#include "instruments/morvane/MorvaneEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv::morvane
{
void ModDelayLine::setUp (int lengthIn, double startPhaseIn)
{
    length = lengthIn < 5 ? 4 : lengthIn;
    startPhase = startPhaseIn;
    const double n = length;
    minStep = 1.0 / n;
    targetStep = 1.0 / (((1.0 - 2.0 / n) * 0.5 + 2.0 / n) * n);
    outputTarget = 1.0;
    feedback = lfoDepth = lfoRate = 0.0;
    for (auto* v : { &previousTimes, &previousValues, &currentTimes, &currentValues })
    {
        v->clear();
        v->reserve ((size_t) length + 16);
    }
    restart();
}

void MorvaneReverb::setUp (double sampleRate, int channel)
{
    static constexpr int combLengths[2][8] = { { 1016, 1288, 1177, 1456, 1322, 1591, 1457, 1717 },
                                               { 1216, 1088, 1377, 1256, 1522, 1391, 1657, 1517 } };
    static constexpr int allpassLengths[2][4] = { { 249, 210, 198, 145 }, { 244, 220, 178, 155 } };
    const int c = channel == 0 ? 0 : 1;
    const double k = sampleRate * 2.4943310657596373e-05;
    const auto sized = [k] (int base) {
        const int n = (int) std::min (1.0e8, (double) base * k);
        return (size_t) (n < 2 ? 1 : n);
    };
    for (size_t i = 0; i < 8; ++i)
        combBuffers[i].assign (sized (combLengths[c][i]), 0.0f);
    for (size_t i = 0; i < 4; ++i)
        allpassBuffers[i].assign (sized (allpassLengths[c][i]), 0.0f);
    combIndex.fill (0);
    allpassIndex.fill (0);
    combState.fill (0.0);

    // The rates a project most often runs at keep the high-pass of the saved sound bit for bit.
    struct Fixed
    {
        double rate, b0, a1, a2;
    };
    static constexpr Fixed fixed[] = { { 44100.0, 0.9964380860328674, -1.9858027696609497, 0.9858533143997192 },
                                       { 48000.0, 0.9967275857925415, -1.986952543258667, 0.9869952201843262 },
                                       { 88200.0, 0.9982189536094666, -1.9928888082504272, 0.9929015040397644 },
                                       { 96000.0, 0.9983636736869812, -1.9934654235839844, 0.9934763312339783 } };
    const auto* known = std::find_if (std::begin (fixed), std::end (fixed), [sampleRate] (const Fixed& f) { return f.rate == sampleRate; });
    if (known != std::end (fixed))
    {
        inputB0 = known->b0;
        inputA1 = known->a1;
        inputA2 = known->a2;
    }
    else
    {
        const float w = (float) (314.1592653589793 / sampleRate);
        const float sn = std::sin (w), cs = std::cos (w);
        const float e = 1.0f / (sn + 1.0f);
        inputB0 = flushTiny ((float) ((cs + 1.0f) / (sn + 2.0f)));
        inputA1 = flushTiny ((float) (e * cs * -2.0f));
        inputA2 = flushTiny ((float) ((1.0f - sn) * e));
    }
    x2 = x1 = y2 = y1 = 0.0;
}

void EqBand::computeCoefficients() noexcept
{
    const float a = std::pow (10.0f, (float) gain * 0.05f);
    const float w = std::clamp ((float) frequency * 6.283185f / (float) sampleRate, 0.0f, 3.0f);
    const float sn = std::sin (w), cs = std::cos (w);
    const float e = sn == 0.0f ? 0.0f : 2.0f * std::sinh ((float) bandwidth * 0.3465736f * w / sn);
    const float beta = std::sqrt (a) * e;
    const float s = sn * beta;
    float c0, c1, c2, d0, d1, d2;
    if (type == 0)
    {
        c0 = a * ((a + 1) - (a - 1) * cs + s);
        c1 = 2 * a * ((a - 1) - (a + 1) * cs);
        c2 = a * ((a + 1) - (a - 1) * cs - s);
        d0 = (a + 1) + (a - 1) * cs + s;
        d1 = -2 * ((a - 1) + (a + 1) * cs);
        d2 = (a + 1) + (a - 1) * cs - s;
    }
    else if (type == 1)
    {
        const float alpha = (e * sn) * 0.5f;
        c0 = 1 + alpha * a;
        c1 = -2 * cs;
        c2 = 1 - alpha * a;
        d0 = 1 + alpha / a;
        d1 = -2 * cs;
        d2 = 1 - alpha / a;
    }
    else
    {
        c0 = a * ((a + 1) + (a - 1) * cs + s);
        c1 = -2 * a * ((a - 1) + (a + 1) * cs);
        c2 = a * ((a + 1) + (a - 1) * cs - s);
        d0 = (a + 1) - (a - 1) * cs + s;
        d1 = 2 * ((a - 1) - (a + 1) * cs);
        d2 = (a + 1) - (a - 1) * cs - s;
    }
    b0 = flushTiny (c0 / d0);
    b1 = flushTiny (c1 / d0);
    b2 = flushTiny (c2 / d0);
    a1 = flushTiny (d1 / d0);
    a2 = flushTiny (d2 / d0);
}
} // namespace kelv::morvane
