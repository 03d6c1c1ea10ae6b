// The vocal doubler: texts and laws, and its voices and direct path on rendered signals.

#include "DynamicsTestSignals.h"

#include "fx/voice/Gemini.h"
#include "fx/voice/VoiceTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
constexpr auto doublerKind = EffectKind::geminiDoubler;

/** All four voices off; the direct path as the slot has it. */
EffectSlot doublerQuiet (std::initializer_list<std::pair<int, float>> more = {})
{
    auto slot = initEffectSlot (doublerKind);
    for (int v = 0; v < 4; ++v)
        slot.params[(size_t) (13 + 10 * v)] = 0.0f;
    for (auto [i, value] : more)
        slot.params[(size_t) i] = value;
    return slot;
}

/** Voice 1 alone, 0 dB, full left, no detune and no drift. */
EffectSlot doublerOneVoice (float delay, std::initializer_list<std::pair<int, float>> more = {})
{
    auto slot = doublerQuiet ({ { 1, 0.0f }, { 5, 0.0f }, { 8, 0.0f }, { 13, 1.0f }, { 14, 1.0f }, { 15, 0.0f }, { 16, delay }, { 18, 0.5f }, { 19, 0.5f } });
    for (auto [i, value] : more)
        slot.params[(size_t) i] = value;
    return slot;
}

} // namespace

TEST (TwinDoubler, TextsAndLaws)
{
    using fxtest::TextCase;
    fxtest::expectTexts ({
        TextCase { doublerKind, 6, 0.88f, "+0.0 dB" },
        TextCase { doublerKind, 12, 0.0f, "80 Hz" },
        TextCase { doublerKind, 12, 0.5f, "20 Hz" },
        TextCase { doublerKind, 22, 0.3333f, "own side" },
        TextCase { doublerKind, 22, 0.34f, "L + R" },
        TextCase { doublerKind, 22, 0.999f, "L \u2212 R" },
        TextCase { doublerKind, 53, 0.7f, "reset" },
        TextCase { doublerKind, 60, 0.7f, "on" },
        TextCase { doublerKind, 0, 1.0f, "0.0 dB" },
        TextCase { doublerKind, 3, 1.0f, "+45.0\u00b0" },
        TextCase { doublerKind, 16, 0.094f, "9.4 ms" },
        TextCase { doublerKind, 18, 0.53f, "+6 c" },
        TextCase { doublerKind, 20, 0.2776f, "1.0" },
        TextCase { doublerKind, 7, 0.0f, "16 Hz" },
        TextCase { doublerKind, 54, 0.0f, "round 124" },
    });
    auto older = initEffectSlot (doublerKind);
    older.params[54] = 0.0f;
    EXPECT_EQ (formatEffectParam (doublerKind, 6, 0.88f, 120.0, older.params.data()), "+7.0 dB");
    EXPECT_EQ (voicetools::gemini::paramFromFreq (16.0), 0.0f);
    EXPECT_EQ (voicetools::gemini::paramFromFreq (21357.0), 1.0f);
    EXPECT_EQ (voicetools::gemini::paramFromFreq (0.5), 0.0f);
    EXPECT_EQ (dyn::paramFromDb (-100.0, true), 0.0f);
    EXPECT_EQ (dyn::paramFromDb (12.0, false), 1.0f);
    EXPECT_NEAR (dyn::paramFromDb (0.0, false), 30.0f / 42.0f, 1e-6);
    // A measured low shelf at -88 dB answers -88 dB at the lowest frequencies; the editor's curve agrees with the engine.
    EXPECT_NEAR (voicetools::gemini::shelfResponseDb (0.0, 100.0, -88.0, false, true), -88.0, 1e-6);
    EXPECT_NEAR (voicetools::gemini::shelfResponseDb (20000.0, 100.0, 6.0, false, true), 0.0, 0.05);
    EXPECT_NEAR (voicetools::gemini::shelfResponseDb (1.0, 100.0, 6.0, false, false), 6.0, 0.05);
}

TEST (TwinDoubler, DirectPath)
{
    const auto input = noise (4800, 2, 0.4f);
    for (double rate : classicRates)
    {
        const auto slot = doublerQuiet();
        const auto same = renderFresh (dynSlotMaker (slot), slot, input, rate, 256);
        EXPECT_EQ (same.left, input.left) << rate;
        EXPECT_EQ (same.right, input.right) << rate;
        const auto off = doublerQuiet ({ { 1, 0.0f } });
        EXPECT_EQ (peak (renderFresh (dynSlotMaker (off), off, input, rate, 256).left), 0.0) << rate;
    }
    // "Direct pan" at full: a mono input goes right at √2 times its level.
    const auto panned = doublerQuiet ({ { 3, 1.0f } });
    auto mono = input;
    mono.right = mono.left;
    const auto out = renderFresh (dynSlotMaker (panned), panned, mono, 48000.0, 256);
    for (size_t i = 0; i < mono.size(); ++i)
    {
        ASSERT_NEAR (out.left[i], 0.0f, 1e-6);
        ASSERT_NEAR (out.right[i], std::sqrt (2.0) * mono.left[i], 1e-5);
    }
    // A block before prepare passes unchanged.
    auto unprepared = createEffectForSlot (panned);
    auto s = input;
    unprepared->process (s.left.data(), s.right.data(), 256, panned.params.data(), 120.0);
    EXPECT_EQ (s.left, input.left);
}

TEST (TwinDoubler, VoicesDelayByTheirSettings)
{
    for (double rate : classicRates)
    {
        // Plain engine without detune or drift: a pure delay of the voice's time.
        const auto plain = doublerOneVoice (0.1f); // 10 ms, whole samples at every rate
        const auto out = renderFresh (dynSlotMaker (plain), plain, fxtest::impulse (8000, 1.0f, 1.0f, 100), rate, 256);
        const auto expected = (size_t) std::lround (0.01 * rate);
        EXPECT_EQ (dynPeakIndex (out.left), 100 + expected) << rate;
        EXPECT_NEAR (out.left[100 + expected], 1.0f, 1e-3) << rate;
        EXPECT_EQ (peak (out.right), 0.0) << rate; // panned fully left

        // Aligned engine at ratio 1: the voice d + 495 samples late, the direct signal 320.
        const auto aligned = doublerOneVoice (0.1f, { { 4, 1.0f }, { 1, 1.0f } });
        const auto al = renderFresh (dynSlotMaker (aligned), aligned, fxtest::impulse (8000, 1.0f, 1.0f, 100), rate, 256);
        EXPECT_EQ (dynPeakIndex (al.right), 100u + 320u) << rate;
        EXPECT_NEAR (al.left[100 + expected + 495], 1.0f, 1e-3) << rate;
    }
}

TEST (TwinDoubler, DetuneShiftsThePitchAndSourcesMix)
{
    const double rate = 48000.0;
    const auto up = doublerOneVoice (0.05f, { { 18, 1.0f } }); // +100 cents
    const auto out = renderFresh (dynSlotMaker (up), up, sine (1000.0, rate, 48000, 0.5f), rate, 256);
    const double shifted = toneLevel (out.left, 1000.0 * std::pow (2.0, 100.0 / 1200.0), rate, 24000, 48000);
    const double original = toneLevel (out.left, 1000.0, rate, 24000, 48000);
    // The taps' crossfades break the phase now and then, so the shifted tone leads by a margin
    // rather than alone; its crossings count the new pitch.
    EXPECT_GT (shifted, 3.0 * original);
    EXPECT_NEAR (zeroCrossingFrequency (out.left, rate, 24000), 1000.0 * std::pow (2.0, 100.0 / 1200.0), 10.0);
    // "L − R" of a mono input is silence.
    const auto difference = doublerOneVoice (0.05f, { { 22, 1.0f } });
    const auto silent = renderFresh (dynSlotMaker (difference), difference, sine (500.0, rate, 4800, 0.5f), rate, 256);
    EXPECT_EQ (peak (silent.left), 0.0);
}

TEST (TwinDoubler, SameOutputForAnyBlockSplit)
{
    auto slot = initEffectSlot (doublerKind);
    slot.params[19] = 0.8f; // drift on voice 1
    slot.params[29] = 0.3f;
    slot.params[17] = 0.5f; // feedback
    slot.params[4] = 0.0f;
    expectSameForAnySplit (dynSlotMaker (slot), slot, noise (6000, 5, 0.4f), 0.0f);
    slot.params[4] = 1.0f;
    expectSameForAnySplit (dynSlotMaker (slot), slot, noise (6000, 5, 0.4f), 0.0f);
}
