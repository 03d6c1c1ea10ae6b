#include "instruments/nfx/Envelope.h"
#include "tests/instruments/nfx/NotePass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv::nfx
{
namespace
{
enum PartIndex { velocityPart = 0, pitchPart = 1, panPart = 2, modXPart = 3, modYPart = 4 };

/** Every curve off: the notes pass unchanged until a test switches a part on. */
EnvelopeSettings quiet()
{
    auto s = defaultEnvelope();
    for (auto& a : s.articulators)
        for (auto& p : a.properties)
        {
            p.curveA.kept[1] = 0;
            p.curveB.kept[1] = 0;
        }
    return s;
}

struct CurveMarks
{
    int sustain = -1, loop = -1, decay = -1;
    bool beats = false;
};

MapCurve curveOf (std::initializer_list<std::pair<double, double>> points, CurveMarks m = {})
{
    MapCurve c;
    for (auto [x, y] : points)
        c.points.push_back ({ x, y });
    c.kept = { m.beats ? 1 : 0, -1, m.decay, m.loop, m.sustain };
    return c;
}

/** Switches a part's envelope on with the given curve and levels (base, envelope). */
void setEnvelope (EnvelopeSettings& s, int a, int part, MapCurve c, float base, float level)
{
    auto& p = s.articulators[(size_t) a].properties[(size_t) part];
    p.curveA = std::move (c);
    p.levels[0] = base;
    p.levels[1] = level;
    p.afterA = { 128, 128, 0, 128 };
}

VoiceEvent startOf (int key, int id, float velocity = 0.5f, int colour = 0)
{
    VoiceEvent e;
    e.type = typeStart;
    e.key = key;
    e.velocity = velocity;
    e.colour = colour;
    e.voiceId = id;
    return e;
}

VoiceEvent releaseOf (int id, float releaseVelocity = 0.25f)
{
    VoiceEvent e;
    e.type = typeRelease;
    e.voiceId = id;
    e.releaseVelocity = releaseVelocity;
    return e;
}

struct Rig
{
    Rig (const EnvelopeSettings& s, int blockSamples = 441, double rate = 44100.0, double tempo = 120.0)
        : p (s), block (blockSamples), context { rate, tempo, 0.0, true }
    {
        p.setSampleRate (rate);
    }

    Envelope p;
    int block;
    ProcessContext context;
    EventBuffer out;
    int blocks = 0;

    std::vector<VoiceEvent> run (const std::vector<VoiceEvent>& in = {})
    {
        ++blocks;
        return test::passNotes (p, in, block, context, out);
    }

    /** Runs empty blocks until `seconds` of note time have passed (block ends), keeping the last value sent of a property. */
    float runUntil (double seconds, int property, float last)
    {
        while ((blocks) * (double) block / context.sampleRate < seconds - 1e-9)
            for (const auto& e : run())
                if (e.type == typeChange && e.property == property)
                    last = e.value;
        return last;
    }
};

const VoiceEvent* find (const std::vector<VoiceEvent>& events, int type)
{
    for (const auto& e : events)
        if (e.type == type)
            return &e;
    return nullptr;
}
} // namespace

TEST (EnvelopeProcessor, OffOrForeignColourPassesNotesAndDropsThemOnRelease)
{
    struct Case
    {
        bool enabled;
        int colour;
    };
    for (auto c : { Case { false, 0 }, Case { true, 5 } })
    {
        auto s = quiet();
        s.globals[0] = c.enabled ? 1 : 0;
        setEnvelope (s, 0, pitchPart, curveOf ({ { 0.0, 1.0 }, { 10.0, 1.0 } }), 1.0f, 1.0f);
        setEnvelope (s, 0, panPart, curveOf ({ { 0.0, 1.0 }, { 10.0, 1.0 } }), 1.0f, 1.0f);
        s.articulators[0].properties[pitchPart].curveA.kept[1] = -1;
        s.articulators[0].properties[panPart].curveA.kept[1] = -1;
        Rig rig (s);
        auto in = startOf (64, 7, 0.6f, c.colour);
        in.pan = -0.25f;
        in.finePitch = 30.0f;
        const auto started = rig.run ({ in });
        ASSERT_EQ (started.size(), 1u);
        EXPECT_EQ (started[0].voiceId, 1);
        EXPECT_EQ (started[0].key, 64);
        EXPECT_FLOAT_EQ (started[0].velocity, 0.6f);
        EXPECT_FLOAT_EQ (started[0].pan, -0.25f);
        EXPECT_FLOAT_EQ (started[0].finePitch, 30.0f);
        EXPECT_EQ (started[0].colour, c.colour);
        EXPECT_TRUE (rig.run().empty());
        const auto released = rig.run ({ releaseOf (7) });
        ASSERT_EQ (released.size(), 1u);
        EXPECT_EQ (released[0].type, typeRelease);
        EXPECT_EQ (released[0].voiceId, 1);
        EXPECT_FLOAT_EQ (released[0].releaseVelocity, 0.25f);
        EXPECT_FALSE (rig.p.hasActiveVoices());
    }
}

TEST (EnvelopeProcessor, KeyRangeCountsFromOneAndPitchStaysInRange)
{
    auto s = quiet();
    s.articulators[0].lowKey = 61;
    s.articulators[0].highKey = 72;
    // A flat envelope at its neutral level with level 0: only the base level moves the pitch.
    setEnvelope (s, 0, pitchPart, curveOf ({ { 0.0, 0.5 }, { 1.0, 0.9 } }), 0.75f, 0.0f);
    s.articulators[0].properties[pitchPart].curveA.kept[1] = -1;
    // Pan part with a far-off base level but neither curve on: changes nothing.
    s.articulators[0].properties[panPart].levels[0] = 1.0f;
    s.articulators[1].colour = 1;
    setEnvelope (s, 1, pitchPart, curveOf ({ { 0.0, 0.5 } }), 1.0f, 0.0f);
    s.articulators[1].properties[pitchPart].curveA.kept[1] = -1;

    struct Case
    {
        int key, colour;
        float fine;
    } cases[] = {
        { 59, 0, 0.0f }, { 60, 0, 1200.0f }, { 71, 0, 1200.0f }, { 72, 0, 0.0f },
        { 60, 1, 2400.0f }, { 110, 1, 1000.0f }, { 120, 1, 0.0f },
    };
    Rig rig (s);
    int id = 0;
    for (const auto& c : cases)
    {
        const auto out = rig.run ({ startOf (c.key, ++id, 0.5f, c.colour) });
        const auto* start = find (out, typeStart);
        ASSERT_NE (start, nullptr);
        EXPECT_FLOAT_EQ (start->finePitch, c.fine) << "key " << c.key << " colour " << c.colour;
        EXPECT_FLOAT_EQ (start->pan, 0.0f);
        EXPECT_FLOAT_EQ (start->velocity, 0.5f);
    }
}

TEST (EnvelopeProcessor, PanFollowsItsEnvelopeOverTimeAtAnyRateAndBlock)
{
    // Pan = e − 0.5 for a rise from 0.5 to 1 over one second (or one beat at 120 bpm: half a second).
    struct Case
    {
        double rate;
        int block;
        bool beats;
    } setups[] = { { 44100.0, 441, false }, { 48000.0, 64, false }, { 96000.0, 480, true } };
    const double times[] = { 0.0, 0.1, 0.25, 0.5, 0.8, 1.0, 2.0 };
    for (const auto& c : setups)
    {
        auto s = quiet();
        setEnvelope (s, 0, panPart, curveOf ({ { 0.0, 0.5 }, { 1.0, 1.0 } }, { .beats = c.beats }), 0.5f, 0.5f);
        s.articulators[0].properties[panPart].curveA.kept[1] = -1;
        Rig rig (s, c.block, c.rate);
        const auto first = rig.run ({ startOf (60, 1) });
        ASSERT_EQ (first.size(), 1u);
        rig.blocks = 0;
        float pan = first[0].pan;
        for (double t : times)
        {
            pan = rig.runUntil (t, panProperty, pan);
            const double elapsed = rig.blocks * (double) c.block / c.rate;
            const double expected = std::min (elapsed * (c.beats ? 2.0 : 1.0), 1.0) * 0.5 * 0.5 * 2.0;
            EXPECT_NEAR (pan, expected, 2e-4) << "rate " << c.rate << " block " << c.block << " t " << t;
        }
    }
}

TEST (EnvelopeProcessor, AttackDecayAndSustainStretchTheEnvelope)
{
    // Pan envelope 0.5 → 1 by the decay point at 1 s, → 0.75 by the sustain point at 2 s.
    struct Case
    {
        int attack, decay, sustain;
        double time, pan;
    } cases[] = {
        { 128, 128, 0, 0.5, 0.25 },   { 128, 128, 0, 3.0, 0.25 },  { 256, 128, 0, 1.0, 0.25 },
        { 256, 128, 0, 2.0, 0.5 },    { 64, 128, 0, 0.5, 0.5 },    { 128, 256, 0, 2.0, 0.375 },
        { 128, 128, 16, 3.0, 0.375 }, { 128, 128, -256, 3.0, -0.5 },
    };
    for (const auto& c : cases)
    {
        auto s = quiet();
        setEnvelope (s, 0, panPart, curveOf ({ { 0.0, 0.5 }, { 1.0, 1.0 }, { 2.0, 0.75 } }, { .sustain = 2, .decay = 1 }), 0.5f, 0.5f);
        auto& part = s.articulators[0].properties[panPart];
        part.curveA.kept[1] = -1;
        part.afterA = { c.attack, c.decay, c.sustain, 128 };
        Rig rig (s, 480, 48000.0);
        rig.run ({ startOf (60, 1) });
        rig.blocks = 0;
        EXPECT_NEAR (rig.runUntil (c.time, panProperty, 0.0f), c.pan, 2e-4)
            << "attack " << c.attack << " decay " << c.decay << " sustain " << c.sustain << " at " << c.time;
    }
}

TEST (EnvelopeProcessor, ReleaseRunsFromTheSustainPointThenTheVoiceGoes)
{
    auto s = quiet();
    // Up to 1 over half a second, held there, then down to 0.5 over one second after the release.
    setEnvelope (s, 0, modXPart, curveOf ({ { 0.0, 0.5 }, { 0.5, 1.0 }, { 1.5, 0.5 } }, { .sustain = 1 }), 0.5f, 0.5f);
    s.articulators[0].properties[modXPart].curveA.kept[1] = -1;
    Rig rig (s, 441);
    rig.run ({ startOf (60, 9) });
    rig.blocks = 0;
    float modX = 0.5f;
    modX = rig.runUntil (0.5, modXProperty, modX);
    EXPECT_NEAR (modX, 0.75f, 1e-4); // X = 0.5: mod X = X / 2 + 0.5
    modX = rig.runUntil (3.0, modXProperty, modX);
    EXPECT_NEAR (modX, 0.75f, 1e-4);

    const auto released = rig.run ({ releaseOf (9, 0.75f) });
    const auto* r = find (released, typeRelease);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->voiceId, 1);
    EXPECT_NEAR (r->modX, 0.75f, 1e-4);
    EXPECT_FLOAT_EQ (r->releaseVelocity, 0.75f);
    EXPECT_TRUE (rig.p.hasActiveVoices());

    rig.blocks = 0;
    const double marks[][2] = { { 0.25, 0.6875 }, { 0.5, 0.625 }, { 0.9, 0.525 } };
    for (const auto& m : marks)
    {
        modX = rig.runUntil (m[0], modXProperty, modX);
        EXPECT_NEAR (modX, m[1], 2e-4) << "release time " << m[0];
    }
    EXPECT_TRUE (rig.p.hasActiveVoices());
    rig.runUntil (1.1, modXProperty, modX);
    EXPECT_FALSE (rig.p.hasActiveVoices());
    // A second release of the same note sends nothing.
    EXPECT_TRUE (rig.run ({ releaseOf (9) }).empty());
}

TEST (EnvelopeProcessor, LoopRepeatsWhileHeldAndLongReleasesEndAfterThirtySeconds)
{
    auto s = quiet();
    // Loop 0..1 s while held (0.5 → 1 ramps), then a 100 s fall after the release.
    setEnvelope (s, 0, modYPart, curveOf ({ { 0.0, 0.5 }, { 1.0, 1.0 }, { 100.0, 0.5 } }, { .sustain = 1, .loop = 0 }), 0.5f, 0.5f);
    s.articulators[0].properties[modYPart].curveA.kept[1] = -1;
    Rig rig (s, 441);
    rig.run ({ startOf (60, 3) });
    rig.blocks = 0;
    float modY = 0.5f;
    const double held[][2] = { { 0.5, 0.625 }, { 1.5, 0.625 }, { 2.25, 0.5625 }, { 3.75, 0.6875 } };
    for (const auto& h : held)
    {
        modY = rig.runUntil (h[0], modYProperty, modY);
        EXPECT_NEAR (modY, h[1], 2e-4) << "held " << h[0];
    }
    rig.run ({ releaseOf (3) });
    rig.blocks = 0;
    rig.runUntil (29.9, modYProperty, modY);
    EXPECT_TRUE (rig.p.hasActiveVoices());
    rig.runUntil (30.1, modYProperty, modY);
    EXPECT_FALSE (rig.p.hasActiveVoices());
}

TEST (EnvelopeProcessor, VelocityScalesTheNoteLevel)
{
    auto s = quiet();
    // Gain 2 at once (e = 1), back to 1 (e = 0.5) from one second on; the note starts silent at e = 0.
    setEnvelope (s, 0, velocityPart, curveOf ({ { 0.0, 1.0 }, { 1.0, 1.0 }, { 1.001, 0.5 } }), 0.0f, 1.0f);
    s.articulators[0].properties[velocityPart].curveA.kept[1] = -1;
    setEnvelope (s, 1, velocityPart, curveOf ({ { 0.0, 0.0 }, { 1.0, 0.0 } }), 0.0f, 1.0f);
    s.articulators[1].colour = 2;
    s.articulators[1].properties[velocityPart].curveA.kept[1] = -1;
    // A still LFO (flat depth at its middle) leaves the level alone.
    auto& lfoPart = s.articulators[0].properties[velocityPart];
    lfoPart.curveB = curveOf ({ { 0.0, 0.5 }, { 1.0, 0.5 } });
    lfoPart.curveB.kept[1] = -1;
    lfoPart.levels[2] = 1.0f;

    Rig rig (s, 441);
    const auto out = rig.run ({ startOf (60, 1, 0.5f), startOf (62, 2, 0.5f, 2) });
    ASSERT_EQ (out.size(), 2u);
    EXPECT_NEAR (out[0].velocity, 0.68868f, 1e-4);
    EXPECT_FLOAT_EQ (out[1].velocity, 0.0f);
    rig.blocks = 0;
    const float later = rig.runUntil (1.5, velocityProperty, out[0].velocity);
    EXPECT_NEAR (later, 0.5f, 1e-4);
}

TEST (EnvelopeProcessor, PitchLfoSwingsAroundTheNote)
{
    auto s = quiet();
    auto& p = s.articulators[0].properties[pitchPart];
    p.levels = { 0.5f, 0.0f, 1.0f };
    p.curveB = curveOf ({ { 0.0, 1.0 }, { 1.0, 1.0 } });
    p.curveB.kept[1] = -1;
    p.afterB = { 40898, 0, 0, 0, 0 }; // half a cycle a second
    Rig rig (s, 64, 48000.0);
    rig.run ({ startOf (60, 1) });
    float lowest = 0.0f, highest = 0.0f;
    for (int b = 0; b < 48000 * 4 / 64; ++b)
        for (const auto& e : rig.run())
            if (e.type == typeChange && e.property == finePitchProperty)
            {
                lowest = std::min (lowest, e.value);
                highest = std::max (highest, e.value);
            }
    // Full depth and level: a swing of four octaves either way.
    EXPECT_GT (highest, 4700.0f);
    EXPECT_LT (lowest, -4700.0f);
    EXPECT_LE (highest, 4800.0f);
    EXPECT_GE (lowest, -4800.0f);
}

TEST (EnvelopeProcessor, HoldsAtMost256VoicesAndReleasesAll)
{
    auto s = quiet();
    setEnvelope (s, 0, panPart, curveOf ({ { 0.0, 0.5 }, { 1.0, 1.0 } }, { .sustain = 1 }), 0.5f, 0.5f);
    s.articulators[0].properties[panPart].curveA.kept[1] = -1;
    Rig rig (s);
    std::vector<VoiceEvent> many;
    for (int i = 0; i < 257; ++i)
        many.push_back (startOf (i % 120, i));
    EXPECT_EQ (rig.run (many).size(), 256u);
    EXPECT_EQ (find (rig.run ({ releaseOf (256) }), typeRelease), nullptr);
    const auto one = rig.run ({ releaseOf (3) });
    ASSERT_NE (find (one, typeRelease), nullptr);
    EventBuffer out;
    rig.p.releaseAll (out);
    EXPECT_EQ (out.count, 255);
    EXPECT_FALSE (rig.p.hasActiveVoices());
}

TEST (EnvelopeProcessor, FactoryAndUpdateUseTheEnvelope)
{
    auto s = quiet();
    auto made = createProcessor ({ envelope, 0, encodeEnvelope (s), 0 });
    EXPECT_EQ (made->kind(), envelope);
    auto* p = dynamic_cast<Envelope*> (made.get());
    ASSERT_NE (p, nullptr);
    EXPECT_FALSE (p->update ({ 1, 2 }));
    setEnvelope (s, 0, pitchPart, curveOf ({ { 0.0, 0.5 } }), 1.0f, 0.0f);
    s.articulators[0].properties[pitchPart].curveA.kept[1] = -1;
    ASSERT_TRUE (p->update (encodeEnvelope (s)));
    EventBuffer out;
    const auto in = startOf (60, 1);
    p->process (&in, 1, 64, {}, out);
    ASSERT_EQ (out.count, 1);
    EXPECT_FLOAT_EQ (out.events[0].finePitch, 2400.0f);
}

TEST (EnvelopeProcessor, CurveConversionStepsAndKeepsMarks)
{
    auto c = curveOf ({ { 0.0, 0.2 }, { 1.0, 0.8 }, { 2.0, 1.5 } }, { .sustain = 2, .loop = 0, .decay = 1 });
    c.points[1].tension = 0.5f;
    c.points[2].hold = 2;
    std::int32_t loop = -9;
    const auto a = articulatorFromCurve (c, loop);
    ASSERT_EQ (a.pointCount, 4);
    const float times[] = { 0.0f, 1.0f, 2.0f, 2.0f }, values[] = { 0.2f, 0.8f, 0.8f, 1.0f }, tensions[] = { -0.5f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (a.times[(size_t) i], times[i]) << i;
        EXPECT_FLOAT_EQ (a.values[(size_t) i], values[i]) << i;
        EXPECT_FLOAT_EQ (a.tensions[(size_t) i], tensions[i]) << i;
    }
    EXPECT_EQ (a.sustainPoint, 3);
    EXPECT_EQ (a.attackEndPoint, 1);
    EXPECT_EQ (loop, 0);

    MapCurve many;
    for (int i = 0; i < 80; ++i)
        many.points.push_back ({ (double) i, 0.5 });
    EXPECT_EQ (articulatorFromCurve (many, loop).pointCount, 64);
}
} // namespace kelv::nfx
