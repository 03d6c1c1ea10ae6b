#include "instruments/soundfont/SoundFontInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/AllocationCounting.h"
#include "FontBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace sftest;
using test::peak;
using test::renderBlocks;
using test::rms;

struct Setup
{
    double rate = 44100.0;
    std::vector<std::pair<int, float>> params = {};
    int maxPolyphony = 0;
};

ChannelDef channelWith (const Setup& setup)
{
    auto c = sf::makeChannel ("", 0, 0);
    for (const auto& [row, value] : setup.params)
        c.modelParams[(size_t) row] = value;
    c.maxPolyphony = setup.maxPolyphony;
    return c;
}

std::unique_ptr<sf::SoundFontInstrument> play (const FontPlan& plan, const Setup& setup = {})
{
    auto inst = std::make_unique<sf::SoundFontInstrument> (handleOf (plan));
    inst->prepare (setup.rate);
    inst->configure (channelWith (setup), 120.0);
    return inst;
}

double hz (const test::Stereo& s, double rate, size_t from) { return test::zeroCrossingHz (s.left, rate, from); }

TEST (SoundFontInstrument, PitchFollowsKeyAtEveryRateBlockAndInterpolation)
{
    struct Case
    {
        double rate;
        int block;
        int mode;
    };
    std::vector<Case> cases;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 32, 100, 512 })
            cases.push_back ({ rate, block, 1 });
    for (int mode : { 0, 2, 3 })
        cases.push_back ({ 48000.0, 64, mode });
    for (const auto& c : cases)
        for (const auto& [key, expected] : { std::pair { 69, 440.0 }, { 81, 880.0 }, { 57, 220.0 } })
        {
            auto inst = play (sineFont(), { c.rate, { { 21, (float) c.mode } } });
            inst->noteOn (key, 1.0f);
            const auto out = renderBlocks (*inst, (int) (c.rate * 0.5), c.block);
            EXPECT_NEAR (hz (out, c.rate, (size_t) (c.rate * 0.1)), expected, expected * 0.002)
                << c.rate << " " << c.block << " mode " << c.mode << " key " << key;
            EXPECT_NEAR (peak (out.left, (size_t) (c.rate * 0.1)), 0.5, 0.02) << c.rate << " mode " << c.mode;
        }
}

TEST (SoundFontInstrument, SameOutputForAnyBlockSplit)
{
    const auto renderWith = [] (int block)
    {
        auto inst = play (sineFont ({ amount (34, timecents (0.05)), amount (38, timecents (0.1)) }));
        inst->noteOn (64, 0.8f);
        inst->noteOn (69, 0.6f);
        auto first = renderBlocks (*inst, 8192, block);
        inst->noteOff (64);
        inst->noteOff (69);
        auto second = renderBlocks (*inst, 8192, block);
        first.left.insert (first.left.end(), second.left.begin(), second.left.end());
        return first.left;
    };
    const auto reference = renderWith (4096);
    for (int block : { 32, 64, 256 })
        EXPECT_EQ (renderWith (block), reference) << block;
    // Other splits move the 32-frame modulation steps a little, never the sound.
    for (int block : { 1, 7, 100 })
    {
        const auto out = renderWith (block);
        double worst = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[i] - reference[i]));
        EXPECT_LT (worst, 0.01) << block;
    }
}

TEST (SoundFontInstrument, LevelFollowsVelocityCurveAttenuationAndVolume)
{
    struct Case
    {
        const char* name;
        float velocity;
        std::vector<Gen> gens;
        std::vector<std::pair<int, float>> params;
        double level; // of the sine's 0.5 amplitude
    };
    const std::vector<Case> cases = {
        { "full", 1.0f, {}, {}, 1.0 },
        { "square law", 0.5f, {}, {}, std::pow (std::round (0.5 * 127) / 127.0, 2.0) },
        { "linear", 0.5f, {}, { { 29, 1 } }, std::round (0.5 * 127) / 127.0 },
        { "soft", 0.25f, {}, { { 29, 2 } }, std::sqrt (32.0 / 127.0) },
        { "hard", 0.5f, {}, { { 29, 3 } }, std::pow (64.0 / 127.0, 3.0) },
        { "fixed", 0.1f, {}, { { 29, 4 } }, 1.0 },
        { "velocity 0 plays as 1", 0.0f, {}, { { 29, 1 } }, 1.0 / 127.0 },
        { "attenuation 200", 1.0f, { amount (48, 200) }, {}, std::pow (10.0, -0.4) },
        { "volume -6 dB", 1.0f, {}, { { 28, -6.0f } }, std::pow (10.0, -6.0 / 20.0) },
    };
    for (const auto& c : cases)
    {
        auto inst = play (sineFont (c.gens), { 44100.0, c.params });
        inst->noteOn (69, c.velocity);
        const auto out = renderBlocks (*inst, 22050);
        EXPECT_NEAR (rms (out.left, 4410), 0.5 / std::sqrt (2.0) * c.level, 0.005 * c.level + 1e-5) << c.name;
    }
}

TEST (SoundFontInstrument, EnvelopeTimingAndSilenceAfterRelease)
{
    const double rate = 48000.0;
    auto inst = play (sineFont ({ amount (34, timecents (0.2)), amount (38, timecents (0.5)) }), { rate });
    inst->noteOn (69, 1.0f);
    const auto held = renderBlocks (*inst, (int) rate, 64);
    // Linear attack: a quarter of the level after 50 ms, full from 200 ms on.
    const auto window = [&] (const std::vector<float>& x, double at) { return peak (x, (size_t) (at * rate), (size_t) (at * rate) + 120); };
    EXPECT_NEAR (window (held.left, 0.05), 0.5 * 0.25, 0.01);
    EXPECT_NEAR (window (held.left, 0.1), 0.5 * 0.5, 0.01);
    EXPECT_NEAR (window (held.left, 0.5), 0.5, 0.005);

    inst->noteOff (69);
    const auto released = renderBlocks (*inst, (int) rate, 64);
    // Release falls 100 dB in 0.5 s, linear in decibels: -20 dB after 0.1 s.
    EXPECT_NEAR (window (released.left, 0.1) / 0.5, 0.1, 0.01);
    // Below 1e-4 (-74 dB from 0.5) after 0.37 s; nothing at all once the voice ends.
    EXPECT_NEAR ((double) test::silentFrom (released.left) / rate, 0.37, 0.01);
    EXPECT_EQ (peak (released.left, (size_t) (0.52 * rate)), 0.0);
    EXPECT_EQ (sf::activeVoiceCount (*inst), 0);
    EXPECT_TRUE (inst->isSilent());
}

TEST (SoundFontInstrument, VoiceLimitStealsTheOldest)
{
    auto inst = play (sineFont(), { 44100.0, { { 26, 2 } } });
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 64);
    inst->noteOn (64, 1.0f);
    renderBlocks (*inst, 64);
    inst->noteOn (67, 1.0f);
    renderBlocks (*inst, 64);
    EXPECT_EQ (sf::activeVoiceCount (*inst), 3); // the oldest fades for 5 ms
    renderBlocks (*inst, 441);
    EXPECT_EQ (sf::activeVoiceCount (*inst), 2);
    // Key 60 is gone: only 64 and 67 sound.
    const auto out = renderBlocks (*inst, 44100);
    const double k60 = 440.0 * std::pow (2.0, -9.0 / 12.0), k64 = 440.0 * std::pow (2.0, -5.0 / 12.0);
    EXPECT_LT (test::toneLevel (out.left, k60, 44100.0, 0, 44100), 0.01);
    EXPECT_GT (test::toneLevel (out.left, k64, 44100.0, 0, 44100), 0.2);

    // With a limit of one a second note chokes the first even when it was released.
    auto single = play (sineFont ({ amount (38, timecents (2.0)) }), { 44100.0, { { 26, 1 } } });
    single->noteOn (60, 1.0f);
    renderBlocks (*single, 256);
    single->noteOff (60);
    renderBlocks (*single, 256);
    single->noteOn (72, 1.0f);
    renderBlocks (*single, 441);
    EXPECT_EQ (sf::activeVoiceCount (*single), 1);
}

TEST (SoundFontInstrument, DrumModeIgnoresNoteOffOfUnloopedSamples)
{
    for (bool looped : { false, true })
    {
        auto plan = sineFont ({ amount (38, timecents (0.05)) }, looped);
        plan.presets[0].bank = 128;
        auto inst = play (plan, { 44100.0, { { 0, 128 } } });
        inst->noteOn (69, 1.0f);
        renderBlocks (*inst, 4410);
        inst->noteOff (69);
        const auto out = renderBlocks (*inst, 22050);
        // The unlooped sample (about 0.9 s) plays on; a looped one is released.
        const double after = peak (out.left, 11025);
        EXPECT_NEAR (after, looped ? 0.0 : 0.5, looped ? 1e-4 : 0.01) << looped;
    }
}

TEST (SoundFontInstrument, SustainPedalHoldsReleasedKeys)
{
    auto inst = play (sineFont ({ amount (38, timecents (0.05)) }));
    const std::uint8_t down[] = { 0xB0, 64, 127 }, up[] = { 0xB0, 64, 0 };
    inst->sendMidi (down, 3);
    inst->noteOn (69, 1.0f);
    renderBlocks (*inst, 4410);
    inst->noteOff (69);
    EXPECT_NEAR (peak (renderBlocks (*inst, 22050).left, 11025), 0.5, 0.01);
    inst->sendMidi (up, 3);
    EXPECT_LT (peak (renderBlocks (*inst, 22050).left, 11025), 1e-4);
    EXPECT_EQ (sf::activeVoiceCount (*inst), 0);
}

TEST (SoundFontInstrument, ExclusiveClassChokesTheSamePresetOnly)
{
    auto plan = sineFont();
    plan.instruments[0] = { { keyRange (0, 63), amount (57, 1), amount (54, 1), useSample (0) },
                            { keyRange (64, 127), amount (57, 1), amount (54, 1), useSample (0) } };
    auto inst = play (plan);
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 256);
    inst->noteOn (70, 1.0f);
    renderBlocks (*inst, 256); // 4 ms fade
    EXPECT_EQ (sf::activeVoiceCount (*inst), 1);
}

TEST (SoundFontInstrument, RpnBendRangeWinsOverTheParameter)
{
    auto inst = play (sineFont());
    const std::uint8_t messages[][3] = { { 0xB0, 101, 0 }, { 0xB0, 100, 0 }, { 0xB0, 6, 12 }, { 0xB0, 38, 50 }, { 0xE0, 127, 127 } };
    for (const auto& m : messages)
        inst->sendMidi (m, 3);
    inst->noteOn (69, 1.0f);
    const auto out = renderBlocks (*inst, 22050);
    const double expected = 440.0 * std::pow (2.0, 12.5 / 12.0 * 8191.0 / 8192.0);
    EXPECT_NEAR (hz (out, 44100.0, 4410), expected, expected * 0.002);
}

TEST (SoundFontInstrument, ZonePanPlacesTheVoice)
{
    auto inst = play (sineFont ({ amount (17, 500) }));
    inst->noteOn (69, 1.0f);
    const auto out = renderBlocks (*inst, 8820);
    EXPECT_LT (peak (out.left, 4410), 1e-6);
    EXPECT_NEAR (peak (out.right, 4410), 0.5 * std::sqrt (2.0), 0.02);
}

TEST (SoundFontInstrument, SendsReachTheirTargetAndTheReverbTail)
{
    // Dry send only through extra output 0 when the built-in reverb is off.
    auto inst = play (sineFont ({ amount (16, 500) }), { 44100.0, { { 4, 0 }, { 5, 2 }, { 3, 0 } } });
    inst->noteOn (69, 1.0f);
    std::vector<float> l (512), r (512);
    inst->beginBlock (512);
    inst->render (l.data(), r.data(), 512, 1.0f, 1.0f);
    inst->beginBlock (512);
    std::fill (l.begin(), l.end(), 0.0f);
    inst->render (l.data(), r.data(), 512, 1.0f, 1.0f);
    EXPECT_EQ (inst->extraOutputTarget (0), 2);
    EXPECT_EQ (inst->extraOutputTarget (1), -1);
    std::vector<float> send (inst->extraOutputBuffer (0, 0), inst->extraOutputBuffer (0, 0) + 512);
    // The send carries half the voice, unscaled with the custom level off.
    for (size_t i = 0; i < 512; ++i)
        ASSERT_NEAR (send[i], 0.5f * l[i], 1e-6f) << i;

    // With the built-in reverb the instrument keeps sounding after its voices end.
    auto wet = play (sineFont ({ amount (16, 1000), amount (38, timecents (0.01)) }, false));
    wet->noteOn (69, 1.0f);
    renderBlocks (*wet, 4410);
    wet->noteOff (69);
    renderBlocks (*wet, 4410);
    EXPECT_EQ (sf::activeVoiceCount (*wet), 0);
    EXPECT_FALSE (wet->isSilent());
    const auto tail = renderBlocks (*wet, 4410);
    EXPECT_GT (peak (tail.left), 1e-4);
    renderBlocks (*wet, 44100 * 5);
    EXPECT_TRUE (wet->isSilent());
}

TEST (SoundFontInstrument, SincTablesPassWholeFrames)
{
    for (int taps : { 8, 16 })
    {
        const float* phase0 = sf::sincTable (taps);
        for (int t = 0; t < taps; ++t)
            EXPECT_NEAR (phase0[t], t == taps / 2 - 1 ? 1.0f : 0.0f, 1e-6f) << taps << " " << t;
    }
}

TEST (SoundFontInstrument, NoFontNoSoundAndNoQueue)
{
    sf::SoundFontInstrument inst (nullptr);
    inst.prepare (44100.0);
    inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (inst, 4410);
    EXPECT_EQ (peak (out.left) + peak (out.right), 0.0);
    EXPECT_TRUE (inst.isSilent());
}

TEST (SoundFontInstrument, PlaysWithoutAllocating)
{
    auto inst = play (sineFont ({ amount (16, 300), amount (15, 300), amount (8, 5000), amount (9, 100) }));
    std::vector<float> l (512), r (512);
    inst->render (l.data(), r.data(), 512, 0.7f, 0.7f);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        inst->setNextNote (0.3f, 20.0f, false);
        inst->noteOn (60 + round, 0.8f);
        inst->noteOn (67 + round, 0.5f);
        inst->setParameter (21, (float) round / 3.0f);
        const std::uint8_t bend[] = { 0xE0, 0, 80 };
        inst->sendMidi (bend, 3);
        for (int b = 0; b < 20; ++b)
        {
            inst->beginBlock (256 + b);
            inst->render (l.data(), r.data(), 256 + b, 0.7f, 0.6f);
        }
        inst->noteOff (60 + round);
        inst->slideTo (72, 0.0f, 2000.0f);
        for (int b = 0; b < 20; ++b)
            inst->render (l.data(), r.data(), 64, 0.7f, 0.7f);
    }
    inst->panic();
    inst->render (l.data(), r.data(), 512, 0.7f, 0.7f);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (SoundFontInstrument, SettingsHandedOverWhileRendering)
{
    auto inst = play (sineFont());
    std::vector<ChannelDef> settings;
    for (float volume : { -12.0f, 0.0f, 6.0f })
    {
        auto c = channelWith ({ 44100.0, { { 28, volume }, { 21, volume > 0 ? 3.0f : 0.0f }, { 26, 3 } } });
        settings.push_back (c);
    }
    settings.push_back (ChannelDef {});
    settings.back().modelParams = { NAN, 1e30f };
    test::hammerConfigure (*inst, settings);

    // The last configure is in force at the next render.
    auto quiet = play (sineFont());
    quiet->configure (channelWith ({ 44100.0, { { 28, -20.0f } } }), 120.0);
    quiet->noteOn (69, 1.0f);
    EXPECT_NEAR (rms (renderBlocks (*quiet, 8820).left, 4410), 0.05 / std::sqrt (2.0), 0.001);
    // A parameter override from any thread wins over the configured value.
    quiet->setParameter (28, sf::normaliseParam (28, 0.0f));
    EXPECT_NEAR (rms (renderBlocks (*quiet, 8820).left, 4410), 0.5 / std::sqrt (2.0), 0.005);
}
} // namespace
} // namespace kelv
