// The parameter maps and small DSP blocks shared by the mixing-suite engines.

#include "FxTestSignals.h"

#include "fx/blocks/DspHelpers.h"
#include "fx/blocks/ParamMaps.h"

#include <gtest/gtest.h>

#include <complex>

using namespace kelv;

TEST (MixParamMaps, ForwardAndInverse)
{
    EXPECT_EQ (dsp::choiceFromParam5 (0.5), 2);
    EXPECT_EQ (dsp::choiceFromParam5 (0.9), 4);
    EXPECT_EQ (dsp::choiceFromParam5 (0.125), 1);
    EXPECT_EQ (dsp::choiceFromParam5 (-3.0), 0);
    EXPECT_DOUBLE_EQ (mixsuite::ridgeimport::ratioFromParam (0.0), 1.0);
    EXPECT_DOUBLE_EQ (mixsuite::ridgeimport::ratioFromParam (1.0), 50.0);
    EXPECT_NEAR (mixsuite::ridgeimport::ratioFromParam (0.5), 3.91, 0.01);
    EXPECT_EQ (mixsuite::ridgeimport::paramFromRatio (0.5), 0.0f);
    EXPECT_EQ (mixsuite::ridgeimport::paramFromRatio (50.0), 1.0f);
    EXPECT_EQ (mixsuite::ridgeimport::paramFromHighFreq (0.0), 0.0f);
    EXPECT_EQ (mixsuite::ridgeimport::paramFromLowFreq (-5.0), 0.0f);
    EXPECT_EQ (mixsuite::ridgeimport::paramFromMidFreq (1e6), 1.0f);
    EXPECT_DOUBLE_EQ (autoPanBeatsFromParam (0.0), 0.0625);
    EXPECT_NEAR (autoPanBeatsFromParam (0.4), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ (autoPanBeatsFromParam (1.0), 64.0);
    EXPECT_NEAR (autoPanRateHzFromParam (1.0), 10.0, 1e-12);
    EXPECT_EQ (mixsuite::ridgeimport::orderFromParam (1.0), 23);
    EXPECT_FLOAT_EQ (mixsuite::trimBalance (0.5f, 0.75f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (mixsuite::trimBalance (0.5f, 0.0f, 0.375f), 0.25f);

    // Every forward map and its inverse agree across the range.
    struct Pair
    {
        double (*forward) (double);
        float (*inverse) (double);
    } pairs[] = {
        { mixsuite::ridgeimport::highFreqFromParam, mixsuite::ridgeimport::paramFromHighFreq }, { mixsuite::ridgeimport::lowFreqFromParam, mixsuite::ridgeimport::paramFromLowFreq },
        { mixsuite::ridgeimport::rangeFromParam48, mixsuite::ridgeimport::paramFromRange48 },   { mixsuite::ridgeimport::freq30FromParam, mixsuite::ridgeimport::paramFromFreq30 },
        { mixsuite::ridgeimport::midFreqFromParam, mixsuite::ridgeimport::paramFromMidFreq },   { mixsuite::ridgeimport::thresholdFromParam, mixsuite::ridgeimport::paramFromThreshold },
        { mixsuite::ridgeimport::gainFromParam12, mixsuite::ridgeimport::paramFromGain12 },     { mixsuite::ridgeimport::floorFromParam96, mixsuite::ridgeimport::paramFromFloor96 },
        { mixsuite::ridgeimport::attackFromParam, mixsuite::ridgeimport::paramFromAttack },     { mixsuite::ridgeimport::releaseFromParam, mixsuite::ridgeimport::paramFromRelease },
        { mixsuite::ridgeimport::ratioFromParam, mixsuite::ridgeimport::paramFromRatio },       { mixsuite::ridgeimport::depthFromParam48, mixsuite::ridgeimport::paramFromDepth48 },
        { autoPanRateHzFromParam, autoPanParamFromRateHz },                         { autoPanBeatsFromParam, autoPanParamFromBeats },
    };
    for (const auto& p : pairs)
        for (double v = 0.0; v <= 1.0; v += 0.05)
            ASSERT_NEAR (p.inverse (p.forward (v)), v, 1e-5) << v;
}

TEST (MixDspHelpers, HalfBandOversamplerDesignAndRoundTrip)
{
    dsp::SmallOversampler o;
    dsp::designSmallOversampler (o);
    EXPECT_EQ (o.first.count, 30);
    EXPECT_EQ (o.second.count, 10);
    EXPECT_EQ (o.first.centre, 14);
    EXPECT_EQ (o.second.centre, 4);
    for (const auto* stage : { &o.first, &o.second })
    {
        float sum = 0.0f;
        for (int i = 0; i < stage->count; ++i)
            sum += stage->coeffs[(size_t) i];
        EXPECT_NEAR (sum, 0.5f, 1e-6f);
    }
    // Up twice and down twice: a tone comes back at full level after the stated latency.
    const double rate = 48000.0;
    const auto in = fxtest::sine (1000.0, rate, 4096);
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        float a, b, up[4];
        o.first.upsample (in.left[i], a, b);
        o.second.upsample (a, up[0], up[1]);
        o.second.upsample (b, up[2], up[3]);
        const float d0 = o.second.downsample (up[0], up[1]), d1 = o.second.downsample (up[2], up[3]);
        out[i] = o.first.downsample (d0, d1);
    }
    // The two stages delay by 33.5 base-rate samples, reported as 34.
    EXPECT_NEAR (fxtest::toneLevel (out, 1000.0, rate, 200, out.size()), 0.5, 0.005);
    double worstBefore = 0.0, worstAfter = 0.0;
    for (size_t i = 200; i < out.size(); ++i)
    {
        const double halfway = 0.5 * (in.left[i - 33] + in.left[i - 34]);
        worstBefore = std::max (worstBefore, std::abs (out[i] - halfway));
        worstAfter = std::max (worstAfter, (double) std::abs (out[i] - in.left[i - (size_t) dsp::SmallOversampler::latency()]));
    }
    EXPECT_LT (worstBefore, 2e-3);
    EXPECT_LT (worstAfter, 0.04);
}

TEST (MixDspHelpers, ThirdOrderButterworthFallsEighteenDecibelsAnOctave)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (bool highPass : { false, true })
        {
            dsp::ThirdOrderCoeffs c;
            dsp::designThirdOrder (rate, 1000.0, highPass, c);
            const auto level = [&] (double hz) {
                dsp::resetThirdOrder (c);
                const auto s = fxtest::sine (hz, rate, (size_t) (rate / 2));
                std::vector<float> y (s.size());
                for (size_t i = 0; i < s.size(); ++i)
                    y[i] = dsp::processThirdOrder (c, s.left[i], 0);
                return fxtest::db (fxtest::rms (y, y.size() / 2) / (0.5 / std::sqrt (2.0)));
            };
            EXPECT_NEAR (level (1000.0), -3.01, 0.1) << rate;
            EXPECT_NEAR (level (highPass ? 250.0 : 4000.0), -36.0, 1.5) << rate << " " << highPass;
            EXPECT_NEAR (level (highPass ? 8000.0 : 125.0), 0.0, 0.1) << rate;
        }
    dsp::ThirdOrderCoeffs limited, top;
    dsp::designThirdOrder (44100.0, 30000.0, false, limited);
    dsp::designThirdOrder (44100.0, 19845.0, false, top);
    EXPECT_DOUBLE_EQ (limited.B0, top.B0);
}

TEST (MixDspHelpers, MatchedPeakHitsItsGain)
{
    const double rate = 48000.0;
    const auto response = [rate] (const dsp::BiquadCoefs& c, double hz) {
        const std::complex<double> z = std::polar (1.0, -2.0 * dsp::pi * hz / rate);
        return std::abs ((c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z));
    };
    dsp::BiquadCoefs c;
    dsp::designMatchedPeak (c, rate, 1000.0, 1.0, 0.0);
    for (double hz : { 50.0, 1000.0, 15000.0 })
        EXPECT_NEAR (response (c, hz), 1.0, 1e-9) << hz;
    for (double gain : { -12.0, 6.0, 12.0 })
    {
        dsp::designMatchedPeak (c, rate, 2000.0, 2.0, gain);
        EXPECT_NEAR (20.0 * std::log10 (response (c, 2000.0)), gain, 0.3) << gain;
        EXPECT_NEAR (20.0 * std::log10 (response (c, 50.0)), 0.0, 0.2) << gain;
    }
}

TEST (MixDspHelpers, StereoDelayByItsLength)
{
    for (int length : { 0, 1, 7 })
    {
        dsp::StereoDelay d;
        d.length = length;
        for (int i = 0; i < 20; ++i)
        {
            float l = (float) (i + 1), r = (float) -(i + 1);
            d.swap (l, r);
            EXPECT_EQ (l, i >= length ? (float) (i + 1 - length) : 0.0f) << length << " " << i;
            EXPECT_EQ (r, -l);
        }
    }
}
