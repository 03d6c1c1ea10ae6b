// The Roderizizo's module frame, distortion, filter and cabinet modules and the effect around them,
// measured on rendered signals with states and impulses the tests make themselves.

#include "ClassicFxChecks.h"

#include "fx/roderizizo/ModuleProcessor.h"
#include "fx/roderizizo/RoderizizoEffect.h"
#include "tests/engine/samples/TestEncoders.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::roderizizo;

namespace
{
using Bytes = std::vector<std::uint8_t>;

ModuleRecord module (int category, int type = 0, int oversampling = 0)
{
    ModuleRecord r;
    r.recordVersion = 4;
    r.category = category;
    r.distortionType = type;
    r.filterType = type;
    r.oversampling = oversampling;
    r.words[36] = 5000;
    r.words[37] = 10000;
    r.words[38] = 5000;
    return r;
}

void put (Bytes& b, std::int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * k)));
}

/** The DO Rodive bytes of a chain of records (record version 4). */
Bytes drState (const std::vector<ModuleRecord>& records, bool clipper = true)
{
    Bytes b;
    put (b, 5);
    put (b, (std::int32_t) records.size());
    for (const auto& r : records)
    {
        put (b, 4);
        put (b, r.category);
        put (b, r.distortionType);
        put (b, r.oversampling);
        b.push_back (r.lowCut ? 1 : 0);
        b.push_back (r.off ? 1 : 0);
        put (b, r.filterType);
        b.push_back (r.filterFlag ? 1 : 0);
        put (b, r.impulse);
        for (auto w : r.words)
            put (b, w);
        put (b, 0);
        put (b, r.chorusVariant);
    }
    b.push_back (clipper ? 1 : 0);
    return b;
}

/** Renders interleaved frames through a configured processor in blocks of at most 512. */
Stereo runModule (ModuleRecord r, Stereo s, double rate)
{
    ModuleProcessor p;
    p.record = std::move (r);
    p.sampleRate = rate;
    p.configure();
    std::vector<float> frames (1024);
    for (size_t start = 0; start < s.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, s.size() - start);
        for (int i = 0; i < n; ++i)
            frames[(size_t) (2 * i)] = s.left[start + (size_t) i], frames[(size_t) (2 * i + 1)] = s.right[start + (size_t) i];
        p.process (frames.data(), n);
        for (int i = 0; i < n; ++i)
            s.left[start + (size_t) i] = frames[(size_t) (2 * i)], s.right[start + (size_t) i] = frames[(size_t) (2 * i + 1)];
    }
    return s;
}

double moduleGainAt (const ModuleRecord& r, double hz, double rate)
{
    const auto out = runModule (r, sine (hz, rate, (size_t) (rate * 0.3), 0.25f), rate);
    return db (toneLevel (out.left, hz, rate, out.size() / 2, out.size()) / 0.25);
}

std::vector<float> randomImpulse (size_t n, unsigned seed)
{
    auto s = noise (n, seed, 0.5f);
    for (size_t i = 0; i < n; ++i)
        s.left[i] *= (float) std::exp (-3.0 * (double) i / (double) n);
    return s.left;
}
} // namespace

TEST (Roderizizo, SoftClipperAndTexts)
{
    const std::pair<float, float> cases[] = { { 0.78125f, 0.78125f }, { 0.8f, 0.79922f }, { 1.0f, 0.91953f },
                                              { 2.0f, 0.99917f }, { 10.0f, 1.0f }, { -0.8f, -0.79922f } };
    for (auto [in, out] : cases)
        EXPECT_NEAR (softClip (in), out, 1e-5f) << in;
    const EffectKind kind = EffectKind::roderizizo;
    expectTexts ({ { kind, 0, 0.5f, "0.0 dB" }, { kind, 2, 0.25f, "-6.0 dB" }, { kind, 5, 1.0f, "6.0 dB" }, { kind, 3, 0.0f, "-inf dB" },
                   { kind, 1, 0.5f, "50%" }, { kind, 12, 0.5f, "On" }, { kind, 12, 0.2f, "Off" } });
}

TEST (Roderizizo, EffectWithoutStateOrModules)
{
    const auto input = noise (1300, 4, 1.5f);
    auto slot = initEffectSlot (EffectKind::roderizizo);
    const EffectMaker blank = [] { return createNativeEffect (EffectKind::roderizizo); };
    EXPECT_EQ (renderFresh (blank, slot, input, 48000.0, 1300).left, input.left) << "bit-identical whatever the clipper says";

    slot.state = drState ({});
    const EffectMaker clipOnly = [&slot] { return createEffectForSlot (slot); };
    const auto clipped = renderFresh (clipOnly, slot, input, 48000.0, 1300);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (clipped.left[i], softClip (input.left[i]));
    slot.params[12] = 0.0f;
    EXPECT_EQ (renderFresh (clipOnly, slot, input, 48000.0, 1300).left, input.left);
}

TEST (Roderizizo, ModuleFrameLevelsMixAndOversampling)
{
    const double rate = 48000.0;
    auto neutral = module (1, 30); // a filter type above 21 changes nothing
    const auto input = noise (4096, 7, 0.4f);
    EXPECT_EQ (runModule (neutral, input, rate).left, input.left);
    for (int e : { 1, 2, 3 })
    {
        neutral.oversampling = e;
        EXPECT_NEAR (moduleGainAt (neutral, 1000.0, rate), 0.0, 0.05) << "halfband stages pass the band, exponent " << e;
        EXPECT_LT (moduleGainAt (neutral, 1000.0, rate), 0.05);
    }
    auto levels = module (0, 3);
    levels.words[37] = 0;    // all dry
    levels.words[36] = 2500; // half in
    levels.words[38] = 10000; // double out
    levels.words[23] = 400;
    const auto out = runModule (levels, input, rate);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (out.left[i], input.left[i], 1e-6f);
    auto off = module (0, 3);
    off.off = true;
    EXPECT_EQ (runModule (off, input, rate).left, input.left);
}

TEST (Roderizizo, DistortionTypes)
{
    const double rate = 44100.0;
    // Soft clip at a threshold of 1: a near-hard clip.
    auto clip = module (0, 2);
    clip.words[21] = 128;
    clip.words[22] = 128;
    auto loud = runModule (clip, sine (200.0, rate, 8820, 2.0f), rate);
    EXPECT_NEAR (peak (loud.left), 1.0, 1e-3);

    // Bit crush with full depth keeps steps of a quarter.
    auto crush = module (0, 17);
    crush.words[35] = 10000;
    const auto stepped = runModule (crush, sine (300.0, rate, 4410, 0.9f), rate);
    for (float v : stepped.left)
        ASSERT_EQ (std::fmod (std::abs (v), 0.25f), 0.0f);
    // Holding by the rate reduction: at most one new value per hold period.
    crush.words[35] = 0;
    crush.words[34] = 10000;
    const auto held = runModule (crush, noise (4410, 2, 0.5f), rate);
    int changes = 0;
    for (size_t i = 1; i < held.size(); ++i)
        changes += held.left[i] != held.left[i - 1];
    EXPECT_LT (changes, 4410 / 60);

    // A waveshaper whose dry share is 1 gives the clean input once its gains have settled.
    for (int type = 3; type <= 13; ++type)
    {
        auto shaper = module (0, type);
        shaper.words[23] = 500;
        shaper.words[24] = 300;
        shaper.words[25] = 1000;
        shaper.words[26] = 1000;
        shaper.words[27] = 1100;
        const auto in = sine (440.0, rate, 8820, 0.5f);
        const auto clean = runModule (shaper, in, rate);
        for (size_t i = 4410; i < in.size(); ++i)
            ASSERT_NEAR (clean.left[i], in.left[i], 1e-4f) << "type " << type;
        shaper.words[26] = 0;
        const auto driven = runModule (shaper, in, rate);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_TRUE (std::isfinite (driven.left[i])) << "type " << type;
        EXPECT_GT (rms (driven.left, 4410), 1e-3) << "type " << type;
    }

    // Fold and wrap stay within their width; fuzz without noise only scales and clips at 1.
    auto fold = module (0, 14);
    fold.words[9] = 0;
    fold.words[8] = 5000;
    fold.words[7] = 5000;
    EXPECT_LE (peak (runModule (fold, sine (100.0, rate, 4410, 1.0f), rate).left), 0.1 + 1e-6);
    auto fuzz = module (0, 16);
    fuzz.words[28] = 5000; // pre x2
    fuzz.words[31] = 0;
    const auto fuzzed = runModule (fuzz, sine (100.0, rate, 4410, 0.8f), rate);
    EXPECT_NEAR (peak (fuzzed.left), 1.0, 1e-6);
    EXPECT_NEAR (fuzzed.left[10], std::min (1.0f, 2.0f * sine (100.0, rate, 11, 0.8f).left[10]), 1e-6f);

    // Every type on noise with oversampling and the low cut: finite and bounded.
    for (int type = 0; type <= 17; ++type)
    {
        auto any = module (0, type, 1);
        any.lowCut = true;
        for (int k = 0; k < 36; ++k)
            any.words[(size_t) k] = (37 * k + 11) % 129; // within the level range of every type
        any.words[30] = 5000;
        const auto out = runModule (any, noise (4096, (unsigned) type, 0.5f), rate);
        for (float v : out.left)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 100.0f) << "type " << type;
    }
}

TEST (Roderizizo, FilterTypes)
{
    for (double rate : classicRates)
    {
        // X = 0.5 puts the cutoff at 640 Hz.
        auto low = module (1, 0);
        low.words[39] = 5000;
        EXPECT_NEAR (moduleGainAt (low, 640.0, rate), -3.01, 0.2) << rate;
        EXPECT_LT (moduleGainAt (low, 6400.0, rate), -18.0) << rate;
        auto high = module (1, 1);
        high.words[39] = 5000;
        EXPECT_NEAR (moduleGainAt (high, 640.0, rate), -3.01, 0.2) << rate;
        auto low24 = module (1, 5);
        low24.words[39] = 5000;
        low24.words[40] = 0;
        EXPECT_LT (moduleGainAt (low24, 5120.0, rate), -60.0) << "four poles, three octaves up, " << rate;
        EXPECT_NEAR (moduleGainAt (low24, 80.0, rate), 0.0, 0.35) << rate;
    }
    const double rate = 48000.0;
    auto comb = module (1, 13);
    comb.words[40] = 0;
    const auto input = noise (4800, 3, 0.3f);
    EXPECT_EQ (runModule (comb, input, rate).left, input.left) << "feed-forward comb with gain 0";
    for (int type : { 19, 20 })
    {
        auto shelf = module (1, type);
        shelf.words[40] = 5000;
        shelf.words[39] = 5000;
        EXPECT_NEAR (moduleGainAt (shelf, 300.0, rate), 0.0, 0.05);
        EXPECT_NEAR (moduleGainAt (shelf, 5000.0, rate), 0.0, 0.05);
    }
    // Every type, smoothed or not, stays finite on noise.
    for (int type = 0; type <= 21; ++type)
        for (bool smoothed : { false, true })
        {
            auto f = module (1, type, type % 3);
            f.filterFlag = smoothed;
            f.words[39] = 6000;
            f.words[40] = 7000;
            const auto out = runModule (f, noise (2048, (unsigned) type, 0.5f), rate);
            for (float v : out.left)
                ASSERT_TRUE (std::isfinite (v)) << "type " << type;
        }
}

TEST (Roderizizo, CabinetConvolvesWithoutLatency)
{
    // A single tap of 1 with plain matrices and gain 1 gives the input back exactly.
    AmpCabUnit unit;
    unit.load ({ 1.0f }, {}, 1.0f, 44100.0);
    unit.setMatrices (0, 0, 44100.0);
    EXPECT_EQ (unit.segmentCount(), 0);
    EXPECT_EQ (unit.historySize(), 512);
    const auto in = noise (3000, 5, 0.5f);
    std::vector<float> frames (2 * in.size()), out (frames.size());
    for (size_t i = 0; i < in.size(); ++i)
        frames[2 * i] = in.left[i], frames[2 * i + 1] = in.right[i];
    unit.process (frames.data(), out.data(), 1000);
    unit.process (frames.data() + 2000, out.data() + 2000, 1000);
    unit.process (frames.data() + 4000, out.data() + 4000, 1000);
    for (size_t i = 2 * 1100; i < frames.size(); ++i) // once both matrices have ramped up
        ASSERT_EQ (out[i], frames[i]) << i;

    struct Layout
    {
        size_t length;
        int segments, history;
    };
    for (auto [length, segments, history] : { Layout { 129, 1, 512 }, Layout { 2000, 2, 4096 }, Layout { 100000, 4, 65536 } })
    {
        AmpCabUnit u;
        u.load (std::vector<float> (length, 0.1f), {}, 0.0f, 48000.0);
        EXPECT_EQ (u.segmentCount(), segments) << length;
        EXPECT_EQ (u.historySize(), history) << length;
        EXPECT_EQ (u.gain(), 0.1f) << "no gain gives a tenth";
    }

    // A long stereo response against the direct sum, sample by sample, through every band.
    const auto irL = randomImpulse (70000, 1), irR = randomImpulse (70000, 2);
    AmpCabUnit cab;
    cab.load (irL, irR, 1.0f, 44100.0);
    cab.setMatrices (0, 0, 44100.0);
    EXPECT_EQ (cab.segmentCount(), 4);
    const size_t n = 70000;
    auto x = noise (n, 11, 0.3f);
    for (size_t i = 0; i < 1100; ++i) // silent while the matrices ramp up from zero
        x.left[i] = x.right[i] = 0.0f;
    std::vector<float> inter (2 * n), result (2 * n);
    for (size_t i = 0; i < n; ++i)
        inter[2 * i] = x.left[i], inter[2 * i + 1] = x.right[i];
    for (size_t start = 0; start < n; start += 500)
    {
        const int count = (int) std::min<size_t> (500, n - start);
        cab.process (inter.data() + 2 * start, result.data() + 2 * start, count);
    }
    for (size_t t : { (size_t) 1105, (size_t) 1800, (size_t) 5000, (size_t) 30000, (size_t) 69999 })
    {
        double l = 0.0, r = 0.0;
        for (size_t j = 0; j <= t; ++j)
        {
            l += (double) x.left[t - j] * irL[j];
            r += (double) x.right[t - j] * irR[j];
        }
        EXPECT_NEAR (result[2 * t], l, 2e-3) << t;
        EXPECT_NEAR (result[2 * t + 1], r, 2e-3) << t;
    }
}

TEST (Roderizizo, CabinetModuleFromAChunk)
{
    // A mono impulse carried in the slot's chunk: a delay of 3000 samples at half level.
    std::vector<float> ir (3001, 0.0f);
    ir[3000] = 0.5f;
    const auto packed = test::encodeWavPack ({ ir }, 48000);
    auto cabinet = module (3);
    cabinet.impulse = 1;
    const auto bytes = writeStateChunk (drState ({ cabinet }, false), { { 1, Bytes (packed.begin(), packed.end()) } });
    auto slot = initEffectSlot (EffectKind::roderizizo);
    slot.state = bytes;
    slot.params[12] = 0.0f;
    const float rowGain = impulseTable()[1].gain > 0.0f ? impulseTable()[1].gain : 0.1f;
    for (double rate : classicRates)
    {
        const auto out = renderFresh ([&slot] { return createEffectForSlot (slot); }, slot, impulse (8000, 1.0f, 1.0f, 2000), rate, 256);
        EXPECT_EQ (onset (out.left, 0, 1e-3f), (size_t) 5000) << rate;
        EXPECT_NEAR (out.left[5000], 0.5 * rowGain * 44100.0 / rate, 1e-3) << rate;
        EXPECT_LT (peak (out.left, 5001), 1e-3);
    }
    expectSameForAnySplit ([&slot] { return createEffectForSlot (slot); }, slot, noise (6000, 8, 0.3f), 1e-5f, 120.0, 2048);

    auto chain = slot;
    auto drive = module (0, 6, 2);
    drive.words[23] = 300;
    auto sweep = module (1, 17, 1);
    sweep.words[39] = 4000;
    chain.state = writeStateChunk (drState ({ drive, sweep, cabinet }), { { 1, Bytes (packed.begin(), packed.end()) } });
    expectSameForAnySplit ([&chain] { return createEffectForSlot (chain); }, chain, noise (6000, 8, 0.3f), 1e-5f, 120.0, 2048);
}

TEST (Roderizizo, ChorusModuleAndResetWithoutAllocating)
{
    auto chorusModule = module (2);
    chorusModule.words[43] = 40;
    chorusModule.words[45] = 3000;
    chorusModule.words[46] = 3000;
    auto slot = initEffectSlot (EffectKind::roderizizo);
    slot.state = drState ({ chorusModule });
    slot.params[12] = 0.0f;
    const auto in = sine (440.0, 48000.0, 24000, 0.3f);
    const EffectMaker make = [&slot] { return createEffectForSlot (slot); };
    const auto out = renderFresh (make, slot, in, 48000.0, 512);
    EXPECT_GT (rms (out.left, 12000), 0.05) << "the chorus sounds";
    double difference = 0.0;
    for (size_t i = 12000; i < in.size(); ++i)
        difference = std::max (difference, (double) std::abs (out.left[i] - in.left[i]));
    EXPECT_GT (difference, 0.01) << "and is not the dry signal";

    // A reset on the render thread clears the memory in place; the next block sounds as a fresh one.
    auto fx = make();
    fx->prepare (48000.0);
    auto first = in;
    render (*fx, first, slot.params.data(), 120.0, 512);
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    fx->reset();
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
    auto silence = Stereo (4096);
    render (*fx, silence, slot.params.data(), 120.0, 512);
    EXPECT_LT (peak (silence.left), 1e-6) << "no tail survives the reset";
}

TEST (Roderizizo, SettingsFarOutOfRangeNeverLeaveInfinities)
{
    auto wild = module (0, 1);
    for (auto& w : wild.words)
        w = 100000;
    wild.words[36] = wild.words[38] = 5000;
    wild.words[37] = 10000;
    auto slot = initEffectSlot (EffectKind::roderizizo);
    slot.state = drState ({ wild, module (0, 6, 1) });
    slot.params[12] = 0.0f;
    const auto out = renderFresh ([&slot] { return createEffectForSlot (slot); }, slot, noise (2048, 1, 0.5f), 48000.0, 256);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;

    // Slot values that are not numbers count as 0: the modules fall silent, nothing breaks.
    std::fill (slot.params.begin(), slot.params.end(), std::nanf (""));
    const auto quiet = renderFresh ([&slot] { return createEffectForSlot (slot); }, slot, noise (2048, 1, 0.5f), 48000.0, 256);
    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_TRUE (std::isfinite (quiet.left[i])) << i;
}

TEST (Roderizizo, RandomChainsAndBytesRunSafely)
{
    unsigned seed = 3;
    for (int round = 0; round < 40; ++round)
    {
        // Random records of every category and type, and random or cut-off bytes.
        std::vector<ModuleRecord> records;
        for (int m = 0; m < 1 + round % 4; ++m)
        {
            const auto bytes = randomBytes (8, seed);
            auto r = module (bytes[0] % 5, bytes[1] % 24, bytes[2] % 5);
            r.lowCut = (bytes[3] & 1) != 0;
            r.filterFlag = (bytes[3] & 2) != 0;
            r.impulse = bytes[4] % 70;
            r.chorusVariant = bytes[5] % 9;
            for (size_t k = 0; k < 36; ++k)
                r.words[k] = (std::int32_t) randomBytes (1, seed)[0] * 40;
            r.words[39] = bytes[6] * 40;
            r.words[40] = bytes[7] * 40;
            records.push_back (r);
        }
        auto slot = initEffectSlot (EffectKind::roderizizo);
        slot.state = drState (records);
        if (round % 3 == 1)
            slot.state.resize (slot.state.size() / 2);
        else if (round % 3 == 2)
            slot.state = randomBytes ((size_t) (round * 37), seed);
        auto fx = createEffectForSlot (slot);
        fx->prepare (round % 2 ? 44100.0 : 96000.0);
        auto s = noise (1500, (unsigned) round, 0.7f);
        render (*fx, s, slot.params.data(), 120.0, 700);
        fx->reset();
        render (*fx, s, slot.params.data(), 120.0, 700);
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << round;
    }
}

TEST (Roderizizo, ProcessesWithoutAllocating)
{
    std::vector<float> ir (20000, 0.0f);
    ir[0] = 1.0f;
    ir[19999] = 0.2f;
    const auto packed = test::encodeWavPack ({ ir }, 48000);
    auto cabinet = module (3);
    cabinet.impulse = 1;
    auto slot = initEffectSlot (EffectKind::roderizizo);
    slot.state = writeStateChunk (drState ({ module (0, 16, 3), module (1, 11, 2), module (0, 4), cabinet }),
                                  { { 1, Bytes (packed.begin(), packed.end()) } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = noise (4096, 3, 0.5f);
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (size_t start = 0; start < s.size(); start += 1024)
    {
        slot.params[1] = (float) start / 4096.0f;
        fx->process (s.left.data() + start, s.right.data() + start, 1024, slot.params.data(), 120.0);
    }
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
    for (float v : s.left)
        ASSERT_TRUE (std::isfinite (v));
}
