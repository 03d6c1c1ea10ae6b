// The loop re-player measured on real signals, its pulses, texts and DR state reader.

#include "ClassicFxChecks.h"
#include "ClassicOneChecks.h"

#include "fx/classic1/Portavo.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
EffectMaker portavoMaker()
{
    return [] { return createNativeEffect (EffectKind::drPortavo); };
}

/** Loop A alone, hard left: no dry signal, loop B muted, no transient events (freeze), and
    deterministic draws that never reverse or shift. */
EffectSlot loopAOnly (float spread = 1.0f)
{
    return slotWith (EffectKind::drPortavo, { { 0, 0.0f }, { 2, 0.0f }, { 6, spread }, { 11, 1.0f }, { 18, 1.0f } });
}

/** Renders in 512-sample blocks and presses "Update loop A" at the block that starts at `press`,
    holding it (its release would be a second pulse). */
Stereo renderWithUpdate (EffectSlot slot, const Stereo& input, double rate, size_t press)
{
    auto fx = createNativeEffect (EffectKind::drPortavo);
    fx->prepare (rate);
    auto s = input;
    for (size_t start = 0; start < s.size(); start += 512)
    {
        slot.params[15] = start >= press ? 1.0f : 0.0f;
        const int n = (int) std::min<size_t> (512, s.size() - start);
        fx->process (s.left.data() + start, s.right.data() + start, n, slot.params.data(), 120.0);
    }
    return s;
}
} // namespace

TEST (Portavo, DryPathIsDelayedByTheReportedLatency)
{
    for (double rate : classicRates)
    {
        // Loops muted: the output is the dry input, 5 ms late.
        const auto slot = slotWith (EffectKind::drPortavo, { { 1, 0.0f }, { 2, 0.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        const int latency = fx->latencySamples();
        EXPECT_EQ (latency, (int) (rate * 0.005));
        const auto lead = (size_t) rate;
        auto s = impulse (lead + 2000, 0.5f, -0.25f, lead);
        render (*fx, s, slot.params.data());
        EXPECT_EQ (onset (s.left, lead - 100, 1e-4f), lead + (size_t) latency) << rate;
        EXPECT_NEAR (s.left[lead + (size_t) latency], 0.5f, 1e-3f) << rate;
        EXPECT_NEAR (s.right[lead + (size_t) latency], -0.25f, 1e-3f) << rate;
    }
    auto fx = createNativeEffect (EffectKind::drPortavo);
    fx->prepare (48000.0);
    EXPECT_EQ (fx->latencySamples(), 240);
}

TEST (Portavo, UpdatingLoopAReplaysTheRecordingFromItsStart)
{
    for (double rate : classicRates)
    {
        const auto input = noise ((size_t) (1.5 * rate), 5, 0.3f);
        const size_t press = 512 * (size_t) (0.5 * rate / 512);
        const auto out = renderWithUpdate (loopAOnly(), input, rate, press);
        const auto latency = (size_t) (rate * 0.005);
        // The loop replays the recording from its second sample, through the 5 ms output delay.
        const size_t from = press + latency + 1000, to = from + 4000, expectedLag = press + latency - 1;
        double best = -1.0;
        size_t bestLag = 0;
        for (size_t lag = press + latency - 4; lag <= press + latency + 4; ++lag)
        {
            double dot = 0.0;
            for (size_t t = from; t < to; ++t)
                dot += out.left[t] * input.left[t - lag];
            if (dot > best)
                best = dot, bestLag = lag;
        }
        EXPECT_EQ (bestLag, expectedLag) << rate;
        float worst = 0.0f;
        for (size_t t = from; t < to; ++t)
            worst = std::max (worst, std::abs (out.left[t] - input.left[t - bestLag]));
        EXPECT_LT (worst, 1e-3f) << rate;
        EXPECT_LT (peak (out.right, from), 1e-3) << rate; // spread 1: loop A is fully left
        // Before the press only the fading-in wet share lets some dry signal through at the start.
        EXPECT_LT (peak (std::vector<float> (out.left.begin() + (long) (0.3 * rate), out.left.begin() + (long) press)), 1e-4) << rate;
    }
}

TEST (Portavo, PressAndReleaseMakeTwoPulsesTwoBlocksApart)
{
    // The button goes on for one block and off again: a pulse at the press, a block of zero, then
    // the queued pulse of the release, which restarts the loop from the press.
    const double rate = 48000.0;
    const auto input = noise (40 * 512, 12, 0.3f);
    auto fx = createNativeEffect (EffectKind::drPortavo);
    fx->prepare (rate);
    auto slot = loopAOnly();
    auto s = input;
    const size_t press = 24 * 512;
    for (size_t start = 0; start < s.size(); start += 512)
    {
        slot.params[15] = start == press ? 1.0f : 0.0f;
        fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 120.0);
    }
    // The loop is now the 1024 samples between the two events; compare within its first turn
    // (its wrap fades the output again 1023 samples after the second event).
    const size_t second = press + 2 * 512, from = second + 240 + 300;
    float worst = 0.0f;
    for (size_t t = from; t < second + 1000; ++t)
        worst = std::max (worst, std::abs (s.left[t] - input.left[t - (second - press) - 240 + 1]));
    EXPECT_LT (worst, 2e-3f);
}

TEST (Portavo, SpreadZeroCentresTheLoopsAtHalfGain)
{
    const double rate = 48000.0;
    const auto input = noise (48000, 6, 0.3f);
    const auto out = renderWithUpdate (loopAOnly (0.5f), input, rate, 12288);
    const size_t from = 12288 + 240 + 1000;
    for (size_t t = from; t < from + 4000; ++t)
    {
        ASSERT_NEAR (out.left[t], out.right[t], 1e-4f);
        ASSERT_NEAR (out.left[t], 0.5f * input.left[t - 12288 - 239], 2e-3f) << t;
    }
}

TEST (Portavo, BypassGivesTheDelayedDrySignal)
{
    for (double rate : classicRates)
    {
        const auto slot = slotWith (EffectKind::drPortavo, { { 14, 1.0f } });
        const auto input = noise ((size_t) rate, 7);
        const auto out = renderFresh (portavoMaker(), slot, input, rate, 256);
        const auto latency = (size_t) (rate * 0.005);
        float worst = 0.0f;
        for (size_t i = (size_t) (0.5 * rate); i < out.size(); ++i)
            worst = std::max (worst, std::abs (out.left[i] - input.left[i - latency]));
        EXPECT_LT (worst, 1e-4f) << rate;
    }
}

TEST (Portavo, SendCarriesTheLoopsWithoutLevelOrPan)
{
    const double rate = 48000.0;
    auto slot = loopAOnly();
    slot.params[1] = 0.5f; // the loop level does not reach the send
    auto fx = createNativeEffect (EffectKind::drPortavo);
    fx->prepare (rate);
    const auto input = noise (24576, 8, 0.3f);
    auto s = input;
    std::vector<float> sendL (s.size(), 0.0f), sendR (s.size(), 0.0f);
    for (size_t start = 0; start < s.size(); start += 512)
    {
        slot.params[15] = start >= 12288 ? 1.0f : 0.0f;
        fx->setSendOutput (sendL.data() + start, sendR.data() + start);
        fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 120.0);
    }
    const size_t from = 12288 + 240 + 1000;
    for (size_t t = from; t < from + 4000; ++t)
        ASSERT_NEAR (sendL[t], input.left[t - 12288 - 239], 2e-3f) << t;
    EXPECT_LT (peak (sendL, 0), 0.31);
}

TEST (Portavo, Texts)
{
    expectTexts ({
        { EffectKind::drPortavo, 0, 1.0f, "0.0 dB" },
        { EffectKind::drPortavo, 1, 0.0f, "-inf" },
        { EffectKind::drPortavo, 3, 0.25f, "25%" },
        { EffectKind::drPortavo, 6, 1.0f, "100%" },
        { EffectKind::drPortavo, 6, 0.0f, "Auto-pan 100%" },
        { EffectKind::drPortavo, 7, 0.24242424f, "500 ms" },
        { EffectKind::drPortavo, 8, 0.22222222f, "3.00" },
        { EffectKind::drPortavo, 10, 0.5f, "0.00" },
        { EffectKind::drPortavo, 11, 1.0f, "On" },
        { EffectKind::drPortavo, 13, 1.0f, "Tempo" },
        { EffectKind::drPortavo, 18, 0.0f, "Probabilistic" },
        { EffectKind::drPortavo, 19, 0.0f, "1/1" },
        { EffectKind::drPortavo, 20, 1.0f, "Off" },
        { EffectKind::drPortavo, 20, 13.0f / 21.0f, "1/4 triplet" },
        { EffectKind::drPortavo, 22, 0.5f, "Right" },
        { EffectKind::drPortavo, 23, 0.0f, "Mono" },
        { EffectKind::drPortavo, 24, 0.0f, "None" },
        { EffectKind::drPortavo, 24, 0.01f, "Insert 5" },
    });
}

TEST (Portavo, DrStates)
{
    // Version 8: 22 values, the flag, one unread byte, then source, stereo, send and side-chain.
    std::vector<std::int32_t> words = { 8, 6400, 12800, 99999, 5000, 0, 0, 1024, 2000, 36, 0, 512, 1, 0, 3, 0, 0, 0, 0, 1, 20, 0, 10000 };
    auto bytes = classicOneInts (words);
    bytes.push_back (0);
    bytes.push_back (0);
    for (std::int32_t v : { 1, 0, 7, 3 })
        for (int k = 0; k < 4; ++k)
            bytes.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * k)));
    auto state = portavo::parseState (bytes);
    ASSERT_TRUE (state.has_value());
    EXPECT_FALSE (state->flag);
    EXPECT_EQ (state->values[2], 12800); // clamped
    EXPECT_EQ (state->source, 1);
    EXPECT_EQ (state->stereo, 0);
    EXPECT_EQ (state->sendTarget, 7);
    EXPECT_EQ (state->sidechainInput, 3);
    float p[25];
    portavo::stateToParams (*state, p);
    EXPECT_FLOAT_EQ (p[0], 0.5f);
    EXPECT_FLOAT_EQ (p[7], 1.0f);
    EXPECT_FLOAT_EQ (p[13], 1.0f);
    EXPECT_FLOAT_EQ (p[22], 0.5f);
    EXPECT_FLOAT_EQ (p[24], 7.0f / 500.0f);

    // The import makes the slot and leaves the send to the routing.
    const auto slot = nativeSlotFromDrState ("Portavo", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, static_cast<std::int32_t> (EffectKind::drPortavo));
    EXPECT_EQ (slot->params[24], 0.0f);

    // Version 3 of exactly 84 bytes: twenty values and every default after them.
    words[0] = 3;
    state = portavo::parseState (classicOneInts (words, 84));
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->values[20], 21);
    EXPECT_EQ (state->values[21], 0);
    EXPECT_EQ (state->source, 2);
    EXPECT_EQ (state->stereo, 1);
    EXPECT_EQ (state->sendTarget, 0);
    EXPECT_TRUE (state->flag);

    words[0] = 8;
    EXPECT_FALSE (portavo::parseState (classicOneInts (words, 91)));
    for (std::int32_t version : { 0, 9 })
    {
        words[0] = version;
        EXPECT_FALSE (portavo::parseState (classicOneInts (words))) << version;
    }

    unsigned seed = 114;
    for (int round = 0; round < 3000; ++round)
    {
        auto random = randomBytes ((size_t) (round % 120), seed);
        if (random.size() >= 4 && round % 2 == 0)
            random[0] = (std::uint8_t) (1 + round % 8), random[1] = random[2] = random[3] = 0;
        if (const auto s = portavo::parseState (random))
        {
            portavo::stateToParams (*s, p);
            for (float v : p)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}

TEST (Portavo, SameOutputForAnyBlockSplit)
{
    const auto input = noise (20000, 9);
    expectSameForAnySplit (portavoMaker(), initEffectSlot (EffectKind::drPortavo), input);
    expectSameForAnySplit (portavoMaker(), slotWith (EffectKind::drPortavo, { { 3, 0.5f }, { 4, 0.5f }, { 6, 0.2f }, { 9, 1.0f }, { 13, 2.0f / 3.0f } }),
                           input);
}

TEST (Portavo, ProcessesWithoutAllocating)
{
    auto slot = initEffectSlot (EffectKind::drPortavo);
    auto fx = createNativeEffect (EffectKind::drPortavo);
    fx->prepare (48000.0);
    auto s = noise (4096, 3);
    std::vector<float> side (4096, 0.1f), sendL (4096), sendR (4096);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int k = 0; k < 8; ++k)
    {
        slot.params[(size_t) (12 + k)] = 1.0f;
        fx->setSidechain (side.data(), side.data());
        fx->setSendOutput (sendL.data(), sendR.data());
        fx->process (s.left.data(), s.right.data(), 4096, slot.params.data(), 100.0 + k);
    }
    fx->reset();
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
