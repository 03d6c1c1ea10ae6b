#include "io/export/RenderPostProcessing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>

using namespace kelv;

namespace
{
std::vector<float> ramp (size_t n, float start = 1.0f)
{
    std::vector<float> v (n);
    std::iota (v.begin(), v.end(), start);
    return v;
}
} // namespace

TEST (PostProcessing, TailModesCutKeepOrWrap)
{
    // Cut: a render one range and a bit long leaves exactly the range; a short one is padded.
    auto l = ramp (14), r = ramp (14);
    applyTail (l, r, 10, 0);
    EXPECT_EQ (l, ramp (10));
    EXPECT_EQ (r.size(), 10u);
    l = ramp (6);
    r = ramp (6);
    applyTail (l, r, 10, 0);
    ASSERT_EQ (l.size(), 10u);
    EXPECT_EQ (l[5], 6.0f);
    EXPECT_EQ (l[9], 0.0f);

    // Keep never changes the length.
    l = ramp (14);
    r = ramp (14);
    applyTail (l, r, 10, 1);
    EXPECT_EQ (l.size(), 14u);

    // Wrap: 2.5 ranges fold both later passes onto the start.
    l = ramp (25);
    r = ramp (25, 100.0f);
    applyTail (l, r, 10, 2);
    ASSERT_EQ (l.size(), 10u);
    EXPECT_EQ (l[0], 1.0f + 11.0f + 21.0f);
    EXPECT_EQ (l[4], 5.0f + 15.0f + 25.0f);
    EXPECT_EQ (l[5], 6.0f + 16.0f);
    EXPECT_EQ (r[0], 100.0f + 110.0f + 120.0f);
}

TEST (PostProcessing, NormaliseAndChannelModes)
{
    EXPECT_EQ (normalizeGain (0.0f), 1.0f);
    EXPECT_EQ (normalizeGain (0.25f), 4.0f);

    std::vector<float> l { 0.5f, -1.0f }, r { 0.25f, 0.5f };
    applyChannelMode (l, r, 2, 1);
    EXPECT_EQ (l, (std::vector<float> { 0.375f, -0.25f }));
    l = { 0.5f, -1.0f };
    applyChannelMode (l, r, 2, 3);
    EXPECT_EQ (l, r);
    l = { 0.5f, -1.0f };
    applyChannelMode (l, r, 2, 2);
    EXPECT_EQ (l, (std::vector<float> { 0.5f, -1.0f }));
    EXPECT_EQ (peakOf ({ 0.5f, -0.75f }, { 0.1f, 0.2f }, 2), 0.75f);
}

TEST (PostProcessing, DitherLandsHalfAStepAboveWholeLevels)
{
    for (const int bits : { 16, 24 })
    {
        const float w = std::ldexp (1.0f, bits - 1);
        std::vector<float> l (4000, 0.0f), r (4000, 0.0f);
        ditherForExport (l, &r, bits, false);
        std::set<int> levels;
        for (const float x : l)
        {
            const float level = (x - 0.5f / w) * w;
            EXPECT_FLOAT_EQ (level, std::round (level));
            levels.insert ((int) std::round (level));
        }
        EXPECT_EQ (levels, (std::set<int> { -1, 0, 1 })) << bits;
    }

    // Two outputs dither independently from the same audio with the same start state.
    std::vector<float> a (1500), b;
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = 0.3f * std::sin ((float) i * 0.05f);
    b = a;
    auto a2 = a, b2 = b;
    ditherForExport (a, &a2, 16, true);
    ditherForExport (b, &b2, 16, true);
    EXPECT_EQ (a, b);
    EXPECT_EQ (a2, b2);

    // Noise shaping keeps the signal: the shaped error stays within a few steps.
    for (size_t i = 0; i < b.size(); ++i)
        EXPECT_NEAR (a[i], 0.3f * std::sin ((float) i * 0.05f), 6.0f / 32768.0f);
}
