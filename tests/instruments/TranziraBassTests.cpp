#include "instruments/InstrumentKind.h"
#include "instruments/tranzirabass/TranziraBassCore.h"
#include "instruments/tranzirabass/TranziraBassInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"
#include "tests/instruments/TranziraBassFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace tranzirabass;
using namespace tranzirabasstest;
using test::rms;
using test::zeroCrossingHz;

double keyHz (double key, double tuning) { return 8.17579891564 * std::pow (2.0, (key - 36.0 + 24.0 * tuning) / 12.0); }

ChannelDef tranziraChannel (const BlobSpec& spec, const std::string& path = sharedEngineFile().path())
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::tranzirabass;
    c.pluginState = makeBlob (spec);
    c.sample = path;
    return c;
}

std::unique_ptr<TranziraBassInstrument> tranziraPlaying (const ChannelDef& c, double rate = 48000.0, double tempo = 120.0)
{
    auto inst = std::make_unique<TranziraBassInstrument>();
    inst->prepare (rate);
    inst->configure (c, tempo);
    return inst;
}

/** Mono sum of n samples rendered in blocks of the given size. */
std::vector<float> tranziraRender (Instrument& inst, int n, int block = 256, float gain = 1.0f)
{
    std::vector<float> l ((size_t) n), r ((size_t) n);
    for (int at = 0; at < n; at += block)
        inst.render (l.data() + at, r.data() + at, std::min (block, n - at), gain, gain);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] += r[i];
    return l;
}

/** Samples where the sound starts after at least `gap` quiet samples. */
std::vector<long> tranziraOnsets (const std::vector<float>& x, float threshold = 0.02f, int gap = 300)
{
    std::vector<long> found;
    long quiet = gap;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::abs (x[i]) > threshold)
        {
            if (quiet >= gap)
                found.push_back ((long) i);
            quiet = 0;
        }
        else if (std::abs (x[i]) < threshold * 0.05f)
            ++quiet;
    }
    return found;
}

BlobSpec sequencedSpec (std::initializer_list<int> gatedSteps)
{
    BlobSpec s;
    s.sequencerOn = true;
    for (auto& p : s.patterns)
        for (int g : gatedSteps)
            p.steps[(size_t) g].gate = true;
    return s;
}

TEST (TranziraBassVoice, PitchOfBothEnginesAtSeveralRates)
{
    for (int model : { 0, 2 })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (auto [key, tuning] : { std::pair { 48, 0.5f }, { 60, 0.5f }, { 72, 0.5f }, { 60, 1.0f } })
            {
                BlobSpec s;
                s.model = model;
                for (auto& sound : s.sounds)
                    sound[0] = tuning;
                auto inst = tranziraPlaying (tranziraChannel (s), rate);
                inst->noteOn (key, 0.7f);
                const auto out = tranziraRender (*inst, (int) (0.6 * rate));
                const double hz = keyHz (key, tuning);
                EXPECT_NEAR (zeroCrossingHz (out, rate, (size_t) (0.1 * rate), out.size()), hz, hz * 0.005)
                    << "model " << model << " rate " << rate << " key " << key;
            }
}

TEST (TranziraBassVoice, WavesOfTheEngineFilePlayAtTheKeyPitch)
{
    for (int model : { 0, 2 })
    {
        BlobSpec s;
        s.model = model;
        for (auto& sound : s.sounds)
        {
            sound[41] = 1.0f; // 303 pulse
            sound[1] = 0.0f;  // the wave alone
        }
        auto inst = tranziraPlaying (tranziraChannel (s));
        inst->noteOn (60, 0.7f);
        const auto out = tranziraRender (*inst, 24000);
        EXPECT_GT (rms (out, 4800, 24000), 0.01) << model;
        EXPECT_NEAR (zeroCrossingHz (out, 48000.0, 4800, 24000), keyHz (60, 0.5), keyHz (60, 0.5) * 0.01) << model;
    }
}

TEST (TranziraBassVoice, AccentVelocityAttackAndRelease)
{
    for (int model : { 0, 2 })
    {
        BlobSpec s;
        s.model = model;
        const auto levelAt = [&] (float velocity) {
            auto inst = tranziraPlaying (tranziraChannel (s));
            inst->noteOn (48, velocity);
            return rms (tranziraRender (*inst, 9600), 480, 4800);
        };
        const double plain = levelAt (0.78f), soft = levelAt (0.2f), accented = levelAt (1.0f);
        EXPECT_GT (plain, 0.02) << model;
        EXPECT_NEAR (soft, plain, plain * 0.01) << model; // velocity only chooses the accent
        EXPECT_GT (20.0 * std::log10 (accented / plain), 2.0) << model;

        auto inst = tranziraPlaying (tranziraChannel (s));
        inst->noteOn (48, 0.78f);
        const auto held = tranziraRender (*inst, 9600);
        const auto first = tranziraOnsets (held, 0.01f);
        ASSERT_FALSE (first.empty());
        EXPECT_LT (first.front(), 480) << model; // sounding within 10 ms
        inst->noteOff (48);
        const auto after = tranziraRender (*inst, 48000);
        // The amplitude falls 20 dB in 5 ms; the output high-pass lets its last step fade over some 0.1 s.
        EXPECT_LT (rms (after, 9600, 14400), rms (held, 4800, 9600) * 1e-4) << model;
        EXPECT_TRUE (inst->liveCore()->engine().isFinished()) << model;
        EXPECT_TRUE (inst->isSilent()) << model;
    }
}

TEST (TranziraBassVoice, KeyboardPlayIsLegatoAndLastNote)
{
    auto inst = tranziraPlaying (tranziraChannel ({}));
    inst->noteOn (40, 0.7f);
    tranziraRender (*inst, 4800);
    inst->noteOn (43, 0.7f);
    const auto both = tranziraRender (*inst, 9600);
    EXPECT_NEAR (zeroCrossingHz (both, 48000.0, 4800, 9600), keyHz (43, 0.5), keyHz (43, 0.5) * 0.01);
    inst->noteOff (43);
    const auto stillOne = tranziraRender (*inst, 9600);
    EXPECT_GT (rms (stillOne, 4800, 9600), 0.01); // releasing the later key keeps the voice
    EXPECT_NEAR (zeroCrossingHz (stillOne, 48000.0, 4800, 9600), keyHz (43, 0.5), keyHz (43, 0.5) * 0.01);
    inst->noteOff (40);
    EXPECT_LT (rms (tranziraRender (*inst, 9600), 4800, 9600), 1e-4);
}

TEST (TranziraBassSequencer, StepsLandOnTheTicksOfTheTempo)
{
    struct Case
    {
        const char* name;
        double songTempo, patternTempo;
        bool tempoFlag;
        double swing;
        std::initializer_list<int> gated;
        std::vector<long> onsets;
    };
    const Case cases[] = {
        { "song tempo 120", 120.0, 125.0, false, 0.0, { 0, 4, 8, 12 }, { 0, 24000, 48000, 72000, 96000, 120000 } },
        { "song tempo 150", 150.0, 125.0, false, 0.0, { 0, 4, 8, 12 }, { 0, 19200, 38400, 57600, 76800, 96000, 115200 } },
        { "own tempo 60", 120.0, 60.0, true, 0.0, { 0, 4, 8, 12 }, { 0, 48000, 96000 } },
        { "swing 1", 120.0, 125.0, false, 1.0, { 0, 1 }, { 0, 8000, 96000, 104000 } },
    };
    for (const auto& c : cases)
    {
        auto spec = sequencedSpec (c.gated);
        for (auto& p : spec.patterns)
        {
            p.tempo = c.patternTempo;
            p.tempoFlag = c.tempoFlag;
            p.swing = c.swing;
        }
        auto inst = tranziraPlaying (tranziraChannel (spec), 48000.0, c.songTempo);
        inst->noteOn (5, 0.7f);
        const auto found = tranziraOnsets (tranziraRender (*inst, 130000));
        ASSERT_EQ (found.size(), c.onsets.size()) << c.name;
        EXPECT_LT (found[0], 64) << c.name; // the filters' delay
        for (size_t i = 1; i < found.size(); ++i)
            EXPECT_NEAR ((double) (found[i] - found[0]), (double) c.onsets[i], 48.0) << c.name << " onset " << i; // within the waveform's phase
    }
}

TEST (TranziraBassSequencer, KeysChooseProgramsAndReleaseStopsAtOnce)
{
    auto spec = sequencedSpec ({});
    for (int s = 0; s < 16; ++s) // program 5: every step gated and slid, so one note holds
    {
        auto& step = spec.patterns[5].steps[(size_t) s];
        step.gate = step.slide = true;
        step.note = 72;
    }
    spec.patterns[9] = spec.patterns[5];
    for (auto& step : spec.patterns[9].steps)
        step.note = 79;
    spec.programSound[9] = 5; // shares program 5's sound
    auto inst = tranziraPlaying (tranziraChannel (spec));
    inst->noteOn (5, 0.7f);
    const auto five = tranziraRender (*inst, 9600);
    EXPECT_NEAR (zeroCrossingHz (five, 48000.0, 2400, 9600), keyHz (72, 0.5), keyHz (72, 0.5) * 0.01);
    EXPECT_EQ (inst->readoutInt(), 5);
    inst->noteOn (9, 0.7f);
    const auto nine = tranziraRender (*inst, 9600);
    EXPECT_NEAR (zeroCrossingHz (nine, 48000.0, 4800, 9600), keyHz (79, 0.5), keyHz (79, 0.5) * 0.01);
    EXPECT_EQ (inst->readoutInt(), 9);
    inst->noteOff (5); // not the last key: nothing happens
    EXPECT_GT (rms (tranziraRender (*inst, 4800)), 0.01);
    inst->noteOff (9);
    EXPECT_LT (rms (tranziraRender (*inst, 4800), 2400, 4800), 1e-4);
}

TEST (TranziraBassSequencer, TransposeCommandAndLiveStepEdits)
{
    auto spec = sequencedSpec ({});
    for (auto& step : spec.patterns[0].steps)
        step.gate = step.slide = true;
    const auto data = loadDllData (sharedEngineFile().path());
    Core core (parseDrState (makeBlob (spec)), data, 48000.0);
    core.hostTempo = 120.0;
    std::vector<float> l (9600), r (9600);
    core.noteOn (0, 0, 100);
    core.noteOn (12, 64, 100); // +4 semitones, starts nothing
    core.render (l.data(), r.data(), 9600);
    EXPECT_NEAR (zeroCrossingHz (l, 48000.0, 2400, 9600), keyHz (64, 0.5), keyHz (64, 0.5) * 0.01);
    core.setSequencerParam (100, 0.0f);
    EXPECT_EQ (core.state.patterns[0].length, 1);
    core.setSequencerParam (100, 20.0f);
    EXPECT_EQ (core.state.patterns[0].length, 16);
    core.setSequencerParam (111, 7.0f);
    EXPECT_EQ (core.state.patterns[0].steps[0].note, 84);
}

TEST (TranziraBassInstrument, SameOutputForAnyBlockSplit)
{
    auto spec = sequencedSpec ({ 0, 2, 3, 6, 9, 12 });
    for (auto& p : spec.patterns)
        p.steps[3].slide = p.steps[6].accent = true;
    for (auto& sound : spec.sounds)
    {
        sound[14] = 1.0f; // reverb
        sound[26] = 0.8f;
        sound[32] = 1.0f; // delay
        sound[27] = 1.0f; // distortion
        sound[29] = 0.4f;
    }
    std::vector<float> reference;
    for (int block : { 64, 256, 1000 })
    {
        auto inst = tranziraPlaying (tranziraChannel (spec));
        inst->noteOn (3, 0.7f);
        const auto out = tranziraRender (*inst, 60000, block);
        if (reference.empty())
        {
            reference = out;
            EXPECT_GT (rms (out), 0.01);
        }
        else
            EXPECT_EQ (out, reference) << block;
    }
}

TEST (TranziraBassInstrument, LevelsVelocitiesAndGlide)
{
    EXPECT_EQ (TranziraBassInstrument::velocity127 (1.0f), 127);
    EXPECT_EQ (TranziraBassInstrument::velocity127 (0.5f), 64);
    EXPECT_EQ (TranziraBassInstrument::velocity127 (-1.0f), 0);

    auto reference = tranziraPlaying (tranziraChannel ({}));
    auto inst = tranziraPlaying (tranziraChannel ({}));
    reference->noteOn (48, 0.7f);
    inst->noteOn (48, 0.7f);
    const auto full = tranziraRender (*reference, 4800, 256, 1.0f);
    EXPECT_EQ (reference->liveCore()->masterGain, 1.0f);
    const auto half = tranziraRender (*inst, 4800, 256, 0.5f);
    EXPECT_FLOAT_EQ (inst->liveCore()->masterGain, 95.0f / 127.0f);
    EXPECT_NEAR (rms (half, 2400, 4800) / rms (full, 2400, 4800), 95.0 / 127.0, 0.002);

    inst->slideTo (50, 0.0f, 1000.0f);
    const auto glide = tranziraRender (*inst, 14400);
    EXPECT_NEAR (zeroCrossingHz (glide, 48000.0, 4800, 14400), keyHz (50, 0.5), keyHz (50, 0.5) * 0.005);
}

TEST (TranziraBassInstrument, SilentWithoutTheEngineFileOrAValidState)
{
    for (const auto& c : { tranziraChannel ({}, "/nonexistent/engine_x64.dll"), [] {
             auto bad = tranziraChannel ({});
             bad.pluginState.resize (100);
             return bad;
         }() })
    {
        auto inst = tranziraPlaying (c);
        inst->noteOn (60, 1.0f);
        EXPECT_EQ (test::peak (tranziraRender (*inst, 4800)), 0.0);
        EXPECT_TRUE (inst->isSilent());
        EXPECT_EQ (inst->readoutInt(), -1);
    }
}

TEST (TranziraBassInstrument, KnobEditsReachTheRunningCore)
{
    BlobSpec spec;
    const auto channel = tranziraChannel (spec);
    auto inst = tranziraPlaying (channel), reference = tranziraPlaying (channel);
    inst->noteOn (48, 0.7f);
    reference->noteOn (48, 0.7f);
    tranziraRender (*inst, 4800);
    tranziraRender (*reference, 4800);
    const auto* core = inst->liveCore();

    auto quieter = channel;
    ASSERT_TRUE (writeParam (quieter.pluginState, 8, 0.25f)); // volume of the edited program
    inst->configure (quieter, 120.0);
    const auto after = tranziraRender (*inst, 4800), unchanged = tranziraRender (*reference, 4800);
    EXPECT_EQ (inst->liveCore(), core); // the notes go on
    EXPECT_NEAR (20.0 * std::log10 (rms (after, 2400, 4800) / rms (unchanged, 2400, 4800)), -12.04, 0.1);

    auto moved = quieter;
    moved.sample = EngineFile().path(); // gone again at once: the rebuilt core is silent
    inst->configure (moved, 120.0);
    EXPECT_EQ (test::peak (tranziraRender (*inst, 4800)), 0.0);
    EXPECT_EQ (inst->liveCore(), nullptr);

    // A parameter from the host: step 1 gate through the sequencer list.
    inst->configure (channel, 120.0);
    tranziraRender (*inst, 64);
    inst->setParameter (112, 1.0f);
    EXPECT_TRUE (inst->liveCore()->state.patterns[0].steps[0].gate);
}

TEST (TranziraBassInstrument, ProgramChosenByKeysWrittenBackKeepsTheCore)
{
    auto spec = sequencedSpec ({ 0, 4, 8, 12 });
    spec.programSound[9] = 0; // programs 0 and 9 share a sound
    const auto channel = tranziraChannel (spec);
    auto inst = tranziraPlaying (channel);
    inst->noteOn (9, 0.7f);
    tranziraRender (*inst, 4800);
    ASSERT_EQ (inst->readoutInt(), 9);
    const auto* core = inst->liveCore();

    // The channel settings follow the readout into the saved state: the running core stays.
    auto followed = channel;
    ASSERT_TRUE (selectProgram (followed.pluginState, 9));
    inst->configure (followed, 120.0);
    EXPECT_GT (rms (tranziraRender (*inst, 4800)), 0.0);
    EXPECT_EQ (inst->liveCore(), core);

    // Another program chosen elsewhere, or a state of another size, builds a new core.
    auto elsewhere = followed;
    ASSERT_TRUE (selectProgram (elsewhere.pluginState, 30));
    inst->configure (elsewhere, 120.0);
    tranziraRender (*inst, 64);
    EXPECT_NE (inst->liveCore(), core);
    EXPECT_EQ (inst->liveCore()->playingProgram, 30);
    core = inst->liveCore();
    auto grown = elsewhere;
    ASSERT_TRUE (writeParam (grown.pluginState, 110 + 5 * 6 + 4, 1.0f)); // unchanged size: in place
    inst->configure (grown, 120.0);
    tranziraRender (*inst, 64);
    EXPECT_EQ (inst->liveCore(), core);
    BlobSpec older = spec;
    older.patterns[30].steps[2].version = 0;
    auto resized = tranziraChannel (older);
    ASSERT_TRUE (selectProgram (resized.pluginState, 30));
    ASSERT_EQ (resized.pluginState.size() + 1, grown.pluginState.size()); // a step without its accent byte
    inst->configure (resized, 120.0);
    tranziraRender (*inst, 64);
    EXPECT_NE (inst->liveCore(), core);
    EXPECT_FALSE (inst->liveCore()->state.patterns[30].steps[6].accent);
}

TEST (TranziraBassInstrument, NoAllocationWhilePlayingAndConfigureWhileRendering)
{
    auto spec = sequencedSpec ({ 0, 3, 6 });
    for (auto& sound : spec.sounds)
        sound[14] = sound[32] = sound[27] = 1.0f;
    const auto channel = tranziraChannel (spec);
    auto quieter = channel;
    writeParam (quieter.pluginState, 2, 0.9f);
    auto inst = tranziraPlaying (channel);
    EXPECT_EQ (test::allocationsWhilePlayingRounds (*inst, 2, 0.3f, [&] (int round) { inst->configure (round % 2 ? channel : quieter, 120.0); }), 0);

    auto keys = tranziraChannel ({});
    auto grown = keys;
    writeParam (grown.pluginState, 110 + 4, 1.0f);
    auto model2 = BlobSpec {};
    model2.model = 2;
    auto other = keys;
    other.sample = "/nonexistent/engine_x64.dll";
    auto live = tranziraPlaying (keys);
    test::hammerConfigure (*live, { keys, quieter, grown, tranziraChannel (model2), other });
}

TEST (TranziraBassEffects, DelayEchoTimes)
{
    struct Case
    {
        const char* name;
        float sync, time;
        double tempo, seconds;
    };
    const Case cases[] = {
        { "free 0.25 s", 0.0f, (0.25f - 0.01f) / 0.49f, 120.0, 0.25 },
        { "one bar at 120", 1.0f, 1.0f, 120.0, 2.0 },
        { "a third of a bar at 120", 1.0f, 7.0f / 17.0f, 120.0, 2.0 / 3.0 },
    };
    for (const auto& c : cases)
    {
        BlobSpec spec;
        for (auto& sound : spec.sounds)
        {
            sound[32] = 1.0f;
            sound[33] = c.sync;
            sound[34] = 1.0f;
            sound[35] = c.time;
            sound[37] = 0.0f;
        }
        auto inst = tranziraPlaying (tranziraChannel (spec), 48000.0, c.tempo);
        inst->noteOn (48, 0.7f);
        const auto note = tranziraRender (*inst, 2400);
        inst->noteOff (48);
        auto rest = tranziraRender (*inst, 110000);
        rest.insert (rest.begin(), note.begin(), note.end());
        const auto found = tranziraOnsets (rest, 0.005f, 2000);
        ASSERT_GE (found.size(), 2u) << c.name;
        // tap A lies rate x t + 1 behind, after the 65-sample pre-line
        EXPECT_NEAR ((double) (found[1] - found[0]), c.seconds * 48000.0 + 66.0, 30.0) << c.name;
    }
}

TEST (TranziraBassEffects, DelayStereoAndRightTap)
{
    struct Case
    {
        float stereo, right;
        double leftDelay, rightDelay; // tap positions in seconds, 0 = nothing there
        double leftShare;             // tap A's share on the left
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 0.1, 0.1, 1.0 },
        { 1.0f, 1.0f, 0.1, 0.05, 1.0 },
        { 0.0f, 1.0f, 0.1, 0.05, 0.5 },
    };
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        TranziraDelay d (rate);
        for (auto [index, value] : { std::pair { 32, 1.0f }, { 34, 1.0f }, { 35, (0.1f - 0.01f) / 0.49f }, { 37, 0.0f }, { 38, 1.0f } })
            d.setParam (index, value);
        d.setParam (36, c.right);
        d.setParam (39, c.stereo);
        d.beginChunk (120.0);
        float l = 0, r = 0;
        for (int i = 0; i < 20000; ++i) // past the crossfade to the right tap
        {
            if (i == 1)
                d.beginChunk (120.0);
            l = r = 0.0f;
            d.process (l, r);
        }
        std::vector<float> left (12000), right (12000);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = right[i] = i == 0 ? 0.5f : 0.0f;
            d.process (left[i], right[i]);
        }
        left[0] = right[0] = 0.0f;
        const auto peakAt = [] (const std::vector<float>& x, size_t around) {
            size_t best = around - 200;
            for (size_t i = around - 200; i < around + 200; ++i)
                if (std::abs (x[i]) > std::abs (x[best]))
                    best = i;
            return std::pair { best, std::abs (x[best]) };
        };
        const auto tapA = (size_t) (c.leftDelay * rate + 66), tapB = (size_t) ((1.0 - c.right / 2.0) * (c.leftDelay * rate + 0.0001) + 66);
        const auto [aAt, aLevel] = peakAt (left, tapA);
        EXPECT_NEAR ((double) aAt, (double) tapA, 4.0) << c.stereo << " " << c.right;
        if (tapA != tapB)
        {
            const auto [bAt, bLevel] = peakAt (right, tapB);
            EXPECT_NEAR ((double) bAt, (double) tapB, 4.0) << c.stereo << " " << c.right;
            // Tap A reaches the right side by the stereo complement; both taps carry the same echo.
            EXPECT_NEAR (peakAt (right, tapA).second / aLevel, (1.0 - c.leftShare) / c.leftShare, 0.05) << c.stereo;
            EXPECT_NEAR (bLevel / aLevel, 1.0, 0.05) << c.stereo;
        }
    }
}

TEST (TranziraBassEffects, ReverbLeavesATailAndDryZeroRemovesTheDirectSound)
{
    double tails[2] {};
    for (int on = 0; on < 2; ++on)
    {
        BlobSpec spec;
        for (auto& sound : spec.sounds)
        {
            sound[14] = (float) on;
            sound[26] = 1.0f; // wet +6 dB
            sound[21] = 0.5f;
        }
        auto inst = tranziraPlaying (tranziraChannel (spec));
        inst->noteOn (48, 0.7f);
        tranziraRender (*inst, 4800);
        inst->noteOff (48);
        tails[on] = rms (tranziraRender (*inst, 24000), 4800, 24000);
    }
    EXPECT_LT (tails[0], 1e-5);
    EXPECT_GT (tails[1], 1e-3);

    TranziraReverb dryOnly (48000.0), wetOnly (48000.0);
    dryOnly.setParam (26, 0.0f); // wet and early off
    dryOnly.setParam (25, 0.0f);
    wetOnly.setParam (24, 0.0f); // dry off
    wetOnly.setParam (25, 0.0f);
    std::vector<float> l (4800, 0.5f), r (4800, 0.5f), l2 = l, r2 = r;
    dryOnly.reset();
    wetOnly.reset();
    dryOnly.process (l.data(), r.data(), 4800);
    wetOnly.process (l2.data(), r2.data(), 4800);
    EXPECT_NEAR (l[100], 0.5f, 1e-5f); // dry at 0 dB from the start value
    EXPECT_NEAR (l2[0], 0.0f, 1e-6f);
}

TEST (TranziraBassBlocks, SawTablesShrinkByQuarterOctavesAndWrap)
{
    for (int n = 0; n < wavetableCount; ++n)
    {
        int points = (int) std::lround (1024.0 / std::pow (2.0, n / 4.0));
        if (points < 3)
            points = 2;
        const auto t = sawTable (n);
        ASSERT_EQ (t.length, 16 * points) << n;
        EXPECT_EQ (t.data[-1], t.data[t.length - 1]) << n;
        EXPECT_EQ (t.data[t.length], t.data[0]) << n;
        EXPECT_EQ (t.data[t.length + 1], t.data[1]) << n;
    }
    EXPECT_EQ (sawTable (35).length, 32);
    // Table 0 is a falling saw: high early in the cycle, low late, crossing zero in the middle.
    const auto t0 = sawTable (0);
    EXPECT_GT (t0.data[t0.length / 8], 0.5f);
    EXPECT_LT (t0.data[t0.length * 7 / 8], -0.5f);
    EXPECT_NEAR (t0.data[t0.length / 2], 0.0f, 0.05f);
}

TEST (TranziraBassBlocks, DecimatorPassesTheLowBandAndStopsTheHigh)
{
    const auto gainAt = [] (double cyclesPerSample) {
        Decimator d;
        std::vector<float> out;
        for (int i = 0; i < 40000; ++i)
        {
            const float y = d.process ((float) std::sin (2.0 * 3.14159265358979 * cyclesPerSample * i));
            if (i % 2 == 1 && i > 8000)
                out.push_back (y);
        }
        return rms (out) * std::sqrt (2.0);
    };
    EXPECT_NEAR (gainAt (0.02), 1.0, 0.01);
    EXPECT_NEAR (gainAt (0.2), 1.0, 0.02);
    EXPECT_LT (20.0 * std::log10 (gainAt (0.3)), -50.0);
    EXPECT_LT (20.0 * std::log10 (gainAt (0.45)), -60.0);
}

TEST (TranziraBassBlocks, DistortionLimitsTheSlewBeforeTheCurve)
{
    for (double rate : { 176400.0, 192000.0 })
    {
        Distortion d;
        d.prepare (rate);
        EXPECT_FLOAT_EQ (d.slewLimit, (float) (300000.0 / rate));
        d.process (10.0f);
        EXPECT_FLOAT_EQ (d.slew, d.slewLimit); // a step of 10 moves one limit per sample
        d.process (10.0f);
        EXPECT_NEAR (d.slew, 2.0f * d.slewLimit, 1e-4f);
        for (int i = 0; i < 2000; ++i)
            d.process (10.0f);
        EXPECT_LE (std::abs (d.slew), 4.5f);
    }
}
} // namespace
} // namespace kelv
