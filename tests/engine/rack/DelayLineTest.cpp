#include "engine/rack/DelayLine.h"

#include <gtest/gtest.h>

#include <vector>

TEST (DelayLine, DelaysByExactlyItsLengthAcrossBlocks)
{
    kelv::DelayLine line;
    line.resize (100);
    std::vector<float> in (512, 0.0f), outL (512, 0.0f), outR (512, 0.0f);
    in[3] = 1.0f;
    // Two blocks of 64: the impulse written at 3 comes out at 103.
    std::vector<float> got;
    for (int block = 0; block < 4; ++block)
    {
        std::vector<float> l (64, 0.0f), r (64, 0.0f);
        line.process (in.data() + block * 64, in.data() + block * 64, 0.5f, l.data(), r.data(), 64);
        got.insert (got.end(), l.begin(), l.end());
    }
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_FLOAT_EQ (got[i], i == 103 ? 0.5f : 0.0f) << i;
}

TEST (DelayLine, SilentLineWithoutInputCostsNothingAndClearEmptiesIt)
{
    kelv::DelayLine line;
    line.resize (0);
    EXPECT_EQ (line.getLength(), 1);
    line.resize (8);
    float out[4] = { 1, 1, 1, 1 }, outR[4] = { 1, 1, 1, 1 };
    line.process (nullptr, nullptr, 1.0f, out, outR, 4);
    EXPECT_EQ (out[0], 1.0f); // untouched: drained ring adds nothing

    float in[4] = { 1, 2, 3, 4 };
    float zero[4] = {};
    line.process (in, in, 1.0f, zero, zero, 4);
    line.clear();
    float o2[8] = {}, o2r[8] = {};
    line.process (nullptr, nullptr, 1.0f, o2, o2r, 8);
    for (float v : o2)
        EXPECT_EQ (v, 0.0f);
}

TEST (DelayLine, DelayInPlace)
{
    kelv::DelayLine line;
    line.resize (3);
    float l[6] = { 1, 2, 3, 4, 5, 6 }, r[6] = { -1, -2, -3, -4, -5, -6 };
    line.delayInPlace (l, r, 6);
    const float want[6] = { 0, 0, 0, 1, 2, 3 };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (l[i], want[i]);
        EXPECT_EQ (r[i], -want[i]);
    }
}
