#include "VexicFixtures.h"
#include "instruments/vexic/VexicSpectra.h"
#include "instruments/vexic/VexicWaveTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace vexictest;

TEST (VexicSpectra, EmptyPathGivesOnlyTheSine)
{
    const auto table = vexic::loadBuiltinSpectra ({});
    EXPECT_FALSE (table->loaded);
    EXPECT_EQ (table->spectra[1][0], 1.0f);
    for (int s = 0; s <= 32; ++s)
        for (int v = 0; v < 256; ++v)
            if (s != 1 || v != 0)
                ASSERT_EQ (table->spectra[(size_t) s][(size_t) v], 0.0f) << s << " " << v;
    EXPECT_EQ (vexic::loadBuiltinSpectra ({}), table);
    EXPECT_FALSE (vexicSpectraAvailable ({}));
    EXPECT_FALSE (vexicSpectraAvailable ("/no/such/Diziz Edazevave_x64.dll"));
}

TEST (VexicSpectra, RecognisedFileFillsTheSpectraChunkByChunk)
{
    SpectraFile file ({ { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.5f, 0.25f, 0.125f, 0.0f } }, 8192, 9000); // one chunk past the end
    const auto table = vexic::loadBuiltinSpectra (file.path(), file.layout);
    ASSERT_TRUE (table->loaded);
    EXPECT_EQ (table->spectra[1][0], 0.0f); // the file replaces the sine too
    EXPECT_EQ (table->spectra[1][1], 1.0f);
    EXPECT_EQ (table->spectra[1][4], 0.0f); // chunk 1 lies past the end: zeros
    EXPECT_EQ (table->spectra[2][2], 0.125f);
    EXPECT_EQ (table->spectra[3][0], 0.0f); // no offset: zeros

    // Cached by path, failures too; another spelling of the same path is another entry.
    EXPECT_EQ (vexic::loadBuiltinSpectra (file.path(), file.layout), table);
    EXPECT_EQ (vexic::loadBuiltinSpectra (file.path()), table);
    auto spelled = file.path();
    std::replace (spelled.begin(), spelled.end(), '/', '\\');
    const auto other = vexic::loadBuiltinSpectra (spelled, file.layout);
    EXPECT_NE (other, table);
    EXPECT_TRUE (other->loaded); // opened through the slash spelling
}

TEST (VexicSpectra, ShortOrForeignFilesAreNotUsed)
{
    SpectraFile small ({ { 0.0f, 1.0f, 0.0f, 0.0f } }, 4096);
    EXPECT_FALSE (vexic::loadBuiltinSpectra (small.path(), small.layout)->loaded);
    SpectraFile foreign ({ { 0.0f, 1.0f, 0.0f, 0.0f } });
    auto layout = foreign.layout;
    layout.digest[0] = layout.digest[0] == '0' ? '1' : '0';
    const auto table = vexic::loadBuiltinSpectra (foreign.path(), layout);
    EXPECT_FALSE (table->loaded);
    EXPECT_EQ (table->spectra[1][0], 1.0f);
    EXPECT_FALSE (vexicSpectraAvailable (foreign.path())); // the failure is remembered
}

vexic::Spectrum harmonic (int h, float amplitude = 1.0f, float phase = 0.0f)
{
    vexic::Spectrum s {};
    s[(size_t) h - 1] = amplitude;
    s[(size_t) h + 127] = phase;
    return s;
}

TEST (VexicWaveTables, LevelsHoldTheHarmonicsBelowTheirLimit)
{
    const auto sine = vexic::waveTableFor (harmonic (1));
    for (int level : { 0, 64, 127 })
        for (int n = 0; n < 256; n += 17)
            EXPECT_NEAR (sine->level (level)[4 * n], std::sin (n * 6.28318530718 / 256.0), 1e-6);
    // Between points the cubic segments follow the sine closely.
    EXPECT_NEAR (sine->valueAt (5, 10.5), std::sin (10.5 * 6.28318530718 / 256.0), 1e-4);

    const auto top = vexic::waveTableFor (harmonic (128, 0.5f, 0.25f));
    float level0 = 0.0f, level1 = 0.0f;
    for (int n = 0; n < 256; ++n)
    {
        level0 = std::max (level0, std::abs (top->level (0)[4 * n]));
        for (int k = 0; k < 4; ++k)
            level1 = std::max (level1, std::abs (top->level (1)[4 * n + k]));
    }
    EXPECT_GT (level0, 0.1f);
    EXPECT_EQ (level1, 0.0f);

    const auto silent = vexic::waveTableFor (vexic::Spectrum {});
    for (float c : silent->coefficients)
        ASSERT_EQ (c, 0.0f);
}

TEST (VexicWaveTables, SharedWhileHeldAndBuiltAnewAfterwards)
{
    const auto spectrum = harmonic (3, 0.7f, 0.25f);
    auto a = vexic::waveTableFor (spectrum);
    auto b = vexic::waveTableFor (spectrum);
    EXPECT_EQ (a, b);
    EXPECT_NE (vexic::waveTableFor (harmonic (3, 0.7f, 0.26f)), a);
    std::weak_ptr<const vexic::WaveTable> old = a;
    a.reset();
    b.reset();
    EXPECT_TRUE (old.expired());
    const auto again = vexic::waveTableFor (spectrum);
    EXPECT_NEAR (again->valueAt (0, 0.0), 0.7 * std::sin (0.25 * 6.28318530718), 1e-6);
}
} // namespace
} // namespace kelv
