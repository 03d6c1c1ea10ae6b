#include "instruments/InstrumentKind.h"
#include "instruments/additive/harmova/HarmovaInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TestSignals.h"
#include "tests/fx/ZavovarTestStates.h"
#include "tests/instruments/PlayingTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

double keyHz (double key) { return 440.0 * std::pow (2.0, (key - 69.0) / 12.0); }
double dB (double ratio) { return 20.0 * std::log10 (ratio); }

ChannelDef harmovaChannel (std::initializer_list<std::pair<int, float>> values = {})
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::harmova;
    c.modelParams = harmovaDefaultParams();
    for (auto [i, v] : values)
        c.modelParams[(size_t) i] = v;
    return c;
}

std::unique_ptr<HarmovaInstrument> makeHarmova (const ChannelDef& c, double rate = 44100.0, double tempo = 120.0)
{
    auto inst = std::make_unique<HarmovaInstrument>();
    inst->prepare (rate);
    inst->configure (c, tempo);
    inst->afterConfigure();
    return inst;
}

TEST (HarmovaRender, KeysSoundTheirPitchAtEveryRateAndQuality)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float quality : { 0.0f, 2.0f })
            for (int key : { 36, 69, 93 })
            {
                auto inst = makeHarmova (harmovaChannel ({ { 106, quality } }), rate);
                inst->noteOn (key, 0.78125f);
                const auto out = renderBlocks (*inst, (int) (rate * 0.3));
                EXPECT_NEAR (zeroCrossingHz (out.left, rate, (size_t) (rate * 0.05)), keyHz (key), keyHz (key) * 0.001) << rate << " " << key;
                // Every partial stays below 17 kHz: nothing near the top of the spectrum.
                if (key == 93 && rate == 96000.0 && quality == 0.0f)
                {
                    EXPECT_LT (toneLevel (out.left, 17600.0, rate, 4800, 28800), 1.0e-4);
                }
            }
}

TEST (HarmovaRender, SpectrumFollowsTheTimbre)
{
    // Harmonic n of the default timbre has amplitude 1/n; the square-like colour 5 keeps the even
    // harmonics far lower.
    auto inst = makeHarmova (harmovaChannel());
    inst->noteOn (57, 1.0f); // 220 Hz
    const auto out = renderBlocks (*inst, 22050);
    const double h1 = toneLevel (out.left, 220.0, 44100.0, 4410, 22050);
    for (int n : { 2, 3, 5 })
        EXPECT_NEAR (dB (toneLevel (out.left, 220.0 * n, 44100.0, 4410, 22050) / h1), dB (1.0 / n), 0.3) << n;
    auto low = makeHarmova (harmovaChannel ({ { 54, 2000 } }));
    low->noteOn (57, 1.0f);
    const auto filtered = renderBlocks (*low, 22050);
    // A low cutoff keeps the fundamental and takes the upper harmonics away.
    EXPECT_LT (toneLevel (filtered.left, 220.0 * 8, 44100.0, 4410, 22050), 0.01 * toneLevel (filtered.left, 220.0, 44100.0, 4410, 22050));
}

TEST (HarmovaRender, VelocityCurveSetsTheLevel)
{
    const auto levelAt = [] (float velocity, float toVolume) {
        auto inst = makeHarmova (harmovaChannel ({ { 37, toVolume } }));
        inst->noteOn (60, velocity);
        return rms (renderBlocks (*inst, 13230).left, 4410);
    };
    const auto curve = [] (double v) { return (std::pow (11.0, 1.28 * v) - 1.0) / 10.0; };
    for (float v : { 0.25f, 0.5f, 0.78125f })
        EXPECT_NEAR (dB (levelAt (v, 1) / levelAt (1.0f, 1)), dB (curve (v) / curve (1.0)), 0.1) << v;
    EXPECT_NEAR (levelAt (0.25f, 0) / levelAt (1.0f, 0), 1.0, 1.0e-6); // velocity does not touch the volume
}

TEST (HarmovaRender, EnvelopeTimes)
{
    // Attack 500: (101^0.5 - 1) * 0.05 s = 0.4525 s to full level. Release 500: the level falls
    // by 40 dB every (101^0.5 - 1) * 0.0249 + 0.01 s; 80 dB down a 30 ms fade ends the voice.
    const double rate = 48000.0;
    auto inst = makeHarmova (harmovaChannel ({ { 26, 500 }, { 28, 500 } }), rate);
    inst->noteOn (60, 1.0f);
    const auto on = renderBlocks (*inst, (int) (rate * 1.0));
    const auto level = [&] (const std::vector<float>& x, double t) { return rms (x, (size_t) (t * rate) - 480, (size_t) (t * rate) + 480); };
    const double full = level (on.left, 0.8);
    EXPECT_LT (level (on.left, 0.1), 0.5 * full);
    EXPECT_GT (level (on.left, 0.5), 0.9 * full);
    inst->noteOff (60);
    const auto off = renderBlocks (*inst, (int) (rate * 1.0));
    const double release = (std::sqrt (101.0) - 1.0) * 0.0249 + 0.01;
    const double ends = (double) silentFrom (off.left, 1.0e-6f) / rate;
    EXPECT_GT (ends, 2.0 * release);
    EXPECT_LT (ends, 2.0 * release + 0.07);
    EXPECT_NEAR (dB (level (off.left, 0.05 + release) / level (off.left, 0.05)), -40.0, 2.0);
    EXPECT_TRUE (inst->isSilent());
    EXPECT_EQ (inst->freeVoiceCount(), 96);
    EXPECT_EQ (inst->activeNoteCount(), 0);
    // A silent instrument leaves the buffers untouched.
    std::vector<float> l (256, 0.25f), r (256, 0.25f);
    inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
    EXPECT_EQ (l, std::vector<float> (256, 0.25f));
}

TEST (HarmovaRender, SameOutputForAnyBlockSplit)
{
    std::vector<float> reference;
    for (int block : { 64, 256, 1000, 37 })
    {
        auto inst = makeHarmova (harmovaChannel ({ { 65, 3 }, { 41, 500 }, { 58, 500 }, { 59, 600 }, { 25, 500 } }));
        inst->noteOn (60, 0.9f);
        inst->noteOn (67, 0.5f);
        auto out = renderBlocks (*inst, 20000, block);
        inst->noteOff (60);
        const auto tail = renderBlocks (*inst, 20000, block);
        out.left.insert (out.left.end(), tail.left.begin(), tail.left.end());
        if (reference.empty())
        {
            reference = out.left;
            continue;
        }
        // The same to single-precision rounding while the notes are held; the release may end its
        // voice a chunk sooner or later once it is 80 dB down.
        double largest = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            if (i < 20000)
            {
                ASSERT_NEAR (out.left[i], reference[i], 1.0e-6) << block << " " << i;
            }
            largest = std::max (largest, (double) std::abs (out.left[i] - reference[i]));
        }
        EXPECT_LT (largest, 2.0e-4) << block;
    }
}

TEST (HarmovaNotes, UnisonOrderLimitsThePolyphony)
{
    auto inst = makeHarmova (harmovaChannel ({ { 65, 9 } }));
    for (int k = 0; k < 9; ++k)
        inst->noteOn (48 + k, 1.0f);
    renderBlocks (*inst, 2048);
    EXPECT_EQ (inst->freeVoiceCount(), 96 - 81);
    inst->noteOn (60, 1.0f); // the tenth note fades the oldest one
    renderBlocks (*inst, 4096);
    EXPECT_EQ (inst->freeVoiceCount(), 96 - 81);
    for (int i = 0; i < 96; ++i)
    {
        if (inst->voice (i).inUse)
        {
            EXPECT_NE (inst->voice (i).note, -1);
        }
    }
}

TEST (HarmovaNotes, QuietHeldNotesEndAndSlidesClampTheirKey)
{
    // A volume decay of 40 dB every 0.88 s: a held note that is no longer the latest one ends once
    // it is 80 dB down; the latest note is never cut for being quiet.
    auto inst = makeHarmova (harmovaChannel ({ { 27, 300 } }));
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 44100);
    inst->noteOn (62, 1.0f);
    renderBlocks (*inst, 22050); // 68 dB down
    EXPECT_TRUE (inst->voice (0).inUse);
    renderBlocks (*inst, 88200);
    EXPECT_FALSE (inst->voice (0).inUse);
    EXPECT_TRUE (inst->voice (1).inUse);
    renderBlocks (*inst, 88200);
    EXPECT_TRUE (inst->voice (1).inUse);

    // A slide to key 200 goes to key 127's pitch; to key -5 to the base of -6000 cents.
    for (auto [key, target] : { std::pair (200, 6700.0), std::pair (-5, -6000.0) })
    {
        auto slider = makeHarmova (harmovaChannel());
        slider->noteOn (60, 1.0f);
        slider->slideTo (key, 0.0f, 100.0f);
        renderBlocks (*slider, 1024);
        for (int i = 0; i < 96; ++i)
            if (slider->voice (i).inUse)
            {
                EXPECT_NEAR (slider->voice (i).pitch, target, 1.0e-3) << key;
            }
    }
}

TEST (HarmovaNotes, MonoLegatoGlidesAndReturns)
{
    // Mono with a linear portamento of about 0.1 s.
    auto inst = makeHarmova (harmovaChannel ({ { 44, 1 }, { 45, -300 } }));
    inst->noteOn (57, 1.0f);
    renderBlocks (*inst, 8820);
    inst->noteOn (64, 1.0f);
    const auto up = renderBlocks (*inst, 22050);
    EXPECT_EQ (inst->freeVoiceCount(), 95); // one voice carries both notes
    EXPECT_LT (zeroCrossingHz (up.left, 44100.0, 0, 1764), keyHz (62));
    EXPECT_NEAR (zeroCrossingHz (up.left, 44100.0, 11025), keyHz (64), keyHz (64) * 0.002);
    inst->noteOff (64);
    const auto back = renderBlocks (*inst, 22050);
    EXPECT_NEAR (zeroCrossingHz (back.left, 44100.0, 11025), keyHz (57), keyHz (57) * 0.002);
    EXPECT_GT (rms (back.left, 0, 4410), 0.5 * rms (up.left, 11025)); // no new attack, no release
    inst->noteOff (57);
    renderBlocks (*inst, 44100);
    EXPECT_TRUE (inst->isSilent());
}

TEST (HarmovaNotes, PortamentoStartsWithinAnOctaveAndAHalfStep)
{
    // Poly portamento: a note 2.5 octaves above the last one starts its glide 600 cents away.
    auto inst = makeHarmova (harmovaChannel ({ { 43, 1 }, { 45, -1000 } }));
    inst->noteOn (33, 1.0f);
    renderBlocks (*inst, 4410);
    inst->noteOff (33);
    inst->noteOn (63, 1.0f);
    std::vector<float> l (88), r (88);
    inst->render (l.data(), r.data(), 88, 1.0f, 1.0f);
    for (int i = 0; i < 96; ++i)
    {
        const auto& v = inst->voice (i);
        if (v.inUse && v.note >= 0 && v.pitch > 0)
        {
            EXPECT_NEAR (v.glidePitch, -600.0, 600.0 / v.glideBlocks + 1.0);
        }
    }
}

TEST (HarmovaInstrument, ConfigureReadsTheParameterBlock)
{
    struct Case
    {
        const char* name;
        std::function<void (ChannelDef&)> edit;
        std::function<void (const HarmovaPatch&)> check;
    };
    const std::vector<Case> cases = {
        { "too short: defaults", [] (ChannelDef& c) { c.modelParams.assign (1155, 7.0f); },
          [] (const HarmovaPatch& p) {
              EXPECT_EQ (p.p[40], 0);
              EXPECT_EQ (p.p[54], 8192);
          } },
        { "infinite knob", [] (ChannelDef& c) { c.modelParams[40] = INFINITY; }, [] (const HarmovaPatch& p) { EXPECT_EQ (p.p[40], 0); } },
        { "preset count without its bytes", [] (ChannelDef& c) { c.modelParams.push_back (600.0f); }, [] (const HarmovaPatch& p) { EXPECT_EQ (p.p[103], 0); } },
        { "knob", [] (ChannelDef& c) { c.modelParams[104] = 5; }, [] (const HarmovaPatch& p) { EXPECT_EQ (p.p[104], 5); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto channel = harmovaChannel();
        c.edit (channel);
        auto inst = makeHarmova (channel);
        c.check (inst->compiledPatch());
    }
    auto inst = makeHarmova (harmovaChannel(), 44100.0, -5.0);
    EXPECT_GT (inst->compiledPatch().lfoSpeed, 0.0); // tempo 120 in place of a negative one
    inst->setParameter (40, 0.75f);
    inst->setParameter (500, 0.5f);
    inst->setParameter (41, NAN);
    std::vector<float> l (64), r (64);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (inst->compiledPatch().p[40], 500);
    EXPECT_EQ (inst->compiledPatch().p[41], 0);
}

TEST (HarmovaInstrument, ReverbTailKeepsItSounding)
{
    auto inst = makeHarmova (harmovaChannel ({ { 96, 3 }, { 97, 1000 } }));
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 8820);
    inst->noteOff (60);
    const auto tail = renderBlocks (*inst, 13230);
    EXPECT_EQ (inst->freeVoiceCount(), 96);
    EXPECT_FALSE (inst->isSilent());
    EXPECT_GT (rms (tail.left, 8820), 1.0e-4);
}

TEST (HarmovaInstrument, CompressorPresetFromTheParameterBlock)
{
    // The preset travels as its byte count and bytes after the 1156 parameters; "Compression
    // type" switches the compressor on. A preset whose bytes do not read leaves it off.
    const auto preset = zavovartest::buildState (zavovartest::StateSpec {});
    const auto withPreset = [&] (bool readable) {
        auto c = harmovaChannel ({ { 103, 1 }, { 98, 1000 } });
        c.modelParams.push_back ((float) preset.size());
        for (size_t i = 0; i < preset.size(); ++i)
            c.modelParams.push_back (readable || i > 40 ? (float) preset[i] : 255.0f);
        return c;
    };
    auto on = makeHarmova (withPreset (true));
    auto broken = makeHarmova (withPreset (false));
    auto plain = makeHarmova (harmovaChannel());
    for (auto* inst : { on.get(), broken.get(), plain.get() })
        inst->noteOn (48, 1.0f);
    const auto a = renderBlocks (*on, 22050), b = renderBlocks (*broken, 22050), c = renderBlocks (*plain, 22050);
    EXPECT_EQ (b.left, c.left);
    EXPECT_NE (a.left, c.left);
    EXPECT_GT (rms (a.left, 4410), 0.01);
}

TEST (HarmovaInstrument, PlayingAllocatesNothing)
{
    auto inst = makeHarmova (harmovaChannel ({ { 65, 4 }, { 90, 2 }, { 92, 1 }, { 93, 500 }, { 96, 2 }, { 97, 500 }, { 101, 8 }, { 59, 800 },
                                               { 71, 500 }, { 31, 500 }, { 79, 600 }, { 80, 500 } }));
    // New settings between rounds: another timbre, another chain, a compressor preset.
    const auto preset = zavovartest::buildState (zavovartest::StateSpec {});
    EXPECT_EQ (allocationsWhilePlayingRounds (*inst, 54, 0.3f, [&] (int round) {
                   auto c = harmovaChannel ({ { 104, (float) round }, { 96, (float) (round % 3) }, { 103, 1 } });
                   c.modelParams.push_back ((float) preset.size());
                   for (auto b : preset)
                       c.modelParams.push_back ((float) b);
                   inst->configure (c, 100.0 + round);
               }),
               0);
}

TEST (HarmovaInstrument, ConfigureWhileANoteSoundsIsHeard)
{
    auto inst = makeHarmova (harmovaChannel());
    inst->noteOn (57, 1.0f);
    const auto before = renderBlocks (*inst, 8820);
    inst->configure (harmovaChannel ({ { 54, 2000 } }), 120.0); // a low cutoff
    const auto after = renderBlocks (*inst, 8820);
    const auto upper = [] (const Stereo& s) { return toneLevel (s.left, 220.0 * 6, 44100.0, 4410, 8820); };
    EXPECT_LT (upper (after), 0.01 * upper (before));
    EXPECT_NEAR (zeroCrossingHz (after.left, 44100.0, 4410), 220.0, 0.5); // the note goes on
}

TEST (HarmovaInstrument, RandomParameterBlocksPlaySafely)
{
    std::mt19937 random (11);
    const auto specs = harmovaParamSpecs();
    for (int round = 0; round < 60; ++round)
    {
        auto channel = harmovaChannel();
        // Knobs anywhere in their ranges, some far outside them; random custom tables and preset bytes.
        constexpr float wild[] = { -1.0e30f, -1.0e9f, 3.0e9f, 1.0e30f, -0.4f };
        for (const auto& spec : specs)
        {
            if (random() % 3 == 0)
                channel.modelParams[(size_t) spec.number] = spec.minimum + (spec.maximum - spec.minimum) * (float) (random() % 1001) / 1000.0f * 1.2f;
            else if (random() % 20 == 0)
                channel.modelParams[(size_t) spec.number] = wild[random() % 5];
        }
        channel.modelParams[106] = (float) (random() % 3);
        for (size_t i = 107; i < 1156; ++i)
            channel.modelParams[i] = (float) ((int) (random() % 2001) - 1000) / 1000.0f;
        if (round % 2 == 0)
        {
            const auto n = random() % 700;
            channel.modelParams.push_back ((float) n);
            for (size_t i = 0; i < n; ++i)
                channel.modelParams.push_back ((float) (random() % 300) - 20.0f);
        }
        auto inst = makeHarmova (channel, round % 3 == 0 ? 96000.0 : 44100.0);
        inst->noteOn (30 + (int) (random() % 70), 1.0f);
        inst->noteOn (30 + (int) (random() % 70), 0.3f);
        const auto out = renderBlocks (*inst, 4096, 512);
        for (float x : out.left)
            ASSERT_TRUE (std::isfinite (x)) << round;
    }
}
} // namespace
} // namespace kelv
