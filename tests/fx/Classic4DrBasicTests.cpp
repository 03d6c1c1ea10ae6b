// The DR panner, balance and send: gains measured channel by channel, the LFO, the ramps, the
// send buffers, the texts and the DR states.

#include "ClassicFxChecks.h"

#include "fx/drbasic/PanziraBalance.h"
#include "fx/drbasic/SendEffect.h"
#include "fx/drbasic/SendTarget.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
/** The four matrix gains of an effect, measured with a steady signal on one input at a time. */
drbasic::GainMatrix drBasicMeasuredMatrix (const EffectSlot& slot, double rate)
{
    drbasic::GainMatrix g;
    for (int input = 0; input < 2; ++input)
    {
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        Stereo s (4096);
        std::fill (input == 0 ? s.left.begin() : s.right.begin(), input == 0 ? s.left.end() : s.right.end(), 0.5f);
        render (*fx, s, slot.params.data());
        (input == 0 ? g.ll : g.rl) = s.left.back() / 0.5f;
        (input == 0 ? g.lr : g.rr) = s.right.back() / 0.5f;
    }
    return g;
}

std::vector<std::uint8_t> drBasicWords (std::initializer_list<std::int32_t> words)
{
    std::vector<std::uint8_t> b (words.size() * 4);
    size_t at = 0;
    for (auto w : words)
    {
        std::memcpy (b.data() + at, &w, 4);
        at += 4;
    }
    return b;
}
} // namespace

TEST (Classic4DrBasic, PanziraAndBalanceMatrices)
{
    struct Case
    {
        EffectKind kind;
        float p0, p1;
        drbasic::GainMatrix expected;
    };
    const float half = 0.70710678f;
    const float loud = drbasic::volumeGain (320);
    const Case cases[] = {
        { EffectKind::rurodiPanzira, 0.5f, 0.8f, { 1.0f, 1.0f, 0.0f, 0.0f } },
        { EffectKind::rurodiPanzira, 1.0f, 0.8f, { 0.0f, 0.5f, 0.0f, 0.5f } },
        { EffectKind::rurodiPanzira, 0.0f, 0.8f, { 0.5f, 0.0f, 0.5f, 0.0f } },
        { EffectKind::rurodiPanzira, 0.75f, 1.0f, { 0.5f * loud, 0.75f * loud, 0.0f, 0.25f * loud } },
        { EffectKind::rurodiPanzira, 0.5f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { EffectKind::rurodiBalance, 0.5f, 0.8f, { 1.0f, 1.0f, 0.0f, 0.0f } },
        { EffectKind::rurodiBalance, 1.0f, 0.8f, { 0.0f, half, 0.0f, half } },
        { EffectKind::rurodiBalance, 0.0f, 0.8f, { half, 0.0f, half, 0.0f } },
        { EffectKind::rurodiBalance, 0.5f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto slot = slotWith (c.kind, { { 0, c.p0 }, { 1, c.p1 } });
            const auto g = drBasicMeasuredMatrix (slot, rate);
            const char* name = effectKindName (c.kind);
            EXPECT_NEAR (g.ll, c.expected.ll, 1e-5) << name << " " << c.p0 << " " << c.p1;
            EXPECT_NEAR (g.rr, c.expected.rr, 1e-5) << name << " " << c.p0 << " " << c.p1;
            EXPECT_NEAR (g.rl, c.expected.rl, 1e-5) << name << " " << c.p0 << " " << c.p1;
            EXPECT_NEAR (g.lr, c.expected.lr, 1e-5) << name << " " << c.p0 << " " << c.p1;
        }
}

TEST (Classic4DrBasic, DefaultsAreTransparentForAnySplit)
{
    for (auto kind : { EffectKind::rurodiPanzira, EffectKind::rurodiBalance, EffectKind::rurodiSend })
    {
        const auto slot = initEffectSlot (kind);
        auto fx = createEffectForSlot (slot);
        fx->prepare (48000.0);
        auto s = noise (3000, 2);
        const auto input = s;
        render (*fx, s, slot.params.data());
        for (size_t i = 0; i < s.size(); ++i)
        {
            ASSERT_NEAR (s.left[i], input.left[i], 1e-6) << effectKindName (kind) << " " << i;
            ASSERT_NEAR (s.right[i], input.right[i], 1e-6) << effectKindName (kind) << " " << i;
        }
        const EffectMaker make = [kind] { return createNativeEffect (kind); };
        expectSameForAnySplit (make, slotWith (kind, { { 0, 0.8f }, { 1, 0.6f }, { 2, 0.7f } }), noise (5000, 3));
        EXPECT_EQ (fx->latencySamples(), 0);
    }
}

TEST (Classic4DrBasic, PanziraSquareLfoSwingsBetweenSidesWithLimitedSteps)
{
    for (double rate : classicRates)
    {
        // Square shape, target pan, amount 128, fastest speed: about 2297 samples a period at 44.1 kHz.
        const auto slot = slotWith (EffectKind::rurodiPanzira, { { 2, 1.0f }, { 3, 0.5f }, { 4, 1.0f }, { 5, 1.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        Stereo s ((size_t) (rate * 2.0));
        std::fill (s.left.begin(), s.left.end(), 1.0f); // left input only: outputs are gLL and gLR
        render (*fx, s, slot.params.data(), 120.0, 512);
        const double maxStep = 0.001 * 44100.0 / rate;
        double worst = 0.0, low = 1.0, high = 0.0;
        int swings = 0;
        bool onRight = s.right[0] > 0.25f;
        for (size_t i = 1; i < s.size(); ++i)
        {
            worst = std::max ({ worst, (double) std::abs (s.left[i] - s.left[i - 1]), (double) std::abs (s.right[i] - s.right[i - 1]) });
            low = std::min (low, (double) s.left[i]);
            high = std::max (high, (double) s.left[i]);
            const bool right = s.right[i] > 0.25f;
            if (right != onRight)
                ++swings;
            onRight = right;
        }
        // The limit holds up to the rounding of the per-sample accumulation within a chunk.
        EXPECT_LE (worst, maxStep * 1.01) << rate;
        EXPECT_GT (worst, std::min (maxStep, 0.5 / 512.0) * 0.99) << rate;
        EXPECT_NEAR (low, 0.0, 1e-6) << rate;  // hard right: nothing stays on the left
        EXPECT_NEAR (high, 0.5, 1e-6) << rate; // hard left: each input at half gain
        const double periods = 2.0 * 44100.0 / (double) drbasic::panziraPeriodAt44k (55000);
        EXPECT_NEAR (swings / 2.0, periods, 2.0) << rate;
    }
    EXPECT_NEAR ((double) drbasic::panziraPeriodAt44k (55000), 2297.0, 2.0);
    EXPECT_NEAR ((double) drbasic::panziraPeriodAt44k (0) / 44100.0, 3450.0, 5.0);
}

TEST (Classic4DrBasic, PanziraVolumeLfoAndReset)
{
    // Sine on the volume, full amount: the level swings by half the volume gain around it.
    const auto slot = slotWith (EffectKind::rurodiPanzira, { { 3, 1.0f }, { 4, 1.0f }, { 5, 1.0f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (44100.0);
    Stereo s (44100);
    std::fill (s.left.begin(), s.left.end(), 1.0f);
    render (*fx, s, slot.params.data(), 120.0, 512);
    EXPECT_NEAR (*std::max_element (s.left.begin(), s.left.end()), 1.5, 0.02);
    EXPECT_NEAR (*std::min_element (s.left.begin(), s.left.end()), 0.5, 0.02);
    // reset restarts the LFO at phase 0: the same output again.
    fx->reset();
    Stereo again (44100);
    std::fill (again.left.begin(), again.left.end(), 1.0f);
    auto fresh = createEffectForSlot (slot);
    fresh->prepare (44100.0);
    Stereo reference = again;
    render (*fresh, reference, slot.params.data(), 120.0, 512);
    render (*fx, again, slot.params.data(), 120.0, 512);
    for (size_t i = 2048; i < again.size(); ++i)
        ASSERT_NEAR (again.left[i], reference.left[i], 1e-5) << i;
}

TEST (Classic4DrBasic, BalanceRampIsLimited)
{
    for (double rate : classicRates)
    {
        auto slot = initEffectSlot (EffectKind::rurodiBalance);
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        Stereo s (4096);
        std::fill (s.left.begin(), s.left.end(), 1.0f);
        render (*fx, s, slot.params.data(), 120.0, 512);
        slot.params[0] = 1.0f;
        Stereo moved (8192);
        std::fill (moved.left.begin(), moved.left.end(), 1.0f);
        render (*fx, moved, slot.params.data(), 120.0, 512);
        const double maxStep = 0.01 * 44100.0 / rate;
        double worst = 0.0;
        for (size_t i = 1; i < moved.size(); ++i)
            worst = std::max (worst, (double) std::abs (moved.left[i] - moved.left[i - 1]));
        // A full swing takes one 512-sample chunk: its step stays below the limit.
        EXPECT_LE (worst, maxStep) << rate;
        EXPECT_NEAR (worst, 1.0 / 512.0, 1e-4) << rate;
        EXPECT_NEAR (moved.left.back(), 0.0, 1e-6) << rate;
        EXPECT_NEAR (moved.right.back(), 0.70710678, 1e-5) << rate;
    }
}

TEST (Classic4DrBasic, SendFillsTheBuffersBeforeItsDryLevel)
{
    struct Case
    {
        float pan, volume, dry, target;
        float sendLL, sendRR, sendRL, sendLR, dryGain;
    };
    const Case cases[] = {
        { 0.5f, 0.8f, 1.0f, 0.0f, 0, 0, 0, 0, 1.0f },               // no target: nothing sent
        { 0.5f, 0.8f, 0.5f, 0.0f, 0, 0, 0, 0, drbasic::volumeGain (128) },
        { 0.5f, 0.8f, 0.0f, 0.01f, 1, 1, 0, 0, 0.0f },              // dry 0: the insert is silent, the target still hears it
        { 1.0f, 0.8f, 1.0f, 0.5f, 0, 0.5f, 0, 0.5f, 1.0f },         // full right: half of each input on the right
        { 0.0f, 0.8f, 1.0f, 0.5f, 0.5f, 0, 0.5f, 0, 1.0f },
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto slot = slotWith (EffectKind::rurodiSend, { { 0, c.pan }, { 1, c.volume }, { 2, c.dry }, { 3, c.target } });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            for (int input = 0; input < 2; ++input)
            {
                float left[700] {}, right[700] {}, sendL[700] {}, sendR[700] {};
                std::fill_n (input == 0 ? left : right, 700, 0.5f);
                fx->setSendOutputAt (0, sendL, sendR);
                fx->process (left, right, 700, slot.params.data(), 120.0);
                const float outL = sendL[699] / 0.5f, outR = sendR[699] / 0.5f;
                EXPECT_NEAR (outL, input == 0 ? c.sendLL : c.sendRL, 1e-6) << c.pan << " " << c.target << " " << input;
                EXPECT_NEAR (outR, input == 0 ? c.sendLR : c.sendRR, 1e-6) << c.pan << " " << c.target << " " << input;
                EXPECT_NEAR ((input == 0 ? left : right)[699], 0.5f * c.dryGain, 1e-6);
            }
        }

    // The buffers are used for one block only: a block without them sends nothing anywhere.
    const auto slot = slotWith (EffectKind::rurodiSend, { { 3, 0.5f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    float left[64], right[64], sendL[64] {}, sendR[64] {};
    std::fill_n (left, 64, 0.25f);
    std::fill_n (right, 64, 0.25f);
    fx->setSendOutputAt (0, sendL, sendR);
    fx->process (left, right, 64, slot.params.data(), 120.0);
    std::fill_n (sendL, 64, 0.0f);
    fx->process (left, right, 64, slot.params.data(), 120.0);
    EXPECT_EQ (peak (std::vector<float> (sendL, sendL + 64)), 0.0);
    fx->setSendOutputAt (1, sendL, sendR); // only output 0 exists
    fx->process (left, right, 64, slot.params.data(), 120.0);
    EXPECT_EQ (peak (std::vector<float> (sendL, sendL + 64)), 0.0);
}

TEST (Classic4DrBasic, Texts)
{
    const auto P = EffectKind::rurodiPanzira, B = EffectKind::rurodiBalance, S = EffectKind::rurodiSend;
    expectTexts ({
        { P, 0, 0.5f, "Centre" },   { P, 0, 0.0f, "100% L" },  { P, 0, 1.0f, "100% R" },  { P, 0, 0.75f, "50% R" },
        { P, 1, 0.8f, "+0.0 dB" },  { P, 1, 0.0f, "-inf dB" }, { P, 1, 1.0f, "+5.6 dB" }, { P, 2, 0.0f, "Sine" },
        { P, 2, 0.5f, "Triangle" }, { P, 2, 1.0f, "Square" },  { P, 3, 0.0f, "Off" },     { P, 3, 0.5f, "Pan" },
        { P, 3, 1.0f, "Volume" },   { P, 4, 0.5f, "50%" },     { P, 5, 0.5f, "21.33 s" }, { P, 5, 1.0f, "0.05 s" },
        { P, 6, 0.5f, "" },         { B, 0, 0.5f, "Centre" },  { B, 0, 0.25f, "50% L" },  { B, 1, 0.8f, "+0.0 dB" },
        { B, 7, 0.0f, "-inf dB" },  { S, 0, 1.0f, "100% R" },  { S, 1, 0.0f, "-inf dB" }, { S, 2, 1.0f, "100%" },
        { S, 2, 0.5f, "50%" },      { S, 3, 0.0f, "None" },    { S, 3, 0.01f, "Insert 5" }, { S, 3, 1.0f, "Insert 500" },
        { S, 4, 0.5f, "" },
    });
    EXPECT_EQ (drbasic::sendTargetInsert (0.01f), 5);
    EXPECT_EQ (drbasic::sendTargetInsert (2.0f), 500);
    EXPECT_EQ (drbasic::sendTargetFromInsert (5), 0.01f);
    EXPECT_EQ (drbasic::sendTargetFromInsert (900), 1.0f);
}

TEST (Classic4DrBasic, DrStates)
{
    struct Case
    {
        const char* name;
        size_t minimum;
        EffectKind kind;
    };
    for (const auto c : { Case { "Rurodi Panzira", 24, EffectKind::rurodiPanzira }, Case { "Rurodi Balance", 8, EffectKind::rurodiBalance },
                          Case { "Rurodi Send", 16, EffectKind::rurodiSend } })
    {
        const auto shortSlot = nativeSlotFromDrState (c.name, std::vector<std::uint8_t> (c.minimum - 1, 0), 120.0);
        EXPECT_TRUE (! shortSlot || shortSlot->kind != toInt (c.kind)) << c.name;
        const auto slot = nativeSlotFromDrState (c.name, std::vector<std::uint8_t> (c.minimum, 0), 120.0);
        ASSERT_TRUE (slot.has_value()) << c.name;
        EXPECT_EQ (slot->kind, toInt (c.kind)) << c.name;
    }
    const auto panzira = nativeSlotFromDrState ("Rurodi Panzira", drBasicWords ({ 64, 300, 2, 1, 96, 55000 }), 120.0);
    const auto ps = drbasic::panziraStateFromParams (panzira->params.data());
    EXPECT_EQ (ps.pan, 64);
    EXPECT_EQ (ps.volume, 300);
    EXPECT_EQ (ps.shape, 2);
    EXPECT_EQ (ps.target, 1);
    EXPECT_EQ (ps.amount, 96);
    EXPECT_EQ (ps.speed, 55000);
    const auto balance = nativeSlotFromDrState ("Rurodi Balance", drBasicWords ({ -40, 200 }), 120.0);
    EXPECT_EQ (drbasic::balanceStateFromParams (balance->params.data()).pan, -40);
    EXPECT_EQ (drbasic::balanceStateFromParams (balance->params.data()).volume, 200);
    const auto send = nativeSlotFromDrState ("Rurodi Send", drBasicWords ({ 30, 256, 100, 7 }), 120.0);
    const auto ss = drbasic::sendStateFromParams (send->params.data());
    EXPECT_EQ (ss.pan, 30);
    EXPECT_EQ (ss.dry, 100);
    EXPECT_EQ (ss.target, 7);

    // Random and out-of-range words give parameters inside 0..1.
    unsigned seed = 42;
    for (int round = 0; round < 500; ++round)
        for (const char* name : { "Rurodi Panzira", "Rurodi Balance", "Rurodi Send" })
        {
            const auto bytes = randomBytes ((size_t) (round % 40), seed);
            if (const auto s = nativeSlotFromDrState (name, bytes, 120.0))
                for (int i = 0; i < 6; ++i)
                    ASSERT_TRUE (s->params[(size_t) i] >= 0.0f && s->params[(size_t) i] <= 1.0f) << name;
        }
}

TEST (Classic4DrBasic, SendSpanOfValues)
{
    struct Case
    {
        std::vector<float> values;
        int span;
    };
    const Case cases[] = {
        { {}, 127 }, { { 0.0f }, 127 }, { { 127.0f / 500.0f }, 127 }, { { 128.0f / 500.0f }, 500 },
        { { 0.01f, 0.9f }, 500 }, { { 2.0f }, 500 }, { { -1.0f, std::numeric_limits<float>::quiet_NaN() }, 127 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drbasic::sendSpanForValues (c.values), c.span) << c.values.size();
    // Insert 5 on the 127 scale and back: stored as 5/127, read as 5/500.
    const float stored = drbasic::sendTargetToSpan (drbasic::sendTargetFromInsert (5), 127);
    EXPECT_FLOAT_EQ (stored, 5.0f / 127.0f);
    EXPECT_EQ (drbasic::sendTargetInsert (drbasic::sendTargetFromSpan (stored, 127)), 5);
}
