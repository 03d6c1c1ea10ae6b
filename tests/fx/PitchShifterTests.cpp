// The Pitch Shifter: state and texts, and both engines measured on tones.

#include "ClassicFxChecks.h"

#include "fx/EffectDescriptors.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/pitchshifter/PitchShifterEffect.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
std::vector<std::uint8_t> blob (std::uint32_t version, std::initializer_list<std::int32_t> values, size_t size = 69)
{
    std::vector<std::uint8_t> b (size, 0);
    std::memcpy (b.data(), &version, 4);
    size_t at = 4;
    for (auto v : values)
    {
        std::memcpy (b.data() + at, &v, 4);
        at += 4;
    }
    return b;
}

EffectMaker pitchShifter = [] { return psdr::createPitchShifterEffect(); };

/** The slot with the default state and some values set on the integer scale. */
EffectSlot shifterSlot (std::initializer_list<std::pair<int, std::int32_t>> values, bool granular = false)
{
    psdr::PsflState state;
    for (auto [i, v] : values)
        state.values[i] = v;
    state.granular = granular ? 1 : 0;
    auto slot = initEffectSlot (EffectKind::drPitchShifter);
    psdr::paramsFromState (state, slot.params.data());
    return slot;
}
} // namespace

TEST (PitchShifterState, BlobLayoutDefaultsAndTexts)
{
    EXPECT_FALSE (psdr::readDrState (blob (7, {}, 68).data(), 68, *std::make_unique<psdr::PsflState>()));
    psdr::PsflState untouched;
    EXPECT_FALSE (psdr::readDrState (blob (8, { 100 }).data(), 69, untouched));
    EXPECT_EQ (untouched.values[0], 0);
    EXPECT_FALSE (psdr::readDrState (nullptr, 100, untouched));

    auto b = blob (6, { 2000, -300, 1, 1200, 8500, 200, 0, 0, 768, 0, 2, 65536, 2 });
    b[60] = 1;
    b[61] = 5; // unaligned u32, non-zero
    psdr::PsflState s;
    ASSERT_TRUE (psdr::readDrState (b.data(), b.size(), s));
    EXPECT_EQ (s.version, 6);
    EXPECT_EQ (s.values[0], 2000) << "stored as read";
    EXPECT_TRUE (s.tempoSync);
    EXPECT_EQ (s.granular, 1);
    EXPECT_EQ (s.accurateDetector, 0);
    float params[16];
    psdr::paramsFromState (s, params);
    EXPECT_EQ (params[0], 1.0f);
    EXPECT_EQ (psdr::formatPitchShifterParam (0, params[0]), "+12.00 st");

    const auto slot = nativeSlotFromDrState ("Pitch Shifter", b, 120.0);
    ASSERT_TRUE (slot);
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::drPitchShifter);
    EXPECT_FLOAT_EQ (slot->params[3], 0.5f);
    EXPECT_TRUE (slot->state.empty());

    // The descriptor's defaults are the default state converted.
    psdr::PsflState defaults;
    psdr::paramsFromState (defaults, params);
    const auto& d = describeNativeEffect (EffectKind::drPitchShifter);
    ASSERT_EQ (d.params.size(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (d.params[i].defaultValue, params[i]) << i;

    expectTexts ({
        { EffectKind::drPitchShifter, 8, 0.0f, "1 ms" },        { EffectKind::drPitchShifter, 8, 1.0f, "1000 ms" },
        { EffectKind::drPitchShifter, 4, 0.0f, "20 ms" },       { EffectKind::drPitchShifter, 4, 1.0f, "150 ms" },
        { EffectKind::drPitchShifter, 2, 0.3f, "right" },       { EffectKind::drPitchShifter, 12, 0.5f, "C5" },
        { EffectKind::drPitchShifter, 13, 1.0f, "granular" },   { EffectKind::drPitchShifter, 14, 0.0f, "fast" },
        { EffectKind::drPitchShifter, 3, 1.0f, "100%" },        { EffectKind::drPitchShifter, 16, 1.0f, "" },
    });
}

TEST (PitchShifterState, RandomAndTruncatedBlobsNeverCrash)
{
    unsigned x = 3;
    for (int round = 0; round < 2000; ++round)
    {
        auto bytes = randomBytes ((size_t) (round % 100), x);
        if (bytes.size() >= 4 && round % 2 == 0)
            bytes[0] = 7, bytes[1] = bytes[2] = bytes[3] = 0;
        psdr::PsflState s;
        if (psdr::readDrState (bytes.data(), bytes.size(), s))
        {
            float params[16];
            psdr::paramsFromState (s, params);
            for (float p : params)
                ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
        }
        (void) nativeSlotFromDrState ("Pitch Shifter", bytes, 120.0);
    }
}

TEST (PitchShifterState, HyperbolicTangent)
{
    EXPECT_EQ (psdr::tanhf (1e-5f), 1e-5f);
    EXPECT_EQ (psdr::tanhf (10.5f), 1.0f);
    EXPECT_EQ (psdr::tanhf (-10.5f), -1.0f);
    EXPECT_TRUE (std::signbit (psdr::tanhf (-0.0f)));
    EXPECT_TRUE (std::isnan (psdr::tanhf (std::nanf (""))));
    for (float x = -9.0f; x <= 9.0f; x += 0.003f)
    {
        ASSERT_NEAR (psdr::tanhf (x), (float) std::tanh ((double) x), 1.2e-7f) << x;
        ASSERT_EQ (psdr::tanhf (-x), -psdr::tanhf (x));
    }
}

TEST (PitchShifterEngine, DetectorShiftsAVoicesPitch)
{
    // A voice-like tone: 220 Hz with four harmonics. (A pure sine an octave up cancels itself in
    // pitch-synchronous overlap-add, so the test uses a harmonic tone as the engine expects.)
    const auto voice = [] (double rate, size_t n)
    {
        Stereo s (n);
        for (size_t i = 0; i < n; ++i)
        {
            double v = 0.0;
            for (int k = 1; k <= 5; ++k)
                v += 0.15 / k * std::sin (twoPi * 220.0 * k * (double) i / rate);
            s.left[i] = s.right[i] = (float) v;
        }
        return s;
    };
    for (double rate : classicRates)
    {
        const size_t n = (size_t) (rate * 2.0), from = (size_t) rate, window = (size_t) (rate * 0.05);
        const auto level = [&] (const Stereo& s, double hz) { return shortTimeLevel (s.left, hz, rate, from, n, window); };
        const auto up = renderFresh (pitchShifter, shifterSlot ({ { 0, 1200 } }), voice (rate, n), rate, 256);
        EXPECT_LT (level (up, 220.0), 0.25 * level (up, 440.0)) << rate << ": the fundamental moves up an octave";
        EXPECT_GT (level (up, 440.0), 0.03) << rate;

        const double fifthDown = 220.0 * std::pow (2.0, -7.0 / 12.0);
        const auto down = renderFresh (pitchShifter, shifterSlot ({ { 0, -700 } }), voice (rate, n), rate, 256);
        EXPECT_GT (level (down, fifthDown), 0.05) << rate;
        EXPECT_GT (level (down, fifthDown), 4.0 * level (down, 220.0)) << rate;
    }
}

TEST (PitchShifterEngine, GranularShiftsWithoutLatency)
{
    for (double rate : classicRates)
    {
        const auto slot = shifterSlot ({ { 0, 1200 } }, true);
        const auto out = renderFresh (pitchShifter, slot, sine (300.0, rate, (size_t) rate, 0.3f), rate, 256);
        const size_t from = (size_t) (rate / 2);
        EXPECT_GT (shortTimeLevel (out.left, 600.0, rate, from, out.size(), (size_t) (rate * 0.05)),
                   4.0 * shortTimeLevel (out.left, 300.0, rate, from, out.size(), (size_t) (rate * 0.05)))
            << rate;
        auto fx = psdr::createPitchShifterEffect();
        fx->prepare (rate);
        Stereo s (256);
        fx->process (s.left.data(), s.right.data(), 256, slot.params.data(), 120.0);
        EXPECT_EQ (fx->latencySamples(), 0);
    }
}

TEST (PitchShifterEngine, DetectorLatencyIsTheDelayOfTheDrySignal)
{
    for (auto [accurate, expected] : { std::pair { 1.0f, 2457 }, std::pair { 0.0f, 1228 } })
    {
        auto slot = shifterSlot ({ { 3, 0 } }); // mix 0: the delayed dry signal alone
        slot.params[14] = accurate;
        auto fx = psdr::createPitchShifterEffect();
        fx->prepare (44100.0);
        auto s = impulse (4096);
        render (*fx, s, slot.params.data(), 120.0, 256);
        EXPECT_EQ (fx->latencySamples(), expected);
        EXPECT_EQ (s.left[(size_t) expected], 1.0f);
        EXPECT_EQ (peak (s.left, (size_t) expected + 1), 0.0);
    }
}

TEST (PitchShifterEngine, EchoRepeatsAtTheDelayTime)
{
    // Granular engine (no latency), pitch 0, echo in "no shift" mode at 100 ms with feedback 0.
    const double rate = 48000.0;
    const auto delayParam = (std::int32_t) std::lround (1 + (100.0 - 1.0) * 767.0 / 999.0);
    const auto slot = shifterSlot ({ { 10, 3 }, { 8, delayParam } }, true);
    const auto out = renderFresh (pitchShifter, slot, sine (500.0, rate, (size_t) rate, 0.3f), rate, 256);
    // With the input gone the echo carries on alone.
    Stereo tone = sine (500.0, rate, 9600, 0.3f);
    tone.left.resize (48000, 0.0f);
    tone.right.resize (48000, 0.0f);
    const auto echoed = renderFresh (pitchShifter, slot, tone, rate, 256);
    EXPECT_GT (rms (echoed.left, 9600 + 100, 9600 + 4000), 0.02) << "the echo sounds after the input stopped";
    EXPECT_LT (rms (echoed.left, 30000), 1e-3) << "one repeat only";
    (void) out;
}

TEST (PitchShifterEngine, SameOutputForAnyBlockSplit)
{
    const auto input = sine (220.0, 48000.0, 24000, 0.3f);
    expectSameForAnySplit (pitchShifter, shifterSlot ({ { 0, 500 }, { 10, 1 }, { 9, 50 } }), input, 1e-6f);
    expectSameForAnySplit (pitchShifter, shifterSlot ({ { 0, -500 }, { 6, 50 }, { 7, 50 } }, true), input, 1e-6f);
}
