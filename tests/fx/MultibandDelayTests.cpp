// The Multiband Delay: its state blob, texts, band split and delays measured on impulses.

#include "FxTestSignals.h"

#include "fx/EffectSlotRules.h"
#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/mbdelay/MbDelayFilters.h"
#include "fx/mbdelay/MbDelayState.h"
#include "fx/mbdelay/MultibandDelayEffect.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::mbdelay;

namespace
{
using Bytes = std::vector<std::uint8_t>;
const double rates[] = { 44100.0, 48000.0, 96000.0 };

Bytes words (std::initializer_list<std::int32_t> values, size_t zeros = 0)
{
    Bytes b;
    for (auto v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * i)));
    b.insert (b.end(), zeros, 0);
    return b;
}

/** A slot whose banks all hold one delay value; globals as slot parameters, Smoothing 0 so that the delay times
    do not glide. */
EffectSlot delaySlot (double delay, std::initializer_list<std::pair<int, float>> globals)
{
    State s;
    for (int i = 0; i < bankValueCount; ++i)
        if ((i % 48) / 16 == 0)
            s.values[(size_t) i] = (std::int32_t) std::lround (delay * unity);
    auto slot = slotWith (EffectKind::multibandDelay, { { 3, 0.0f } });
    for (auto [i, v] : globals)
        slot.params[(size_t) i] = v;
    slot.state = writeState (s);
    return slot;
}

/** The response to an impulse that follows 8192 silent samples (the mix and band gains glide to their values
    first). */
Stereo impulseThrough (const EffectSlot& slot, double rate, size_t length, int block = 256)
{
    constexpr size_t settle = 8192;
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    Stereo s (settle + length);
    s.left[settle] = s.right[settle] = 1.0f;
    render (*fx, s, slot.params.data(), 120.0, block);
    Stereo tail (length);
    std::copy (s.left.begin() + settle, s.left.end(), tail.left.begin());
    std::copy (s.right.begin() + settle, s.right.end(), tail.right.begin());
    return tail;
}

size_t peakAt (const std::vector<float>& v)
{
    return (size_t) (std::max_element (v.begin(), v.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - v.begin());
}
} // namespace

TEST (MultibandDelay, BlobSizeAndVersionRules)
{
    EXPECT_FALSE (parseState (Bytes (3)).has_value());
    EXPECT_FALSE (parseState (words ({ 0 }, 2000)).has_value());
    EXPECT_FALSE (parseState (words ({ 8 }, 2000)).has_value());
    EXPECT_FALSE (parseState (words ({ 3, 0 }, 2000)).has_value());
    EXPECT_FALSE (parseState (words ({ 3, -5 }, 2000)).has_value());
    EXPECT_FALSE (parseState (words ({ 3, 0x7fffffff }, 64)).has_value()); // a count far past the end

    // Version 1: 393 values without a count field; 1584 bytes at least.
    EXPECT_FALSE (parseState (words ({ 1 }, 1579)).has_value());
    auto v1 = words ({ 1 }, 1580);
    v1[4 + 4 * 392] = 9; // value 392: Harmonic scale
    const auto s1 = parseState (v1);
    ASSERT_TRUE (s1.has_value());
    EXPECT_EQ (s1->values[392], 9);
    EXPECT_EQ (s1->values[394], 1000); // High pass keeps its default

    // Version 4 needs one byte after target and bank.
    const size_t tail = 8 + 4 * 396;
    EXPECT_FALSE (parseState (words ({ 4, 396 }, tail - 8 + 8)).has_value());
    const auto s4 = parseState (words ({ 4, 396 }, tail - 8 + 9));
    ASSERT_TRUE (s4.has_value());
    EXPECT_EQ (s4->extra[0], 0);
    EXPECT_EQ (s4->extra[1], 1);
    EXPECT_EQ (s4->bandFlags[0][0], 0);

    // 400 values: the first 396 kept, all 400 required.
    EXPECT_FALSE (parseState (words ({ 3, 400 }, 4 * 400 + 7)).has_value());
    auto many = words ({ 3, 400 }, 4 * 400 + 8);
    many[8 + 4 * 399] = 1;
    many[8 + 4 * 400] = 2; // target
    const auto s400 = parseState (many);
    ASSERT_TRUE (s400.has_value());
    EXPECT_EQ (s400->target, 2);

    // A flags block cut inside a word keeps the whole words before it.
    State flagged;
    flagged.bandFlags[0] = { 1, 2, 3 };
    flagged.bandFlags[1][0] = 4;
    auto cut = writeState (flagged);
    cut.resize (cut.size() - 192 + 4 * 3 + 2);
    const auto sc = parseState (cut);
    ASSERT_TRUE (sc.has_value());
    EXPECT_EQ (sc->bandFlags[0], (std::array<std::int32_t, 3> { 1, 2, 3 }));
    EXPECT_EQ (sc->bandFlags[1][0], 0);
}

TEST (MultibandDelay, WriteThenReadKeepsEverything)
{
    State s;
    std::mt19937 random (3);
    for (auto& v : s.values)
        v = (std::int32_t) random();
    s.target = 2;
    s.bank = 4;
    s.extra = { 7, 8, 9 };
    s.bandFlags[5] = { 1, 0, 1 };
    s.version = 3;
    const auto bytes = writeState (s);
    EXPECT_EQ (bytes.size(), 1795u);
    const auto back = parseState (bytes);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->version, 7);
    EXPECT_EQ (back->values, s.values);
    EXPECT_EQ (back->target, 2);
    EXPECT_EQ (back->bank, 4);
    EXPECT_EQ (back->extra, s.extra);
    EXPECT_EQ (back->bandFlags, s.bandFlags);
}

TEST (MultibandDelay, NormalisedValues)
{
    State s; // shown bank 7
    s.values[7 * 48 + 3] = unity + 100;
    s.values[0 * 48 + 3] = unity + 100;
    s.values[7 * 48 + 4] = -5;
    EXPECT_EQ (normalizedValue (s, 7 * 48 + 3), 1.0f);
    EXPECT_NEAR (normalizedValue (s, 3), 1.0000001, 1e-7);
    EXPECT_GT (normalizedValue (s, 3), 1.0f);
    EXPECT_EQ (normalizedValue (s, 7 * 48 + 4), 0.0f);
    s.bandFlags[4][0] = 1; // a flag exempts the shown bank's value from clamping
    EXPECT_LT (normalizedValue (s, 7 * 48 + 4), 0.0f);
    EXPECT_EQ (normalizedValue (s, 396), 0.0f);
    EXPECT_EQ (normalizedValue (s, 384), 0.5f);

    float params[12];
    globalsToParams (State {}, params);
    const float defaults[12] = { 0.5f, 0, 0, 0.25f, 0, 0, 0, 1.0f, 0, 0, 0, 0 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (params[i], defaults[i]) << i;
    EXPECT_EQ (describeNativeEffect (EffectKind::multibandDelay).params.size(), 12u);
}

TEST (MultibandDelay, ParameterTexts)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 0, 0.0f, "-100.0%" },   { 0, 0.5f, "+0.0%" },     { 1, 1.0f, "on" },       { 2, 1.0f, "95.0%" },
        { 3, 0.25f, "250 ms" },   { 4, 0.0f, "gentle" },    { 4, 0.5f, "steep" },    { 4, 1.0f, "linear phase" },
        { 6, 1.0f, "bank 8.00" }, { 7, 0.0f, "0% wet" },    { 7, 1.0f, "100% wet" }, { 10, 0.0f, "10 Hz" },
        { 10, 1.0f, "1000 Hz" },  { 11, 0.5f, "saturate" }, { 11, 1.0f, "clip" },    { 12, 0.5f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatNativeParam (EffectKind::multibandDelay, (std::uint32_t) c.index, c.value, 120.0), c.text) << c.index;
}

TEST (MultibandDelay, MixZeroIsTheDryInputAlignedWithTheLatency)
{
    for (double rate : rates)
    {
        // Gentle and steep modes: no latency; linear phase: 1536 samples.
        const auto dry = impulseThrough (slotWith (EffectKind::multibandDelay, { { 7, 0.0f } }), rate, 4000);
        EXPECT_EQ (dry.left[0], 1.0f);
        EXPECT_LT (peak (dry.left, 1), 1e-6);
        const auto slot = slotWith (EffectKind::multibandDelay, { { 7, 0.0f }, { 4, 1.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        EXPECT_EQ (fx->latencySamples(), 0); // until the parameters arrive
        Stereo s (64);
        render (*fx, s, slot.params.data(), 120.0, 64);
        EXPECT_EQ (fx->latencySamples(), 1536);
        const auto late = impulseThrough (slot, rate, 4000);
        EXPECT_EQ (peakAt (late.left), 1536u);
        EXPECT_NEAR (late.left[1536], 1.0f, 1e-6);
    }
}

TEST (MultibandDelay, BandsAreDelayedByTheirTime)
{
    for (double rate : rates)
    {
        // Linear phase, Delay scale +100 %, every band at delay 0.25: a quarter second after the convolvers'
        // 1536 samples, the bands sum back to the impulse scaled by the window centre.
        const auto slot = delaySlot (0.25, { { 0, 1.0f }, { 4, 1.0f } });
        const auto out = impulseThrough (slot, rate, (size_t) (rate * 0.4));
        const size_t expected = 1536 + (size_t) (0.25 * rate);
        EXPECT_EQ (peakAt (out.left), expected) << rate;
        EXPECT_NEAR (out.left[expected], std::sin (512.0 * 3.14159265358979 / 1023.0), 0.03) << rate;
        EXPECT_LT (peak (std::vector<float> (out.left.begin(), out.left.begin() + 1536)), 1e-6);

        // Delay x0.1 divides the time by ten; a negative Delay scale uses 1 - t (here 0.75).
        const auto tenth = impulseThrough (delaySlot (0.25, { { 0, 1.0f }, { 1, 1.0f }, { 4, 1.0f } }), rate, (size_t) (rate * 0.4));
        EXPECT_EQ (peakAt (tenth.left), 1536 + (size_t) (0.025 * rate));
        const auto reversed = impulseThrough (delaySlot (0.25, { { 0, 0.0f }, { 4, 1.0f } }), rate, (size_t) (rate * 0.9));
        EXPECT_EQ (peakAt (reversed.left), 1536 + (size_t) (0.75 * rate));
    }
    // Harmonic scale with Delay scale 0 % and delay value 0.5: one period of 523.25 Hz.
    const auto harmonic = impulseThrough (delaySlot (0.5, { { 8, 1.0f }, { 4, 1.0f } }), 44100.0, 4000);
    EXPECT_EQ (peakAt (harmonic.left), 1536u + 84u);
}

TEST (MultibandDelay, FeedbackRepeatsAndClipHoldsTheLevel)
{
    const double rate = 48000.0;
    auto slot = delaySlot (0.1, { { 0, 1.0f }, { 2, 1.0f }, { 4, 1.0f } });
    const auto echoes = impulseThrough (slot, rate, 20000);
    const size_t d = (size_t) (0.1 * rate);
    EXPECT_NEAR (std::abs (echoes.left[1536 + 2 * d]), 0.95 * std::abs (echoes.left[1536 + d]), 0.03);

    slot.params[11] = 1.0f; // clip
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto loud = sine (500.0, rate, 48000, 4.0f);
    render (*fx, loud, slot.params.data());
    EXPECT_LE (peak (loud.left), 1.0);
}

TEST (MultibandDelay, SameOutputForAnyBlockSplit)
{
    const EffectSlot slots[] = { initEffectSlot (EffectKind::multibandDelay), delaySlot (0.02, { { 0, 1.0f }, { 2, 0.6f }, { 4, 0.5f } }),
                                 delaySlot (0.01, { { 0, 0.9f }, { 4, 1.0f }, { 5, 1.0f }, { 7, 0.6f } }) };
    for (const auto& slot : slots)
        for (double rate : rates)
        {
            const auto in = noise (5000, 4);
            auto reference = in;
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            render (*fx, reference, slot.params.data(), 120.0, 5000);
            for (int block : { 64, 256, 1000 })
            {
                auto out = in;
                auto other = createEffectForSlot (slot);
                other->prepare (rate);
                render (*other, out, slot.params.data(), 120.0, block);
                EXPECT_EQ (out.left, reference.left) << block;
                EXPECT_EQ (out.right, reference.right);
            }
        }
}

TEST (MultibandDelay, StateEditsArriveInPlace)
{
    const double rate = 44100.0;
    auto slot = delaySlot (0.1, { { 0, 1.0f }, { 4, 1.0f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    State longer;
    for (int i = 0; i < bankValueCount; ++i)
        if ((i % 48) / 16 == 0)
            longer.values[(size_t) i] = unity / 5;
    EXPECT_FALSE (fx->tryUpdate (Bytes (3)));
    EXPECT_TRUE (fx->tryUpdate (writeState (longer)));
    EXPECT_FALSE (fx->tryUpdate (writeState (longer))); // the first one has not been taken yet
    Stereo s ((size_t) (rate * 0.4) + 8192);
    s.left[8192] = s.right[8192] = 1.0f;
    render (*fx, s, slot.params.data(), 120.0, 256);
    EXPECT_EQ (peakAt (s.left), 8192 + 1536 + (size_t) (0.2 * rate));
    EXPECT_TRUE (fx->tryUpdate (writeState (longer)));
}

TEST (MultibandDelay, LinearPhaseBandsCoverEveryBinOnce)
{
    // An impulse through all sixteen band convolvers sums to the window's centre value.
    std::vector<BlockConvolver> bands (16);
    for (int k = 0; k < 16; ++k)
        bands[(size_t) k].design (k, 44100.0);
    std::vector<float> sum (4096);
    for (size_t n = 0; n < sum.size(); ++n)
        for (auto& b : bands)
        {
            float l = n == 0 ? 1.0f : 0.0f, r = l;
            b.processSample (l, r);
            sum[n] += l;
        }
    EXPECT_LT (peak (std::vector<float> (sum.begin(), sum.begin() + 1024)), 1e-9);
    EXPECT_EQ (peakAt (sum), 1536u);
    EXPECT_NEAR (sum[1536], std::sin (512.0 * 3.14159265358979 / 1023.0), 1e-5);
}

TEST (MultibandDelay, ImportedBlobIsKeptAndRandomBlobsNeverCrash)
{
    State s;
    s.values[384 + 2] = 3000; // Feedback half
    s.values[(size_t) 5] = unity / 3;
    const auto bytes = writeState (s);
    const auto slot = nativeSlotFromDrState ("Multiband Delay", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::multibandDelay));
    EXPECT_EQ (slot->state, bytes);
    EXPECT_EQ (slot->params[2], 0.5f);

    std::mt19937 random (9);
    for (int round = 0; round < 400; ++round)
    {
        Bytes b ((size_t) (random() % 2000));
        for (auto& x : b)
            x = (std::uint8_t) random();
        if (round % 2 == 0 && b.size() >= 8)
        {
            b[0] = (std::uint8_t) (1 + random() % 7);
            b[1] = b[2] = b[3] = 0;
            b[4] = (std::uint8_t) (random() % 255);
            b[5] = (std::uint8_t) (random() % 2);
            b[6] = b[7] = 0;
        }
        const auto parsed = parseState (b);
        if (parsed.has_value() && round % 20 == 0)
        {
            auto fx = mbdelay::createMultibandDelayEffect (b);
            fx->prepare (44100.0);
            auto n = noise (512, 1);
            const auto p = initEffectSlot (EffectKind::multibandDelay).params;
            render (*fx, n, p.data(), 120.0, 512);
            for (float x : n.left)
                ASSERT_TRUE (std::isfinite (x));
        }
    }
}
