// The spectral generator's bus effects measured on renders: delay routing and tempo sync, the
// chorus's stereo taps, and an equaliser band.
#include "instruments/zare/ZareInstrument.h"
#include "tests/instruments/TestSignals.h"
#include "ZareFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;
using namespace zaretest;

/** A short note panned hard left, then its echoes. */
Stereo echoesOf (StateSpec spec, double tempo)
{
    spec.delayOn = 1;
    spec.params[7] = 0;
    spec.params[26] = 64;  // feedback 0.5
    spec.params[29] = 128; // echoes at full level
    auto inst = makeZare (zareChannel (spec), 44100.0, tempo);
    inst->setNextNote (-1.0f, 0.0f, false);
    inst->noteOn (69, 1.0f);
    auto head = renderBlocks (*inst, 2205);
    inst->noteOff (69);
    auto tail = renderBlocks (*inst, 44100);
    head.left.insert (head.left.end(), tail.left.begin(), tail.left.end());
    head.right.insert (head.right.end(), tail.right.begin(), tail.right.end());
    return head;
}

TEST (ZareBus, DelayModesRouteTheEchoes)
{
    struct Case
    {
        int mode;
        bool firstOnRight, secondOnRight;
    };
    for (const auto& c : { Case { 0, false, false }, Case { 1, true, true }, Case { 2, true, false }, Case { 3, true, false } })
    {
        auto spec = plainSpec();
        spec.params[27] = 96; // a quarter second
        spec.params[30] = c.mode;
        const auto out = echoesOf (spec, 120.0);
        const size_t d = 11025;
        const auto level = [&] (const std::vector<float>& x, size_t echo) { return rms (x, echo * d + 500, echo * d + 2000); };
        EXPECT_LT (rms (out.right, 500, 2000), rms (out.left, 500, 2000) * 0.01) << c.mode; // the note itself: left
        const auto& first = c.firstOnRight ? out.right : out.left;
        const auto& firstOther = c.firstOnRight ? out.left : out.right;
        EXPECT_GT (level (first, 1), 10.0 * level (firstOther, 1)) << c.mode;
        const auto& second = c.secondOnRight ? out.right : out.left;
        const auto& secondOther = c.secondOnRight ? out.left : out.right;
        EXPECT_GT (level (second, 2), 10.0 * level (secondOther, 2)) << c.mode;
        EXPECT_NEAR (level (second, 2) / level (first, 1), 0.5, 0.1) << c.mode; // feedback 0.5
    }
}

TEST (ZareBus, TempoSyncedDelayCountsBeats)
{
    auto spec = plainSpec();
    spec.delayTempoSync = 1;
    spec.params[27] = 96; // half a beat
    const auto out = echoesOf (spec, 60.0);
    // At 60 BPM half a beat is half a second: nothing at a quarter second, the echo at a half.
    EXPECT_LT (rms (out.left, 11025 + 500, 11025 + 2000), rms (out.left, 22050 + 500, 22050 + 2000) * 0.05);
    EXPECT_GT (rms (out.left, 22050 + 500, 22050 + 2000), 1e-3);
}

TEST (ZareBus, ChorusTapsWidenACentredNote)
{
    for (int order : { 0, 4 })
    {
        auto spec = plainSpec (true);
        spec.params[19] = order;
        spec.params[20] = 600;
        spec.params[21] = 500;
        spec.params[22] = 30;
        spec.params[23] = 100;
        spec.params[25] = 100;
        auto inst = makeZare (zareChannel (spec), 48000.0);
        inst->noteOn (57, 1.0f);
        const auto out = renderBlocks (*inst, 24000, 480);
        double difference = 0.0;
        for (size_t i = 4800; i < out.left.size(); ++i)
            difference += std::abs (out.left[i] - out.right[i]);
        if (order == 0)
            EXPECT_EQ (difference, 0.0);
        else
            EXPECT_GT (difference / 19200.0, 0.01 * rms (out.left));
    }
}

TEST (ZareBus, PeakingBandRaisesItsHarmonic)
{
    double plain = 0.0;
    for (int level : { 0, 1200 })
    {
        auto spec = plainSpec (true);
        spec.params[41] = level; // band 2 is a peaking band
        spec.params[44] = 27887; // at 990 Hz, the ninth harmonic of 110 Hz
        spec.params[47] = 20000;
        auto inst = makeZare (zareChannel (spec), 44100.0);
        inst->noteOn (45, 1.0f);
        const auto out = renderBlocks (*inst, 44100);
        const double atBand = toneLevel (out.left, 990.0, 44100.0, 4410, 44100), below = toneLevel (out.left, 220.0, 44100.0, 4410, 44100);
        if (level == 0)
            plain = atBand / below;
        else
            EXPECT_NEAR (20.0 * std::log10 ((atBand / below) / plain), 12.0, 1.5);
    }
}
} // namespace
} // namespace kelv
