// The Zavovar preset reader, its curve functions and the multiband compressor engine, on states
// the test writes itself.

#include "ClassicFxChecks.h"
#include "ZavovarTestStates.h"

#include "fx/blocks/ZavovarEngine.h"
#include "fx/blocks/ZavovarPreset.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::zavovartest;

namespace
{
std::unique_ptr<hlfx::ZavovarEngine> engineFor (const StateSpec& spec, double rate, int amount = 1000)
{
    std::unique_ptr<hlfx::ZavovarEngine> engine;
    hlfx::configureZavovar (engine, hlfx::parseZavovarState (buildState (spec), hlfx::zavovar), rate, amount);
    return engine;
}

Stereo runEngine (std::unique_ptr<hlfx::ZavovarEngine>& engine, Stereo s, int block = 256)
{
    for (size_t start = 0; start < s.size(); start += (size_t) block)
        hlfx::processZavovar (engine, s.left.data() + start, s.right.data() + start, (int) std::min<size_t> ((size_t) block, s.size() - start));
    return s;
}
} // namespace

TEST (ZavovarPreset, AcceptsAndRejectsStates)
{
    StateSpec spec;
    const auto good = buildState (spec);
    const auto preset = hlfx::parseZavovarState (good, hlfx::zavovar);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->valid, 1);
    EXPECT_EQ (preset->oversample, 0);
    EXPECT_FLOAT_EQ (preset->ceiling, 0.975f);

    struct Case
    {
        const char* what;
        std::function<void (StateSpec&)> change;
        bool accepted;
    } cases[] = {
        { "version 3", [] (StateSpec& s) { s.versionWord = 3; }, true },
        { "version 2", [] (StateSpec& s) { s.versionWord = 2; }, false },
        { "oversampling 1", [] (StateSpec& s) { s.oversampling = 1; }, true },
        { "oversampling 2", [] (StateSpec& s) { s.oversampling = 2; }, false },
        { "byte 508 set", [] (StateSpec& s) { s.byte508 = 1; }, false },
        { "type 2 in a compression curve", [] (StateSpec& s) { s.curves[2][1].type = 2; }, false },
        { "type 2 in an odd curve", [] (StateSpec& s) { s.curves[3][1].type = 2; }, true },
        { "zero points", [] (StateSpec& s) { s.curves[5].clear(); }, false },
        { "version 15", [] (StateSpec& s) { s.versionWord = 15; }, true },
    };
    for (const auto& c : cases)
    {
        StateSpec s;
        c.change (s);
        EXPECT_EQ (hlfx::parseZavovarState (buildState (s), hlfx::zavovar) != nullptr, c.accepted) << c.what;
    }

    // Too short, and truncated anywhere inside the curves.
    EXPECT_EQ (hlfx::parseZavovarState (Bytes (good.begin(), good.begin() + 521), hlfx::zavovar), nullptr);
    for (size_t cut = 522; cut < good.size(); cut += 7)
        EXPECT_EQ (hlfx::parseZavovarState (Bytes (good.begin(), good.begin() + (long) cut), hlfx::zavovar), nullptr) << cut;

    // The second variant rejects versions from 14 on by their first word alone.
    StateSpec v14;
    v14.versionWord = 14u << 16;
    v14.option = 0x41;
    const auto bytes14 = buildState (v14);
    const auto p14 = hlfx::parseZavovarState (bytes14, hlfx::zavovar);
    ASSERT_NE (p14, nullptr);
    EXPECT_FLOAT_EQ (p14->ceiling, 1.0f);
    EXPECT_EQ (p14->optionLowBit, 1);
    std::uint64_t start = 0, end = 0;
    ASSERT_TRUE (hlfx::locateCurve (bytes14, 0, start, end));
    EXPECT_EQ (start, 539u);
    StateSpec v14plain;
    v14plain.versionWord = 14;
    EXPECT_EQ (hlfx::parseZavovarState (buildState (v14plain), hlfx::vadezizavovor), nullptr);
    EXPECT_NE (hlfx::parseZavovarState (buildState (v14plain), hlfx::zavovar), nullptr);
    StateSpec v13;
    v13.versionWord = 13;
    EXPECT_NE (hlfx::parseZavovarState (buildState (v13), hlfx::vadezizavovor), nullptr);
}

TEST (ZavovarPreset, GainTablesFollowTheCurves)
{
    StateSpec spec;
    spec.curves[0] = ceilingCurve (2.0); // band 0 reaches the ceiling at an input level of 2
    const auto preset = hlfx::parseZavovarState (buildState (spec), hlfx::zavovar);
    ASSERT_NE (preset, nullptr);
    const auto& limited = preset->bands[0];
    EXPECT_NEAR (limited.tableLast, 16384, 2);
    EXPECT_EQ ((int) limited.gainTable.size(), limited.tableLast + 2);
    EXPECT_EQ (limited.gainTable[(size_t) limited.tableLast], limited.gainTable[(size_t) limited.tableLast + 1]);
    EXPECT_NEAR (limited.levelBeyond, 0.975, 1e-6);
    EXPECT_NEAR (limited.peakRatio, 1.0, 1e-6);

    // The identity curve: every level comes out times the ceiling.
    const auto& identity = preset->bands[1];
    for (int i : { 100, 8192, 20000 })
        EXPECT_NEAR (identity.gainTable[(size_t) i], 0.975, 1e-3) << i;
    EXPECT_NEAR (identity.peakRatio, 4.0, 1e-3);
    EXPECT_NEAR (identity.restGain, 0.975, 1e-3);
}

TEST (ZavovarPreset, MatrixSoloAndSaturation)
{
    struct Case
    {
        std::int32_t separation;
        std::array<float, 4> matrix;
    } matrices[] = { { 0, { 1, 1, 0, 0 } }, { 1000, { 0.5f, 0.5f, 0.5f, 0.5f } }, { -1000, { 1.5f, 1.5f, -0.5f, -0.5f } } };
    for (const auto& c : matrices)
    {
        StateSpec spec;
        spec.bandWord (1, 3) = c.separation;
        const auto preset = hlfx::parseZavovarState (buildState (spec), hlfx::zavovar);
        ASSERT_NE (preset, nullptr);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (preset->bands[1].matrix[i], c.matrix[i], 1e-6f) << c.separation;
    }

    StateSpec solo;
    solo.solo = 1;
    solo.selected = 1;
    auto preset = hlfx::parseZavovarState (buildState (solo), hlfx::zavovar);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->bands[0].mode, 2);
    EXPECT_EQ (preset->bands[1].mode, 0);
    EXPECT_EQ (preset->bands[2].mode, 2);
    EXPECT_EQ (preset->bands[3].mode, 1);
    solo.selected = 3;
    preset = hlfx::parseZavovarState (buildState (solo), hlfx::zavovar);
    for (const auto& b : preset->bands)
        EXPECT_EQ (b.mode, 0);

    StateSpec saturated;
    saturated.bandWord (0, 4) = -500;
    saturated.bandWord (1, 4) = 500;
    preset = hlfx::parseZavovarState (buildState (saturated), hlfx::zavovar);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->bands[0].saturationTable.size(), 65538u);
    EXPECT_EQ (preset->bands[0].saturationTable[0], 0.0f);
    EXPECT_NEAR (preset->bands[0].saturationTable[65536], 1.0f, 1e-6f);
    EXPECT_EQ (preset->bands[1].softClip, 1);
    EXPECT_NEAR (preset->bands[1].softClipThreshold, 0.5f, 1e-6f);
    EXPECT_NEAR (preset->bands[1].softClipRange, 0.5f, 1e-6f);
}

TEST (ZavovarPreset, CurveEditing)
{
    StateSpec spec;
    spec.curves[4] = { { 0.0, 0.2 }, { 0.5, 0.6, 0.3f }, { 0.0, 0.7 }, { 0.5, 0.9, -0.4f, 7 } };
    const auto bytes = buildState (spec);
    auto points = hlfx::curvePoints (bytes, 4);
    ASSERT_EQ (points.size(), 4u);
    EXPECT_FLOAT_EQ (points[1].tension, 0.3f);
    EXPECT_EQ (points[3].type, 7);

    // Unchanged points reproduce the state byte for byte; a changed point gets a fresh record.
    EXPECT_EQ (hlfx::replaceCurvePoints (bytes, 4, points), bytes);
    points[1].y = 0.65f;
    const auto changed = hlfx::replaceCurvePoints (bytes, 4, points);
    EXPECT_EQ (changed.size(), bytes.size());
    EXPECT_FLOAT_EQ (hlfx::curvePoints (changed, 4)[1].y, 0.65f);
    points.push_back ({ 0.1, 0.95f, 0.0f, 0 });
    const auto longer = hlfx::replaceCurvePoints (bytes, 4, points);
    EXPECT_EQ (longer.size(), bytes.size() + 24);
    EXPECT_EQ (hlfx::curvePoints (longer, 4).size(), 5u);
    EXPECT_EQ (hlfx::curvePoints (longer, 5).size(), 2u); // the next curve is still found
    EXPECT_EQ (hlfx::replaceCurvePoints (bytes, 4, {}), bytes);
    EXPECT_EQ (hlfx::replaceCurvePoints (bytes, 9, points), bytes);

    // A straight curve samples as its own position; a zero-width segment is a step.
    const auto straight = hlfx::sampleCurve ({ { 0.0, 0.0f, 0.0f, 0 }, { 1.0, 1.0f, 0.0f, 0 } }, 8);
    ASSERT_EQ (straight.size(), 9u);
    for (int k = 0; k <= 8; ++k)
        EXPECT_NEAR (straight[(size_t) k], k / 8.0, 1e-6) << k;
    const auto step = hlfx::sampleCurve ({ { 0.0, 0.0f, 0.0f, 0 }, { 0.5, 0.0f, 0.0f, 0 }, { 0.0, 1.0f, 0.0f, 0 }, { 0.5, 1.0f, 0.0f, 0 } }, 4);
    ASSERT_EQ (step.size(), 5u);
    EXPECT_NEAR (step[1], 0.0f, 1e-6f);
    EXPECT_NEAR (step[3], 1.0f, 1e-6f);
    EXPECT_TRUE (hlfx::sampleCurve ({ { 0.0, 0.0f, 0.0f, 0 }, { 1.0, 1.0f, 0.0f, 3 } }, 4).empty());

    EXPECT_EQ (hlfx::readAllCurves (bytes).size(), 8u);
    EXPECT_TRUE (hlfx::readAllCurves (Bytes (bytes.begin(), bytes.end() - 30)).empty());

    // Parameter words.
    auto edited = hlfx::applyParams (Bytes (bytes), { { 5, 400 }, { 59, 1 }, { 58, -3 } });
    EXPECT_EQ (hlfx::parseZavovarState (edited, hlfx::zavovar)->params[5], 400);
    EXPECT_EQ (hlfx::parseZavovarState (edited, hlfx::zavovar)->params[58], -3);
    const Bytes shortState (239, 0);
    EXPECT_EQ (hlfx::applyParams (Bytes (shortState), { { 58, 5 } }), shortState);
    EXPECT_FLOAT_EQ (hlfx::gainFromWord (1000), 1.0f);
    EXPECT_NEAR (hlfx::gainFromWord (2000), 8.0f, 1e-4f);
    EXPECT_EQ (hlfx::gainFromWord (0), 0.0f);
}

TEST (ZavovarPreset, RandomBytesNeverCrashTheReaders)
{
    unsigned seed = 25;
    const auto valid = buildState (StateSpec {});
    for (int round = 0; round < 1500; ++round)
    {
        auto bytes = round % 3 == 0 ? randomBytes ((size_t) (round % 1200), seed) : valid;
        if (round % 3 != 0)
        {
            const auto flips = randomBytes (8, seed);
            for (size_t k = 0; k + 1 < flips.size(); k += 2)
                bytes[(size_t) flips[k] * bytes.size() / 256] = flips[k + 1];
            bytes.resize ((size_t) (round * 7) % (bytes.size() + 1));
        }
        const auto preset = hlfx::parseZavovarState (bytes, round % 2);
        if (preset != nullptr)
            for (const auto& b : preset->bands)
                ASSERT_EQ ((int) b.gainTable.size(), b.tableLast + 2);
        hlfx::readAllCurves (bytes);
        hlfx::curvePoints (bytes, round % 8);
        hlfx::replaceCurvePoints (bytes, round % 8, { { 0.0, 0.5f, 0.0f, 0 } });
    }
}

TEST (ZavovarEngine, DefaultLatencyAndTheLinearPhaseCrossover)
{
    EXPECT_EQ (hlfx::zavovarLatency (engineFor (StateSpec {}, 44100.0)), 176);
    for (double rate : classicRates)
    {
        StateSpec spec;
        spec.fir = 1;
        auto engine = engineFor (spec, rate);
        ASSERT_NE (engine, nullptr);
        const int n = std::max ((int) std::nearbyint (rate * 0.004) | 1, 5);
        const int look = (int) std::nearbyint (2.0 * (std::pow (501.0, 0.1115) - 1.0) * 0.001 * rate);
        EXPECT_EQ (hlfx::zavovarLatency (engine), (n - 1) / 2 + look + look) << rate;
        // The three linear-phase bands sum to a delayed impulse; two identity curves scale it.
        auto out = runEngine (engine, impulse (4000, 0.25f, 0.125f, 1000));
        const size_t at = 1000 + (size_t) hlfx::zavovarLatency (engine);
        EXPECT_NEAR (out.left[at], 0.25f * 0.975f * 0.975f, 2e-3f) << rate;
        EXPECT_NEAR (out.right[at], 0.125f * 0.975f * 0.975f, 1e-3f) << rate;
        out.left[at] = 0.0f;
        EXPECT_LT (peak (out.left), 5e-3) << rate;
    }
}

TEST (ZavovarEngine, CompressionOffIsFlatThroughTheCrossover)
{
    for (double rate : classicRates)
        for (std::uint32_t oversampling : { 0u, 1u })
        {
            StateSpec spec;
            spec.oversampling = oversampling;
            for (int b = 0; b < 4; ++b)
                spec.bandWord (b, 0) = 1;
            auto engine = engineFor (spec, rate);
            EXPECT_EQ (hlfx::zavovarLatency (engine), 0);
            for (double hz : { 60.0, 700.0, 6000.0 })
            {
                hlfx::resetZavovar (engine);
                const auto out = runEngine (engine, sine (hz, rate, (size_t) (0.5 * rate)));
                EXPECT_NEAR (db (rms (out.left, out.size() / 2) / (0.5 / std::sqrt (2.0))), 0.0, 0.1) << rate << " " << hz;
            }
        }
}

TEST (ZavovarEngine, LimiterCurveHoldsLoudSignalsAtTheCeiling)
{
    for (double rate : classicRates)
    {
        StateSpec spec;
        spec.curves[6] = limiterCurve (1.0); // the master flattens at full scale
        auto engine = engineFor (spec, rate);
        const auto out = runEngine (engine, sine (200.0, rate, rate, 1.8f));
        const double outPeak = peak (out.left, (size_t) (0.5 * rate));
        EXPECT_LT (outPeak, 1.0) << rate;
        EXPECT_GT (outPeak, 0.9) << rate;
        // A quiet signal passes with the two identity gains.
        hlfx::resetZavovar (engine);
        const auto quiet = runEngine (engine, sine (200.0, rate, rate, 0.1f));
        EXPECT_NEAR (peak (quiet.left, (size_t) (0.5 * rate)), 0.1 * 0.975 * 0.975, 3e-3) << rate;
    }
}

TEST (ZavovarEngine, HugeLevelsStayOnTheirTable)
{
    // Levels far beyond full scale used to become a table index through an out-of-range cast.
    for (float level : { 1.0e4f, 1.0e8f, 3.0e38f })
    {
        auto engine = engineFor (StateSpec {}, 44100.0);
        const auto out = runEngine (engine, sine (200.0, 44100.0, 8820, level));
        EXPECT_EQ (out.left.size(), 8820u) << level;
    }
}

TEST (ZavovarEngine, SilencePassesUntouchedAfterTheTail)
{
    auto engine = engineFor (StateSpec {}, 48000.0);
    auto loud = noise (4800, 2);
    runEngine (engine, loud);
    Stereo quiet (3 * 48000);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet.left[i] = quiet.right[i] = (i % 2 ? 5e-7f : -5e-7f);
    const auto out = runEngine (engine, quiet, 512);
    const auto from = (size_t) (2.0 * 48000);
    for (size_t i = from; i < out.size(); ++i)
        ASSERT_EQ (out.left[i], quiet.left[i]) << i;

    std::unique_ptr<hlfx::ZavovarEngine> none;
    float l[4] = { 0.5f, 0.5f, 0.5f, 0.5f }, r[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    hlfx::processZavovar (none, l, r, 4);
    EXPECT_EQ (l[3], 0.5f);
    hlfx::configureZavovar (engine, nullptr, 48000.0, 1000);
    EXPECT_EQ (engine, nullptr);
}

TEST (ZavovarEngine, SameOutputForAnyBlockSplit)
{
    for (double rate : classicRates)
    {
        StateSpec spec;
        spec.curves[2] = limiterCurve (0.3);
        spec.bandWord (1, 12) = 1; // RMS detector
        spec.oversampling = 1;
        const auto input = noise (12000, 5, 0.8f);
        auto whole = engineFor (spec, rate);
        const auto reference = runEngine (whole, input, 12000);
        for (int block : classicBlocks)
        {
            auto split = engineFor (spec, rate);
            const auto out = runEngine (split, input, block);
            float worst = 0.0f;
            for (size_t i = 0; i < out.size(); ++i)
                worst = std::max (worst, std::abs (out.left[i] - reference.left[i]));
            EXPECT_LT (worst, 1e-5f) << rate << " " << block;
        }
    }
}

TEST (ZavovarEngine, ProcessesWithoutAllocating)
{
    StateSpec spec;
    spec.oversampling = 1;
    spec.fir = 1;
    auto engine = engineFor (spec, 96000.0, 600);
    auto s = noise (4096, 3);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    hlfx::processZavovar (engine, s.left.data(), s.right.data(), 4096);
    hlfx::resetZavovar (engine);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
