// ZiruRedid Live: key slots, the DR state, parameter ranges, note values, the engine file's wave
// data, and the percussion voices measured on renders.
#include "instruments/GeneratorCreators.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "presets/banks/DrumControls.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"
#include "tests/instruments/ziruredid/ZiruRedidFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
namespace
{
using namespace test;

std::unique_ptr<Instrument> ziruRedidPlaying (double rate, const ChannelDef& channel = ziruRedidChannel())
{
    auto inst = createZiruRedidInstrument();
    inst->prepare (rate);
    inst->configure (channel, 120.0);
    return inst;
}

double db (double x) { return 20.0 * std::log10 (x + 1e-12); }

TEST (ZiruRedidPatches, KeysMapToSlots)
{
    const std::pair<int, int> cases[] = { { 47, 71 }, { 48, 0 }, { 71, 23 }, { 72, 72 }, { 119, 119 }, { 120, -1 }, { 0, 24 } };
    for (auto [key, slot] : cases)
        EXPECT_EQ (ziruRedidSlotOf (key), slot) << key;
}

TEST (ZiruRedidPatches, StateReadsIntoModelValues)
{
    std::vector<std::int32_t> values ((size_t) ziruRedidBlockSize, 7);
    values[36] = -1;
    values[38 + 36] = -1;
    for (int version : { 2, 3, 4 })
    {
        const auto read = readZiruRedidState (ziruRedidState (version, values, 200));
        ASSERT_TRUE (read.has_value()) << version;
        ASSERT_EQ (read->size(), 4562u);
        EXPECT_EQ ((*read)[0], 7.0f);
        // Older versions read an unset Send to as 0; version 4 keeps -1.
        EXPECT_EQ ((*read)[36], version == 4 ? -1.0f : 0.0f);
        EXPECT_EQ ((*read)[38 + 36], version == 4 ? -1.0f : 0.0f);
        EXPECT_EQ ((*read)[4560], 131.0f);
        EXPECT_EQ ((*read)[4561], (float) version);
    }
    EXPECT_FALSE (readZiruRedidState (ziruRedidState (1, values)).has_value());
    EXPECT_FALSE (readZiruRedidState (ziruRedidState (5, values)).has_value());
    auto cut = ziruRedidState (4, values);
    cut.pop_back();
    EXPECT_FALSE (readZiruRedidState (cut).has_value());
}

TEST (ZiruRedidPatches, RandomAndTruncatedStatesAreRefused)
{
    std::mt19937 rng (11);
    const auto good = ziruRedidState (3, std::vector<std::int32_t> ((size_t) ziruRedidBlockSize, 1));
    for (int round = 0; round < 400; ++round)
    {
        auto b = good;
        if (round % 2 == 0)
            b.resize (rng() % (b.size() + 1));
        else
            for (int k = 0; k < 6; ++k)
                b[8 + rng() % 900] = (std::uint8_t) rng(); // name lengths that run anywhere
        const auto read = readZiruRedidState (b);
        if (read)
            EXPECT_EQ (read->size(), 4562u);
    }
    for (int round = 0; round < 200; ++round)
    {
        std::vector<std::uint8_t> b (rng() % 20000);
        for (auto& x : b)
            x = (std::uint8_t) rng();
        if (b.size() >= 4)
            b[0] = 2, b[1] = b[2] = b[3] = 0;
        const auto read = readZiruRedidState (b);
        if (read)
            EXPECT_EQ (read->size(), 4562u);
    }
}

TEST (ZiruRedidPatches, ParametersSetWholeValuesInTheirRanges)
{
    struct Case
    {
        int index;
        float value;
        bool sets;
        std::int32_t expected;
    };
    const Case cases[] = {
        { 15, 0.0f, true, -1 },        { 15, 1.0f, true, 17 },        { 38 * 5 + 1, 0.5f, true, 0 }, { 1, 0.0f, true, -64 },
        { 4, 0.5005f, true, 501 },     { 0, 2.0f, true, 128 },        { 24, 0.5f, true, 3 },         { 34, 0.5f, false, 0 },
        { 36, 0.5f, false, 0 },        { 4560, 0.5f, false, 0 },      { -1, 0.5f, false, 0 },        { 3, NAN, false, 0 },
    };
    for (const auto& c : cases)
    {
        std::int32_t v = 0;
        EXPECT_EQ (ziruRedidParameterValue (c.index, c.value, v), c.sets) << c.index;
        if (c.sets)
            EXPECT_EQ (v, c.expected) << c.index;
    }
}

TEST (ZiruRedidPatches, NoteValuesMorphTowardsTheNamedKey)
{
    std::vector<std::int32_t> block ((size_t) ziruRedidBlockSize, 0);
    auto* p = block.data() + 38 * ziruRedidSlotOf (60);
    auto* q = block.data() + 38 * ziruRedidSlotOf (62);
    for (int i = 2; i <= 33; ++i)
        q[i] = 100;
    p[15] = -1;
    q[15] = 5;
    p[24] = 2;
    std::array<std::int32_t, 35> n;
    const std::pair<int, std::int32_t> morphs[] = { { 0, 0 }, { 64, 50 }, { 128, 100 }, { 200, 100 } };
    for (auto [amount, expected] : morphs)
    {
        p[34] = 62;
        p[37] = amount;
        ASSERT_TRUE (ziruRedidNoteParams (block.data(), 60, n));
        EXPECT_EQ (n[0], 45000);
        EXPECT_EQ (n[4], expected) << amount;
        EXPECT_EQ (n[15], 128) << "waveform -1 plays none, never morphed";
        EXPECT_EQ (n[24], 2);
    }
    // Morph to its own key, to no key, or to a key without a slot: the patch as it is.
    for (int target : { 60, -1, 125 })
    {
        p[34] = target;
        p[37] = 128;
        ziruRedidNoteParams (block.data(), 60, n);
        EXPECT_EQ (n[4], 0) << target;
        EXPECT_EQ (n[24], 0) << target;
    }
    EXPECT_FALSE (ziruRedidNoteParams (block.data(), 120, n));
}

TEST (ZiruRedidPatches, ChannelValuesBecomeWholeNumbersInRange)
{
    std::vector<float> model ((size_t) ziruRedidBlockSize, 2.6f);
    model[4] = 1e9f;   // Osc1 freq far beyond its range
    model[1] = -90.4f; // Pan
    model[15] = NAN;
    model.resize (100); // the rest absent
    std::vector<std::int32_t> block ((size_t) ziruRedidBlockSize);
    ziruRedidBlockFromModel (model, block.data());
    EXPECT_EQ (block[0], 3);
    EXPECT_EQ (block[4], 1000);
    EXPECT_EQ (block[1], -64);
    EXPECT_EQ (block[15], -1);
    EXPECT_EQ (block[38 * 3 + 15], -1);
    EXPECT_EQ (block[38 * 3 + 34], -1);
    EXPECT_EQ (block[38 * 3 + 4], 0);
}

TEST (ZiruRedidData, ReadsTheWaveBlockOfTheEngineFile)
{
    const auto& file = ZiruRedidEngineFile::get();
    const auto data = loadZiruRedidData (file.path);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->samples.size(), (ziruRedidMinWaveBytes + 400) / 2);
    std::int32_t seed = 22222;
    for (size_t k = 0; k < 2312; ++k)
        seed += data->samples[127 * k];
    EXPECT_EQ (data->noiseSeed, seed);
    EXPECT_NE (data->noiseSeed, 22222);
    EXPECT_EQ (data->samples[(size_t) ziruRedidWaveforms[5].start + 25], 16000);
    EXPECT_TRUE (ziruRedidDataAvailable (file.path));
    EXPECT_FALSE (ziruRedidDataAvailable (""));
    EXPECT_FALSE (ziruRedidDataAvailable (file.path + ".missing"));

    const auto own = [] (const std::vector<char>& b) { return DrEngineDigests { vendorFileDigest (b), "" }; };
    ZiruRedidFileLayout otherName, otherId, small;
    otherName.typeName = "WAVEZ";
    otherId.id = 4004;
    small.waveBytes = ziruRedidMinWaveBytes - 2;
    for (const auto& layout : { otherName, otherId, small })
    {
        const auto b = ziruRedidEngineBytes (layout);
        EXPECT_EQ (ziruRedidDataFromBytes (b, own (b)), nullptr);
    }
    auto cut = ziruRedidEngineBytes();
    cut.resize (cut.size() - 100);
    EXPECT_EQ (ziruRedidDataFromBytes (cut, own (cut)), nullptr);
    ZiruRedidFileLayout other;
    other.marker = 9;
    EXPECT_EQ (ziruRedidDataFromBytes (ziruRedidEngineBytes (other), ziruRedidEngineDigests().get()), nullptr) << "another release";
}

TEST (ZiruRedidData, RandomAndDamagedFilesNeverCrashTheLoader)
{
    std::mt19937 rng (5);
    const auto bytes = ziruRedidEngineBytes();
    for (int round = 0; round < 150; ++round)
    {
        auto b = bytes;
        if (round % 3 == 0)
            b.resize (rng() % b.size());
        else
            for (int k = 0; k < 6; ++k)
                b[(round % 3 == 1 ? ziruRedidResources : 0) + rng() % 0x200] = (char) rng();
        const auto data = ziruRedidDataFromBytes (b, { vendorFileDigest (b), "" });
        if (data != nullptr)
            EXPECT_GE (data->samples.size(), ziruRedidMinWaveBytes / 2);
    }
}

struct ZiruRedidRates : ::testing::TestWithParam<double>
{
};

TEST_P (ZiruRedidRates, RingRingsAtItsFrequencyAndDecaysOnTime)
{
    const double rate = GetParam();
    auto inst = ziruRedidPlaying (rate);
    inst->noteOn (60, 0.78125f);
    const auto out = renderBlocks (*inst, (int) (rate * 0.2)).left;
    EXPECT_NEAR (zeroCrossingHz (out, rate, (size_t) (rate * 0.005), (size_t) (rate * 0.05)), 253.0, 253.0 * 0.003);
    // The envelope falls towards a little below zero and the voice ends where it crosses.
    const double d = std::exp (-7.0), r2 = 1.0 - std::exp (std::exp (6.91 - 9.21 * 50 * 0.007874) * std::log ((0.03 + d) / (d + 1.0)) / rate);
    const double crossing = std::log (d / (1.0 + d)) / std::log (1.0 - r2);
    EXPECT_GT (rms (out, (size_t) (crossing * 0.3), (size_t) (crossing * 0.4)), 0.02);
    EXPECT_LT ((double) silentFrom (out, 1e-5f), crossing + 1.0);
    EXPECT_GT ((double) silentFrom (out, 1e-5f), crossing * 0.8);
    EXPECT_TRUE (inst->isSilent());
    // Level falls as the envelope says (from 1 towards the small undershoot), over four periods.
    const auto window = (size_t) std::lround (4.0 * rate / 253.0);
    const auto envelopeRms = [&] (size_t from) {
        double sum = 0.0;
        for (size_t t = from; t < from + window; ++t)
            sum += std::pow (-d + (1.0 + d) * std::pow (1.0 - r2, (double) t), 2.0);
        return std::sqrt (sum / (double) window);
    };
    for (double at : { 0.2, 0.4, 0.6 })
    {
        const auto early = (size_t) (crossing * 0.05), late = (size_t) (crossing * at);
        EXPECT_NEAR (db (rms (out, early, early + window) / rms (out, late, late + window)), db (envelopeRms (early) / envelopeRms (late)), 0.5) << at;
    }
}

TEST_P (ZiruRedidRates, BlockSplitsGiveTheSameSamples)
{
    const double rate = GetParam();
    std::vector<std::vector<float>> outs;
    for (int block : { 64, 256, 1000 })
    {
        auto inst = ziruRedidPlaying (rate, ziruRedidChannel (ziruRedidModel (ziruRedidRingPatch(), { { 12, { { 13, 90 }, { 8, 60 }, { 4, 300 }, { 18, 3 }, { 19, 40 } } } })));
        inst->noteOn (60, 0.6f);
        outs.push_back (renderBlocks (*inst, (int) (rate * 0.3), block).left);
    }
    EXPECT_EQ (outs[0], outs[1]);
    EXPECT_EQ (outs[0], outs[2]);
}

INSTANTIATE_TEST_SUITE_P (Rates, ZiruRedidRates, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (ZiruRedidInstrument, VelocityMovesTheLevelByItsAmount)
{
    constexpr double rate = 48000.0;
    const auto level = [&] (float velocity, std::int32_t velToLevel) {
        auto patch = ziruRedidRingPatch();
        patch[28] = velToLevel;
        auto inst = ziruRedidPlaying (rate, ziruRedidChannel (ziruRedidModel (patch)));
        inst->noteOn (60, velocity);
        return db (rms (renderBlocks (*inst, 1200).left, 240, 1200));
    };
    // 0.78125 is the neutral velocity factor 1, velocity 0 gives -1: e^(1.5 * 2) apart.
    EXPECT_NEAR (level (0.78125f, 50) - level (0.0f, 50), 20.0 * 3.0 / std::log (10.0), 0.3);
    EXPECT_NEAR (level (0.78125f, 0) - level (0.0f, 0), 0.0, 0.01);
}

TEST (ZiruRedidInstrument, ChannelPitchAndPatchLevelAndPan)
{
    constexpr double rate = 44100.0;
    auto c = ziruRedidChannel();
    c.samplerSettings.pitch = 12.0f;
    auto up = ziruRedidPlaying (rate, c);
    up->noteOn (60, 0.78125f);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*up, 2205).left, rate, 200), 506.0, 506.0 * 0.003);

    // Pan -64 puts a note hard left; Level 64 is (11^0.5 - 1) / 10 of full.
    auto patch = ziruRedidRingPatch();
    patch[1] = -64;
    patch[0] = 64;
    auto left = ziruRedidPlaying (rate, ziruRedidChannel (ziruRedidModel (patch)));
    auto full = ziruRedidPlaying (rate);
    left->noteOn (60, 0.78125f);
    full->noteOn (60, 0.78125f);
    const auto a = renderBlocks (*left, 2000), b = renderBlocks (*full, 2000);
    EXPECT_LT (peak (a.right), 1e-6);
    EXPECT_NEAR (rms (a.left) / (rms (b.left) * std::sqrt (2.0)), (std::sqrt (11.0) - 1.0) / 10.0, 0.01);
}

TEST (ZiruRedidInstrument, VoiceModesCutTheVoicesTheyShould)
{
    constexpr double rate = 44100.0;
    // Returns the later note's window with and without the earlier note, as a level ratio.
    const auto residue = [&] (int firstMode, int firstKey, int secondMode, int secondKey) {
        auto patch = ziruRedidRingPatch();
        patch[13] = 110; // long rings
        const auto model = ziruRedidModel (patch, { { ziruRedidSlotOf (firstKey), { { 24, firstMode } } }, { ziruRedidSlotOf (secondKey), { { 24, secondMode } } } });
        auto both = ziruRedidPlaying (rate, ziruRedidChannel (model)), alone = ziruRedidPlaying (rate, ziruRedidChannel (model));
        both->noteOn (firstKey, 0.78125f);
        renderBlocks (*both, 1024);
        renderBlocks (*alone, 1024);
        both->noteOn (secondKey, 0.78125f);
        alone->noteOn (secondKey, 0.78125f);
        const auto x = renderBlocks (*both, 4096).left, y = renderBlocks (*alone, 4096).left;
        std::vector<float> diff (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            diff[i] = x[i] - y[i];
        return rms (diff, 1024) / rms (y, 1024); // after the 256-sample fade
    };
    EXPECT_LT (residue (0, 60, 0, 60), 0.01) << "a Mono voice is cut by its own slot";
    EXPECT_GT (residue (0, 60, 0, 62), 0.3) << "but not by another slot";
    EXPECT_GT (residue (1, 60, 1, 60), 0.3) << "a Poly note never cuts";
    EXPECT_LT (residue (3, 60, 3, 64), 0.01) << "a group voice is cut by any note of the group";
    EXPECT_GT (residue (3, 60, 4, 64), 0.3) << "but not by another group";
}

TEST (ZiruRedidInstrument, TheSeventeenthNoteStopsTheOldestAtOnce)
{
    constexpr double rate = 44100.0;
    auto patch = ziruRedidRingPatch();
    patch[13] = 110;
    const auto channel = ziruRedidChannel (ziruRedidModel (patch));
    auto all = ziruRedidPlaying (rate, channel), withoutOldest = ziruRedidPlaying (rate, channel);
    for (int k = 0; k < 16; ++k)
    {
        all->noteOn (72 + k, 0.78125f);
        if (k > 0)
            withoutOldest->noteOn (72 + k, 0.78125f);
    }
    renderBlocks (*all, 512);
    renderBlocks (*withoutOldest, 512);
    all->noteOn (100, 0.78125f);
    withoutOldest->noteOn (100, 0.78125f);
    const auto x = renderBlocks (*all, 2048).left, y = renderBlocks (*withoutOldest, 2048).left;
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, (double) std::abs (x[i] - y[i]));
    EXPECT_LT (worst, 0.01 * peak (y));
}

TEST (ZiruRedidInstrument, WaveLayerNeedsItsWaveformAndTheEngineFile)
{
    constexpr double rate = 44100.0;
    auto patch = ziruRedidRingPatch();
    patch[10] = 519; // a resonance near the wave's 441 Hz: floor(16 e^(6.90777 * 0.519)) = 576 Hz
    patch[13] = 120;
    patch[11] = 40; // some width couples the excited stage to the sounding one
    const auto level = [&] (int waveform, bool withFile) {
        auto p = patch;
        p[15] = waveform;
        auto c = ziruRedidChannel (ziruRedidModel (p));
        if (! withFile)
            c.sample.clear();
        auto inst = ziruRedidPlaying (rate, c);
        inst->noteOn (60, 0.78125f);
        const auto out = renderBlocks (*inst, 8820).left;
        return toneLevel (out, ziruRedidSineHz, rate, 4410, 8820);
    };
    const double withWave = level (5, true);
    EXPECT_GT (withWave, 20.0 * level (5, false));
    EXPECT_GT (withWave, 20.0 * level (0, true));
}

TEST (ZiruRedidInstrument, RetriggersStrikeAgainOnTheirPeriod)
{
    constexpr double rate = 48000.0;
    auto patch = ziruRedidRingPatch();
    patch[18] = 3;  // Retrig count
    patch[19] = 90; // Retrig rate: a period of e^(8.5169 * 0.70866 - 9.21) s
    patch[20] = 60; // Retrig decay: faster than the ring between strikes
    auto inst = ziruRedidPlaying (rate, ziruRedidChannel (ziruRedidModel (patch)));
    inst->noteOn (60, 0.78125f);
    const auto out = renderBlocks (*inst, (int) rate).left;
    const auto period = (size_t) (std::exp (8.5169 * 90 * 0.007874 - 9.21) * rate);
    for (size_t k = 1; k <= 3; ++k)
        EXPECT_GT (rms (out, k * period + 10, k * period + 200), 3.0 * rms (out, k * period - 200, k * period - 10)) << k;
    EXPECT_LT (rms (out, 4 * period + 10, 4 * period + 200), rms (out, 4 * period - 200, 4 * period - 10)) << "no fourth strike";
    EXPECT_TRUE (inst->isSilent());
}

TEST (ZiruRedidInstrument, LevelActsOnSoundingVoices)
{
    auto patch = ziruRedidRingPatch();
    patch[13] = 120;
    auto inst = ziruRedidPlaying (48000.0, ziruRedidChannel (ziruRedidModel (patch)));
    inst->noteOn (60, 0.78125f);
    EXPECT_GT (rms (renderBlocks (*inst, 512).left), 0.01);
    inst->setParameter (38 * ziruRedidSlotOf (60), 0.0f);
    EXPECT_EQ (peak (renderBlocks (*inst, 512).left), 0.0);
    EXPECT_FALSE (inst->isSilent()) << "a silenced voice still runs";
}

TEST (ZiruRedidInstrument, ReleaseShortensTheRing)
{
    constexpr double rate = 48000.0;
    auto patch = ziruRedidRingPatch();
    patch[13] = 110;
    const auto tail = [&] (int release) {
        auto p = patch;
        p[21] = release;
        auto inst = ziruRedidPlaying (rate, ziruRedidChannel (ziruRedidModel (p)));
        inst->noteOn (60, 0.78125f);
        renderBlocks (*inst, 2400);
        inst->noteOff (60);
        return silentFrom (renderBlocks (*inst, 96000).left, 1e-5f);
    };
    EXPECT_LT (tail (0) * 4, tail (127)); // 127 leaves the decay as it is
    EXPECT_LT (tail (0), tail (80));
}

TEST (ZiruRedidInstrument, AllNotesOffFadesInAQuarterThousandSamples)
{
    auto patch = ziruRedidRingPatch();
    patch[13] = 120;
    auto inst = ziruRedidPlaying (48000.0, ziruRedidChannel (ziruRedidModel (patch)));
    inst->noteOn (60, 0.78125f);
    inst->noteOn (64, 0.78125f);
    renderBlocks (*inst, 1000);
    inst->allNotesOff();
    const auto out = renderBlocks (*inst, 1000, 100).left;
    EXPECT_GT (rms (out, 0, 100), 0.01);
    EXPECT_LE (silentFrom (out, 1e-9f), 256u);
    EXPECT_TRUE (inst->isSilent());
}

TEST (ZiruRedidInstrument, AnyPatchValuesGiveAFiniteBoundedSound)
{
    std::mt19937 rng (21);
    std::uniform_real_distribution<float> wide (-1.0e6f, 1.0e6f);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<float> model ((size_t) ziruRedidBlockSize);
        for (auto& v : model)
            v = rng() % 4 == 0 ? wide (rng) : (float) ((int) (rng() % 300) - 100);
        model[(size_t) rng() % model.size()] = NAN;
        auto channel = ziruRedidChannel (model);
        if (round % 10 == 0)
            channel.samplerSettings.pitch = NAN;
        auto inst = ziruRedidPlaying (rng() % 2 == 0 ? 44100.0 : 96000.0, channel);
        for (int k = 0; k < 20; ++k)
            inst->noteOn ((int) (rng() % 128), (float) (rng() % 101) / 100.0f);
        const auto out = renderBlocks (*inst, 6000, 300);
        for (float x : out.left)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 200.0f) << round;
    }
}

TEST (ZiruRedidInstrument, ParametersAndSettingsArriveWithoutAllocating)
{
    auto inst = ziruRedidPlaying (48000.0);
    const auto allocations = allocationsWhilePlayingRounds (*inst, 38 * 12 + 10, 0.7f, [&] (int round) {
        auto patch = ziruRedidRingPatch();
        patch[10] = 300 + 50 * round;
        auto c = ziruRedidChannel (ziruRedidModel (patch));
        if (round == 2)
            c.sample.clear();
        inst->configure (c, 120.0);
    });
    EXPECT_EQ (allocations, 0);
}

TEST (ZiruRedidInstrument, SettingsFromTheMessageThreadAreHeard)
{
    constexpr double rate = 44100.0;
    auto inst = ziruRedidPlaying (rate);
    auto patch = ziruRedidRingPatch();
    patch[10] = 500; // floor(16 e^3.4539) = 506 Hz
    inst->configure (ziruRedidChannel (ziruRedidModel (patch)), 120.0);
    inst->noteOn (60, 0.78125f);
    EXPECT_NEAR (zeroCrossingHz (renderBlocks (*inst, 2205).left, rate, 200), 506.0, 506.0 * 0.005);
    inst->setParameter (38 * ziruRedidSlotOf (60) + 10, 0.4f);
    inst->noteOn (60, 0.78125f);
    inst->allNotesOff();
    inst->noteOn (60, 0.78125f);
    const auto out = renderBlocks (*inst, 4410).left;
    EXPECT_NEAR (zeroCrossingHz (out, rate, 1000), 253.0, 253.0 * 0.01);
}

TEST (ZiruRedidInstrument, ConfigureFromAnotherThreadWhileRendering)
{
    auto inst = ziruRedidPlaying (48000.0);
    auto wild = ziruRedidRingPatch();
    wild[3] = 50;
    wild[8] = 127;
    wild[32] = 1;
    wild[23] = 100;
    wild[18] = 100;
    auto noFile = ziruRedidChannel (ziruRedidModel (wild));
    noFile.sample.clear();
    hammerConfigure (*inst, { ziruRedidChannel(), noFile, ziruRedidChannel (ziruRedidModel (wild)) });
}

TEST (ZiruRedidInstrument, TheFactoryMakesItForItsKind)
{
    auto inst = createInstrument (InstrumentKind::ziruredid, nullptr);
    inst->prepare (48000.0);
    inst->configure (ziruRedidChannel(), 120.0);
    EXPECT_FALSE (inst->supportsSlide());
    inst->noteOn (60, 0.8f);
    EXPECT_FALSE (inst->isSilent());
    EXPECT_GT (rms (renderBlocks (*inst, 4800).left), 0.01);
    inst->noteOn (120, 0.8f); // no slot: no voice
}
} // namespace
} // namespace kelv
