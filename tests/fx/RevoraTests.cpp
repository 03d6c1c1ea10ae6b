// The plate reverb engine and the two Revora effects measured on impulses and noise.

#include "ClassicFxChecks.h"

#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/revora/ReverbCore.h"
#include "fx/revora/RevoraEffects.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
std::vector<std::uint8_t> words (std::initializer_list<std::int32_t> values, size_t size)
{
    std::vector<std::uint8_t> bytes (size, 0);
    size_t at = 0;
    for (auto v : values)
    {
        if (at + 4 <= size)
            std::memcpy (bytes.data() + at, &v, 4);
        at += 4;
    }
    return bytes;
}

/** Time in seconds for the tail energy (Schroeder integral) to fall from -5 dB to -25 dB, times 3. */
double decayTime (const std::vector<float>& v, double rate, size_t from)
{
    std::vector<double> energy (v.size() - from + 1, 0.0);
    for (size_t i = v.size(); i-- > from;)
        energy[i - from] = energy[i - from + 1] + (double) v[i] * v[i];
    const double total = energy[0];
    size_t a = 0, b = 0;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        const double level = 10.0 * std::log10 (std::max (energy[i] / total, 1e-30));
        if (a == 0 && level <= -5.0)
            a = i;
        if (b == 0 && level <= -25.0)
        {
            b = i;
            break;
        }
    }
    return b > a ? 3.0 * (double) (b - a) / rate : 0.0;
}

/** The first sample above the tank's anti-denormal offsets. */
size_t firstNonZero (const std::vector<float>& v, size_t from = 0)
{
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > 1e-9f)
            return i;
    return v.size();
}

/** Share of the energy below about 150 Hz in an interval. */
double lowShare (const std::vector<float>& v, double rate, size_t from, size_t to)
{
    const double k = 1.0 - std::exp (-6.283185307179586 * 150.0 / rate);
    double y = 0.0, low = 0.0, all = 0.0;
    for (size_t i = 0; i < to; ++i)
    {
        y += k * ((double) v[i] - y);
        if (i >= from)
        {
            low += y * y;
            all += (double) v[i] * v[i];
        }
    }
    return low / std::max (all, 1e-30);
}

EffectMaker revora2 = [] { return createRevora2Effect(); };
EffectMaker revora1 = [] { return createRevora1Effect(); };

/** Revora 2 with the dry signal off, so the output is the reverb alone. */
EffectSlot wetOnly (std::initializer_list<std::pair<int, float>> more = {})
{
    auto slot = slotWith (EffectKind::revora2, { { 10, 0.0f } });
    for (auto [i, v] : more)
        slot.params[(size_t) i] = v;
    return slot;
}
} // namespace

TEST (ReverbCore, DecayTimeFollowsTheDecaySetting)
{
    // The decay gain counts only the four tank delays, so the allpasses in the loop stretch the
    // measured time by the same factor at every setting: the time scales with the setting.
    for (double rate : classicRates)
    {
        double measured[2] {};
        for (int k = 0; k < 2; ++k)
        {
            const int decay = k == 0 ? 10 : 30; // tenths of a second
            const auto slot = wetOnly ({ { 5, (float) (decay - 1) / 199.0f }, { 11, 0.0f }, { 0, 0.0f }, { 1, 1.0f }, { 6, 1.0f } });
            const auto out = renderFresh (revora2, slot, impulse ((size_t) (rate * 7.0)), rate, 512);
            measured[k] = decayTime (out.left, rate, 0);
            EXPECT_GT (measured[k], decay / 10.0) << rate;
            EXPECT_LT (measured[k], decay / 10.0 * 1.6) << rate;
        }
        EXPECT_NEAR (measured[1] / measured[0], 3.0, 0.3) << rate;
    }
}

TEST (ReverbCore, PredelayDelaysTheTailToTheSample)
{
    for (double rate : classicRates)
    {
        // Early reflections off: the first output sample comes through the tank alone. Its path
        // length is the same for any predelay, so a predelay of 96/384 s moves it by exactly rate/4.
        const auto none = renderFresh (revora2, wetOnly ({ { 11, 0.0f } }), impulse ((size_t) rate), rate, 256);
        const auto quarter = renderFresh (revora2, wetOnly ({ { 11, 0.0f }, { 2, 96.0f / 384.0f } }), impulse ((size_t) rate), rate, 256);
        const size_t a = firstNonZero (none.left), b = firstNonZero (quarter.left);
        ASSERT_LT (a, none.left.size());
        // Predelay 0 already delays by one sample (a line of length 1).
        EXPECT_EQ (b - a, (size_t) std::nearbyint (rate / 4.0) - 1) << rate;
    }
}

TEST (ReverbCore, TempoPredelayCountsBeatsAndFollowsTheHostTempoOnlyWhenOn)
{
    const double rate = 48000.0;
    // 96 units of 1/192 beat = half a beat: 0.25 s at 120 BPM, 0.5 s at 60 BPM.
    const auto slot = wetOnly ({ { 11, 0.0f }, { 2, 96.0f / 384.0f }, { 15, 1.0f } });
    const auto at120 = renderFresh (revora2, slot, impulse (48000), rate, 256, 120.0);
    const auto at60 = renderFresh (revora2, slot, impulse (48000), rate, 256, 60.0);
    EXPECT_EQ (firstNonZero (at60.left) - firstNonZero (at120.left), 12000u);

    const auto freeSlot = wetOnly ({ { 11, 0.0f }, { 2, 96.0f / 384.0f } });
    const auto free120 = renderFresh (revora2, freeSlot, impulse (48000), rate, 256, 120.0);
    const auto free60 = renderFresh (revora2, freeSlot, impulse (48000), rate, 256, 60.0);
    EXPECT_EQ (firstNonZero (free60.left), firstNonZero (free120.left));
}

TEST (ReverbCore, EarlyReflectionsSitWhereTheRoomPutsThem)
{
    // Room 100 at 44.1 kHz: taps 1653 (left) and 1256 (right) samples after the first diffuser,
    // which passes an impulse at once; the tank needs far longer to answer.
    const auto slot = wetOnly ({ { 3, 1.0f }, { 12, 0.0f }, { 0, 0.0f }, { 1, 1.0f } });
    const auto out = renderFresh (revora2, slot, impulse (4000), 44100.0, 256);
    EXPECT_EQ (firstNonZero (out.left), 1653u);
    EXPECT_EQ (firstNonZero (out.right), 1256u);
}

TEST (ReverbCore, StereoSeparationAndMidSideShapeTheOutputs)
{
    const double rate = 48000.0;
    const auto input = noise (48000, 4);
    const auto correlation = [] (const Stereo& s)
    {
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (size_t i = s.size() / 2; i < s.size(); ++i)
        {
            lr += (double) s.left[i] * s.right[i];
            ll += (double) s.left[i] * s.left[i];
            rr += (double) s.right[i] * s.right[i];
        }
        return lr / std::sqrt (ll * rr);
    };
    const double normal = correlation (renderFresh (revora2, wetOnly(), input, rate, 256));
    const double mono = correlation (renderFresh (revora2, wetOnly ({ { 9, 1.0f } }), input, rate, 256));
    const double wide = correlation (renderFresh (revora2, wetOnly ({ { 9, 0.0f } }), input, rate, 256));
    EXPECT_NEAR (mono, 1.0, 1e-4) << "separation 64 mixes both sides half and half";
    EXPECT_LT (wide, normal - 0.1);
    EXPECT_LT (std::abs (normal), 0.5);

    // Mid/side input: a mono signal has no side, so nothing reaches the tank.
    auto monoInput = input;
    monoInput.right = monoInput.left;
    const auto side = renderFresh (revora2, wetOnly ({ { 16, 1.0f } }), monoInput, rate, 256);
    EXPECT_LT (peak (side.left), 1e-6);
}

TEST (ReverbCore, DryOnlyChangesLeaveTheTailAndRoomChangesClearIt)
{
    const double rate = 48000.0;
    for (auto [index, value, tailSurvives] : { std::tuple { 12, 0.6f, true }, std::tuple { 9, 0.2f, true }, std::tuple { 3, 0.9f, false } })
    {
        auto fx = createRevora2Effect();
        fx->prepare (rate);
        auto slot = wetOnly ({ { 11, 0.0f } });
        auto s = impulse (24000);
        render (*fx, s, slot.params.data(), 120.0, 256);
        slot.params[(size_t) index] = value;
        Stereo after (256);
        render (*fx, after, slot.params.data(), 120.0, 256);
        EXPECT_EQ (peak (after.left) > 1e-5, tailSurvives) << "parameter " << index;
    }
}

TEST (ReverbCore, DryGainAtUnityPassesTheInputUnderTheTail)
{
    // Wet and early off: Revora 2 with dry 128 leaves the block bit for bit.
    const auto slot = slotWith (EffectKind::revora2, { { 11, 0.0f }, { 12, 0.0f } });
    const auto input = noise (20000, 8);
    const auto out = renderFresh (revora2, slot, input, 48000.0, 1000);
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

TEST (ReverbCore, ClassicVariantDecaysAndColourShapesTheBass)
{
    for (double rate : classicRates)
    {
        // Dry 0, wet 1, decay 2 s, open filters.
        auto slot = slotWith (EffectKind::revora1, { { 8, 0.0f }, { 9, 1.0f }, { 6, 19.0f / 199.0f }, { 0, 0.0f }, { 1, 1.0f }, { 7, 1.0f } });
        const auto out = renderFresh (revora1, slot, impulse ((size_t) (rate * 5.0)), rate, 512);
        const double measured = decayTime (out.left, rate, 0);
        EXPECT_GT (measured, 2.0) << rate;
        EXPECT_LT (measured, 3.2) << rate;

        // "Warmer" keeps low frequencies three times longer than the rest, "Brighter" a fifth.
        slot.params[5] = 1.0f;
        const auto warm = renderFresh (revora1, slot, impulse ((size_t) (rate * 2.0)), rate, 512);
        slot.params[5] = 0.0f;
        const auto bright = renderFresh (revora1, slot, impulse ((size_t) (rate * 2.0)), rate, 512);
        const size_t from = (size_t) rate, to = (size_t) (rate * 2.0);
        EXPECT_GT (lowShare (warm.left, rate, from, to), 4.0 * lowShare (bright.left, rate, from, to)) << rate;
    }
}

TEST (ReverbCore, OutputIsTheSameForAnyBlockSplit)
{
    const auto input = noise (24000, 12);
    // Modulation on, early reflections, all filters and a predelay.
    expectSameForAnySplit (revora2, slotWith (EffectKind::revora2, { { 14, 0.5f }, { 2, 0.1f }, { 9, 0.3f } }), input);
    expectSameForAnySplit (revora1, slotWith (EffectKind::revora1, { { 2, 0.2f } }), input);
}

TEST (RevoraState, Revora2LayoutsByVersion)
{
    // Version 10001: 15 integers from byte 4, switches at 64 and 65.
    auto v10001 = words ({ 10001, 200, 100, 48, 100, 50, 30, 221, 300, 1000, -64, 0, 160, 32, 2048, 1024 }, 66);
    v10001[64] = 1;
    const auto a = revora2SlotFromDrState (v10001);
    ASSERT_TRUE (a);
    EXPECT_EQ (a->kind, (std::uint8_t) EffectKind::revora2);
    const auto n = revora2NativeFromParams (a->params.data());
    const std::array<std::int32_t, 15> expected { 200, 100, 48, 100, 50, 30, 221, 300, 1000, -64, 0, 160, 32, 2048, 1024 };
    EXPECT_EQ (n.values, expected);
    EXPECT_TRUE (n.tempoPredelay);
    EXPECT_FALSE (n.midSideInput);

    // Version 10000: 13 integers, then the switches at 56 and 57; mod speed 684, depth 0.
    auto v10000 = words ({ 10000, 75, 40, 0, 50, 100, 15, 40, 100, 500, 0, 128, 64, 64, 999, 999 }, 64);
    v10000[57] = 7;
    const auto b = revora2SlotFromDrState (v10000);
    ASSERT_TRUE (b);
    EXPECT_FLOAT_EQ (b->params[13], 684.0f / 2048.0f);
    EXPECT_EQ (b->params[14], 0.0f);
    EXPECT_EQ (b->params[16], 1.0f);

    // No header: the first integer is the low cut; values are clamped to their ranges.
    const auto c = revora2SlotFromDrState (words ({ 75, 40, 0, 50, 100, 15, 40, 100, 500, 0, 128, 64, 9999 }, 53));
    ASSERT_TRUE (c);
    EXPECT_FLOAT_EQ (c->params[0], 56.0f / 2981.0f);
    EXPECT_EQ (c->params[12], 1.0f);

    EXPECT_FALSE (revora2SlotFromDrState (words ({ 10002 }, 80)));
    EXPECT_FALSE (revora2SlotFromDrState (words ({ 10001 }, 65)));
    EXPECT_FALSE (revora2SlotFromDrState (words ({ 10000 }, 57)));
    EXPECT_FALSE (revora2SlotFromDrState (words ({ 75 }, 52)));
    EXPECT_FALSE (revora2SlotFromDrState ({ 1, 2, 3 }));
}

TEST (RevoraState, Revora1VersionAndClamping)
{
    const auto ok = revora1SlotFromDrState (words ({ 1, 65536, 0, 500, 26000, 65536, 20, 4700, 10800, 70000, -5 }, 44));
    ASSERT_TRUE (ok);
    EXPECT_EQ (ok->kind, (std::uint8_t) EffectKind::revora1);
    EXPECT_EQ (ok->params[0], 1.0f);
    EXPECT_EQ (ok->params[2], 1.0f) << "predelay clamps to 250";
    EXPECT_EQ (ok->params[5], 0.5f);
    EXPECT_EQ (ok->params[8], 1.0f);
    EXPECT_EQ (ok->params[9], 0.0f);
    EXPECT_TRUE (revora1SlotFromDrState (words ({ -3 }, 44)));
    EXPECT_TRUE (revora1SlotFromDrState (words ({ 0 }, 44)));
    EXPECT_FALSE (revora1SlotFromDrState (words ({ 2 }, 44)));
    EXPECT_FALSE (revora1SlotFromDrState (words ({ 1 }, 43)));
}

TEST (RevoraState, ImportedStatesBecomeRevoraSlots)
{
    const auto two = nativeSlotFromDrState ("Rurodi Revora 2", words ({ 10001, 75, 40, 0, 50, 100, 15, 40, 100, 500, 0, 128, 64, 64, 684, 0 }, 66), 120.0);
    ASSERT_TRUE (two);
    EXPECT_EQ (two->kind, (std::uint8_t) EffectKind::revora2);
    const auto one = nativeSlotFromDrState ("Rurodi Revora", words ({ 0 }, 44), 120.0);
    ASSERT_TRUE (one);
    EXPECT_EQ (one->kind, (std::uint8_t) EffectKind::revora1);
    // A state no reader knows still gives the basic stand-in of the name table.
    const auto unknown = nativeSlotFromDrState ("Rurodi Revora 2", words ({ 10002 }, 66), 120.0);
    ASSERT_TRUE (unknown);
    EXPECT_NE (unknown->kind, (std::uint8_t) EffectKind::revora2);
}

TEST (RevoraState, RandomAndTruncatedStatesNeverCrash)
{
    unsigned x = 77;
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = randomBytes ((size_t) (round % 90), x);
        if (round % 3 == 0 && bytes.size() >= 4)
        {
            const std::int32_t version = 10000 + round % 3;
            std::memcpy (bytes.data(), &version, 4);
        }
        for (const auto& slot : { revora2SlotFromDrState (bytes), revora1SlotFromDrState (bytes) })
        {
            if (! slot)
                continue;
            for (size_t i = 0; i < 17; ++i)
                ASSERT_TRUE (slot->params[i] >= 0.0f && slot->params[i] <= 1.0f);
        }
    }
}

TEST (RevoraState, DefaultsAndParameterTexts)
{
    Revora2Native defaults;
    defaults.values = { 75, 40, 0, 50, 100, 15, 40, 100, 500, 0, 128, 64, 64, 684, 0 };
    const auto params = revora2ParamsFromNative (defaults);
    const auto& descriptor = describeNativeEffect (EffectKind::revora2);
    ASSERT_EQ (descriptor.params.size(), 17u);
    for (size_t i = 0; i < 17; ++i)
        EXPECT_FLOAT_EQ (descriptor.params[i].defaultValue, params[i]) << i;

    expectTexts ({
        { EffectKind::revora2, 0, 0.0f, "off" },          { EffectKind::revora2, 0, 1.0f, "3000 Hz" },
        { EffectKind::revora2, 1, 1.0f, "off" },          { EffectKind::revora2, 1, 35.0f / 216.0f, "4.0 kHz" },
        { EffectKind::revora2, 2, 0.25f, "250 ms / 2:00 beats" }, { EffectKind::revora2, 5, 14.0f / 199.0f, "1.5 s" },
        { EffectKind::revora2, 7, 80.0f / 280.0f, "x1.00" }, { EffectKind::revora2, 10, 0.8f, "100%" },
        { EffectKind::revora2, 13, 1.0f, "100%" },        { EffectKind::revora2, 16, 1.0f, "on" },
        { EffectKind::revora2, 17, 1.0f, "" },            { EffectKind::revora1, 0, 0.0f, "off" },
        { EffectKind::revora1, 1, 1.0f, "off" },          { EffectKind::revora1, 2, 0.5f, "125 ms" },
        { EffectKind::revora1, 5, 0.5f, "Flat" },         { EffectKind::revora1, 5, 1.0f, "Warmer" },
        { EffectKind::revora1, 6, 0.0f, "0.1 s" },        { EffectKind::revora1, 9, 0.2f, "20%" },
        { EffectKind::revora1, 10, 0.2f, "" },
    });
}
