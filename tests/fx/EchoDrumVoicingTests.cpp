// "Echo Drum"'s voicings: the record tables, their banks and curves, and what they do to the echo.

#include "SuiteChecks.h"

#include "fx/suites/echosuite/EchoDrumVoicings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::echosuite::echoform;

namespace
{
auto makeEchoDrum = [] { return createNativeEffect (EffectKind::vadovavo); };

float voicingValue (int voicing) { return (float) voicing / 31.0f; }

/** Wet-only Echo Drum without feedback or delay modulation: one echo of each input. */
EffectSlot singleEcho (std::initializer_list<std::pair<int, float>> extra)
{
    auto slot = slotWith (EffectKind::vadovavo, { { 0, 1.0f }, { 11, 0.0f }, { 20, 0.0f } });
    for (auto [index, value] : extra)
        slot.params[(size_t) index] = value;
    return slot;
}

double echoToneDb (const EffectSlot& slot, double hz, double rate, float amplitude = 0.1f)
{
    return suiteToneGainDb (EffectKind::vadovavo, slot, hz, rate, amplitude);
}
} // namespace

TEST (EchoDrumVoicings, TablesBanksAndCurves)
{
    EXPECT_STREQ (voicingRecord (0).name, "Mastering reel");
    EXPECT_STREQ (voicingRecord (30).name, "Roomy");
    EXPECT_STREQ (saturationTypeRecord (1).name, "Pristine digital");
    EXPECT_STREQ (saturationTypeRecord (9).name, "Squashed");
    for (int i = 0; i < 31; ++i)
    {
        const auto& r = voicingRecord (i);
        dsp::StereoBiquad sections[9];
        EXPECT_LE (designVoicingBankA (r, 44100.0, sections), 9) << r.name;
        EXPECT_LE (designVoicingBankB (r, 44100.0, sections), 4) << r.name;
        EXPECT_LE (designPingPongVoicing (i + 1, 44100.0, sections), 6) << r.name;
        for (int k = 0; k < 4; ++k) // drive pushes harder at every step
        {
            EXPECT_LT (r.satInGainDb[k], r.satInGainDb[k + 1]) << r.name;
            EXPECT_GT (r.satThresholdDb[k], r.satThresholdDb[k + 1]) << r.name;
        }
        for (double hz : { 20.0, 1000.0, 15000.0 })
            EXPECT_TRUE (std::isfinite (voicingResponseDb (i + 1, false, hz, 48000.0)) && std::isfinite (pingPongResponseDb (i + 1, hz, 48000.0)));
    }
    dsp::StereoBiquad sections[9];
    EXPECT_EQ (designVoicingBankA (voicingRecord (0), 44100.0, sections), 8);
    EXPECT_EQ (designVoicingBankA (voicingRecord (0), 32000.0, sections), 5);
    EXPECT_EQ (voicingResponseDb (0, false, 1000.0, 48000.0), 0.0);
    EXPECT_EQ (pingPongResponseDb (0, 1000.0, 48000.0), 0.0);
    // "Worn cassette" is a compressor: far below its threshold the gain is its make-up.
    EXPECT_NEAR (saturationGainDb (6, 0, 12.0, -80.0), 7.2082, 1e-6);
    EXPECT_NEAR (saturationGainDb (6, 0, 15.0, -80.0), 0.5 * (7.2082 + 11.5297), 1e-4);
    // A shaper passes small signals with its output gain; loud ones lose level.
    EXPECT_NEAR (saturationGainDb (1, 0, 0.0, -80.0), -0.0013, 1e-3);
    EXPECT_LT (saturationGainDb (1, 0, 24.0, 0.0), saturationGainDb (1, 0, 24.0, -40.0) - 3.0);
}

TEST (EchoDrumVoicings, VoicingColoursTheEcho)
{
    for (double rate : classicRates)
    {
        // The telephone line keeps the middle and loses the lows against a clean digital echo.
        const double phoneLow = echoToneDb (singleEcho ({ { 101, voicingValue (11) } }), 80.0, rate);
        const double phoneMid = echoToneDb (singleEcho ({ { 101, voicingValue (11) } }), 1200.0, rate);
        const double cleanLow = echoToneDb (singleEcho ({ { 101, voicingValue (16) } }), 80.0, rate);
        const double cleanMid = echoToneDb (singleEcho ({ { 101, voicingValue (16) } }), 1200.0, rate);
        EXPECT_GT ((phoneMid - phoneLow) - (cleanMid - cleanLow), 15.0) << rate;
        EXPECT_NEAR (cleanMid, 0.0, 1.5) << rate;
        // The two banks' responses the editor draws are what the echo does.
        const auto banks = [rate] (double hz) { return voicingResponseDb (11, false, hz, rate) + voicingResponseDb (11, true, hz, rate); };
        EXPECT_NEAR (phoneMid - phoneLow, banks (1200.0) - banks (80.0), 1.0) << rate;
    }
}

TEST (EchoDrumVoicings, SaturationTypeCompressesWithoutAVoicing)
{
    // "squash" takes the broadcast compressor: ten times the input is much less than 20 dB louder.
    const double rate = 48000.0;
    const auto slot = singleEcho ({ { 102, 4.0f / 6.0f }, { 13, 1.0f } });
    const double quiet = echoToneDb (slot, 500.0, rate, 0.05f), loud = echoToneDb (slot, 500.0, rate, 0.5f);
    EXPECT_LT (loud - quiet, -6.0);
}

TEST (EchoDrumVoicings, MeasuredStereoSpreadsTheEchoAndPingPongStaysBounded)
{
    const double rate = 44100.0;
    auto classic = singleEcho ({ { 101, voicingValue (11) }, { 104, 0.0f } });
    auto measured = singleEcho ({ { 101, voicingValue (11) }, { 104, 1.0f }, { 105, 0.4f } });
    const auto in = impulse (16384);
    const auto a = renderFresh (makeEchoDrum, classic, in, rate, 256);
    const auto b = renderFresh (makeEchoDrum, measured, in, rate, 256);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a.left[i], a.right[i]);
    // The measured second path offsets the sides by 10 ms around the echo.
    const auto l = (double) suiteLargestAt (b.left), r = (double) suiteLargestAt (b.right);
    EXPECT_NEAR (r - l, 0.010 * rate, 0.002 * rate);

    auto pingPong = slotWith (EffectKind::vadovavo, { { 101, voicingValue (9) }, { 104, 1.0f }, { 1, 1.0f }, { 11, 0.9f }, { 13, 1.0f } });
    const auto tail = renderFresh (makeEchoDrum, pingPong, noise (96000, 7, 0.9f), rate, 512);
    for (size_t i = 0; i < tail.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (tail.left[i]) && std::isfinite (tail.right[i]));
        ASSERT_LT (std::abs (tail.left[i]), 8.0f);
    }
    expectSameForAnySplit (makeEchoDrum, measured, noise (8000, 3), 0.0f);
    expectSameForAnySplit (makeEchoDrum, pingPong, noise (8000, 3), 0.0f);
}
