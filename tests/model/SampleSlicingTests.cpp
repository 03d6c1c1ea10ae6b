#include "model/SampleSlicing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

namespace
{
/** Silence with short decaying noise-like bursts at the given times (seconds). */
std::vector<float> hits (double rate, double seconds, const std::vector<double>& at)
{
    std::vector<float> s ((size_t) (rate * seconds), 0.0f);
    for (double t : at)
    {
        const auto start = (size_t) (t * rate);
        for (size_t i = 0; i < (size_t) (rate * 0.02) && start + i < s.size(); ++i)
            s[start + i] = (float) (0.8 * std::exp (-(double) i / (rate * 0.005)) * std::sin ((double) i * 0.9));
    }
    return s;
}
} // namespace

TEST (SampleSlicing, ShortAndSilent)
{
    std::vector<float> tiny (2047, 0.5f);
    EXPECT_EQ (detectSlices (tiny.data(), nullptr, 2047, 44100.0, 0.5f, 64), std::vector<float> { 0.0f });
    std::vector<float> silence (44100, 0.0f);
    EXPECT_EQ (detectSlices (silence.data(), nullptr, 44100, 44100.0, 0.5f, 64), std::vector<float> { 0.0f });
    // at a very high rate 20000 frames hold only four 5 ms windows
    auto fourWindows = std::vector<float> (20000, 0.0f);
    for (size_t i = 15000; i < 16000; ++i)
        fourWindows[i] = 0.9f;
    EXPECT_EQ (detectSlices (fourWindows.data(), nullptr, 20000, 1000000.0, 0.5f, 64), std::vector<float> { 0.0f });
}

TEST (SampleSlicing, FindsHits)
{
    const double rate = 44100.0;
    auto s = hits (rate, 2.0, { 0.25, 0.75, 1.25 });
    auto slices = detectSlices (s.data(), nullptr, (std::int64_t) s.size(), rate, 0.5f, 64);
    ASSERT_EQ (slices.size(), 4u);
    EXPECT_EQ (slices[0], 0.0f);
    EXPECT_NEAR (slices[1], 0.125f, 0.003f);
    EXPECT_NEAR (slices[2], 0.375f, 0.003f);
    EXPECT_NEAR (slices[3], 0.625f, 0.003f);

    EXPECT_EQ (detectSlices (s.data(), nullptr, (std::int64_t) s.size(), rate, 0.5f, 1).size(), 1u);
    EXPECT_EQ (detectSlices (s.data(), s.data(), (std::int64_t) s.size(), rate, 0.5f, 2).size(), 2u);

    // two hits 30 ms apart make one slice (the second falls inside the 60 ms gap)
    auto close = hits (rate, 1.0, { 0.3, 0.33 });
    EXPECT_EQ (detectSlices (close.data(), nullptr, (std::int64_t) close.size(), rate, 0.5f, 64).size(), 2u);

    // at 8000 Hz the window is 64 frames
    auto low = hits (8000.0, 2.0, { 0.5, 1.5 });
    EXPECT_EQ (detectSlices (low.data(), nullptr, (std::int64_t) low.size(), 8000.0, 0.5f, 64).size(), 3u);
}
