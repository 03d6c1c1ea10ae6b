// Zangor: voices, echo delays measured with impulses, cross-feed, modulation, texts, DR state.

#include "ClassicFxChecks.h"

#include "fx/classic4/ZangorEffect.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::zangorfx;

namespace
{
EffectSlot zangorSlot (ZangorState s)
{
    auto slot = initEffectSlot (EffectKind::rurodiZangor);
    paramsFromState (s, slot.params.data());
    return slot;
}

/** Energy-weighted centre (in samples after the impulse) of one output channel. */
double zangorEchoCentre (const std::vector<float>& v, size_t from)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t i = from; i < v.size(); ++i)
    {
        sum += (double) v[i] * v[i];
        weighted += (double) v[i] * v[i] * (double) (i - from);
    }
    return sum > 0.0 ? weighted / sum : -1.0;
}
} // namespace

TEST (Classic4Zangor, VoicesAndPhases)
{
    for (int order : { 1, 4, 9 })
    {
        ZangorState s;
        s.order = order;
        auto fx = createEffectForSlot (zangorSlot (s));
        fx->prepare (44100.0);
        float l[16] {}, r[16] {};
        const auto slot = zangorSlot (s);
        fx->process (l, r, 16, slot.params.data(), 120.0);
        const auto& engine = dynamic_cast<ZangorEffect&> (*fx).engineState();
        EXPECT_EQ (engine.voiceCount(), std::min (2 * order, 18)) << order;
    }
    // Spread 0: one increment for all, one start phase per channel, half a cycle apart.
    ZangorState s;
    s.spread = 0;
    s.order = 3;
    const auto slot = zangorSlot (s);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    float l[16] {}, r[16] {};
    fx->process (l, r, 16, slot.params.data(), 120.0);
    const auto& engine = dynamic_cast<ZangorEffect&> (*fx).engineState();
    for (int i = 0; i < engine.voiceCount(); ++i)
    {
        EXPECT_EQ (engine.voice (i).increment, engine.voice (0).increment) << i;
        EXPECT_EQ (engine.voice (i).startPhase, i < 3 ? 0u : 0x80000000u) << i;
        EXPECT_EQ (engine.voice (i).channel, i < 3 ? 0 : 1) << i;
    }
    EXPECT_GT (engine.voice (0).swing, engine.voice (1).swing); // swing still grows with F
}

TEST (Classic4Zangor, EchoDelayFollowsTheDelayKnob)
{
    for (double rate : classicRates)
        for (int delay : { 32, 64, 128 })
            for (int cross : { 0, -128 })
            {
                ZangorState s { 1, 0, 512, delay, 0, cross, 0, 128 };
                const auto slot = zangorSlot (s);
                auto fx = createEffectForSlot (slot);
                fx->prepare (rate);
                const size_t at = 3000;
                auto sig = impulse ((size_t) (at + rate * 0.2), 1.0f, 0.0f, at);
                render (*fx, sig, slot.params.data());
                // The echo lies between the centre delay and the centre plus two swings.
                const double low = (std::pow (11.0, delay / 128.0) - 1.0) * 441.0 * rate / 44100.0;
                const double swing = 10.0 * rate / 44100.0;
                const double centre = zangorEchoCentre (sig.left, at);
                EXPECT_GE (centre, low - 1.0) << rate << " " << delay;
                EXPECT_LE (centre, low + 2.0 * swing + 1.0) << rate << " " << delay;
                double before = 0.0;
                for (size_t i = 0; i < at + (size_t) low - 2; ++i)
                    before = std::max (before, (double) std::abs (sig.left[i]));
                EXPECT_EQ (before, 0.0) << rate << " " << delay;
                // Cross 0 keeps the channels apart; cross -128 feeds the echo inverted to the other side.
                double dot = 0.0;
                for (size_t i = at; i < sig.size(); ++i)
                    dot += (double) sig.left[i] * sig.right[i];
                if (cross == 0)
                    EXPECT_EQ (peak (sig.right), 0.0) << rate << " " << delay;
                else
                    EXPECT_LT (dot, -0.1 * rms (sig.left, at) * rms (sig.left, at) * (double) (sig.size() - at)) << rate;
            }
}

TEST (Classic4Zangor, DepthSetsTheDelaySwing)
{
    // Impulses a quarter second apart over more than one LFO period: their echoes wander over
    // twice the swing, (11^(depth/1024) - 1) * 109.25 + 10 samples at 44.1 kHz.
    for (double rate : { 44100.0, 96000.0 })
        for (int depth : { 0, 1024 })
        {
            ZangorState s { 1, depth, 1024, 16, 0, 0, 0, 128 };
            const auto slot = zangorSlot (s);
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            const size_t spacing = (size_t) (rate / 4);
            Stereo sig (spacing * 26);
            for (size_t k = 0; k < 26; ++k)
                sig.left[k * spacing] = 1.0f;
            render (*fx, sig, slot.params.data());
            double lo = 1e9, hi = -1e9;
            for (size_t k = 0; k < 25; ++k)
            {
                const std::vector<float> window (sig.left.begin() + (long) (k * spacing), sig.left.begin() + (long) ((k + 1) * spacing));
                const double centre = zangorEchoCentre (window, 0);
                lo = std::min (lo, centre);
                hi = std::max (hi, centre);
            }
            const double swing = ((std::pow (11.0, depth / 1024.0) - 1.0) * 109.25 + 10.0) * rate / 44100.0;
            EXPECT_LE (hi - lo, 2.0 * swing + 2.0) << rate << " " << depth;
            EXPECT_GE (hi - lo, 1.6 * swing) << rate << " " << depth;
        }
}

TEST (Classic4Zangor, DryPathAndSplits)
{
    // Wet off (0), dry -128: the dry path is the inverted input.
    const auto slot = zangorSlot ({ 4, 512, 768, 8, 128, -32, -128, 0 });
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = noise (3000, 8);
    const auto input = s;
    render (*fx, s, slot.params.data());
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_EQ (s.left[i], -input.left[i]) << i;

    const EffectMaker make = [] { return createNativeEffect (EffectKind::rurodiZangor); };
    expectSameForAnySplit (make, initEffectSlot (EffectKind::rurodiZangor), noise (6000, 10), 1e-6f);
    expectSameForAnySplit (make, zangorSlot ({ 9, 1024, 1024, 128, 64, 128, 50, -90 }), noise (6000, 11), 1e-6f);
}

TEST (Classic4Zangor, LineGrowsWithTheRateAndNeverShrinks)
{
    auto fx = createZangorEffect();
    auto& zangor = dynamic_cast<ZangorEffect&> (*fx);
    EXPECT_EQ (zangor.engineState().lineFrames(), 11460);
    fx->prepare (96000.0);
    const int big = zangor.engineState().lineFrames();
    EXPECT_EQ (big, (int) std::ceil (7300.0 * 96000.0 / 44100.0) + 4160);
    fx->prepare (44100.0);
    EXPECT_EQ (zangor.engineState().lineFrames(), big);
    EXPECT_LT (zangor.engineState().maximumDelay(), big - 4096);
}

TEST (Classic4Zangor, TextsAndDrState)
{
    const auto k = EffectKind::rurodiZangor;
    expectTexts ({
        { k, 0, 0.375f, "4" },     { k, 1, 0.5f, "5.7 ms" },   { k, 2, 0.75f, "75%" },     { k, 3, 0.0625f, "1.6 ms" },
        { k, 4, 1.0f, "100%" },    { k, 5, 0.375f, "-25%" },   { k, 6, 0.875f, "-6.0 dB" }, { k, 6, 0.0f, "-+0.0 dB" },
        { k, 6, 0.5f, "-inf dB" }, { k, 7, 1.0f, "+0.0 dB" },  { k, 8, 0.5f, "" },
    });
    EXPECT_EQ (paramName (7), "Wet");
    EXPECT_EQ (paramName (8), "");

    EXPECT_FALSE (parseState (std::vector<std::uint8_t> (31, 0)).has_value());
    std::vector<std::uint8_t> st (40, 0);
    const std::int32_t words[8] = { 7, 100, 900, 64, 32, 128, -128, 20 };
    std::memcpy (st.data(), words, 32);
    const auto slot = nativeSlotFromDrState ("Rurodi Zangor", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (k));
    const auto back = stateFromParams (slot->params.data());
    EXPECT_EQ (back.order, 7);
    EXPECT_EQ (back.depth, 100);
    EXPECT_EQ (back.speed, 900);
    EXPECT_EQ (back.cross, 128);
    EXPECT_EQ (back.dry, -128);
    EXPECT_EQ (back.wet, 20);

    unsigned seed = 3;
    for (int round = 0; round < 300; ++round)
    {
        const auto bytes = randomBytes ((size_t) (round % 48), seed);
        if (const auto s = parseState (bytes))
        {
            const auto fuzzed = zangorSlot (*s);
            auto fx = createEffectForSlot (fuzzed);
            fx->prepare (44100.0);
            auto sig = noise (700, (unsigned) round);
            render (*fx, sig, fuzzed.params.data());
            for (float v : sig.left)
                ASSERT_TRUE (std::isfinite (v)) << round;
        }
    }
}
