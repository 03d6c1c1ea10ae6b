// The pitch-synchronous shifter: measured pitch and delay of tones shifted sample by sample.
#include "FxTestSignals.h"

#include "PitchMeasure.h"
#include "fx/pitch/PsolaShifter.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace kelv
{
namespace
{
using pitch::PsolaShifter;

/** A voiced buzz: one pulse per period ringing through a formant at 900 Hz, plus its fundamental. */
std::vector<float> buzz (double hz, double rate, size_t n)
{
    std::vector<float> v (n);
    const double period = rate / hz, decay = std::exp (-1.0 / (0.001 * rate));
    for (size_t i = 0; i < n; ++i)
    {
        const double t = std::fmod ((double) i, period);
        v[i] = (float) (0.5 * std::pow (decay, t) * std::sin (fxtest::twoPi * 900.0 * t / rate) + 0.2 * std::sin (fxtest::twoPi * hz * (double) i / rate));
    }
    return v;
}

/** Runs a mono signal through a shifter told the true period of the input. */
std::vector<float> shift (PsolaShifter& s, const std::vector<float>& in, double period, double ratio, double formant)
{
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (i % 256 == 0)
            s.setPeriod (period, true);
        s.setRatios (ratio, formant);
        s.processFrame (&in[i], &out[i], 1);
    }
    return out;
}

} // namespace

TEST (PsolaShifterTest, SettingsAreLimited)
{
    auto s = std::make_unique<PsolaShifter>();
    s->configure (48000.0, 20000.0, 100000);
    EXPECT_EQ (s->maxPeriod, 4096.0);
    EXPECT_EQ (s->delay, 16384);
    s->configure (44100.0, 600.0, 10);
    EXPECT_EQ (s->unvoicedSpacing, 4);
    s->configure (44100.0, 600.0, 1200);
    EXPECT_EQ (s->unvoicedSpacing, 128);
    s->configure (0.0, 600.0, 1200);
    EXPECT_EQ (s->sampleRate, 44100.0);
    s->configure (44100.0, 551.25, 1107);
    s->setAnalysisDelay (560);
    EXPECT_EQ (s->analysisDelay, 280);
    s->setAnalysisDelay (-3);
    EXPECT_EQ (s->analysisDelay, 0);

    struct PeriodCase
    {
        double period;
        bool voiced;
    };
    for (const auto c : { PeriodCase { 1.6 * 551.25, false }, PeriodCase { 1.0, false }, PeriodCase { 100.0, true } })
    {
        s->setPeriod (c.period, true);
        EXPECT_EQ (s->voiced, c.voiced) << c.period;
    }
    s->setRatios (8.0, 0.1);
    EXPECT_EQ (s->pitchRatio, 4.0);
    EXPECT_EQ (s->formantRatio, 0.5);
    s->setRatios (std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
    EXPECT_EQ (s->pitchRatio, 1.0);
    EXPECT_EQ (s->formantRatio, 1.0);
}

TEST (PsolaShifterTest, UnitRatiosFollowTheInputAfterTheDelay)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto s = std::make_unique<PsolaShifter>();
        const int delay = (int) (rate * 0.025);
        s->configure (rate, rate / 80.0, delay);
        s->normalisation = 1.0f;
        const double hz = 200.0;
        const auto in = buzz (hz, rate, (size_t) rate);
        const auto out = shift (*s, in, rate / hz, 1.0, 1.0);
        for (int i = 0; i < delay; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << i;
        // the output is the input delayed by `delay`
        double err = 0.0, ref = 0.0;
        for (size_t i = (size_t) rate / 2; i < in.size(); ++i)
        {
            const double d = out[i] - in[i - (size_t) delay];
            err += d * d;
            ref += (double) in[i] * in[i];
        }
        EXPECT_LT (fxtest::db (std::sqrt (err / ref)), -20.0);
    }
}

TEST (PsolaShifterTest, PitchRatioMovesTheMeasuredPitchAndFormantRatioKeepsIt)
{
    struct Case
    {
        double rate, hz, ratio, formant;
    };
    for (const auto c : { Case { 44100.0, 200.0, 2.0, 1.0 }, Case { 48000.0, 220.0, 1.5, 1.0 }, Case { 96000.0, 300.0, 0.75, 1.0 },
                          Case { 48000.0, 200.0, 1.0, 2.0 }, Case { 44100.0, 150.0, 1.25, 0.8 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz rate, " << c.hz << " Hz, ratio " << c.ratio << ", formant " << c.formant);
        auto s = std::make_unique<PsolaShifter>();
        s->configure (c.rate, c.rate / 70.0, (int) (c.rate * 0.03));
        const auto in = buzz (c.hz, c.rate, (size_t) c.rate);
        const auto out = shift (*s, in, c.rate / c.hz, c.ratio, c.formant);
        EXPECT_NEAR (fxtest::medianDetectedFrequency (out, c.rate, (size_t) c.rate / 4, out.size()) / (c.hz * c.ratio), 1.0, 0.01);
        EXPECT_GT (fxtest::rms (out, (size_t) c.rate / 4), 0.3 * fxtest::rms (in));
    }
}

TEST (PsolaShifterTest, BadInputIsSilencedAndProcessingAllocatesNothing)
{
    auto s = std::make_unique<PsolaShifter>();
    s->configure (48000.0, 600.0, 1200);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float frame[2] {}, out[2] {};
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (int i = 0; i < 20000; ++i)
    {
        frame[0] = i % 97 == 0 ? nan : 0.3f * (float) std::sin (i * 0.03);
        frame[1] = i % 89 == 0 ? std::numeric_limits<float>::infinity() : frame[0];
        if (i % 256 == 0)
            s->setPeriod (i < 10000 ? 209.0 : 0.0, i < 10000);
        s->setRatios (1.3, 1.1);
        s->processFrame (frame, out, 2);
        ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1])) << i;
    }
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
    EXPECT_EQ (s->readCubic (0, 0.5), 0.0f);
    EXPECT_EQ (s->readCubic (1, (double) s->inputCount), 0.0f);
}
} // namespace kelv
