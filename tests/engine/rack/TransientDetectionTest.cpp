#include "engine/rack/TransientDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> clicks (std::initializer_list<int> at, int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    for (int p : at)
    {
        x[(size_t) p] = 1.0f;
        x[(size_t) p + 1] = -0.6f;
    }
    return x;
}
} // namespace

TEST (TransientDetection, ClickInSilenceIsFoundAtItsLoudestSample)
{
    const auto x = clicks ({ 10007 }, 48000);
    const auto onsets = kelv::detectTransients (x.data(), (int) x.size(), 48000.0, 6.0);
    ASSERT_EQ (onsets.size(), 1u);
    EXPECT_EQ (onsets[0], 10007);
}

TEST (TransientDetection, ClicksCloserThanFiftyMillisecondsMerge)
{
    const auto near = clicks ({ 10000, 10000 + 1920 }, 48000); // 40 ms
    EXPECT_EQ (kelv::detectTransients (near.data(), 48000, 48000.0, 6.0).size(), 1u);
    const auto far = clicks ({ 10000, 10000 + 2880 }, 48000); // 60 ms
    EXPECT_EQ (kelv::detectTransients (far.data(), 48000, 48000.0, 6.0).size(), 2u);
}

TEST (TransientDetection, SteadyAndShortSignalsHaveNone)
{
    std::vector<float> dc (48000, 0.5f);
    EXPECT_TRUE (kelv::detectTransients (dc.data(), 48000, 48000.0, 6.0).size() <= 1u); // only the step at the start
    std::vector<float> zero (48000, 0.0f);
    EXPECT_TRUE (kelv::detectTransients (zero.data(), 48000, 48000.0, 6.0).empty());
    EXPECT_TRUE (kelv::detectTransients (zero.data(), 255, 48000.0, 6.0).empty());
    std::vector<float> rising (48000);
    for (int i = 0; i < 48000; ++i)
        rising[(size_t) i] = (0.2f + 0.3f * i / 48000.0f) * (float) std::sin (0.05 * i);
    EXPECT_TRUE (kelv::detectTransients (rising.data(), 48000, 48000.0, 6.0).empty());
    EXPECT_DOUBLE_EQ (kelv::stretchSettings (1)[2], 6.0);
    EXPECT_DOUBLE_EQ (kelv::stretchSettings (7)[0], 0.12);
}
