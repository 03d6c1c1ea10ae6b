#include "engine/rack/GainMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kelv::GainMatrix;

namespace
{
GainMatrix matrix (float vol, float pan, bool tri, float stereo, bool inv = false, bool swap = false)
{
    GainMatrix m;
    kelv::insertGainMatrix (m, { inv, swap }, vol, pan, tri, stereo);
    return m;
}

void expectMatrix (const GainMatrix& m, float a, float b, float c, float d)
{
    EXPECT_NEAR (m.leftToLeft, a, 1e-5f);
    EXPECT_NEAR (m.rightToLeft, b, 1e-5f);
    EXPECT_NEAR (m.leftToRight, c, 1e-5f);
    EXPECT_NEAR (m.rightToRight, d, 1e-5f);
}
} // namespace

TEST (GainMatrix, Cases)
{
    const float h = (float) ((std::pow (11.0, 1.25) - 1.0) / 10.0);
    expectMatrix (matrix (0.8f, 0, false, 0), 1, 0, 0, 1);
    expectMatrix (matrix (0.8f, 0, false, 0, true), -1, 0, 0, -1);
    expectMatrix (matrix (0.8f, 0, false, 0, false, true), 0, 1, 1, 0);
    expectMatrix (matrix (0.0f, 0.3f, true, 0.5f), 0, 0, 0, 0);
    expectMatrix (matrix (1.0f, 0, false, 0), h, 0, 0, h);
    EXPECT_NEAR (h, 1.9033f, 1e-3f);
    expectMatrix (matrix (1.0f, -1, true, 0), h / 2, h / 2, 0, 0);
    expectMatrix (matrix (1.0f, 1, true, 0), 0, 0, h / 2, h / 2); // mirror of the full left pan
    expectMatrix (matrix (1.0f, 1, false, 0), 0, 0, 1.41421354f * h / 2, 1.41421354f * h / 2);
    expectMatrix (matrix (1.0f, 0, false, 1), h / 2, h / 2, h / 2, h / 2);
    expectMatrix (matrix (1.0f, 0, false, -1), 1.5f * h, -0.5f * h, -0.5f * h, 1.5f * h);
}

TEST (GainMatrix, RampMovesOneThousandthPerSample)
{
    GainMatrix current { 0, 0, 0, 0 };
    const GainMatrix target { 1, 0, 0, 1 };
    std::vector<float> l (1200, 1.0f), r (1200, 1.0f);
    kelv::rampGains (current, l.data(), r.data(), l.data(), r.data(), 1200, target);
    EXPECT_NEAR (l[0], 0.001f, 1e-6f);
    EXPECT_NEAR (l[499], 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ (l[1000], 1.0f);
    EXPECT_FLOAT_EQ (l[1199], 1.0f);
    EXPECT_TRUE (current == target);

    GainMatrix unset;
    std::vector<float> a (4, 2.0f), b (4, 3.0f);
    kelv::rampGains (unset, a.data(), b.data(), a.data(), b.data(), 4, GainMatrix { 0, 1, 1, 0 });
    EXPECT_EQ (a[0], 3.0f);
    EXPECT_EQ (b[0], 2.0f);
}
