#include "instruments/GeneratorCreators.h"
#include "instruments/RenderState.h"
#include "instruments/rur/RurEngine.h"
#include "instruments/rur/RurState.h"
#include "instruments/rur/RurWaveTables.h"
#include "tests/support/AllocationCounting.h"
#include "../TestSignals.h"
#include "RurFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

std::unique_ptr<Instrument> rurPlaying (const ChannelDef& channel, double rate = 44100.0, double tempo = 120.0)
{
    auto inst = createRurInstrument();
    inst->prepare (rate);
    inst->configure (channel, tempo);
    return inst;
}

double dB (double ratio) { return 20.0 * std::log10 (ratio); }

TEST (RurState, ValidityBySizeVersionAndTag)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool valid;
        int offset;
    };
    auto shortV3 = rurState ({});
    auto cutV3 = shortV3;
    cutV3.pop_back();
    auto cutLength = shortV3; // the stored length no longer covers the parameters
    const std::uint32_t tooShort = 4435;
    std::memcpy (cutLength.data() + 4, &tooShort, 4);
    auto badTag = shortV3;
    badTag[0] = 'X';
    auto badSubtype = shortV3;
    badSubtype[8] = '5';
    const std::vector<Case> cases = {
        { "exact version 3", shortV3, true, 3596 },
        { "one byte short", cutV3, false, -1 },
        { "length too small", cutLength, false, -1 },
        { "version 4", rurState ({}, "Sine", 4), true, 3608 },
        { "version 4 with trailing data", rurState ({}, "Sine", 4, 100), true, 3608 },
        { "other tag", badTag, false, -1 },
        { "other subtype", badSubtype, false, -1 },
        { "empty", {}, false, -1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isRurState (c.bytes), c.valid) << c.what;
        EXPECT_EQ (rurParamOffset (c.bytes, 0), c.offset) << c.what;
        EXPECT_EQ (rurParamOffset (c.bytes, 212), -1) << c.what;
        EXPECT_EQ (rurWaveNames (c.bytes).size(), c.valid ? 3u : 0u) << c.what;
    }
    // The last parameter is the last four bytes of an exact version 3 state.
    auto last = rurState ({ { 211, 0.25f } });
    EXPECT_EQ (rur::readState (last)->state.params[211], 0.25f);
    EXPECT_EQ (rurParamOffset (last, 211) + 4, (int) last.size());
    // Version 4 reads its block 12 bytes later.
    EXPECT_EQ (rur::readState (rurState ({ { 5, 0.5f } }, "Sine", 4))->state.params[5], 0.5f);
}

TEST (RurState, WaveNamesAreNormalised)
{
    const std::pair<const char*, const char*> cases[] = {
        { "C:\\Program Files\\Waves\\Devils Horn.wav", "Double Spike" },
        { "Plain", "Plain" },
        { "a/b/two.dots.wav", "two.dots" },
        { "Devils Horn", "Double Spike" },
        { "", "" },
    };
    for (auto [stored, expected] : cases)
        EXPECT_EQ (rurWaveNames (rurState ({}, stored))[0], expected) << stored;
}

TEST (RurState, RandomAndTruncatedBytesAreRejectedOrRead)
{
    std::mt19937 random (77);
    const auto valid = rurState (rurPlainPatch(), "Sine", 4);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> b;
        if (round % 3 == 0)
            b.assign (valid.begin(), valid.begin() + (std::ptrdiff_t) (random() % (valid.size() + 1)));
        else
        {
            b = valid;
            for (int k = 0; k < 1 + (int) (random() % 20); ++k)
                b[random() % b.size()] = (std::uint8_t) random();
            if (round % 3 == 2)
                b.resize (random() % 64);
        }
        const bool ok = isRurState (b);
        EXPECT_EQ (rurParamOffset (b, 3) >= 0, ok);
        if (ok)
            EXPECT_LE (rurParamOffset (b, 211) + 4, (int) b.size());
        rurWaveNames (b);
        // A damaged state on a channel keeps the instrument playable.
        if (round % 100 == 0)
        {
            ChannelDef c;
            c.pluginState = b;
            auto inst = rurPlaying (c);
            inst->noteOn (60, 1.0f);
            const auto out = renderBlocks (*inst, 1024);
            EXPECT_TRUE (std::isfinite (rms (out.left)));
        }
    }
}

TEST (RurState, ValuesOutOfRangeStillPlayFinite)
{
    std::mt19937 random (3);
    const float wild[] = { std::nanf (""), INFINITY, -INFINITY, 1.0e30f, -1.0e30f, 40.0f, -3.0f };
    for (int round = 0; round < 40; ++round)
    {
        auto patch = rurPlainPatch();
        for (int k = 0; k < 30; ++k)
            patch[(int) (random() % 212)] = wild[random() % std::size (wild)];
        for (int u = 0; u < 10; ++u)
            patch[147 + u] = 1.0f;
        auto inst = rurPlaying (rurChannel (patch, "Saw"));
        inst->setTransportPosition (0.0);
        inst->setTransportPosition (960.0);
        inst->noteOn (60, 0.9f);
        inst->noteOn (67, 0.4f);
        const auto out = renderBlocks (*inst, 8192, 500);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << round << " at " << i;
    }
}

TEST (RurWaveTables, ReadsTheFirstChannelOfSupportedFormats)
{
    const auto sine = rurSineCycle (600);
    std::vector<float> zeros (600, 0.0f);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> file;
        double harmonic1;
    };
    const Case cases[] = {
        { "16-bit mono", rurWaveFile (sine), 0.5 },
        { "16-bit stereo uses the left side", rurWaveFile (sine, zeros), 0.5 },
        { "16-bit stereo, silent left", rurWaveFile (zeros, sine), 0.0 },
        { "float", rurWaveFile (sine, {}, 32, 3), 0.5 },
        { "half-level float", rurWaveFile (rurSineCycle (600, 0.5f), {}, 32, 3), 0.25 },
    };
    for (const auto& c : cases)
    {
        const auto tables = rur::buildWaveTables (c.file);
        ASSERT_NE (tables, nullptr) << c.what;
        // Table 0 holds harmonic 1 alone: its peak is that harmonic's amplitude.
        double top = 0.0;
        for (int k = 0; k < 1024; ++k)
            top = std::max (top, (double) std::abs ((*tables)[(size_t) k]));
        EXPECT_NEAR (top, c.harmonic1, 0.003) << c.what;
    }
    EXPECT_EQ (rur::buildWaveTables (rurWaveFile (sine, {}, 24)), nullptr); // 24-bit PCM is not read
    EXPECT_EQ (rur::buildWaveTables ({}), nullptr);
}

TEST (RurWaveTables, HigherTablesAddHarmonics)
{
    std::vector<float> saw (512);
    for (int i = 0; i < 512; ++i)
        saw[(size_t) i] = 1.0f - 2.0f * (float) i / 512.0f;
    const auto tables = rur::buildWaveTables (rurWaveFile (saw));
    ASSERT_NE (tables, nullptr);
    // Table t: harmonics 1..t+1 of a saw, harmonic h of amplitude 1/(pi h) at half level.
    for (int t : { 0, 2, 9 })
    {
        const float* table = tables->data() + 1024 * t;
        for (int h = 1; h <= 12; ++h)
        {
            double re = 0.0, im = 0.0;
            for (int k = 0; k < 1024; ++k)
            {
                re += table[k] * std::cos (2.0 * M_PI * h * k / 1024.0);
                im += table[k] * std::sin (2.0 * M_PI * h * k / 1024.0);
            }
            const double amplitude = 2.0 * std::hypot (re, im) / 1024.0;
            EXPECT_NEAR (amplitude, h <= t + 1 ? 1.0 / (M_PI * h) : 0.0, 0.01) << t << " " << h;
        }
    }
}

TEST (RurWaveTables, CachedPerPathAndSilentWhenMissing)
{
    const auto& folder = RurWaveFolder::shared();
    const auto a = rur::loadWave (folder.path(), "Saw");
    EXPECT_EQ (a, rur::loadWave (folder.path(), "Saw"));
    EXPECT_NE (a, rur::silentWave());
    EXPECT_EQ (rur::loadWave (folder.path(), "Nothing Here"), rur::silentWave());
    EXPECT_EQ (rur::loadWave ("", "Saw"), rur::silentWave());
    EXPECT_EQ (rur::loadWave (folder.path(), ""), rur::silentWave());
    folder.write ("Broken", { 'R', 'I', 'F', 'F', 1, 2, 3 });
    EXPECT_EQ (rur::loadWave (folder.path(), "Broken"), rur::silentWave());
}

TEST (RurWaveTables, RandomFilesNeverReadPastTheEnd)
{
    std::mt19937 random (5);
    const auto valid = rurWaveFile (rurSineCycle (64));
    for (int round = 0; round < 2000; ++round)
    {
        auto b = valid;
        if (round % 2 == 0)
            b.resize (random() % (valid.size() + 1));
        for (int k = 0; k < (int) (random() % 8); ++k)
            if (! b.empty())
                b[random() % b.size()] = (std::uint8_t) random();
        if (round % 50 == 0)
        {
            b.assign (random() % 200, 0);
            for (auto& x : b)
                x = (std::uint8_t) random();
        }
        const auto samples = rur::readWaveCycle (b);
        EXPECT_LE (samples.size() * 2, b.size());
    }
}

TEST (RurEngine, VelocityRoutingChangesOnlyItsDestination)
{
    rur::Engine engine;
    std::array<float, rur::paramCount> p {};
    p[12] = 0.5f;
    p[13] = 0.5f;
    p[198] = 1.0f;
    const auto silent = rur::silentWave()->data();
    for (auto [routing, changed] : std::initializer_list<std::pair<float, int>> { { 1.0f, 12 }, { 2.5f, 13 }, { 3.0f, -1 }, { 22.0f, -1 } })
    {
        p[199] = routing;
        engine.setPatch (p, silent, silent, silent);
        engine.startNote (60, 2.0527, 1.0, 0.0, 0.0); // velocity 1
        EXPECT_EQ (engine.param (12), changed == 12 ? 1.0f : 0.5f) << routing;
        EXPECT_EQ (engine.param (13), changed == 13 ? 1.0f : 0.5f) << routing;
    }
}

TEST (RurInstrument, PlaysTheKeysPitchAtEveryRate)
{
    struct Case
    {
        double rate;
        int key;
        std::map<int, float> changes;
        double hz;
    };
    const Case cases[] = {
        { 44100.0, 69, {}, 440.0 },
        { 48000.0, 57, {}, 220.0 },
        { 96000.0, 69, {}, 440.0 },
        { 44100.0, 69, { { 44, 0.75f } }, 880.0 },  // an octave up
        { 44100.0, 69, { { 2, 0.0f } }, 110.0 },    // two octaves of transposition down
        { 44100.0, 69, { { 55, 7.0f / 72.0f + 0.5f }, { 57, 7.0f / 72.0f + 0.5f }, { 59, 7.0f / 72.0f + 0.5f } }, 440.0 * std::pow (2.0, 7.0 / 12.0) },
    };
    for (const auto& c : cases)
    {
        auto patch = rurPlainPatch();
        for (auto [k, v] : c.changes)
            patch[k] = v;
        auto inst = rurPlaying (rurChannel (patch), c.rate);
        inst->noteOn (c.key, 0.8f);
        const auto out = renderBlocks (*inst, (int) c.rate / 2);
        EXPECT_NEAR (zeroCrossingHz (out.left, c.rate, (size_t) c.rate / 10), c.hz, c.hz * 0.002) << c.rate << " " << c.key;
    }
}

TEST (RurInstrument, LevelFollowsVelocityVolumeAndMaster)
{
    // A sine cycle's tables hold half its level; one voice gives 0.5 x 0.005 x 200 x cos(pi/4)
    // at 0 dB master, halved by the centred master pan.
    const double expected = 0.5 * 0.005 * 200.0 * std::sqrt (0.5) * 0.5;
    struct Case
    {
        float velocity;
        std::map<int, float> changes;
        double dBOffset;
    };
    const Case cases[] = {
        { 0.8f, {}, 0.0 },
        { 1.0f, {}, 0.0 },                                   // velocity does not scale without p200
        { 1.0f, { { 200, 1.0f } }, 0.0 },                     // MIDI velocity 127
        { 0.5f, { { 200, 1.0f } }, dB (64.0 / 127.0) },        // MIDI velocity 64
        { 0.8f, { { 0, 0.5f } }, -20.0 },                     // master at -20 dB
        { 0.8f, { { 8, 0.7f } }, 10.0 },                      // voice volume +10 dB
    };
    for (const auto& c : cases)
    {
        auto patch = rurPlainPatch();
        for (auto [k, v] : c.changes)
            patch[k] = v;
        auto inst = rurPlaying (rurChannel (patch));
        inst->noteOn (69, c.velocity);
        const auto out = renderBlocks (*inst, 22050);
        const double level = toneLevel (out.left, 440.0, 44100.0, 4410, 22050);
        EXPECT_NEAR (dB (level / expected), c.dBOffset, 0.3) << c.velocity;
        EXPECT_NEAR (rms (out.left, 4410), rms (out.right, 4410), rms (out.left, 4410) * 0.01);
    }
}

TEST (RurInstrument, VelocityZeroStartsNothing)
{
    auto inst = rurPlaying (rurChannel (rurPlainPatch()));
    inst->noteOn (69, 0.0f);
    EXPECT_EQ (peak (renderBlocks (*inst, 4096).left), 0.0);
}

TEST (RurInstrument, AttackAndReleaseTimes)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto patch = rurPlainPatch();
        patch[4] = 0.5f; // attack: the level reaches 1 after ln(1.25)/rate samples
        patch[7] = 0.5f;
        auto inst = rurPlaying (rurChannel (patch), rate);
        inst->noteOn (69, 0.8f);
        const int total = (int) rate;
        const auto held = renderBlocks (*inst, total);
        const double attackRate = 8.82 / ((50.0 * 0.125 + 0.001) * rate);
        const int attackSamples = (int) (std::log (1.25) / attackRate);
        const double steady = peak (held.left, (size_t) total / 2);
        const auto reachedAt = [&] (double fraction) {
            for (size_t i = 0; i + 100 < held.left.size(); ++i)
                if (peak (held.left, i, i + 100) >= fraction * steady)
                    return (int) i;
            return -1;
        };
        EXPECT_NEAR (reachedAt (0.999), attackSamples, attackSamples * 0.03) << rate;
        // Amplitude is the level squared: a quarter of the way at half the level.
        const int half = (int) (-std::log (1.0 - 0.5 / 5.0) / attackRate);
        EXPECT_NEAR (reachedAt (0.25), half, half * 0.05 + 100) << rate;

        inst->noteOff (69);
        const auto after = renderBlocks (*inst, (int) (2 * rate));
        const double K = 0.55 * 0.5 + 0.1;
        const double releaseRate = 8.82 / ((25.0 * K * K * K + 0.001) * rate);
        const int to60dB = (int) (std::log (1.0e3) / releaseRate); // level^2 falls 60 dB when the level falls 30 dB... level falls 1e3 in amplitude^0.5
        const double atStart = peak (after.left, 0, 256);
        const size_t at = (size_t) to60dB / 2; // amplitude = level^2 falls 60 dB when the level falls 30 dB
        EXPECT_NEAR (dB (peak (after.left, at, at + 256) / atStart), -60.0, 3.0) << rate;
        // The level reaches 1e-4 after ln(1e4)/rate samples (1.38 s); the effect chain, all off, keeps nothing alive.
        EXPECT_EQ (peak (after.left, (size_t) (1.45 * rate)), 0.0) << rate;
        EXPECT_TRUE (inst->isSilent()) << rate;
    }
}

TEST (RurInstrument, SameSoundForAnyBlockSplit)
{
    // One voice and one copy draw their phase jitter in sample order, so any split gives the
    // same samples. Unison copies and further voices draw it copy by copy within each engine
    // block, so there only the sound (its level) is the same.
    auto patch = rurPlainPatch();
    patch[13] = 0.6f;
    patch[12] = 0.6f;
    patch[28] = 0.6f; // LFO 1 onto the cutoff
    patch[4] = 0.3f;
    auto rich = patch;
    rich[41] = 0.2f; // unison 4
    rich[42] = 0.5f;
    rich[43] = 0.7f;
    rich[45] = 0.3f; // noise
    const auto render = [] (const std::map<int, float>& p, int block, bool chord) {
        auto inst = rurPlaying (rurChannel (p, "Saw"));
        inst->noteOn (60, 0.8f);
        if (chord)
            inst->noteOn (64, 0.6f);
        auto a = renderBlocks (*inst, 20000, block);
        inst->noteOff (60);
        inst->noteOff (64);
        auto b = renderBlocks (*inst, 20000, block);
        a.left.insert (a.left.end(), b.left.begin(), b.left.end());
        return a.left;
    };
    const auto reference = render (patch, 512, false);
    const auto richReference = render (rich, 512, true);
    ASSERT_GT (rms (reference), 0.01);
    for (int block : { 64, 256, 1000 })
    {
        const auto out = render (patch, block, false);
        double worst = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[i] - reference[i]));
        EXPECT_LT (worst, 1.0e-6) << block;
        const auto richOut = render (rich, block, true);
        EXPECT_NEAR (dB (rms (richOut, 2000, 20000) / rms (richReference, 2000, 20000)), 0.0, 0.3) << block;
        EXPECT_LT (peak (richOut, 36000), 1.0e-6) << block;
    }
}

TEST (RurInstrument, UnisonSpreadsCopiesAcrossTheField)
{
    auto patch = rurPlainPatch();
    patch[41] = 2.0f / 15.0f; // unison 3: copy 0 centred, copies 1 and 2 to the left and right
    patch[43] = 1.0f;
    auto inst = rurPlaying (rurChannel (patch));
    inst->noteOn (69, 0.8f);
    const auto out = renderBlocks (*inst, 22050);
    // Copy 1 goes fully left and copy 2 fully right, so the sides stay level with one another.
    EXPECT_NEAR (dB (rms (out.left, 4410) / rms (out.right, 4410)), 0.0, 0.5);
    patch[41] = 1.0f / 15.0f; // unison 2: copy 0 right (+1), copy 1 left
    patch[42] = 0.0f;
    auto two = rurPlaying (rurChannel (patch));
    two->noteOn (69, 0.8f);
    const auto out2 = renderBlocks (*two, 22050);
    EXPECT_NEAR (rms (out2.left, 4410), rms (out2.right, 4410), rms (out2.left, 4410) * 0.2);
}

TEST (RurInstrument, PlaysWithoutAllocating)
{
    auto patch = rurPlainPatch();
    for (int u = 0; u < 10; ++u)
        patch[147 + u] = 1.0f; // every effect on
    patch[206] = 1.0f;
    patch[41] = 1.0f;
    auto inst = rurPlaying (rurChannel (patch, "Saw"));
    std::vector<float> l (1024), r (1024);
    inst->render (l.data(), r.data(), 512, 0.7f, 0.7f);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 3; ++round)
    {
        inst->setNextNote (0.2f, 10.0f, false);
        inst->noteOn (60 + round, 0.8f);
        inst->setTransportPosition (960.0 * round);
        for (int b = 0; b < 20; ++b)
            inst->render (l.data(), r.data(), 256 + 30 * b, 0.7f, 0.6f);
        inst->setPitch (100.0f, 5.0f);
        inst->slideTo (67, 0.0f, 2000.0f);
        inst->setParameter (12, 0.4f);
        inst->noteOff (60 + round);
        for (int b = 0; b < 20; ++b)
            inst->render (l.data(), r.data(), 64, 0.7f, 0.7f);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (RurInstrument, ConfigureChangesAreHeardWithoutRestart)
{
    auto inst = rurPlaying (rurChannel (rurPlainPatch()));
    inst->noteOn (69, 0.8f);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*inst, 8820).left, 44100.0, 2205), 440.0, 1.0);
    auto up = rurPlainPatch();
    up[44] = 0.75f;
    inst->configure (rurChannel (up), 120.0);
    renderBlocks (*inst, 1024);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*inst, 8820).left, 44100.0, 2205), 880.0, 2.0);
    // The same state again keeps what the render thread has.
    inst->setParameter (44, 0.5f);
    inst->configure (rurChannel (up), 130.0);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*inst, 8820).left, 44100.0, 2205), 440.0, 1.0);
    // A damaged state silences it.
    ChannelDef broken = rurChannel (up);
    broken.pluginState.resize (100);
    inst->configure (broken, 120.0);
    renderBlocks (*inst, 1024);
    inst->noteOn (69, 0.8f);
    EXPECT_LT (peak (renderBlocks (*inst, 8820).left), 1.0e-9);
}

TEST (RurInstrument, ParametersAreClampedAndCheckedAtOnce)
{
    auto inst = rurPlaying (rurChannel (rurPlainPatch()));
    renderBlocks (*inst, 64);
    inst->setParameter (3, 2.0f);
    EXPECT_EQ (inst->getParameter (3), 1.0f);
    inst->setParameter (3, std::nanf (""));
    EXPECT_EQ (inst->getParameter (3), 1.0f);
    inst->setParameter (212, 0.5f);
    EXPECT_EQ (inst->getParameter (212), -1.0f);
}

TEST (RurInstrument, PitchFollowsSetPitchAndSlides)
{
    auto inst = rurPlaying (rurChannel (rurPlainPatch()));
    inst->setPitch (0.0f, 0.0f);
    inst->noteOn (69, 0.8f);
    renderBlocks (*inst, 2048);
    inst->setPitch (0.0f, 1200.0f);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*inst, 8820).left, 44100.0, 1024), 880.0, 2.0);
    inst->slideTo (57, 0.0f, 4410.0f); // held keys glide to the key's own pitch: the bend is taken out
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*inst, 17640).left, 44100.0, 8820), 220.0, 0.5);
}

TEST (RurEffects, DelayEchoesAfterOneBeat)
{
    auto patch = rurPlainPatch();
    patch[7] = 0.0f;        // short release
    patch[147 + 6] = 1.0f;  // delay on
    patch[117 + 6] = 0.7f;  // feedback and send 0.49
    patch[127 + 6] = 0.5f;  // smoothing 1, no DC loss
    patch[137 + 6] = 5.0f / 9.0f + 0.01f; // one beat
    auto inst = rurPlaying (rurChannel (patch), 44100.0, 120.0);
    inst->noteOn (69, 0.8f);
    const auto burst = renderBlocks (*inst, 2205);
    inst->noteOff (69);
    const auto rest = renderBlocks (*inst, 44100);
    // The dry note is gone by 0.1 s; its echo returns half a second after it started.
    size_t first = 0;
    for (size_t i = 4410; i < rest.left.size() && first == 0; ++i)
        if (std::abs (rest.left[i]) > 0.01f)
            first = i;
    EXPECT_NEAR ((double) (first + 2205) / 44100.0, 0.5, 0.01);
    EXPECT_FALSE (inst->isSilent());
}

TEST (RurEffects, PlateTailGrowsWithItsAmountAndEnds)
{
    const auto tail = [] (float amount) {
        auto patch = rurPlainPatch();
        patch[7] = 0.0f;
        patch[147 + 7] = 1.0f; // the plate
        patch[117 + 7] = amount;
        patch[127 + 7] = 0.5f;
        auto inst = rurPlaying (rurChannel (patch, "Saw"), 48000.0);
        inst->noteOn (57, 0.8f);
        renderBlocks (*inst, 4800);
        inst->noteOff (57);
        auto out = renderBlocks (*inst, 48000 * 6);
        EXPECT_EQ (inst->isSilent(), amount < 0.5f) << amount; // the long plate rings for 11 s
        return out.left;
    };
    const auto shortTail = tail (0.3f), longTail = tail (0.9f);
    // Decay time 0.1 s at 0.3 against 10.9 s at 0.9: the long one still rings after half a second.
    EXPECT_GT (rms (longTail, 24000, 48000), 10.0 * rms (shortTail, 24000, 48000));
    EXPECT_GT (rms (longTail, 24000, 48000), 1.0e-3);
    EXPECT_LT (rms (longTail, 48000 * 5), rms (longTail, 24000, 48000));
}

TEST (RurEffects, TransparentSettingsLeaveTheSoundAlone)
{
    const auto render = [] (std::map<int, float> extra) {
        auto patch = rurPlainPatch();
        for (auto [k, v] : extra)
            patch[k] = v;
        auto inst = rurPlaying (rurChannel (patch, "Saw"));
        inst->noteOn (57, 0.8f);
        return renderBlocks (*inst, 22050).left;
    };
    const auto dry = render ({});
    const std::pair<const char*, std::map<int, float>> cases[] = {
        { "pump with full second control", { { 147 + 9, 1.0f }, { 127 + 9, 1.0f } } },
        { "equaliser at mid gains", { { 206, 1.0f }, { 207, 0.5f }, { 208, 0.5f }, { 209, 0.5f }, { 210, 0.5f }, { 211, 0.5f } } },
    };
    for (const auto& [what, extra] : cases)
    {
        const auto wet = render (extra);
        double worst = 0.0;
        for (size_t i = 2205; i < dry.size(); ++i)
            worst = std::max (worst, (double) std::abs (wet[i] - dry[i]));
        EXPECT_LT (worst, 2.0e-3 * peak (dry)) << what;
    }
    // The pump without its second control ducks at the start of each cycle.
    // At 120 BPM a cycle of one beat lasts 22050 samples: ducked in its first fifth, open at its middle.
    const auto pumped = render ({ { 147 + 9, 1.0f }, { 137 + 9, 5.0f / 9.0f + 0.01f } });
    EXPECT_LT (rms (pumped, 2205, 4410), rms (dry, 2205, 4410) * 0.05);
    EXPECT_NEAR (rms (pumped, 9000, 13000), rms (dry, 9000, 13000), rms (dry, 9000, 13000) * 0.05);
}

TEST (RurEffects, UnitsFadeRatherThanCut)
{
    auto patch = rurPlainPatch();
    patch[147 + 4] = 1.0f; // the low-pass unit, closed down
    patch[117 + 4] = 0.0f;
    patch[177 + 4] = 0.5f; // no LFO depth
    auto inst = rurPlaying (rurChannel (patch, "Saw"));
    inst->noteOn (69, 0.8f);
    const auto closed = renderBlocks (*inst, 8820);
    inst->setParameter (147 + 4, 0.0f);
    const auto opening = renderBlocks (*inst, 8820, 64);
    // The wet part leaves over about 100 samples: not at once, and done within a few hundred.
    const double open = rms (opening.left, 2000);
    EXPECT_LT (rms (closed.left, 8000), 0.001 * open);
    EXPECT_LT (rms (opening.left, 0, 8), 0.15 * open);
    EXPECT_GT (rms (opening.left, 0, 200), 0.3 * open);
    EXPECT_LT (rms (opening.left, 0, 200), 0.9 * open);
    EXPECT_NEAR (rms (opening.left, 600, 2000), open, 0.02 * open);
}
} // namespace
} // namespace kelv
