// Vizo Fildor's modulation, unit chain, engine and effect, measured on rendered signals from
// states the tests build themselves.

#include "ClassicFxChecks.h"

#include "fx/drmap/DrEffectConversion.h"
#include "fx/vizofildor/FildorEngine.h"
#include "fx/vizofildor/FildorModulation.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::fildor;

namespace
{
using Bytes = std::vector<std::uint8_t>;

Curve flatCurve (float value)
{
    Curve c;
    c.points = { { 0.0f, value, 0.0f, 0 } };
    return c;
}

/** A state whose units are all off and whose modulation leaves every target at rest. */
State quietState()
{
    State s;
    s.global = { 128, 128, 128, 4096, 8192, 1, 512, 512 };
    s.oversampling = 0;
    for (auto& u : s.units)
    {
        u.param = { 0, 128, 0, 128, 0, 0, 128, 0, 0, 128, 128, 0 };
        for (int k = 0; k < 8; ++k)
        {
            auto& a = u.articulators[(size_t) k];
            const bool additive = k == 0 || k == 2 || k == 3;
            a.base = additive ? 0.0f : 1.0f;
            a.mapX = a.mapY = a.mapFollower = flatCurve (additive ? 0.5f : 1.0f);
        }
    }
    return s;
}

/** Unit 0 alone with a filter of the type, cutoff and resonance given (DR units of 0..256). */
State oneUnit (int type, int stages, int cutoff, int resonance)
{
    auto s = quietState();
    auto& u = s.units[0];
    u.enabled = true;
    u.filterType = type;
    u.stages = stages;
    u.param[1] = cutoff;
    u.param[2] = resonance;
    return s;
}

/** The DR bytes of a state (version 12, curves of format 1). */
Bytes toBytes (const State& s)
{
    Bytes b;
    auto put = [&b] (auto v) {
        std::uint8_t raw[sizeof (v)];
        std::memcpy (raw, &v, sizeof (v));
        b.insert (b.end(), raw, raw + sizeof (v));
    };
    auto curve = [&] (const Curve& c) {
        put (c.kind == 6 ? 0 : c.kind);
        put ((std::int32_t) (1));
        put ((std::int32_t) c.points.size());
        for (const auto& p : c.points)
        {
            put (p.length), put (p.value), put (p.tension);
            put (p.shape), put ((std::uint8_t) (0)), put ((std::uint8_t) (0)), put ((std::uint8_t) (0));
        }
        put (c.flags), put (c.enabled), put (c.spare), put (c.loopStart), put (c.loopEnd);
    };
    for (auto g : s.global)
        put (g);
    b.insert (b.end(), 8, 0);
    put (s.soloUnit), put (s.controlRate), put (s.oversampling);
    put ((std::uint8_t) (s.smoothXY)), put ((std::uint8_t) (s.dcFilter)), put ((std::uint8_t) (s.keepPosition));
    b.insert (b.end(), 2, 0);
    put ((std::uint8_t) s.followerSource);
    b.insert (b.end(), 4, 0);
    put ((std::uint8_t) (0)); // an empty name
    for (const auto& u : s.units)
    {
        for (auto p : u.param)
            put (p);
        put (u.stages), put (u.filterType);
        put ((std::uint8_t) (u.variant)), put ((std::uint8_t) (u.enabled)), put ((std::uint8_t) (u.shaperOn));
        curve (u.shaperCurve);
        put ((std::uint8_t) u.shaperBipolar);
        for (const auto& a : u.articulators)
        {
            b.insert (b.end(), 4, 0);
            put (a.base), put (a.depth), put (a.spare);
            curve (a.patterns[0]);
            for (int i = 1; i <= 10; ++i)
            {
                b.insert (b.end(), 16, 0);
                curve (i < 10 ? a.patterns[(size_t) i] : a.lfoCurve);
            }
            put (a.lfoSpeed), put (a.lfoTension), put (a.lfoSkew), put (a.lfoPulse);
            curve (a.mapX), curve (a.mapY), curve (a.mapFollower);
        }
    }
    put ((std::uint8_t) (s.interpolateShaper));

    uLongf size = compressBound ((uLong) b.size());
    Bytes out (4 + size);
    const std::int32_t version = 12;
    std::memcpy (out.data(), &version, 4);
    compress2 (out.data() + 4, &size, b.data(), (uLong) b.size(), 6);
    out.resize (4 + size);
    return out;
}

/** Renders through an effect in blocks while the song position runs on, as the renderer does. */
Stereo renderPlaying (const EffectSlot& slot, Stereo s, double rate, int block, double tempo = 120.0)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    for (size_t start = 0; start < s.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, s.size() - start);
        fx->setPosition ((double) start * tempo / 60.0 * 960.0 / rate);
        fx->process (s.left.data() + start, s.right.data() + start, n, slot.params.data(), tempo);
    }
    return s;
}

/** Any split of a playing song into blocks gives the same output. */
void expectSameWhilePlaying (const EffectSlot& slot, const Stereo& input)
{
    for (double rate : classicRates)
    {
        const auto whole = renderPlaying (slot, input, rate, (int) input.size());
        for (int block : classicBlocks)
        {
            const auto split = renderPlaying (slot, input, rate, block);
            float worst = 0.0f;
            for (size_t i = 0; i < input.size(); ++i)
                worst = std::max ({ worst, std::abs (split.left[i] - whole.left[i]), std::abs (split.right[i] - whole.right[i]) });
            EXPECT_LE (worst, 1e-6f) << "rate " << rate << " block " << block;
        }
    }
}

/** Renders interleaved through an engine in blocks. */
Stereo renderEngine (Engine& engine, Stereo s, int block = 256)
{
    std::vector<float> frames (2 * (size_t) block);
    for (size_t start = 0; start < s.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, s.size() - start);
        for (int i = 0; i < n; ++i)
        {
            frames[(size_t) (2 * i)] = s.left[start + (size_t) i];
            frames[(size_t) (2 * i + 1)] = s.right[start + (size_t) i];
        }
        engine.process (frames.data(), n);
        for (int i = 0; i < n; ++i)
        {
            s.left[start + (size_t) i] = frames[(size_t) (2 * i)];
            s.right[start + (size_t) i] = frames[(size_t) (2 * i + 1)];
        }
    }
    return s;
}

double engineGainAt (const State& state, double hz, double rate)
{
    Engine engine (std::make_shared<State> (state));
    engine.setSampleRate ((int) rate);
    const auto out = renderEngine (engine, sine (hz, rate, (size_t) (rate * 0.4), 0.25f));
    const size_t from = out.size() / 2;
    return db (toneLevel (out.left, hz, rate, from, out.size()) / 0.25);
}
} // namespace

TEST (VizoFildorModulation, CurveSegmentsAndLoops)
{
    // Tension 0 makes a straight line of the shapes that bend by tension; shape 2 holds.
    for (std::uint8_t shape : { 0, 1, 7, 8, 9, 11, 12 })
    {
        Curve c;
        c.enabled = 1;
        c.points = { { 0.0f, 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, 0.0f, shape } };
        const auto built = buildCurve (c, 0.0, false);
        for (float x : { 0.1f, 0.5f, 0.9f })
            EXPECT_FLOAT_EQ (segmentShape (built, 1, x), x) << (int) shape;
    }
    Curve held;
    held.enabled = 1;
    held.points = { { 0.0f, 0.2f, 0.0f, 0 }, { 4.0f, 0.8f, 0.0f, 2 } };
    const auto step = buildCurve (held, 0.0, false);
    CurvePlayer p;
    p.start (step, 0.0);
    p.advance (step, 3.9);
    EXPECT_FLOAT_EQ (p.value, 0.2f) << "holds its start value";
    p.advance (step, 0.2);
    EXPECT_FLOAT_EQ (p.value, 0.8f);
    EXPECT_TRUE (p.finished);

    // A loop from point 1 to point 2 repeats; a loop end alone sustains.
    Curve looped;
    looped.enabled = 1;
    looped.points = { { 0.0f, 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, 0.0f, 0 }, { 1.0f, 0.0f, 0.0f, 0 }, { 1.0f, 0.5f, 0.0f, 0 } };
    looped.loopStart = 0;
    looped.loopEnd = 2;
    auto built = buildCurve (looped, 0.0, false);
    p.start (built, 0.0);
    for (int i = 0; i < 40; ++i)
        p.advance (built, 0.25);
    EXPECT_FALSE (p.finished);
    EXPECT_FLOAT_EQ (p.value, 0.0f) << "back at the loop end after whole loops";
    p.advance (built, 0.5);
    EXPECT_FLOAT_EQ (p.value, 0.5f) << "half way up the loop's first segment";
    p.start (built, 10.5);
    EXPECT_FLOAT_EQ (p.value, 0.5f) << "a start inside the song folds into the loop";
    looped.loopStart = -1;
    built = buildCurve (looped, 0.0, false);
    p.start (built, 0.0);
    p.advance (built, 10.0);
    EXPECT_FLOAT_EQ (p.value, 0.0f) << "sustains at the loop end";
    EXPECT_FALSE (p.finished);
}

TEST (VizoFildorModulation, LfoTriangleAndNeutralMappings)
{
    const auto tri = makeLfoShape (0, 0, 0, false);
    EXPECT_FLOAT_EQ (tri.valueAt (0), 1.0f);
    EXPECT_NEAR (tri.valueAt (0x80000000u), -1.0f, 1e-6f);
    EXPECT_NEAR (tri.valueAt (tri.midRise), 0.0f, 1e-6f);
    EXPECT_NEAR ((double) tri.midRise / 4294967296.0, 0.75, 1e-6);
    EXPECT_NEAR (tri.valueAt (0x40000000u), 0.0f, 1e-6f);

    Articulator a;
    a.mapX = flatCurve (1.0f);
    a.mapY = flatCurve (0.5f);
    a.mapFollower = flatCurve (0.5f);
    Modulator volume, pan;
    setupModulator (volume, a, 1, 1);
    setupModulator (pan, a, 0, 1);
    EXPECT_TRUE (volume.tableX.empty());
    EXPECT_FALSE (volume.tableY.empty()) << "0.5 is not neutral for a multiplying target";
    EXPECT_TRUE (pan.tableY.empty());
    EXPECT_FALSE (pan.tableX.empty());

    // A frozen LFO stays at its start phase; a running one moves.
    a.lfoCurve = flatCurve (1.0f);
    a.lfoCurve.enabled = 1;
    a.lfoSpeed = 40000;
    for (std::uint32_t flags : { 0u, 8u })
    {
        a.lfoCurve.flags = flags;
        Modulator m;
        setupModulator (m, a, 0, 1);
        m.tableX.clear();
        updateTimeBase (m, a, 0.01, 0.005);
        syncModulator (m, -1.0, true);
        const auto before = m.lfoPhase;
        for (int i = 0; i < 5; ++i)
            stepModulator (m, 0, 0, 0);
        if (flags == 8u)
            EXPECT_EQ (m.lfoPhase, before);
        else
            EXPECT_NE (m.lfoPhase, before);
    }
}

TEST (VizoFildorEngine, RateSetup)
{
    auto s = oneUnit (3, 1, 128, 109);
    s.oversampling = 1;
    Engine engine (std::make_shared<State> (s));
    engine.setSampleRate (48000);
    EXPECT_EQ (engine.controlBlockLength(), 140);
    EXPECT_EQ (engine.silenceHoldFrames(), 19200);
    EXPECT_EQ (engine.oversamplingPower(), 1);
    s.oversampling = 3;
    Engine fine (std::make_shared<State> (s));
    fine.setHighQuality (true);
    EXPECT_EQ (fine.oversamplingPower(), 4);
}

TEST (VizoFildorEngine, LowPassUnitCutsAboveItsCorner)
{
    // Cutoff 128/256 puts the corner at (1501^0.5 - 1) x 0.000664667 + 0.003 of 44.1 kHz, about
    // 1239 Hz; resonance 109/256 gives Q 0.71.
    const double corner = (std::exp (std::log (1501.0) * 0.5) - 1.0) * 0.0006646666442975402 * 44100.0 + 0.003 * 44100.0;
    for (int oversampling : { 0, 1 })
        for (double rate : classicRates)
        {
            auto s = oneUnit (3, 1, 128, 109);
            s.oversampling = oversampling;
            EXPECT_NEAR (engineGainAt (s, 100.0, rate), 0.0, 0.3) << rate;
            EXPECT_NEAR (engineGainAt (s, corner, rate), -3.0, 0.8) << rate;
            EXPECT_LT (engineGainAt (s, corner * 8.0, rate), -30.0) << rate;
        }
}

TEST (VizoFildorEngine, FilterTypesStayFiniteAndShape)
{
    // Every type and stage layout on noise: finite output, and the high-pass types keep highs over lows.
    const double rate = 48000.0;
    for (int type = 0; type < 12; ++type)
        for (int stages : { 1, 2, 3, 4, 5 })
        {
            auto s = oneUnit (type, stages, 140, 200);
            s.units[0].variant = stages % 2 == 0;
            s.units[0].param[3] = 100;
            Engine engine (std::make_shared<State> (s));
            engine.setSampleRate ((int) rate);
            const auto out = renderEngine (engine, noise (9600, 3, 0.5f));
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << "type " << type << " stages " << stages;
        }
    auto high = oneUnit (6, 2, 128, 109);
    EXPECT_LT (engineGainAt (high, 100.0, rate), engineGainAt (high, 8000.0, rate) - 20.0);
    auto svf = oneUnit (0, 1, 128, 0);
    EXPECT_NEAR (engineGainAt (svf, 100.0, rate), 0.0, 0.5) << "state-variable low output at unity";
}

TEST (VizoFildorEngine, NoLatencyWithoutOversampling)
{
    // A unit without filter stages at unity: an impulse comes out at the same sample, as the
    // reported latency of 0 says.
    for (double rate : classicRates)
    {
        Engine engine (std::make_shared<State> (oneUnit (0, 0, 128, 0)));
        engine.setSampleRate ((int) rate);
        renderEngine (engine, sine (300.0, rate, 4096, 0.1f)); // let the level glides settle
        const auto out = renderEngine (engine, impulse (256, 0.5f, 0.25f, 10));
        EXPECT_EQ (onset (out.left, 0, 1e-6f), (size_t) 10) << rate;
        EXPECT_NEAR (out.left[10], 0.5f, 1e-6f);
        EXPECT_NEAR (out.right[10], 0.25f, 1e-6f);
    }
}

TEST (VizoFildorEngine, PanAndSoloAndChain)
{
    const double rate = 44100.0;
    auto s = oneUnit (0, 0, 128, 0); // no filter stage: the input passes to the output stage
    s.units[0].param[8] = -128;
    Engine engine (std::make_shared<State> (s));
    engine.setSampleRate ((int) rate);
    auto in = sine (500.0, rate, 8820, 0.25f);
    std::fill (in.right.begin(), in.right.end(), 0.0f);
    const auto out = renderEngine (engine, in);
    EXPECT_NEAR (toneLevel (out.left, 500.0, rate, 4410, 8820), 0.25 / std::sqrt (2.0), 1e-3) << "pan -1 folds both sides left";
    EXPECT_LT (peak (out.right, 4410), 1e-6);

    // A second unit fed only by its predecessor's signal, and solo silencing the others.
    auto chain = oneUnit (0, 0, 128, 0);
    chain.units[0].param[11] = 128; // next-unit level 1
    chain.units[1] = chain.units[0];
    chain.units[1].param[10] = 0; // no input of its own
    auto loud = engineGainAt (chain, 500.0, rate);
    EXPECT_NEAR (loud, 20.0 * std::log10 (2.0), 0.1) << "both units sound";
    chain.soloUnit = 1;
    EXPECT_NEAR (engineGainAt (chain, 500.0, rate), 0.0, 0.1) << "only the chained unit";
    chain.units[0].enabled = false;
    EXPECT_LT (engineGainAt (chain, 500.0, rate), -100.0) << "a disabled predecessor passes nothing on";
}

TEST (VizoFildorEngine, VolumeEnvelopeFollowsTheTransport)
{
    // A linear rise over one half-second time unit on the volume of pattern 1.
    const double rate = 48000.0;
    auto s = oneUnit (0, 0, 128, 0);
    auto& volume = s.units[0].articulators[1];
    volume.depth = 1.0f;
    volume.base = 0.0f;
    volume.patterns[0].enabled = 1;
    volume.patterns[0].points = { { 0.0f, 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, 0.0f, 0 } };
    volume.mapX = volume.mapY = volume.mapFollower = flatCurve (1.0f);
    volume.base = 1.0f;
    Engine engine (std::make_shared<State> (s));
    engine.setSampleRate ((int) rate);
    engine.setTransport (true, 0.0);
    auto out = renderEngine (engine, sine (1000.0, rate, (size_t) (rate * 0.8), 0.5f));
    auto level = [&] (double seconds) { return toneLevel (out.left, 1000.0, rate, (size_t) (seconds * rate), (size_t) (seconds * rate) + 480) / 0.5; };
    EXPECT_NEAR (level (0.125), 0.25, 0.03);
    EXPECT_NEAR (level (0.25), 0.5, 0.03);
    EXPECT_NEAR (level (0.7), 1.0, 0.02);
}

TEST (VizoFildor, EffectFromDrStateAndWithout)
{
    const double rate = 48000.0;
    const auto input = noise (6000, 5, 0.3f);
    const EffectMaker blank = [] { return createNativeEffect (EffectKind::vizoFildor); };
    const auto passed = renderFresh (blank, initEffectSlot (EffectKind::vizoFildor), input, rate, 256);
    EXPECT_EQ (passed.left, input.left) << "no state: the audio passes unchanged";

    const auto bytes = toBytes (oneUnit (3, 2, 100, 109));
    const auto slot = nativeSlotFromDrState ("Rurodi Vizo Fildor", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::vizoFildor));
    EXPECT_EQ (slot->state, bytes);
    const EffectMaker fromSlot = [&slot] { return createEffectForSlot (*slot); };
    const auto filtered = renderFresh (fromSlot, *slot, noise (9600, 5, 0.3f), rate, 256);
    EXPECT_LT (rms (filtered.left, 4800), rms (noise (9600, 5, 0.3f).left, 4800) * 0.5) << "the low-pass takes the highs of the noise";

    expectSameWhilePlaying (*slot, input);
    auto oversampled = oneUnit (11, 1, 150, 180);
    oversampled.oversampling = 2;
    oversampled.units[0].shaperOn = true;
    oversampled.units[0].param[7] = 64;
    oversampled.units[0].shaperCurve.points = { { 0.0f, 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, 0.5f, 0 } };
    auto driven = *slot;
    driven.state = toBytes (oversampled);
    expectSameWhilePlaying (driven, input);

    // A slot value that differs from the state reaches the engine: unit 1 volume at 0 silences it.
    auto muted = *slot;
    muted.params[12] = 0.0f;
    const EffectMaker fromMuted = [&muted] { return createEffectForSlot (muted); };
    const auto silent = renderFresh (fromMuted, muted, input, rate, 256);
    EXPECT_LT (peak (silent.left, 2000), 1e-4);
}

TEST (VizoFildor, SettingsFarOutOfRangeNeverLeaveInfinities)
{
    auto s = oneUnit (3, 1, 128, 109);
    s.units[0].param[9] = 100000; // the volume law overflows
    s.units[0].param[1] = -5000;
    auto slot = initEffectSlot (EffectKind::vizoFildor);
    slot.state = toBytes (s);
    const auto params = slotFromDrState (slot.state);
    ASSERT_TRUE (params.has_value());
    const auto out = renderPlaying (*params, noise (4096, 1, 0.5f), 48000.0, 256);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
}

TEST (VizoFildor, RandomStatesRunSafely)
{
    // Arbitrary settings, shapes, tensions and loop points: the engine builds and runs them.
    std::mt19937 random (7);
    auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
    auto real = [&random] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    auto curve = [&] {
        Curve c;
        c.enabled = pick (0, 1);
        c.flags = (std::uint32_t) pick (0, 15);
        c.loopStart = pick (-1, 6);
        c.loopEnd = pick (-1, 6);
        const int n = pick (0, 6);
        for (int i = 0; i < n; ++i)
            c.points.push_back ({ real (-0.5f, 2.0f), real (-0.5f, 1.5f), real (-1.2f, 1.2f), (std::uint8_t) pick (0, 14) });
        return c;
    };
    for (int round = 0; round < 40; ++round)
    {
        State s;
        s.oversampling = pick (-1, 5);
        s.controlRate = pick (0, 1);
        s.soloUnit = pick (-2, 8);
        s.followerSource = pick (0, 3);
        s.dcFilter = pick (0, 1) != 0;
        s.interpolateShaper = pick (0, 1) != 0;
        for (auto& g : s.global)
            g = pick (-200, 17000);
        s.global[5] = pick (1, 10);
        for (auto& u : s.units)
        {
            u.enabled = pick (0, 3) != 0;
            u.filterType = pick (-1, 13);
            u.stages = pick (-1, 7);
            u.variant = pick (0, 1) != 0;
            u.shaperOn = pick (0, 1) != 0;
            u.shaperBipolar = pick (0, 1);
            u.shaperCurve = curve();
            for (auto& p : u.param)
                p = pick (-300, 300);
            for (auto& a : u.articulators)
            {
                a.base = real (-1.0f, 2.0f);
                a.depth = real (-1.0f, 2.0f);
                for (auto& pattern : a.patterns)
                    pattern = curve();
                a.lfoCurve = curve();
                a.lfoSpeed = pick (0, 65536);
                a.lfoTension = pick (-128, 128);
                a.lfoSkew = pick (0, 256);
                a.lfoPulse = pick (-128, 128);
                a.mapX = curve(), a.mapY = curve(), a.mapFollower = curve();
            }
        }
        Engine engine (std::make_shared<State> (s));
        engine.setSampleRate (pick (0, 1) ? 44100 : 96000);
        engine.setTransport (true, real (0.0f, 100.0f));
        const auto out = renderEngine (engine, noise (2048, (unsigned) round, 0.5f), 512);
        engine.setParameter (5, pick (1, 10));
        engine.setParameter (8 + 44 * pick (0, 7) + pick (12, 43), pick (-100, 70000));
        renderEngine (engine, noise (1024, (unsigned) round, 0.5f), 300);
        EXPECT_EQ (out.size(), 2048u);
    }
}

TEST (VizoFildor, ProcessesWithoutAllocating)
{
    auto s = oneUnit (0, 3, 120, 150);
    s.oversampling = 2;
    s.dcFilter = true;
    s.units[0].shaperOn = true;
    s.units[0].shaperBipolar = 1;
    s.units[0].articulators[2].lfoCurve = flatCurve (1.0f);
    s.units[0].articulators[2].lfoCurve.enabled = 1;
    auto slot = initEffectSlot (EffectKind::vizoFildor);
    slot.state = toBytes (s);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto signal = noise (4096, 2, 0.5f);
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (size_t start = 0; start < signal.size(); start += 512)
    {
        fx->setPosition ((double) start);
        slot.params[9] = (float) start / 4096.0f;
        fx->process (signal.left.data() + start, signal.right.data() + start, 512, slot.params.data(), 128.0);
    }
    fx->reset();
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}
