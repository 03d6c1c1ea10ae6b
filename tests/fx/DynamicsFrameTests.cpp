// The dynamics family's shared pieces: parameter laws, value texts, the kind test and factory,
// and the oversampler with its walks.

#include "ClassicFxChecks.h"

#include "fx/dynamics/ApexLimiter.h"
#include "fx/dynamics/DynOversampler.h"
#include "fx/dynamics/DynScales.h"
#include "fx/dynamics/DynamicsTrio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kelv;

TEST (DynScales, IndexLawsRoundHalvesAwayFromZero)
{
    struct Case
    {
        float x;
        int steps, expected;
    };
    for (const auto& c : std::initializer_list<Case> { { 0.5f, 3, 2 }, { 0.5f, 4, 2 }, { 0.5f, 5, 3 }, { -1.0f, 5, 0 }, { 2.0f, 7, 7 },
                                                       { 0.1f, 5, 1 }, { 0.0999f, 5, 0 } })
        EXPECT_EQ (dyn::stepIndex (c.x, c.steps), c.expected) << c.x << " of " << c.steps;
}

TEST (DynScales, ForwardLawsHoldTheirBoundsAndInversesStayInRange)
{
    EXPECT_DOUBLE_EQ (apex::releaseMs (0.0f), 1.0);
    EXPECT_DOUBLE_EQ (apex::releaseMs (5.0f), 1000.0);
    EXPECT_EQ (apex::paramFromReleaseMs (0.5), 0.0f);
    EXPECT_EQ (apex::paramFromReleaseMs (1e9), 1.0f);
    EXPECT_NEAR (apex::paramFromReleaseMs (150.0), 0.7253637f, 1e-6);
    EXPECT_DOUBLE_EQ (dyn::sentry::filterHz (-1.0f), 5.0);
    EXPECT_NEAR (dyn::sentry::filterHz (1.0f), 30000.0, 1e-6);
    EXPECT_EQ (dyn::sentry::paramFromFilterHz (1.0), 0.0f);
    EXPECT_EQ (dyn::sentry::paramFromFilterHz (1e6), 1.0f);
    EXPECT_DOUBLE_EQ (dyn::sentry::ratio (0.0f), 1.0);
    EXPECT_NEAR (dyn::sentry::ratio (1.0f), 100.0, 1e-9);
    EXPECT_NEAR (dyn::crest::paramFromRatio (dyn::crest::ratio (0.6f)), 0.6f, 1e-6);
    EXPECT_EQ (dyn::crest::paramFromRatio (0.5), 0.0f);
    EXPECT_DOUBLE_EQ (dyn::sentry::holdMs (2.0f), 1000.0); // not limited
    EXPECT_EQ (dyn::fftSizeForRate (50000.0), 4096);
    EXPECT_EQ (dyn::fftSizeForRate (50001.0), 8192);
    EXPECT_EQ (dyn::fftSizeForRate (100000.0), 8192);
    EXPECT_EQ (dyn::fftSizeForRate (100001.0), 16384);
    EXPECT_EQ (dyn::fftDelayForRate (48000.0), 3072);
}

TEST (DynScales, LimiterLatencyFollowsRateAndOversampling)
{
    EXPECT_EQ (apex::latencySamples (48000.0, 1), 244);
    EXPECT_EQ (apex::latencySamples (48000.0, 2), 299);
    EXPECT_EQ (apex::latencySamples (44100.0, 1), 225);
    EXPECT_EQ (apex::latencySamples (96000.0, 8), 539);
}

TEST (DynScales, GateCurveDoesNothingAtRatioOneAndIgnoresDuckingUpward)
{
    auto slot = initEffectSlot (EffectKind::sentryGate);
    auto* p = slot.params.data();
    p[2] = 0.0f; // 1 : 1
    for (double level : { -100.0, -40.0, 0.0 })
        EXPECT_EQ (dyn::sentry::curveGainDb (p, level, 0.0), 0.0);
    p[2] = 1.0f;
    p[1] = 0.5f; // -30 dB
    p[3] = 1.0f;
    EXPECT_NEAR (dyn::sentry::curveGainDb (p, -40.0, 0.0), -100.0, 1e-9); // 99 · 10 dB, limited to the range
    EXPECT_EQ (dyn::sentry::curveGainDb (p, -20.0, 0.0), 0.0);
    p[25] = 1.0f; // ducking: the open level gets the full range
    EXPECT_NEAR (dyn::sentry::displayGainDb (p, -20.0), -100.0, 1e-9);
    p[0] = 1.0f; // upward
    p[14] = 0.5f; // -15 dB
    p[15] = 1.0f; // 3 : 1, so 2 dB more per dB above
    EXPECT_NEAR (dyn::sentry::displayGainDb (p, -10.0), 10.0, 1e-9);
    EXPECT_EQ (dyn::sentry::displayGainDb (p, -20.0), 0.0);
}

TEST (DynTexts, SharedValueTexts)
{
    struct Case
    {
        std::string got, expected;
    };
    for (const auto& c : std::initializer_list<Case> {
             { dyn::ratioText (99.5), "100 : 1" },
             { dyn::ratioText (9.999), "10.00 : 1" },
             { dyn::ratioText (10.0), "10.0 : 1" },
             { dyn::timeText (1000.0), "1.00 s" },
             { dyn::timeText (99.9), "99.9 ms" },
             { dyn::timeText (9.99), "9.99 ms" },
             { dyn::timeText (150.0), "150 ms" },
             { dyn::frequencyText (999.6), "1000 Hz" },
             { dyn::frequencyText (1000.0), "1.00 kHz" },
             { dyn::signedDbText (-3.04), "-3.0 dB" },
             { dyn::valueText ("%.1f dB", 2.25), "2.2 dB" },
             { dyn::formatParam (85, 7, 0.5f), "on" },
             { dyn::formatParam (85, 7, 0.49f), "off" },
             { dyn::formatParam (90, 0, 0.25f), "0.25" },
             { dyn::formatParam (90, 0, 1.5f), "1.50" },
         })
        EXPECT_EQ (c.got, c.expected);
}

TEST (DynTexts, GateRows)
{
    using fxtest::TextCase;
    fxtest::expectTexts ({
        TextCase { EffectKind::sentryGate, 0, 0.0f, "Classic" },
        TextCase { EffectKind::sentryGate, 0, 1.0f, "Upward" },
        TextCase { EffectKind::sentryGate, 1, 0.5f, "-30.0 dB" },
        TextCase { EffectKind::sentryGate, 2, 1.0f, "100 : 1" },
        TextCase { EffectKind::sentryGate, 3, 1.0f, "100.0 dB" },
        TextCase { EffectKind::sentryGate, 4, 1.0f, "1.00 s" },
        TextCase { EffectKind::sentryGate, 9, 0.5f, "on" },
        TextCase { EffectKind::sentryGate, 10, 0.0f, "off" },
        TextCase { EffectKind::sentryGate, 11, 1.0f, "off" },
        TextCase { EffectKind::sentryGate, 11, 0.0f, "5 Hz" },
        TextCase { EffectKind::sentryGate, 15, 0.25f, "1.50 : 1" },
        TextCase { EffectKind::sentryGate, 16, 1.5f, "150%" },
        TextCase { EffectKind::sentryGate, 17, 0.5f, "+0.0 dB" },
        TextCase { EffectKind::sentryGate, 18, 1.0f, "Mid/Side" },
        TextCase { EffectKind::sentryGate, 20, 0.25f, "-0.50" },
        TextCase { EffectKind::sentryGate, 23, 0.5f, "C" },
        TextCase { EffectKind::sentryGate, 23, 0.25f, "50% L" },
        TextCase { EffectKind::sentryGate, 24, 1.0f, "100% R" },
        TextCase { EffectKind::sentryGate, 27, 0.0f, "off" },
        TextCase { EffectKind::sentryGate, 27, 1.0f, "8x" },
    });
}

TEST (DynTexts, LimiterNewSlotAndEdgeTexts)
{
    const char* expected[] { "+0.0 dB", "-0.1 dB", "1.00 ms", "150 ms", "Clean", "On", "100%", "0 ms", "0%", "Off", "Optimized",
                             "Off", "Off", "Off", "-48 dB", "Off", "True peak", "Fast", "Reset", "Off", "Off", "-14 LUFS" };
    const auto slot = initEffectSlot (EffectKind::apexLimiter);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (formatNativeParam (EffectKind::apexLimiter, (std::uint32_t) i, slot.params[(size_t) i], 120.0), expected[i]) << i;

    using fxtest::TextCase;
    fxtest::expectTexts ({
        TextCase { EffectKind::apexLimiter, 3, 0.333f, "10.0 ms" },
        TextCase { EffectKind::apexLimiter, 3, 1.0f, "1000 ms" },
        TextCase { EffectKind::apexLimiter, 7, 0.04f, "0 ms" },
        TextCase { EffectKind::apexLimiter, 7, 0.05f, "0.06 ms" },
        TextCase { EffectKind::apexLimiter, 7, 0.2f, "16 ms" },
        TextCase { EffectKind::apexLimiter, 7, 0.6f, "1.30 s" },
        TextCase { EffectKind::apexLimiter, 7, 1.0f, "10.00 s" },
        TextCase { EffectKind::apexLimiter, 9, 0.1f, "16 bits" },
        TextCase { EffectKind::apexLimiter, 15, 1.0f, "8x" },
        TextCase { EffectKind::apexLimiter, 21, 1.0f, "-9 LUFS" },
        TextCase { EffectKind::apexLimiter, 21, 0.0f, "-23 LUFS" },
        TextCase { EffectKind::apexLimiter, 30, 0.25f, "25%" },
    });
}

TEST (DynFrame, KindTestAndFactory)
{
    for (int kind : { 84, 88, 0, 255 })
        EXPECT_FALSE (dyn::isDynKind ((std::uint8_t) kind)) << kind;
    for (int kind : { 85, 86, 87 })
        EXPECT_TRUE (dyn::isDynKind ((std::uint8_t) kind)) << kind;
    EXPECT_EQ (dyn::createEffect (88, nullptr), nullptr);
    EXPECT_NE (dyn::createEffect (87, nullptr), nullptr);

    // The slot's settings are in force before the first prepare, so the latency matches at once.
    auto gate = fxtest::slotWith (EffectKind::sentryGate, { { 9, 1.0f }, { 27, 0.4f } });
    EXPECT_EQ (createEffectForSlot (gate)->latencySamples(), 480 + 55);
    auto limiter = fxtest::slotWith (EffectKind::apexLimiter, { { 15, 0.4f } });
    EXPECT_EQ (createEffectForSlot (limiter)->latencySamples(), 299);
    EXPECT_EQ (createNativeEffect (EffectKind::apexLimiter)->latencySamples(), 244);
}

TEST (DynOversampling, CollectWalkFillsFactorSamplesPerInputAndReusesTheLastEntry)
{
    dyn::DynOversampler os;
    os.init();
    os.setFactor (8);
    std::vector<float> top (8 * 10, -1.0f);
    dyn::TopRateBuffer buffer { top.data(), (int) top.size(), 0 };
    for (int i = 0; i < 10; ++i)
        dyn::collectOversampled (os, 0.5f, buffer);
    EXPECT_EQ (buffer.count, 80);

    float shortBuffer[4] { 1.0f, 2.0f, 3.0f, 4.0f };
    dyn::TopRateBuffer reader { shortBuffer, 4, 0 };
    float last = 0.0f;
    for (int i = 0; i < 3; ++i)
        dyn::processOversampled (os, 0.0f, [&] (float) { return last = reader.next(); });
    EXPECT_EQ (reader.count, 24);
    EXPECT_EQ (last, 4.0f);
}

TEST (DynOversampling, UpAndDownDelaysBy55SamplesAndKeepsTheLevel)
{
    for (int factor : { 2, 4, 8 })
    {
        dyn::DynOversampler os;
        os.init();
        os.setFactor (factor);
        EXPECT_EQ (os.factor(), factor);
        // An impulse comes back peaked 55 samples later.
        std::vector<float> out (200);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = dyn::processOversampled (os, i == 10 ? 1.0f : 0.0f, [] (float v) { return v; });
        size_t at = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (std::abs (out[i]) > std::abs (out[at]))
                at = i;
        EXPECT_EQ (at, 10u + 55u) << factor;
        EXPECT_NEAR (out[at], 1.0f, 0.05f) << factor;

        // A 1 kHz tone at 48 kHz passes at the same level, 55 samples late.
        os.reset();
        const auto tone = fxtest::sine (1000.0, 48000.0, 4800);
        double worst = 0.0;
        for (size_t i = 0; i < tone.size(); ++i)
        {
            const float y = dyn::processOversampled (os, tone.left[i], [] (float v) { return v; });
            if (i >= 55 + 200)
                worst = std::max (worst, (double) std::abs (y - tone.left[i - 55]));
        }
        EXPECT_LT (worst, 1e-3) << factor;
    }
}
