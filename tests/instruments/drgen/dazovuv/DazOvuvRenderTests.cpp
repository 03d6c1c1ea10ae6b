#include "instruments/RenderState.h"
#include "tests/instruments/TestSignals.h"
#include "tests/instruments/PlayingTrap.h"
#include "DazOvuvFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;

double keyHz (double key) { return 440.0 * std::pow (2.0, (key - 69.0) / 12.0); }
double dB (double ratio) { return 20.0 * std::log10 (ratio); }

/** A sine-like tone: the four-pole filter low enough to leave mostly the fundamental. */
std::vector<std::uint8_t> mellowState (std::initializer_list<std::pair<int, float>> more = {})
{
    auto state = dazOvuvState ({ { 18, 0.5f } });
    for (auto [i, v] : more)
        std::memcpy (state.data() + 12 + 4 * i, &v, 4);
    return state;
}

TEST (DazOvuvRender, KeysSoundTheirPitchAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int key : { 45, 57, 69, 81 })
        {
            auto inst = makeDazOvuv (dazOvuvChannel (mellowState()), rate);
            inst->noteOn (key, 0.78125f);
            const auto out = renderBlocks (*inst, (int) (rate * 0.5));
            // The random detune of a note lies within 2 cents below the key.
            const double hz = zeroCrossingHz (out.left, rate, (size_t) (rate * 0.1));
            EXPECT_LT (hz, keyHz (key) * 1.0002) << rate << " " << key;
            EXPECT_GT (hz, keyHz (key) * std::pow (2.0, -2.5 / 1200.0)) << rate << " " << key;
            EXPECT_GT (rms (out.left, (size_t) (rate * 0.1)), 0.02);
        }
}

TEST (DazOvuvRender, SameOutputForAnyBlockSplit)
{
    std::vector<float> reference;
    for (int block : { 64, 256, 1000, 37 })
    {
        auto inst = makeDazOvuv (dazOvuvChannel (dazOvuvState ({ { 31, 1 }, { 39, 1 }, { 47, 1 }, { 9, 0.3f }, { 75, 2 } })));
        inst->noteOn (60, 0.9f);
        inst->noteOn (67, 0.5f);
        auto out = renderBlocks (*inst, 6000, block);
        inst->noteOff (60);
        const auto tail = renderBlocks (*inst, 6000, block);
        out.left.insert (out.left.end(), tail.left.begin(), tail.left.end());
        if (reference.empty())
            reference = out.left;
        else
            EXPECT_EQ (out.left, reference) << block;
    }
}

TEST (DazOvuvRender, VelocityScalesTheLevel)
{
    // The engine's byte b = int(ln(10 g + 1) / ln 21 * 127) of the velocity gain g sets the peak.
    const auto levelAt = [] (float velocity) {
        auto inst = makeDazOvuv (dazOvuvChannel (mellowState()));
        inst->noteOn (60, velocity);
        return rms (renderBlocks (*inst, 22050).left, 8820);
    };
    const auto byteOf = [] (float velocity) {
        const double g = (std::pow (11.0, 1.28 * velocity) - 1.0) / 10.0;
        return (int) (std::log (10.0 * g + 1.0) * 0.3284587 * 127.0);
    };
    const double full = levelAt (1.0f);
    for (float velocity : { 0.78125f, 0.5f, 0.25f })
        EXPECT_NEAR (dB (levelAt (velocity) / full), dB ((double) byteOf (velocity) / byteOf (1.0f)), 0.3) << velocity;
}

TEST (DazOvuvRender, AmpEnvelopeTimes)
{
    struct Case
    {
        float attack, release;
        double attackSeconds, releaseSeconds;
    };
    // Attack (1 + 4999 v^4) ms, release (15 + 9985 v^4) ms.
    for (const auto& c : std::initializer_list<Case> { { 0.5f, 0.5f, 0.3134375, 0.6390625 }, { 0.3f, 0.3f, 0.0414919, 0.0958785 } })
    {
        const double rate = 48000.0;
        auto inst = makeDazOvuv (dazOvuvChannel (mellowState ({ { 22, c.attack }, { 25, c.release } })), rate);
        inst->noteOn (60, 1.0f);
        const auto on = renderBlocks (*inst, (int) (rate * 1.0));
        // The attack is linear: the level is about half way up at half the attack time.
        const size_t window = 480;
        const auto levelAround = [&] (const std::vector<float>& x, double t) { return rms (x, (size_t) (t * rate) - window, (size_t) (t * rate) + window); };
        const double sustained = levelAround (on.left, 0.9);
        EXPECT_NEAR (levelAround (on.left, c.attackSeconds * 0.5) / sustained, 0.5, 0.08);
        inst->noteOff (60);
        const auto off = renderBlocks (*inst, (int) (rate * 1.5));
        const double ends = (double) silentFrom (off.left, 1.0e-5f) / rate;
        EXPECT_LT (ends, c.releaseSeconds + 0.01);
        EXPECT_GT (ends, c.releaseSeconds * 0.5);
        EXPECT_EQ (peak (off.left, (size_t) ((c.releaseSeconds + 0.02) * rate)), 0.0);
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (DazOvuvRender, PolyphonyStealsTheOldestVoice)
{
    auto inst = makeDazOvuv (dazOvuvChannel (mellowState ({ { 76, 0 } })));
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 4410);
    inst->noteOn (72, 1.0f);
    const auto out = renderBlocks (*inst, 22050);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410), keyHz (72), keyHz (72) * 0.003);
    EXPECT_EQ (inst->playingEngine()->voice (0).key, 72);
    EXPECT_EQ (inst->playingEngine()->voice (1).key, -1);
}

TEST (DazOvuvRender, UnisonVoicesShareTheNoteDetune)
{
    auto inst = makeDazOvuv (dazOvuvChannel (dazOvuvState ({ { 75, 3 } })));
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 256);
    const auto* engine = inst->playingEngine();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (engine->voice (i).key, 60);
        EXPECT_EQ (engine->voice (i).unisonIndex, i);
        EXPECT_EQ (engine->voice (i).randomDetune, engine->voice (0).randomDetune);
    }
    EXPECT_EQ (engine->voice (4).key, -1);
}

TEST (DazOvuvRender, MonoLegatoReturnsToTheHeldKey)
{
    auto inst = makeDazOvuv (dazOvuvChannel (mellowState ({ { 44, 1 } })));
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 4410);
    inst->noteOn (64, 1.0f);
    const auto second = renderBlocks (*inst, 13230);
    EXPECT_NEAR (zeroCrossingHz (second.left, 44100.0, 4410), keyHz (64), keyHz (64) * 0.003);
    const int serial = inst->playingEngine()->voice (0).serial;
    inst->noteOff (64);
    const auto back = renderBlocks (*inst, 13230);
    EXPECT_NEAR (zeroCrossingHz (back.left, 44100.0, 4410), keyHz (60), keyHz (60) * 0.003);
    EXPECT_EQ (inst->playingEngine()->voice (0).key, 60);
    EXPECT_GT (inst->playingEngine()->voice (0).serial, serial);
    EXPECT_EQ (inst->playingEngine()->voice (1).key, -1); // one voice carried every note
    // No new attack: the level never dipped on the way back.
    EXPECT_GT (rms (back.left, 0, 2205), 0.7 * rms (second.left, 4410));
}

TEST (DazOvuvRender, ChannelPitchAndSlides)
{
    auto inst = makeDazOvuv (dazOvuvChannel (mellowState()));
    inst->setPitch (0.0f, 0.0f);
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 4410);
    inst->slideTo (72, 0.0f, 4410.0f);
    const auto out = renderBlocks (*inst, 22050);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 8820), keyHz (72), keyHz (72) * 0.003);
    inst->setPitch (-1200.0f, 0.0f);
    const auto down = renderBlocks (*inst, 13230);
    EXPECT_NEAR (zeroCrossingHz (down.left, 44100.0, 4410), keyHz (60), keyHz (60) * 0.003);
}

TEST (DazOvuvRender, RenderingAllocatesNothing)
{
    auto inst = makeDazOvuv (dazOvuvChannel (dazOvuvState ({ { 31, 1 }, { 39, 1 }, { 69, 0.5f }, { 75, 6 } })));
    // Value changes and rebuilds from the other side between rounds.
    const auto settings = [] (int round) {
        auto c = dazOvuvChannel (dazOvuvState ({ { 31, 1 }, { 39, 1 }, { 69, 0.5f }, { 75, 6 }, { 18, 0.2f + 0.1f * (float) round } }));
        if (round % 2 == 1)
            std::memcpy (c.pluginState.data() + 8, "ED3V", 4);
        c.modelParams = { 0.1f * (float) round, 0.5f };
        return c;
    };
    EXPECT_EQ (allocationsWhilePlayingRounds (*inst, 18, 0.3f, [&] (int round) { inst->configure (settings (round), 100.0 + round); }), 0);
    inst->setParameter (44, 1.0f); // mono releases every key
    EXPECT_EQ (allocationsWhilePlayingRounds (*inst, 44, 0.0f), 0);
}

TEST (DazOvuvInstrument, ValueChangesTravelWithoutANewEngine)
{
    auto channel = dazOvuvChannel();
    auto inst = makeDazOvuv (channel);
    std::vector<float> l (64), r (64);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    const auto* first = inst->playingEngine();
    ASSERT_NE (first, nullptr);

    channel.pluginState = dazOvuvState ({ { 18, 0.25f } });
    inst->configure (channel, 120.0);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (inst->playingEngine(), first);
    EXPECT_EQ (first->rawParameter (18), 0.25f);
    EXPECT_EQ (first->currentSettings().cutoff, 0.25f);

    channel.modelParams = { 1.0f, 0.0f };
    inst->configure (channel, 120.0);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (first->currentSettings().wheel, 1.0f);
    EXPECT_EQ (first->currentSettings().bend, -1.0f);

    // Another version tag, and a mono channel: each builds a new engine.
    std::memcpy (channel.pluginState.data() + 8, "ED4V", 4);
    inst->configure (channel, 120.0);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_NE (inst->playingEngine(), nullptr);
    EXPECT_EQ (inst->playingEngine()->currentSettings().cutoff, 0.25f);
    EXPECT_EQ (inst->playingEngine()->currentSettings().wheel, 1.0f);
    channel.maxPolyphony = 1;
    inst->configure (channel, 120.0);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (inst->playingEngine()->voiceLimitValue(), 1);

    // A state that is not DazOvuv's: no engine, silent.
    channel.pluginState.clear();
    inst->configure (channel, 120.0);
    inst->noteOn (60, 1.0f);
    std::fill (l.begin(), l.end(), 0.0f);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (inst->playingEngine(), nullptr);
    EXPECT_EQ (peak (l), 0.0);
    EXPECT_TRUE (inst->isSilent());
}

TEST (DazOvuvInstrument, SetParameterScalesToTheRange)
{
    auto inst = makeDazOvuv (dazOvuvChannel());
    inst->setParameter (76, 0.5f); // 0..63, whole: 31.5 rounds to 32
    inst->setParameter (18, 0.3f);
    inst->setParameter (74, 1.0f); // no such parameter
    inst->setParameter (19, std::nanf (""));
    const auto* engine = inst->playingEngine();
    EXPECT_EQ (engine->rawParameter (76), 32.0f);
    EXPECT_EQ (engine->currentSettings().polyphony, 33);
    EXPECT_FLOAT_EQ (engine->rawParameter (18), 0.3f);
    EXPECT_EQ (engine->rawParameter (74), 0.0f);
    EXPECT_EQ (engine->rawParameter (19), 0.0f);
}

/** The onsets of separate notes: where the signal rises after at least `gap` quiet samples. */
std::vector<size_t> onsets (const std::vector<float>& x, size_t gap = 1000)
{
    std::vector<size_t> found;
    size_t quiet = gap;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::abs (x[i]) > 1.0e-3f)
        {
            if (quiet >= gap)
                found.push_back (i);
            quiet = 0;
        }
        else
            ++quiet;
    }
    return found;
}

TEST (DazOvuvArpeggiator, StepsFollowTheTempoAndTheOrder)
{
    struct Case
    {
        double tempo;
        float mode, range, speed;
        std::vector<int> keys;
        std::vector<int> expected;
    };
    // Up over two octaves, up and down, down; speeds of 1, 2 and 1 sixteenth notes.
    const std::vector<Case> cases = {
        { 120.0, 0.25f, 0.34f, 1, { 60, 64 }, { 60, 64, 72, 76, 60, 64, 72, 76 } },
        { 140.0, 0.75f, 0.0f, 2, { 60, 64, 67 }, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { 90.0, 0.5f, 0.0f, 1, { 60, 64, 67 }, { 67, 64, 60, 67, 64, 60 } },
        { 120.0, 0.25f, 0.0f, 0, { 60, 64, 67 }, { 60, 64, 67, 60, 64, 67 } },
    };
    for (const auto& c : cases)
    {
        // Short notes (no sustain) so each step stands apart; half-sixteenth steps need shorter ones.
        const auto state = mellowState ({ { 69, c.mode }, { 70, c.range }, { 77, c.speed }, { 23, c.speed == 0 ? 0.16f : 0.2f }, { 24, 0.0f } });
        const double rate = 48000.0;
        auto inst = makeDazOvuv (dazOvuvChannel (state), rate, c.tempo);
        for (int key : c.keys)
            inst->noteOn (key, 1.0f);
        const double stepLength = c.speed == 2 ? 2.0 : (c.speed == 0 ? 0.5 : 1.0);
        const double stepSamples = rate * 60.0 / c.tempo / 4.0 * stepLength;
        const auto out = renderBlocks (*inst, (int) (stepSamples * ((double) c.expected.size() - 0.5)), 256);
        const auto found = onsets (out.left, c.speed == 0 ? 400 : 1000);
        ASSERT_EQ (found.size(), c.expected.size()) << c.tempo;
        for (size_t i = 0; i < found.size(); ++i)
        {
            // Each step is taken at the first 64-sample block after its boundary.
            EXPECT_NEAR ((double) found[i] - (double) found[0], stepSamples * (double) i, 64.0) << c.tempo << " step " << i;
            const size_t window = c.speed == 0 ? 600 : 1200;
            const double hz = zeroCrossingHz (out.left, rate, found[i] + 100, found[i] + 100 + window);
            EXPECT_NEAR (hz, keyHz (c.expected[i]), keyHz (c.expected[i]) * 0.01) << c.tempo << " step " << i;
        }
        EXPECT_LT (found[0], 200u);
        EXPECT_FALSE (inst->isSilent());
        inst->allNotesOff();
        const auto after = renderBlocks (*inst, (int) (rate * 0.5));
        EXPECT_TRUE (onsets (after.left, 1).empty() || onsets (after.left, 1)[0] < 64);
    }
}

TEST (DazOvuvRender, UnisonOctaverAndTheDcBlocker)
{
    // A square (no even harmonics) on two unison voices with the octaver: the second voice
    // sounds an octave up.
    auto inst = makeDazOvuv (dazOvuvChannel (mellowState ({ { 0, 1 }, { 75, 1 }, { 45, 1 }, { 29, 0.0f }, { 18, 0.35f } })));
    inst->noteOn (57, 1.0f);
    const auto out = renderBlocks (*inst, 44100);
    const double fundamental = toneLevel (out.left, 220.0, 44100.0, 22050, 44100);
    const double octave = toneLevel (out.left, 440.0, 44100.0, 22050, 44100);
    auto plain = makeDazOvuv (dazOvuvChannel (mellowState ({ { 0, 1 }, { 75, 1 }, { 29, 0.0f }, { 18, 0.35f } })));
    plain->noteOn (57, 1.0f);
    const auto single = renderBlocks (*plain, 44100);
    EXPECT_LT (toneLevel (single.left, 440.0, 44100.0, 22050, 44100), 0.01 * fundamental);
    EXPECT_GT (octave, 0.3 * fundamental);
    // A sustained voice settles to zero mean.
    double mean = 0.0;
    for (size_t i = 22050; i < 44100; ++i)
        mean += single.left[i];
    EXPECT_LT (std::abs (mean / 22050.0), 1.0e-3 * rms (single.left, 22050));
}

TEST (DazOvuvRender, GlideHeldGlidesOnlyFromAHeldKey)
{
    // Glide time 1 (2 s over 12 semitones at the glide rate): with "Glide held" a lone note
    // starts on its pitch, a note played over a held one starts from the held key.
    auto inst = makeDazOvuv (dazOvuvChannel (mellowState ({ { 46, 1.0f }, { 72, 1 } })));
    inst->noteOn (72, 1.0f);
    const auto lone = renderBlocks (*inst, 4410);
    EXPECT_NEAR (zeroCrossingHz (lone.left, 44100.0, 441), keyHz (72), keyHz (72) * 0.003);
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 441);
    EXPECT_NEAR (inst->playingEngine()->voice (1).glideKey, 72.0f, 1.0f); // just left the held key
}

TEST (DazOvuvEffects, DelayEchoesAfterItsTime)
{
    // "Delay time L" at 1: eight sixteenth notes, one second at 120 BPM.
    const auto state = mellowState ({ { 31, 1 }, { 32, 1.0f }, { 33, 1.0f }, { 34, 0.0f }, { 38, 1.0f }, { 23, 0.1f }, { 24, 0.0f } });
    auto inst = makeDazOvuv (dazOvuvChannel (state), 44100.0, 120.0);
    inst->noteOn (60, 1.0f);
    const auto out = renderBlocks (*inst, 66150);
    const auto found = onsets (out.left, 4000);
    ASSERT_GE (found.size(), 2u);
    EXPECT_NEAR ((double) found[1] - (double) found[0], 44100.0, 500.0);
    EXPECT_FALSE (inst->isSilent()); // the echo tail keeps the channel going
}

TEST (DazOvuvEffects, GateSilencesClosedSteps)
{
    // Gate mix 1, fast smoothing, one sixteenth a step at 120 BPM (5512.5 samples); the default
    // steps 1,0,1,0,1,1,1,0 leave every step of value 0 silent.
    const auto state = mellowState ({ { 47, 1.0f }, { 48, 0.0f }, { 79, 1.0f } });
    auto inst = makeDazOvuv (dazOvuvChannel (state));
    inst->noteOn (60, 1.0f);
    const auto out = renderBlocks (*inst, 44100);
    const double step = 5512.5;
    const bool open[8] = { true, false, true, false, true, true, true, false };
    for (int k = 0; k < 8; ++k)
    {
        const double level = rms (out.left, (size_t) (k * step + 500), (size_t) ((k + 1) * step - 100));
        if (open[k])
            EXPECT_GT (level, 0.05) << k;
        else
            EXPECT_LT (level, 0.001) << k;
    }
}
} // namespace
} // namespace kelv
