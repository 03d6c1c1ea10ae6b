// The additive morphing channel measured on real renders: pitch, level, velocity, envelope
// times, silence after release, block splits, live parameter hand-over and allocation.
#include "instruments/GeneratorCreators.h"
#include "instruments/morvane/MorvaneInstrument.h"
#include "model/ChannelDef.h"
#include "instruments/RenderState.h"
#include "MorvaneFixture.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace morvanetest;
using namespace test;

ChannelDef morvaneChannel (const MorvanePatch& p, const std::string& sample = {})
{
    ChannelDef c;
    c.instrument = 17;
    c.pluginState = writeState (p);
    c.sample = sample;
    return c;
}

std::unique_ptr<Instrument> morvanePlaying (const ChannelDef& c, double rate)
{
    auto inst = createMorvaneInstrument();
    inst->prepare (rate);
    inst->configure (c, 120.0);
    return inst;
}

const morvane::MorvaneEngine& engineOf (Instrument& inst)
{
    return *static_cast<morvane::MorvaneInstrument&> (inst).playingEngine();
}

/** Peak level of one side of a plain centred partial of frequency hz at full envelope. */
double plainLevel (double hz, double rate)
{
    const double fMax = rate * 0.4535;
    return std::cos (0.7853981633974483) * 0.5 * 0.5 * ((1.0 - hz / fMax) * 0.6 + 0.4);
}

double db (double x) { return 20.0 * std::log10 (x); }

TEST (MorvaneInstrument, NotesSoundAtTheirPitchAndLevelAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 64, 256, 1000 })
            for (int key : { 57, 69, 81 })
            {
                auto inst = morvanePlaying (morvaneChannel (plainPatch()), rate);
                inst->noteOn (key, 0.78125f);
                const auto out = renderBlocks (*inst, (int) (rate * 0.4), block);
                const double hz = 440.0 * std::pow (2.0, (key - 69) / 12.0);
                const auto from = (size_t) (rate * 0.1);
                EXPECT_NEAR (zeroCrossingHz (out.left, rate, from), hz, hz * 0.001) << rate << " " << block << " " << key;
                EXPECT_NEAR (rms (out.left, from) * std::sqrt (2.0), plainLevel (hz, rate), plainLevel (hz, rate) * 0.01) << rate << " " << block;
                EXPECT_NEAR (rms (out.right, from), rms (out.left, from), rms (out.left, from) * 1.0e-3);
            }
}

TEST (MorvaneInstrument, AnyBlockSplitRendersTheSameSamples)
{
    auto patch = plainPatch (0.2, 0.3, 0.7, 0.4);
    patch.sounds[0].zones[0].frames[0].partialLevels[2] = 0.6f;
    patch.params[13] = 0.4;
    patch.params[14] = 0.5;
    patch.params[16] = 1.0;
    patch.params[21] = 0.5;
    patch.params[22] = 1.0;
    patch.params[25] = 0.6;
    patch.params[26] = 1.0;
    patch.params[30] = 0.8;
    patch.params[35] = 1.0;
    patch.params[7] = 0.3;
    for (double rate : { 44100.0, 48000.0 })
    {
        std::vector<Stereo> takes;
        for (int block : { 64, 256, 1000 })
        {
            auto inst = morvanePlaying (morvaneChannel (patch), rate);
            inst->noteOn (60, 0.9f);
            inst->noteOn (64, 0.6f);
            auto first = renderBlocks (*inst, 16000, block);
            inst->noteOff (60);
            inst->noteOff (64);
            auto second = renderBlocks (*inst, 32000, block);
            first.left.insert (first.left.end(), second.left.begin(), second.left.end());
            first.right.insert (first.right.end(), second.right.begin(), second.right.end());
            takes.push_back (std::move (first));
        }
        EXPECT_GT (peak (takes[0].left), 0.05);
        for (size_t t = 1; t < takes.size(); ++t)
        {
            EXPECT_EQ (takes[t].left, takes[0].left) << rate << " take " << t;
            EXPECT_EQ (takes[t].right, takes[0].right) << rate << " take " << t;
        }
    }
}

TEST (MorvaneInstrument, VelocityScalesPartialsByTheirSensitivity)
{
    auto patch = plainPatch();
    patch.sounds[0].zones[0].partialVelocitySens[0] = 1.0f;
    const auto levelAt = [&] (float velocity) {
        auto inst = morvanePlaying (morvaneChannel (patch), 44100.0);
        inst->noteOn (69, velocity);
        return rms (renderBlocks (*inst, 17640).left, 4410);
    };
    // Velocity 100/128 gives index 100 of 127, full velocity 127: the curve exponent is 1.
    EXPECT_NEAR (db (levelAt (0.78125f) / levelAt (1.0f)), db (100.0 / 127.0), 0.05);
    EXPECT_EQ (levelAt (0.0f), 0.0);

    // Without sensitivity the level does not depend on velocity.
    patch.sounds[0].zones[0].partialVelocitySens[0] = 0.0f;
    EXPECT_NEAR (db (levelAt (0.4f) / levelAt (1.0f)), 0.0, 0.01);
}

/** RMS level over 5 ms windows, one value a window. */
std::vector<double> windowLevels (const std::vector<float>& x, double rate)
{
    const auto w = (size_t) (rate * 0.005);
    std::vector<double> levels;
    for (size_t at = 0; at + w <= x.size(); at += w)
        levels.push_back (rms (x, at, at + w) * std::sqrt (2.0));
    return levels;
}

TEST (MorvaneInstrument, EnvelopeTimesFollowTheParameters)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        // Attack 0.3: 0.3^3.5 * 15 = 0.222 s, a straight rise; decay 0.5 to sustain 0.5 (level 0.25).
        auto inst = morvanePlaying (morvaneChannel (plainPatch (0.3, 0.5, 0.5, 0.5)), rate);
        inst->noteOn (69, 0.78125f);
        const auto held = renderBlocks (*inst, (int) (rate * 6.0), 256);
        const auto levels = windowLevels (held.left, rate);
        const double full = plainLevel (440.0, rate);
        const double attack = std::pow (0.3, 3.5) * 15.0;
        size_t half = 0;
        while (half < levels.size() && levels[half] < 0.5 * full)
            ++half;
        EXPECT_NEAR ((double) half * 0.005, attack * 0.5, 0.01) << rate;
        EXPECT_NEAR (rms (held.left, held.left.size() - (size_t) rate) * std::sqrt (2.0) / full, 0.25, 0.0025) << rate;

        // Release 0.5: 1.25 s; a quarter of the way down the curve gives 0.75 * 10^-0.5 of the start.
        inst->noteOff (69);
        const auto released = renderBlocks (*inst, (int) (rate * 2.0), 256);
        const auto tail = windowLevels (released.left, rate);
        const auto quarter = (size_t) (1.25 * 0.25 / 0.005);
        EXPECT_NEAR (db (tail[quarter] / (0.25 * full)), db (0.75 * std::pow (10.0, -0.5)), 1.0) << rate;
        const auto end = (size_t) (rate * (1.25 + 0.01));
        EXPECT_EQ (peak (released.left, end) + peak (released.right, end), 0.0) << "silent once the release ends";
    }
}

TEST (MorvaneInstrument, SilentFourSecondsAfterTheLastVoiceEnds)
{
    auto inst = morvanePlaying (morvaneChannel (plainPatch (0.0, 0.0, 1.0, 0.1)), 44100.0);
    inst->noteOn (60, 0.8f);
    renderBlocks (*inst, 4410);
    EXPECT_FALSE (inst->isSilent());
    inst->noteOff (60);
    renderBlocks (*inst, 4410);
    EXPECT_FALSE (engineOf (*inst).anyVoiceActive());
    renderBlocks (*inst, 44100 * 3);
    EXPECT_FALSE (inst->isSilent()) << "delay and reverb tails get four seconds";
    renderBlocks (*inst, 44100 * 2);
    EXPECT_TRUE (inst->isSilent());
}

TEST (MorvaneInstrument, NothingAllocatesWhilePlayingOrTakingSettings)
{
    auto patch = plainPatch (0.1, 0.3, 0.6, 0.2);
    patch.params[16] = patch.params[22] = patch.params[26] = patch.params[35] = 1.0;
    const auto base = morvaneChannel (patch);
    auto inst = morvanePlaying (base, 48000.0);
    const int allocations = allocationsWhilePlayingRounds (*inst, 13, 0.7f, [&] (int round) {
        auto changed = patch;
        changed.params[0] = 0.3 + 0.1 * round; // a parameter-only edit: travels through the queue
        changed.params[18] = 0.2 * round;
        inst->configure (morvaneChannel (changed), 100.0 + round);
    });
    EXPECT_EQ (allocations, 0);
}

TEST (MorvaneInstrument, ParameterEditsReachTheSoundingVoicesWithoutARestart)
{
    auto patch = plainPatch();
    auto inst = morvanePlaying (morvaneChannel (patch), 44100.0);
    inst->noteOn (69, 0.78125f);
    const auto before = renderBlocks (*inst, 8820);
    const auto* engine = &engineOf (*inst);
    // Master level 0.75: 10^(2.4 * 0.75 - 1.2) = +12 dB.
    patch.params[0] = 0.75;
    inst->configure (morvaneChannel (patch), 120.0);
    const auto after = renderBlocks (*inst, 8820);
    EXPECT_EQ (&engineOf (*inst), engine) << "the same engine plays on";
    EXPECT_EQ (engineOf (*inst).activeVoiceCount(), 1);
    EXPECT_NEAR (db (rms (after.left, 4410) / rms (before.left, 4410)), 12.0, 0.1);

    // The voice count is no live value: a new program starts with free voices.
    patch.params[3] = 3.0;
    inst->configure (morvaneChannel (patch), 120.0);
    renderBlocks (*inst, 256);
    EXPECT_EQ (engineOf (*inst).activeVoiceCount(), 0);
    EXPECT_EQ (engineOf (*inst).voiceLimit, 4);

    // A change outside the parameter block builds a new program too.
    inst->noteOn (69, 0.78125f);
    renderBlocks (*inst, 256);
    patch.morph.soundPan[0] = 0.25;
    inst->configure (morvaneChannel (patch), 0.0);
    renderBlocks (*inst, 256);
    EXPECT_EQ (engineOf (*inst).activeVoiceCount(), 0);
    EXPECT_EQ (engineOf (*inst).tempo, 120.0) << "a tempo of 0 plays at 120";
}

TEST (MorvaneInstrument, SetParameterClampsAndSkipsTheStructuralOnes)
{
    auto inst = morvanePlaying (morvaneChannel (plainPatch()), 44100.0);
    renderBlocks (*inst, 64);
    const auto& params = engineOf (*inst).patch->params;
    inst->setParameter (0, 1.5f);
    EXPECT_EQ (params[0], 1.0);
    EXPECT_NEAR (engineOf (*inst).masterGain, std::pow (10.0, 1.2), 1.0e-4);
    inst->setParameter (3, 0.0f);
    inst->setParameter (2, 1.0f);
    inst->setParameter (40, 1.0f);
    inst->setParameter (5, std::nanf (""));
    EXPECT_EQ (params[3], 31.0);
    EXPECT_EQ (params[2], 0.0);
    EXPECT_EQ (params[5], (double) 0.5f);
    EXPECT_EQ (engineOf (*inst).voiceLimit, 32);
}

TEST (MorvaneInstrument, SoundingNotesFollowTheChannelPitchOnceItIsKnown)
{
    for (bool anchored : { true, false })
    {
        auto inst = morvanePlaying (morvaneChannel (plainPatch()), 44100.0);
        if (anchored)
            inst->setPitch (0.0f, 0.0f);
        inst->noteOn (69, 0.78125f);
        renderBlocks (*inst, 4410);
        inst->setPitch (100.0f, 0.0f);
        const auto out = renderBlocks (*inst, 22050, 1000);
        const double expected = anchored ? 440.0 * std::pow (2.0, 1.0 / 12.0) : 440.0;
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410), expected, expected * 0.001) << anchored;
    }
}

TEST (MorvaneInstrument, NoiseSamplePlaysWhenItsFileIsThereAndIsLeftOutWhenNot)
{
    // A 2 kHz tone as the "noise", looped, at 44.1 kHz, played by an engine at 48 kHz.
    std::vector<float> tone (4410);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 2000.0 * (double) i / 44100.0);
    const ScratchFile wav (waveBytes (1, 1, 16, 44100, pcm16 (tone), 1, 0, 4410));
    auto patch = plainPatch();
    patch.noiseSampleName = "tone.wav";
    patch.noiseLoopMode = 1.0;
    patch.noiseSpeed = 0.5; // the file's own rate
    patch.params[36] = 1.0;
    patch.params[37] = 0.5;
    for (bool present : { true, false })
    {
        auto inst = morvanePlaying (morvaneChannel (patch, present ? wav.path() : wav.path() + ".absent"), 48000.0);
        inst->noteOn (69, 0.78125f);
        const auto out = renderBlocks (*inst, 24000);
        EXPECT_NEAR (toneLevel (out.left, 440.0, 48000.0, 4800, 24000), plainLevel (440.0, 48000.0), 0.01) << present;
        const double noise = toneLevel (out.left, 2000.0, 48000.0, 4800, 24000);
        if (present)
            // 2 * noise level^4 = 2; half the key gain, times 2, at the centre: 0.5 * cos(pi/4) * 0.5 * 2 * 0.5 (output).
            EXPECT_NEAR (noise, 0.5 * 2.0 * 0.5 * std::cos (0.7853981633974483) * 0.5 * 2.0 * 0.5, 0.02);
        else
            EXPECT_LT (noise, 1.0e-4);
    }
}

TEST (MorvaneInstrument, TakesTheRacksGlideLinearInCents)
{
    for (int block : { 64, 1000 })
    {
        auto inst = morvanePlaying (morvaneChannel (plainPatch()), 44100.0);
        auto& context = threadRenderContext();
        context.glideCents = -1200.0f;
        context.glideSamples = 8820.0f;
        context.glideTaken = 0;
        inst->setNextNote (0.0f, -1200.0f, false);
        inst->noteOn (69, 0.78125f);
        EXPECT_EQ (context.glideTaken, 1);
        context = ThreadRenderContext {};
        const auto out = renderBlocks (*inst, 17640, block);
        // The first ramp's gain curve starts below zero (its look-ahead meets the attack), which
        // shifts the earliest zero crossings: the glide is measured from 10 ms on. The slide moves
        // once a block, ahead by up to a block; the partials follow one update (8.7 ms) behind.
        double previous = -2000.0;
        for (size_t at : { (size_t) 441, (size_t) 2205, (size_t) 4410, (size_t) 6615 })
        {
            const double measured = 1200.0 * std::log2 (zeroCrossingHz (out.left, 44100.0, at, at + 882) / 440.0);
            const double linear = -1200.0 + 1200.0 * ((double) at + 441.0) / 8820.0;
            EXPECT_NEAR (measured, linear, 1200.0 / 8820.0 * (block + 500)) << at << " " << block;
            EXPECT_GT (measured, previous + 100.0) << at;
            previous = measured;
        }
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 9261, 17640), 440.0, 0.5);
    }
}

TEST (MorvaneInstrument, ValuesThatAreNoNumbersNeverReachTheOutput)
{
    // A state that reads but holds no-number values in its fields: the channel keeps playing finite samples.
    std::vector<float> tone (2000, 0.25f);
    const ScratchFile wav (waveBytes (1, 1, 16, 44100, pcm16 (tone)));
    const double nan = std::nan ("");
    auto patch = plainPatch();
    auto& zone = patch.sounds[0].zones[0];
    zone.speed = nan;
    zone.frames[0].partialPans[0] = std::nanf ("");
    zone.frames.push_back (zone.frames[0]);
    zone.frames[1].level = nan;
    patch.sounds[0].tremoloMode = 0.5;
    patch.sounds[0].tremoloRate = nan;
    patch.morph.soundPan[0] = nan;
    patch.matrix[0] = { 2, 3, nan };
    patch.matrix[1] = { 1, 11, 1.0 };
    patch.noiseSampleName = "tone.wav";
    patch.noiseFilterType = 1.0;
    patch.noiseFilterKeyTracking = nan;
    patch.noiseSpeed = 0.5;
    patch.params[36] = 1.0;
    for (int i : { 1, 7, 13, 15, 17, 19, 23, 24, 25, 27, 39 })
        patch.params[(size_t) i] = nan;
    patch.params[16] = patch.params[22] = patch.params[26] = patch.params[35] = 1.0;
    auto inst = morvanePlaying (morvaneChannel (patch, wav.path()), 44100.0);
    inst->noteOn (60, 0.9f);
    const auto out = renderBlocks (*inst, 22050);
    bool finite = true;
    for (size_t i = 0; i < out.left.size(); ++i)
        finite = finite && std::isfinite (out.left[i]) && std::isfinite (out.right[i]);
    EXPECT_TRUE (finite);
    EXPECT_GT (peak (out.left), 1.0e-3);
}

TEST (MorvaneInstrument, ANewSampleRateRebuildsThePlayingProgramAtOnce)
{
    auto inst = morvanePlaying (morvaneChannel (plainPatch()), 44100.0);
    renderBlocks (*inst, 256);
    inst->prepare (96000.0);
    ASSERT_NE (static_cast<morvane::MorvaneInstrument&> (*inst).playingEngine(), nullptr);
    EXPECT_EQ (engineOf (*inst).sampleRate, 96000.0);
    inst->noteOn (69, 0.78125f);
    const auto out = renderBlocks (*inst, 48000);
    EXPECT_NEAR (zeroCrossingHz (out.left, 96000.0, 9600), 440.0, 0.5);
}

TEST (MorvaneInstrument, UnreadableStatesStaySilent)
{
    ChannelDef c;
    c.instrument = 17;
    c.pluginState = { 'S', 'S', 'R', 'D', 4, 0, 0, 0, 1, 2, 3, 4 };
    auto inst = morvanePlaying (c, 44100.0);
    inst->noteOn (60, 1.0f);
    const auto out = renderBlocks (*inst, 4410);
    EXPECT_EQ (peak (out.left) + peak (out.right), 0.0);
    EXPECT_TRUE (inst->isSilent());
}
} // namespace
} // namespace kelv
