// The VivuRirer synth: state decoding, the wave table, measured renders (pitch, level, velocity,
// attack and release, effects) and the patch hand-over.
#include "instruments/drgen/vivurirer/VivuRirerInstrument.h"
#include "instruments/GeneratorCreators.h"
#include "tests/instruments/drgen/VivuRirerFixture.h"
#include "tests/support/ZeroCrossings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace drgentest;

std::shared_ptr<Instrument> makeVivuRirer (const std::vector<std::uint8_t>& state, double rate = 44100.0,
                                           std::string wavePath = vivuRirerSine().path())
{
    ChannelDef c;
    c.pluginState = state;
    c.sample = std::move (wavePath);
    std::shared_ptr<Instrument> inst = createVivuRirerInstrument();
    inst->prepare (rate);
    inst->configure (c, 120.0);
    return inst;
}

const VivuRirerEngine& vivuRirerEngineOf (Instrument& inst) { return dynamic_cast<VivuRirerInstrument&> (inst).getEngine(); }

TEST (VivuRirerState, DecodesContainersBlockSizesAndValues)
{
    const auto plain = parseVivuRirerState (vivuRirerTestState ({ { 5, 0.25f } }));
    ASSERT_TRUE (plain.valid);
    EXPECT_EQ (plain.params[5], 0.25f);
    EXPECT_EQ (plain.params[24], 0.07f);
    const auto wrapped = parseVivuRirerState (vivuRirerTestState ({ { 42, 0.75f } }, 43, true));
    ASSERT_TRUE (wrapped.valid);
    EXPECT_EQ (wrapped.params[42], 0.75f);

    // Block size 8 reads parameter 0 only.
    const auto one = parseVivuRirerState (vivuRirerTestState ({ { 0, 0.9f }, { 1, 0.9f } }, 1));
    EXPECT_EQ (one.params[0], 0.9f);
    EXPECT_EQ (one.params[1], 0.5f);
    // A stored NaN reads as 0 and 1.5 as 1.
    const auto odd = parseVivuRirerState (vivuRirerTestState ({ { 2, std::nanf ("") }, { 3, 1.5f } }));
    EXPECT_EQ (odd.params[2], 0.0f);
    EXPECT_EQ (odd.params[3], 1.0f);
    // A parameter cut off by the end of the state keeps its default, as do the ones after it.
    auto cut = vivuRirerTestState ({ { 10, 0.3f }, { 11, 0.3f } });
    const auto offset10 = vivuRirerParamOffset (cut, 10);
    ASSERT_GT (offset10, 0);
    cut.resize ((size_t) offset10 + 6);
    const auto partial = parseVivuRirerState (cut);
    EXPECT_EQ (partial.params[10], 0.3f);
    EXPECT_EQ (partial.params[11], 0.0f);
    EXPECT_EQ (vivuRirerParamOffset (cut, 11), -1);
    EXPECT_EQ (vivuRirerParamOffset (vivuRirerTestState ({}), 43), -1);
    EXPECT_EQ (vivuRirerParamOffset (vivuRirerTestState ({}), 42) - vivuRirerParamOffset (vivuRirerTestState ({}), 0), 168);

    // The wrapped form needs 69 bytes: at 68 the payload is read at byte 8.
    auto short68 = vivuRirerTestState ({}, 0, true);
    short68.resize (68);
    std::uint64_t first = 0;
    EXPECT_FALSE (parseVivuRirerState (short68, &first).valid);
    EXPECT_EQ (first, 8u + 22u + 12u); // the bytes at 28..29 read as a name length of 0
    EXPECT_FALSE (isVivuRirerState ({ 'S', 'S', 'R', 'D', 0, 0, 0 }));
}

TEST (VivuRirerState, RandomAndTruncatedStatesNeverReadPastTheEnd)
{
    FuzzBytes fuzz { 77 };
    const auto good = vivuRirerTestState ({}, 43, true);
    for (size_t cut = 0; cut <= good.size(); ++cut)
    {
        const std::vector<std::uint8_t> s (good.begin(), good.begin() + (long) cut);
        (void) parseVivuRirerState (s);
        (void) vivuRirerParamOffset (s, (unsigned) (cut % 44));
    }
    for (int round = 0; round < 3000; ++round)
    {
        auto s = round % 2 == 0 ? good : fuzz.bytes (300);
        for (int flips = 0; flips < 4 && ! s.empty(); ++flips)
            s[fuzz.next() % s.size()] = (std::uint8_t) (fuzz.next() >> 24);
        if (s.size() >= 4 && round % 3 == 0)
            std::memcpy (s.data(), "SSRD", 4);
        const auto preset = parseVivuRirerState (s);
        for (float v : preset.params)
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        const int at = vivuRirerParamOffset (s, fuzz.next() % 43);
        ASSERT_TRUE (at == -1 || (size_t) at + 4 <= s.size());
    }
}

TEST (VivuRirerWaveTable, RowsHoldFewerHarmonicsAndFilesBelowFullSizeAreSilent)
{
    std::vector<float> values (2048, 0.0f);
    values[0] = 0.5f;
    values[1024] = 0.3f;
    values[9] = 0.25f; // harmonic 10
    const auto table = buildVivuRirerWaveTable (values.data());
    const float* last = table->data() + (size_t) 1023 * 2048;
    for (int j : { 0, 100, 1500 })
        EXPECT_NEAR (last[j], 0.5 * std::cos (j * 2.0 * 3.141592653589793 / 2048.0 + 0.3), 1.0e-6);
    const float* first = table->data();
    EXPECT_NEAR (first[100], last[100] + 0.25 * std::cos (10 * 100 * 2.0 * 3.141592653589793 / 2048.0), 1.0e-6);

    const VivuRirerWaveData shortFile ({ { 1, 1.0f } }, 8191), fullFile ({ { 1, 1.0f } }, 8192);
    EXPECT_EQ (loadVivuRirerWaveTable (shortFile.path()), silentVivuRirerWaveTable());
    const auto full = loadVivuRirerWaveTable (fullFile.path());
    EXPECT_NE (full, silentVivuRirerWaveTable());
    EXPECT_EQ (loadVivuRirerWaveTable (fullFile.path()), full); // cached
    EXPECT_EQ (loadVivuRirerWaveTable (""), silentVivuRirerWaveTable());
}

TEST (VivuRirer, Key69PlaysConcertPitchAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (auto [key, hz] : { std::pair { 69, 440.0 }, std::pair { 57, 220.0 } })
        {
            auto inst = makeVivuRirer (vivuRirerTestState ({}), rate);
            inst->noteOn (key, 0.78125f);
            const auto out = test::renderBlocks (*inst, (int) (rate / 2));
            EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, (size_t) (rate / 10)), hz, hz * 0.002) << rate << " " << key;
        }
}

TEST (VivuRirer, LevelFollowsVelocityAndTheEnvelopes)
{
    auto levelOf = [] (float velocity, const std::map<int, float>& values, size_t from, size_t to) {
        auto inst = makeVivuRirer (vivuRirerTestState (values));
        inst->noteOn (57, velocity);
        return test::peak (test::renderBlocks (*inst, (int) to).left, from, to);
    };
    const double base = levelOf (0.78125f, {}, 8000, 12000);
    EXPECT_GT (base, 0.3);
    // Key velocities are trunc(ln(10 g + 1) * 0.32845873 * 127) / 127: 100 at g = 1, 127 at velocity 1.
    EXPECT_NEAR (levelOf (1.0f, {}, 8000, 12000) / base, 1.27, 0.01);
    EXPECT_EQ (levelOf (0.0f, {}, 0, 4000), 0.0);
    // "Attack" 0.3: the level rises by 1 - e^(-A t) towards 4 with A = 0.0002 / (500 f^4), f = 0.95 v + 0.05.
    const double f = 0.95 * 0.3 + 0.05, a = 0.0002 / (500.0 * f * f * f * f);
    const double halfWay = std::log (1.0 - 0.5 / 4.0) / -a;
    EXPECT_NEAR (levelOf (0.78125f, { { 21, 0.3f } }, (size_t) halfWay - 300, (size_t) halfWay + 300) / base, 0.5, 0.04);
    // "Sustain" 0.25 with a short "Decay".
    EXPECT_NEAR (levelOf (0.78125f, { { 22, 0.1f }, { 23, 0.25f } }, 20000, 24000) / base, 0.25, 0.02);
}

TEST (VivuRirer, ReleaseFollowsItsRateAndTheNoteEnds)
{
    auto inst = makeVivuRirer (vivuRirerTestState ({ { 24, 0.5f } }));
    const auto out = renderScript (*inst, 44100, 64, { { 57, 0.78125f, 0, 8192 } });
    const double f = 0.95 * 0.5 + 0.05, g = 0.95 * f + 0.05, rate = 10.0 * 0.0002 / (50.0 * g * g * g * g);
    const double before = test::peak (out.left, 6000, 8000);
    const double after = test::peak (out.left, 8192 + 3000, 8192 + 3400);
    EXPECT_NEAR (after / before, std::exp (-rate * 3200.0), 0.03);
    EXPECT_LT (test::peak (out.left, 40000), 1.0e-4);
    EXPECT_EQ (vivuRirerEngineOf (*inst).voices[98].key, -1);
}

TEST (VivuRirer, DelayEchoesAfterOneBeatAndDecimatorHolds)
{
    // "Delay time" 1 at 120 BPM: d = 40 / 120, so the echo comes trunc(66149 / 3) samples later.
    auto delayed = makeVivuRirer (vivuRirerTestState ({ { 28, 1.0f }, { 29, 1.0f }, { 30, 0.5f } }));
    const auto out = renderScript (*delayed, 30000, 64, { { 57, 0.78125f, 0, 320 } });
    const double dry = test::peak (out.left, 0, 320);
    EXPECT_LT (test::peak (out.left, 4000, 22000), dry * 0.01);
    // The echo is the feedback share of both sides' sum: 0.5 * 2 times the "Delay mix" squared.
    EXPECT_NEAR (test::peak (out.left, 22049, 22049 + 320) / dry, 0.25, 0.03);

    // "Decimator" 0.5 holds each value for 16 samples.
    auto held = makeVivuRirer (vivuRirerTestState ({ { 25, 1.0f }, { 27, 0.5f } }));
    held->noteOn (57, 0.78125f);
    const auto steps = test::renderBlocks (*held, 4096).left;
    int changes = 0;
    for (size_t i = 2048; i < 4096; ++i)
        changes += steps[i] != steps[i - 1] ? 1 : 0;
    EXPECT_EQ (changes, 2048 / 16) << steps[2048] << " " << steps[2049] << " " << steps[2064];
}

TEST (VivuRirer, SameOutputForAnyBlockSplit)
{
    // Control blocks of 32 frames start at each call, so splits on that grid give the same
    // samples; other splits move the control points and give the same level.
    const auto state = vivuRirerTestState ({ { 5, 0.5f }, { 6, 0.3f }, { 7, 0.2f }, { 8, 0.6f }, { 9, 0.5f }, { 16, 0.8f }, { 20, 0.7f },
                                             { 25, 1.0f }, { 26, 0.3f }, { 28, 1.0f }, { 33, 1.0f }, { 37, 1.0f } });
    const std::vector<ScriptNote> notes { { 57, 0.9f, 0, 9024 }, { 64, 0.5f, 3008, 20000 }, { 69, 1.0f, 12032, -1 } };
    expectSameForAnyBlockSplit ([state] { return makeVivuRirer (state); }, 30016, notes, { 256, 512 });
    auto onGrid = makeVivuRirer (state), offGrid = makeVivuRirer (state);
    const auto a = renderScript (*onGrid, 30016, 64, notes), b = renderScript (*offGrid, 30016, 1000, notes);
    for (size_t from = 0; from < 30000; from += 5000)
        EXPECT_NEAR (test::rms (b.left, from, from + 5000), test::rms (a.left, from, from + 5000), test::rms (a.left, from, from + 5000) * 0.03)
            << from;
}

TEST (VivuRirer, VoiceModes)
{
    // Poly: all busy, the new key takes the voice with the smallest age.
    auto poly = makeVivuRirer (vivuRirerTestState ({ { 0, 0.0f } }));
    for (int k = 0; k < 100; ++k)
        poly->noteOn (k, 0.5f);
    const auto& voices = vivuRirerEngineOf (*poly).voices;
    EXPECT_EQ (voices[98].key, 99); // the first note took the highest voice; the 100th steals it

    // Legato: releasing the top key of a chord moves the voice to the highest key below it.
    auto legato = makeVivuRirer (vivuRirerTestState ({ { 0, 1.0f } }));
    for (int k : { 60, 64, 67 })
        legato->noteOn (k, 0.7f);
    EXPECT_EQ (vivuRirerEngineOf (*legato).voices[0].key, 67);
    legato->noteOff (67);
    EXPECT_EQ (vivuRirerEngineOf (*legato).voices[0].key, 64);
    EXPECT_FALSE (vivuRirerEngineOf (*legato).voices[0].releasing);
    legato->noteOff (64);
    legato->noteOff (60);
    EXPECT_TRUE (vivuRirerEngineOf (*legato).voices[0].releasing);
}

TEST (VivuRirer, PatchHandOverAndSilence)
{
    auto inst = makeVivuRirer (vivuRirerTestState ({}));
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (vivuRirerEngineOf (*inst).params[5], 0.0f);
    ChannelDef c;
    c.sample = vivuRirerSine().path();
    c.pluginState = vivuRirerTestState ({ { 5, 1.0f } });
    inst->configure (c, 0.0);
    c.pluginState = vivuRirerTestState ({ { 5, 0.5f } }); // replaces the first before any render
    inst->configure (c, 0.0);
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (vivuRirerEngineOf (*inst).params[5], 0.5f);
    EXPECT_EQ (vivuRirerEngineOf (*inst).oscKind, 4);
    EXPECT_EQ (vivuRirerEngineOf (*inst).tempo, 120.0);

    // Without wave data the oscillators are silent; only the envelope's offset thumps at the start.
    auto silent = makeVivuRirer (vivuRirerTestState ({}), 44100.0, "/nonexistent/oscdata.dat");
    silent->noteOn (69, 1.0f);
    EXPECT_LT (test::peak (test::renderBlocks (*silent, 8192).left, 4096), 1.0e-3);

    // isSilent waits a second of silence after the last sound.
    auto quiet = makeVivuRirer (vivuRirerTestState ({}));
    quiet->noteOn (69, 0.8f);
    test::renderBlocks (*quiet, 4096);
    quiet->noteOff (69);
    test::renderBlocks (*quiet, 8192);
    EXPECT_FALSE (quiet->isSilent());
    test::renderBlocks (*quiet, 44100);
    EXPECT_TRUE (quiet->isSilent());
}

TEST (VivuRirer, PlaysWithoutAllocatingAndWhileBeingConfigured)
{
    auto inst = makeVivuRirer (vivuRirerTestState ({ { 5, 0.6f }, { 28, 1.0f }, { 33, 1.0f }, { 37, 1.0f }, { 25, 1.0f } }));
    EXPECT_EQ (allocationsWhilePlayingDrGen (*inst), 0);

    std::vector<ChannelDef> settings (3);
    for (auto& c : settings)
        c.sample = vivuRirerSine().path();
    settings[0].pluginState = vivuRirerTestState ({});
    settings[1].pluginState = vivuRirerTestState ({ { 5, 0.9f }, { 28, 1.0f }, { 37, 1.0f } });
    settings[2].sample.clear();
    auto busy = makeVivuRirer (settings[0].pluginState);
    EXPECT_GT (test::peak (renderWhileConfiguring (*busy, settings)), 0.05);
}
} // namespace
} // namespace kelv
