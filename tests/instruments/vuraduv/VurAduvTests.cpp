// VurAduv: the engine-file loader, the DR state reader and the bass voice, measured on renders of
// the synthetic engine files.
#include "instruments/GeneratorCreators.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "instruments/RenderState.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"
#include "tests/instruments/vuraduv/VurAduvFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
namespace
{
using namespace test;

std::unique_ptr<Instrument> vurAduvPlaying (double rate, const ChannelDef& channel = vurAduvChannel())
{
    auto inst = createVurAduvInstrument();
    inst->prepare (rate);
    inst->configure (channel, 120.0);
    return inst;
}

std::vector<float> playNote (Instrument& inst, int key, int n, int blockSize = 256, int releaseAt = -1)
{
    inst.noteOn (key, 0.8f);
    std::vector<float> out ((size_t) n), right ((size_t) n);
    for (int pos = 0; pos < n;)
    {
        if (pos == releaseAt)
            inst.noteOff (key);
        const int len = std::min ({ blockSize, n - pos, releaseAt > pos ? releaseAt - pos : n });
        inst.render (out.data() + pos, right.data() + pos, len, 1.0f, 1.0f);
        pos += len;
    }
    return out;
}

DrEngineDigests acceptedDigests() { return vurAduvEngineDigests().get(); }

TEST (VurAduvData, ReadsTheSixZonesOfTheEngineFile)
{
    const auto& files = VurAduvEngineFiles::get();
    const auto data = loadVurAduvData (files.path);
    ASSERT_NE (data, nullptr);
    const std::int32_t roots[6] = { 1100, 1600, 2300, 2800, 3500, 4000 };
    for (int z = 0; z < 6; ++z)
    {
        const auto& zone = data->zones[(size_t) z];
        EXPECT_EQ (zone.root, roots[z]);
        ASSERT_EQ (zone.attack.size(), 2008u);
        EXPECT_EQ (zone.attackEnd, 1999.0);
        // The guard values repeat the ends; samples are halved and scaled to +-1.
        EXPECT_EQ (zone.attack[0], zone.attack[4]);
        EXPECT_EQ (zone.attack[2007], zone.attack[2003]);
        const double second = -20000.0 * std::sin (2.0 * M_PI * vurAduvHz (roots[z]) / 16000.0);
        EXPECT_NEAR (zone.attack[5], std::round (second) / 32768.0 * 0.5, 1e-6);
        // One negated sine period at 16384 points, wrapped at both ends.
        ASSERT_EQ (zone.cycle.size(), 16392u);
        for (int k : { 0, 1000, 4096, 9000, 12288 })
            EXPECT_NEAR (zone.cycle[4 + (size_t) k], -20000.0 / 32768.0 * 0.5 * std::sin (2.0 * M_PI * k / 16384.0), 2e-4) << k;
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (zone.cycle[(size_t) k], zone.cycle[16384 + (size_t) k]);
            EXPECT_EQ (zone.cycle[16388 + (size_t) k], zone.cycle[4 + (size_t) k]);
        }
    }
    // The attenuations are in decibels.
    const auto quieter = loadVurAduvData (files.quieterPath);
    ASSERT_NE (quieter, nullptr);
    EXPECT_NEAR (quieter->zones[2].cycle[4100] / data->zones[2].cycle[4100], std::pow (10.0, -12.0 / 20.0), 1e-5);
    EXPECT_NEAR (quieter->zones[2].attack[300] / data->zones[2].attack[300], std::pow (10.0, -12.0 / 20.0), 1e-5);
    EXPECT_TRUE (vurAduvDataAvailable (files.path));
}

TEST (VurAduvData, RefusesFilesThatFailAnyCheck)
{
    const auto& files = VurAduvEngineFiles::get();
    const auto bytes = vurAduvEngineBytes();
    const auto ownDigest = [] (const std::vector<char>& b) { return DrEngineDigests { vendorFileDigest (b), "" }; };
    EXPECT_NE (vurAduvDataFromBytes (bytes, ownDigest (bytes)), nullptr);
    EXPECT_EQ (vurAduvDataFromBytes (bytes, {}), nullptr) << "no known digest";
    auto other = bytes;
    other[0x500] = 1;
    EXPECT_EQ (vurAduvDataFromBytes (other, acceptedDigests()), nullptr) << "another release";

    VurAduvFileLayout wrongRoot;
    wrongRoot.roots[3] = 2900;
    VurAduvFileLayout broken;
    broken.brokenZone = 4;
    for (const auto& layout : { wrongRoot, broken })
    {
        const auto b = vurAduvEngineBytes (layout);
        EXPECT_EQ (vurAduvDataFromBytes (b, ownDigest (b)), nullptr);
    }
    // A block reaching past the end of the file.
    auto cut = bytes;
    cut.resize (cut.size() - 100);
    EXPECT_EQ (vurAduvDataFromBytes (cut, ownDigest (cut)), nullptr);
    std::vector<char> small (4095, 0);
    EXPECT_EQ (vurAduvDataFromBytes (small, ownDigest (small)), nullptr);

    EXPECT_FALSE (vurAduvDataAvailable (""));
    EXPECT_FALSE (vurAduvDataAvailable (files.path + ".missing"));
    // A path written with backslashes still opens.
    auto backslashed = files.path;
    std::replace (backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_TRUE (vurAduvDataAvailable (backslashed));
}

TEST (VurAduvData, RandomAndDamagedFilesNeverCrashTheLoader)
{
    std::mt19937 rng (7);
    const auto bytes = vurAduvEngineBytes ({ 300, 64 });
    for (int round = 0; round < 120; ++round)
    {
        auto b = bytes;
        switch (round % 3)
        {
            case 0: // damaged tables and headers
                for (int k = 0; k < 8; ++k)
                {
                    const size_t at = round % 2 == 0 ? 0xCB920 + rng() % 0x160 : rng() % 0x200;
                    b[at] = (char) rng();
                }
                break;
            case 1: // truncated
                b.resize (rng() % b.size());
                break;
            default: // random bytes with a plausible header
                for (auto& c : b)
                    c = (char) rng();
                std::memcpy (b.data() + 60, "\x80\0\0\0", 4);
                std::memcpy (b.data() + 0x80, "PE\0\0", 4);
                b.resize (4096 + rng() % 0x10000);
                break;
        }
        const auto data = vurAduvDataFromBytes (b, { vendorFileDigest (b), "" });
        if (data != nullptr)
            for (const auto& zone : data->zones)
                EXPECT_EQ (zone.cycle.size(), 16392u);
    }
}

TEST (VurAduvData, StateGivesTheThreeKnobs)
{
    const auto state = [] (std::vector<std::int32_t> words) {
        std::vector<std::uint8_t> b (4 * words.size());
        std::memcpy (b.data(), words.data(), b.size());
        return b;
    };
    EXPECT_EQ (readVurAduvState (state ({ 1, 100, 70000, -5 })), (std::vector<float> { 100.0f, 65535.0f, 0.0f }));
    EXPECT_FALSE (readVurAduvState (state ({ 2, 1, 2, 3 })).has_value());
    EXPECT_FALSE (readVurAduvState (state ({ 1, 1, 2 })).has_value());
    std::mt19937 rng (3);
    for (int i = 0; i < 200; ++i)
    {
        std::vector<std::uint8_t> b (rng() % 40);
        for (auto& x : b)
            x = (std::uint8_t) rng();
        if (b.size() >= 4)
            b[0] = 1, b[1] = b[2] = b[3] = 0;
        const auto knobs = readVurAduvState (b);
        EXPECT_EQ (knobs.has_value(), b.size() >= 16);
        if (knobs)
            for (float k : *knobs)
                EXPECT_TRUE (k >= 0.0f && k <= 65535.0f);
    }
}

struct VurAduvRates : ::testing::TestWithParam<double>
{
};

TEST_P (VurAduvRates, NotesPlayTwoOctavesBelowTheirKeyAndEndByThemselves)
{
    const double rate = GetParam();
    for (int key : { 48, 60, 67, 84 })
    {
        auto inst = vurAduvPlaying (rate);
        const int n = (int) (rate * 1.2);
        const auto out = playNote (*inst, key, n);
        EXPECT_EQ (out[0], 0.0f) << "the first sample comes from level 0";
        const double want = vurAduvHz ((key - 36) * 100.0);
        const auto from = (size_t) (rate * 0.1), to = (size_t) (rate * 0.4);
        EXPECT_NEAR (zeroCrossingHz (out, rate, from, to), want, want * 0.005) << key << " at " << rate;
        EXPECT_GT (rms (out, from, to), 0.01);
        // Stage 2 falls over 16 attack lengths (2 s of the 16 kHz attack), then a 1/55 s release.
        const double ends = rate / (4.0886817 * std::exp2 ((key - 36) / 12.0)) + 16.0 * 2000.0 * rate / 44100.0 + rate / 55.0;
        EXPECT_LT ((double) silentFrom (out, 1e-4f), ends + 600.0);
        EXPECT_GT ((double) silentFrom (out, 1e-4f), ends * 0.8);
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST_P (VurAduvRates, NoteOffReleasesWithinAFiftyFifthOfASecond)
{
    const double rate = GetParam();
    auto inst = vurAduvPlaying (rate);
    const int off = (int) (rate * 0.2);
    const auto out = playNote (*inst, 60, (int) (rate * 0.5), 64, off);
    EXPECT_GT (rms (out, (size_t) off - 2000, (size_t) off), 0.01);
    EXPECT_LT ((double) silentFrom (out, 1e-4f), off + rate / 55.0 + 200.0);
    EXPECT_TRUE (inst->isSilent());

    // A note-off for another key does nothing.
    auto held = vurAduvPlaying (rate), reference = vurAduvPlaying (rate);
    playNote (*held, 60, off, 64);
    playNote (*reference, 60, off, 64);
    held->noteOff (61);
    EXPECT_EQ (renderBlocks (*held, 2000).left, renderBlocks (*reference, 2000).left);
}

TEST_P (VurAduvRates, BlockSplitsGiveTheSameSamples)
{
    const double rate = GetParam();
    std::vector<std::vector<float>> outs;
    for (int blockSize : { 64, 256, 1000 })
    {
        auto inst = vurAduvPlaying (rate, vurAduvChannel (60000.0f, 20000.0f, 50000.0f));
        outs.push_back (playNote (*inst, 55, (int) (rate * 0.6), blockSize, (int) (rate * 0.3)));
    }
    // Identical while the envelope runs; the voice stops at the end of the chunk in which its
    // release ended, so only the filters' last faint tail depends on where chunks fall.
    const auto envelopeEnd = (size_t) (rate * 0.3 + rate / 55.0);
    for (size_t k : { 1u, 2u })
    {
        ASSERT_EQ (outs[0].size(), outs[k].size());
        EXPECT_TRUE (std::equal (outs[0].begin(), outs[0].begin() + (std::ptrdiff_t) envelopeEnd, outs[k].begin()));
        double worst = 0.0;
        for (size_t i = envelopeEnd; i < outs[0].size(); ++i)
            worst = std::max (worst, (double) std::abs (outs[0][i] - outs[k][i]));
        EXPECT_LT (worst, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, VurAduvRates, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (VurAduvInstrument, VelocityDoesNotChangeTheSound)
{
    auto a = vurAduvPlaying (48000.0), b = vurAduvPlaying (48000.0);
    a->noteOn (60, 0.1f);
    b->noteOn (60, 1.0f);
    const auto x = renderBlocks (*a, 20000), y = renderBlocks (*b, 20000);
    EXPECT_EQ (x.left, y.left);
}

TEST (VurAduvInstrument, KnobsShapeTheBandsAndSwitchThemOff)
{
    constexpr double rate = 48000.0;
    const auto level = [&] (float bass, float mid, float treble, int key) {
        auto inst = vurAduvPlaying (rate, vurAduvChannel (bass, mid, treble));
        const auto out = playNote (*inst, key, 20000);
        return 20.0 * std::log10 (rms (out, 4000, 20000) + 1e-12);
    };
    // Every band off (all knobs below 0.1): silence.
    EXPECT_LT (level (6000.0f, 6000.0f, 6000.0f, 60), -150.0);
    // A low note lives in the low band: Bass moves it, Treble hardly.
    EXPECT_GT (level (65535.0f, 6554.0f, 6554.0f, 48) - level (20000.0f, 6554.0f, 6554.0f, 48), 5.0);
    EXPECT_LT (std::abs (level (65535.0f, 6554.0f, 65535.0f, 48) - level (65535.0f, 6554.0f, 6554.0f, 48)), 3.0);
    // A high note lives in the upper bands: Treble raises it.
    EXPECT_GT (level (6554.0f, 6554.0f, 65535.0f, 96) - level (6554.0f, 6554.0f, 20000.0f, 96), 3.0);
}

TEST (VurAduvInstrument, PitchesClampAtBothEndsOfTheRange)
{
    constexpr double rate = 44100.0;
    auto high = vurAduvPlaying (rate), top = vurAduvPlaying (rate), low = vurAduvPlaying (rate), bottom = vurAduvPlaying (rate);
    EXPECT_EQ (playNote (*high, 140, 8000), playNote (*top, 132, 8000));
    EXPECT_EQ (playNote (*low, 20, 8000), playNote (*bottom, 36, 8000));
}

TEST (VurAduvInstrument, ChannelPitchBendsAndSlidesMoveTheNote)
{
    constexpr double rate = 48000.0;
    const double c4 = vurAduvHz (2400.0);
    auto measure = [&] (Instrument& inst, size_t from, size_t to) {
        const auto out = renderBlocks (inst, (int) to);
        return zeroCrossingHz (out.left, rate, from, to);
    };
    auto transposed = vurAduvPlaying (rate, [] {
        auto c = vurAduvChannel();
        c.samplerSettings.pitch = 12.0f;
        return c;
    }());
    transposed->noteOn (60, 0.8f);
    EXPECT_NEAR (measure (*transposed, 4800, 19200), 2.0 * c4, 2.0 * c4 * 0.005);

    auto bent = vurAduvPlaying (rate);
    bent->setPitch (0.0f, 0.0f);
    bent->noteOn (60, 0.8f);
    renderBlocks (*bent, 4800);
    bent->setPitch (0.0f, 700.0f);
    EXPECT_NEAR (measure (*bent, 2400, 14400), c4 * std::exp2 (7.0 / 12.0), c4 * 0.01);

    auto slid = vurAduvPlaying (rate);
    slid->noteOn (60, 0.8f);
    renderBlocks (*slid, 4800);
    slid->slideTo (72, 0.0f, 2400.0f);
    EXPECT_NEAR (measure (*slid, 4800, 16800), 2.0 * c4, 2.0 * c4 * 0.01);

    // The rack's portamento: the note starts a fifth lower and glides up to its own pitch.
    auto glided = vurAduvPlaying (rate);
    glided->setNextNote (0.0f, -700.0f, true);
    auto& context = threadRenderContext();
    context.glideCents = -700.0f;
    context.glideSamples = 24000.0f;
    context.glideTaken = 0;
    glided->noteOn (60, 0.8f);
    EXPECT_EQ (context.glideTaken, 1);
    context = {};
    const auto out = renderBlocks (*glided, 34000);
    const double early = zeroCrossingHz (out.left, rate, 0, 4800);
    EXPECT_GT (early, c4 * std::exp2 (-8.0 / 12.0));
    EXPECT_LT (early, c4 * std::exp2 (-5.0 / 12.0));
    EXPECT_NEAR (zeroCrossingHz (out.left, rate, 26000, 34000), c4, c4 * 0.01);
}

TEST (VurAduvInstrument, SilentWithoutItsEngineFileAndKeepsASoundThatLoaded)
{
    auto missing = vurAduvPlaying (48000.0, [] {
        ChannelDef c;
        c.sample = "/nowhere/VurAduv_Eng_x64.dll";
        return c;
    }());
    missing->noteOn (60, 1.0f);
    EXPECT_TRUE (missing->isSilent());
    EXPECT_EQ (peak (renderBlocks (*missing, 4000).left), 0.0);

    // A new path that fails keeps the old sound; a new path that loads changes it.
    const auto& files = VurAduvEngineFiles::get();
    auto inst = vurAduvPlaying (48000.0);
    const double loud = rms (playNote (*inst, 60, 12000), 2000, 12000);
    auto bad = vurAduvChannel();
    bad.sample = files.path + ".gone";
    inst->configure (bad, 120.0);
    EXPECT_NEAR (rms (playNote (*inst, 60, 12000), 2000, 12000), loud, loud * 1e-4);
    auto quieter = vurAduvChannel();
    quieter.sample = files.quieterPath;
    inst->configure (quieter, 120.0);
    EXPECT_NEAR (20.0 * std::log10 (rms (playNote (*inst, 60, 12000), 2000, 12000) / loud), -12.0, 1.5);
}

TEST (VurAduvInstrument, TheSamePathIsNotReadAgain)
{
    const auto& files = VurAduvEngineFiles::get();
    VurAduvFileLayout quieterLayout;
    quieterLayout.attackDb = quieterLayout.cycleDb = 12.0f;
    const auto path = files.write ("Changing/VurAduv_Eng_x64.dll", vurAduvEngineBytes());
    auto channel = vurAduvChannel();
    channel.sample = path;
    auto inst = vurAduvPlaying (48000.0, channel);
    const double loud = rms (playNote (*inst, 60, 12000), 2000, 12000);
    // The file changes under the same path: a configure with the same settings keeps what it has.
    files.write ("Changing/VurAduv_Eng_x64.dll", vurAduvEngineBytes (quieterLayout));
    inst->configure (channel, 120.0);
    EXPECT_NEAR (rms (playNote (*inst, 60, 12000), 2000, 12000), loud, loud * 1e-4);
    // Another path and back again: now it reads the file as it is.
    inst->configure (vurAduvChannel(), 120.0);
    playNote (*inst, 60, 256);
    inst->configure (channel, 120.0);
    EXPECT_NEAR (20.0 * std::log10 (rms (playNote (*inst, 60, 12000), 2000, 12000) / loud), -12.0, 1.5);
}

TEST (VurAduvInstrument, PlaysWithoutAllocatingWhileSettingsArrive)
{
    auto inst = vurAduvPlaying (48000.0);
    const auto& files = VurAduvEngineFiles::get();
    const auto allocations = allocationsWhilePlayingRounds (*inst, 0, 0.5f, [&] (int round) {
        auto c = vurAduvChannel (10000.0f * (float) round, 40000.0f, 60000.0f);
        if (round == 2)
            c.sample = files.quieterPath;
        inst->configure (c, 120.0);
    });
    EXPECT_EQ (allocations, 0);
}

TEST (VurAduvInstrument, KnobChangesWhilePlayingAreHeard)
{
    constexpr double rate = 48000.0;
    auto inst = vurAduvPlaying (rate, vurAduvChannel (65535.0f, 65535.0f, 65535.0f));
    inst->noteOn (48, 0.8f);
    const auto before = renderBlocks (*inst, 9600, 128);
    inst->configure (vurAduvChannel (6554.0f, 6554.0f, 6554.0f), 120.0);
    const auto after = renderBlocks (*inst, 9600, 128);
    EXPECT_LT (rms (after.left, 4800, 9600), rms (before.left, 4800, 9600) * 0.5);

    // Tiny host blocks follow the knobs too.
    auto small = vurAduvPlaying (rate, vurAduvChannel (65535.0f, 65535.0f, 65535.0f));
    small->noteOn (48, 0.8f);
    renderBlocks (*small, 9600, 8);
    small->configure (vurAduvChannel (6554.0f, 6554.0f, 6554.0f), 120.0);
    const auto quiet = renderBlocks (*small, 9600, 8);
    EXPECT_LT (rms (quiet.left, 4800, 9600), rms (before.left, 4800, 9600) * 0.5);
}

TEST (VurAduvInstrument, ConfigureFromAnotherThreadWhileRendering)
{
    auto inst = vurAduvPlaying (48000.0);
    auto other = vurAduvChannel (1000.0f, 65535.0f, 30000.0f);
    other.sample = VurAduvEngineFiles::get().quieterPath;
    hammerConfigure (*inst, { vurAduvChannel(), other, vurAduvChannel (65535.0f, 0.0f, 0.0f) });
}

TEST (VurAduvInstrument, TheFactoryMakesItForItsKind)
{
    auto inst = createInstrument (InstrumentKind::vuraduv, nullptr);
    ASSERT_NE (inst, nullptr);
    inst->prepare (48000.0);
    inst->configure (vurAduvChannel(), 120.0);
    EXPECT_TRUE (inst->supportsSlide());
    inst->noteOn (60, 0.8f);
    EXPECT_FALSE (inst->isSilent());
    EXPECT_GT (rms (renderBlocks (*inst, 9600).left), 0.01);
    inst->allNotesOff();
    EXPECT_TRUE (inst->isSilent());
}
} // namespace
} // namespace kelv
