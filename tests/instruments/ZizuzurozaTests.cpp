// The grain instrument: its state and parameters, grain timing, pitch, stereo placement, key
// mapping, the end of the source, voice limits, and what the rack hands it while it plays.
#include "engine/samples/SampleData.h"
#include "instruments/zizuzuroza/ZizuzurozaInstrument.h"
#include "model/ChannelDef.h"
#include "tests/support/AllocationCounting.h"
#include "tests/support/ZeroCrossings.h"
#include "InstrumentFixtures.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using namespace zizuzuroza;

std::vector<std::uint8_t> drState (int version, size_t size)
{
    std::vector<std::uint8_t> b (size, 0);
    std::memcpy (b.data(), &version, 4);
    for (int i = 0; i < 12 && 8 + 4 * i <= (int) size; ++i)
    {
        const std::int32_t v = 100 + i;
        std::memcpy (b.data() + 4 + 4 * i, &v, 4);
    }
    return b;
}

ChannelDef grainChannel (std::function<void (std::vector<std::uint8_t>&)> edit = {})
{
    ChannelDef c;
    c.pluginState = defaultState();
    if (edit)
        edit (c.pluginState);
    return c;
}

std::unique_ptr<ZizuzurozaInstrument> makeGrains (const ChannelDef& c, std::shared_ptr<const SampleData> sample, double rate = 44100.0)
{
    auto inst = std::make_unique<ZizuzurozaInstrument> (std::move (sample));
    inst->prepare (rate);
    inst->configure (c, 120.0);
    return inst;
}
} // namespace

TEST (ZizuzurozaState, LimitsChoicesAndValidity)
{
    auto state = defaultState();
    ASSERT_TRUE (isValidState (state));
    EXPECT_EQ (*param (state, 0), 204);
    EXPECT_EQ (*param (state, 11), 228);
    for (size_t size : { 427u, 429u })
    {
        std::vector<std::uint8_t> wrong (size, 0);
        wrong[0] = 7;
        EXPECT_FALSE (param (wrong, 0).has_value());
        EXPECT_FALSE (setParam (wrong, 0, 100));
    }
    struct Case
    {
        bool isChoice;
        int index, value, stored;
    };
    for (const auto& c : { Case { false, 3, -5000, -1000 }, Case { false, 0, 10, 50 }, Case { true, 1, -1, 0 }, Case { true, 2, 9, 1 },
                           Case { false, 10, 5000, 4096 } })
    {
        ASSERT_TRUE (c.isChoice ? setChoice (state, c.index, c.value) : setParam (state, c.index, c.value));
        EXPECT_EQ (c.isChoice ? *choice (state, c.index) : *param (state, c.index), c.stored) << c.index;
    }
    setChoice (state, 0, 0);
    setChoice (state, 1, 3);
    EXPECT_EQ (*choice (state, 0), 2); // "Key to" transient slices reads its transients as detected
    ChannelDef channel;
    channel.pluginState = state;
    EXPECT_EQ (*readNativeParam (channel, 12), 2.0f);
    EXPECT_TRUE (writeNativeParam (channel, 13, 2.5f));
    EXPECT_EQ (*choice (channel.pluginState, 1), 3);
    EXPECT_FALSE (writeNativeParam (channel, 13, std::nanf ("")));
    channel.pluginState[60] = 2;
    EXPECT_EQ (*readNativeParam (channel, 14), 0.0f);
    EXPECT_EQ (paramSpecs().size(), 15u);
}

TEST (ZizuzurozaState, DrStatesConvert)
{
    Settings s;
    ASSERT_TRUE (readDrState (drState (3, 52), s));
    EXPECT_EQ (s.params[0], 100);
    EXPECT_EQ (s.params[11], 111);
    EXPECT_EQ (s.transientsSource, 0);
    EXPECT_EQ (s.keyTo, 0);
    const auto converted = importDrState (drState (3, 52), {});
    ASSERT_TRUE (isValidState (converted));
    const auto fresh = defaultState();
    EXPECT_EQ (std::vector<std::uint8_t> (converted.begin() + 64, converted.end()), std::vector<std::uint8_t> (fresh.begin() + 64, fresh.end()));
    EXPECT_EQ (converted[60], 0);

    auto own = drState (7, 428);
    own[200] = 77;
    EXPECT_EQ (importDrState (own, {})[200], 77);
    std::vector<std::uint8_t> envelope (364, 5);
    EXPECT_EQ (importDrState (own, envelope)[200], 5);
    EXPECT_EQ (importDrState (own, std::vector<std::uint8_t> (363, 5))[200], 77);

    // A short state supplies its leading parameters; the rest keep the DR defaults.
    ASSERT_TRUE (readDrState (drState (2, 12), s));
    EXPECT_EQ (s.params[1], 101);
    EXPECT_EQ (s.params[2], 611);
    EXPECT_EQ (s.params[11], 248);
    for (const auto& bad : { drState (0, 60), drState (8, 60), std::vector<std::uint8_t> { 7, 0, 0 } })
        EXPECT_TRUE (importDrState (bad, {}).empty());
    // Converting this system's own form gives it back.
    EXPECT_EQ (importDrState (defaultState(), {}), defaultState());
}

TEST (ZizuzurozaState, RandomBytesNeverCrashTheReaders)
{
    std::srand (7);
    for (int round = 0; round < 500; ++round)
    {
        std::vector<std::uint8_t> b ((size_t) (std::rand() % 600));
        for (auto& x : b)
            x = (std::uint8_t) std::rand();
        if (! b.empty() && round % 2 == 0)
            b[0] = (std::uint8_t) (1 + round % 7), b.size() > 3 ? (void) (b[1] = b[2] = b[3] = 0) : (void) 0;
        Settings s;
        (void) readDrState (b, s);
        const auto state = importDrState (b, {});
        EXPECT_TRUE (state.empty() || isValidState (state));
        (void) decodeState (b);
        (void) param (b, round % 14 - 1);
    }
}

TEST (ZizuzurozaEngine, GrainTimesFollowTheKnobs)
{
    EXPECT_EQ (grainMilliseconds (204), 40);
    EXPECT_EQ (grainMilliseconds (50), 5);
    EXPECT_EQ (grainMilliseconds (500), 500);
    EXPECT_EQ (grainMilliseconds (228), 50);
    zizuzuroza::Engine e;
    e.updateDerived();
    EXPECT_FLOAT_EQ (e.attack, 1764.0f);
    EXPECT_FLOAT_EQ (e.hold, 220.5f);
    EXPECT_FLOAT_EQ (e.grainSpacing, e.grainLength);
}

TEST (ZizuzurozaInstrument, PlaysTheSampleAtItsPitchAndMovesWithTheKey)
{
    const auto sine = test::sineSample (441.0, 88200);
    for (double rate : { 44100.0, 48000.0 })
        for (int key : { 60, 72, 48 })
        {
            auto inst = makeGrains (grainChannel ([] (auto& s) { setParam (s, 8, 1); }), sine, rate);
            inst->noteOn (key, 0.78125f);
            const auto out = test::renderBlocks (*inst, (int) (rate * 0.5));
            const double hz = 441.0 * std::pow (2.0, (key - 60) / 12.0);
            const auto from = (size_t) (rate * 0.1), to = (size_t) (rate * 0.5);
            // Grains join with a small phase step when the pitch leaves the sample's own, so the
            // strongest tone sits within a percent or two of the key's pitch.
            double best = 0.0, bestHz = 0.0;
            for (double f = hz * 0.9; f < hz * 1.1; f += 1.0)
                if (const double level = test::toneLevel (out.left, f, rate, from, to); level > best)
                    best = level, bestHz = f;
            EXPECT_NEAR (bestHz, hz, hz * 0.02) << rate << " " << key;
            EXPECT_GT (best, 0.1);
            if (key == 60 && rate == 44100.0)
                EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, from), 441.0, 0.5); // grains join up in phase
        }
}

TEST (ZizuzurozaInstrument, TheSourceEndsUnlessItLoops)
{
    const auto sine = test::sineSample (441.0, 22050); // half a second
    for (bool loop : { false, true })
    {
        auto inst = makeGrains (grainChannel ([loop] (auto& s) { setParam (s, 8, loop ? 1 : 0); }), sine);
        inst->noteOn (60, 0.78125f);
        const auto out = test::renderBlocks (*inst, 44100);
        EXPECT_GT (test::rms (out.left, 4410, 17640), 0.05);
        if (loop)
        {
            EXPECT_GT (test::rms (out.left, 30000, 44100), 0.05);
            EXPECT_FALSE (inst->isSilent());
        }
        else
        {
            EXPECT_LT ((double) test::silentFrom (out.left, 1.0e-6f), 22050.0 + 3.0 * 1984.0);
            EXPECT_TRUE (inst->isSilent());
        }
    }
}

TEST (ZizuzurozaInstrument, StereoSeparationAlternatesGrains)
{
    const auto sine = test::sineSample (441.0, 88200);
    auto inst = makeGrains (grainChannel ([] (auto& s) { setParam (s, 7, 64); }), sine);
    inst->noteOn (60, 0.78125f);
    const auto out = test::renderBlocks (*inst, 1500);
    // The first grain leans left; the envelope's own pan is centred.
    EXPECT_GT (test::rms (out.left, 1000, 1500), 0.1);
    EXPECT_LT (test::rms (out.right, 1000, 1500), 1.0e-4);
}

TEST (ZizuzurozaInstrument, KeysPickStartsAndVoicesAreLimited)
{
    const auto sine = test::sineSample (441.0, 48001);
    auto inst = makeGrains (grainChannel ([] (auto& s) { setChoice (s, 1, 1); }), sine);
    test::renderBlocks (*inst, 64);
    inst->noteOn (72, 0.8f);
    const auto& e = inst->getEngine();
    ASSERT_EQ (e.activeCount, 1);
    EXPECT_FLOAT_EQ (e.voices[(size_t) e.active[0]].readPosition, 24000.0f); // 12 of 24 keys
    EXPECT_FLOAT_EQ (e.voices[(size_t) e.active[0]].keyOffset, -1200.0f);

    // Mono: a new note releases the sounding one, which fades out.
    ChannelDef mono = grainChannel();
    mono.maxPolyphony = 1;
    auto one = makeGrains (mono, sine);
    one->noteOn (60, 0.8f);
    test::renderBlocks (*one, 512);
    one->noteOn (64, 0.8f);
    test::renderBlocks (*one, 1024);
    EXPECT_EQ (one->getEngine().activeCount, 1);

    // The 65th note drops the oldest at once.
    auto many = makeGrains (grainChannel(), sine);
    for (int k = 0; k < 65; ++k)
        many->noteOn (k % 128, 0.8f);
    EXPECT_EQ (many->getEngine().activeCount, 64);
    EXPECT_EQ (many->getEngine().voices[(size_t) many->getEngine().active[0]].key, 1);
}

TEST (ZizuzurozaInstrument, PitchSlidesAndParametersReachSoundingVoices)
{
    const auto sine = test::sineSample (441.0, 88200);
    auto inst = makeGrains (grainChannel ([] (auto& s) { setParam (s, 8, 1); }), sine);
    inst->setPitch (0.0f, 0.0f);
    inst->noteOn (60, 0.8f);
    test::renderBlocks (*inst, 1024);
    inst->setPitch (100.0f, 0.0f);
    test::renderBlocks (*inst, 1024);
    const auto& v = inst->getEngine().voices[(size_t) inst->getEngine().active[0]];
    EXPECT_NEAR (v.basePitch, 100.0f, 1.0e-3f);
    inst->slideTo (72, 0.0f, 2000.0f);
    test::renderBlocks (*inst, 4096);
    EXPECT_NEAR (v.basePitch, 1200.0f, 1.0e-2f);

    inst->setParameter (2, 0.0f);
    EXPECT_EQ (inst->getEngine().settings.params[2], 125);
    inst->setParameter (12, 1.0f);
    EXPECT_EQ (inst->getEngine().settings.transientsSource, 0); // takes effect through configure only
}

TEST (ZizuzurozaInstrument, SameSettingsPublishNothingAndPlayingAllocatesNothing)
{
    const auto sine = test::sineSample (441.0, 88200);
    auto channel = grainChannel ([] (auto& s) {
        setParam (s, 6, 128);
        setParam (s, 4, 200);
        setParam (s, 7, 30);
        setParam (s, 8, 1);
    });
    auto inst = makeGrains (channel, sine, 48000.0);
    std::vector<float> l (512), r (512);
    inst->render (l.data(), r.data(), 512, 1.0f, 1.0f);
    inst->configure (channel, 120.0);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 3; ++round)
    {
        inst->noteOn (50 + round, 0.8f);
        inst->noteOn (70 + round, 0.5f);
        for (int b = 0; b < 30; ++b)
            inst->render (l.data(), r.data(), 200 + 7 * b, 0.8f, 0.6f);
        inst->noteOff (50 + round);
        inst->setPitch (50.0f, 0.0f);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
} // namespace kelv

namespace kelv
{
TEST (ZizuzurozaInstrument, ReadPositionFollowsSpacingHoldAndTransients)
{
    auto marked = std::make_shared<SampleData> (*test::sineSample (441.0, 22050));
    marked->markers = { 1000, 5000, 9000, 15000 };
    const std::shared_ptr<const SampleData> sample = marked;
    struct Case
    {
        const char* name;
        std::function<void (std::vector<std::uint8_t>&)> edit;
        int key;
        int renderSamples;
        std::function<void (const zizuzuroza::Engine::Voice&, const ZizuzurozaInstrument&)> check;
    };
    const std::vector<Case> cases = {
        { "frozen by wave spacing 0", [] (auto& s) { setParam (s, 3, 0); }, 60, 20000,
          [] (const auto& v, const auto&) { EXPECT_FLOAT_EQ (v.readPosition, 0.0f); } },
        { "frozen by hold", [] (auto& s) { setParam (s, 9, 1); setParam (s, 10, 2048); }, 60, 20000,
          [] (const auto& v, const auto&) { EXPECT_FLOAT_EQ (v.readPosition, 11024.0f); } },
        { "backwards never ends", [] (auto& s) { setParam (s, 3, -611); }, 60, 88200,
          [] (const auto& v, const auto& inst) {
              EXPECT_FALSE (v.sourceEnded);
              EXPECT_FALSE (inst.getEngine().activeCount == 0);
          } },
        { "key to transient 1", [] (auto& s) { setChoice (s, 0, 1); setChoice (s, 1, 3); }, 61, 0,
          [] (const auto& v, const auto&) { EXPECT_FLOAT_EQ (v.readPosition, 5000.0f); } },
        { "key to transient 0 again", [] (auto& s) { setChoice (s, 0, 1); setChoice (s, 1, 3); }, 64, 0,
          [] (const auto& v, const auto&) { EXPECT_FLOAT_EQ (v.readPosition, 1000.0f); } },
    };
    for (const auto& c : cases)
    {
        auto inst = makeGrains (grainChannel (c.edit), sample);
        test::renderBlocks (*inst, 64); // the settings are taken over
        inst->noteOn (c.key, 0.8f);
        if (c.renderSamples > 0)
            test::renderBlocks (*inst, c.renderSamples);
        const auto& e = inst->getEngine();
        ASSERT_EQ (e.activeCount, 1) << c.name;
        c.check (e.voices[(size_t) e.active[0]], *inst);
    }
}
} // namespace kelv

namespace kelv
{
TEST (ZizuzurozaEngine, DamagedSettingsPlayWithoutCrashing)
{
    SampleData sample;
    sample.left.resize (20000);
    for (size_t i = 0; i < sample.left.size(); ++i)
        sample.left[i] = (float) std::sin ((double) i * 0.05);
    const std::vector<std::int64_t> marks { 100, 5000, 19999 };
    std::mt19937 random (5);
    std::vector<float> l (512), r (512);
    for (int round = 0; round < 120; ++round)
    {
        // Converted states keep their values unclamped, and envelope bytes may be anything.
        auto state = defaultState();
        for (int k = 0; k < 6; ++k)
        {
            const std::int32_t wild[] = { INT32_MIN, INT32_MAX, -1, 1 << 20, (std::int32_t) random(), 0, 3 };
            const auto v = wild[random() % 7];
            std::memcpy (state.data() + 4 + (random() % 15) * 4, &v, 4);
        }
        for (int k = 0; k < 4; ++k)
            state[64 + random() % 364] = (std::uint8_t) random();
        zizuzuroza::Engine e;
        e.setSample (&sample);
        e.sampleRate = round % 2 ? 48000 : 44100;
        e.settings = *decodeState (state);
        e.transients = marks.data();
        e.transientCount = (int) marks.size();
        e.beats = (float) (random() % 8);
        e.tempo = 30.0 + random() % 300;
        reconfigureEnvelopes (e.envelopes, state.data() + 64, 364, 96, e.tempo, e.sampleRate);
        e.updateDerived();
        e.startVoice ((int) (random() % 128), (float) (random() % 12800), (float) ((int) (random() % 4800) - 2400), 0.8f, 0.0f);
        e.startVoice (60, 6000.0f, 0.0f, 0.5f, 0.3f);
        for (int b = 0; b < 30; ++b)
        {
            e.tickBoundary = b % 3 == 0;
            e.render (l.data(), r.data(), 100 + b * 10);
        }
    }
}
} // namespace kelv
