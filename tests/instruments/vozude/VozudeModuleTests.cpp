// The Vozude module chain: each module on small spectra, the chain's order and skips, and real
// renders through the engine with a harmonizer and a pitch phaser in the part's chain.
#include "instruments/vozude/VozudeEngine.h"
#include "instruments/vozude/VozudeModules.h"
#include "instruments/vozude/VozudePatch.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/ZeroCrossings.h"
#include "VozudeSoundFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

namespace kelv::vozude
{
namespace
{
struct ModuleBench
{
    VozudeModules settings;
    VozudeModuleVoice voice;
    VozudeModuleBlock block;
    VozudeModuleScratch scratch;
    std::array<float, 520> A {}, dry {};
    std::array<double, 520> freq {};

    ModuleBench()
    {
        voice.start();
        block.f0n = 0.01;
        for (int i = 0; i < 520; ++i)
        {
            A[(size_t) i] = 1.0f;
            dry[(size_t) i] = 0.5f;
            freq[(size_t) i] = 0.01 * (i >= 4 ? i - 3 : 0);
        }
    }
    void run (std::initializer_list<std::uint8_t> order, int n)
    {
        settings.orderCount = 0;
        for (auto t : order)
            settings.order[(size_t) settings.orderCount++] = t;
        runVozudeModules ({ settings, voice, block, scratch, dry.data() }, A.data(), freq.data(), n);
    }
};
} // namespace

TEST (VozudeModules, ChainRunsInOrderAndSkipsUnknownTypes)
{
    ModuleBench b;
    b.settings.staticGain.fill (0.5f);
    b.settings.protectionCount = 520;
    b.settings.protectionWeight.fill (1.0f);
    b.settings.protectionAmount = 1.0f;
    // Gains, then protection back to the dry timbre: the dry value wins.
    b.run ({ 0, 11, 200, 7 }, 16);
    EXPECT_FLOAT_EQ (b.A[5], 0.5f);
    // The other way round: protection first, then the gains.
    ModuleBench c;
    c.settings = b.settings;
    c.run ({ 7, 0 }, 16);
    EXPECT_FLOAT_EQ (c.A[5], 0.25f);
    EXPECT_FLOAT_EQ (c.A[16], 1.0f); // beyond the slots in use
}

TEST (VozudeModules, HarmonizerOrdersAndNormalisation)
{
    // B = 1: nine orders at 8/9 .. 1/9 (cubed, the level curve flag clear); G = level x A1^2.
    ModuleBench b;
    b.settings.harmonizerAmount = 1000;
    b.settings.harmonizerDecayDepth = 1.0;
    b.settings.orderGain.fill (1.0);
    std::fill (b.A.begin(), b.A.end(), 0.0f);
    b.A[4] = 1.0f;
    b.run ({ 2 }, 64);
    // Start and step stay 2, so every order copies slot 4 into slot 6 with its level; the sum of
    // the levels and 1 normalises.
    double levels = 0.0;
    for (int k = 0; k < 9; ++k)
        levels += std::pow ((8.0 - k) / 9.0, 3.0);
    EXPECT_NEAR (b.A[6], levels / (1.0 + levels), 1e-6);
    EXPECT_NEAR (b.A[4], 1.0 / (1.0 + levels), 1e-6);
    EXPECT_EQ (b.A[8], 0.0f);
    // B of 0 or below skips the module.
    ModuleBench idle;
    idle.settings.harmonizerAmount = 1000;
    idle.block.harmonizerDecay = 0.0f;
    idle.run ({ 2 }, 64);
    EXPECT_EQ (idle.A[10], 1.0f);
}

TEST (VozudeModules, PluckStaysActiveAndDecaysEachSlot)
{
    ModuleBench b;
    b.run ({ 5 }, 16); // amount 1000: nothing
    EXPECT_EQ (b.A[8], 1.0f);
    EXPECT_FALSE (b.voice.pluckActive);

    b.settings.pluckAmount = 500;
    b.settings.pluckRateConstant = -100.0;
    b.settings.pluckWeight.fill (1.0f);
    b.run ({ 5 }, 16);
    EXPECT_TRUE (b.voice.pluckActive);
    EXPECT_EQ (b.A[8], 1.0f); // the first block at full level
    const float factor = b.voice.pluckFactor[8];
    EXPECT_LT (factor, 1.0f);
    std::fill (b.A.begin(), b.A.end(), 1.0f);
    b.run ({ 5 }, 16);
    EXPECT_FLOAT_EQ (b.A[8], factor);
    // The amount rises past 1: still active, factors 1, the gains kept.
    b.settings.pluckAmount = 2000;
    std::fill (b.A.begin(), b.A.end(), 1.0f);
    b.run ({ 5 }, 16);
    EXPECT_TRUE (b.voice.pluckActive);
    EXPECT_FLOAT_EQ (b.A[8], factor * factor);
    EXPECT_EQ (b.voice.pluckFactor[8], 1.0f);
}

TEST (VozudeModules, ClipperModes)
{
    struct Case
    {
        int mode, range;
        float depth, scale, in, out;
    };
    // T4 = 0.5^4 = 0.0625 with clip depth 0.5.
    for (const auto& c : { Case { 0, 2, 1.0f, 1.0f, 0.8f, 0.8f },  // threshold 1: nothing
                           Case { 0, 2, 0.5f, 1.0f, 0.8f, 0.0625f }, Case { 3, 2, 0.5f, 1.0f, 0.05f, 0.0f }, Case { 3, 2, 0.5f, 1.0f, 0.08f, 0.08f },
                           Case { 4, 2, 0.5f, 1.0f, 0.1f, 0.1f - 0.0625f }, Case { 2, 2, 0.5f, 1.0f, 0.03125f, 0.03125f * 0.75f },
                           Case { 0, 1, 0.5f, 1.0f, 0.8f, 0.8f } })
    {
        ModuleBench b;
        b.settings.clipMode = c.mode;
        b.settings.clipRangeMode = c.range;
        b.settings.clipDepth = c.depth;
        b.settings.clipScale = c.scale;
        std::fill (b.A.begin(), b.A.end(), c.in);
        b.run ({ 8 }, 16);
        EXPECT_NEAR (b.A[7], c.out, 1e-7) << c.mode << " " << c.range << " " << c.depth;
    }
}

TEST (VozudeModules, PitchPhaserMovesFrequenciesOtherPhasersAmplitudes)
{
    for (int type : { 209, 1 })
    {
        ModuleBench b;
        b.settings.phaserOn = true;
        b.settings.phaserAmount = 1000;
        b.settings.phaserType = type;
        b.settings.phaserShape.assign (8, 0.5f);
        const auto freqBefore = b.freq;
        b.run ({ 4 }, 16);
        if (type == 209)
        {
            EXPECT_EQ (b.A[6], 1.0f);
            EXPECT_NEAR (b.freq[6], freqBefore[6] * std::sqrt (2.0), 1e-7);
            EXPECT_TRUE (b.voice.frequenciesChanged);
        }
        else
        {
            EXPECT_FLOAT_EQ (b.A[6], 0.5f);
            EXPECT_EQ (b.freq, freqBefore);
        }
    }
}

TEST (VozudeModules, VolumeAndVoiceGains)
{
    ModuleBench b;
    b.voice.gain = 0.25f;
    b.voice.voiceGain.fill (2.0f);
    b.settings.voiceGainFirst = 4;
    b.settings.voiceGainCount = 2;
    b.run ({ 9, 10 }, 16);
    EXPECT_FLOAT_EQ (b.A[4], 0.5f);
    EXPECT_FLOAT_EQ (b.A[6], 0.25f);
    EXPECT_EQ (b.voice.gain, 1.0f);
    EXPECT_EQ (b.voice.earlyGain, 0.25f);
}

TEST (VozudeModules, OrderComesFromTheStoredSlots)
{
    const auto orderOf = [] (std::array<std::int32_t, 12> slots, bool pluckOff = false) {
        VozudeStatePart part;
        part.head.assign ((size_t) vozudePartHeadBytes, 0);
        std::memcpy (part.head.data() + 1544, slots.data(), 48);
        part.head[1662] = pluckOff ? 1 : 0;
        VozudeModules modules;
        vozudeModuleOrder (modules, part);
        return std::vector<int> (modules.order.begin(), modules.order.begin() + modules.orderCount);
    };
    // Stage 0 where slot 0 is not 0; the protection stage (9) waits for its table; eight volume
    // stages at the end lose their last one.
    EXPECT_EQ (orderOf ({ 1, 3, 9, 0, 11, 11, 11, 11, 11, 11, 11, 11 }), (std::vector<int> { 1, 2, 0, 9, 9, 9, 9, 9, 9, 9 }));
    EXPECT_EQ (orderOf ({ 0, 4, 0, 5, 6, 7, 8, 12, -1, 0, 0, 0 }), (std::vector<int> { 3, 3, 4, 5, 6 }));
    EXPECT_EQ (orderOf ({ 0, 4, 0, 5, 6, 7, 8, 12, -1, 0, 0, 0 }, true), (std::vector<int> { 3, 3, 4, 6 }));
    EXPECT_TRUE (orderOf ({}).empty());
}

TEST (VozudeModules, StoredOrderWithoutAFilterStageLeavesTheFilterOut)
{
    // A low-pass on harmonic 1 of a bright timbre: with the filter stage listed it cuts the top,
    // with an order that lists only the volume stage it does not.
    const double rate = 44100.0;
    const auto highBand = [&] (std::int32_t slot) {
        test::VozudeSound sound;
        sound.a->timbre = { { 0.0, 0.25 }, { 5.149, 0.25 } };
        sound.a->filter (0, 1, 1500);
        sound.a->order ({ slot, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11 });
        const auto out = test::renderVozudeNote (sound, rate, 22050, 256);
        return test::toneLevel (out.left, 220.0 * 8.0, rate, 4410, 22050);
    };
    const double filtered = highBand (4), unfiltered = highBand (1);
    EXPECT_LT (filtered, 0.1 * unfiltered);
}

TEST (VozudeModules, ChainShapesARealRender)
{
    // Harmonic 1 alone; the harmonizer copies it two partials up (harmonic 3), and a pitch
    // phaser with a flat shape raises every partial by 2^(a^3 x 0.5).
    const double rate = 48000.0;
    const auto render = [&] (int variant) {
        test::VozudeSound sound;
        auto patch = buildVozudePatch (readVozudeState (sound.state()), rate, 120.0, {});
        auto& modules = patch->parts[0].modules;
        if (variant == 1)
        {
            modules.order[0] = 2;
            modules.orderCount = 1;
            modules.harmonizerAmount = 1000;
            modules.harmonizerDecayDepth = 0.125; // one order
            modules.orderGain.fill (1.0);
            modules.levelScale = 2.0;
        }
        if (variant == 2)
        {
            modules.order[0] = 4;
            modules.orderCount = 1;
            modules.phaserOn = true;
            modules.phaserAmount = 1000;
            modules.phaserType = 209;
            modules.phaserShape.assign (4, 0.5f);
        }
        VozudeEngine engine;
        engine.setPatch (patch.get());
        engine.startNote (57, 1.0, 1.0, 0.0, -300.0, 0.0);
        test::Stereo out { std::vector<float> (24000), std::vector<float> (24000) };
        for (int at = 0; at < 24000; at += 400)
            engine.blockRender (out.left.data() + at, out.right.data() + at, 400);
        return out.left;
    };
    const auto plain = render (0), harmonized = render (1), shifted = render (2);
    const double f0 = 220.0; // key 57
    EXPECT_LT (test::toneLevel (plain, 3.0 * f0, rate, 4800, 24000), 1e-4);
    EXPECT_GT (test::toneLevel (harmonized, 3.0 * f0, rate, 4800, 24000), 0.1 * test::toneLevel (harmonized, f0, rate, 4800, 24000));
    EXPECT_NEAR (test::zeroCrossingHz (plain, rate, 4800), f0, 0.5);
    EXPECT_NEAR (test::zeroCrossingHz (shifted, rate, 4800), f0 * std::sqrt (2.0), 1.0);
}
} // namespace kelv::vozude
