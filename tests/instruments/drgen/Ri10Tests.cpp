// The RI10 FM synth: state functions, measured renders (pitch, level, velocity, envelope and
// release timing) and the settings hand-over.
#include "instruments/drgen/ri10/Ri10Instrument.h"
#include "instruments/drgen/ri10/Ri10State.h"
#include "instruments/GeneratorCreators.h"
#include "tests/instruments/drgen/DrGenTestHelpers.h"
#include "tests/support/ZeroCrossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace kelv
{
namespace
{
using namespace drgentest;

/** A 92-byte state of version 2: every parameter 0 but those given. */
std::vector<std::uint8_t> ri10TestState (const std::map<int, std::int32_t>& values, std::int32_t version = 2, size_t size = 92)
{
    std::vector<std::uint8_t> s;
    putWord (s, (std::uint32_t) version);
    for (int i = 0; i < 22; ++i)
        putWord (s, (std::uint32_t) (values.count (i) ? values.at (i) : 0));
    s.resize (std::max<size_t> (size, 92), 0);
    return s;
}

/** A sustained plain carrier: "Decay" above 0.98 holds the level until release. */
const std::map<int, std::int32_t> ri10Sustained { { 1, 65536 }, { 2, 32768 } };

std::shared_ptr<Instrument> makeRi10 (const std::vector<std::uint8_t>& state, double rate = 44100.0, int maxPolyphony = 0,
                                      std::vector<float> modelParams = {})
{
    ChannelDef c;
    c.pluginState = state;
    c.maxPolyphony = maxPolyphony;
    c.modelParams = std::move (modelParams);
    std::shared_ptr<Instrument> inst = createRi10Instrument();
    inst->prepare (rate);
    inst->configure (c, 120.0);
    return inst;
}

const Ri10Engine& ri10EngineOf (Instrument& inst) { return dynamic_cast<Ri10Instrument&> (inst).getEngine(); }

TEST (Ri10State, AcceptedStatesParametersAndImport)
{
    EXPECT_FALSE (isRi10State (std::vector<std::uint8_t> (91, 0)));
    EXPECT_TRUE (isRi10State (ri10TestState ({})));
    EXPECT_TRUE (isRi10State (ri10TestState ({}, -5)));
    EXPECT_FALSE (isRi10State (ri10TestState ({}, 3)));

    auto s = ri10TestState ({ { 4, 1234 } });
    EXPECT_EQ (ri10Param (s, 4), 1234);
    EXPECT_FALSE (ri10Param (s, 22).has_value());
    struct Case
    {
        unsigned index;
        int value, stored;
    };
    for (const auto& c : { Case { 21, 5, 3 }, Case { 21, -9, -3 }, Case { 3, -1, 0 }, Case { 0, 70000, 65536 }, Case { 7, 100, 100 } })
    {
        EXPECT_TRUE (setRi10Param (s, c.index, c.value));
        EXPECT_EQ (ri10Param (s, c.index), c.stored) << c.index;
    }
    EXPECT_FALSE (setRi10Param (s, 22, 1));
    std::vector<std::uint8_t> shortState (91, 0);
    EXPECT_FALSE (setRi10Param (shortState, 0, 1));

    const std::vector<std::uint8_t> envelopes (364, 3);
    const auto full = ri10TestState ({}, 0, 460);
    EXPECT_EQ (ri10ImportState (full, envelopes, false), full);
    const auto imported = ri10ImportState (ri10TestState ({ { 0, 9 } }, 1, 200), envelopes, false);
    ASSERT_EQ (imported.size(), 460u);
    EXPECT_EQ (imported[0], 2);
    EXPECT_EQ (ri10Param (imported, 0), 9);
    EXPECT_EQ (imported[96], 3);
    EXPECT_EQ (ri10ImportState (full, envelopes, true).size(), 460u);
    EXPECT_TRUE (ri10ImportState (full, std::vector<std::uint8_t> (363, 0), true).empty());
    EXPECT_TRUE (ri10ImportState (std::vector<std::uint8_t> (91, 0), envelopes, true).empty());
}

TEST (Ri10State, RandomStatesPlayFiniteSound)
{
    FuzzBytes fuzz { 7 };
    for (int round = 0; round < 150; ++round)
    {
        auto s = fuzz.bytes (520);
        if (s.size() >= 4)
            s[3] = 0;
        (void) ri10Param (s, fuzz.next() % 24);
        auto inst = makeRi10 (s);
        inst->noteOn ((int) (fuzz.next() % 128), 1.0f);
        const auto out = test::renderBlocks (*inst, 2048);
        for (float x : out.left)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (Ri10, Key69PlaysConcertPitchAtEveryRateAndCoarseMovesOctaves)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto inst = makeRi10 (ri10TestState (ri10Sustained), rate);
        inst->noteOn (69, 0.78125f);
        const auto out = test::renderBlocks (*inst, (int) (rate / 2));
        EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, (size_t) (rate / 10)), 440.0, 0.5) << rate;
    }
    for (int coarse : { -1, 1 })
    {
        auto state = ri10TestState (ri10Sustained);
        setRi10Param (state, 21, coarse);
        auto inst = makeRi10 (state);
        inst->noteOn (69, 0.78125f);
        EXPECT_NEAR (test::zeroCrossingHz (test::renderBlocks (*inst, 22050).left, 44100.0, 4410), 440.0 * std::pow (2.0, coarse), 1.0) << coarse;
    }
}

TEST (Ri10, SustainedLevelFollowsVelocityAndTheWaveShape)
{
    // The carrier shape t + (t^5 - 3 t^3) / 2 at a level of 1.2, panned to the centre.
    double shapePeak = 0.0;
    for (double t = 0.0; t <= 1.0; t += 1.0e-5)
        shapePeak = std::max (shapePeak, t + (std::pow (t, 5) - 3.0 * t * t * t) / 2.0);
    auto levelAt = [] (float velocity) {
        auto inst = makeRi10 (ri10TestState (ri10Sustained));
        inst->noteOn (60, velocity);
        return test::peak (test::renderBlocks (*inst, 22050).left, 11025);
    };
    EXPECT_NEAR (levelAt (0.78125f), 1.2 * shapePeak * std::sqrt (0.5), 0.01);
    EXPECT_NEAR (levelAt (1.0f) / levelAt (0.78125f), 2.0527, 0.005);
    EXPECT_NEAR (levelAt (0.5f) / levelAt (0.78125f), (std::pow (11.0, 0.64) - 1.0) / 10.0, 0.005);
}

TEST (Ri10, DecayEndsHeldNotesAndReleaseEndsOnTime)
{
    // "Decay" 0: the level target falls by e^(-e^5 / sr) per sample from (vi + 10) * 1.5 * 0.0035.
    auto decaying = makeRi10 (ri10TestState ({}));
    decaying->noteOn (60, 0.78125f);
    const auto out = test::renderBlocks (*decaying, 22050, 64);
    const double target = (99 + 10) * 1.5 * 0.0035;
    const double end = std::log (0.0002 / target) / (-std::exp (5.0) / 44100.0);
    EXPECT_NEAR ((double) test::silentFrom (out.left, 1.0e-9f), end, 64.0 + 441.0);
    EXPECT_TRUE (decaying->isSilent());

    // Release 0.5: e^(-e^2.5 / sr) per sample from the sustained level.
    auto held = makeRi10 (ri10TestState (ri10Sustained));
    const auto released = renderScript (*held, 88200, 64, { { 60, 0.78125f, 0, 8192 } });
    const double releaseEnd = 8192.0 + std::log (0.0002 / target) / (-std::exp (2.5) / 44100.0);
    EXPECT_NEAR ((double) test::silentFrom (released.left, 1.0e-9f), releaseEnd, 600.0);
    // Half way through the release the level has fallen by the release curve.
    const double mid = 8192.0 + 10000.0;
    EXPECT_NEAR (test::peak (released.left, (size_t) mid, (size_t) mid + 200) / test::peak (released.left, 6000, 8000),
                 std::exp (-std::exp (2.5) / 44100.0 * 10000.0), 0.03);
}

TEST (Ri10, SameOutputForAnyBlockSplit)
{
    // Every voice steps the shared vibrato oscillator on its own count, up to the end of the block
    // in which it ends, so the vibrato is checked with one note and the chord without it.
    const std::map<int, std::int32_t> fm { { 0, 20000 }, { 1, 50000 }, { 2, 30000 }, { 3, 9000 }, { 5, 40000 }, { 6, 30000 },
                                           { 7, 20000 }, { 16, 30000 }, { 18, 10000 }, { 11, 20000 }, { 12, 30000 } };
    const auto chord = ri10TestState (fm);
    expectSameForAnyBlockSplit ([chord] { return makeRi10 (chord); }, 30000,
                                { { 60, 0.9f, 0, 9000 }, { 67, 0.5f, 3000, 20000 }, { 72, 1.0f, 12000, -1 } });
    auto vibrato = fm;
    vibrato[10] = 30000;
    vibrato[13] = 30000;
    const auto single = ri10TestState (vibrato);
    expectSameForAnyBlockSplit ([single] { return makeRi10 (single); }, 30000, { { 72, 1.0f, 0, 15000 } });
}

TEST (Ri10, VoiceLimits)
{
    auto mono = makeRi10 (ri10TestState (ri10Sustained), 44100.0, 1);
    mono->noteOn (60, 0.8f);
    test::renderBlocks (*mono, 512);
    mono->noteOn (64, 0.8f);
    EXPECT_EQ (ri10EngineOf (*mono).activeCount, 2); // the first ends after one more block
    test::renderBlocks (*mono, 512, 512);
    EXPECT_EQ (ri10EngineOf (*mono).activeCount, 1);
    EXPECT_EQ (ri10EngineOf (*mono).voices[(size_t) ri10EngineOf (*mono).active[0]].key, 64);

    auto poly = makeRi10 (ri10TestState (ri10Sustained));
    for (int i = 0; i < 257; ++i)
        poly->noteOn (i % 128, 0.5f);
    EXPECT_EQ (ri10EngineOf (*poly).activeCount, 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_NE (ri10EngineOf (*poly).voices[(size_t) ri10EngineOf (*poly).active[(size_t) i]].serial, 1u);
}

TEST (Ri10, ConfigureRules)
{
    auto inst = makeRi10 (ri10TestState (ri10Sustained));
    auto& ri10 = dynamic_cast<Ri10Instrument&> (*inst);
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (ri10.getEngine().params[1], 65536);
    ChannelDef c;
    c.pluginState = ri10TestState ({ { 1, 100 } });
    c.modelParams = { 0.5f };
    inst->configure (c, 0.0);
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (ri10.getEngine().params[1], 100);
    c.modelParams = { 100000.0f };
    c.pluginState = std::vector<std::uint8_t> (50, 0); // not a state: the settings in use stay
    inst->configure (c, 0.0);
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (ri10.getEngine().params[1], 100);

    inst->setParameter (21, 1.0f);
    EXPECT_EQ (ri10.getEngine().params[21], 3);
    inst->setParameter (4, 0.55f);
    EXPECT_EQ (ri10.getEngine().params[4], 36045);
    EXPECT_FLOAT_EQ (ri10.getEngine().ratio1, 1.0f / 3.0f * 1073741824.0f);
    inst->setParameter (4, 0.4f);
    EXPECT_NEAR (ri10.getEngine().ratio1 / 1073741824.0f, 0.032f, 1.0e-5);
    inst->setParameter (30, 1.0f);
    inst->setParameter (2, std::nanf (""));
    EXPECT_EQ (ri10.getEngine().params[2], 0);
}

TEST (Ri10, PlaysWithoutAllocatingAndWhileBeingConfigured)
{
    auto inst = makeRi10 (ri10TestState ({ { 1, 65536 }, { 5, 30000 }, { 10, 20000 }, { 13, 20000 } }));
    EXPECT_EQ (allocationsWhilePlayingDrGen (*inst), 0);

    std::vector<ChannelDef> settings (3);
    settings[0].pluginState = ri10TestState (ri10Sustained);
    settings[1].pluginState = ri10TestState ({ { 1, 65536 }, { 3, 30000 }, { 5, 60000 } });
    settings[2].pluginState = ri10TestState (ri10Sustained, 2, 460);
    settings[2].modelParams = { 24.0f };
    auto busy = makeRi10 (settings[0].pluginState);
    EXPECT_GT (test::peak (renderWhileConfiguring (*busy, settings)), 0.05);
}
} // namespace
} // namespace kelv
