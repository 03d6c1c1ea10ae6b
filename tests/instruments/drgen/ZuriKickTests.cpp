// The Zevev Avez kick: state functions, measured renders (pitch fall, level decay, velocity,
// release) and the hand-over of settings from the configuring thread.
#include "instruments/drgen/zurikick/ZuriKickInstrument.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpBytes.h"
#include "tests/instruments/drgen/DrGenTestHelpers.h"
#include "tests/support/ZeroCrossings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace drgentest;

std::vector<std::uint8_t> zuriKickTestState (std::array<std::int32_t, 6> params, std::uint32_t version = 0, size_t size = 28)
{
    std::vector<std::uint8_t> s;
    putWord (s, version);
    for (auto p : params)
        putWord (s, (std::uint32_t) p);
    s.resize (std::max<size_t> (size, 28), 0);
    return s;
}

const std::array<std::int32_t, 6> plainKick { 0, 0, 128, 128, 0, 0 };

std::shared_ptr<Instrument> makeZuriKick (const std::vector<std::uint8_t>& state, double rate = 44100.0, int maxPolyphony = 0)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::zurikick;
    c.pluginState = state;
    c.maxPolyphony = maxPolyphony;
    std::shared_ptr<Instrument> inst = createZuriKickInstrument();
    inst->prepare (rate);
    inst->configure (c, 120.0);
    return inst;
}

TEST (ZuriKickState, UsableStatesAndParameters)
{
    struct Case
    {
        size_t size;
        std::uint32_t version;
        bool usable;
    };
    for (const auto& c : { Case { 27, 0, false }, Case { 28, 0, true }, Case { 28, 1, true }, Case { 28, 2, false }, Case { 400, 0xffffffffu, false } })
    {
        auto s = zuriKickTestState ({ 10, 20, 30, 40, 50, 60 }, c.version, c.size);
        s.resize (c.size);
        EXPECT_EQ (isZuriKickState (s), c.usable) << c.size << " " << c.version;
        EXPECT_EQ (zuriKickParam (s, 2), c.usable ? 30 : 0);
        EXPECT_EQ (setZuriKickParam (s, 5, -7), c.usable);
        EXPECT_EQ (zuriKickStateWarnings (s).size(), c.usable ? 0u : 1u);
    }
    auto s = zuriKickTestState (plainKick);
    EXPECT_FALSE (setZuriKickParam (s, 6, 1));
    EXPECT_EQ (zuriKickParam (s, -1), 0);
}

TEST (ZuriKickState, EnvelopeBlockFromVersionOneOrDefault)
{
    const std::vector<std::uint8_t> record (68, 7);
    const std::vector<std::vector<std::uint8_t>> records (5, record);
    const auto built = buildZuriKickState (zuriKickTestState ({ 1, 2, 3, 4, 5, 6 }), records, 200, 30, 4);
    ASSERT_EQ (built.size(), 400u);
    EXPECT_EQ (zuriKickParam (built, 5), 6);
    const auto block = zuriKickEnvelopeBlock (built);
    EXPECT_EQ (block[0], 7);
    EXPECT_EQ (block[348], 200);
    // One byte short of the block: the default block (volume record starts with 4, cut-off 256).
    auto cut = built;
    cut.resize (395);
    const auto fallback = zuriKickEnvelopeBlock (cut);
    EXPECT_EQ (fallback[68], 4);
    EXPECT_EQ (fallback[348 + 1], 1);
    // A version-1 state or too few records are copied unchanged.
    EXPECT_EQ (buildZuriKickState (built, records, 0, 0, 0), built);
    EXPECT_EQ (buildZuriKickState (zuriKickTestState (plainKick), { record }, 0, 0, 0).size(), 28u);
}

TEST (ZuriKickState, ConvertedStateLayout)
{
    std::vector<std::vector<std::uint8_t>> envelopes;
    for (int r = 0; r < 5; ++r)
        envelopes.emplace_back (70, (std::uint8_t) (0x10 + r)); // longer records give their first 68 bytes
    auto dr = zuriKickTestState ({ -2400, 1200, 3, 256, 64, 128 }, 0, 40);
    std::fill (dr.begin() + 28, dr.end(), 0xEE);
    const auto converted = convertZuriKickState (dr, envelopes, 7, -8, 9);
    ASSERT_EQ (converted.size(), 400u);
    EXPECT_EQ (drp::le::u32At (converted.data()), 1u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ (zuriKickParam (converted, i), drp::le::i32At (dr.data() + 4 + 4 * i));
    for (int r = 0; r < 5; ++r)
        for (int b = 0; b < 68; ++b)
            ASSERT_EQ (converted[(size_t) (32 + 68 * r + b)], 0x10 + r) << r << " " << b;
    EXPECT_EQ (drp::le::i32At (converted.data() + 380), 7);
    EXPECT_EQ (drp::le::i32At (converted.data() + 384), -8);
    EXPECT_EQ (drp::le::i32At (converted.data() + 392), 9);
    for (auto [from, to] : { std::pair { 28, 32 }, std::pair { 372, 380 }, std::pair { 388, 392 }, std::pair { 396, 400 } })
        for (int b = from; b < to; ++b)
            EXPECT_EQ (converted[(size_t) b], 0) << b;

    // What is not a complete version-0 state with five full records comes back byte for byte.
    auto fourRecords = envelopes;
    fourRecords.pop_back();
    auto shortRecord = envelopes;
    shortRecord[3].resize (67);
    EXPECT_EQ (convertZuriKickState (dr, fourRecords, 1, 2, 3), dr);
    EXPECT_EQ (convertZuriKickState (dr, shortRecord, 1, 2, 3), dr);
    EXPECT_EQ (convertZuriKickState (converted, envelopes, 1, 2, 3), converted);
    EXPECT_TRUE (convertZuriKickState ({}, envelopes, 1, 2, 3).empty());
    const auto version2 = zuriKickTestState (plainKick, 2);
    EXPECT_EQ (convertZuriKickState (version2, envelopes, 1, 2, 3), version2);
    EXPECT_EQ (zuriKickParam (version2, 0u), 0);
    EXPECT_EQ (zuriKickStateWarnings (version2), std::vector<std::string> { "unreadable state" });
}

TEST (ZuriKickState, RandomAndTruncatedStatesNeverReadPastTheEnd)
{
    FuzzBytes fuzz { 12345 };
    for (int round = 0; round < 400; ++round)
    {
        auto s = fuzz.bytes (600);
        if (round % 2 == 0 && s.size() >= 4)
            s[0] = s[1] = s[2] = s[3] = 0;
        (void) isZuriKickState (s);
        (void) zuriKickParam (s, (unsigned) (fuzz.next() % 8));
        (void) zuriKickEnvelopeBlock (s);
        (void) zuriKickStateWarnings (s);
        auto written = s;
        const auto index = (unsigned) (fuzz.next() % 8);
        const bool wrote = setZuriKickParam (written, index, 5);
        EXPECT_EQ (wrote, isZuriKickState (s) && index < 6);
        if (wrote)
            EXPECT_EQ (zuriKickParam (written, index), 5);
        else
            EXPECT_EQ (written, s);
        std::vector<std::vector<std::uint8_t>> envelopes;
        for (int r = (int) (fuzz.next() % 7); r > 0; --r)
            envelopes.push_back (fuzz.bytes (80));
        const auto converted = convertZuriKickState (s, envelopes, 1, 2, 3);
        EXPECT_TRUE (converted == s || converted.size() == zuriKickFullStateSize);
        auto inst = makeZuriKick (s);
        inst->noteOn (60, 1.0f);
        const auto out = test::renderBlocks (*inst, 2048);
        for (float x : out.left)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (ZuriKick, PitchFallsToTheEndPitchAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto inst = makeZuriKick (zuriKickTestState (plainKick), rate);
        inst->noteOn (60, 0.78125f);
        const auto out = test::renderBlocks (*inst, (int) rate);
        // "Min freq" 0 is 65.41 Hz, whatever the key.
        EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, (size_t) (0.4 * rate), (size_t) (0.8 * rate)), 65.406, 0.2) << rate;
    }
}

TEST (ZuriKick, StartPitchMovesHalfASemitonePerKey)
{
    // "Freq decay" 256 is the slowest fall: both notes fall by the same factor at first.
    const std::array<std::int32_t, 6> slow { 0, 0, 256, 128, 0, 0 };
    double hz[2] {};
    for (int k = 0; k < 2; ++k)
    {
        auto inst = makeZuriKick (zuriKickTestState (slow));
        inst->noteOn (60 + 12 * k, 0.78125f);
        hz[k] = test::zeroCrossingHz (test::renderBlocks (*inst, 600).left, 44100.0);
    }
    EXPECT_NEAR (hz[1] / hz[0], std::sqrt (2.0), 0.02);
    // Key 60 starts an octave above C5 (1046.5 Hz) and falls from there.
    EXPECT_LT (hz[0], 1046.6);
    EXPECT_GT (hz[0], 900.0);
}

TEST (ZuriKick, LevelDecaysExponentiallyAndFollowsVelocity)
{
    auto levelAt = [] (float velocity, size_t from) {
        auto inst = makeZuriKick (zuriKickTestState (plainKick));
        inst->noteOn (60, velocity);
        const auto out = test::renderBlocks (*inst, 44100);
        return test::peak (out.left, from, from + 675);
    };
    // Amplitude 1.5 decays by a = 0.99998 - 4.98e-6 * (sqrt(1001) - 1) per sample; centre pan is cos(pi/4).
    const double a = 0.99998 - 4.98e-6 * (std::sqrt (1001.0) - 1.0);
    for (size_t from : { 10000u, 20000u, 30000u })
    {
        // The window holds one whole period of the 65.4 Hz end pitch, so its peak lies within it.
        const double level = levelAt (0.78125f, from);
        EXPECT_LE (level, 1.5 * std::pow (a, (double) from) * std::sqrt (0.5) * 1.001) << from;
        EXPECT_GE (level, 1.5 * std::pow (a, (double) from + 675.0) * std::sqrt (0.5) * 0.999) << from;
    }
    EXPECT_NEAR (levelAt (1.0f, 10000) / levelAt (0.78125f, 10000), 2.0527, 0.01);
    EXPECT_EQ (levelAt (0.0f, 10000), 0.0); // a silent voice rather than none
}

TEST (ZuriKick, VoiceEndsBelowTheAmplitudeFloorAndReleaseDeclicks)
{
    const std::array<std::int32_t, 6> fast { 0, 0, 128, 0, 0, 0 };
    auto inst = makeZuriKick (zuriKickTestState (fast));
    inst->noteOn (60, 0.78125f);
    const auto out = test::renderBlocks (*inst, 44100);
    // "Amp decay" 0: a = 0.99998 - 4.98e-6 * 1000, so 1.5 a^n falls below 0.0002 after n samples.
    const double a = 0.99998 - 4.98e-6 * 1000.0;
    const double end = std::log (0.0002 / 1.5) / std::log (a);
    EXPECT_TRUE (inst->isSilent());
    EXPECT_NEAR ((double) test::silentFrom (out.left, 1.0e-7f), end, 520.0);

    auto held = makeZuriKick (zuriKickTestState (plainKick));
    const auto released = renderScript (*held, 8192, 64, { { 60, 0.78125f, 0, 2048 } });
    EXPECT_GT (test::peak (released.left, 1900, 2048), 0.1);
    EXPECT_LE (test::silentFrom (released.left, 1.0e-9f), 2048u + 441u + 64u);
    EXPECT_TRUE (held->isSilent());
}

TEST (ZuriKick, ChannelGainChangesRampByAThousandthPerSample)
{
    auto reference = makeZuriKick (zuriKickTestState (plainKick));
    auto moved = makeZuriKick (zuriKickTestState (plainKick));
    reference->noteOn (60, 0.78125f);
    moved->noteOn (60, 0.78125f);
    test::renderBlocks (*reference, 4096, 64, 1.0f);
    test::renderBlocks (*moved, 4096, 64, 0.5f);
    const auto full = test::renderBlocks (*reference, 1024, 64, 1.0f);
    const auto rising = test::renderBlocks (*moved, 1024, 64, 1.0f);
    // From cos(pi/4) / 2 to cos(pi/4) at 0.001 a sample: 354 samples. The block that holds the
    // end of the ramp (320..383) steps evenly to the target.
    for (size_t i = 0; i < 1024; ++i)
        if (std::abs (full.left[i]) > 0.05f && (i < 320 || i >= 384))
        {
            const double expected = std::min (std::sqrt (0.5), std::sqrt (0.125) + 0.001 * (double) i) / std::sqrt (0.5);
            ASSERT_NEAR (rising.left[i] / full.left[i], expected, 0.003) << i;
        }
}

TEST (ZuriKick, WithTheVolumeEnvelopeOnReleaseFollowsTheEnvelope)
{
    // A version-1 state whose volume envelope is switched on (default times).
    auto state = zuriKickTestState ({ 0, 0, 128, 256, 0, 0 }, 1, 400);
    const auto block = zuriKickEnvelopeBlock (zuriKickTestState (plainKick));
    std::copy (block.begin(), block.end(), state.begin() + 32);
    state[32 + 68] = 0;     // flags of the volume unit
    state[32 + 68 + 4] = 1; // the volume envelope is on
    auto enveloped = makeZuriKick (state);
    auto plain = makeZuriKick (zuriKickTestState ({ 0, 0, 128, 256, 0, 0 }));
    const std::vector<ScriptNote> notes { { 60, 0.78125f, 0, 8192 } };
    const auto withEnvelope = renderScript (*enveloped, 44100, 64, notes);
    const auto withDeclick = renderScript (*plain, 44100, 64, notes);
    EXPECT_LE (test::silentFrom (withDeclick.left, 1.0e-9f), 8192u + 441u + 64u);
    EXPECT_GT (test::peak (withEnvelope.left, 8192 + 600, 8192 + 2000), 0.01); // still fading out
    EXPECT_TRUE (enveloped->isSilent());
}

TEST (ZuriKick, SameOutputForAnyBlockSplit)
{
    auto state = zuriKickTestState ({ 600, -200, 100, 200, 32, 64 });
    expectSameForAnyBlockSplit ([state] { return makeZuriKick (state); }, 24000,
                                { { 60, 0.9f, 0, 8000 }, { 64, 0.5f, 4000, -1 }, { 67, 1.0f, 12000, 16000 } });
}

TEST (ZuriKick, MonoNoteDeclicksTheHeldOne)
{
    auto inst = makeZuriKick (zuriKickTestState (plainKick), 44100.0, 1);
    inst->noteOn (48, 0.78125f);
    test::renderBlocks (*inst, 1000);
    inst->noteOn (72, 0.78125f);
    test::renderBlocks (*inst, 1024);
    auto* kick = dynamic_cast<ZuriKickInstrument*> (inst.get());
    ASSERT_NE (kick->liveEngine(), nullptr);
    EXPECT_EQ (kick->liveEngine()->activeCount, 1);
}

TEST (ZuriKick, SixtyFifthVoiceDropsTheOldest)
{
    auto inst = makeZuriKick (zuriKickTestState (plainKick));
    for (int i = 0; i < 65; ++i)
        inst->noteOn (i, 0.5f);
    auto* kick = dynamic_cast<ZuriKickInstrument*> (inst.get());
    EXPECT_EQ (kick->liveEngine()->activeCount, 64);
    EXPECT_EQ (kick->liveEngine()->voices[(size_t) kick->liveEngine()->active[0]].key, 1);
}

TEST (ZuriKick, ParametersMapTheirRanges)
{
    auto inst = makeZuriKick (zuriKickTestState (plainKick));
    inst->noteOn (60, 0.5f); // installs the engine
    auto* kick = dynamic_cast<ZuriKickInstrument*> (inst.get());
    struct Case
    {
        int index;
        float value;
        std::int32_t expected;
    };
    for (const auto& c : { Case { 0, 0.5f, 600 }, Case { 4, 1.0f, 64 }, Case { 1, 0.0f, -1200 }, Case { 5, 2.0f, 128 }, Case { 2, 0.25f, 64 } })
    {
        inst->setParameter (c.index, c.value);
        EXPECT_EQ (kick->liveEngine()->params[(size_t) c.index], c.expected) << c.index;
    }
    inst->setParameter (3, std::nanf (""));
    inst->setParameter (6, 1.0f);
    EXPECT_EQ (kick->liveEngine()->params[3], 128);
}

TEST (ZuriKick, ConfigureQueuesValuesAndRebuildsForOtherChanges)
{
    auto inst = makeZuriKick (zuriKickTestState (plainKick));
    auto* kick = dynamic_cast<ZuriKickInstrument*> (inst.get());
    test::renderBlocks (*inst, 64);
    const auto* first = kick->liveEngine();
    ASSERT_NE (first, nullptr);

    ChannelDef c;
    c.pluginState = zuriKickTestState ({ 0, 0, 128, 128, 32, 0 });
    inst->configure (c, 120.0);
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (kick->liveEngine(), first); // values only: the same engine hears the change
    EXPECT_EQ (kick->liveEngine()->params[4], 32);

    c.pluginState.push_back (0); // another size rebuilds
    inst->configure (c, 120.0);
    test::renderBlocks (*inst, 64);
    EXPECT_NE (kick->liveEngine(), first);
    EXPECT_EQ (kick->liveEngine()->params[4], 32);

    inst->configure (c, 130.0); // the same state at another tempo rebuilds too
    const auto* second = kick->liveEngine();
    test::renderBlocks (*inst, 64);
    EXPECT_NE (kick->liveEngine(), second);

    c.pluginState = zuriKickTestState (plainKick, 2); // unusable: silent
    inst->configure (c, 130.0);
    inst->noteOn (60, 1.0f);
    EXPECT_EQ (test::peak (test::renderBlocks (*inst, 2048).left), 0.0);
    EXPECT_TRUE (inst->isSilent());
}

TEST (ZuriKick, PlaysWithoutAllocatingAndWhileBeingConfigured)
{
    auto inst = makeZuriKick (zuriKickTestState ({ 0, 0, 128, 128, 16, 40 }));
    EXPECT_EQ (allocationsWhilePlayingDrGen (*inst), 0);

    std::vector<ChannelDef> settings (3);
    settings[0].pluginState = zuriKickTestState (plainKick);
    settings[1].pluginState = zuriKickTestState ({ 0, 0, 128, 128, 64, 128 });
    settings[2].pluginState = zuriKickTestState (plainKick, 0, 400);
    auto busy = makeZuriKick (settings[0].pluginState);
    const auto out = renderWhileConfiguring (*busy, settings);
    EXPECT_GT (test::peak (out), 0.05);
}
} // namespace
} // namespace kelv
