// The Vozude instrument on real renders: pitch, level, velocity, envelope timing and release,
// block splits, pan gains, pitch changes and slides, settings handed over while it plays, and
// no allocation on the audio side.
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "instruments/vozude/VozudeInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/AllocationCounting.h"
#include "tests/support/ZeroCrossings.h"
#include "VozudeSoundFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <cmath>
#include <thread>

namespace kelv::vozude
{
namespace
{
using test::VozudeSound;
using test::VozudeSoundPart;

double keyHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }
double dB (double ratio) { return 20.0 * std::log10 (ratio); }

ChannelDef vozudeChannel (const VozudeSound& sound = {})
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::vozude;
    c.pluginState = sound.state();
    return c;
}

std::unique_ptr<VozudeInstrument> makeVozude (const ChannelDef& channel, double rate = 44100.0)
{
    auto inst = std::make_unique<VozudeInstrument>();
    inst->prepare (rate);
    inst->configure (channel, 120.0);
    return inst;
}

/** The largest magnitude in each window of `width` samples from `from`. */
std::vector<double> windowPeaks (const std::vector<float>& x, size_t width)
{
    std::vector<double> peaks;
    for (size_t at = 0; at + width <= x.size(); at += width)
        peaks.push_back (test::peak (x, at, at + width));
    return peaks;
}

/** Renders n frames in blocks of `block`, releasing the key at `releaseAt`. */
test::Stereo renderSplit (Instrument& inst, int n, int block, int key, int releaseAt)
{
    test::Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    inst.noteOn (key, 0.9f);
    for (int pos = 0; pos < n;)
    {
        if (pos == releaseAt)
            inst.noteOff (key);
        const int stop = pos < releaseAt ? releaseAt : n;
        const int len = std::min (block, stop - pos);
        inst.render (s.left.data() + pos, s.right.data() + pos, len, 1.0f, 1.0f);
        pos += len;
    }
    return s;
}
} // namespace

TEST (VozudeInstrument, NotesSoundAtTheirPitchAndLevelAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int key : { 48, 60, 69, 93 })
        {
            auto inst = createInstrument (InstrumentKind::vozude, nullptr);
            ASSERT_NE (dynamic_cast<VozudeInstrument*> (inst.get()), nullptr);
            inst->prepare (rate);
            inst->configure (vozudeChannel(), 120.0);
            inst->noteOn (key, 1.0f);
            const auto out = test::renderBlocks (*inst, (int) (rate * 0.2));
            const auto from = (size_t) (rate * 0.05);
            EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, from), keyHz (key), keyHz (key) * 0.001) << rate << " " << key;
            // One part alone plays at half level: a sine of peak 0.5 on both sides.
            EXPECT_NEAR (dB (test::rms (out.left, from) / (0.5 / std::sqrt (2.0))), 0.0, 0.05) << rate << " " << key;
            EXPECT_EQ (out.left, out.right);
        }
}

TEST (VozudeInstrument, DrawnTimbreSetsTheHarmonics)
{
    VozudeSound sound;
    sound.a->timbre = { { 0.0, 0.25 }, { 9.0, 0.25 } }; // every harmonic at level 1
    auto inst = makeVozude (vozudeChannel (sound), 48000.0);
    inst->noteOn (57, 1.0f); // 220 Hz: partials up to 0.49 of the rate
    const auto out = test::renderBlocks (*inst, 9600);
    for (int h : { 1, 2, 5, 20, 100 })
        EXPECT_NEAR (test::toneLevel (out.left, 220.0 * h, 48000.0, 2400, 9600), 0.5, 0.02) << h;
    EXPECT_LT (test::toneLevel (out.left, 220.0 * 110, 48000.0, 2400, 9600), 0.01); // above the top partial

    // Layout 0 spaces the partials an eighth of an octave apart (ratio 1); a ratio of 2 a quarter.
    for (int ratio : { 10000, 20000 })
    {
        sound.a->extra[1620 - 1544] = 0;
        sound.a->params[42] = ratio;
        auto spaced = makeVozude (vozudeChannel (sound), 48000.0);
        spaced->noteOn (57, 1.0f);
        const auto tones = test::renderBlocks (*spaced, 9600);
        const double step = ratio / 10000.0 / 8.0;
        for (int k : { 0, 1, 5, 8 })
            EXPECT_NEAR (test::toneLevel (tones.left, 220.0 * std::pow (2.0, k * step), 48000.0, 2400, 9600), 0.5, 0.03) << ratio << " " << k;
    }
}

TEST (VozudeInstrument, VelocityCurveGivesTheLevel)
{
    VozudeSound sound;
    sound.a->velocityCurve = { { 0.0, 0.0 }, { 1.0, 1.0 } };
    struct Case
    {
        float velocity;
        double expectedDb;
    };
    // The volume parameter is squared into the level: a linear velocity curve gives 40 log10 v.
    for (const auto& c : { Case { 1.0f, 0.0 }, Case { 0.5f, -12.041 }, Case { 0.25f, -24.082 }, Case { 2.0f, 0.0 } })
        for (double rate : { 44100.0, 96000.0 })
        {
            auto inst = makeVozude (vozudeChannel (sound), rate);
            inst->noteOn (69, c.velocity);
            const auto out = test::renderBlocks (*inst, (int) (rate * 0.1));
            EXPECT_NEAR (dB (test::rms (out.left, (size_t) (rate * 0.02)) / (0.5 / std::sqrt (2.0))), c.expectedDb, 0.05) << c.velocity;
        }
    auto inst = makeVozude (vozudeChannel (sound));
    inst->noteOn (69, 0.0f);
    EXPECT_EQ (test::peak (test::renderBlocks (*inst, 4410).left), 0.0);
}

TEST (VozudeInstrument, EnvelopeTimesAndSilenceAfterRelease)
{
    // Point times are in half seconds: attack 0.1 s, decay 0.2 s to half, release 0.3 s.
    VozudeSound sound;
    sound.a->adsr (0.2, 0.4, 0.5, 0.6);
    for (double rate : { 44100.0, 48000.0 })
    {
        auto inst = makeVozude (vozudeChannel (sound), rate);
        const int releaseAt = (int) (rate * 0.6);
        const auto out = renderSplit (*inst, (int) (rate * 1.2), 256, 81, releaseAt);
        const size_t window = (size_t) (rate / 880.0) + 1;
        const auto peaks = windowPeaks (out.left, window);
        const auto timeOf = [&] (size_t w) { return (double) (w * window) / rate; };
        // The level is 0.5 e^2 for an envelope value e.
        size_t attackEnd = 0;
        while (attackEnd < peaks.size() && peaks[attackEnd] < 0.45)
            ++attackEnd;
        EXPECT_NEAR (timeOf (attackEnd), 0.1 * std::sqrt (0.9), 0.004) << rate;
        const auto at = [&] (double seconds) { return peaks[(size_t) (seconds * rate / (double) window)]; };
        EXPECT_NEAR (at (0.2), 0.5 * 0.75 * 0.75, 0.01) << rate;  // halfway down the decay
        EXPECT_NEAR (at (0.5), 0.125, 0.002) << rate;             // sustained
        EXPECT_NEAR (at (0.75), 0.5 * 0.25 * 0.25, 0.003) << rate; // halfway through the release
        const auto silentFrom = test::silentFrom (out.left, 1.0e-6f);
        EXPECT_NEAR ((double) silentFrom / rate, 0.9, 0.005) << rate;
        EXPECT_EQ (test::peak (out.left, (size_t) (rate * 0.92)), 0.0);
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (VozudeInstrument, ReleaseWithoutEnvelopeFadesInTenMilliseconds)
{
    auto inst = makeVozude (vozudeChannel(), 44100.0);
    const auto out = renderSplit (*inst, 8820, 100, 69, 4410);
    EXPECT_GT (test::peak (out.left, 4000, 4410), 0.49);
    EXPECT_LT (test::peak (out.left, 4410 + 300, 4410 + 400), 0.25);
    EXPECT_EQ (test::peak (out.left, 4410 + 88 + 441 + 1), 0.0);
    EXPECT_TRUE (inst->isSilent());
}

TEST (VozudeInstrument, FadeInAndMainLevel)
{
    // Head byte 1596 = 1000: a rise over 25 ms; global parameter 12 = 500: the main level
    // glides from 1 to (3^0.5 - 1) / 2 within about 15 ms.
    struct Case
    {
        std::int32_t fadeIn, mainLevel;
        double peakAt5ms, peakAt100ms;
    };
    const double main = (std::sqrt (3.0) - 1.0) / 2.0;
    for (const auto& c : { Case { 0, 1000, 0.5, 0.5 }, Case { 1000, 1000, 0.5 * (1.0 - std::cos (3.141592653589793 * 0.2)) / 2.0, 0.5 },
                           Case { 0, 500, -1.0, 0.5 * main } })
    {
        VozudeSound sound;
        std::memcpy (sound.a->extra.data() + (1596 - 1544), &c.fadeIn, 4);
        sound.setGlobal (48, c.mainLevel);
        auto inst = makeVozude (vozudeChannel (sound), 44100.0);
        inst->noteOn (81, 1.0f); // 880 Hz: a peak every 50 samples
        ASSERT_NE (inst->currentPatch(), nullptr);
        EXPECT_EQ (inst->currentPatch()->parts[0].fadeIn.size(), c.fadeIn == 0 ? 0u : 1102u);
        const auto out = test::renderBlocks (*inst, 4410);
        if (c.peakAt5ms >= 0.0)
        {
            EXPECT_NEAR (test::peak (out.left, 220 - 25, 220 + 25), c.peakAt5ms, 0.01) << c.fadeIn;
        }
        EXPECT_NEAR (test::peak (out.left, 4410 - 50), c.peakAt100ms, 0.002) << c.mainLevel;
    }
}

TEST (VozudeInstrument, LongNotesKeepTheirLevelAndPhase)
{
    // A minute of every harmonic: the oscillators are rebuilt from their exact phases, so
    // neither the level nor the waveform drifts.
    VozudeSound sound;
    sound.a->timbre = { { 0.0, 0.25 }, { 9.0, 0.25 } };
    auto inst = makeVozude (vozudeChannel (sound), 48000.0);
    inst->noteOn (45, 1.0f);
    const int minute = 48000 * 60;
    std::vector<float> l (512), r (512), first, last;
    for (int done = 0; done < minute; done += 512)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        inst->render (l.data(), r.data(), 512, 1.0f, 1.0f);
        if (done >= 4800 && first.size() < 4800)
            first.insert (first.end(), l.begin(), l.end());
        if (done >= minute - 9600 && last.size() < 4800)
            last.insert (last.end(), l.begin(), l.end());
    }
    EXPECT_NEAR (dB (test::rms (last) / test::rms (first)), 0.0, 0.01);
    EXPECT_NEAR (test::toneLevel (last, 110.0, 48000.0, 0, 4800), 0.5, 0.01);
    EXPECT_NEAR (test::toneLevel (last, 110.0 * 200, 48000.0, 0, 4800), 0.5, 0.01);
}

TEST (VozudeInstrument, AnyBlockSplitGivesTheSameSound)
{
    VozudeSound sound;
    sound.a->adsr (0.05, 0.3, 0.6, 0.2);
    sound.a->timbre = { { 0.0, 0.25 }, { 9.0, 0.0 } };
    sound.a->filter (0, 0, 3000).filter (1, 16, 5000, 100);
    sound.b = VozudeSoundPart {};
    sound.b->params[40] = 20000; // an octave up
    for (double rate : { 44100.0, 48000.0 })
    {
        std::vector<test::Stereo> outs;
        for (int block : { 64, 256, 1000 })
        {
            auto inst = makeVozude (vozudeChannel (sound), rate);
            outs.push_back (renderSplit (*inst, 30000, block, 60, 12800));
        }
        EXPECT_GT (test::rms (outs[0].left), 0.01);
        for (size_t i = 1; i < outs.size(); ++i)
        {
            EXPECT_EQ (outs[i].left, outs[0].left) << rate << " " << i;
            EXPECT_EQ (outs[i].right, outs[0].right) << rate << " " << i;
        }
    }
}

TEST (VozudeInstrument, UnisonVoicesSpreadInPitchAndPan)
{
    // Two voices panned hard apart, detuned by the spread of type 0 times 75 cents.
    VozudeSound sound;
    sound.a->params[34] = 2;
    sound.a->params[37] = 192;
    sound.a->params[38] = 256;
    const double spread = (0.3069306930693069 + 0.2897196261682243) / 2.0 + 1.0;
    const double detune = spread * 75.0, level = 0.5 * (1.0 - 0.5 * (std::sqrt (3.0) - 1.0)) * std::sqrt (2.0);
    for (double rate : { 44100.0, 48000.0 })
    {
        auto inst = makeVozude (vozudeChannel (sound), rate);
        inst->noteOn (69, 1.0f);
        const auto out = test::renderBlocks (*inst, (int) (rate * 0.3));
        const auto from = (size_t) (rate * 0.05);
        EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, from), 440.0 * std::pow (2.0, detune / 1200.0), 0.3) << rate;
        EXPECT_NEAR (test::zeroCrossingHz (out.right, rate, from), 440.0 * std::pow (2.0, -detune / 1200.0), 0.3) << rate;
        EXPECT_NEAR (test::peak (out.left, from), level, 0.002);
        EXPECT_NEAR (test::peak (out.right, from), level, 0.002);
    }
    // Nine voices on each of two parts: a note takes 18 voices; six notes still play.
    sound.a->params[34] = 9;
    sound.b = sound.a;
    auto inst = makeVozude (vozudeChannel (sound));
    for (int key = 60; key < 66; ++key)
        inst->noteOn (key, 1.0f);
    const auto out = test::renderBlocks (*inst, 4410);
    EXPECT_GT (test::rms (out.left, 2205), 0.1);
    for (int key = 60; key < 66; ++key)
        inst->noteOff (key);
    EXPECT_EQ (test::peak (test::renderBlocks (*inst, 4410).left, 1000), 0.0);
}

TEST (VozudeInstrument, GainsBecomeVolumeAndPan)
{
    struct Case
    {
        float left, right;
        double leftPeak, rightPeak;
    };
    for (const auto& c : { Case { 1.0f, 1.0f, 0.5, 0.5 }, Case { 0.0f, std::sqrt (2.0f), 0.0, 0.5 * std::sqrt (2.0) },
                           Case { std::sqrt (2.0f), 0.0f, 0.5 * std::sqrt (2.0), 0.0 }, Case { 0.5f, 0.5f, 0.25, 0.25 },
                           Case { 0.0f, 0.0f, 0.0, 0.0 } })
    {
        auto inst = makeVozude (vozudeChannel());
        inst->noteOn (69, 1.0f);
        const auto out = test::renderWithGains (*inst, 8820, c.left, c.right);
        EXPECT_NEAR (test::peak (out.left, 4410), c.leftPeak, 0.002) << c.left << " " << c.right;
        EXPECT_NEAR (test::peak (out.right, 4410), c.rightPeak, 0.002) << c.left << " " << c.right;
    }
}

TEST (VozudeInstrument, PartPanAddsToTheNotePan)
{
    struct Case
    {
        double partPan;
        float notePan;
        double leftPeak, rightPeak;
    };
    const double side = std::sqrt (2.0) * 0.5;
    for (const auto& c : { Case { 0.5, 0.0f, side * std::cos (3.0 * 3.141592653589793 / 8.0), side * std::sin (3.0 * 3.141592653589793 / 8.0) },
                           Case { -1.0, 0.0f, side, 0.0 }, Case { 0.5, -0.5f, 0.5, 0.5 }, Case { 0.75, 0.75f, 0.0, side } })
    {
        VozudeSound sound;
        sound.a->pan = c.partPan;
        auto inst = makeVozude (vozudeChannel (sound));
        inst->setNextNote (c.notePan, 0.0f, false);
        inst->noteOn (69, 1.0f);
        const auto out = test::renderBlocks (*inst, 8820);
        EXPECT_NEAR (test::peak (out.left, 4410), c.leftPeak, 0.002) << c.partPan << " " << c.notePan;
        EXPECT_NEAR (test::peak (out.right, 4410), c.rightPeak, 0.002) << c.partPan << " " << c.notePan;
    }
}

TEST (VozudeInstrument, ChannelPitchBendsSlidesAndPerNotePitch)
{
    ChannelDef channel = vozudeChannel();
    channel.samplerSettings.pitch = 12.0f;
    {
        auto inst = makeVozude (channel);
        inst->noteOn (60, 1.0f);
        EXPECT_NEAR (test::zeroCrossingHz (test::renderBlocks (*inst, 8820).left, 44100.0, 2205), 2.0 * keyHz (60), 0.3);
    }
    {
        // A slide of 0.1 s to an octave up.
        auto inst = makeVozude (vozudeChannel());
        inst->noteOn (60, 1.0f);
        test::renderBlocks (*inst, 4410);
        inst->slideTo (72, 0.0f, 4410.0f);
        const auto out = test::renderBlocks (*inst, 13230);
        EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 1800, 2600), keyHz (66), 3.0); // halfway, in cents
        EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 6615), keyHz (72), 0.3);
    }
    {
        // A slide of no time lands at once; a key above 127 counts as 127.
        auto inst = makeVozude (vozudeChannel());
        inst->noteOn (60, 1.0f);
        test::renderBlocks (*inst, 441);
        inst->slideTo (200, -1200.0f, 0.0f);
        EXPECT_NEAR (test::zeroCrossingHz (test::renderBlocks (*inst, 8820).left, 44100.0, 441), keyHz (115), 0.5);
    }
    {
        // Per-note pitch, and a held key played twice: the later note is released first.
        auto inst = makeVozude (vozudeChannel());
        inst->noteOn (60, 1.0f);
        inst->setNextNote (0.0f, 1200.0f, false);
        inst->noteOn (60, 1.0f);
        test::renderBlocks (*inst, 2205);
        inst->noteOff (60);
        auto out = test::renderBlocks (*inst, 8820);
        EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 2205), keyHz (60), 0.3);
        inst->noteOff (60);
        out = test::renderBlocks (*inst, 4410);
        EXPECT_EQ (test::peak (out.left, 1000), 0.0);
    }
}

TEST (VozudeInstrument, CompressorPresetBytesFromTheModelParameters)
{
    struct Case
    {
        std::vector<float> params;
        std::vector<std::uint8_t> bytes;
    };
    const float nan = std::nanf ("");
    for (const auto& c : { Case { { 3.0f, 300.0f, -4.0f, 7.9f }, { 255, 0, 7 } }, Case { { 3.0f, 1.0f, 2.0f }, {} }, Case { {}, {} },
                           Case { { -2.0f, 1.0f }, {} }, Case { { nan, 1.0f }, {} }, Case { { 1.9f, nan, 5.0f }, { 0 } } })
        EXPECT_EQ (VozudeInstrument::presetBytesOf (c.params), c.bytes);
}

TEST (VozudeInstrument, OldAndUnreadableStates)
{
    VozudeSound sound;
    sound.a->adsr (0.05, 0.3, 0.6, 0.2);
    sound.a->velocityCurve = { { 0.0, 0.2 }, { 1.0, 1.0 } };
    auto current = makeVozude (vozudeChannel (sound));
    ChannelDef old = vozudeChannel (sound);
    old.pluginState = sound.state (13);
    auto upgraded = makeVozude (old);
    EXPECT_EQ (renderSplit (*current, 8000, 256, 64, 4096).left, renderSplit (*upgraded, 8000, 256, 64, 4096).left);

    const auto whole = sound.state();
    for (const auto& bytes : { std::vector<std::uint8_t> {}, std::vector<std::uint8_t> { 9, 9, 9 }, std::vector<std::uint8_t> (whole.begin(), whole.begin() + 900) })
    {
        ChannelDef channel = vozudeChannel();
        channel.pluginState = bytes;
        auto inst = makeVozude (channel);
        inst->noteOn (60, 1.0f);
        EXPECT_EQ (test::peak (test::renderBlocks (*inst, 4410).left), 0.0);
        EXPECT_EQ (inst->currentPatch(), nullptr);
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (VozudeInstrument, PatchesAreRebuiltOnlyWhenTheirInputsChange)
{
    std::vector<float> l (256), r (256);
    const auto channel = vozudeChannel();
    auto inst = makeVozude (channel);
    inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
    const auto* first = inst->currentPatch();
    ASSERT_NE (first, nullptr);
    inst->configure (channel, 120.0);
    inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
    EXPECT_EQ (inst->currentPatch(), first); // the same inputs: no new patch
    for (const auto& change : { std::function<void (ChannelDef&, double&)> ([] (ChannelDef&, double& tempo) { tempo = 90.0; }),
                                std::function<void (ChannelDef&, double&)> ([] (ChannelDef& c, double&) { c.modelParams = { 1.0f, 5.0f }; }),
                                std::function<void (ChannelDef&, double&)> ([] (ChannelDef& c, double&) { c.pluginState.back() ^= 1; }) })
    {
        auto changed = channel;
        double tempo = 120.0;
        change (changed, tempo);
        const auto* before = inst->currentPatch();
        inst->configure (changed, tempo);
        inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
        EXPECT_NE (inst->currentPatch(), before);
        EXPECT_EQ (inst->currentPatch()->tempo, tempo);
    }
    // A new rate re-imports the patch at once; notes play at their pitch there.
    inst->prepare (96000.0);
    ASSERT_NE (inst->currentPatch(), nullptr);
    EXPECT_EQ (inst->currentPatch()->sampleRate, 96000.0);
    EXPECT_EQ (inst->currentPatch()->controlInterval, 192);
    inst->noteOn (69, 1.0f);
    EXPECT_NEAR (test::zeroCrossingHz (test::renderBlocks (*inst, 19200).left, 96000.0, 4800), 440.0, 0.3);
}

TEST (VozudeInstrument, DamagedStatesPlayFiniteOrNotAtAll)
{
    VozudeSound sound;
    sound.a->adsr (0.05, 0.3, 0.6, 0.2);
    sound.a->velocityCurve = { { 0.0, 0.2 }, { 1.0, 1.0 } };
    sound.a->timbre = { { 0.0, 0.25 }, { 9.0, 0.02 } };
    sound.b = sound.a;
    sound.b->params[34] = 3;
    // A second patch whose modulators, LFOs and stage tables the damage can reach.
    VozudeSound moving = sound;
    test::VozudeSoundTarget lfo;
    lfo.lfoOn = true;
    lfo.lfoLevel = 0.6;
    for (int t : { targetPitch, targetVolume, targetCutoff1, targetTimbreMix, targetPluck, targetLfoSpeed })
        moving.a->targets[t] = lfo;
    moving.a->order ({ 0, 7, 2, 9, 10, 4, 3, 1, 6, 8, 11, 5 });
    moving.a->timbreB = { { 0.0, 0.1 }, { 9.0, 0.2 } };
    for (int c : { 4, 5, 6, 14 })
        moving.a->curves[c] = { { 0.0, 0.7 }, { 9.0, 0.1 } };
    moving.a->params[45] = 400;
    std::mt19937 rng (99);
    std::vector<float> l (700), r (700);
    int played = 0;
    for (int round = 0; round < 300; ++round)
    {
        const auto good = (round % 2 == 0 ? sound : moving).state();
        ChannelDef channel = vozudeChannel();
        channel.pluginState = good;
        for (int flips = 1 + (int) (rng() % 6); flips > 0; --flips)
            channel.pluginState[rng() % good.size()] = (std::uint8_t) rng();
        auto inst = makeVozude (channel, 48000.0);
        inst->noteOn (20 + (int) (rng() % 90), 0.9f);
        bool finite = true;
        for (int block = 0; block < 6; ++block)
        {
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            inst->render (l.data(), r.data(), 700, 1.0f, 1.0f);
            for (size_t i = 0; i < l.size(); ++i)
                finite = finite && std::isfinite (l[i]) && std::isfinite (r[i]);
            if (block == 3)
                inst->noteOff (0);
        }
        played += inst->currentPatch() != nullptr ? 1 : 0;
        EXPECT_TRUE (finite) << round;
    }
    EXPECT_GT (played, 40); // most damage lands inside values, so those states still play
}

TEST (VozudeInstrument, SettingsHandedOverWhilePlayingAreHeardWithoutAllocating)
{
    VozudeSound loud, quiet;
    loud.a->adsr (0.05, 0.3, 0.6, 0.2);
    loud.b = VozudeSoundPart {};
    loud.b->timbre = { { 0.0, 0.25 }, { 9.0, 0.05 } };
    loud.b->filter (0, 1, 4000).filter (1, 17, 6000); // a drawn shape too
    loud.b->velocityCurve = { { 0.0, 0.0 }, { 1.0, 1.0 } };
    quiet.a->params[11] = 500; // (3^0.5 - 1) / 2 of the level
    auto inst = makeVozude (vozudeChannel (loud), 48000.0);
    std::vector<float> l (512), r (512);
    inst->render (l.data(), r.data(), 512, 0.7f, 0.7f); // the first patch is adopted before the trap

    bool finite = true;
    const int allocations = test::playWhileConfiguring (*inst, vozudeChannel (quiet), vozudeChannel (loud), [&] {
        for (int block = 0; block < 2000; ++block)
        {
            if (block % 40 == 0)
            {
                inst->setNextNote (0.3f, 25.0f, false);
                inst->noteOn (36 + block % 30, 0.8f);
            }
            if (block % 40 == 20)
                inst->noteOff (36 + (block - 20) % 30);
            if (block % 100 == 50)
            {
                inst->setPitch (50.0f, 3.0f);
                inst->slideTo (70, 0.0f, 300.0f);
            }
            if (block % 300 == 299)
                inst->allNotesOff();
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            inst->render (l.data(), r.data(), 64 + block % 400, 0.7f, 0.6f);
            for (float x : l)
                finite = finite && std::isfinite (x);
        }
    });
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (finite);

    // The last settings handed over are the ones a new note plays.
    inst->configure (vozudeChannel (quiet), 120.0);
    inst->noteOn (69, 1.0f);
    const auto out = test::renderBlocks (*inst, 4800, 256, 1.0f);
    EXPECT_NEAR (test::peak (out.left, 2400), 0.5 * (std::sqrt (3.0) - 1.0) / 2.0, 0.003);
}
} // namespace kelv::vozude
