// Loudness measurement and the export's loudness mastering on rendered signals.

#include "FxTestSignals.h"

#include "fx/dynamics/LoudnessMeter.h"
#include "fx/mastering/LoudnessMastering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
constexpr double loudnessRates[] { 44100.0, 48000.0, 96000.0 };

double loudnessOf (const Stereo& s, double rate)
{
    apex::MasteringResult r;
    double peak = 0.0;
    apex::measureLoudness (s.left, s.right, rate, r, peak);
    return r.inputLufs;
}

/** Noise shaped towards lower frequencies, at a chosen loudness. */
Stereo loudnessProgramme (double rate, double seconds, double lufs)
{
    auto s = noise ((size_t) (rate * seconds), 7, 0.5f);
    double l = 0.0, r = 0.0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        l += 0.05 * (s.left[i] - l);
        r += 0.05 * (s.right[i] - r);
        s.left[i] = (float) l;
        s.right[i] = (float) r;
    }
    const double scale = std::pow (10.0, (lufs - loudnessOf (s, rate)) / 20.0);
    for (size_t i = 0; i < s.size(); ++i)
    {
        s.left[i] *= (float) scale;
        s.right[i] *= (float) scale;
    }
    return s;
}
} // namespace

TEST (LoudnessMeter, SineInBothChannelsReadsItsLevel)
{
    for (double rate : loudnessRates)
        for (double dbfs : { -23.0, -12.0, -3.0 })
        {
            const auto s = sine (997.0, rate, (size_t) (rate * 5), (float) std::pow (10.0, dbfs / 20.0));
            EXPECT_NEAR (loudnessOf (s, rate), dbfs, 0.05) << rate;
        }
}

TEST (LoudnessMeter, GatesIgnoreSilenceAndQuietStretches)
{
    for (double rate : loudnessRates)
    {
        // 5 s of tone at -20 dBFS, then 5 s of silence and 5 s at -50 (more than 10 LU below):
        // only the tone counts.
        auto s = sine (997.0, rate, (size_t) (rate * 15), 0.1f);
        for (size_t i = (size_t) (rate * 5); i < s.size(); ++i)
        {
            const float k = i < (size_t) (rate * 10) ? 0.0f : 0.0316f; // -30 dB from the tone
            s.left[i] *= k;
            s.right[i] *= k;
        }
        EXPECT_NEAR (loudnessOf (s, rate), -20.0, 0.2) << rate;
    }
}

TEST (LoudnessMeter, SilenceAndShortSignalsHaveNoLoudness)
{
    apex::MasteringResult r;
    double peak = 0.0;
    apex::measureLoudness (std::vector<float> (48000, 0.0f), std::vector<float> (48000, 0.0f), 48000.0, r, peak);
    EXPECT_EQ (r.inputLufs, -120.0);
    EXPECT_EQ (peak, -120.0);
    const auto shortTone = sine (997.0, 48000.0, 19000, 0.5f); // under 400 ms
    EXPECT_EQ (loudnessOf (shortTone, 48000.0), -120.0);
    apex::measureLoudness ({}, {}, 48000.0, r, peak);
    EXPECT_EQ (r.inputLufs, -120.0);
}

TEST (LoudnessMeter, LoudnessRangeOfTwoLevels)
{
    const double rate = 48000.0;
    apex::LoudnessMeter meter;
    meter.prepare (rate);
    // Under 3 s there is no short-term block yet.
    auto first = sine (997.0, rate, (size_t) (rate * 2.5), 0.1f);
    meter.process (first.left.data(), first.right.data(), (int) first.size());
    EXPECT_EQ (meter.loudnessRange(), 0.0);
    // 20 s at -20 and 20 s at -30: the range spans about 10 LU.
    meter.prepare (rate);
    for (float amplitude : { 0.1f, 0.0316f })
    {
        auto part = sine (997.0, rate, (size_t) (rate * 20), amplitude);
        meter.process (part.left.data(), part.right.data(), (int) part.size());
    }
    EXPECT_NEAR (meter.loudnessRange(), 10.0, 0.5);
}

TEST (LoudnessMeter, TruePeakSeesTheCrestBetweenSamples)
{
    // A quarter-rate sine sampled at 45 degrees: samples at 0.707 of the amplitude.
    const double rate = 48000.0;
    Stereo s (4800);
    for (size_t i = 0; i < s.size(); ++i)
        s.left[i] = s.right[i] = (float) (0.5 * std::sin (M_PI / 2.0 * (double) i + M_PI / 4.0));
    apex::LoudnessMeter meter;
    meter.prepare (rate);
    meter.process (s.left.data(), s.right.data(), (int) s.size());
    EXPECT_NEAR (meter.maxSamplePeak, 0.3536, 1e-3);
    EXPECT_NEAR (meter.maxTruePeak, 0.5, 0.01);
}

TEST (LoudnessMastering, BringsAProgrammeToTheTargetUnderTheCeiling)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        struct Case
        {
            double input, target;
        };
        for (const auto& c : std::initializer_list<Case> { { -20.0, -14.0 }, { -20.0, -9.0 }, { -10.0, -23.0 } })
        {
            auto s = loudnessProgramme (rate, 6.0, c.input);
            const size_t n = s.size();
            const auto result = masterToLoudness (s.left, s.right, rate, { c.target, -1.0 });
            EXPECT_EQ (s.size(), n);
            EXPECT_NEAR (result.inputLufs, c.input, 0.05);
            EXPECT_NEAR (result.outputLufs, c.target, 0.1) << rate << " target " << c.target;
            EXPECT_NEAR (loudnessOf (s, rate), result.outputLufs, 1e-6);
            EXPECT_LE (result.truePeakDb, -1.0 + 0.3) << rate << " target " << c.target;
        }
    }
}

TEST (LoudnessMastering, AttenuationNeedsNoLimitingAndKeepsTheWaveform)
{
    const double rate = 48000.0;
    auto s = loudnessProgramme (rate, 5.0, -10.0);
    const auto original = s;
    const auto result = masterToLoudness (s.left, s.right, rate, { -23.0, -1.0 });
    EXPECT_NEAR (result.gainDb, -13.0, 0.1);
    const double g = std::pow (10.0, result.gainDb / 20.0);
    for (size_t i = 0; i < s.size(); i += 97)
        ASSERT_NEAR (s.left[i], original.left[i] * g, 1e-5) << i; // aligned: the latency is removed
}

TEST (LoudnessMastering, SilenceAndShortFilesComeBackUnchanged)
{
    std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
    auto result = masterToLoudness (left, right, 48000.0, { -14.0, -1.0 });
    EXPECT_EQ (result.inputLufs, -120.0);
    EXPECT_EQ (result.outputLufs, -120.0);
    EXPECT_EQ (result.truePeakDb, -120.0);
    EXPECT_EQ (result.gainDb, 0.0);

    auto shortTone = sine (997.0, 48000.0, 9600, 0.25f);
    const auto before = shortTone;
    result = masterToLoudness (shortTone.left, shortTone.right, 48000.0, { -14.0, -1.0 });
    EXPECT_EQ (shortTone.left, before.left);
    EXPECT_EQ (result.outputLufs, -120.0);

    std::vector<float> empty;
    result = masterToLoudness (empty, empty, 48000.0, { -14.0, -1.0 });
    EXPECT_TRUE (empty.empty());
}

TEST (LoudnessMastering, GainStopsAtThirtyDecibels)
{
    const double rate = 48000.0;
    auto s = loudnessProgramme (rate, 4.0, -60.0);
    const auto result = masterToLoudness (s.left, s.right, rate, { -9.0, -1.0 });
    EXPECT_EQ (result.gainDb, 30.0);
    EXPECT_NEAR (result.outputLufs, -30.0, 0.3);
}

TEST (LoudnessMastering, TargetsInTheirOrder)
{
    EXPECT_EQ (apex::masteringTargets(), (std::vector<double> { -9.0, -11.0, -14.0, -16.0, -23.0 }));
}
