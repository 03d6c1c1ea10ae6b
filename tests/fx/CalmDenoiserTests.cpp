// The voice denoiser: texts, the six-band expander's levels and readouts on rendered tones.

#include "DynamicsTestSignals.h"

#include "fx/voice/VoiceTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
double calmToneDb (const EffectSlot& slot, double hz, double amplitude, double rate)
{
    const auto out = renderFresh (dynSlotMaker (slot), slot, sine (hz, rate, (size_t) (rate * 1.5), (float) amplitude), rate, 256);
    return db (toneLevel (out.left, hz, rate, out.size() * 2 / 3, out.size()) / amplitude);
}
} // namespace

TEST (CalmDenoiser, TextsAndEntryPoints)
{
    EXPECT_EQ (voicetools::formatParam (88, 1, 0.5f), "removed noise");
    EXPECT_EQ (voicetools::formatParam (88, 1, 0.2f), "off");
    EXPECT_EQ (voicetools::formatParam (88, 2, 2.0f), "+12.0 dB");
    EXPECT_EQ (voicetools::formatParam (88, 3, 1.0f), "1.00");
    EXPECT_EQ (voicetools::formatParam (88, 0, 0.3f), "30.0%");
    EXPECT_EQ (voicetools::formatParam (90, 0, 1.5f), "1.00");
    EXPECT_EQ (formatNativeParam (EffectKind::quellDenoiser, 2, 0.5f, 120.0), "+0.0 dB");
    EXPECT_EQ (voicetools::gemini::createGemini (90), nullptr);
    for (auto [kind, tool] : std::initializer_list<std::pair<int, bool>> { { 88, true }, { 89, true }, { 87, false }, { 90, false } })
        EXPECT_EQ (voicetools::isVoiceToolKind ((std::uint8_t) kind), tool) << kind;
}

TEST (CalmDenoiser, LoudBandsPassQuietBandsAreTurnedDown)
{
    // "Amount" 0: band 2 (311..921 Hz) has threshold -43.5 dB, range 29 dB, offset 0; band 3 an offset of 0.5 dB.
    const auto slot = fxtest::slotWith (EffectKind::quellDenoiser, { { 0, 0.0f } });
    for (double rate : classicRates)
    {
        EXPECT_NEAR (calmToneDb (slot, 500.0, 0.5, rate), 0.0, 0.05) << rate;
        EXPECT_NEAR (calmToneDb (slot, 1500.0, 0.5, rate), -0.5, 0.1) << rate;
        // A quiet tone loses about its band's range; the neighbouring bands, turned down by their
        // own ranges, no longer cancel its skirts exactly, so a little less than 29 dB.
        const double quiet = calmToneDb (slot, 500.0, 0.001, rate);
        EXPECT_LT (quiet, -22.0) << rate;
        EXPECT_GT (quiet, -29.5) << rate;
    }
    // Listening to the removed part of that quiet tone: almost all of it.
    const auto listen = fxtest::slotWith (EffectKind::quellDenoiser, { { 0, 0.0f }, { 1, 1.0f } });
    const double removed = calmToneDb (listen, 500.0, 0.001, 48000.0);
    EXPECT_LT (removed, 0.0);
    EXPECT_GT (removed, -1.0);
    // "Output" moves the level by its own gain.
    const auto louder = fxtest::slotWith (EffectKind::quellDenoiser, { { 0, 0.0f }, { 2, 0.75f } });
    EXPECT_NEAR (calmToneDb (louder, 500.0, 0.5, 48000.0), 6.0, 0.05);
}

TEST (CalmDenoiser, SilenceShowsEachBandsFullReduction)
{
    const auto slot = fxtest::slotWith (EffectKind::quellDenoiser, { { 0, 0.0f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    Stereo s (48000);
    render (*fx, s, slot.params.data());
    EXPECT_NEAR (fx->readout (1) * 30.0, 8.0, 0.01);
    EXPECT_NEAR (fx->readout (6) * 30.0, 13.5 + 2.3, 0.01);
    EXPECT_EQ (fx->readout (7), 0.0f);
    EXPECT_EQ (fx->readout (-1), 0.0f);
    float none = 0.0f;
    fx->process (&none, &none, 0, slot.params.data(), 120.0);
    EXPECT_EQ (fx->readout (0), 0.0f);
    auto zeroRate = createEffectForSlot (slot);
    zeroRate->prepare (0.0);
    auto tone = sine (500.0, 48000.0, 4800, 0.5f);
    render (*zeroRate, tone, slot.params.data());
    EXPECT_TRUE (std::isfinite (tone.left.back()));
}

TEST (CalmDenoiser, SameOutputForAnyBlockSplit)
{
    const auto slot = fxtest::slotWith (EffectKind::quellDenoiser, { { 0, 0.7f } });
    auto input = noise (6000, 3, 0.3f);
    for (size_t i = 3000; i < input.size(); ++i)
        input.left[i] *= 0.002f, input.right[i] *= 0.002f;
    expectSameForAnySplit (dynSlotMaker (slot), slot, input, 0.0f);
}

TEST (CalmDenoiser, MatchedEngineKeepsLoudTonesAndSinksQuietOnes)
{
    for (double rate : classicRates)
    {
        const auto slot = fxtest::slotWith (EffectKind::quellDenoiser, { { 0, 0.0f }, { 3, 1.0f } });
        EXPECT_NEAR (calmToneDb (slot, 1000.0, 0.5, rate), 0.0, 0.3) << rate;
        EXPECT_LT (calmToneDb (slot, 1000.0, 0.0003, rate), -20.0) << rate;
        const auto listen = fxtest::slotWith (EffectKind::quellDenoiser, { { 0, 0.0f }, { 3, 1.0f }, { 1, 1.0f } });
        EXPECT_LT (calmToneDb (listen, 1000.0, 0.5, rate), -15.0) << rate; // little is taken from a loud tone
    }
    const auto slot = fxtest::slotWith (EffectKind::quellDenoiser, { { 3, 1.0f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto quiet = sine (700.0, 48000.0, 24000, 0.0003f);
    render (*fx, quiet, slot.params.data());
    EXPECT_GT (fx->readout (0), 0.1f);
    float none = 0.0f;
    fx->process (&none, &none, 0, slot.params.data(), 120.0);
    EXPECT_EQ (fx->readout (0), 0.0f);
    auto input = noise (6000, 8, 0.3f);
    for (size_t i = 2000; i < 4000; ++i)
        input.left[i] *= 0.001f, input.right[i] *= 0.001f;
    expectSameForAnySplit (dynSlotMaker (slot), slot, input, 0.0f);
}
