#include "instruments/NoteEffectProcessor.h"
#include "instruments/nfx/ColorMapper.h"
#include "instruments/nfx/KeyMapper.h"
#include "instruments/nfx/KeyboardSplitter.h"
#include "instruments/nfx/LevelScaler.h"
#include "tests/instruments/nfx/NotePass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kelv::nfx
{
namespace
{
VoiceEvent startOf (int key, int offset = 0, float velocity = 0.8f, int colour = 0)
{
    VoiceEvent e;
    e.type = typeStart;
    e.key = key;
    e.offset = offset;
    e.velocity = velocity;
    e.colour = colour;
    e.voiceId = key + 128 * colour;
    return e;
}

VoiceEvent releaseOf (int key, int offset = 0, int colour = 0)
{
    auto e = startOf (key, offset, 0.0f, colour);
    e.type = typeRelease;
    e.releaseVelocity = 0.25f;
    return e;
}

struct Rig
{
    explicit Rig (Processor& processor, int blockSamples = 256, ProcessContext c = { 44100.0, 120.0, 0.0, true })
        : p (processor), block (blockSamples), context (c)
    {
    }

    Processor& p;
    int block;
    ProcessContext context;
    EventBuffer out;

    std::vector<VoiceEvent> run (const std::vector<VoiceEvent>& in = {})
    {
        return test::passNotes (p, in, block, context, out);
    }
};

/** "s64@0", "r67@10", "c64:1=-700" … one word per event. */
std::string describe (const std::vector<VoiceEvent>& events)
{
    std::string s;
    for (const auto& e : events)
    {
        if (! s.empty())
            s += ' ';
        const char kinds[] = "srcp";
        s += kinds[e.type];
        s += std::to_string (e.key);
        if (e.type == typeChange)
            s += ":" + std::to_string (e.property) + "=" + std::to_string ((int) std::lround (e.value));
        s += "@" + std::to_string (e.offset);
        if (e.output != 0)
            s += ">" + std::to_string (e.output);
    }
    return s;
}

TEST (ThroughProcessor, TracksAndPassesNotes)
{
    ThroughProcessor p ((Kind) 9);
    EXPECT_EQ ((int) p.kind(), 9);
    EXPECT_EQ ((int) createProcessor ({ (Kind) 9, 0, {}, 0 })->kind(), 9);
    Rig rig (p);
    std::vector<VoiceEvent> many;
    for (int i = 0; i < 513; ++i)
        many.push_back (startOf (i % 128, 0, 0.5f, i / 128));
    const auto out = rig.run (many);
    ASSERT_EQ (out.size(), 512u); // the 513th is dropped
    EXPECT_EQ (out[0].voiceId, 1);
    EXPECT_EQ (out[511].voiceId, 512);
    EXPECT_FALSE (p.hasActiveVoices());

    auto all = releaseOf (0, 17);
    all.voiceId = -1;
    const auto released = rig.run ({ releaseOf (5, 3), all });
    ASSERT_EQ (released.size(), 512u);
    EXPECT_EQ (released[0].key, 5);
    EXPECT_EQ (released[0].offset, 3);
    EXPECT_EQ (released[1].offset, 17);
    EXPECT_FLOAT_EQ (released[1].releaseVelocity, 0.25f);
    EXPECT_TRUE (rig.run ({ releaseOf (6) }).empty());

    rig.run ({ startOf (60), startOf (61) });
    EventBuffer all2;
    p.releaseAll (all2);
    EXPECT_EQ (all2.count, 2);
    EXPECT_FLOAT_EQ (all2.events[0].releaseVelocity, 0.5f);
    EXPECT_TRUE (rig.run ({ releaseOf (60) }).empty());
}

TEST (ThroughProcessor, FullOutputStillTracksVoices)
{
    ThroughProcessor p (keyMapper);
    Rig rig (p);
    rig.out.count = EventBuffer::capacity;
    p.process (nullptr, 0, 64, rig.context, rig.out);
    const auto e = startOf (60);
    p.process (&e, 1, 64, rig.context, rig.out);
    EXPECT_EQ (rig.out.count, EventBuffer::capacity);
    EXPECT_EQ (describe (rig.run ({ releaseOf (60) })), "r60@0"); // the voice was stored all the same
}

TEST (VoiceIdCounter, WrapsPastTheLimit)
{
    VoiceIdCounter c;
    EXPECT_EQ (c.take(), 1);
    EXPECT_EQ (c.take(), 2);
    c.next = 1073741824;
    EXPECT_EQ (c.take(), 1073741824);
    EXPECT_EQ (c.take(), 1);
}

struct MapCase
{
    const char* name;
    int baseKey, offset, multimode;
    std::vector<std::int16_t> row4;
    std::vector<VoiceEvent> input;
    const char* expected;
};

TEST (KeyMapper, RowsModesAndRanges)
{
    const MapCase cases[] = {
        { "default passes", 0, 0, 0, { 4 }, { startOf (64, 5), releaseOf (64, 9) }, "s64@5 r64@9" },
        { "chord", 0, 0, 0, { 4, 7, 11 }, { startOf (64, 5), releaseOf (64, 9) }, "s64@5 s67@5 s71@5 r64@9 r67@9 r71@9" },
        { "empty row", 0, 0, 0, {}, { startOf (64), releaseOf (64) }, "" },
        { "base key 2 uses row 0 for 62", 2, 0, 0, { 4 }, { startOf (62), startOf (61) }, "s62@0 s61@0" },
        { "out of range skipped", 0, 12, 0, { 4, -60, 7 }, { startOf (124) }, "s72@0" },
        { "cycle up", 0, 0, 3, { 4, 7, 11 }, { startOf (64), startOf (64), startOf (64), startOf (64) }, "s64@0 s67@0 s71@0 s64@0" },
        { "cycle down", 0, 0, 4, { 4, 7, 11 }, { startOf (64), startOf (64), startOf (64), startOf (64) }, "s71@0 s67@0 s64@0 s71@0" },
    };
    for (const auto& c : cases)
    {
        auto s = defaultKeyMapper();
        s.baseKey = c.baseKey;
        s.offset = c.offset;
        s.multimode = c.multimode;
        s.rows[4] = c.row4;
        KeyMapper p (s);
        Rig rig (p);
        EXPECT_EQ (describe (rig.run (c.input)), c.expected) << c.name;
    }
}

TEST (KeyMapper, GainCompensationCountsTheWholeRow)
{
    auto s = defaultKeyMapper();
    s.offset = 12;
    s.multimode = 1;
    s.rows[0] = { 0, -12, -24 };
    KeyMapper p (s);
    Rig rig (p);
    const auto out = rig.run ({ startOf (120, 0, 0.9f) }); // 132 is skipped, 120 and 108 play
    ASSERT_EQ (describe (out), "s120@0 s108@0");
    EXPECT_NEAR (out[0].velocity, 0.9f / std::sqrt (3.0f), 1e-6);

    s.rows[4] = { 4, 7, 11 };
    s.offset = 0;
    KeyMapper chord (s);
    Rig chordRig (chord);
    for (const auto& e : chordRig.run ({ startOf (64, 0, 0.6f) }))
        EXPECT_NEAR (e.velocity, 0.6f / std::sqrt (3.0f), 1e-6);
}

TEST (KeyMapper, SlideGlidesToTheTargetWithinABeat)
{
    for (double rate : { 44100.0, 96000.0 })
        for (int block : { 64, 500 })
        {
            auto s = defaultKeyMapper();
            s.slide = 192;
            s.rows[0] = { 7 };
            KeyMapper p (s);
            p.setSampleRate (rate);
            Rig rig (p, block, { rate, 120.0, 0.0, true });
            const auto first = rig.run ({ startOf (60) });
            ASSERT_EQ (first.size(), 1u);
            EXPECT_EQ (first[0].key, 67);
            EXPECT_FLOAT_EQ (first[0].finePitch, -700.0f);

            // After one beat (half a second at 120 BPM) the offset is 1 % of its start.
            const int blocksPerBeat = (int) std::lround (rate * 0.5 / block);
            float last = -700.0f;
            for (int b = 0; b < blocksPerBeat; ++b)
            {
                const auto changes = rig.run();
                if (changes.empty())
                    break;
                ASSERT_EQ (changes.size(), 1u);
                EXPECT_EQ (changes[0].property, finePitchProperty);
                EXPECT_GT (changes[0].value, last);
                last = changes[0].value;
            }
            EXPECT_NEAR (last, -7.0f, 0.7f) << rate << " " << block;

            int tail = 0;
            for (; tail < 10000; ++tail)
            {
                const auto changes = rig.run();
                if (changes.empty())
                    break;
                last = changes[0].value;
            }
            EXPECT_EQ (last, 0.0f); // the last change lands exactly on the voice's own fine pitch
            EXPECT_TRUE (rig.run().empty());
        }
}

TEST (KeyMapper, SlideSwitchedOffSnapsBackAndDisabledPasses)
{
    auto s = defaultKeyMapper();
    s.slide = 192;
    s.rows[0] = { 7 };
    KeyMapper p (s);
    Rig rig (p);
    rig.run ({ startOf (60) });
    s.slide = 0;
    ASSERT_TRUE (p.update (encodeKeyMapper (s)));
    EXPECT_EQ (describe (rig.run()), "c67:1=0@0");
    EXPECT_TRUE (rig.run().empty());

    EXPECT_FALSE (p.update ({ 1, 2, 3 }));
    s.enabled = false;
    s.offset = 5;
    ASSERT_TRUE (p.update (encodeKeyMapper (s)));
    EXPECT_EQ (describe (rig.run ({ startOf (60, 2) })), "s60@2");
    EXPECT_EQ (describe (rig.run ({ releaseOf (60, 4) })), "r67@4 r60@4");
}

TEST (KeyMapper, ReleaseAllResetsTheCycle)
{
    auto s = defaultKeyMapper();
    s.multimode = 3;
    s.rows[4] = { 4, 7, 11 };
    KeyMapper p (s);
    Rig rig (p);
    rig.run ({ startOf (64) });
    EventBuffer out;
    p.releaseAll (out);
    EXPECT_EQ (out.count, 1);
    EXPECT_EQ (describe (rig.run ({ startOf (64) })), "s64@0");
}

TEST (ColorMapper, RoutesColoursAndKeepsHeldVoices)
{
    ColorMapper p (defaultColorMapper());
    Rig rig (p);
    auto out = rig.run ({ startOf (60, 0, 0.5f, 0), startOf (60, 0, 0.5f, 3) });
    EXPECT_EQ (describe (out), "s60@0 s60@0>3");
    EXPECT_EQ (out[1].colour, 3);

    auto s = defaultColorMapper();
    s.voice[3] = 7;
    s.colour[3] = 9;
    ASSERT_TRUE (p.update (encodeColorMapper (s)));
    auto shortPayload = encodeColorMapper (s);
    shortPayload.resize (131);
    EXPECT_FALSE (p.update (shortPayload));

    out = rig.run ({ releaseOf (60, 1, 3), startOf (61, 2, 0.5f, 3) });
    EXPECT_EQ (describe (out), "r60@1>3 s61@2>7"); // the held voice leaves where it started
    EXPECT_EQ (out[0].colour, 3);
    EXPECT_EQ (out[1].colour, 9);
}

TEST (LevelScaler, CurvesAutomationAndChanges)
{
    auto s = defaultLevelScaler();
    s.properties[0].multiply = 6144;
    LevelScaler p (s);
    p.activity.enabled = 1;
    Rig rig (p);
    auto out = rig.run ({ startOf (60, 0, 0.8f) });
    ASSERT_EQ (out.size(), 1u);
    EXPECT_NEAR (out[0].velocity, 0.6f, 1e-6);
    EXPECT_EQ (p.activity.writeIndex.load(), 5u);

    p.setParameter (1, 0.75f); // multiply back to 8192
    p.setParameter (36, 0.5f);
    p.setParameter (0, NAN);
    out = rig.run();
    EXPECT_EQ (describe (out), "c60:0=1@0");
    EXPECT_NEAR (out[0].value, 0.8f, 1e-6);
    EXPECT_TRUE (rig.run().empty());

    auto change = startOf (60, 12);
    change.type = typeChange;
    change.property = finePitchProperty;
    change.value = 100.0f;
    EXPECT_EQ (describe (rig.run ({ change })), "c60:1=100@12");
    EXPECT_TRUE (rig.run ({ change }).empty());

    // An adopted update replaces the automated values.
    ASSERT_TRUE (p.update (encodeLevelScaler (s)));
    EXPECT_EQ (describe (rig.run()), "c60:0=1@0");
    EXPECT_NEAR (rig.out.events[0].value, 0.6f, 1e-6);
}

TEST (LevelScaler, DefaultsPassAndTheVoiceLimitHolds)
{
    LevelScaler p (defaultLevelScaler());
    p.activity.enabled = 1;
    Rig rig (p);
    std::vector<VoiceEvent> in;
    for (int i = 0; i < 257; ++i)
        in.push_back (startOf (i % 128, 0, 0.3f, i / 128));
    const auto out = rig.run (in);
    ASSERT_EQ (out.size(), 256u);
    EXPECT_FLOAT_EQ (out[100].velocity, 0.3f);
    EXPECT_TRUE (rig.run ({ releaseOf (0, 0, 2) }).empty()); // the 257th start was ignored

    const auto released = rig.run ({ releaseOf (5) });
    ASSERT_EQ (released.size(), 1u);
    EXPECT_FLOAT_EQ (released[0].releaseVelocity, 0.25f);
    EventBuffer all;
    p.releaseAll (all);
    EXPECT_EQ (all.count, 255);
    EXPECT_FALSE (p.hasActiveVoices());

    p.setParameter (5, 1.0f);
    LevelScaler q (defaultLevelScaler());
    q.setParameter (5, 1.0f);
}

TEST (ActivityRing, DropsWhileFullOrOff)
{
    ActivityRing ring;
    ring.write (1, 0, 0);
    EXPECT_EQ (ring.writeIndex.load(), 0u);
    ring.enabled = 1;
    for (int i = 0; i < 300; ++i)
        ring.write (1, (float) i, 0);
    EXPECT_EQ (ring.writeIndex.load(), 256u);
    int seen = 0;
    float lastX = -1;
    ring.drain ([&] (const ActivityRing::Entry& e) { ++seen, lastX = e.x; });
    EXPECT_EQ (seen, 256);
    EXPECT_EQ (lastX, 255.0f);
    ring.write (1, 7, 0);
    EXPECT_EQ (ring.writeIndex.load(), 257u);
}
} // namespace
} // namespace kelv::nfx

namespace kelv::nfx
{
namespace
{
MapCurve stepAt (double x, double below, double above)
{
    MapCurve c;
    c.points = { { 0.0, below }, { x, below }, { x + 1e-6, above }, { 1.0, above } };
    c.points[3].hold = 2;
    return c;
}

TEST (MapCurve, ValuesSegmentsAndKeyRanges)
{
    MapCurve c;
    EXPECT_EQ (c.valueAt (0.3), 0.0);
    c.points = { { 0.2, 0.1 }, { 0.6, 0.9 }, { 0.8, 0.3 } };
    EXPECT_DOUBLE_EQ (c.valueAt (0.1), 0.1);
    EXPECT_DOUBLE_EQ (c.valueAt (0.4), 0.5);
    EXPECT_DOUBLE_EQ (c.valueAt (0.9), 0.3);
    c.points[1].tension = 1.0f; // t^(1/8)
    EXPECT_NEAR (c.valueAt (0.4), 0.1 + 0.8 * std::pow (0.5, 0.125), 1e-12);
    c.points[2].hold = 2;
    EXPECT_DOUBLE_EQ (c.valueAt (0.7), 0.9);
    EXPECT_TRUE (MapCurve::constant (0.5).isConstant (0.5));

    MapCurve keys;
    setKeyWindow (keys, 60.0 / 132.0, 72.0 / 132.0);
    EXPECT_EQ (keys.valueAt (59.0 / 132.0), 0.0);
    EXPECT_EQ (keys.valueAt (60.0 / 132.0), 1.0);
    EXPECT_EQ (keys.valueAt (71.0 / 132.0), 1.0);
    EXPECT_EQ (keys.valueAt (72.0 / 132.0), 0.0);
    setKeyWindow (keys, -1.0, 2.0);
    EXPECT_TRUE (keys.isConstant (1.0));
}

TEST (KeyboardSplitter, ZonesByKeyAndVelocity)
{
    KeyboardSplitter defaults (defaultKeyboardSplitter());
    Rig plain (defaults);
    auto out = plain.run ({ startOf (30, 0, 0.3f), startOf (90, 4, 0.9f) });
    EXPECT_EQ (describe (out), "s30@0 s90@4");
    EXPECT_NEAR (out[0].velocity, 0.3f, 1e-6);

    auto s = defaultKeyboardSplitter();
    s.zones[0].keys = stepAt (60.0 / 132.0 - 1e-6, 1.0, 0.0);
    s.zones[1].keys = stepAt (60.0 / 132.0 - 1e-6, 0.0, 1.0);
    s.zones[1].transpose = 48;
    s.zones[2].keys = MapCurve::constant (1.0);
    s.zones[2].velocity = MapCurve::constant (0.5);
    s.zones[2].absolute = true;
    KeyboardSplitter p (s);
    Rig rig (p);
    out = rig.run ({ startOf (59, 0, 0.6f), startOf (61, 1, 0.6f), startOf (100, 2, 0.2f) });
    EXPECT_EQ (describe (out), "s59@0 s59@0>2 s109@1>1 s61@1>2 s100@2>2"); // 148 is skipped
    const float absolute = (float) (std::log (10.0 * (std::pow (11.0, 0.5) - 1.0) / 10.0 + 1.0) / std::log (11.0) / 1.28);
    EXPECT_NEAR (out[0].velocity, 0.6f, 1e-6);
    EXPECT_NEAR (out[1].velocity, absolute, 1e-6);
    EXPECT_NEAR (out[4].velocity, absolute, 1e-6);
    EXPECT_EQ (describe (rig.run ({ releaseOf (61, 7) })), "r109@7>1 r61@7>2");

    auto none = defaultKeyboardSplitter();
    none.zones[0].keys = MapCurve::constant (0.0);
    KeyboardSplitter swallowing (none);
    Rig quiet (swallowing);
    EXPECT_TRUE (quiet.run ({ startOf (60) }).empty());
}

TEST (KeyboardSplitter, RandomZonesPickOneByWeight)
{
    auto s = defaultKeyboardSplitter();
    s.zones[0].keys = MapCurve::constant (0.0);
    s.zones[1].keys = MapCurve::constant (0.5);
    s.zones[1].random = true;
    s.zones[2].keys = MapCurve::constant (1.0);
    s.zones[2].random = true;
    KeyboardSplitter p (s);
    Rig rig (p);
    int second = 0;
    constexpr int notes = 4000;
    for (int i = 0; i < notes; ++i)
    {
        const auto out = rig.run ({ startOf (60, 0, 0.5f), releaseOf (60) });
        ASSERT_EQ (out.size(), 2u);
        EXPECT_NEAR (out[0].velocity, 0.5f, 1e-6);
        second += out[0].output == 2 ? 1 : 0;
    }
    const double w = (std::pow (11.0, 0.5) - 1.0) / 10.0;
    EXPECT_NEAR ((double) second / notes, 1.0 / (w + 1.0), 0.03);

    // Random zones all at 0 for a key: the note goes to zone 1 at full weight.
    auto fallback = defaultKeyboardSplitter();
    fallback.zones[1].keys = stepAt (0.9, 1.0, 0.0);
    fallback.zones[1].random = true;
    fallback.zones[0].keys = MapCurve::constant (0.3);
    KeyboardSplitter q (fallback);
    Rig fb (q);
    const auto out = fb.run ({ startOf (127, 0, 0.78125f) });
    EXPECT_EQ (describe (out), "s127@0");
    EXPECT_NEAR (out[0].velocity, 0.78125f, 1e-5);
}

TEST (KeyboardSplitter, CaptureRecordsKeysInsteadOfPlaying)
{
    KeyboardSplitter p (defaultKeyboardSplitter());
    Rig rig (p);
    rig.run ({ startOf (40) });
    p.activity.capture = 1;
    EXPECT_EQ (describe (rig.run ({ startOf (50, 0, 0.25f), releaseOf (40, 3) })), "r40@3");
    EXPECT_EQ (p.activity.writeIndex.load(), 1u);
    EXPECT_EQ (p.activity.entries[0].x, 50.0f);
    EXPECT_EQ (p.activity.entries[0].y, 0.25f);
}
} // namespace
} // namespace kelv::nfx
