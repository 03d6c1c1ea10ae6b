// Vozude's modulation targets on real renders: envelopes and LFOs that move pitch, level, timbre
// and cutoff, the part-wide targets that scale them, the effect rack behind the voices, identical
// output for any block split, and modulated patches handed over while they play without allocating.
#include "instruments/InstrumentKind.h"
#include "instruments/vozude/VozudeEngine.h"
#include "instruments/vozude/VozudeInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/ZeroCrossings.h"
#include "VozudeSoundFixture.h"
#include "tests/fx/ZavovarTestStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace kelv::vozude
{
namespace
{
using test::Points;
using test::VozudeSound;
using test::VozudeSoundPart;
using test::VozudeSoundTarget;

double modulationDb (double ratio) { return 20.0 * std::log10 (ratio); }

ChannelDef modulatedChannel (const VozudeSound& sound)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::vozude;
    c.pluginState = sound.state();
    return c;
}

/** Key 57 (220 Hz) held for n frames in blocks of `block`. */
test::Stereo renderModulated (const VozudeSound& sound, double rate, int n, int block = 256)
{
    VozudeInstrument inst;
    inst.prepare (rate);
    inst.configure (modulatedChannel (sound), 120.0);
    inst.noteOn (57, 1.0f);
    return test::renderBlocks (inst, n, block);
}

/** Zero-crossing pitch over windows of `width` seconds, every `hop` seconds. */
std::vector<double> pitchTrack (const std::vector<float>& x, double rate, double width, double hop, double from = 0.05)
{
    std::vector<double> track;
    for (double at = from; (at + width) * rate <= (double) x.size(); at += hop)
        track.push_back (test::zeroCrossingHz (x, rate, (size_t) (at * rate), (size_t) ((at + width) * rate)));
    return track;
}

/** How often a track crosses its middle value upward. */
int upwardCrossings (const std::vector<double>& track, double middle)
{
    int count = 0;
    for (size_t i = 1; i < track.size(); ++i)
        if (track[i - 1] < middle && track[i] >= middle)
            ++count;
    return count;
}

/** The LFO rate word for `hz` cycles a second at the free rate: 2 (10001^(w / 65536) - 1) / 625. */
std::int32_t lfoRateWord (double hz) { return (std::int32_t) std::lround (std::log (hz * 312.5 + 1.0) / std::log (10001.0) * 65536.0); }

/** An LFO on a target, `depth` the fade level's distance from its centre. */
VozudeSoundTarget lfoTarget (double hz, double depth)
{
    VozudeSoundTarget t;
    t.lfoOn = true;
    t.lfoLevel = 0.5 + depth;
    t.lfoSettings = { lfoRateWord (hz), 0, 0, 0, 0 };
    return t;
}

/** A channel whose patch names compressor preset 1 and carries its bytes (none: empty). */
ChannelDef compressedChannel (VozudeSound sound, const std::vector<std::uint8_t>& preset = {})
{
    sound.setGlobal (288, 1);
    for (int g = 49; g <= 52; ++g)
        sound.setGlobal (4 * g, 1000);
    for (int i = 0; i < 6; ++i)
        sound.setGlobal (4 * (53 + i), i);
    auto channel = modulatedChannel (sound);
    if (! preset.empty())
    {
        channel.modelParams.push_back ((float) preset.size());
        for (auto b : preset)
            channel.modelParams.push_back ((float) b);
    }
    return channel;
}

test::Stereo renderChannel (const ChannelDef& channel, double rate, int n, int releaseAt, int block)
{
    VozudeInstrument inst;
    inst.prepare (rate);
    inst.configure (channel, 120.0);
    inst.noteOn (57, 1.0f);
    test::Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int pos = 0; pos < n;)
    {
        if (pos == releaseAt)
            inst.noteOff (57);
        const int len = std::min (block, (pos < releaseAt ? releaseAt : n) - pos);
        inst.render (s.left.data() + pos, s.right.data() + pos, len, 1.0f, 1.0f);
        pos += len;
    }
    return s;
}

/** Nine flat curves whose product, for a factor-around-the-centre target, is `factor`. */
double centredFlat (double factor) { return 0.5 + 0.5 * std::pow (factor, 1.0 / 9.0); }
} // namespace

TEST (VozudeModulation, PitchEnvelopeMovesTheNote)
{
    // The pitch target's envelope steps up a quarter of its range after 0.1 s: 600 cents.
    VozudeSound sound;
    VozudeSoundTarget pitch;
    pitch.envelope = { { 0.0, 0.5 }, { 0.2, 0.5 }, { 0.0, 0.75 }, { 0.1, 0.75 } };
    pitch.sustain = 3;
    sound.a->targets[targetPitch] = pitch;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto out = renderModulated (sound, rate, (int) (rate * 0.4));
        EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, (size_t) (0.02 * rate), (size_t) (0.09 * rate)), 220.0, 0.3) << rate;
        EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, (size_t) (0.15 * rate), (size_t) (0.4 * rate)), 220.0 * std::sqrt (2.0), 0.4) << rate;
    }
}

TEST (VozudeModulation, PitchLfoSwingsAroundTheNoteAtItsRate)
{
    // A 2 Hz wave of +-100 cents; the part-wide LFO speed target doubles it.
    for (double speed : { 1.0, 2.0 })
        for (double rate : { 44100.0, 48000.0 })
        {
            VozudeSound sound;
            sound.a->targets[targetPitch] = lfoTarget (2.0, 100.0 / vozudePitchModCents);
            if (speed != 1.0)
                sound.a->targets[targetLfoSpeed].flat = centredFlat (speed);
            const auto out = renderModulated (sound, rate, (int) (rate * 2.1));
            const auto track = pitchTrack (out.left, rate, 0.02, 0.005, 0.1);
            const auto [low, high] = std::minmax_element (track.begin(), track.end());
            EXPECT_NEAR (*high, 220.0 * std::pow (2.0, 100.0 / 1200.0), 2.5) << rate << " " << speed;
            EXPECT_NEAR (*low, 220.0 * std::pow (2.0, -100.0 / 1200.0), 2.5) << rate << " " << speed;
            // Two seconds of the wave: four upward swings through the note, eight at double speed.
            EXPECT_NEAR (upwardCrossings (track, 220.0), 4.0 * speed, 1.0) << rate << " " << speed;
        }
}

TEST (VozudeModulation, VibratoSwingsAtThePartsRateAndDepth)
{
    // Depth 100 cents (1000 tenths), rate 2^(3 - 2) = 2 Hz; the vibrato target halves the depth.
    for (double amount : { 1.0, 0.5 })
        for (double rate : { 44100.0, 96000.0 })
        {
            VozudeSound sound;
            sound.a->params[45] = 1000;
            sound.a->params[46] = 2000;
            sound.a->targets[targetVibrato].flat = std::pow (amount, 1.0 / 9.0);
            const auto out = renderModulated (sound, rate, (int) (rate * 2.1));
            const auto track = pitchTrack (out.left, rate, 0.02, 0.005, 0.1);
            const auto [low, high] = std::minmax_element (track.begin(), track.end());
            const double cents = 100.0 * amount;
            EXPECT_NEAR (*high, 220.0 * std::pow (2.0, cents / 1200.0), 2.0) << rate << " " << amount;
            EXPECT_NEAR (*low, 220.0 * std::pow (2.0, -cents / 1200.0), 2.0) << rate << " " << amount;
            EXPECT_NEAR (upwardCrossings (track, 220.0), 4.0, 1.0) << rate << " " << amount;
        }
}

TEST (VozudeModulation, VolumeLfoSwingsTheLevel)
{
    // The volume's LFO scales its value by 1 +- 0.5, the level by its square: (1.5 / 0.5)^2 apart.
    for (double rate : { 44100.0, 96000.0 })
    {
        VozudeSound sound;
        sound.a->targets[targetVolume] = lfoTarget (1.0, 0.25);
        const auto out = renderModulated (sound, rate, (int) (rate * 2.2));
        std::vector<double> peaks;
        for (double at = 0.1; at + 0.005 <= 2.1; at += 0.005)
            peaks.push_back (test::peak (out.left, (size_t) (at * rate), (size_t) ((at + 0.005) * rate)));
        const auto [low, high] = std::minmax_element (peaks.begin(), peaks.end());
        EXPECT_NEAR (modulationDb (*high / *low), modulationDb (9.0), 0.5) << rate << " " << *high << " " << *low;
        EXPECT_NEAR (*high, 0.5 * 2.25, 0.05) << rate;
    }
}

TEST (VozudeModulation, PartWideTimeScaleStretchesTheEnvelopes)
{
    // An attack of 0.05 s; the time-scale target doubles and halves it.
    for (double scale : { 1.0, 2.0, 0.5 })
    {
        const double rate = 48000.0;
        VozudeSound sound;
        sound.a->adsr (0.1, 0.2, 1.0, 0.2);
        sound.a->targets[targetTimeScaleBefore].flat = std::pow (scale, 1.0 / 9.0);
        const auto out = renderModulated (sound, rate, (int) (rate * 0.3), 64);
        std::vector<double> peaks;
        for (size_t at = 0; at + 48 <= out.left.size(); at += 48)
            peaks.push_back (test::peak (out.left, at, at + 48));
        const double top = *std::max_element (peaks.begin(), peaks.end());
        const auto reached = std::find_if (peaks.begin(), peaks.end(), [top] (double p) { return p >= 0.98 * top; }) - peaks.begin();
        EXPECT_NEAR ((double) reached * 0.001, 0.05 * scale, 0.004) << scale;
    }
}

TEST (VozudeModulation, TimbreMixCrossesToTimbreBByItsBlend)
{
    // Timbre A is harmonic 1; timbre B harmonic 2. The mix's envelope switches to B after 0.1 s.
    struct Case
    {
        int blend;
        bool firstAfter, secondAfter;
    };
    for (const auto& c : { Case { 0, false, true }, Case { 3, true, true }, Case { 5, true, false } })
        for (double rate : { 44100.0, 48000.0 })
        {
            VozudeSound sound;
            sound.a->timbreB = { { 0.0, 0.0 }, { 0.01, 0.25 }, { 0.01, 0.0 }, { 5.13, 0.0 } };
            std::memcpy (sound.a->extra.data() + 1592 - 1544, &c.blend, 4);
            VozudeSoundTarget mix;
            mix.flat = 1.0;
            mix.envelope = { { 0.0, 0.0 }, { 0.2, 0.0 }, { 0.0, 1.0 }, { 0.1, 1.0 } };
            mix.sustain = 3;
            sound.a->targets[targetTimbreMix] = mix;
            const auto out = renderModulated (sound, rate, (int) (rate * 0.3));
            const auto level = [&] (double hz, double from, double to) {
                return test::toneLevel (out.left, hz, rate, (size_t) (from * rate), (size_t) (to * rate));
            };
            // Windows of whole cycles of both tones.
            EXPECT_NEAR (level (220.0, 0.025, 0.075), 0.5, 0.01) << c.blend << " " << rate;
            EXPECT_LT (level (440.0, 0.025, 0.075), 0.005) << c.blend << " " << rate;
            EXPECT_NEAR (level (220.0, 0.15, 0.3), c.firstAfter ? 0.5 : 0.0, 0.01) << c.blend << " " << rate;
            EXPECT_NEAR (level (440.0, 0.15, 0.3), c.secondAfter ? 0.5 : 0.0, 0.01) << c.blend << " " << rate;
        }
}

TEST (VozudeModulation, CutoffEnvelopeMovesTheFilter)
{
    // A low shape with its cutoff near the bottom silences the note; the cutoff target lifts it.
    const double rate = 48000.0;
    VozudeSound still, moved;
    still.a->filter (0, 0, 0);
    moved.a->filter (0, 0, 0);
    VozudeSoundTarget cutoff;
    cutoff.envelope = { { 0.0, 0.5 }, { 0.2, 0.5 }, { 0.0, 1.0 }, { 0.1, 1.0 } };
    cutoff.sustain = 3;
    moved.a->targets[targetCutoff1] = cutoff;
    const auto a = renderModulated (still, rate, (int) (rate * 0.3));
    const auto b = renderModulated (moved, rate, (int) (rate * 0.3));
    const auto window = [rate] (double t) { return (size_t) (t * rate); };
    EXPECT_NEAR (test::rms (a.left, window (0.02), window (0.09)), test::rms (b.left, window (0.02), window (0.09)), 1.0e-6);
    EXPECT_GT (std::abs (modulationDb (test::rms (b.left, window (0.15), window (0.3)) / test::rms (a.left, window (0.15), window (0.3)))), 3.0);
}

TEST (VozudeModulation, ModulatedSoundsAreTheSameForAnyBlockSplit)
{
    VozudeSound sound;
    sound.a->adsr (0.05, 0.3, 0.6, 0.2);
    sound.a->targets[targetPitch] = lfoTarget (3.0, 0.02);
    auto shared = lfoTarget (5.0, 0.2);
    shared.lfoFlags = 2; // one phase for every voice of the part
    sound.a->targets[targetVolume] = shared;
    sound.a->targets[targetTimbreMix] = lfoTarget (1.0, 0.3);
    sound.a->targets[targetTimbreMix].flat = 0.5;
    sound.a->timbreB = { { 0.0, 0.1 }, { 5.15, 0.2 } };
    for (double rate : { 44100.0, 96000.0 })
    {
        std::vector<test::Stereo> outs;
        for (int block : { 64, 256, 1000 })
        {
            VozudeInstrument inst;
            inst.prepare (rate);
            inst.configure (modulatedChannel (sound), 120.0);
            test::Stereo s { std::vector<float> (40000), std::vector<float> (40000) };
            for (int pos = 0; pos < 40000;)
            {
                if (pos % 9000 == 0)
                    inst.noteOn (50 + pos / 9000, 0.8f);
                const int len = std::min ({ block, 40000 - pos, 9000 - pos % 9000 });
                inst.render (s.left.data() + pos, s.right.data() + pos, len, 1.0f, 1.0f);
                pos += len;
            }
            outs.push_back (std::move (s));
        }
        EXPECT_GT (test::rms (outs[0].left), 0.01);
        for (size_t i = 1; i < outs.size(); ++i)
            EXPECT_EQ (outs[i].left, outs[0].left) << rate << " " << i;
    }
}

TEST (VozudeModulation, ModulatedPatchesHandedOverWhilePlayingAllocateNothing)
{
    VozudeSound wobble, steady;
    wobble.a->targets[targetPitch] = lfoTarget (6.0, 0.05);
    wobble.a->targets[targetVolume] = lfoTarget (3.0, 0.2);
    wobble.a->adsr (0.02, 0.1, 0.5, 0.1);
    steady.a->adsr (0.02, 0.1, 0.5, 0.1);
    // The wobbling patch also runs its effect rack (a compressor).
    zavovartest::StateSpec spec;
    const auto wobbleChannel = compressedChannel (wobble, zavovartest::buildState (spec));
    VozudeInstrument inst;
    inst.prepare (48000.0);
    inst.configure (wobbleChannel, 120.0);
    std::vector<float> l (512), r (512);
    inst.render (l.data(), r.data(), 512, 1.0f, 1.0f);

    bool finite = true;
    const int allocations = test::playWhileConfiguring (inst, modulatedChannel (steady), wobbleChannel, [&] {
        for (int block = 0; block < 1500; ++block)
        {
            if (block % 30 == 0)
                inst.noteOn (40 + block % 40, 0.7f);
            if (block % 30 == 15)
                inst.noteOff (40 + (block - 15) % 40);
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            inst.render (l.data(), r.data(), 64 + block % 300, 1.0f, 1.0f);
            for (float x : l)
                finite = finite && std::isfinite (x);
        }
    });
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (finite);

    // The wobbling patch, handed over last, is heard: its pitch moves.
    inst.configure (wobbleChannel, 120.0);
    inst.noteOn (57, 1.0f);
    const auto out = test::renderBlocks (inst, 48000, 256);
    const auto track = pitchTrack (out.left, 48000.0, 0.02, 0.005, 0.1);
    const auto [low, high] = std::minmax_element (track.begin(), track.end());
    EXPECT_GT (*high / *low, 1.1);
}

TEST (VozudeModulation, LfoWaveShapes)
{
    // Straight triangle: peak at the start, lowest half a cycle on; tension bends the slopes.
    DrModulation record;
    record.lfo.enabled = 1;
    record.lfo.points = { { 0.0, 1.0 } };
    record.lfoSettings = { 30000, 0, 0, 0, 0 };
    const auto straight = buildVozudeLfo (record, 0.004, 0.004);
    EXPECT_NEAR (vozudeLfoWave (straight, 0), 1.0, 1.0e-6);
    EXPECT_NEAR (vozudeLfoWave (straight, 0x40000000u), 0.0, 1.0e-6);
    EXPECT_NEAR (vozudeLfoWave (straight, 0x80000000u), -1.0, 1.0e-6);
    EXPECT_NEAR (vozudeLfoWave (straight, 0xc0000000u), 0.0, 1.0e-6);
    record.lfoSettings[1] = 64;
    const auto bent = buildVozudeLfo (record, 0.004, 0.004);
    EXPECT_GT (bent.curvature, 0.0);
    EXPECT_GT (vozudeLfoWave (bent, 0x40000000u), 0.05);
    record.lfoSettings[1] = -64;
    EXPECT_LT (vozudeLfoWave (buildVozudeLfo (record, 0.004, 0.004), 0x40000000u), -0.05);
    // Any stored settings give a wave within -1..1.
    std::mt19937 random (7);
    for (int i = 0; i < 2000; ++i)
    {
        for (auto& v : record.lfoSettings)
            v = (std::int32_t) random();
        const auto lfo = buildVozudeLfo (record, 0.004, 0.004);
        EXPECT_LE (lfo.increment, 805306368.0);
        for (std::uint32_t g : { 0u, 1u, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu, (std::uint32_t) random() })
        {
            const double w = vozudeLfoWave (lfo, g);
            ASSERT_TRUE (std::isfinite (w) && w >= -1.0 && w <= 1.0) << i << " " << g;
        }
    }
}


TEST (VozudeEffectRack, TheStoredCompressorPresetShapesTheOutput)
{
    zavovartest::StateSpec spec;
    for (auto& c : spec.curves)
        c = zavovartest::limiterCurve (0.05);
    const auto limiter = zavovartest::buildState (spec);
    for (double rate : { 44100.0, 48000.0 })
    {
        const int n = (int) (rate * 0.6), releaseAt = (int) (rate * 0.3);
        const auto plain = renderChannel (modulatedChannel (VozudeSound {}), rate, n, releaseAt, 256);
        const auto missing = renderChannel (compressedChannel (VozudeSound {}), rate, n, releaseAt, 256);
        EXPECT_EQ (missing.left, plain.left) << rate;
        std::vector<test::Stereo> limited;
        for (int block : { 64, 256, 1000 })
            limited.push_back (renderChannel (compressedChannel (VozudeSound {}, limiter), rate, n, releaseAt, block));
        const auto from = (size_t) (0.2 * rate), to = (size_t) (0.3 * rate);
        EXPECT_LT (modulationDb (test::rms (limited[0].left, from, to) / test::rms (plain.left, from, to)), -6.0) << rate;
        // The compressor's float sums follow the block edges: splits differ by rounding only.
        for (size_t i = 1; i < limited.size(); ++i)
        {
            double worst = 0.0;
            for (size_t k = 0; k < limited[i].left.size(); ++k)
                worst = std::max (worst, (double) std::abs (limited[i].left[k] - limited[0].left[k]));
            EXPECT_LT (worst, 2.0e-5) << rate << " " << i;
        }
        // After the release fade the rack lets the output fall silent.
        EXPECT_LT (test::peak (limited[0].left, (size_t) (0.5 * rate)), 1.0e-4) << rate;
    }
}

TEST (VozudeEffectRack, MissingPresetIsReportedAndTheRackStaysOff)
{
    const auto state = readVozudeState (VozudeSound {}.setGlobal (288, 4).state());
    const auto patch = buildVozudePatch (state, 48000.0, 120.0, {});
    EXPECT_EQ (patch->fxHook, nullptr);
    ASSERT_EQ (patch->texts.size(), 1u);
    EXPECT_EQ (patch->texts[0], "compressor preset 4 not available (off)");
    const auto garbage = buildVozudePatch (state, 48000.0, 120.0, { 1, 2, 3 });
    EXPECT_EQ (garbage->fxHook, nullptr);
    EXPECT_EQ (garbage->texts.size(), 1u);
}
namespace
{
/** Harmonic levels 1..3 of key 57 for a part, after its start. */
std::array<double, 3> harmonicLevels (const VozudeSound& sound, double rate)
{
    const auto out = renderModulated (sound, rate, (int) (rate * 0.3));
    std::array<double, 3> levels {};
    for (int h = 1; h <= 3; ++h)
        levels[(size_t) h - 1] = test::toneLevel (out.left, 220.0 * h, rate, (size_t) (0.05 * rate), (size_t) (0.25 * rate));
    return levels;
}

VozudeSound brightSound()
{
    VozudeSound sound;
    sound.a->timbre = { { 0.0, 0.25 }, { 5.149, 0.25 } }; // every harmonic at 1
    return sound;
}
} // namespace

TEST (VozudeSpectralTables, MaskSharesTheHarmonicsOutInTimbreOrAsAStage)
{
    // Spread harmonics with a flat mask at 0.25: harmonic n at 1 / n, whether the mask is part
    // of the timbre (order slot 0 empty) or a stage of the chain (slot 0 used, a later slot 0).
    for (double rate : { 44100.0, 48000.0 })
    {
        auto inTimbre = brightSound(), asStage = brightSound(), off = brightSound();
        inTimbre.a->order ({ 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 });
        asStage.a->order ({ 4, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 });
        for (const auto* sound : { &inTimbre, &asStage })
        {
            const auto levels = harmonicLevels (*sound, rate);
            EXPECT_NEAR (levels[0], 0.5, 0.01) << rate;
            EXPECT_NEAR (levels[1] / levels[0], 0.5, 0.01) << rate;
            EXPECT_NEAR (levels[2] / levels[0], 1.0 / 3.0, 0.01) << rate;
        }
        const auto flat = harmonicLevels (off, rate);
        EXPECT_NEAR (flat[2] / flat[0], 1.0, 0.01) << rate;
    }
    // Partials spaced by ratio: the mask is squared.
    float table[vozudeSlots];
    DrEnvelope curve;
    curve.points = { { 0.0, 0.5 } };
    vozudeMaskTable (table, curve, 0, 0);
    EXPECT_EQ (table[0], 1.0f);
    EXPECT_EQ (table[100], 0.25f);
}

TEST (VozudeSpectralTables, ClipProtectionAndVoiceGainsOnRenders)
{
    const double rate = 48000.0;
    const auto level = [rate] (const VozudeSound& sound, double hz) {
        const auto out = renderModulated (sound, rate, (int) (rate * 0.3));
        return test::toneLevel (out.left, hz, rate, (size_t) (0.05 * rate), (size_t) (0.25 * rate));
    };
    // Hard clip at threshold T^4 x scale: T = 0.5 from the clip target, scale 4 (2 x 0.25)^2.
    {
        auto clipped = brightSound();
        clipped.a->order ({ 4, 10, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 });
        clipped.a->curves[6] = { { 0.0, 0.25 } };
        clipped.a->targets[targetClip].flat = std::pow (0.5, 1.0 / 9.0);
        EXPECT_NEAR (modulationDb (level (clipped, 440.0) / level (brightSound(), 440.0)), modulationDb (0.0625), 0.1);
        // A flat curve at 1 in mode 0 switches the clip off.
        clipped.a->curves[6] = { { 0.0, 1.0 } };
        EXPECT_NEAR (level (clipped, 440.0), level (brightSound(), 440.0), 1.0e-6);
    }
    // Protection after a low-pass brings the dry top back by its weight (1: all of it).
    {
        auto filtered = brightSound();
        filtered.a->filter (0, 1, 1500);
        auto protectedSound = filtered;
        protectedSound.a->order ({ 4, 9, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 });
        protectedSound.a->curves[5] = { { 0.0, 1.0 } };
        const double top = 220.0 * 8.0;
        EXPECT_LT (level (filtered, top), 0.1 * level (brightSound(), top));
        EXPECT_NEAR (level (protectedSound, top), level (brightSound(), top), 0.01);
    }
    // Per-voice gains: each note draws its own harmonic levels within e^(+-ln 256 x depth).
    {
        auto random = brightSound();
        random.a->order ({ 4, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 });
        random.a->curves[4] = { { 0.0, 1.0 }, { 5.15, 1.0 } };
        const auto state = readVozudeState (random.state());
        const auto patch = buildVozudePatch (state, rate, 120.0, {});
        EXPECT_EQ (patch->parts[0].modules.voiceGainCount, vozudeSlots);
        VozudeInstrument inst;
        inst.prepare (rate);
        inst.configure (modulatedChannel (random), 120.0);
        std::vector<double> levels;
        for (int note = 0; note < 4; ++note)
        {
            inst.noteOn (57, 1.0f);
            const auto out = test::renderBlocks (inst, (int) (rate * 0.2));
            inst.noteOff (57);
            test::renderBlocks (inst, (int) (rate * 0.1));
            levels.push_back (test::toneLevel (out.left, 220.0, rate, (size_t) (0.05 * rate), (size_t) (0.15 * rate)));
        }
        const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
        EXPECT_GT (*high / *low, 1.05);
        EXPECT_LT (*high, 0.5 * 16.0 * 1.01);
        EXPECT_GT (*low, 0.5 / 16.0 * 0.99);
    }
}
TEST (VozudeSpectralTables, PluckDecaysByItsTimeAndInTheFifthBlendModeByTimbreB)
{
    // Pluck target at -1: amount 0, each partial falls to 1 % in 2^-17 x 20000 + 0.25 seconds,
    // divided, in the fifth blend mode, by the partial's level in timbre B.
    const double fall = std::pow (2.0, -17.0) * 20000.0 + 0.25;
    for (double rate : { 44100.0, 48000.0 })
        for (int blend : { 0, 5 })
        {
            VozudeSound sound;
            sound.a->timbre = { { 0.0, 0.25 }, { 0.01, 0.25 }, { 0.01, 0.0 }, { 5.13, 0.0 } }; // harmonics 1 and 2
            sound.a->timbreB = { { 0.0, 0.25 }, { 0.01, std::sqrt (0.5) / 4.0 }, { 5.14, std::sqrt (0.5) / 4.0 } };
            sound.a->curves[14] = { { 0.0, 1.0 } };
            std::memcpy (sound.a->extra.data() + 1592 - 1544, &blend, 4);
            sound.a->order ({ 4, 7, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 });
            sound.a->targets[targetPluck].flat = 0.5 - 1.0 / 9.0;
            const auto out = renderModulated (sound, rate, (int) (rate * 0.4));
            const auto drop = [&] (double hz) {
                const auto at = [&] (double t) { return test::toneLevel (out.left, hz, rate, (size_t) (t * rate), (size_t) ((t + 0.05) * rate)); };
                return modulationDb (at (0.3) / at (0.1));
            };
            const double expected = modulationDb (std::pow (0.01, 0.2 / fall));
            EXPECT_NEAR (drop (220.0), expected, 0.5) << rate << " " << blend;
            EXPECT_NEAR (drop (440.0), blend == 5 ? 2.0 * expected : expected, 1.0) << rate << " " << blend;
        }
}
} // namespace kelv::vozude
