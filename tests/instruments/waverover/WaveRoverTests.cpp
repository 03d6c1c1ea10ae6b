#include "instruments/GeneratorCreators.h"
#include "instruments/RenderState.h"
#include "instruments/waverover/WaveRoverEngine.h"
#include "instruments/waverover/WaveRoverState.h"
#include "model/ChannelDef.h"
#include "tests/support/AllocationCounting.h"
#include "../InstrumentFixtures.h"
#include "../TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace kelv
{
namespace
{
using namespace test;
using namespace waverov;

double dB (double ratio) { return 20.0 * std::log10 (ratio); }

std::vector<CurvePoint> points (std::initializer_list<std::tuple<float, float, SegmentType>> list)
{
    std::vector<CurvePoint> out;
    for (auto [x, y, type] : list)
    {
        CurvePoint p (x, y);
        p.type = (std::uint32_t) type;
        out.push_back (p);
    }
    return out;
}

TEST (WaveRoverCurves, SegmentsJoinAndCount)
{
    using S = SegmentType;
    struct Case
    {
        const char* what;
        std::vector<CurvePoint> points;
        int length;
        std::vector<std::pair<int, float>> entries;
    };
    auto typeSeven = points ({ { 0.0f, 0.0f, S::linear }, { 0.25f, 1.0f, S::linear }, { 0.5f, 0.0f, S::linear }, { 1.0f, 1.0f, S::linear } });
    typeSeven[1].type = 7;
    const std::vector<Case> cases = {
        { "default rise", points ({ { 0.0f, 0.0f, S::linear }, { 1.0f, 1.0f, S::linear } }), 1022, { { 0, 0.0f }, { 1022, 0.9999964f } } },
        { "two halves share their joint", points ({ { 0.0f, 0.0f, S::linear }, { 0.5f, 1.0f, S::linear }, { 1.0f, 0.0f, S::linear } }), 1022,
          { { 511, 1.0f }, { 1022, 0.0f } } },
        { "a segment of no shape", typeSeven, 765, { { 253, 253.0f / 255.0f }, { 254, 0.0f }, { 765, 1.0f } } },
        { "longer than the table", points ({ { 0.0f, 0.0f, S::linear }, { 8.0f, 1.0f, S::linear } }), 4095, {} },
        { "one point", points ({ { 0.0f, 0.5f, S::linear } }), 0, {} },
        { "silence", points ({ { 0.0f, 1.0f, S::silence }, { 1.0f, 1.0f, S::linear } }), 1022, { { 0, 0.0f }, { 1022, 0.0f } } },
        { "cosine", points ({ { 0.0f, 0.0f, S::smoothCosine }, { 1.0f, 1.0f, S::linear } }), 1022, { { 511, 0.5f }, { 1022, 1.0f } } },
        { "sine", points ({ { 0.0f, 0.0f, S::sine }, { 1.0f, 1.0f, S::linear } }), 1022, { { 511, 0.70711f }, { 1022, 1.0f } } },
        { "ease in", points ({ { 0.0f, 0.0f, S::easeIn }, { 1.0f, 1.0f, S::linear } }), 1022, { { 511, 0.29289f }, { 1022, 1.0f } } },
        { "backwards", points ({ { 0.5f, 0.0f, S::linear }, { 0.2f, 1.0f, S::linear } }), 0, {} },
    };
    for (const auto& c : cases)
    {
        std::vector<float> table (tableSize, 0.25f);
        EXPECT_EQ (sampleCurve (c.points, table), c.length) << c.what;
        for (auto [index, value] : c.entries)
            EXPECT_NEAR (table[(size_t) index], value, 3.0e-5f) << c.what << " " << index;
    }
}

TEST (WaveRoverCurves, TensionAndBezierStayInRange)
{
    for (float tension : { 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f })
    {
        auto p = points ({ { 0.0f, 0.2f, SegmentType::tension }, { 1.0f, 0.8f, SegmentType::linear } });
        p[0].tension = tension;
        std::vector<float> table (tableSize);
        ASSERT_EQ (sampleCurve (p, table), 1022);
        EXPECT_FLOAT_EQ (table[0], 0.2f) << tension;
        EXPECT_NEAR (table[1022], 0.8f, 1.0e-4f) << tension;
        for (int k = 1; k <= 1022; ++k)
            ASSERT_GE (table[(size_t) k] + 1.0e-6f, table[(size_t) k - 1]) << tension << " " << k; // rises steadily
        // Below 0.5 the curve bends up late, above it early.
        if (tension < 0.5f)
            EXPECT_LT (table[511], 0.5f) << tension;
        if (tension > 0.5f && tension < 1.0f)
            EXPECT_GT (table[511], 0.5f) << tension;
    }
    auto bezier = points ({ { 0.0f, 0.5f, SegmentType::bezier }, { 1.0f, 0.5f, SegmentType::linear } });
    bezier[0].outY = 1.0f; // pulled far above the range
    bezier[1].inY = -1.0f;
    std::vector<float> table (tableSize);
    ASSERT_EQ (sampleCurve (bezier, table), 1022);
    EXPECT_FLOAT_EQ (*std::max_element (table.begin(), table.begin() + 1023), 1.0f);
    EXPECT_FLOAT_EQ (*std::min_element (table.begin(), table.begin() + 1023), 0.0f);
    EXPECT_FLOAT_EQ (table[0], 0.5f);
}

/** A state whose key patches are changed by the function. */
State stateWith (const std::function<void (Patch&)>& change, std::initializer_list<int> keys = { 60 })
{
    auto s = defaultState();
    for (int k : keys)
    {
        change (s.patches[(size_t) k]);
        s.patches[(size_t) k].rebuild();
    }
    return s;
}

TEST (WaveRoverStateFormat, WritesAndReadsBack)
{
    auto s = stateWith ([] (Patch& p) {
        p.name = "Drift";
        p.speedMode = 1;
        p.speedFactor = 2.5f;
        p.mutes = { { 1, 0.0f }, { 0, 0.3f }, { 1, 0.6f } };
        p.positionPoints.push_back (CurvePoint (1.5f, 0.2f));
        p.positionPoints[1].stored[0] = 0xAB; // a kept word
        p.positionPoints[1].stored[57] = 0x7F;
        p.volumePoints[0].type = (std::uint32_t) SegmentType::bezier;
    }, { 0, 60, 119 });
    s.key = 64;
    s.sample = "C:/samples/pad.wav";
    const auto bytes = writeState (s);
    State back;
    ASSERT_TRUE (readState (bytes, back));
    EXPECT_TRUE (back == s);
    EXPECT_EQ (writeState (back), bytes);

    // No header: false even with valid key chunks. A zero byte in the path ends it.
    auto noHeader = std::vector<std::uint8_t> (bytes.begin() + 8 + 12 + (std::ptrdiff_t) s.sample.size(), bytes.end());
    EXPECT_FALSE (readState (noHeader, back));
    auto cut = s;
    cut.sample = std::string ("abc\0def", 7);
    ASSERT_TRUE (readState (writeState (cut), back));
    EXPECT_EQ (back.sample, "abc");
    // Unknown chunks are skipped.
    auto withUnknown = bytes;
    const std::uint8_t unknown[] = { 0x39, 0x05, 0, 0, 2, 0, 0, 0, 7, 7 };
    withUnknown.insert (withUnknown.begin() + 8 + 12 + (std::ptrdiff_t) s.sample.size(), std::begin (unknown), std::end (unknown));
    ASSERT_TRUE (readState (withUnknown, back));
    EXPECT_TRUE (back == s);
}

TEST (WaveRoverStateFormat, BadCountsAndIndexesFail)
{
    const auto good = writeState (defaultState());
    const size_t keyChunk = 8 + 12; // the first key chunk
    struct Case
    {
        const char* what;
        size_t offset;
        std::uint32_t value;
    };
    const Case cases[] = {
        { "key index 120", keyChunk + 8, 120 },
        { "negative key index", keyChunk + 8, 0xFFFFFFFF },
        { "negative name length", keyChunk + 8 + 32, 0xFFFFFFFF },
        { "mute count over the limit", keyChunk + 8 + 36, 100001 },
        { "mute count past the data", keyChunk + 8 + 36, 90000 },
        { "negative header length", 16, 0xFFFFFFFF },
    };
    for (const auto& c : cases)
    {
        auto b = good;
        std::memcpy (b.data() + c.offset, &c.value, 4);
        State s;
        EXPECT_FALSE (readState (b, s)) << c.what;
    }
}

std::vector<std::uint8_t> splnFile (bool withMutes)
{
    std::vector<std::uint8_t> b;
    const auto put = [&b] (auto v) {
        std::uint8_t raw[sizeof (v)];
        std::memcpy (raw, &v, sizeof (v));
        b.insert (b.end(), raw, raw + sizeof (v));
    };
    put ((std::int32_t) 4000);
    put ((std::int32_t) 0);
    put ((std::int32_t) 1);
    for (float v : { 1.0f, 0.0f, 0.5f, 1.0f, 0.25f, 0.75f })
        put (v);
    for (int list = 0; list < 2; ++list)
    {
        put ((std::uint32_t) 2);
        for (float x : { 0.0f, 1.0f })
        {
            std::array<std::uint8_t, 60> rec = CurvePoint::makeStored();
            const float y = list == 0 ? x : 0.5f;
            std::memcpy (rec.data() + 8, &x, 4);
            std::memcpy (rec.data() + 12, &y, 4);
            const std::uint32_t type = 1;
            std::memcpy (rec.data() + 48, &type, 4);
            b.insert (b.end(), rec.begin(), rec.end());
        }
    }
    if (withMutes)
    {
        put ((std::uint32_t) 1);
        put ((std::uint32_t) 0x100); // only the lowest byte counts: off
        put (0.5f);
    }
    return b;
}

TEST (WaveRoverStateFormat, PresetFilesLoadOneKey)
{
    Patch p = makeDefaultPatch();
    p.name = "kept";
    ASSERT_TRUE (readSplnPatch (splnFile (true), p));
    EXPECT_EQ (p.speedMode, 1);
    EXPECT_FLOAT_EQ (p.speedBeats, 8.0f);
    EXPECT_FLOAT_EQ (p.speedFactor, 0.25f);
    EXPECT_FLOAT_EQ (p.attack, 250.5f);
    EXPECT_FLOAT_EQ (p.release, 1000.0f);
    EXPECT_FLOAT_EQ (p.start, 0.25f);
    EXPECT_FLOAT_EQ (p.end, 0.75f);
    EXPECT_EQ (p.name, "kept");
    ASSERT_EQ (p.mutes.size(), 1u);
    EXPECT_EQ (p.mutes[0].on, 0);
    EXPECT_EQ (p.volumeLength, 1022);
    EXPECT_FLOAT_EQ (p.volumeTable[500], 0.5f);

    ASSERT_TRUE (readSplnPatch (splnFile (false), p));
    EXPECT_TRUE (p.mutes.empty());

    const Patch before = p;
    auto shortFile = splnFile (true);
    shortFile.resize (39);
    EXPECT_FALSE (readSplnPatch (shortFile, p));
    auto otherMagic = splnFile (true);
    otherMagic[0] = 1;
    EXPECT_FALSE (readSplnPatch (otherMagic, p));
    EXPECT_TRUE (p == before);
}

TEST (WaveRoverStateFormat, RandomAndTruncatedBytes)
{
    std::mt19937 random (99);
    const auto state = writeState (stateWith ([] (Patch& p) { p.mutes.push_back ({ 0, 0.5f }); }, { 5, 60 }));
    const auto preset = splnFile (true);
    for (int round = 0; round < 600; ++round)
    {
        for (const auto* source : { &state, &preset })
        {
            auto b = *source;
            if (round % 3 == 0)
                b.resize (random() % (b.size() + 1));
            for (int k = 0; k < 1 + (int) (random() % 12); ++k)
                if (! b.empty())
                    b[random() % b.size()] = (std::uint8_t) random();
            if (round % 3 == 2)
                b.resize (random() % (b.size() + 1));
            State s;
            if (readState (b, s))
            {
                EXPECT_EQ (s.patches.size(), 120u);
                for (const auto& p : s.patches)
                    ASSERT_TRUE (p.positionLength >= 0 && p.positionLength < tableSize);
            }
            Patch p = makeDefaultPatch();
            readSplnPatch (b, p);
            EXPECT_EQ (p.positionTable.size(), (size_t) tableSize);
        }
    }
}

/** A Vora Zerezediv channel playing a 441 Hz sine of two seconds. */
struct WaveRoverRig
{
    std::unique_ptr<Instrument> inst;

    explicit WaveRoverRig (const State& state, double rate = 44100.0, double tempo = 120.0,
                           std::shared_ptr<const SampleData> sample = sineSample (441.0, 88200))
    {
        inst = createWaveRoverInstrument (std::move (sample));
        inst->prepare (rate);
        ChannelDef c;
        c.instrument = 49;
        c.pluginState = writeState (state);
        inst->configure (c, tempo);
    }
};

TEST (WaveRoverInstrument, DefaultPatchPlaysTheCurveThenItsTail)
{
    WaveRoverRig rig (defaultState(), 48000.0);
    rig.inst->noteOn (60, 1.0f);
    const auto out = renderBlocks (*rig.inst, 100000);
    // The curve spans the whole two-second sample over four beats at 120 BPM: the sample's own pitch.
    // The walk ends at table step 1021 of 1022, a hair short of the sample's end.
    const double hz = 441.0 * 1021.0 / 1022.0 * 88199.0 / 88200.0;
    EXPECT_NEAR (zeroCrossingHz (out.left, 48000.0, 4800, 90000), hz, 0.05);
    // Level: the sine's 0.5 at velocity level 2.0527, centred.
    EXPECT_NEAR (rms (out.left, 4800, 52800) * std::sqrt (2.0), 0.5 * 2.0527 * std::sqrt (0.5), 0.005);
    // It ends on its own after about 96000 samples plus the 256-sample reversed fade, key still held.
    const size_t end = silentFrom (out.left, 1.0e-7f);
    EXPECT_NEAR ((double) end, 96000.0 + 256.0, 60.0);
    EXPECT_TRUE (rig.inst->isSilent());
}

TEST (WaveRoverInstrument, NoteOffsetsChangeTheSpeedLinearly)
{
    // Absolute speed over the whole sample: the sample's own speed at any output rate.
    const auto absolute = stateWith ([] (Patch& p) { p.speedMode = 1; }, { 60, 72 });
    struct Case
    {
        double rate;
        int key;
        float cents;
        double hz;
    };
    const Case cases[] = {
        { 44100.0, 60, 0.0f, 441.0 },
        { 48000.0, 60, 0.0f, 441.0 },
        { 22050.0, 60, 0.0f, 441.0 },
        { 96000.0, 60, 0.0f, 441.0 },
        { 44100.0, 60, 1200.0f, 882.0 },
        { 44100.0, 60, -1200.0f, 220.5 },
        { 44100.0, 60, 600.0f, 661.5 },  // half an octave: 1.5 times, not 2^0.5
        { 44100.0, 72, 0.0f, 441.0 },    // each key has its own patch: the key alone changes nothing
    };
    for (const auto& c : cases)
    {
        WaveRoverRig rig (absolute, c.rate);
        rig.inst->setNextNote (0.0f, c.cents, false);
        rig.inst->noteOn (c.key, 0.8f);
        const auto out = renderBlocks (*rig.inst, (int) (c.rate * 0.5));
        EXPECT_NEAR (zeroCrossingHz (out.left, c.rate, (size_t) c.rate / 20), c.hz, c.hz * 0.001) << c.rate << " " << c.cents;
        // The offset served one note only.
        rig.inst->noteOff (c.key);
        renderBlocks (*rig.inst, 4096);
        rig.inst->noteOn (c.key, 0.8f);
        const auto next = renderBlocks (*rig.inst, (int) (c.rate * 0.5));
        EXPECT_NEAR (zeroCrossingHz (next.left, c.rate, (size_t) c.rate / 20), 441.0, 0.5) << c.rate << " " << c.cents;
    }
}

TEST (WaveRoverInstrument, EnvelopeVelocityAndMutes)
{
    const auto shaped = stateWith ([] (Patch& p) {
        p.attack = 100.0f;
        p.release = 50.0f;
    });
    WaveRoverRig rig (shaped);
    rig.inst->noteOn (60, 1.0f);
    const auto out = renderBlocks (*rig.inst, 22050);
    // Attack: a straight rise over 100 ms (4410 samples).
    EXPECT_NEAR (peak (out.left, 2100, 2310) / peak (out.left, 8000, 8820), 0.5, 0.04);
    EXPECT_NEAR (peak (out.left, 4500, 4800) / peak (out.left, 8000, 8820), 1.0, 0.01);
    rig.inst->noteOff (60);
    const auto released = renderBlocks (*rig.inst, 4410);
    EXPECT_NEAR (peak (released.left, 1000, 1200) / peak (out.left, 8000, 8820), 0.5, 0.05); // 25 ms into 50
    EXPECT_EQ (peak (released.left, 2206), 0.0);
    EXPECT_TRUE (rig.inst->isSilent());

    // The mute at a quarter of the curve (0.5 s) decays by 0.99 a sample; the next switch restores it.
    WaveRoverRig muted (stateWith ([] (Patch& p) { p.mutes = { { 1, 0.0f }, { 0, 0.25f }, { 1, 0.375f } }; }));
    muted.inst->noteOn (60, 1.0f);
    const auto m = renderBlocks (*muted.inst, 44100);
    const size_t quarter = 22050;
    EXPECT_NEAR (dB (peak (m.left, quarter + 400, quarter + 450) / peak (m.left, quarter - 500, quarter - 400)), 20.0 * std::log10 (std::pow (0.99, 400.0)), 1.0);
    EXPECT_NEAR (peak (m.left, 20000, 21000), peak (m.left, 40000, 41000), 0.01);

    // Velocity: the level curve of the built-in synths; velocity 0 is silent.
    for (float velocity : { 0.0f, 0.3f, 0.787f })
    {
        WaveRoverRig v (defaultState());
        v.inst->noteOn (60, velocity);
        const auto o = renderBlocks (*v.inst, 8820);
        EXPECT_NEAR (toneLevel (o.left, 441.0, 44100.0, 2205, 8820), 0.5 * noteVelocityLevel (velocity) * std::sqrt (0.5), 0.005) << velocity;
        EXPECT_FALSE (v.inst->isSilent()) << velocity; // even a silent note holds its voice
    }
}

TEST (WaveRoverInstrument, VoicesAreStolenOldestFirstAndHighKeysStartNothing)
{
    Engine engine;
    engine.setSampleRate (44100);
    engine.setTempo (120.0f);
    engine.setState (std::make_shared<const State> (defaultState()));
    engine.setSample (makeSample (*sineSample (441.0, 88200)));
    std::vector<int> voices;
    for (int n = 0; n < 64; ++n)
        voices.push_back (engine.startVoice ({ 60, 0, 0, 1, 0 }));
    const int firstId = engine.voiceNoteId (voices[0]);
    const int stolen = engine.startVoice ({ 61, 0, 0, 1, 100 });
    EXPECT_EQ (stolen, voices[0]);
    EXPECT_NE (engine.voiceNoteId (stolen), firstId);
    EXPECT_EQ (engine.startVoice ({ 120, 0, 0, 1, 0 }), -1);
    EXPECT_EQ (engine.voiceKey (64), -1);

    // The offline render of a held note matches a live one.
    const auto offline = renderNotes (defaultState(), *makeSample (*sineSample (441.0, 88200)), { { 0, 22050, { 60, 0, 0, 1, 0 } } }, 44100,
                                      120.0f, 0, 30000);
    EXPECT_NEAR (zeroCrossingHz ([&] { std::vector<float> l; for (size_t i = 0; i < offline.size(); i += 2) l.push_back (offline[i]); return l; }(), 44100.0, 2000, 20000), 441.0 * 1021.0 / 1022.0, 0.05);
    EXPECT_EQ (offline[2 * 29000], 0.0f); // released at 0.5 s after a 1 ms release
}

TEST (WaveRoverInstrument, SameOutputForAnyBlockSplitAndNoAllocation)
{
    const auto shaped = stateWith ([] (Patch& p) { p.mutes = { { 1, 0.0f }, { 0, 0.5f } }; p.release = 30.0f; }, { 60, 64 });
    const auto render = [&] (int block) {
        WaveRoverRig rig (shaped);
        rig.inst->setNextNote (0.5f, 100.0f, false);
        rig.inst->noteOn (60, 0.8f);
        rig.inst->noteOn (64, 0.6f);
        auto a = renderWithGains (*rig.inst, 20000, 0.9f, 0.6f, block);
        rig.inst->noteOff (64);
        auto b = renderWithGains (*rig.inst, 20000, 0.6f, 0.9f, block);
        a.left.insert (a.left.end(), b.left.begin(), b.left.end());
        a.left.insert (a.left.end(), b.right.begin(), b.right.end());
        return a.left;
    };
    const auto reference = render (512);
    for (int block : { 64, 256, 1000 })
        EXPECT_EQ (render (block), reference) << block;

    WaveRoverRig rig (shaped);
    std::vector<float> l (1024), r (1024);
    rig.inst->render (l.data(), r.data(), 512, 0.7f, 0.7f);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 70; ++round)
    {
        rig.inst->setNextNote (0.2f, 10.0f, false);
        rig.inst->noteOn (60 + round % 5, 0.8f);
        rig.inst->render (l.data(), r.data(), 300 + round, 0.7f, 0.5f + 0.001f * round);
        rig.inst->noteOff (60 + round % 3);
    }
    rig.inst->panic();
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (WaveRoverInstrument, ConfigureHandsOverNewStatesWhilePlaying)
{
    WaveRoverRig rig (defaultState());
    rig.inst->noteOn (60, 0.8f);
    renderBlocks (*rig.inst, 4410);
    // A faster tempo: sounding notes keep their copies, new notes follow.
    ChannelDef c;
    c.instrument = 49;
    c.pluginState = writeState (defaultState());
    rig.inst->configure (c, 240.0);
    const auto still = renderBlocks (*rig.inst, 8820);
    EXPECT_NEAR (zeroCrossingHz (still.left, 44100.0, 100), 441.0, 0.5);
    rig.inst->noteOff (60);
    renderBlocks (*rig.inst, 4410);
    rig.inst->noteOn (60, 0.8f);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*rig.inst, 8820).left, 44100.0, 100), 882.0, 1.0);

    // Damaged bytes fall back to the default state; a tempo of 0 means 140 BPM.
    c.pluginState = { 1, 2, 3 };
    rig.inst->configure (c, 0.0);
    rig.inst->panic();
    renderBlocks (*rig.inst, 64);
    rig.inst->noteOn (60, 0.8f);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*rig.inst, 8820).left, 44100.0, 100), 441.0 * 140.0 / 120.0, 1.0);

    // Without a sample nothing sounds.
    auto silent = createWaveRoverInstrument (nullptr);
    silent->prepare (44100.0);
    silent->noteOn (60, 1.0f);
    EXPECT_EQ (peak (renderBlocks (*silent, 4096).left), 0.0);
    EXPECT_TRUE (silent->isSilent());
}

TEST (WaveRoverInstrument, ChannelPanMovesSoundingNotesSmoothly)
{
    WaveRoverRig rig (defaultState());
    rig.inst->setNextNote (-0.5f, 0.0f, false);
    rig.inst->noteOn (60, 0.8f);
    const auto centred = renderWithGains (*rig.inst, 8820, 1.0f, 1.0f);
    // The note keeps its own pan: left of centre.
    EXPECT_GT (rms (centred.left, 4410), 2.0 * rms (centred.right, 4410));
    // Channel pan fully right: the note's -0.5 plus 1 lands at +0.5.
    const auto moved = renderWithGains (*rig.inst, 8820, 0.0f, 1.41421356f);
    EXPECT_GT (rms (moved.right, 4410), 2.0 * rms (moved.left, 4410));
    EXPECT_GT (rms (moved.left, 0, 50), 0.5 * rms (centred.left, 4410)); // no jump at the change
}

TEST (WaveRoverEngine, WildPatchValuesStayFinite)
{
    std::mt19937 random (8);
    const float wild[] = { std::nanf (""), INFINITY, -INFINITY, 1.0e30f, -1.0e30f, 0.0f, -3.0f, 2.0f };
    for (int round = 0; round < 60; ++round)
    {
        auto state = stateWith ([&] (Patch& p) {
            float* fields[] = { &p.speedBeats, &p.speedFactor, &p.attack, &p.release, &p.start, &p.end };
            for (int k = 0; k < 3; ++k)
                *fields[random() % 6] = wild[random() % std::size (wild)];
            p.speedMode = (int) (random() % 2);
            p.positionPoints.push_back (CurvePoint (wild[random() % std::size (wild)], wild[random() % std::size (wild)]));
            p.mutes.push_back ({ 0, wild[random() % std::size (wild)] });
        });
        WaveRoverRig rig (state);
        rig.inst->noteOn (60, 0.9f);
        const auto out = renderBlocks (*rig.inst, 4096);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << round << " at " << i;
    }
}

TEST (WaveRoverEngine, ShortCurvesAndTinySamples)
{
    // Fewer than two position points: one sample of sound, then its tail.
    const auto bare = stateWith ([] (Patch& p) { p.positionPoints.clear(); });
    WaveRoverRig rig (bare);
    rig.inst->noteOn (60, 1.0f);
    renderBlocks (*rig.inst, 300);
    EXPECT_TRUE (rig.inst->isSilent());

    // A sample of one frame in absolute mode: its tail right after the first sample.
    auto one = std::make_shared<SampleData>();
    one->left = { 0.5f };
    WaveRoverRig tiny (stateWith ([] (Patch& p) { p.speedMode = 1; }), 44100.0, 120.0, one);
    tiny.inst->noteOn (60, 1.0f);
    const auto out = renderBlocks (*tiny.inst, 512);
    EXPECT_TRUE (tiny.inst->isSilent());
    for (float x : out.left)
        EXPECT_TRUE (x == 0.0f || std::abs (x) > 1.0e-30f); // never denormal
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (WaveRoverEngine, HighQualityInterpolationFiltersWhatWouldAlias)
{
    const auto render = [] (double sourceHz, float cents, int halfWidth) {
        const auto sample = waverov::makeSample (*test::sineSample (sourceHz, 88200));
        auto out = waverov::renderNotes (waverov::defaultState(), *sample, { { 0, 30000, { 60, 0, 0, 1, cents } } }, 44100, 120.0f, halfWidth, 20000);
        std::vector<float> left;
        for (size_t i = 0; i < out.size(); i += 2)
            left.push_back (out[i]);
        return left;
    };
    // At the sample's own speed both paths play the sine cleanly at its level.
    for (int halfWidth : { 0, 256 })
    {
        const auto plain = render (441.0, 0.0f, halfWidth);
        EXPECT_NEAR (test::rms (plain, 2000) * std::sqrt (2.0), 0.5 * std::sqrt (0.5), 0.003) << halfWidth;
        EXPECT_NEAR (test::zeroCrossingHz (plain, 44100.0, 2000), 441.0 * 1021.0 / 1022.0 * 88199.0 / 88200.0, 0.05) << halfWidth;
    }
    // An octave up doubles a 15 kHz tone past the top: the six-point path folds it back, the
    // windowed sinc removes it first.
    const double aliased = test::rms (render (15000.0, 1200.0f, 0), 2000);
    const double filtered = test::rms (render (15000.0, 1200.0f, 256), 2000);
    EXPECT_GT (aliased, 0.05);
    EXPECT_LT (filtered, aliased * 0.01);
}
} // namespace
} // namespace kelv
