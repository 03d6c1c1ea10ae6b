// The Vozude state: its envelope records, curves, the container parser and upgrade, the
// parameter hooks, the patch values derived from it, and random bytes fed to every reader.
#include "instruments/vozude/VozudeCurve.h"
#include "instruments/vozude/VozudePartialBank.h"
#include "instruments/vozude/VozudePatch.h"
#include "instruments/vozude/VozudeState.h"
#include "VozudeSoundFixture.h"
#include "tests/fx/ZavovarTestStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv::vozude
{
namespace
{
using test::Points;
using test::VozudeSound;
using test::VozudeSoundPart;

std::vector<std::uint8_t> envelopeBytes (int kind, const Points& points)
{
    std::vector<std::uint8_t> out;
    DrStateWriter (out).writeEnvelope (kind, points, { 0, 1, -1, 0, 1 });
    return out;
}

std::int32_t i32At (const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::int32_t v;
    std::memcpy (&v, b.data() + at, 4);
    return v;
}
} // namespace

TEST (VozudeRecords, EnvelopeRecordsReadBackOrFailWhole)
{
    const auto two = envelopeBytes (5, { { 0.25, 0.5 }, { 1.0, 1.0 } });
    EXPECT_EQ (two.size(), 80u);
    {
        DrStateReader r (two.data(), two.size());
        DrEnvelope e;
        ASSERT_TRUE (r.readEnvelope (e));
        EXPECT_EQ (e.format, 3);
        ASSERT_EQ (e.points.size(), 2u);
        EXPECT_EQ (e.points[1].time, 1.0);
        EXPECT_EQ (e.points[0].value, 0.5);
        EXPECT_EQ (e.loopEnd, 1);
        EXPECT_EQ (r.position, two.size());
    }
    {
        // Format 0 of kind 6: double times, float values, a float tension.
        std::vector<std::uint8_t> b;
        DrStateWriter w (b);
        w.writeI32 (6);
        w.writeI32 (0);
        w.writeI32 (1);
        w.writeF64 (2.5);
        w.writeF32 (0.75f);
        w.writeF32 (-0.5f);
        for (int t : { 0, 1, 2, -1, -1 })
            w.writeI32 (t);
        DrStateReader r (b.data(), b.size());
        DrEnvelope e;
        ASSERT_TRUE (r.readEnvelope (e));
        EXPECT_EQ (e.points[0].time, 2.5);
        EXPECT_EQ (e.points[0].value, 0.75);
        EXPECT_EQ (e.points[0].tension, -0.5);
        EXPECT_EQ (e.section3Point, 2);
    }
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
    };
    auto empty = envelopeBytes (1, {});
    auto cut = two;
    cut.resize (two.size() - 1); // inside the fifth trailing integer
    auto many = two;
    many[8] = 0x88, many[9] = 0x13; // 5000 points
    auto format4 = two;
    format4[4] = 4;
    for (const auto& c : { Case { "no points", empty, true }, Case { "cut", cut, false }, Case { "5000 points", many, false },
                           Case { "format 4", format4, false }, Case { "nothing", {}, false } })
    {
        DrStateReader r (c.bytes.data(), c.bytes.size());
        DrEnvelope e;
        EXPECT_EQ (r.readEnvelope (e), c.ok) << c.name;
    }
}

TEST (VozudeCurves, SegmentCoefficientsAndTheCursor)
{
    const auto curveOf = [] (std::uint32_t type, double tension) {
        return buildCurve ({ { 0.0, 0.0, 0.0, 0, 0 }, { 1.0, 1.0, tension, type, 0 } }, 0.0);
    };
    const auto single = curveOf (0, 1.0);
    EXPECT_DOUBLE_EQ (single.coefficients[1][0], 1000000.0);
    EXPECT_EQ (single.coefficients[1][1], (double) (float) 1.0e-6);
    EXPECT_EQ (single.coefficients[1][2], (double) (float) std::log (1000001.0));
    EXPECT_EQ (curveOf (0, 0.0).directions[1], 2); // tension 0 draws straight
    const auto stairs = curveOf (3, 0.0);
    EXPECT_EQ (stairs.coefficients[1][0], 1002.0);
    EXPECT_DOUBLE_EQ (stairs.coefficients[1][1], 1.0 / 1001.0);
    EXPECT_EQ (stairs.coefficients[1][2], 0.5);

    // Every shape starts at 0 and ends at 1 (pulse and wave excepted), straight ones pass 0.5 at half.
    for (std::uint32_t type : { 0u, 1u, 7u, 8u, 9u, 10u, 11u, 12u, 99u })
        for (double tension : { -0.7, 0.0, 0.4 })
        {
            const auto c = curveOf (type, tension);
            EXPECT_NEAR (segmentShape (c, 1, 0.0), 0.0, 1e-5) << type << " " << tension;
            EXPECT_NEAR (segmentShape (c, 1, 1.0), 1.0, 1e-5) << type << " " << tension;
        }

    const auto empty = buildCurve ({}, 0.5);
    EXPECT_EQ (empty.total, 0.0);
    auto cursor = startCursor (empty);
    EXPECT_EQ (evalCurveAt (empty, cursor, 3.0), -0.5);

    // A ramp with a zero-time jump in the middle, then held past its end.
    const auto ramp = buildCurve ({ { 0.0, 0.0, 0.0, 0, 0 }, { 1.0, 1.0, 0.0, 0, 0 }, { 0.0, 0.25, 0.0, 0, 0 }, { 1.0, 0.75, 0.0, 0, 0 } }, 0.0);
    const auto s = sampleCurve (ramp, 9, 0.25);
    const std::vector<float> expected { 0.0f, 0.25f, 0.5f, 0.75f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f };
    EXPECT_EQ (s, expected);
    auto held = startCursor (ramp);
    EXPECT_EQ (evalCurveAt (ramp, held, 100.0), 0.75);
    EXPECT_EQ (evalCurveAt (ramp, held, 1.0), 0.75);

    float table[520];
    bool constant = false;
    double first = 0.0;
    DrEnvelope flat;
    flat.points = { { 0.0, 0.3, 0.0, 0, 0 }, { 2.0, 0.3, 0.0, 0, 0 } };
    harmonicTable (table, 0, flat, constant, first);
    EXPECT_TRUE (constant);
    EXPECT_EQ (table[0], 1.0f);
    EXPECT_EQ (table[519], 0.3f);
    DrEnvelope falling;
    falling.points = { { 0.0, 1.0, 0.0, 0, 0 }, { 9.0, 0.0, 0.0, 0, 0 } }; // one unit an octave
    harmonicTable (table, 0, falling, constant, first);
    EXPECT_FALSE (constant);
    EXPECT_NEAR (table[4], 1.0f, 1e-6);
    EXPECT_NEAR (table[5], 8.0f / 9.0f, 1e-5);  // harmonic 2
    EXPECT_NEAR (table[11], 6.0f / 9.0f, 1e-5); // harmonic 8
    EXPECT_NEAR (table[2], 1.0f - std::log2 (1.5f) / 9.0f, 1e-5);

    std::vector<double> values (300);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.5 + (double) i;
    for (size_t n : { 0u, 5u, 8u, 13u, 128u, 129u, 300u })
        EXPECT_DOUBLE_EQ (pairwiseSumDouble (values.data(), n), n * 0.5 + n * (n - 1.0) / 2.0) << n;
}

TEST (VozudeCurves, EnvelopeSustainsAndReleases)
{
    // Rate 0.25 per block: a point time of 1 lasts four blocks.
    DrEnvelope record;
    record.points = { { 0.0, 0.0, 0, 0, 0 }, { 1.0, 1.0, 0, 0, 0 }, { 2.0, 0.5, 0, 0, 0 }, { 1.0, 0.0, 0, 0, 0 } };
    record.loopEnd = 2;
    VozudeEnvelope env;
    buildEnvelope (env, record, 0.0, 0.25, false, {});
    auto s = startEnvelope (env);
    std::vector<double> out;
    out.push_back (advanceEnvelope (env, s, 0.0));
    for (int i = 0; i < 16; ++i)
        out.push_back (advanceEnvelope (env, s, 1.0));
    const std::vector<double> held { 0.0, 0.25, 0.5, 0.75, 1.0, 0.9375, 0.875, 0.8125, 0.75, 0.6875, 0.625, 0.5625, 0.5, 0.5, 0.5, 0.5, 0.5 };
    EXPECT_EQ (out, held);
    EXPECT_LT (s.stage, 6);
    releaseEnvelope (env, s);
    EXPECT_EQ (s.stage, 6);
    std::vector<double> tail;
    for (int i = 0; i < 5; ++i)
        tail.push_back (advanceEnvelope (env, s, 1.0));
    EXPECT_EQ (tail, (std::vector<double> { 0.375, 0.25, 0.125, 0.0, 0.0 }));
    EXPECT_EQ (s.stage, 9);
    releaseEnvelope (env, s); // a finished envelope stays finished
    EXPECT_EQ (s.stage, 9);

    // Released during the attack: the release starts from the level reached.
    auto early = startEnvelope (env);
    advanceEnvelope (env, early, 0.0);
    advanceEnvelope (env, early, 1.0);
    advanceEnvelope (env, early, 1.0);
    releaseEnvelope (env, early);
    EXPECT_NEAR (advanceEnvelope (env, early, 1.0), 0.375, 1e-6);
}

TEST (VozudeState, ContainerEdgesAreInvalid)
{
    const auto good = VozudeSound {}.state();
    ASSERT_TRUE (parseVozudeState (good).valid);
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool valid;
    };
    auto v15 = good;
    v15[2] = 15;
    auto word16 = good;
    word16[0] = 16, word16[1] = 0, word16[2] = 0, word16[3] = 0;
    auto maskGlobalOnly = good;
    maskGlobalOnly[4] = 4;
    auto bothButOne = good;
    bothButOne[4] = 7;
    bothButOne.resize (good.size() - vozudeGlobalBytes);
    auto noGlobal = good;
    noGlobal[4] = 1;
    auto longBlock = good;
    longBlock[8 + 3] = 0x7f;
    auto shortBlock = good;
    shortBlock[8] = 0x80, shortBlock[9] = 0x06, shortBlock[10] = 0, shortBlock[11] = 0; // 1664 bytes
    auto trailing = good;
    trailing.resize (good.size() + 50, 0xee);
    for (const auto& c : { Case { "7 bytes", std::vector<std::uint8_t> (good.begin(), good.begin() + 7), false }, Case { "version 15", v15, false },
                           Case { "word 16", word16, true }, Case { "global bit alone", maskGlobalOnly, false },
                           Case { "part B missing", bothButOne, false }, Case { "no global bit", noGlobal, false },
                           Case { "block past the end", longBlock, false }, Case { "block too short", shortBlock, false },
                           Case { "bytes after the global block", trailing, true } })
        EXPECT_EQ (parseVozudeState (c.bytes).valid, c.valid) << c.name;
    EXPECT_EQ (vozudeCompressorPreset (noGlobal), 0);
    const auto s = parseVozudeState (good);
    EXPECT_EQ (s.version, 19);
    EXPECT_TRUE (s.partA.present);
    EXPECT_FALSE (s.partB.present);
    EXPECT_EQ (s.partA.paramOffset, 12u);
    EXPECT_EQ (s.partA.modulations.size(), 43u);
    EXPECT_EQ (s.partA.curves.size(), 26u);
    EXPECT_EQ (s.partA.param (11), 1000);
    EXPECT_EQ (s.globalOffset, good.size() - vozudeGlobalBytes);
}

TEST (VozudeState, ParameterOffsetsAndCompressorPreset)
{
    VozudeSound sound;
    sound.b = VozudeSoundPart {};
    sound.setGlobal (288, 7);
    const auto both = sound.state();
    const auto s = parseVozudeState (both);
    ASSERT_TRUE (s.valid);
    sound.b.reset();
    const auto onlyA = sound.state();
    struct Case
    {
        int part, index;
        std::int32_t expected;
    };
    for (const auto& c : { Case { -1, 58, (std::int32_t) s.globalOffset + 232 }, Case { -1, 59, -1 }, Case { -1, -1, -1 },
                           Case { 1, 385, (std::int32_t) s.partB.paramOffset + 1540 }, Case { 0, 0, 12 }, Case { 0, 386, -1 },
                           Case { 0, -3, -1 }, Case { 2, 0, -1 } })
        EXPECT_EQ (vozudeParamOffset (both, c.part, c.index), c.expected) << c.part << " " << c.index;
    EXPECT_EQ (vozudeParamOffset (onlyA, 1, 385), -1);
    EXPECT_EQ (vozudeParamOffset ({ 1, 2, 3 }, 0, 0), -1);
    // The offsets point at the values.
    EXPECT_EQ (i32At (both, (size_t) vozudeParamOffset (both, 1, 11)), 1000);
    EXPECT_EQ (i32At (both, (size_t) vozudeParamOffset (both, -1, 12)), 1000);
    EXPECT_EQ (vozudeCompressorPreset (both), 7);
    EXPECT_EQ (vozudeCompressorPreset (sound.setGlobal (288, -2).state()), 0);
}

TEST (VozudeState, OlderVersionsUpgrade)
{
    VozudeSound sound;
    sound.b = VozudeSoundPart {};
    sound.a->params[343] = 1000;
    sound.a->params[344] = 0;
    sound.a->params[10] = 1234;
    const auto current = sound.state (19);
    EXPECT_FALSE (upgradeVozudeState (current).has_value());
    EXPECT_FALSE (vozudeUpgradedState (current).has_value());
    for (int version : { 11, 13, 15 })
    {
        const auto old = sound.state (version);
        EXPECT_FALSE (parseVozudeState (old).valid);
        const auto up = upgradeVozudeState (old);
        ASSERT_TRUE (up.has_value()) << version;
        EXPECT_EQ ((*up)[0], 0x03);
        EXPECT_EQ ((*up)[2], 0x13);
        EXPECT_EQ ((*up)[up->size() - 2], 0x00);
        EXPECT_EQ ((*up)[up->size() - 1], 0x01);
        // The inserted record is exactly the one the current layout writes as a default.
        EXPECT_EQ (up->size(), current.size() + 2) << version;
        const auto s = parseVozudeState (*up);
        ASSERT_TRUE (s.valid);
        EXPECT_EQ (s.partA.param (376), 0);
        EXPECT_EQ (s.partA.param (10), 1234);
        EXPECT_EQ (s.partA.param (343), version == 11 ? 698 : 1000);
        EXPECT_EQ (s.partA.param (344), 0);
        EXPECT_EQ (s.partB.modulations[33].amountA, 1.0f);
        EXPECT_EQ (s.partB.modulations[33].lfoSettings[0], 40898);
        EXPECT_TRUE (vozudeUpgradedState (old).has_value());
        EXPECT_TRUE (readVozudeState (old).valid);
    }
    auto noGlobalBit = sound.state (13);
    noGlobalBit[4] = 3;
    EXPECT_FALSE (upgradeVozudeState (noGlobalBit).has_value());
}

TEST (VozudeState, ProbeJudgesTheUpgradedBytes)
{
    VozudeSound sound;
    sound.b = VozudeSoundPart {};
    // An old state does not parse as it is, but the probe reads what the upgrade makes of it.
    const auto old = sound.state (13);
    ASSERT_FALSE (parseVozudeState (old).valid);
    EXPECT_TRUE (canReadState (old));
    EXPECT_TRUE (importNotes (old).empty());
    EXPECT_TRUE (canReadState (sound.state (19)));
    for (const auto& bad : { std::vector<std::uint8_t> {}, std::vector<std::uint8_t> (7, 0), std::vector<std::uint8_t> (64, 0xff) })
    {
        EXPECT_FALSE (canReadState (bad));
        EXPECT_EQ (importNotes (bad), std::vector<std::string> { "state not usable" });
    }
}

TEST (VozudePatch, PatchWideValues)
{
    struct Case
    {
        double rate;
        std::int32_t word;
        int interval;
        size_t fade;
    };
    for (const auto& c : { Case { 44100.0, 200, 88, 441 }, Case { 44100.0, 0, 4, 441 }, Case { 48000.0, 200, 96, 480 }, Case { 50.0, 200, 4, 1 } })
    {
        VozudeSound sound;
        sound.setGlobal (260, c.word);
        const auto p = buildVozudePatch (parseVozudeState (sound.state()), c.rate, 120.0, {});
        EXPECT_EQ (p->controlInterval, c.interval) << c.rate << " " << c.word;
        ASSERT_EQ (p->fadeCurve.size(), c.fade);
        if (c.fade == 1)
            EXPECT_NEAR (p->fadeCurve[0], 0.5f, 1.0e-6f);
        else
        {
            EXPECT_GT (p->fadeCurve.front(), 0.99f);
            EXPECT_LT (p->fadeCurve.back(), 0.01f);
        }
    }
    VozudeSound half;
    half.setGlobal (48, 0);
    EXPECT_EQ (buildVozudePatch (parseVozudeState (half.state()), 44100.0, 120.0, {})->masterGain, 0.0);
    EXPECT_EQ (buildVozudePatch (parseVozudeState (VozudeSound {}.state()), 44100.0, 120.0, {})->masterGain, 1.0);

    // The part crossfade: equal power between two enabled parts, 0.5 for a part alone.
    struct Mix
    {
        bool a, b, bEnabled;
        std::int32_t mix;
        double gainA, gainB;
        int active;
    };
    for (const auto& c : { Mix { true, true, true, 0, 0.5625, 0.0, 2 }, Mix { true, true, true, 500, 0.5625 * std::sqrt (0.5), 0.5625 * std::sqrt (0.5), 2 },
                           Mix { false, true, true, 0, 0.0, 0.5, 1 }, Mix { true, true, false, 0, 0.5, 0.5, 1 } })
    {
        VozudeSound sound;
        sound.setGlobal (40, c.mix);
        if (! c.a)
            sound.a.reset();
        if (c.b)
        {
            sound.b = VozudeSoundPart {};
            sound.b->extra[1660 - 1544] = c.bEnabled ? 1 : 0;
        }
        sound.setGlobal (288, 3);
        const auto p = buildVozudePatch (parseVozudeState (sound.state()), 44100.0, 120.0, {});
        EXPECT_EQ (p->activeCount, c.active);
        EXPECT_NEAR (p->parts[0].outputGain, c.gainA, 1e-6) << c.mix;
        EXPECT_NEAR (p->parts[1].outputGain, c.gainB, 1e-6) << c.mix;
        ASSERT_EQ (p->texts.size(), 1u);
        EXPECT_EQ (p->texts[0], "compressor preset 3 not available (off)");
    }
    // Preset bytes that read as a compressor leave no text; others do.
    VozudeSound named;
    named.setGlobal (288, 2);
    const auto namedState = parseVozudeState (named.state());
    EXPECT_TRUE (buildVozudePatch (namedState, 44100.0, 120.0, zavovartest::buildState (zavovartest::StateSpec {}))->texts.empty());
    EXPECT_EQ (buildVozudePatch (namedState, 44100.0, 120.0, { 1, 2, 3 })->texts, std::vector<std::string> { "compressor preset 2 not available (off)" });
    VozudeSound silent;
    silent.a->params[11] = 0;
    EXPECT_EQ (buildVozudePatch (parseVozudeState (silent.state()), 44100.0, 120.0, {})->parts[0].outputGain, 0.0);
}

TEST (VozudePatch, UnisonSpreadAndPool)
{
    struct Case
    {
        int voices, type;
        std::vector<double> expected;
    };
    const double m = (0.3069306930693069 - 0.2897196261682243) / 2.0;
    for (const auto& c : { Case { 1, 0, { 0.0 } }, Case { 2, 3, { 2.0 / 3.0, -2.0 / 3.0 } }, Case { 2, 0, { 1.3069306930693069 - m, -1.2897196261682243 - m } },
                           Case { 3, 2, { 1.0, 0.0, -1.0 } }, Case { 4, 4, { 0.75, -0.25, 0.25, -0.75 } } })
    {
        const auto spread = vozudeUnisonSpread (c.voices, c.type);
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR (spread[k], c.expected[k], 1e-6) << c.voices << " " << c.type << " " << k;
        for (size_t k = c.expected.size(); k < 9; ++k)
            EXPECT_EQ (spread[k], 0.0);
    }
    struct Pool
    {
        int a, b, pool;
        double levelA;
    };
    for (const auto& c : { Pool { 0, 1, 16, 1.0 }, Pool { 1, 1, 16, 1.0 }, Pool { 2, 1, 18, 0.6339746 }, Pool { 9, 9, 96, 1.0 - 0.5 * (std::pow (3.0, 8.0 / 9.0) - 1.0) },
                           Pool { 12, 4, 78, 1.0 - 0.5 * (std::pow (3.0, 8.0 / 9.0) - 1.0) } })
    {
        VozudeSound sound;
        sound.b = VozudeSoundPart {};
        sound.a->params[34] = c.a;
        sound.b->params[34] = c.b;
        const auto p = buildVozudePatch (parseVozudeState (sound.state()), 44100.0, 120.0, {});
        EXPECT_EQ (p->voicePool, c.pool) << c.a << " " << c.b;
        EXPECT_NEAR (p->parts[0].unisonLevel, c.levelA, 1e-6) << c.a;
    }
}

TEST (VozudePartialBank, RecurrenceAndGlide)
{
    alignas (32) double y1[8] {}, y0[8] {}, k[8];
    alignas (32) float target[8] {}, decay[8] {};
    alignas (32) double glide[8] {};
    std::fill (k, k + 8, 2.0);
    y1[0] = y0[0] = 1.0; // k = 2 holds a constant
    target[0] = 0.5f;
    glide[0] = 0.5;
    double out[4][4] {};
    renderPartials (y1, y0, k, target, glide, decay, 1, 4, out);
    EXPECT_EQ (out[0][0], 1.0); // the first frame at the current level, then the target (decay 0)
    EXPECT_EQ (out[1][0], 0.5);
    EXPECT_EQ (out[3][0], 0.5);

    // Two calls continue one sine without a seam.
    const double w = 2.0 * 3.141592653589793 * 0.01;
    auto start = [&] (double* a, double* b, double* kk) {
        for (int i = 0; i < 8; ++i)
        {
            kk[i] = 2.0 * std::cos (w * (i + 1));
            a[i] = 0.0;
            b[i] = -std::sin (w * (i + 1));
        }
    };
    double a1[8], a0[8], b1[8], b0[8], kk[8];
    start (a1, a0, kk);
    start (b1, b0, kk);
    std::fill (target, target + 8, 0.25f);
    std::fill (decay, decay + 8, 0.5f);
    double glideA[8], glideB[8];
    std::fill (glideA, glideA + 8, 0.125);
    std::fill (glideB, glideB + 8, 0.125);
    std::vector<std::array<double, 4>> whole (200), parts (200);
    renderPartials (a1, a0, kk, target, glideA, decay, 8, 200, reinterpret_cast<double (*)[4]> (whole.data()));
    renderPartials (b1, b0, kk, target, glideB, decay, 8, 120, reinterpret_cast<double (*)[4]> (parts.data()));
    renderPartials (b1, b0, kk, target, glideB, decay, 8, 80, reinterpret_cast<double (*)[4]> (parts.data() + 120));
    for (size_t j = 0; j < 200; ++j)
    {
        double expected = 0.0;
        for (int i = 0; i < 8; ++i)
            expected += (0.25 + 0.125 * std::pow (0.5, (double) j)) * std::sin (w * (i + 1) * (double) j);
        EXPECT_NEAR (whole[j][0] + whole[j][1] + whole[j][2] + whole[j][3], expected, 1e-9);
        EXPECT_EQ (whole[j], parts[j]);
    }
    EXPECT_EQ (std::vector<double> (glideA, glideA + 8), std::vector<double> (glideB, glideB + 8));

    // Both builds of the loop give the same samples.
    if (partialBankHasWide())
    {
        start (a1, a0, kk);
        start (b1, b0, kk);
        std::vector<std::array<double, 4>> plain (64), wide (64);
        renderPartialsPortable (a1, a0, kk, target, glideA, decay, 8, 64, reinterpret_cast<double (*)[4]> (plain.data()));
        renderPartialsWide (b1, b0, kk, target, glideB, decay, 8, 64, reinterpret_cast<double (*)[4]> (wide.data()));
        EXPECT_EQ (plain, wide);
    }
}

TEST (VozudeFuzz, RandomAndCutStatesNeverReadPastTheEnd)
{
    std::mt19937 rng (1234);
    VozudeSound sound;
    sound.b = VozudeSoundPart {};
    sound.a->adsr (0.1, 0.2, 0.5, 0.3);
    const auto good = sound.state();
    const auto old = sound.state (13);
    const auto run = [] (const std::vector<std::uint8_t>& bytes) {
        const auto s = readVozudeState (bytes);
        if (s.valid)
            buildVozudePatch (s, 44100.0, 120.0, {});
        vozudeUpgradedState (bytes);
        vozudeCompressorPreset (bytes);
        vozudeParamOffset (bytes, 1, 11);
    };
    for (const auto* base : { &good, &old })
    {
        for (size_t cut = 0; cut < base->size(); cut += 1 + cut / 7)
            run (std::vector<std::uint8_t> (base->begin(), base->begin() + (std::ptrdiff_t) cut));
        for (int round = 0; round < 300; ++round)
        {
            auto bytes = *base;
            for (int flips = 1 + (int) (rng() % 8); flips > 0; --flips)
                bytes[rng() % bytes.size()] = (std::uint8_t) rng();
            run (bytes);
        }
    }
    for (int round = 0; round < 200; ++round)
    {
        std::vector<std::uint8_t> bytes (rng() % 4000);
        for (auto& b : bytes)
            b = (std::uint8_t) rng();
        if (bytes.size() >= 8)
        {
            bytes[2] = 0x13, bytes[3] = 0; // a current version, so the parts are read
            bytes[4] = (std::uint8_t) (rng() % 8);
        }
        run (bytes);
    }
    auto oversized = good;
    oversized.resize (good.size() + 100000, 0x5a);
    EXPECT_TRUE (readVozudeState (oversized).valid);
}
} // namespace kelv::vozude
