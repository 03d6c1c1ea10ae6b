// The linear-phase FFT filter: its delay, its gain, its response on tones and the shared tables.

#include "ClassicFxChecks.h"

#include "fx/dsp/FftFilter.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;
using kelv::peqdr::FftFilter;

namespace
{
std::vector<float> fftFilterRun (FftFilter& f, std::vector<float> left, std::vector<float>* right = nullptr)
{
    for (size_t i = 0; i < left.size(); ++i)
    {
        float r = right != nullptr ? (*right)[i] : 0.0f;
        f.processSample (left[i], r);
        if (right != nullptr)
            (*right)[i] = r;
    }
    return left;
}
} // namespace

TEST (Classic4FftFilter, SilentUntilAResponseIsSet)
{
    FftFilter unprepared;
    float l = 1.0f, r = -1.0f;
    unprepared.processSample (l, r); // no buffers: leaves the samples alone, never crashes
    EXPECT_EQ (l, 1.0f);

    FftFilter f;
    f.prepare (256);
    const auto out = fftFilterRun (f, noise (2000).left);
    EXPECT_EQ (peak (out), 0.0);
}

TEST (Classic4FftFilter, FlatResponseIsADelayOfThreeQuartersOfTheSize)
{
    for (int n : { 256, 1024, 4096 })
        for (size_t at : { (size_t) 0, (size_t) 1, (size_t) n / 2 - 1, (size_t) 777 })
        {
            FftFilter f;
            f.prepare (n);
            f.setResponse (std::vector<float> ((size_t) n / 2 + 1, 1.0f));
            const size_t length = at + (size_t) (2 * n);
            auto right = impulse (length, 0.0f, -0.5f, at).right;
            const auto left = fftFilterRun (f, impulse (length, 1.0f, 0.0f, at).left, &right);
            const double gain = std::sin (3.14159265358979 * (n / 4) / (n / 2 - 1));
            const size_t expectedAt = at + (size_t) (3 * n / 4);
            EXPECT_NEAR (left[expectedAt], gain, 1e-5) << n << " " << at;
            EXPECT_NEAR (right[expectedAt], -0.5 * gain, 1e-5) << n << " " << at;
            double elsewhere = 0.0;
            for (size_t i = 0; i < left.size(); ++i)
                if (i != expectedAt)
                    elsewhere = std::max (elsewhere, (double) std::abs (left[i]));
            EXPECT_LT (elsewhere, 1e-5) << n << " " << at;
        }
}

TEST (Classic4FftFilter, ResetKeepsTheResponse)
{
    FftFilter f;
    f.prepare (512);
    f.setResponse (std::vector<float> (257, 1.0f));
    fftFilterRun (f, noise (700).left);
    f.reset();
    const auto out = fftFilterRun (f, impulse (1024).left);
    EXPECT_EQ (onset (out, 0, 0.5f), (size_t) 384);
    // A vector too short for the size changes nothing.
    f.setResponse (std::vector<float> (10, 0.0f));
    f.reset();
    EXPECT_EQ (onset (fftFilterRun (f, impulse (1024).left), 0, 0.5f), (size_t) 384);
}

TEST (Classic4FftFilter, LowPassResponseMeasuredOnTones)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const int n = 2048;
        std::vector<float> response ((size_t) n / 2 + 1, 0.0f);
        for (int k = 0; k <= n / 2; ++k)
            response[(size_t) k] = k * rate / n < 2000.0 ? 1.0f : 0.0f;
        struct Case
        {
            double hz, minDb, maxDb;
        };
        for (const Case c : { Case { 300.0, -0.5, 0.3 }, Case { 1000.0, -0.5, 0.3 }, Case { 6000.0, -200.0, -40.0 }, Case { 15000.0, -200.0, -40.0 } })
        {
            FftFilter f;
            f.prepare (n);
            f.setResponse (response);
            const auto out = fftFilterRun (f, sine (c.hz, rate, (size_t) rate / 2).left);
            const double level = db (rms (out, (size_t) rate / 4) / (0.5 / std::sqrt (2.0)));
            EXPECT_GE (level, c.minDb) << rate << " " << c.hz;
            EXPECT_LE (level, c.maxDb) << rate << " " << c.hz;
        }
    }
}

TEST (Classic4FftFilter, TablesAreSharedPerSize)
{
    FftFilter a, b, c;
    a.prepare (1024);
    b.prepare (1024);
    c.prepare (2048);
    EXPECT_EQ (a.tables().get(), b.tables().get());
    EXPECT_NE (a.tables().get(), c.tables().get());
    EXPECT_EQ (peqdr::twiddlesFor (1024).get(), a.tables().get());
    const auto& t = *a.tables();
    EXPECT_EQ (t.forward.size(), (size_t) 1023);
    EXPECT_EQ (t.inverse.size(), (size_t) 1023);
    // Stage h starts at entry h/2 - 1: its second factor is e^(-2 pi i / h).
    EXPECT_NEAR (t.forward[(size_t) (8 / 2 - 1 + 1)].imag(), -std::sin (twoPi / 8.0), 1e-15);
    EXPECT_NEAR (t.inverse[(size_t) (8 / 2 - 1 + 1)].imag(), std::sin (twoPi / 8.0), 1e-15);

    // Forward then inverse returns n times the input.
    std::vector<std::complex<double>> data (1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = { std::sin (0.1 * (double) i), (double) (i % 7) };
    const auto original = data;
    peqdr::transform (t, data.data(), false);
    peqdr::transform (t, data.data(), true);
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_NEAR (std::abs (data[i] / 1024.0 - original[i]), 0.0, 1e-12) << i;
}

TEST (Classic4FftFilter, PrimingThroughTheInputBlock)
{
    FftFilter f;
    f.prepare (256);
    f.setResponse (std::vector<float> (129, 1.0f));
    f.inputBlock (0)[5] = 1.0f;
    f.processBlock();
    // The primed sample comes out 5 + 64 samples into the next block.
    const auto out = fftFilterRun (f, std::vector<float> (256, 0.0f));
    EXPECT_EQ (onset (out, 0, 0.5f), (size_t) 69);
}
