#include "fx/blocks/StripEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::mixsuite::ridge
{
namespace
{
double ratioDb (double x) noexcept { return 20.0 * std::log10 (std::max (x, 1e-30)); }
double level (double x) noexcept { return ratioDb (x + 1e-20); }
double gainOf (double db) noexcept { return std::pow (10.0, db / 20.0); }
double coefficient (double ms, double rate) noexcept { return 1.0 - std::exp (-1.0 / (ms * 0.001 * rate)); }

template <size_t N>
double interpolate (const double (&table)[N], double a) noexcept
{
    const int i = std::min ((int) std::floor (a), (int) N - 2);
    return table[i] + (table[i + 1] - table[i]) * (a - i);
}
} // namespace

std::array<int, 4> moduleOrder (int k) noexcept
{
    std::array<int, 4> modules { 0, 1, 2, 3 };
    for (int i = 0; i < std::clamp (k, 0, 23); ++i)
        std::next_permutation (modules.begin(), modules.end());
    return modules;
}

std::string orderName (int k)
{
    static const char* const codes[4] = { "Ds", "Dp", "Eq", "Co" };
    std::string name;
    for (int m : moduleOrder (k))
        name += codes[m];
    return name;
}

double curveFromDb (double gain) noexcept
{
    static constexpr double boost[6] = { 16.734, 14.901, 13.295, 11.839, 10.564, 9.407 };
    static constexpr double cut[18] = { 8.477,  8.984,  9.482,  9.968,  10.458, 10.885, 11.284, 11.605, 11.839,
                                        11.958, 11.934, 11.721, 11.284, 10.564, 9.482,  8.0,    6.01,   3.419 };
    if (gain >= 0.0)
        return interpolate (boost, std::clamp (gain / 2.0 - 1.0, 0.0, 5.0));
    return interpolate (cut, std::clamp ((gain + 36.0) / 2.0, 0.0, 17.0));
}

double expCurve (double gain) noexcept { return 0.852 * std::exp (-0.0561 * std::abs (gain)); }

//==============================================================================
void StripEngine::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto wanted = settings;
    settings = StripSettings {};
    update (wanted);
    // The smoothing coefficients and gains follow the rate even when no setting changed.
    updateSmoothing();
    reset();
}

void StripEngine::rebuildFilters() noexcept
{
    const auto limit = [this] (double f) { return std::clamp (f, 1.0, 0.45 * rate); };
    const double fDs = limit (settings.dsFrequency), fDp = limit (settings.dpFrequency);
    dsp::designThirdOrder (rate, fDs, true, dsSide);
    dsp::designThirdOrder (rate, fDs, false, dsLow);
    dsp::designThirdOrder (rate, fDs, true, dsHigh);

    const double b = std::log2 (std::max (fDp, 1.0) / 100.0);
    double c0, c1;
    if (b < 0.0)
    {
        c0 = 5.17 - 3.11 * b;
        c1 = 0.84 + 0.06 * b;
    }
    else
    {
        const double scaled = b / 1.3219280948873624;
        c0 = 5.17 - 2.89 * scaled;
        c1 = 0.84 + 0.08 * scaled;
    }
    dsp::designThirdOrder (rate, std::min (0.45 * rate, std::clamp (c1, 0.6, 1.0) * fDp), false, dpSide);
    dpSideGain = gainOf (c0);
    dsp::designThirdOrder (rate, fDp, true, dpHigh);
    dsp::designThirdOrder (rate, fDp, false, dpLow);

    dsp::ThirdOrderCoeffs hp;
    dsp::designThirdOrder (rate, limit (settings.highPassFrequency), true, hp);
    highPass.c = { hp.B0, hp.B1, hp.B2, hp.A1, hp.A2 };
    dsp::designMatchedPeak (bell1.c, rate, limit (settings.bell1Frequency), curveFromDb (settings.bell1Gain), settings.bell1Gain);
    dsp::designMatchedPeak (bell2.c, rate, limit (settings.bell2Frequency), expCurve (settings.bell2Gain), settings.bell2Gain);
}

void StripEngine::update (const StripSettings& s) noexcept
{
    if (s == settings)
        return;
    const bool filtersChanged = s.dsFrequency != settings.dsFrequency || s.dpFrequency != settings.dpFrequency
                             || s.highPassFrequency != settings.highPassFrequency || s.bell1Frequency != settings.bell1Frequency
                             || s.bell1Gain != settings.bell1Gain || s.bell2Frequency != settings.bell2Frequency || s.bell2Gain != settings.bell2Gain;
    const bool lookAheadChanged = s.dsLookAhead != settings.dsLookAhead || s.dpLookAhead != settings.dpLookAhead;
    settings = s;
    order = moduleOrder (s.order);
    if (filtersChanged)
        rebuildFilters();
    if (lookAheadChanged || dsDelay.length == 0)
    {
        dsDelay = {};
        dpDelay = {};
        dsDelay.length = s.dsLookAhead != 0 ? (int) std::min<long> (std::lround (0.001 * rate), 2047) : 0;
        dpDelay.length = s.dpLookAhead != 0 ? (int) std::min<long> (std::lround (0.01 * rate), 2047) : 0;
    }
    updateSmoothing();
}

void StripEngine::updateSmoothing() noexcept
{
    const auto& s = settings;
    dsA.attack = dsW.attack = coefficient (1.5, rate);
    dsA.release = dsW.release = coefficient (40.0, rate);
    dpA.attack = dpW.attack = coefficient (3.0, rate);
    dpA.release = dpW.release = coefficient (40.0, rate);
    gate.attack = coefficient (0.1, rate);
    gate.release = coefficient (25.0, rate);
    compressor.attack = coefficient (std::max (s.attack, 0.001), rate);
    compressor.release = coefficient (std::max (s.release, 0.001), rate);
    makeUp = gainOf (s.makeUp);
    inputGain = gainOf (s.inputGain);
    outputGain = gainOf (s.outputGain);
}

void StripEngine::reset() noexcept
{
    for (auto* c : { &dsSide, &dsLow, &dsHigh, &dpSide, &dpLow, &dpHigh })
        dsp::resetThirdOrder (*c);
    for (auto* bell : { &highPass, &bell1, &bell2 })
        bell->s1 = bell->s2 = {};
    const int dsLength = dsDelay.length, dpLength = dpDelay.length;
    dsDelay = {};
    dpDelay = {};
    dsDelay.length = dsLength;
    dpDelay.length = dpLength;
    for (auto* e : { &dsA, &dsW, &dpA, &dpW, &gate, &compressor })
        e->value = 0.0;
    dsReading = dpReading = coReading = 0.0f;
}

void StripEngine::reduceBand (const BandReducer& b, float& l, float& r) noexcept
{
    if (! b.on)
    {
        b.delay.swap (l, r);
        b.reading = 0.0f;
        return;
    }
    const auto sl = (float) (dsp::processThirdOrder (b.side, l, 0) * b.sideGain), sr = (float) (dsp::processThirdOrder (b.side, r, 1) * b.sideGain);
    const double a = b.sideEnvelope.run (std::max (std::abs (sl), std::abs (sr))), w = b.wideEnvelope.run (std::max (std::abs (l), std::abs (r)));
    const double reduction = b.weight * std::max (0.0, ratioDb ((a + 1e-20) / (w + 1e-20)) - b.threshold);
    b.reading = (float) reduction;
    const auto g = (float) gainOf (-reduction);
    b.delay.swap (l, r);
    float pair[2] = { l, r };
    for (int ch = 0; ch < 2; ++ch)
    {
        // The reduced band is the high one for the de-esser and the low one for the de-plosive.
        const float reduced = dsp::processThirdOrder (b.reducedSplit, pair[ch], ch), kept = dsp::processThirdOrder (b.keptSplit, pair[ch], ch);
        pair[ch] = b.listen ? reduced : (b.split ? reduced * g + kept : pair[ch] * g);
    }
    l = pair[0];
    r = pair[1];
}

void StripEngine::deEss (float& l, float& r) noexcept
{
    reduceBand ({ settings.dsOn != 0, settings.dsListen != 0, settings.dsSplit != 0, 2.0 / 3.0, settings.dsThreshold, 1.0, dsSide, dsHigh, dsLow, dsDelay, dsA,
                  dsW, dsReading },
                l, r);
}

void StripEngine::dePlosive (float& l, float& r) noexcept
{
    reduceBand ({ settings.dpOn != 0, settings.dpListen != 0, settings.dpSplit != 0, 0.75, settings.dpThreshold, dpSideGain, dpSide, dpLow, dpHigh, dpDelay,
                  dpA, dpW, dpReading },
                l, r);
}

void StripEngine::equalise (float& l, float& r) noexcept
{
    if (settings.eqOn == 0)
        return;
    float pair[2] = { l, r };
    for (int ch = 0; ch < 2; ++ch)
    {
        if (settings.highPassOn != 0)
            pair[ch] = highPass.run (pair[ch], ch);
        if (settings.bell1On != 0 && settings.bell1Gain != 0.0)
            pair[ch] = bell1.run (pair[ch], ch);
        if (settings.bell2On != 0 && settings.bell2Gain != 0.0)
            pair[ch] = bell2.run (pair[ch], ch);
    }
    l = pair[0];
    r = pair[1];
}

void StripEngine::compress (float& l, float& r) noexcept
{
    if (settings.coOn == 0)
    {
        coReading = 0.0f;
        return;
    }
    const double g = gate.run (std::max (std::abs (l), std::abs (r)));
    if (settings.gateThreshold > -95.99)
    {
        const double e = level (g) - (settings.gateThreshold + 1.16);
        const auto gateGain = (float) gainOf (e < 0.0 ? std::max (5.0 * e, -200.0) : 0.0);
        l *= gateGain;
        r *= gateGain;
    }
    const double o = level (compressor.run (std::max (std::abs (l), std::abs (r)))) - settings.compressorThreshold;
    const double m = 1.0 / std::max (settings.ratio, 1.0) - 1.0;
    double gain;
    if (settings.softKnee != 0)
        gain = 2.0 * o > 11.75 ? o * m : (2.0 * o >= -11.75 ? m * (o + 5.875) * (o + 5.875) / 23.5 : 0.0);
    else
        gain = o > 0.0 ? o * m : 0.0;
    coReading = (float) -gain;
    const auto k = (float) (gainOf (gain) * makeUp);
    l *= k;
    r *= k;
    if (settings.clipper != 0)
        for (float* x : { &l, &r })
            *x = std::abs (*x) >= 2.0f ? (*x < 0.0f ? -2.0f : 2.0f) : 1.5f * *x - 0.125f * *x * *x * *x;
}

void StripEngine::process (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        auto l = (float) (left[i] * inputGain), r = (float) (right[i] * inputGain);
        for (int module : order)
            switch (module)
            {
                case 0: deEss (l, r); break;
                case 1: dePlosive (l, r); break;
                case 2: equalise (l, r); break;
                default: compress (l, r); break;
            }
        left[i] = (float) (l * outputGain);
        right[i] = (float) (r * outputGain);
    }
}
} // namespace kelv::mixsuite::ridge
