// Flanger and Phaser: delays and feedback measured with impulses, all-pass notches measured with
// tones, LFO offsets, texts and DR states.

#include "ClassicFxChecks.h"

#include "fx/classic4/FlangerEffect.h"
#include "fx/classic4/PhaserEffect.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
/** Flanger knobs: delay, depth, rate, phase, damp, shape, feed, invert feed, invert wet, dry, wet, cross. */
EffectSlot flangerSlot (const flangerfx::FlangerState& s)
{
    auto slot = initEffectSlot (EffectKind::rurodiFlanger);
    flangerfx::paramsFromState (s, slot.params.data());
    return slot;
}

EffectSlot phaserSlot (const phaserfx::PhaserState& s)
{
    auto slot = initEffectSlot (EffectKind::rurodiPhaser);
    phaserfx::paramsFromState (s, slot.params.data());
    return slot;
}

/** First moment of the magnitudes from `from` to `to`: where an interpolated echo sits. */
double flangerEchoAt (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t i = from; i < to && i < v.size(); ++i)
    {
        sum += std::abs (v[i]);
        weighted += std::abs (v[i]) * (double) i;
    }
    return sum > 0.0 ? weighted / sum : -1.0;
}
} // namespace

TEST (Classic4Flanger, DelayMeasuredWithAnImpulse)
{
    for (double rate : classicRates)
        for (int delay : { 100, 400, 1024 })
        {
            const auto slot = flangerSlot ({ delay, 0, 2000, 118, 0, 0, 0, 0, 0, 0, 5000, 0 });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            fx->reset();
            const size_t at = 1000;
            auto s = impulse (at + 4096, 1.0f, 1.0f, at);
            render (*fx, s, slot.params.data());
            const double expected = flangerfx::skewMs ((float) delay / 1024.0f) * rate / 1000.0;
            EXPECT_NEAR (flangerEchoAt (s.left, at, s.size()) - (double) at, expected, 0.02) << rate << " " << delay;
            EXPECT_NEAR (flangerEchoAt (s.right, at, s.size()) - (double) at, expected, 0.02) << rate << " " << delay;
        }
}

TEST (Classic4Flanger, FeedbackCrossAndDamp)
{
    const double rate = 48000.0;
    for (int invert : { 0, 1024 })
    {
        // Feed 100: every repeat is 0.98 times the one before, negated with Invert feed.
        const auto slot = flangerSlot ({ 1024, 0, 2000, 0, 0, 0, 100, invert, 0, 0, 5000, 0 });
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = impulse (4000, 1.0f, 0.0f, 10);
        render (*fx, s, slot.params.data());
        EXPECT_FLOAT_EQ (dynamic_cast<flangerfx::FlangerEffect&> (*fx).engineState().feedbackGain(), invert > 0 ? -0.98f : 0.98f);
        const size_t d = (size_t) std::lround (flangerfx::skewMs (1.0f) * rate / 1000.0); // 20 ms
        double first = 0.0, second = 0.0;
        for (size_t i = 10 + d - 2; i < 10 + d + 3; ++i)
            first += s.left[i];
        for (size_t i = 10 + 2 * d - 3; i < 10 + 2 * d + 4; ++i)
            second += s.left[i];
        EXPECT_NEAR (second / first, invert > 0 ? -0.98 : 0.98, 0.01) << invert;
    }
    // Cross 100 %, wet 0: the left input's echo appears on the right only.
    const auto cross = flangerSlot ({ 200, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 5000 });
    auto fx = createEffectForSlot (cross);
    fx->prepare (rate);
    auto s = impulse (2000, 1.0f, 0.0f, 100);
    render (*fx, s, cross.params.data());
    EXPECT_EQ (peak (s.left), 0.0);
    EXPECT_NEAR (flangerEchoAt (s.right, 100, 2000) - 100.0, flangerfx::skewMs (200.0f / 1024.0f) * rate / 1000.0, 0.02);
    // Damp at its maximum freezes the delayed signal at its last value: silence after a reset.
    const auto frozen = flangerSlot ({ 200, 0, 2000, 0, 5000, 0, 0, 0, 0, 0, 5000, 0 });
    auto still = createEffectForSlot (frozen);
    still->prepare (rate);
    auto n = noise (3000, 4);
    render (*still, n, frozen.params.data());
    EXPECT_EQ (peak (n.left), 0.0);
}

TEST (Classic4Flanger, LfoOffsetsDefaultsAndSplits)
{
    struct Case
    {
        int phase;
        std::uint32_t offset;
    };
    for (const auto c : { Case { 0, 0u }, Case { 180, 1u << 23 }, Case { 360, 1u << 24 }, Case { 90, 1u << 22 } })
    {
        const auto slot = flangerSlot ({ 0, 2000, 2000, c.phase, 0, 0, 23, 0, 1024, 3500, 3000, 2500 });
        auto fx = createEffectForSlot (slot);
        fx->prepare (44100.0);
        float l[8] {}, r[8] {};
        fx->process (l, r, 8, slot.params.data(), 120.0);
        EXPECT_EQ (dynamic_cast<flangerfx::FlangerEffect&> (*fx).engineState().rightPhaseOffset(), c.offset) << c.phase;
    }
    auto fx = createNativeEffect (EffectKind::rurodiFlanger);
    const auto& engine = dynamic_cast<flangerfx::FlangerEffect&> (*fx).engineState();
    EXPECT_FLOAT_EQ (engine.wetLevel(), -0.6f);
    EXPECT_FLOAT_EQ (engine.crossLevel(), -0.5f);
    EXPECT_EQ (engine.lineFrames(), 8192);
    fx->prepare (96000.0);
    EXPECT_EQ (engine.lineFrames(), 16384);

    const EffectMaker make = [] { return createNativeEffect (EffectKind::rurodiFlanger); };
    expectSameForAnySplit (make, initEffectSlot (EffectKind::rurodiFlanger), noise (6000, 12));
    expectSameForAnySplit (make, flangerSlot ({ 700, 5000, 5000, 33, 2500, 700, 90, 1024, 0, 2000, 5000, 4000 }), noise (6000, 13));
}

TEST (Classic4Flanger, TextsAndDrState)
{
    const auto k = EffectKind::rurodiFlanger;
    expectTexts ({
        { k, 0, 0.0f, "0.00 ms" },  { k, 0, 1.0f, "20.00 ms" }, { k, 1, 0.4f, "2.35 ms" }, { k, 2, 1.0f, "5.000 Hz" },
        { k, 3, 0.32777777f, "118\xc2\xb0" }, { k, 4, 0.5f, "50%" }, { k, 6, 0.23f, "23%" }, { k, 7, 0.0f, "off" },
        { k, 8, 1.0f, "on" },       { k, 9, 0.7f, "70%" },      { k, 12, 0.5f, "" },
    });
    EXPECT_EQ (flangerfx::paramName (11), "Cross");
    std::vector<std::uint8_t> st (52, 0);
    const std::int32_t words[13] = { 1, 300, 1000, 4000, 90, 0, 512, 50, 1024, 0, 2500, 2500, 0 };
    std::memcpy (st.data(), words, 52);
    const auto slot = nativeSlotFromDrState ("Rurodi Flanger", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (k));
    EXPECT_EQ (flangerfx::stateFromParams (slot->params.data())[2], 4000);
    EXPECT_EQ (flangerfx::stateFromParams (slot->params.data())[6], 50);
    auto newer = st;
    newer[0] = 2;
    EXPECT_FALSE (flangerfx::parseState (newer).has_value());
    EXPECT_FALSE (flangerfx::parseState (std::vector<std::uint8_t> (51, 0)).has_value());
    EXPECT_TRUE (flangerfx::parseState (std::vector<std::uint8_t> (52, 0)).has_value());
}

TEST (Classic4Phaser, StageCounts)
{
    struct Case
    {
        int stages, count;
    };
    for (const auto c : { Case { 0, 3 }, Case { 1, 3 }, Case { 2, 3 }, Case { 7, 8 }, Case { 21, 22 }, Case { 22, 23 } })
        EXPECT_EQ (phaserfx::stageCountOf (c.stages), c.count) << c.stages;
}

TEST (Classic4Phaser, FrozenSweepIsAnAllPassWithNotches)
{
    // Min and max depth equal: the coefficient stands still at -0.6 and the chain is a fixed
    // all-pass. Fully wet it keeps every level; half wet it cancels where the chain's phase is an
    // odd multiple of pi.
    const double a = -0.6;
    for (double rate : classicRates)
        for (int stages : { 2, 7, 15 })
        {
            const int count = phaserfx::stageCountOf (stages);
            // The first notch: where the total phase first reaches -pi (unwrapped by bisection on the
            // single-stage phase, which falls monotonically).
            double lo = 1.0, hi = rate / 2.0 - 1.0;
            for (int it = 0; it < 60; ++it)
            {
                const double mid = 0.5 * (lo + hi);
                const std::complex<double> z1 = std::polar (1.0, -2.0 * 3.141592653589793 * mid / rate);
                const double single = std::arg ((a + z1) / (1.0 + a * z1));
                (count * single > -3.141592653589793 ? lo : hi) = mid;
            }
            const double notch = 0.5 * (lo + hi);
            const auto wet = phaserSlot ({ 2500, 600, 600, 0, 0, stages, 0, 0, 2500 });
            const auto mixed = phaserSlot ({ 2500, 600, 600, 0, 0, stages, 0, 512, 2500 });
            for (double hz : { 100.0, 1000.0, notch * 1.7 })
                if (hz < rate / 2.2)
                {
                    auto fx = createEffectForSlot (wet);
                    fx->prepare (rate);
                    EXPECT_NEAR (gainAt (*fx, wet.params.data(), hz, rate), 0.0, 0.05) << rate << " " << stages << " " << hz;
                }
            auto fx = createEffectForSlot (mixed);
            fx->prepare (rate);
            EXPECT_LT (gainAt (*fx, mixed.params.data(), notch, rate), -30.0) << rate << " " << stages << " " << notch;
            auto dc = createEffectForSlot (mixed);
            dc->prepare (rate);
            EXPECT_NEAR (gainAt (*dc, mixed.params.data(), 20.0, rate), 0.0, 0.1) << rate << " " << stages;
        }
}

TEST (Classic4Phaser, FeedbackGainStereoAndSplits)
{
    // Feedback 1000 gives an output gain of 0.
    const auto silent = phaserSlot ({ 2500, 100, 800, 0, 512, 7, 1000, 512, 4000 });
    auto fx = createEffectForSlot (silent);
    fx->prepare (44100.0);
    auto s = noise (2000, 5);
    render (*fx, s, silent.params.data());
    EXPECT_EQ (peak (s.left), 0.0);

    // Stereo 0 keeps a mono input mono; stereo 1 runs the right LFO half a cycle behind.
    for (int stereo : { 0, 1024 })
    {
        const auto slot = phaserSlot ({ 5000, 0, 1000, 1024, stereo, 7, 300, 0, 2500 });
        auto ph = createEffectForSlot (slot);
        ph->prepare (44100.0);
        auto mono = sine (700.0, 44100.0, 44100, 0.5f);
        render (*ph, mono, slot.params.data());
        double diff = 0.0;
        for (size_t i = 0; i < mono.size(); ++i)
            diff = std::max (diff, (double) std::abs (mono.left[i] - mono.right[i]));
        if (stereo == 0)
            EXPECT_EQ (diff, 0.0);
        else
            EXPECT_GT (diff, 0.1);
    }
    const EffectMaker make = [] { return createNativeEffect (EffectKind::rurodiPhaser); };
    expectSameForAnySplit (make, initEffectSlot (EffectKind::rurodiPhaser), noise (6000, 14));
    expectSameForAnySplit (make, phaserSlot ({ 5000, 900, 50, 1024, 300, 22, 900, 100, 5000 }), noise (6000, 15));
}

TEST (Classic4Phaser, TextsAndDrState)
{
    const auto k = EffectKind::rurodiPhaser;
    expectTexts ({
        { k, 0, 1.0f, "2.000 Hz" },   { k, 0, 0.0f, "0.000 Hz" }, { k, 1, 0.1f, "10%" },   { k, 3, 0.6f, "large" },
        { k, 3, 0.5f, "small" },      { k, 4, 0.5f, "90\xc2\xb0" }, { k, 5, 7.0f / 22.0f, "8" }, { k, 7, 0.5f, "50% wet" },
        { k, 7, 0.0f, "100% wet" },   { k, 8, 0.0f, "-inf dB" },  { k, 8, 0.5f, "+0.0 dB" }, { k, 8, 0.8f, "+4.1 dB" },
        { k, 9, 0.5f, "" },
    });
    float params[192] {};
    params[3] = 1.0f;
    EXPECT_EQ (formatEffectParam (k, 0, 1.0f, 120.0, params), "10.000 Hz");
    params[3] = 0.0f;
    EXPECT_EQ (formatEffectParam (k, 0, 1.0f, 120.0, params), "2.000 Hz");

    const phaserfx::PhaserState s { 100, 200, 300, 1024, 5, 22, 999, 1, 4321 };
    const auto bytes = phaserfx::writeState (s);
    ASSERT_EQ (bytes.size(), 40u);
    EXPECT_EQ (phaserfx::parseState (bytes), s);
    const auto slot = nativeSlotFromDrState ("Rurodi Phaser", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (k));
    EXPECT_EQ (phaserfx::stateFromParams (slot->params.data()), s);
    auto newer = bytes;
    newer[0] = 2;
    EXPECT_FALSE (phaserfx::parseState (newer).has_value());
    EXPECT_FALSE (phaserfx::parseState (std::vector<std::uint8_t> (bytes.begin(), bytes.end() - 1)).has_value());
    // The descriptor's defaults are the default state.
    EXPECT_EQ (phaserfx::stateFromParams (initEffectSlot (k).params.data()), phaserfx::defaultPhaserState);
}
