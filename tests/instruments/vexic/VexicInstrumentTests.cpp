#include "VexicFixtures.h"
#include "instruments/RenderState.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using namespace vexictest;
using namespace test;

constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };

double db (double ratio) { return 20.0 * std::log10 (ratio); }

/** Peaks of consecutive windows of the given length. */
std::vector<double> windowLevels (const std::vector<float>& x, size_t window)
{
    std::vector<double> out;
    for (size_t at = 0; at + window <= x.size(); at += window)
        out.push_back (peak (x, at, at + window));
    return out;
}

TEST (VexicInstrumentRender, NotesSoundAtTheirKeysPitch)
{
    for (double rate : rates)
        for (int block : { 64, 256, 1000 })
            for (int key : { 57, 69, 81 })
            {
                auto synth = makeSynth (channelWith (vexic::defaultDrState()), rate);
                synth->noteOn (key, 0.8f);
                const auto out = renderBlocks (*synth, (int) (rate * 0.3), block);
                const double expected = 440.0 * std::pow (2.0, (key - 69) / 12.0);
                EXPECT_NEAR (zeroCrossingHz (out.left, rate, (size_t) (rate * 0.05)), expected, expected * 0.002) << rate << " " << key;
            }
    // Transpose and the coarse tune move it in semitones.
    auto synth = makeSynth (channelWith (stateWith ({ { 2, (12.5f + 24.0f) / 48.0f }, { 31, (7.5f + 99.0f) / 198.0f } })));
    synth->noteOn (57, 0.8f);
    const auto out = renderBlocks (*synth, 13230);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), 220.0 * std::pow (2.0, 19.0 / 12.0), 1.0);
}

TEST (VexicInstrumentRender, LevelFollowsVelocityAndTheChannelGains)
{
    for (double rate : rates)
    {
        auto loud = makeSynth (channelWith (vexic::defaultDrState()), rate);
        loud->noteOn (69, 1.0f);
        const auto full = renderBlocks (*loud, (int) (rate * 0.5), 256);
        // Key gain cos(pi/4), oscillator gain 0.5, output stage 0.5.
        EXPECT_NEAR (peak (full.left, (size_t) (rate * 0.3)), 0.5 * 0.5 * std::sqrt (0.5), 0.002) << rate;
        EXPECT_NEAR (peak (full.right, (size_t) (rate * 0.3)), peak (full.left, (size_t) (rate * 0.3)), 1e-4);

        auto soft = makeSynth (channelWith (vexic::defaultDrState()), rate);
        soft->noteOn (69, 0.5f);
        const auto half = renderBlocks (*soft, (int) (rate * 0.5), 256);
        EXPECT_NEAR (db (rms (half.left, (size_t) (rate * 0.3)) / rms (full.left, (size_t) (rate * 0.3))), db (64.0 / 127.0), 0.1) << rate;

        auto panned = makeSynth (channelWith (vexic::defaultDrState()), rate);
        panned->noteOn (69, 1.0f);
        const auto side = renderWithGains (*panned, (int) (rate * 0.5), 0.0f, 1.0f);
        EXPECT_LT (peak (side.left), 1e-6);
        EXPECT_NEAR (peak (side.right, (size_t) (rate * 0.3)), 0.25 * std::sqrt (0.5), 0.003);
    }
}

TEST (VexicInstrumentRender, AttackAndReleaseTakeTheirTimeAtEveryRate)
{
    // Attack 0.405 s: the level passes 90 % at 0.887 of it. Release 1.114 s: -38 dB halfway.
    const double attack = 50.0 * std::pow (0.3, 4.0), release = 0.35 * 50.0 * std::pow (0.5, 4.0) + 0.02;
    for (double rate : rates)
    {
        auto synth = makeSynth (channelWith (stateWith ({ { 3, 0.3f }, { 6, 0.5f } })), rate);
        synth->noteOn (69, 1.0f);
        const auto rise = renderBlocks (*synth, (int) (rate * 1.0), 500);
        const size_t window = (size_t) (rate * 0.005);
        const auto levels = windowLevels (rise.left, window);
        const double top = levels.back();
        size_t reached = 0;
        while (reached < levels.size() && levels[reached] < 0.9 * top)
            ++reached;
        EXPECT_NEAR ((double) reached * 0.005 + 0.0025, 0.887 * attack, 0.012) << rate;

        synth->noteOff (69);
        const auto fall = renderBlocks (*synth, (int) (rate * 1.5), 500);
        const double middle = peak (fall.left, (size_t) (rate * release / 2) - window / 2, (size_t) (rate * release / 2) + window / 2);
        EXPECT_NEAR (db (middle / top), -8.82 / 2 * 8.6859, 1.5) << rate;
        EXPECT_LE (silentFrom (fall.left, 1e-5f), (size_t) (rate * (release + 0.01))) << rate;
        EXPECT_LT (peak (fall.left, (size_t) (rate * (release + 0.02))), 1e-7) << rate; // only the DC blocker settling
    }
}

TEST (VexicInstrumentRender, LowPassFilterKeepsTheFundamentalAndCutsHighHarmonicsAtEveryRate)
{
    // A drawn saw at 220 Hz; the cutoff position 0.5 is about 724 Hz whatever the rate.
    auto saw = stateWith ({ { 306, 0.0f } });
    for (int h = 1; h <= 128; ++h)
    {
        const float a = 1.0f / (float) h;
        std::memcpy (saw.data() + vexic::wavesOffset + 4 * (size_t) (h - 1), &a, 4);
    }
    auto filtered = saw;
    setParam (filtered, 300, 1.0f);
    setParam (filtered, 15, 0.5f);
    for (double rate : rates)
    {
        const auto levels = [rate] (const std::vector<std::uint8_t>& state) {
            auto synth = makeSynth (channelWith (state), rate);
            synth->noteOn (57, 1.0f);
            const auto out = renderBlocks (*synth, (int) (rate * 0.6), 256);
            const size_t from = (size_t) (rate * 0.2), to = (size_t) (rate * 0.6);
            return std::pair { toneLevel (out.left, 220.0, rate, from, to), toneLevel (out.left, 220.0 * 13, rate, from, to) };
        };
        const auto open = levels (saw), closed = levels (filtered);
        EXPECT_GT (db (closed.first / open.first), -6.0) << rate;
        EXPECT_LT (db (closed.second / open.second), -30.0) << rate;
    }
}

TEST (VexicInstrumentRender, SameSoundForEveryBlockSplit)
{
    // Filter, unison, FM, an LFO on the oscillators and the chorus unit.
    const auto state = stateWith ({ { 300, 1.0f }, { 15, 0.4f }, { 16, 0.6f }, { 302, 3.0f }, { 26, 1.0f }, { 104, 0.7f }, { 110, 0.6f },
                                    { 145, 0.8f }, { 13, 0.6f }, { 236, 1.0f }, { 23, 0.9f }, { 20, 0.3f } });
    std::vector<std::vector<float>> outputs;
    for (int block : { 64, 256, 1000 })
    {
        auto synth = makeSynth (channelWith (state), 48000.0);
        synth->noteOn (60, 0.9f);
        synth->noteOn (67, 0.7f);
        auto first = renderBlocks (*synth, 12000, block);
        synth->noteOff (60);
        const auto second = renderBlocks (*synth, 12000, block);
        first.left.insert (first.left.end(), second.left.begin(), second.left.end());
        outputs.push_back (first.left);
    }
    ASSERT_GT (rms (outputs[0]), 0.01);
    EXPECT_EQ (outputs[0], outputs[1]);
    EXPECT_EQ (outputs[0], outputs[2]);
}

TEST (VexicInstrumentRender, PlaysWithoutAllocatingWhileSettingsArrive)
{
    const auto state = stateWith ({ { 300, 2.0f }, { 302, 7.0f }, { 236, 1.0f }, { 237, 1.0f }, { 315, 2.0f }, { 227, 1.0f } });
    for (double rate : { 44100.0, 96000.0 })
    {
        auto synth = makeSynth (channelWith (state), rate);
        auto changed = channelWith (state);
        const auto allocations = allocationsWhilePlayingRounds (*synth, 15, 0.7f, [&] (int round) {
            setParam (changed.pluginState, 0, 0.3f + 0.1f * (float) round); // travels through the ring
            if (round == 2)
                setParam (changed.pluginState, 306, 0.0f); // a new wave: a whole new block
            synth->configure (changed, 130.0);
        });
        EXPECT_EQ (allocations, 0) << rate;
    }
}

TEST (VexicInstrumentRender, ConfigureWhileRenderingStaysFinite)
{
    auto synth = makeSynth (channelWith (vexic::defaultDrState()));
    std::vector<ChannelDef> settings { channelWith (vexic::defaultDrState()), channelWith (stateWith ({ { 0, 0.8f } })),
                                       channelWith (stateWith ({ { 306, 0.0f }, { 314, 2.0f }, { 236, 1.0f } })),
                                       channelWith ({ 1, 2, 3 }), channelWith (stateWith ({ { 308, 5.0f } }), "/no/engine.dll") };
    hammerConfigure (*synth, settings);
}

TEST (VexicInstrumentSettings, ParameterEditsKeepVoicesAndRebuildsRestart)
{
    auto state = vexic::defaultDrState();
    auto synth = makeSynth (channelWith (state));
    synth->noteOn (69, 1.0f);
    const auto before = renderBlocks (*synth, 8820);
    const double level = peak (before.left, 4410);

    synth->configure (channelWith (state), 120.0); // the same: nothing changes
    setParam (state, 0, 0.5f + 1.0f / 3.0f);       // gain +20 dB through the ring
    synth->configure (channelWith (state), 120.0);
    const auto louder = renderBlocks (*synth, 44100);
    EXPECT_TRUE (synth->currentEngine().hasVoices());
    EXPECT_NEAR (db (peak (louder.left, 22050) / level), 20.0, 0.2);

    setParam (state, 307, 0.0f); // a wave selector: a whole new block, the notes stop
    synth->configure (channelWith (state), 120.0);
    renderBlocks (*synth, 64);
    EXPECT_FALSE (synth->currentEngine().hasVoices());
}

TEST (VexicInstrumentSettings, TooManyQueuedChangesRebuild)
{
    for (int configures : { 3, 4 })
    {
        auto state = vexic::defaultDrState();
        auto synth = makeSynth (channelWith (state));
        synth->noteOn (60, 1.0f);
        renderBlocks (*synth, 256);
        for (int c = 0; c < configures; ++c)
        {
            for (int i = 0; i < 300; ++i)
                if (i != 294 && i != 157)
                    setParam (state, i, vexic::readState (state).params[(size_t) i] + 0.001f);
            synth->configure (channelWith (state), 120.0);
        }
        renderBlocks (*synth, 64);
        EXPECT_EQ (synth->currentEngine().hasVoices(), configures == 3) << configures; // 3 x 298 fit the ring
    }
}

TEST (VexicInstrumentSettings, MissingSpectraPlayTheDefaultSound)
{
    auto synth = makeSynth (channelWith (stateWith ({ { 306, 5.0f }, { 2, 1.0f } }), "/no/such/engine.dll"));
    EXPECT_TRUE (synth->playsDefaultSound());
    synth->noteOn (69, 1.0f);
    const auto out = renderBlocks (*synth, 13230);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), 440.0, 1.0); // no transpose: the default patch

    // With the engine file's spectra the selector plays spectrum 5: here its second harmonic.
    SpectraFile file ({ { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 0, 1, 0, 0 } });
    ASSERT_TRUE (vexic::loadBuiltinSpectra (file.path(), file.layout)->loaded);
    auto builtIn = makeSynth (channelWith (stateWith ({ { 306, 5.0f } }), file.path()));
    EXPECT_FALSE (builtIn->playsDefaultSound());
    builtIn->noteOn (69, 1.0f);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*builtIn, 13230).left, 44100.0, 2205), 880.0, 2.0);
}

TEST (VexicInstrumentSettings, MidiAutomationAndSilence)
{
    auto state = vexic::defaultDrState();
    state[9628] = 74; // Gain on controller 74
    auto synth = makeSynth (channelWith (state));
    EXPECT_FALSE (synth->isSilent()); // settings wait to be taken over
    renderBlocks (*synth, 64);
    EXPECT_TRUE (synth->isSilent());
    const std::uint8_t volume[] = { 0xB0, 7, 0 }, shortMessage[] = { 0xB0, 74 }, link[] = { 0xB0, 74, 127 };
    synth->sendMidi (volume, 3);
    EXPECT_EQ (synth->currentEngine().cc[7], 1.0f);
    synth->sendMidi (shortMessage, 2);
    EXPECT_EQ (synth->currentEngine().cc[74], 0.0f);
    synth->sendMidi (link, 3);
    EXPECT_NEAR (synth->currentEngine().gain, std::pow (10.0, 1.5), 1e-3);

    synth->setParameter (0, 1.7f); // acts as 1
    EXPECT_FLOAT_EQ (synth->currentEngine().params[0], 1.0f);
    synth->setParameter (301, 2.5f / 32.0f);
    EXPECT_EQ (synth->currentEngine().polyphony, 3);
    synth->setParameter (306, 0.0f); // wave selectors only change through configure
    EXPECT_EQ (synth->currentEngine().params[306], 1.0f);

    synth->noteOn (60, 1.0f);
    EXPECT_EQ (synth->currentEngine().keyVelocity[60], 127);
    EXPECT_FALSE (synth->isSilent());
    renderWithGains (*synth, 256, 0.0f, 0.0f);
    EXPECT_EQ (synth->currentEngine().keys[60].level, 0.0);
    EXPECT_EQ (synth->currentEngine().keys[60].pan, 0.0);
    synth->noteOff (60);
    int rendered = 0;
    while (! synth->isSilent() && rendered < 5 * 44100)
    {
        renderBlocks (*synth, 512);
        rendered += 512;
    }
    EXPECT_TRUE (synth->isSilent());
    EXPECT_GT (rendered, (int) (2.1 * 44100)); // the effect chain's quiet time
}

TEST (VexicInstrumentSettings, SlidesAndBendsMoveSoundingNotes)
{
    auto synth = makeSynth (channelWith (vexic::defaultDrState()));
    synth->setPitch (0.0f, 0.0f);
    synth->noteOn (69, 1.0f);
    renderBlocks (*synth, 4410);
    synth->slideTo (81, 0.0f, 4410.0f);
    const auto slid = renderBlocks (*synth, 22050);
    EXPECT_NEAR (zeroCrossingHz (slid.left, 44100.0, 8820), 880.0, 2.0);
    synth->setPitch (0.0f, -1200.0f);
    const auto bent = renderBlocks (*synth, 22050);
    EXPECT_NEAR (zeroCrossingHz (bent.left, 44100.0, 4410), 440.0, 1.0);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (VexicInstrumentFuzz, DrawnWavesOfAnyValuesPlayFinite)
{
    auto state = vexictest::stateWith ({ { 306, 0.0f }, { 26, 1.0f }, { 307, 0.0f }, { 104, 1.0f }, { 109 + 1, 1.0f } });
    const float values[] = { std::nanf (""), 1.0e30f, -INFINITY, 3.0e38f };
    for (int k = 0; k < 4; ++k)
    {
        std::memcpy (state.data() + vexic::wavesOffset + 4 * (size_t) k, &values[k], 4);                    // amplitudes of wave 0
        std::memcpy (state.data() + vexic::wavesOffset + 1024 + 512 + 4 * (size_t) k, &values[k], 4);       // phases of wave 1
    }
    const float one = 1.0f;
    std::memcpy (state.data() + vexic::wavesOffset + 1024, &one, 4);
    auto synth = vexictest::makeSynth (vexictest::channelWith (state));
    synth->noteOn (60, 1.0f);
    const auto out = test::renderBlocks (*synth, 8820);
    for (float x : out.left)
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_GT (test::rms (out.left), 1e-3);
}

TEST (VexicInstrumentFuzz, RandomStatesPlayOrFallBackSafely)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> wide (-1.0e6f, 1.0e6f), unit (-0.5f, 1.5f);
    auto synth = vexictest::makeSynth (vexictest::channelWith (vexic::defaultDrState()));
    std::vector<float> l (700), r (700);
    for (int round = 0; round < 60; ++round)
    {
        std::vector<std::uint8_t> state;
        if (round % 4 == 0)
        {
            state.resize (random() % 11000);
            for (auto& b : state)
                b = (std::uint8_t) random();
        }
        else
        {
            state = vexic::defaultDrState();
            for (int k = 0; k < 60; ++k)
            {
                const int i = (int) (random() % 340);
                const float v = k % 3 == 0 ? wide (random) : k % 7 == 0 ? std::nanf ("") : unit (random);
                vexictest::setParam (state, i, v);
            }
            for (int k = 0; k < 40; ++k)
                state[vexic::wavesOffset + random() % 8192] = (std::uint8_t) random();
            state[vexic::linksOffset + random() % 294] = (std::uint8_t) (random() % 128);
        }
        synth->configure (vexictest::channelWith (state), 120.0);
        synth->noteOn ((int) (random() % 128), 0.9f);
        synth->noteOn ((int) (random() % 128), 0.4f);
        const std::uint8_t cc[] = { 0xB0, (std::uint8_t) (random() % 128), (std::uint8_t) (random() % 128) };
        synth->sendMidi (cc, 3);
        bool finite = true;
        for (int b = 0; b < 6; ++b)
        {
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            synth->render (l.data(), r.data(), 700, 0.8f, 0.8f);
            for (float x : l)
                finite = finite && std::isfinite (x);
        }
        EXPECT_TRUE (finite) << round;
        synth->allNotesOff();
    }
}
} // namespace
} // namespace kelv
