#include "VaylerFixtures.h"

#include "instruments/InstrumentFactory.h"
#include "instruments/vayler/VaylerInstrument.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::test;

namespace
{
/** The strongest period by normalised autocorrelation between the given lags, as a frequency. */
double vaylerPeriodHz (const std::vector<float>& x, double rate, size_t from, size_t to, double lowHz = 40.0, double highHz = 2000.0)
{
    const int minLag = (int) (rate / highHz), maxLag = (int) (rate / lowHz);
    double best = -1.0;
    int bestLag = minLag;
    std::vector<double> score ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double num = 0.0, a = 0.0, b = 0.0;
        for (size_t i = from; i + (size_t) lag < to; ++i)
        {
            num += (double) x[i] * x[i + (size_t) lag];
            a += (double) x[i] * x[i];
            b += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
        }
        score[(size_t) lag] = a > 0.0 && b > 0.0 ? num / std::sqrt (a * b) : 0.0;
    }
    // The first peak within 3% of the best avoids octave errors towards longer lags.
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, score[(size_t) lag]);
    for (int lag = minLag + 1; lag < maxLag; ++lag)
        if (score[(size_t) lag] >= 0.97 * best && score[(size_t) lag] >= score[(size_t) lag - 1] && score[(size_t) lag] >= score[(size_t) lag + 1])
        {
            bestLag = lag;
            break;
        }
    const double l = score[(size_t) bestLag - 1], c = score[(size_t) bestLag], r = score[(size_t) bestLag + 1];
    const double denominator = l - 2.0 * c + r;
    const double shift = denominator != 0.0 ? 0.5 * (l - r) / denominator : 0.0;
    return rate / ((double) bestLag + shift);
}

std::unique_ptr<VaylerInstrument> vaylerPlaying (const ChannelDef& channel, double rate = 44100.0)
{
    auto inst = std::make_unique<VaylerInstrument>();
    inst->prepare (rate);
    inst->configure (channel, 120.0);
    return inst;
}

double keyHz (double key) { return 440.0 * std::pow (2.0, (key - 69.0) / 12.0); }
} // namespace

/** The plain test sound: the cabinet filter off, so the string's own spectrum reaches the output. */
ChannelDef vaylerPlainChannel (std::map<int, std::int32_t> values = {})
{
    values.emplace (19, 0);
    return vaylerChannel (values);
}

TEST (VaylerInstrument, NotesSoundAnOctaveBelowTheirKeyAtEveryRate)
{
    // The string loop is two key periods long, as a guitar sounds an octave below its written note.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int key : { 45, 60, 72 })
        {
            auto inst = vaylerPlaying (vaylerPlainChannel(), rate);
            inst->noteOn (key, 0.8f);
            const auto out = renderBlocks (*inst, (int) (rate * 0.3));
            const double hz = vaylerPeriodHz (out.left, rate, (size_t) (rate * 0.05), (size_t) (rate * 0.25));
            EXPECT_NEAR (hz, keyHz (key) / 2.0, keyHz (key) / 2.0 * 0.006) << rate << " key " << key;
            EXPECT_EQ (out.left, out.right) << "dry and centred";
        }
}

TEST (VaylerInstrument, SameOutputForAnyBlockSplit)
{
    const struct
    {
        const char* what;
        double rate;
        std::map<int, std::int32_t> values;
    } cases[] = {
        { "chorus", 48000.0, { { 20, 9 } } },
        { "solo glide with picks", 44100.0, { { 24, 4 }, { 0, 3 }, { 25, 40000 } } },
        { "strumming into full feedback", 96000.0, { { 24, 3 }, { 25, 30000 }, { 15, 65535 }, { 12, 2 } } },
    };
    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> outputs;
        for (int block : { 64, 256, 1000, 333 })
        {
            auto inst = vaylerPlaying (vaylerChannel (c.values), c.rate);
            inst->noteOn (55, 0.9f);
            inst->noteOn (62, 0.7f);
            const auto a = renderBlocks (*inst, 6000, block);
            inst->noteOff (62);
            const auto b = renderBlocks (*inst, 3000, block);
            inst->noteOff (55);
            const auto tail = renderBlocks (*inst, 3000, block);
            std::vector<float> all;
            for (const auto* part : { &a.left, &a.right, &b.left, &b.right, &tail.left })
                all.insert (all.end(), part->begin(), part->end());
            outputs.push_back (all);
        }
        EXPECT_GT (rms (outputs[0]), 0.01) << c.what;
        for (size_t i = 1; i < outputs.size(); ++i)
        {
            const auto at = std::mismatch (outputs[i].begin(), outputs[i].end(), outputs[0].begin()).first - outputs[i].begin();
            EXPECT_EQ (at, (std::ptrdiff_t) outputs[i].size()) << c.what << ", split " << i;
        }
    }
}

TEST (VaylerInstrument, VelocityLevelsAndSilenceAfterRelease)
{
    const double rate = 44100.0;
    double lastDb = -1000.0;
    for (float velocity : { 0.2f, 0.5f, 1.0f })
    {
        auto inst = vaylerPlaying (vaylerPlainChannel ({ { 8, 65535 } }), rate); // level fully by velocity
        inst->noteOn (52, velocity);
        const auto held = renderBlocks (*inst, 8820);
        const double db = 20.0 * std::log10 (rms (held.left, 441, 8820));
        EXPECT_GT (db, lastDb + 3.0) << velocity;
        lastDb = db;
        inst->noteOff (52);
        const auto after = renderBlocks (*inst, 22050);
        // Released strings fade within their 5 ms ramp plus the tail of the output filters.
        EXPECT_LT (silentFrom (after.left, 1.0e-4f), (size_t) (rate * 0.06)) << velocity;
        EXPECT_LT (peak (after.left, (size_t) (rate * 0.1)), 1.0e-5) << velocity;
    }
    EXPECT_GT (lastDb, -20.0);

    // The note is heard from its first control tick (5 ms) on.
    auto inst = vaylerPlaying (vaylerPlainChannel(), rate);
    inst->noteOn (52, 1.0f);
    const auto start = renderBlocks (*inst, 2000);
    const auto first = std::find_if (start.left.begin(), start.left.end(), [] (float x) { return std::abs (x) > 1.0e-6f; }) - start.left.begin();
    EXPECT_LE (first, 230);
    EXPECT_GT (rms (start.left, 300, 2000), 0.01);
}

TEST (VaylerInstrument, KeyOffsetBendAndGlide)
{
    const double rate = 44100.0;
    auto shifted = vaylerPlainChannel();
    shifted.modelParams = { 3.0f }; // engine key 63, bent down 300 cents
    auto inst = vaylerPlaying (shifted, rate);
    inst->noteOn (60, 0.8f);
    const auto out = renderBlocks (*inst, 13230);
    EXPECT_NEAR (vaylerPeriodHz (out.left, rate, 2205, 13230), keyHz (60) / 2.0, keyHz (60) / 2.0 * 0.006);

    // A slide of an octave up over 2000 samples, heard as the wheel's semitone frets.
    auto gliding = vaylerPlaying (vaylerPlainChannel(), rate);
    gliding->noteOn (48, 0.8f);
    renderBlocks (*gliding, 4410);
    gliding->slideTo (60, 0.0f, 2000.0f);
    const auto slid = renderBlocks (*gliding, 13230);
    EXPECT_NEAR (vaylerPeriodHz (slid.left, rate, 4410, 13230), keyHz (60) / 2.0, keyHz (60) / 2.0 * 0.006);

    // No key held: a slide does nothing.
    auto idle = vaylerPlaying (vaylerPlainChannel(), rate);
    idle->slideTo (60, 0.0f, 0.0f);
    idle->noteOn (48, 0.8f);
    const auto plain = renderBlocks (*idle, 13230);
    EXPECT_NEAR (vaylerPeriodHz (plain.left, rate, 4410, 13230), keyHz (48) / 2.0, keyHz (48) / 2.0 * 0.006);
}

TEST (VaylerInstrument, SilentWithoutItsEngineFileOrAValidState)
{
    const auto plain = vaylerPlainChannel();
    auto noFile = plain;
    noFile.sample = "/nowhere/DO Vidori/Vayler_Engine.dll";
    auto badState = plain;
    badState.pluginState[0] = 2;
    auto shortState = plain;
    shortState.pluginState.resize (50);
    for (const auto& channel : { noFile, badState, shortState, ChannelDef {} })
    {
        auto inst = vaylerPlaying (channel);
        inst->noteOn (60, 1.0f);
        const auto out = renderBlocks (*inst, 4410);
        EXPECT_EQ (peak (out.left) + peak (out.right), 0.0);
        EXPECT_EQ (inst->enginesBuilt(), 0);
    }
    // A channel that had an engine keeps it when its file goes missing.
    auto inst = vaylerPlaying (plain);
    renderBlocks (*inst, 64);
    inst->configure (noFile, 120.0);
    inst->noteOn (60, 1.0f);
    EXPECT_GT (rms (renderBlocks (*inst, 4410).left), 0.01);
}

TEST (VaylerInstrument, SettingsHandedOverWhilePlaying)
{
    auto inst = vaylerPlaying (vaylerPlainChannel());
    renderBlocks (*inst, 64);
    EXPECT_EQ (inst->enginesBuilt(), 1);
    inst->configure (vaylerPlainChannel(), 120.0);
    EXPECT_EQ (inst->enginesBuilt(), 1) << "the same settings build nothing";

    // A value-only change keeps the engine and its sounding note, and is heard against the same
    // note played on unchanged.
    auto unchanged = vaylerPlaying (vaylerPlainChannel());
    renderBlocks (*unchanged, 64);
    for (auto* i : { inst.get(), unchanged.get() })
        i->noteOn (52, 0.9f);
    renderBlocks (*inst, 4410);
    renderBlocks (*unchanged, 4410);
    inst->configure (vaylerPlainChannel ({ { 12, 3 }, { 13, 65535 } }), 120.0); // fuzz amplifier, full drive
    const auto after = renderBlocks (*inst, 4410);
    const auto reference = renderBlocks (*unchanged, 4410);
    EXPECT_EQ (inst->enginesBuilt(), 1);
    EXPECT_GT (rms (after.left), 0.01) << "the note still sounds";
    std::vector<float> difference (after.left.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = after.left[i] - reference.left[i];
    EXPECT_GT (rms (difference), 0.1 * rms (reference.left));

    // Another file path builds a new engine, taken over at the next audio call.
    auto moved = vaylerPlainChannel();
    moved.sample += "-other";
    inst->configure (moved, 120.0);
    EXPECT_EQ (inst->enginesBuilt(), 1) << "the other file is missing";

    // No allocation while playing, with value changes handed over between the rounds.
    const std::vector<ChannelDef> variants { vaylerPlainChannel ({ { 7, 60000 } }), vaylerPlainChannel ({ { 20, 12 }, { 24, 3 } }) };
    auto playing = vaylerPlaying (vaylerPlainChannel());
    EXPECT_EQ (allocationsWhilePlayingRounds (*playing, 3, 0.7f, [&] (int round) { playing->configure (variants[(size_t) round % 2], 130.0); }), 0);

    // Configure from another thread while this one renders: no crash, finite sound.
    auto hammered = vaylerPlaying (vaylerPlainChannel());
    auto rebuilt = vaylerPlainChannel();
    rebuilt.pluginState = vaylerState ({ { 19, 2 } }, 0);
    hammerConfigure (*hammered, { vaylerPlainChannel(), vaylerPlainChannel ({ { 0, 3 }, { 20, 14 } }), rebuilt });
}

TEST (VaylerInstrument, GainsBecomeEnginePanSteps)
{
    const struct
    {
        int steps;
        double gain;
        float left, right;
    } cases[] = { { -64, 1.0, 2.0f, 0.0f }, { 64, 0.5, 0.0f, 1.0f }, { 0, 1.0, 1.4142135f, 1.4142135f }, { -100, 1.0, 2.0f, 0.0f } };
    for (const auto& c : cases)
    {
        float l, r;
        vaylerPanGains (c.steps, c.gain, l, r);
        EXPECT_NEAR (l, c.left, 1e-6) << c.steps;
        EXPECT_NEAR (r, c.right, 1e-6) << c.steps;
    }
    auto inst = vaylerPlaying (vaylerPlainChannel());
    inst->noteOn (60, 1.0f);
    const auto hardLeft = renderWithGains (*inst, 4410, 1.0f, 0.0f);
    EXPECT_GT (rms (hardLeft.left), 0.01);
    EXPECT_EQ (peak (hardLeft.right), 0.0);
}

TEST (VaylerInstrument, EveryEffectAmplifierAndCabinetStaysFinite)
{
    // Right equals left except for the effects that spread the sides.
    for (int effect = 0; effect <= 15; ++effect)
        for (int amp = 0; amp <= 3; ++amp)
        {
            // The fuzz box's steps are as coarse as its second knob: at the finest the strings pass.
            const int fx2 = effect == 6 ? 0 : 32768;
            auto inst = vaylerPlaying (vaylerChannel ({ { 20, effect }, { 12, amp }, { 19, (effect + amp) % 4 }, { 15, 65535 }, { 0, effect % 7 }, { 22, fx2 } }),
                                       48000.0);
            inst->noteOn (50, 1.0f);
            inst->noteOn (57, 0.6f);
            const auto out = renderBlocks (*inst, 9600, 500);
            bool finite = true;
            for (size_t i = 0; i < out.left.size(); ++i)
                finite = finite && std::isfinite (out.left[i]) && std::isfinite (out.right[i]);
            EXPECT_TRUE (finite) << effect << " " << amp;
            EXPECT_LT (peak (out.left), 50.0) << effect << " " << amp;
            EXPECT_GT (rms (out.left) + rms (out.right), 1.0e-4) << effect << " " << amp;
            const bool spreads = effect == 9 || effect == 10 || effect == 11 || effect == 12 || effect == 14 || effect == 15;
            EXPECT_EQ (out.left != out.right, spreads) << effect << " " << amp;
        }
}

TEST (VaylerInstrument, DamagedStatesPlayWithoutReadingOutside)
{
    // Valid blobs whose raw values lie anywhere in 32 bits reach the engine unclamped.
    std::mt19937 rng (11);
    for (int round = 0; round < 40; ++round)
    {
        std::map<int, std::int32_t> values;
        for (int i = 0; i < 29; ++i)
            values[i] = round % 2 == 0 ? (std::int32_t) rng() : (std::int32_t) (rng() % 140000) - 4000;
        auto channel = vaylerChannel (values);
        auto inst = vaylerPlaying (channel, 48000.0);
        for (int k : { 30, 64, 100 })
            inst->noteOn (k, 0.9f);
        renderBlocks (*inst, 4800, 300);
        inst->allNotesOff();
        renderBlocks (*inst, 2400, 300);
    }
}

TEST (VaylerInstrument, EventsItQueues)
{
    auto inst = vaylerPlaying (vaylerPlainChannel());
    std::vector<float> l (64), r (64);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    const auto* engine = inst->engineInUse();
    ASSERT_NE (engine, nullptr);
    const auto last = [&] { return engine->events[(engine->writeIndex + 1023) % 1024]; };
    ASSERT_EQ (engine->count, 0);

    // A key still held is ended before it starts again; velocity 0 queues a note-off.
    inst->noteOn (60, 0.5f);
    inst->noteOn (60, 0.5f);
    EXPECT_EQ (engine->count, 3);
    EXPECT_EQ (engine->events[(engine->writeIndex + 1022) % 1024].kind, (int) vayler::noteOffEvent);
    inst->noteOn (61, 0.0f);
    EXPECT_EQ (last().kind, (int) vayler::noteOffEvent);
    inst->noteOff (61); // recorded, so it is ended once more
    EXPECT_EQ (engine->count, 5);

    // Next-note pitch: 60 cents raise the key by one, 50 cents on key 60 round to even.
    const struct
    {
        int key;
        float cents;
        int engineKey;
    } pitches[] = { { 60, 60.0f, 61 }, { 60, 50.0f, 60 }, { 61, 50.0f, 62 }, { 0, -300.0f, 0 }, { 127, 200.0f, 127 } };
    for (const auto& p : pitches)
    {
        inst->setNextNote (0.0f, p.cents, false);
        inst->noteOn (p.key, 1.0f);
        EXPECT_EQ (last().key, p.engineKey) << p.key << " " << p.cents;
        EXPECT_EQ (last().value, 127);
    }
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);

    // A value already sent queues nothing; the wheel travels as controller 1.
    const int before = engine->count;
    inst->setParameter (28, 0.5f);
    EXPECT_EQ (engine->count, before + 1);
    EXPECT_EQ (last().controller, 1);
    EXPECT_EQ (last().value, 64);
    inst->setParameter (28, 0.5f);
    inst->setParameter (3, 0.25f);
    inst->setParameter (29, 1.0f);
    inst->setParameter (3, NAN);
    EXPECT_EQ (engine->count, before + 1);
    EXPECT_FLOAT_EQ (engine->params[3], 16384.0f / 65535.0f);

    // A slide of time 0 reaches its target within the next chunk: an octave is the full bend.
    inst->noteOn (60, 1.0f);
    inst->slideTo (72, 0.0f, 0.0f);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (engine->lastBend, 16383);
}
