#include "fx/NativeParams.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

TEST (NativeParams, ScalesAndTheirEdges)
{
    EXPECT_EQ (natives::paramToStep7 (0.93), 7);
    EXPECT_EQ (natives::paramToStep7 (1.2), 7);
    EXPECT_EQ (natives::paramToStep7 (-0.1), 0);
    EXPECT_EQ (natives::freqToParam (0.5), natives::freqToParam (1.0));
    EXPECT_EQ (natives::freqToParam (0.5), 0.0);
    EXPECT_EQ (natives::freqToParam (30000.0), 1.0);
    EXPECT_NEAR (natives::freqToParam (1000.0), 0.56633, 1e-5);
    EXPECT_NEAR (natives::qToParam (1.0), 0.4434054, 1e-6);
    EXPECT_EQ (natives::gainDbToParam (0.0), 0.5);
    EXPECT_EQ (natives::paramToGainDb (-0.2), -18.0);
    EXPECT_EQ (natives::choice4ToParam (0), 0.0);
    EXPECT_EQ (natives::choice4ToParam (1), 0.0);
    EXPECT_EQ (natives::choice4ToParam (9), 1.0);
    EXPECT_EQ (natives::paramToChoice4 (1.0), 4);
    EXPECT_EQ (natives::paramToStepCount (1.0 / 6.0), 3);
    EXPECT_EQ (natives::paramToStepCount (1.0), 8);
    EXPECT_EQ (natives::paramToStepBeats (0.4), 1.0);
    EXPECT_NEAR (natives::paramToRate (0.46598), 0.25, 1e-3);
    EXPECT_EQ (natives::paramToDb24 (0.5), 0.0);
}

TEST (NativeParams, BandDesignAndResponse)
{
    float p[192] {};
    // Low cut bands always give sections; a band above 0.45 fs is designed there.
    p[0] = (float) natives::stepToParam7 (4);
    p[1] = 1.0f;
    p[2] = 0.5f;
    p[3] = (float) natives::qToParam (0.70710678);
    natives::PeqSection s[4];
    EXPECT_EQ (natives::peqBandDesign (p, 0, 48000.0, s), 1);
    p[29] = 1.0f;
    EXPECT_EQ (natives::peqBandDesign (p, 0, 48000.0, s), 4);
    p[28] = 0.5f;
    // An eighth-order Butterworth low cut at 20 kHz is 3 dB down there; the response is
    // evaluated at most at 0.499 fs.
    EXPECT_NEAR (natives::peqBandResponse (p, 48000.0, 20000.0), -3.01, 0.05);
    EXPECT_EQ (natives::peqBandResponse (p, 48000.0, 30000.0), natives::peqBandResponse (p, 48000.0, 0.499 * 48000.0));

    p[36] = 0.5f;
    p[29] = 0.0f;
    EXPECT_EQ (natives::peqSlopeText (p, 0), "Steep 8");
    p[29] = 0.5f;
    EXPECT_EQ (natives::peqSlopeText (p, 0), "2");
    p[36] = 0.0f;
    EXPECT_EQ (natives::peqSlopeText (p, 0), "36 dB/oct");
    EXPECT_EQ (natives::peqWidthText (p, 0), "Q 0.71");
}

TEST (NativeParams, PanLaw)
{
    const auto left = natives::panGains (-1.0);
    EXPECT_NEAR (left.g1, std::sqrt (2.0) / 2.0, 1e-12);
    EXPECT_NEAR (left.g2, std::sqrt (2.0) / 2.0, 1e-12);
    EXPECT_NEAR (left.g3, 0.0, 1e-12);
    EXPECT_NEAR (left.g4, 0.0, 1e-12);
    const auto right = natives::panGains (1.0);
    EXPECT_NEAR (right.g1, 0.0, 1e-12);
    EXPECT_NEAR (right.g3, std::sqrt (2.0) / 2.0, 1e-12);
    EXPECT_NEAR (right.g4, std::sqrt (2.0) / 2.0, 1e-12);
    const auto centre = natives::panGains (0.0);
    EXPECT_NEAR (centre.g1, 1.0, 1e-12);
    EXPECT_NEAR (centre.g4, 1.0, 1e-12);
}
