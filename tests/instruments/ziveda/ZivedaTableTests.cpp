// FFT, operator tables and the band-limited table cache of the FM engine, measured by spectrum.
#include "instruments/ziveda/ZivedaFft.h"
#include "instruments/ziveda/ZivedaOperatorWaveform.h"
#include "instruments/ziveda/ZivedaWaveCache.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <limits>
#include <random>

namespace kelv::ziveda
{
namespace
{
using Complex = std::complex<double>;

/** An operator shape block with harmonic levels, shape and the byte options. */
struct ShapeBlock
{
    std::vector<uint8_t> bytes = std::vector<uint8_t> (OperatorShape::blockSize, 0);

    ShapeBlock& i32 (int offset, int32_t v)
    {
        std::memcpy (bytes.data() + offset, &v, 4);
        return *this;
    }
    ShapeBlock& level (int harmonic, float v)
    {
        std::memcpy (bytes.data() + 12 + 4 * harmonic, &v, 4);
        return *this;
    }
    ShapeBlock& byte (int offset, uint8_t v)
    {
        bytes[(size_t) offset] = v;
        return *this;
    }
    ShapeBlock& shape (int v) { return i32 (2060, v); }
    ShapeBlock& bandLimit (int v) { return i32 (2076, v); }
};

ShapeBlock plainBlock() { return ShapeBlock {}.level (0, 1.0f).bandLimit (128); }

const std::vector<float>& buildTable (Patch& patch, const ShapeBlock& block, int j = 0)
{
    patch.state.sections[(size_t) j].shapeBlock = block.bytes;
    buildOperatorWaveform (patch, j);
    return patch.opWaveforms[(size_t) j];
}

/** Harmonic magnitudes of one table cycle (bins 0..count). */
std::vector<double> harmonics (const std::vector<float>& table, int count)
{
    std::vector<Complex> bins (table.begin(), table.begin() + Patch::tableSize);
    fft (bins, false);
    std::vector<double> m ((size_t) count + 1);
    for (int k = 0; k <= count; ++k)
        m[(size_t) k] = std::abs (bins[(size_t) k]) / (Patch::tableSize / 2);
    return m;
}

double naiveDftError (const std::vector<Complex>& in, bool inverse)
{
    auto out = in;
    fft (out, inverse);
    const int n = (int) in.size();
    double worst = 0.0;
    for (int k = 0; k < n; ++k)
    {
        Complex sum {};
        for (int t = 0; t < n; ++t)
            sum += in[(size_t) t] * std::polar (1.0, (inverse ? 2.0 : -2.0) * std::numbers::pi * k * t / n);
        worst = std::max (worst, std::abs (sum - out[(size_t) k]));
    }
    return worst;
}
} // namespace

TEST (ZivedaFft, MatchesDirectTransformBothWays)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (int n : { 2, 8, 64, 256 })
    {
        std::vector<Complex> data ((size_t) n);
        for (auto& c : data)
            c = { u (rng), u (rng) };
        EXPECT_LT (naiveDftError (data, false), 1e-10) << n;
        EXPECT_LT (naiveDftError (data, true), 1e-10) << n;
    }
}

TEST (ZivedaFft, InverseRealTransformRestoresTheSignal)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    const int n = 1024;
    std::vector<Complex> signal ((size_t) n);
    for (auto& c : signal)
        c = { u (rng), 0.0 };
    auto bins = signal;
    fft (bins, false);
    bins.resize ((size_t) n / 2 + 1);
    const auto back = inverseRealFft (bins, n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (back[(size_t) i], signal[(size_t) i].real(), 1e-12) << i;
}

TEST (ZivedaOperatorWaveform, SineIsOneCyclePeakOne)
{
    Patch patch;
    const auto& t = buildTable (patch, plainBlock());
    ASSERT_EQ (t.size(), 16385u);
    EXPECT_EQ (t[16384], t[0]);
    EXPECT_NEAR (t[4096], 1.0f, 1e-6);
    EXPECT_NEAR (t[12288], -1.0f, 1e-6);
    const auto h = harmonics (t, 8);
    EXPECT_NEAR (h[1], 1.0, 1e-4);
    for (int k = 2; k <= 8; ++k)
        EXPECT_LT (h[(size_t) k], 1e-5) << k;
    EXPECT_TRUE (patch.opSpectra[0].empty());
}

TEST (ZivedaOperatorWaveform, SpectraFollowTheShape)
{
    Patch patch;
    // saw: every harmonic at 1/k
    auto saw = harmonics (buildTable (patch, plainBlock().shape (256)), 9);
    for (int k = 2; k <= 9; ++k)
        EXPECT_NEAR (saw[(size_t) k] / saw[1], 1.0 / k, 0.01) << k;
    EXPECT_GT (buildTable (patch, plainBlock().shape (256))[100], 0.9f); // a falling ramp starts high

    // square: odd harmonics at 1/k, even ones absent
    auto square = harmonics (buildTable (patch, plainBlock().shape (384)), 9);
    for (int k = 2; k <= 9; ++k)
        if (k % 2 == 0)
            EXPECT_LT (square[(size_t) k] / square[1], 1e-3) << k;
        else
            EXPECT_NEAR (square[(size_t) k] / square[1], 1.0 / k, 0.01) << k;

    // triangle: odd harmonics at 1/k^2
    auto triangle = harmonics (buildTable (patch, plainBlock().shape (128)), 9);
    for (int k = 3; k <= 9; k += 2)
        EXPECT_NEAR (triangle[(size_t) k] / triangle[1], 1.0 / (k * k), 0.002) << k;
    EXPECT_LT (triangle[2] / triangle[1], 1e-3);

    // shape 512: +1 for an eighth of the cycle, -1 after
    const auto& pulse = buildTable (patch, plainBlock().shape (512));
    int high = 0;
    for (int n = 0; n < 16384; ++n)
        high += pulse[(size_t) n] > 0.0f ? 1 : 0;
    EXPECT_NEAR (high, 2048, 2);

    // bend and fold turn a sine into a richer tone
    auto bent = harmonics (buildTable (patch, plainBlock().i32 (2068, 64)), 5);
    auto folded = harmonics (buildTable (patch, plainBlock().i32 (2072, 200)), 5);
    EXPECT_GT (bent[2] + bent[3], 0.05);
    EXPECT_GT (folded[3], 0.05);
    EXPECT_LT (folded[2], 1e-4); // folding keeps the half-wave symmetry
}

TEST (ZivedaOperatorWaveform, CycleModesRectifyAndSilence)
{
    Patch patch;
    const auto& gap = buildTable (patch, plainBlock().byte (2081, 1));
    float firstHalf = 0.0f, secondHalf = 0.0f;
    for (int n = 0; n < 8192; ++n)
    {
        firstHalf = std::max (firstHalf, std::abs (gap[(size_t) n]));
        secondHalf = std::max (secondHalf, std::abs (gap[(size_t) n + 8192]));
    }
    EXPECT_NEAR (firstHalf, 1.0f, 1e-5);
    EXPECT_EQ (secondHalf, 0.0f);

    const auto& rectified = buildTable (patch, plainBlock().byte (2082, 1));
    EXPECT_GE (*std::min_element (rectified.begin(), rectified.end()), 0.0f);
    EXPECT_NEAR (rectified[12288], 1.0f, 1e-6);

    const auto& silent = buildTable (patch, ShapeBlock {}.bandLimit (128));
    EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float v) { return v == 0.0f; }));

    const auto& truncated = buildTable (patch, ShapeBlock { std::vector<uint8_t> (17, 0xFF) });
    EXPECT_EQ (truncated.size(), 16385u); // short or garbled blocks never crash
}

TEST (ZivedaOperatorWaveform, RandomAndTruncatedBlocksGiveFiniteTables)
{
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> byte (0, 255);
    std::uniform_int_distribution<int> size (0, OperatorShape::blockSize + 8);
    for (int round = 0; round < 12; ++round)
    {
        Patch patch;
        ShapeBlock block { std::vector<uint8_t> ((size_t) size (rng)) };
        for (auto& b : block.bytes)
            b = (uint8_t) byte (rng);
        if (round % 3 == 0 && block.bytes.size() >= 16)
            block.level (0, std::numeric_limits<float>::quiet_NaN());
        patch.smoothBandLimitOn = round % 2 == 0;
        const auto& t = buildTable (patch, block);
        ASSERT_EQ (t.size(), 16385u);
        for (float v : t)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 4.0f) << "round " << round;
        for (const auto& c : patch.opSpectra[0])
            ASSERT_TRUE (std::isfinite (c.real()) && std::isfinite (c.imag()));
    }
}

TEST (ZivedaOperatorWaveform, BandLimitKeepsLowBins)
{
    struct Case
    {
        int bandLimit;
        int firstRemoved;
    };
    for (auto c : { Case { 0, 5 }, Case { 64, 291 } })
    {
        Patch patch;
        auto block = ShapeBlock {}.shape (256).bandLimit (c.bandLimit);
        for (int i = 0; i < 256; ++i)
            block.level (i, 1.0f / (i + 1)); // rich enough to reach every kept bin
        const auto h = harmonics (buildTable (patch, block), 300);
        EXPECT_GT (h[(size_t) c.firstRemoved - 1], 1e-4) << c.bandLimit;
        for (int k = c.firstRemoved; k <= 300; ++k)
            ASSERT_LT (h[(size_t) k], 1e-6) << c.bandLimit << " bin " << k;
    }
    Patch patch;
    auto h = harmonics (buildTable (patch, plainBlock().shape (256)), 2000);
    EXPECT_GT (h[1500], 1e-5); // band limit 128 keeps everything
}

TEST (ZivedaOperatorWaveform, SpectrumOnlyForBandLimitedPlaybackWithoutStringMode)
{
    Patch patch;
    buildTable (patch, plainBlock().shape (256).byte (2087, 1));
    ASSERT_EQ (patch.opSpectra[0].size(), 8193u);
    EXPECT_NEAR (std::abs (patch.opSpectra[0][3]) / std::abs (patch.opSpectra[0][1]), 1.0 / 3.0, 0.01);
    buildTable (patch, plainBlock().shape (256).byte (2087, 1).byte (2086, 1));
    EXPECT_TRUE (patch.opSpectra[0].empty());
    EXPECT_EQ (patch.opWaveforms[0].size(), 16385u);
}

namespace
{
Patch sawPatch()
{
    Patch patch;
    auto block = ShapeBlock {}.shape (256).bandLimit (128).byte (2087, 1);
    for (int i = 0; i < 256; ++i)
        block.level (i, i == 0 ? 1.0f : 0.0f);
    patch.state.sections[0].shapeBlock = block.bytes;
    buildOperatorWaveform (patch, 0);
    return patch;
}

/** Largest level of anything that is not a harmonic below half the rate, in dB below the fundamental. */
double aliasLevelDb (const float* table, int length, double frequency, double rate)
{
    const int n = 16384;
    std::vector<Complex> signal ((size_t) n);
    double phase = 0.0;
    const double inc = frequency / rate;
    for (int i = 0; i < n; ++i)
    {
        const double pos = phase * length;
        const int k = (int) pos;
        const double frac = pos - k;
        const double v = table[k] + (table[k + 1] - table[k]) * frac;
        const double x = (double) i / (n - 1);
        const double window = 0.35875 - 0.48829 * std::cos (2 * std::numbers::pi * x) + 0.14128 * std::cos (4 * std::numbers::pi * x)
                              - 0.01168 * std::cos (6 * std::numbers::pi * x);
        signal[(size_t) i] = v * window;
        phase += inc;
        phase -= std::floor (phase);
    }
    fft (signal, false);
    auto binOf = [&] (double f) { return f / rate * n; };
    const double fundamental = std::abs (signal[(size_t) std::lround (binOf (frequency))]);
    double worst = 0.0;
    for (int b = 8; b < n / 2; ++b)
    {
        bool nearHarmonic = false;
        for (int h = 1; h * frequency < rate / 2; ++h)
            nearHarmonic = nearHarmonic || std::abs (b - binOf (h * frequency)) < 6.0;
        if (! nearHarmonic)
            worst = std::max (worst, std::abs (signal[(size_t) b]));
    }
    return 20.0 * std::log10 (worst / fundamental);
}
} // namespace

TEST (ZivedaWaveCache, HarmonicRangeFollowsFrequencyAndQuality)
{
    auto patch = sawPatch();
    WaveCache cache;
    cache.prepare();
    int length = 0, entry = -1;
    EXPECT_NE (cache.bandLimitedTable (patch, 0, (float) (100.0 / 44100.0), 44100.0, false, length, entry), nullptr);
    EXPECT_EQ (length, 4096);
    EXPECT_EQ (cache.entries()[(size_t) entry].firstTapered, 191);
    EXPECT_EQ (cache.entries()[(size_t) entry].lastHarmonic, 211);

    EXPECT_EQ (cache.bandLimitedTable (patch, 0, (float) (5.0 / 44100.0), 44100.0, false, length, entry), nullptr);
    EXPECT_NE (cache.bandLimitedTable (patch, 0, (float) (5.0 / 44100.0), 44100.0, true, length, entry), nullptr);
    EXPECT_EQ (length, 16384);

    // below 0.1 Hz counts as 0.1 Hz: harmonic 190125 is beyond any table
    EXPECT_EQ (cache.bandLimitedTable (patch, 0, 0.0f, 44100.0, true, length, entry), nullptr);
    // no spectrum, no band limiting
    EXPECT_EQ (cache.bandLimitedTable (patch, 1, 0.01f, 44100.0, false, length, entry), nullptr);
}

TEST (ZivedaWaveCache, VoicesShareEntriesAndFreedOnesAreReused)
{
    auto patch = sawPatch();
    WaveCache cache;
    cache.prepare();
    int length = 0, a = -1, b = -1;
    const float inc = (float) (440.0 / 48000.0);
    const float* first = cache.bandLimitedTable (patch, 0, inc, 48000.0, false, length, a);
    const float* second = cache.bandLimitedTable (patch, 0, inc, 48000.0, false, length, b);
    EXPECT_EQ (first, second);
    EXPECT_EQ (a, b);
    EXPECT_EQ (cache.entries()[(size_t) a].users, 2);
    cache.release (a);
    cache.release (b);
    EXPECT_EQ (cache.entries()[(size_t) a].users, 0);
    EXPECT_EQ (cache.entries().size(), 1u);

    // fill past 24 entries with distinct pitches, each released: the cache stops growing
    for (int note = 0; note < 40; ++note)
    {
        int e = -1;
        cache.bandLimitedTable (patch, 0, (float) (200.0 * std::pow (2.0, note / 12.0) / 48000.0), 48000.0, false, length, e);
        cache.release (e);
    }
    EXPECT_EQ (cache.entries().size(), 24u);
}

TEST (ZivedaWaveCache, HighNotesStayFreeOfAliasing)
{
    auto patch = sawPatch();
    const float* plain = patch.opWaveforms[0].data();
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double note : { 96.0, 108.0, 120.0 })
        {
            const double frequency = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
            WaveCache cache;
            cache.prepare();
            int length = 0, entry = -1;
            const float* limited = cache.bandLimitedTable (patch, 0, (float) (frequency / rate), rate, false, length, entry);
            ASSERT_NE (limited, nullptr);
            EXPECT_LT (aliasLevelDb (limited, length, frequency, rate), -80.0) << rate << " note " << note;
            // the same note from the plain table does alias: the measurement sees it
            EXPECT_GT (aliasLevelDb (plain, 16384, frequency, rate), -60.0) << rate << " note " << note;
        }
}

TEST (ZivedaWaveCache, LookupsAndBuildsAllocateNothingAfterPrepare)
{
    auto patch = sawPatch();
    WaveCache cache;
    cache.prepare();
    int length = 0, entry = -1;
    kelv::test::countAllocationsOnThisThread (true);
    kelv::test::countedAllocations = 0;
    for (int note = 0; note < 20; ++note)
        for (int voice = 0; voice < 2; ++voice)
        {
            cache.bandLimitedTable (patch, 0, (float) (300.0 * std::pow (2.0, note / 12.0) / 44100.0), 44100.0, note % 2 == 0,
                                    length, entry);
            cache.release (entry);
        }
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}
} // namespace kelv::ziveda
