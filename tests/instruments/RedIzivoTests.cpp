// RedIzivo: the state's rows and their encodings, and the instrument measured on real renders.
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "instruments/RenderState.h"
#include "instruments/redizivo/RedIzivoInstrument.h"
#include "instruments/redizivo/RedIzivoState.h"
#include "model/ChannelDef.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kelv
{
namespace
{
using namespace test;
using namespace redizivo;

double valueOf (const std::vector<std::uint8_t>& b, int i)
{
    double v;
    std::memcpy (&v, b.data() + 8 * i, 8);
    return v;
}

void putValue (std::vector<std::uint8_t>& b, int i, double v) { std::memcpy (b.data() + 8 * i, &v, 8); }

void putVersion (std::vector<std::uint8_t>& b, std::uint32_t v) { std::memcpy (b.data() + 560, &v, 4); }

/** The default state with some rows changed. */
std::vector<std::uint8_t> stateWith (std::initializer_list<std::pair<int, int>> rows)
{
    auto s = defaultState();
    for (const auto& [row, value] : rows)
        EXPECT_TRUE (setStateRow (s, (unsigned) row, value));
    return s;
}

/** Row integer of a knob value in ms: attack rows are cubic, the others quadratic over 8000 ms. */
int attackRow (double ms) { return (int) std::ceil (std::cbrt (ms / 8000.0) * 65535.0); }
int timeRow (double ms) { return (int) std::ceil (std::sqrt (ms / 8000.0) * 65535.0); }

std::unique_ptr<RedIzivoInstrument> instrument (const std::vector<std::uint8_t>& state, double rate = 44100.0, float channelPitch = 0.0f)
{
    auto inst = std::make_unique<RedIzivoInstrument>();
    inst->prepare (rate);
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::redizivo;
    c.pluginState = state;
    c.samplerSettings.pitch = channelPitch;
    inst->configure (c, 120.0);
    return inst;
}

// ---- state and rows ------------------------------------------------------------------------

TEST (RedIzivoState, UsableStatesAndDefaults)
{
    const auto d = defaultState();
    ASSERT_EQ (d.size(), 564u);
    EXPECT_TRUE (readState (d));
    EXPECT_FALSE (readState (std::vector<std::uint8_t> (d.begin(), d.end() - 1)));
    auto nan = d;
    putValue (nan, 44, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE (readState (nan));
    EXPECT_FALSE (stateRow (nan, 0).has_value());
    EXPECT_FALSE (setStateRow (nan, 0, 1));
    auto odd = d; // switches and version are never limited
    std::memset (odd.data() + 436, 0xEE, 76);
    putVersion (odd, 0xFFFFFFFFu);
    odd.push_back (7);
    EXPECT_TRUE (readState (odd));

    const std::pair<unsigned, int> expected[] = { { 41, 1 }, { 42, 0 }, { 43, 0 }, { 27, 24 }, { 30, 12 }, { 33, 0 },
                                                  { 54, 1 }, { 55, 1 }, { 56, 0 }, { 57, 2 }, { 0, 32767 }, { 20, 7935 } };
    for (const auto& [row, value] : expected)
        EXPECT_EQ (stateRow (d, row), value) << row;
    EXPECT_FALSE (stateRow (d, 58).has_value());
    auto copy = d;
    EXPECT_FALSE (setStateRow (copy, 58, 1));
    EXPECT_EQ (copy, d);
}

TEST (RedIzivoState, RowEncodings)
{
    struct Case
    {
        unsigned row;
        int written;
        double stored; // the value, or the switch for switch rows
        int readBack;
    };
    const Case cases[] = {
        { 27, 24, 0.5, 24 },     // coarse: 24 steps is no transposition
        { 27, 60, 1.0, 48 },     // limited to 48 steps
        { 27, -3, 0.0, 0 },
        { 54, 7, 0.3, 4 },       // wave 4
        { 57, 7, 0.4, 3 },       // LFO shape 3
        { 54, -5, 0.2, 0 },      // choice 0
        { 0, -5, 0.0, 0 },       // knob
        { 0, 70000, 1.0, 65535 },
        { 11, 100, 100 / 65535.0, 100 },
        { 41, -5, 1.0, 1 },      // any non-zero integer switches on
        { 36, 0, 0.0, 0 },
    };
    for (const auto& c : cases)
    {
        auto s = defaultState();
        ASSERT_TRUE (setStateRow (s, c.row, c.written));
        const auto& spec = rowTable()[c.row];
        if (spec.kind == RowSpec::switchRow)
        {
            std::int32_t sw;
            std::memcpy (&sw, s.data() + 436 + 4 * spec.index, 4);
            EXPECT_EQ (sw, (int) c.stored) << c.row;
        }
        else
            EXPECT_EQ (valueOf (s, spec.index), c.stored) << c.row;
        EXPECT_EQ (stateRow (s, c.row), c.readBack) << c.row;
    }
    // Stored choice values outside the codes.
    for (const auto& [stored, choice] : std::vector<std::pair<double, int>> { { 0.7, 1 }, { -1.0, 2 }, { 1.5, 1 }, { 0.3, 4 } })
    {
        auto s = defaultState();
        putValue (s, 6, stored);
        EXPECT_EQ (stateRow (s, 54), choice) << stored;
    }
}

TEST (RedIzivoState, OlderVersionsAreConvertedForTheEngineOnly)
{
    auto s = defaultState();
    putValue (s, 1, 0.5);
    putValue (s, 6, 0.3);
    putVersion (s, 0);
    Patch p;
    ASSERT_TRUE (parsePatch (s, p));
    const auto v = convertedValues (p);
    EXPECT_DOUBLE_EQ (v[1], 0.75); // one octave up
    EXPECT_DOUBLE_EQ (v[39], p.values[39] * 0.75);
    EXPECT_EQ (patchRow (v, p.switches, 27), 15120);
    EXPECT_EQ (valueOf (s, 1), 0.5); // the stored state keeps its bytes

    putVersion (s, 14);
    ASSERT_TRUE (parsePatch (s, p));
    EXPECT_EQ (convertedValues (p), p.values);
    EXPECT_EQ (patchRow (p.values, p.switches, 27), 10080);
}

TEST (RedIzivoState, RandomTruncatedAndOversizedBytes)
{
    std::mt19937 rng (29);
    const auto d = defaultState();
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes;
        switch (round % 3)
        {
            case 0: bytes.assign (d.begin(), d.begin() + (long) (rng() % d.size())); break;   // truncated
            case 1: bytes.resize (rng() % 1200); for (auto& b : bytes) b = (std::uint8_t) rng(); break;
            default: bytes = d; bytes.resize (564 + rng() % 4000, (std::uint8_t) rng()); // oversized
                     for (int k = 0; k < 8; ++k) bytes[rng() % bytes.size()] = (std::uint8_t) rng();
        }
        const bool usable = readState (bytes);
        EXPECT_EQ (usable, bytes.size() >= 564 && [&] {
            for (int i = 0; i < 45; ++i)
                if (! std::isfinite (valueOf (bytes, i)))
                    return false;
            return true;
        }());
        Patch p;
        EXPECT_EQ (parsePatch (bytes, p), usable);
        const unsigned row = rng() % 70;
        const auto read = stateRow (bytes, row);
        EXPECT_EQ (read.has_value(), usable && row < 58);
        if (read)
        {
            EXPECT_TRUE (*read >= 0 && *read <= rowTable()[row].maximum) << row;
        }
        auto written = bytes;
        EXPECT_EQ (setStateRow (written, row, (int) ((std::int64_t) rng() - (1LL << 31))), usable && row < 58);
        EXPECT_EQ (written.size(), bytes.size());
        if (usable)
        {
            // Random but usable states play without non-finite output.
            auto inst = instrument (bytes);
            inst->noteOn (60, 1.0f);
            const auto out = renderBlocks (*inst, 512);
            for (float x : out.left)
                ASSERT_TRUE (std::isfinite (x));
        }
    }
}

// ---- rendering -----------------------------------------------------------------------------

/** A plain sound: one triangle oscillator, no filter, instant attack, full sustain. */
std::vector<std::uint8_t> plainState (int releaseRow = 0)
{
    return stateWith ({ { 54, 2 }, { 40, 0 }, { 17, 0 }, { 19, 65535 }, { 20, releaseRow }, { 28, 32767 }, { 0, 65535 } });
}

TEST (RedIzivoInstrument, PitchFollowsKeyCoarseAndChannelPitchAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& [key, coarse, channelPitch, cents] : std::vector<std::tuple<int, int, float, double>> {
                 { 60, 24, 0.0f, 0.0 }, { 69, 24, 0.0f, 900.0 }, { 48, 36, 0.0f, -1200.0 + 1200.0 }, { 60, 24, 2.0f, 200.0 } })
        {
            auto s = plainState();
            setStateRow (s, 27, coarse);
            auto inst = instrument (s, rate, channelPitch);
            inst->noteOn (key, 0.8f);
            const auto out = renderBlocks (*inst, (int) rate / 2);
            // Index 7200 is 261.68 Hz; the fine knob of the default sound adds 0 cents at 32767.
            const double expected = 4.088681697845459 * std::pow (2.0, (7200.0 + cents) / 1200.0);
            EXPECT_NEAR (zeroCrossingHz (out.left, rate, (size_t) rate / 10), expected, expected * 0.002) << rate << " " << key;
        }
}

TEST (RedIzivoInstrument, VelocityIsIgnoredAndVolumeAtNoteStartSetsTheLevel)
{
    auto loud = instrument (plainState());
    auto soft = instrument (plainState());
    loud->noteOn (60, 1.0f);
    soft->noteOn (60, 0.05f);
    const auto a = renderBlocks (*loud, 8820), b = renderBlocks (*soft, 8820);
    EXPECT_EQ (a.left, b.left);
    EXPECT_GT (rms (a.left, 4410), 0.02);

    auto half = instrument (plainState());
    renderBlocks (*half, 256, 256, 0.5f); // the volume is taken from the gains before the note
    half->noteOn (60, 1.0f);
    const auto h = renderBlocks (*half, 8820, 256, 0.5f);
    EXPECT_NEAR (rms (h.left, 4410) / rms (a.left, 4410), 0.5, 0.01);
    // A later volume change reaches the sounding note.
    const auto later = renderBlocks (*half, 8820, 256, 1.0f);
    EXPECT_NEAR (rms (later.left, 4410) / rms (a.left, 4410), 1.0, 0.01);
}

TEST (RedIzivoInstrument, EnvelopeTimesAndSilenceAfterRelease)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        // Attack of 200 ms: the level rises over it, then holds.
        auto s = plainState (timeRow (300.0));
        setStateRow (s, 17, attackRow (200.0));
        auto inst = instrument (s, rate);
        inst->noteOn (60, 1.0f);
        const auto on = renderBlocks (*inst, (int) (rate * 0.5), 100);
        const auto ms = [rate] (double t) { return (size_t) (t * rate / 1000.0); };
        const double full = rms (on.left, ms (400), ms (500));
        EXPECT_LT (rms (on.left, ms (0), ms (50)), full * 0.05) << rate;
        EXPECT_GT (rms (on.left, ms (150), ms (190)), full * 0.3) << rate;
        EXPECT_NEAR (rms (on.left, ms (250), ms (350)), full, full * 0.02) << rate;
        // A release of 300 ms: the output ends within it (plus the smoothing) and is exactly 0 after.
        inst->noteOff (60);
        const auto off = renderBlocks (*inst, (int) rate, 100);
        const auto end = silentFrom (off.left, 1.0e-4f);
        EXPECT_GT (end, ms (150)) << rate;
        EXPECT_LT (end, ms (310)) << rate;
        EXPECT_EQ (peak (off.left, ms (400), off.left.size()), 0.0) << rate;
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (RedIzivoInstrument, SustainZeroEndsTheNoteWithoutNoteOff)
{
    auto inst = instrument (stateWith ({ { 17, 0 }, { 18, timeRow (100.0) }, { 19, 0 } }));
    inst->noteOn (60, 1.0f);
    EXPECT_FALSE (inst->isSilent());
    const auto out = renderBlocks (*inst, 44100);
    EXPECT_GT (peak (out.left, 0, 2205), 0.01);
    EXPECT_LT (silentFrom (out.left), 4410u + 512u);
    EXPECT_TRUE (inst->isSilent());
}

TEST (RedIzivoInstrument, SameOutputForAnyBlockSplit)
{
    // LFO, filter envelope, three oscillators, warm and chorus: everything that keeps time.
    const auto s = stateWith ({ { 39, 1 }, { 1, 50000 }, { 14, 50000 }, { 42, 1 }, { 43, 1 }, { 56, 3 }, { 47, 1 }, { 36, 1 }, { 45, 1 } });
    std::vector<float> reference;
    for (int block : { 512, 1, 37, 256, 1000 })
    {
        auto inst = instrument (s, 48000.0);
        inst->noteOn (60, 1.0f);
        inst->noteOn (67, 1.0f);
        auto out = renderBlocks (*inst, 9000, block);
        inst->noteOff (60);
        const auto tail = renderBlocks (*inst, 9000, block);
        out.left.insert (out.left.end(), tail.left.begin(), tail.left.end());
        if (reference.empty())
            reference = out.left;
        else
        {
            size_t first = 0;
            while (first < reference.size() && reference[first] == out.left[first])
                ++first;
            EXPECT_EQ (first, reference.size()) << block;
        }
    }
    EXPECT_GT (rms (reference), 0.001);
}

TEST (RedIzivoInstrument, ChorusDelaysTheLeftSideByAbout20ms)
{
    auto dry = instrument (plainState (timeRow (5.0)));
    auto chorusState = plainState (timeRow (5.0));
    setStateRow (chorusState, 36, 1);
    auto wet = instrument (chorusState);
    for (auto* i : { dry.get(), wet.get() })
        i->noteOn (60, 1.0f);
    const auto d = renderBlocks (*dry, 22050), w = renderBlocks (*wet, 22050);
    EXPECT_EQ (w.right, d.right);
    EXPECT_EQ (peak (w.left, 0, 870), 0.0); // nothing before the delay
    EXPECT_GT (rms (w.left, 4410), 0.02);
    dry->noteOff (60);
    wet->noteOff (60);
    const auto dt = renderBlocks (*dry, 4410), wt = renderBlocks (*wet, 4410);
    // The left side goes on for the delay after the dry sound ended.
    EXPECT_GT (silentFrom (wt.left), silentFrom (dt.left) + 700);
    EXPECT_TRUE (wet->isSilent());
}

TEST (RedIzivoInstrument, PanAndGainsOfTheChannel)
{
    auto left = instrument (plainState());
    left->setNextNote (-1.0f, 0.0f, false);
    left->noteOn (60, 1.0f);
    const auto l = renderBlocks (*left, 4410);
    EXPECT_GT (rms (l.left, 2205), 0.02);
    EXPECT_LT (rms (l.right, 2205), 1.0e-6);

    auto muted = instrument (plainState());
    muted->noteOn (60, 1.0f);
    const auto m = renderWithGains (*muted, 4410, 0.0f, 0.0f);
    EXPECT_EQ (peak (m.left) + peak (m.right), 0.0);
}

TEST (RedIzivoInstrument, APanChangeOfASoundingNoteRampsOver128Samples)
{
    auto inst = instrument (plainState());
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 4410);
    const auto moved = renderWithGains (*inst, 512, std::sqrt (2.0f), 0.0f, 512); // volume 1, full left
    EXPECT_GT (peak (moved.right, 0, 64), 0.01);
    EXPECT_LT (peak (moved.right, 128, 512), 1.0e-5); // what the ramp's float steps leave
    EXPECT_GT (rms (moved.left, 128, 512), 0.02);
}

TEST (RedIzivoInstrument, ThirteenthNoteStealsAndRetriggerReleasesTheOldVoice)
{
    auto inst = instrument (plainState (timeRow (1000.0)));
    for (int k = 0; k < 12; ++k)
    {
        inst->noteOn (40 + k, 1.0f);
        renderBlocks (*inst, 64);
    }
    inst->noteOn (70, 1.0f); // all held: the newest note (key 51) gives its voice
    const auto& e = inst->engine();
    int active = 0;
    for (const auto& s : e.slots)
        active += s.active;
    EXPECT_EQ (active, 12);
    bool has51 = false, has70 = false;
    for (const auto& s : e.slots)
    {
        has51 |= s.active && s.key == 51;
        has70 |= s.active && s.key == 70;
    }
    EXPECT_FALSE (has51);
    EXPECT_TRUE (has70);

    inst->noteOff (45);
    renderBlocks (*inst, 512);
    inst->noteOn (71, 1.0f); // the released one goes first
    bool has45 = false;
    for (const auto& s : e.slots)
        has45 |= s.active && s.key == 45;
    EXPECT_FALSE (has45);

    inst->allNotesOff();
    renderBlocks (*inst, 44100 * 2);
    inst->noteOn (71, 1.0f);
    renderBlocks (*inst, 64);
    inst->noteOn (71, 1.0f); // the same key again: the old voice keeps releasing beside the new one
    int of71 = 0, released = 0;
    for (const auto& s : e.slots)
    {
        of71 += s.active && s.key == 71;
        released += s.active && s.releaseStamp != 0;
    }
    EXPECT_EQ (of71, 2);
    EXPECT_EQ (released, 1);
}

TEST (RedIzivoInstrument, KnobChangesKeepNotesWhileOtherBytesRebuild)
{
    const auto base = plainState();
    auto inst = instrument (base);
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 4410);
    ChannelDef c;
    c.pluginState = base;
    setStateRow (c.pluginState, 0, 20000); // a quieter oscillator
    inst->configure (c, 120.0);
    const auto quieter = renderBlocks (*inst, 4410);
    EXPECT_GT (rms (quieter.left, 2205), 0.001);
    EXPECT_FALSE (inst->isSilent());

    c.pluginState[400] ^= 1; // outside the values and switches: a new engine, the note is cut
    inst->configure (c, 120.0);
    const auto cut = renderBlocks (*inst, 4410);
    EXPECT_EQ (peak (cut.left), 0.0);
    EXPECT_TRUE (inst->isSilent());
}

TEST (RedIzivoInstrument, ParametersGlidesAndSlides)
{
    const double key60 = 4.088681697845459 * std::pow (2.0, 7200.0 / 1200.0);
    auto inst = instrument (plainState());
    inst->setParameter (58, 1.0f);
    inst->setParameter (0, std::numeric_limits<float>::quiet_NaN());
    inst->setParameter (27, 0.75f); // coarse: 12 semitones up
    inst->noteOn (60, 1.0f);
    auto out = renderBlocks (*inst, 22050);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410), key60 * 2.0, key60 * 0.004);

    inst->slideTo (200, 0.0f, 4410.0f); // limited to key 127 ... and back
    inst->slideTo (48, 0.0f, 4410.0f);
    out = renderBlocks (*inst, 22050);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 8820), key60, key60 * 0.004);

    // A glide handed over with a distance of 200 cents over half a sample: one chunk off, then on pitch.
    auto g = instrument (plainState());
    auto& ctx = threadRenderContext();
    ctx.glideCents = -200.0f;
    ctx.glideSamples = 0.5f;
    g->setNextNote (0.0f, -200.0f, false);
    g->noteOn (60, 1.0f);
    EXPECT_EQ (ctx.glideTaken, 1);
    ctx = ThreadRenderContext {};
    renderBlocks (*g, 512, 512);
    out = renderBlocks (*g, 22050);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), key60, key60 * 0.004);
}

// ---- engine settings -----------------------------------------------------------------------

std::unique_ptr<Engine> engineWith (const std::vector<std::uint8_t>& state, double rate = 44100.0)
{
    auto e = Engine::create();
    e->init();
    Patch p;
    EXPECT_TRUE (parsePatch (state, p));
    e->applyPatch (p);
    e->prepare (rate);
    return e;
}

TEST (RedIzivoEngine, LfoShapeRowIgnoresTheUnusedCode)
{
    auto e = engineWith (stateWith ({ { 39, 1 }, { 57, 0 } }));
    EXPECT_EQ (e->voices[0].lfo.shape, 0);
    e->setRow (57, 4); // stores the code of wave 4, which is no LFO shape
    EXPECT_EQ (e->voices[0].lfo.shape, 0);
    e->setRow (57, 3);
    EXPECT_EQ (e->voices[0].lfo.shape, 3);
}

TEST (RedIzivoEngine, ChorusIsOnForOneOnlyButItsRowTakesAnyNonZero)
{
    // With the chorus on, the first 20 ms of a fresh engine's left side are silent.
    const auto leftDelayed = [] (auto&& setChorus) {
        auto e = engineWith (plainState());
        setChorus (*e);
        e->noteStart (60, 0, 1.0f, 0, 0.0f, 0.0f);
        std::vector<float> l (512), r (512);
        e->render (l.data(), r.data(), 512, nullptr);
        EXPECT_GT (peak (r), 0.0);
        return peak (l) == 0.0;
    };
    EXPECT_FALSE (leftDelayed ([] (Engine& e) { e.setSwitch (18, 2, true); }));
    EXPECT_TRUE (leftDelayed ([] (Engine& e) { e.setSwitch (18, 1, true); }));
    EXPECT_TRUE (leftDelayed ([] (Engine& e) { e.setRow (36, 2); }));
}

TEST (RedIzivoEngine, ReleaseOfZeroIsTwoMilliseconds)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto e = engineWith (plainState (timeRow (500.0)), rate);
        e->noteStart (60, 0, 1.0f, 0, 0.0f, 0.0f);
        e->setRow (20, 0);
        e->setRow (25, 0);
        EXPECT_EQ (e->voices[0].amp.counts[3], (int) (2.0 * rate / 1000.0)) << rate; // sounding voice
        EXPECT_EQ (e->voices[0].filterEnv.counts[3], (int) (1.0 * rate / 1000.0)) << rate;
        e->prepare (rate);
        EXPECT_EQ (e->voices[0].amp.counts[3], (int) (2.0 * rate / 1000.0)) << rate; // next preparation
        EXPECT_EQ (e->voices[0].filterEnv.counts[3], (int) (1.0 * rate / 1000.0)) << rate;
    }
}

TEST (RedIzivoEngine, CoarseKnobColoursTheNoise)
{
    auto e = engineWith (stateWith ({ { 54, 3 } }));
    ASSERT_EQ (e->voices[3].oscillators[0].mode, 4);
    for (const auto& [step, coefficient] : std::vector<std::pair<int, float>> { { 24, 0.3025f }, { 48, 1.0f }, { 0, 0.01f } })
    {
        e->setRow (27, step * 420);
        EXPECT_NEAR (e->voices[3].oscillators[0].noiseCoefficient, coefficient, 1.0e-6f) << step;
    }
}

TEST (RedIzivoInstrument, AnOscillatorTurnedOnTakesTheSoundingNotesPitch)
{
    auto inst = instrument (plainState());
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 4410);
    inst->setParameter (42, 1.0f); // oscillator 2: one octave down, 2 cents flat, half cosine
    inst->setParameter (41, 0.0f);
    const auto out = renderBlocks (*inst, 22050);
    const double expected = 4.088681697845459 * std::pow (2.0, (7200.0 - 1202.0) / 1200.0);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), expected, expected * 0.003);
}

TEST (RedIzivoInstrument, TheFactoryMakesItForItsKind)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::redizivo;
    auto inst = createInstrument (InstrumentKind::redizivo, nullptr);
    ASSERT_NE (dynamic_cast<RedIzivoInstrument*> (inst.get()), nullptr);
}
} // namespace
} // namespace kelv
