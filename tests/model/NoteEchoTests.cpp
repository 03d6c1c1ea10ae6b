#include "model/NoteEcho.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kelv;

namespace
{
struct EchoRun
{
    std::unique_ptr<EchoState> state = std::make_unique<EchoState>();
    std::vector<RenderEvent> out = std::vector<RenderEvent> (EchoState::maxOutput);
    std::vector<float> factors = std::vector<float> (EchoState::maxOutput);

    /** One block of 1 tick a sample; returns (absolute tick, event, factor). */
    std::vector<std::tuple<double, RenderEvent, float>> block (const std::vector<RenderEvent>& in, double start,
                                                                int samples, const EchoSettings& settings)
    {
        int count = 0;
        processNoteEcho (*state, 0, in.data(), (int) in.size(), start, 1.0, samples, settings, out.data(),
                         factors.data(), count);
        std::vector<std::tuple<double, RenderEvent, float>> r;
        for (int i = 0; i < count; ++i)
            r.emplace_back (start + out[(size_t) i].offset, out[(size_t) i], factors[(size_t) i]);
        return r;
    }
};

RenderEvent noteOn (int offset, int key = 60)
{
    RenderEvent e;
    e.offset = offset;
    e.key = key;
    e.velocity = 0.8f;
    return e;
}
} // namespace

TEST (NoteEcho, RepetitionsAcrossBlocks)
{
    EchoSettings s;
    s.feed = 0.5f;
    s.echoes = 3;
    s.time = 0.25f;
    EchoRun run;
    std::vector<std::tuple<double, RenderEvent, float>> all;
    for (int b = 0; b < 8; ++b)
    {
        std::vector<RenderEvent> in;
        if (b == 0)
            in.push_back (noteOn (0));
        auto r = run.block (in, b * 128.0, 128, s);
        all.insert (all.end(), r.begin(), r.end());
    }
    ASSERT_EQ (all.size(), 4u);
    const double ticks[] = { 0, 240, 480, 720 };
    const float factors[] = { 1.0f, 0.5f, 0.25f, 0.125f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (std::get<0> (all[(size_t) i]), ticks[i]);
        EXPECT_EQ (std::get<2> (all[(size_t) i]), factors[i]);
    }
    EXPECT_EQ (std::get<1> (all[1]).noGlide, 1);
}

TEST (NoteEcho, FatModePitchPanAndRelease)
{
    EchoSettings s;
    s.feed = 0.5f;
    s.echoes = 3;
    s.time = 0.25f;
    s.fatMode = true;
    s.pitch = 150.0f;
    EchoRun run;
    auto r = run.block ({ noteOn (0) }, 0.0, 1000, s);
    ASSERT_EQ (r.size(), 7u);
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_EQ (std::get<2> (r[i]), 0.5f);
    // first up repetition: +1 semitone and +50 cents; first down repetition: -1 semitone, -50 cents
    int ups = 0;
    for (auto& [tick, e, f] : r)
        if (tick == 240.0)
        {
            if (e.key == 61)
            {
                EXPECT_FLOAT_EQ (e.finePitch, 50.0f);
                ++ups;
            }
            else
            {
                EXPECT_EQ (e.key, 59);
                EXPECT_FLOAT_EQ (e.finePitch, -50.0f);
            }
        }
    EXPECT_EQ (ups, 1);

    // the note-off releases each repetition as long after it as it started after the note-on
    RenderEvent off = noteOn (0);
    off.kind = RenderEvent::noteOff;
    auto rel = run.block ({ off }, 1000.0, 1000, s);
    ASSERT_EQ (rel.size(), 7u);
    EXPECT_EQ (std::get<0> (rel[1]), 1240.0);
    EXPECT_EQ (std::get<1> (rel[1]).kind, RenderEvent::noteOff);
    EXPECT_EQ (std::get<0> (rel[6]), 1720.0);

    RenderEvent stray = noteOn (5, 70);
    stray.kind = RenderEvent::noteOff;
    auto none = run.block ({ stray }, 2000.0, 100, s);
    EXPECT_EQ (none.size(), 1u);
}

TEST (NoteEcho, PingPongClampAndLimits)
{
    EchoSettings s;
    s.feed = 1.0f;
    s.echoes = 3;
    s.time = 0.25f;
    s.pingPong = true;
    s.pan = 0.75f;
    s.pitch = 300.0f;
    EchoRun run;
    auto r = run.block ({ noteOn (0, 126) }, 0.0, 1000, s);
    ASSERT_EQ (r.size(), 4u);
    EXPECT_FLOAT_EQ (std::get<1> (r[1]).pan, 0.75f);
    EXPECT_FLOAT_EQ (std::get<1> (r[2]).pan, 0.5f);
    EXPECT_FLOAT_EQ (std::get<1> (r[3]).pan, -0.25f);
    EXPECT_EQ (std::get<1> (r[1]).key, 127);

    s.echoes = 40;
    EchoRun many;
    EXPECT_EQ (many.block ({ noteOn (0) }, 0.0, 100000, s).size(), 17u);

    // a repetition due exactly at the next input event comes out before it
    s.echoes = 1;
    EchoRun tie;
    auto t = tie.block ({ noteOn (0), noteOn (240, 50) }, 0.0, 1000, s);
    ASSERT_EQ (t.size(), 4u);
    EXPECT_EQ (std::get<1> (t[1]).key, 63); // the repetition, three semitones up
    EXPECT_EQ (std::get<1> (t[2]).key, 50);

    // a stored pitch far out of range or not a number keeps every key playable
    for (const float pitch : { 1.0e30f, -1.0e30f, NAN, INFINITY })
    {
        s.pitch = pitch;
        s.echoes = 2;
        EchoRun wild;
        for (auto& [tick, e, factor] : wild.block ({ noteOn (0) }, 0.0, 1000, s))
        {
            EXPECT_GE (e.key, 0);
            EXPECT_LE (e.key, 127);
        }
    }
}

TEST (NoteTracking, KeyAndVelocity)
{
    MiscSettings m;
    m.keyTracking.mid = 60;
    m.keyTracking.pan = 0.5f;
    EXPECT_FLOAT_EQ (trackedPan (m, 84, 100.0f / 128.0f, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ (trackedPan (m, 36, 100.0f / 128.0f, 0.0f), -0.25f);

    MiscSettings v;
    v.velocityTracking.pan = 1.0f;
    EXPECT_FLOAT_EQ (trackedPan (v, 60, 100.0f / 128.0f, 0.1f), 0.1f);
    EXPECT_GT (trackedPan (v, 60, 1.0f, 0.0f), 0.0f);

    MiscSettings x;
    x.keyTracking.modX = 1.0f;
    auto mod = trackedMod (x, 84, 0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ (mod.first, 0.75f);
    EXPECT_FLOAT_EQ (mod.second, 0.5f);
}

TEST (DrLaws, TimeKnobAndChords)
{
    EXPECT_DOUBLE_EQ (drEnvelopeTime (1024), 0.25);
    EXPECT_EQ (drEnvelopeKnob (0.25), 1024);
    EXPECT_EQ (drEnvelopeTime (0), 0.0);
    EXPECT_NEAR (drEnvelopeTime (1445), 0.997, 0.001);
    EXPECT_EQ (drEnvelopeKnob (-1.0), 0);

    const std::string table = "None,x\nMajor,x,4,3\nBad,x,4,y\nRoot,x\n";
    EXPECT_EQ (drChordIntervals (table, 1), (std::vector<int> { 0, 4, 7 }));
    EXPECT_TRUE (drChordIntervals (table, 0).empty());
    EXPECT_TRUE (drChordIntervals (table, 2).empty());
    EXPECT_TRUE (drChordIntervals (table, 3).empty());
    EXPECT_TRUE (drChordIntervals (table, 9).empty());
}
