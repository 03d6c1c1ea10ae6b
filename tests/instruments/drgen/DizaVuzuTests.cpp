// The DizaVuzu drum: state functions, the data folder, measured renders (pitch, level, velocity,
// noise start, one-shot length) and the engine hand-over.
#include "instruments/drgen/dizavuzu/DizaVuzuInstrument.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/RenderState.h"
#include "tests/instruments/drgen/DizaVuzuFixture.h"
#include "tests/support/ZeroCrossings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace drgentest;

std::shared_ptr<Instrument> makeDizaVuzu (const std::vector<std::uint8_t>& state, double rate = 44100.0, std::string folder = dizaVuzuFolder().path())
{
    ChannelDef c;
    c.pluginState = state;
    c.sample = std::move (folder);
    std::shared_ptr<Instrument> inst = createDizaVuzuInstrument();
    inst->prepare (rate);
    inst->configure (c, 120.0);
    return inst;
}

const DizaVuzuEngine* dizaVuzuEngineOf (Instrument& inst) { return dynamic_cast<DizaVuzuInstrument&> (inst).liveEngine(); }

TEST (DizaVuzuState, RecognisedStatesNamesAndOffsets)
{
    const auto tone = dizaVuzuTone();
    auto s = dizaVuzuTestState (tone, "C:\\Data\\Noise Samples\\Kick 1.wav");
    DizaVuzuStateRecord record;
    ASSERT_TRUE (readDizaVuzuState (s, record));
    EXPECT_EQ (record.noiseSample, "Kick 1.wav");
    EXPECT_EQ (record.params[6], 0.5f);
    EXPECT_EQ (dizaVuzuParamOffset (s, 22), 1380);
    EXPECT_EQ (dizaVuzuParamOffset (s, 23), -1);
    EXPECT_TRUE (isDizaVuzuState (dizaVuzuTestState (tone, "", "2kiK")));
    EXPECT_FALSE (isDizaVuzuState (dizaVuzuTestState (tone, "", "3kiK")));
    auto shortBlob = s;
    shortBlob.resize (1383);
    EXPECT_FALSE (isDizaVuzuState (shortBlob));
    EXPECT_EQ (dizaVuzuSample (shortBlob), "");
    EXPECT_EQ (dizaVuzuParamOffset (shortBlob, 0), -1);
    record.noiseSample = "kept";
    EXPECT_FALSE (readDizaVuzuState (shortBlob, record));
    EXPECT_EQ (record.noiseSample, "kept");

    struct Case
    {
        std::string path, name;
    };
    for (const auto& c : { Case { "a/b\\c.wav", "c.wav" }, Case { "plain.wav", "plain.wav" }, Case { "", "" } })
        EXPECT_EQ (dizaVuzuSample (dizaVuzuTestState (tone, c.path)), c.name) << c.path;
    // No zero byte in the 1024 bytes of the path: all of them form the name.
    EXPECT_EQ (dizaVuzuSample (dizaVuzuTestState (tone, std::string (1100, 'x'))).size(), 1024u);
}

TEST (DizaVuzuState, JoinsFolderPaths)
{
    struct Case
    {
        std::string base, expected;
    };
    for (const auto& c : { Case { "C:\\DR\\DizaVuzu", "C:\\DR\\DizaVuzu\\sounddata" }, Case { "/dr/DizaVuzu", "/dr/DizaVuzu/sounddata" },
                           Case { "C:\\DR\\", "C:\\DR\\sounddata" }, Case { "", "sounddata" }, Case { "a\\b/c", "a\\b/c/sounddata" } })
        EXPECT_EQ (dizaVuzuJoinPath (c.base, "sounddata"), c.expected) << c.base;
}

TEST (DizaVuzuState, RandomStatesNeverCrash)
{
    FuzzBytes fuzz { 31 };
    for (int round = 0; round < 200; ++round)
    {
        auto s = fuzz.bytes (1500);
        if (round % 2 == 0 && s.size() >= 12)
        {
            std::memcpy (s.data(), "SSRD", 4);
            std::memcpy (s.data() + 8, "1kiK", 4);
        }
        (void) dizaVuzuSample (s);
        (void) dizaVuzuParamOffset (s, (int) (fuzz.next() % 30));
        auto inst = makeDizaVuzu (s);
        inst->noteOn ((int) (fuzz.next() % 128), 1.0f);
        for (float x : test::renderBlocks (*inst, 2048).left)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (DizaVuzu, PitchFollowsBaseSamplingAndNotePitchNotTheKey)
{
    struct Case
    {
        int key;
        float sampling, base, notePitch;
        double hz;
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : { Case { 60, 0.5f, 0.5f, 0.0f, 64.0 }, Case { 72, 0.5f, 0.5f, 0.0f, 64.0 }, Case { 60, 0.75f, 0.5f, 0.0f, 128.0 },
                               Case { 60, 0.5f, 0.25f, 0.0f, 32.0 }, Case { 30, 0.5f, 0.5f, 700.0f, 64.0 * std::pow (2.0, 7.0 / 12.0) } })
        {
            auto p = dizaVuzuTone();
            p[1] = c.sampling;
            p[6] = c.base;
            auto inst = makeDizaVuzu (dizaVuzuTestState (p), rate);
            inst->setNextNote (0.0f, c.notePitch, false);
            inst->noteOn (c.key, 0.78125f);
            const auto out = test::renderBlocks (*inst, (int) (rate * 0.6));
            EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, (size_t) (rate * 0.1), (size_t) (rate * 0.5)), c.hz, c.hz * 0.003)
                << rate << " key " << c.key << " base " << c.base;
        }
}

TEST (DizaVuzu, LevelFollowsOutputAndVelocity)
{
    auto levelOf = [] (float output, float velocity) {
        auto p = dizaVuzuTone();
        p[0] = output;
        auto inst = makeDizaVuzu (dizaVuzuTestState (p));
        inst->noteOn (60, velocity);
        return test::peak (test::renderBlocks (*inst, 22050).left, 4410, 8820);
    };
    const double base = levelOf (0.5f, 0.78125f);
    EXPECT_GT (base, 0.05);
    // Velocity levels are trunc(ln(10 g + 1) * 0.32845873 * 127) / 127: 100 at g = 1, 127 at velocity 1.
    EXPECT_NEAR (levelOf (0.5f, 1.0f) / base, 1.27, 0.002);
    EXPECT_NEAR (levelOf (0.75f, 0.78125f) / base, std::sqrt (10.0), 0.01); // +10 dB
    EXPECT_NEAR (levelOf (0.25f, 0.78125f) / base, 1.0 / std::sqrt (10.0), 0.002);
}

TEST (DizaVuzu, NoiseStartsBeforeTheOscillatorsAndPlaysWithoutItsSample)
{
    auto p = dizaVuzuTone();
    p[19] = 1.0f;  // the oscillators wait 100 ms
    p[21] = 1.0f;  // noise mix
    p[22] = 1.0f;  // noise filter open
    p[18] = 1.0f;  // noise sustain
    for (bool withNoise : { true, false })
    {
        auto inst = makeDizaVuzu (dizaVuzuTestState (p, withNoise ? "hiss.wav" : "gone.wav"));
        inst->noteOn (60, 0.78125f);
        const auto out = test::renderBlocks (*inst, 8820);
        if (withNoise)
            EXPECT_GT (test::rms (out.left, 100, 4300), 0.01);
        else
            EXPECT_LT (test::peak (out.left, 0, 4300), 1.0e-6);
        // The oscillators start after 4410 internal samples.
        EXPECT_GT (test::rms (out.left, 5000, 8800), 0.05) << withNoise;
    }
}

TEST (DizaVuzu, NoiseStartZeroDelaysTheNoiseBehindTheOscillators)
{
    // The same drum with and without its noise sample: the difference is the noise alone.
    auto p = dizaVuzuTone();
    p[19] = 0.0f; // the noise waits 100 ms
    p[21] = 1.0f;
    p[22] = 1.0f;
    p[18] = 1.0f;
    auto withNoise = makeDizaVuzu (dizaVuzuTestState (p, "hiss.wav"));
    auto without = makeDizaVuzu (dizaVuzuTestState (p));
    withNoise->noteOn (60, 0.78125f);
    without->noteOn (60, 0.78125f);
    const auto a = test::renderBlocks (*withNoise, 8820).left, b = test::renderBlocks (*without, 8820).left;
    double before = 0.0, after = 0.0;
    for (size_t i = 0; i < 8820; ++i)
        (i < 4400 ? before : after) = std::max (i < 4400 ? before : after, (double) std::abs (a[i] - b[i]));
    EXPECT_LT (before, 1.0e-6);
    EXPECT_GT (after, 0.005);
}

TEST (DizaVuzu, OneShotOutlastsNoteOffAndEndsInSilence)
{
    auto p = dizaVuzuTone();
    p[2] = 0.3f; // a 27 ms decay
    const auto state = dizaVuzuTestState (p);
    auto held = makeDizaVuzu (state);
    auto released = makeDizaVuzu (state);
    const auto a = renderScript (*held, 22050, 64, { { 60, 0.78125f, 0, -1 } });
    const auto b = renderScript (*released, 22050, 64, { { 60, 0.78125f, 0, 640 } });
    EXPECT_EQ (a.left, b.left);
    EXPECT_TRUE (released->isSilent());
    EXPECT_FALSE (held->isSilent()); // the key is still held
    EXPECT_LT (test::silentFrom (b.left, 1.0e-5f), 22050u - 2000u);
}

TEST (DizaVuzu, HundredthNoteTakesTheOldestReleasedVoice)
{
    auto inst = makeDizaVuzu (dizaVuzuTestState (dizaVuzuTone()));
    for (int i = 0; i < 99; ++i)
        inst->noteOn (i, 0.5f);
    inst->noteOff (40);
    inst->noteOff (30);
    inst->noteOn (120, 0.5f);
    const auto* e = dizaVuzuEngineOf (*inst);
    EXPECT_EQ (e->voices[30].key, 120);
    inst->noteOn (121, 0.5f);
    EXPECT_EQ (e->voices[40].key, 121);
    inst->noteOn (122, 0.5f);
    EXPECT_EQ (e->voices[0].key, 122);
}

TEST (DizaVuzu, SameOutputForAnyBlockSplit)
{
    auto p = dizaVuzuTone();
    p[7] = 0.6f;
    p[8] = 0.4f;
    p[4] = 0.5f;
    p[15] = 0.5f;
    p[12] = 0.3f;
    p[21] = 0.5f;
    p[22] = 0.6f;
    const auto state = dizaVuzuTestState (p, "hiss.wav");
    expectSameForAnyBlockSplit ([state] { return makeDizaVuzu (state, 48000.0); }, 30000,
                                { { 36, 0.9f, 0, 2000 }, { 50, 0.5f, 5000, -1 }, { 36, 1.0f, 17000, -1 } });
}

TEST (DizaVuzu, HeldNotesSlide)
{
    auto inst = makeDizaVuzu (dizaVuzuTestState (dizaVuzuTone()));
    inst->noteOn (60, 0.78125f);
    test::renderBlocks (*inst, 2048);
    inst->slideTo (72, 0.0f, 4410.0f); // an octave up over 100 ms, in per-block steps
    const auto slid = test::renderBlocks (*inst, 22050, 256);
    const double midway = test::zeroCrossingHz (slid.left, 44100.0, 500, 4000);
    EXPECT_GT (midway, 70.0);
    EXPECT_LT (midway, 120.0);
    EXPECT_NEAR (test::zeroCrossingHz (slid.left, 44100.0, 4700, 20000), 128.0, 0.4);
}

TEST (DizaVuzu, WithoutItsDataIsSilent)
{
    const auto state = dizaVuzuTestState (dizaVuzuTone());
    for (const std::string& folder : { std::string(), dizaVuzuFolder().path() + "/missing" })
    {
        auto inst = makeDizaVuzu (state, 44100.0, folder);
        inst->noteOn (60, 1.0f);
        EXPECT_EQ (test::peak (test::renderBlocks (*inst, 4096).left), 0.0);
        EXPECT_TRUE (inst->isSilent());
        EXPECT_EQ (dizaVuzuEngineOf (*inst), nullptr);
    }
}

TEST (DizaVuzu, ConfigureQueuesValuesAndRebuildsForOtherChanges)
{
    auto p = dizaVuzuTone();
    auto inst = makeDizaVuzu (dizaVuzuTestState (p, "hiss.wav"));
    test::renderBlocks (*inst, 64);
    const auto* first = dizaVuzuEngineOf (*inst);
    ASSERT_NE (first, nullptr);
    inst->noteOn (60, 0.78125f);
    const auto before = test::renderBlocks (*inst, 4410);

    ChannelDef c;
    c.sample = dizaVuzuFolder().path();
    p[0] = 0.75f;
    c.pluginState = dizaVuzuTestState (p, "hiss.wav");
    inst->configure (c, 120.0);
    const auto ringing = test::renderBlocks (*inst, 4410);
    EXPECT_EQ (dizaVuzuEngineOf (*inst), first);
    EXPECT_EQ (first->params[0], 0.75f);
    EXPECT_LT (test::peak (ringing.left), test::peak (before.left) * 1.01); // a ringing note keeps its level

    c.pluginState = dizaVuzuTestState (p, "other.wav"); // another noise name rebuilds
    inst->configure (c, 120.0);
    test::renderBlocks (*inst, 64);
    EXPECT_NE (dizaVuzuEngineOf (*inst), first);

    const auto* second = dizaVuzuEngineOf (*inst);
    c.sample += "/"; // another folder spelling rebuilds too
    inst->configure (c, 120.0);
    test::renderBlocks (*inst, 64);
    EXPECT_NE (dizaVuzuEngineOf (*inst), second);
    ASSERT_NE (dizaVuzuEngineOf (*inst), nullptr);

    inst->setParameter (1, 2.0f);
    EXPECT_EQ (dizaVuzuEngineOf (*inst)->params[1], 1.0f);
    inst->setParameter (2, std::nanf (""));
    inst->setParameter (23, 0.5f);
    EXPECT_EQ (dizaVuzuEngineOf (*inst)->params[2], 1.0f);
}

TEST (DizaVuzu, PlaysWithoutAllocatingAndWhileBeingConfigured)
{
    auto p = dizaVuzuTone();
    p[21] = 0.5f;
    auto inst = makeDizaVuzu (dizaVuzuTestState (p, "hiss.wav"));
    EXPECT_EQ (allocationsWhilePlayingDrGen (*inst), 0);

    std::vector<ChannelDef> settings (3);
    for (auto& c : settings)
        c.sample = dizaVuzuFolder().path();
    settings[0].pluginState = dizaVuzuTestState (p, "hiss.wav");
    p[4] = 1.0f;
    settings[1].pluginState = dizaVuzuTestState (p, "hiss.wav");
    settings[2].pluginState = dizaVuzuTestState (p, "none.wav");
    auto busy = makeDizaVuzu (settings[0].pluginState);
    EXPECT_GT (test::peak (renderWhileConfiguring (*busy, settings)), 0.05);
}
} // namespace
} // namespace kelv
