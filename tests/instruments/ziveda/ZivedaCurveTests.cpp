// Patch defaults, curve segment shapes, articulator states and shaper tables of the FM engine.
#include "instruments/ziveda/ZivedaCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kelv::ziveda
{
namespace
{
Curve curveOf (std::initializer_list<std::pair<double, double>> durationsAndValues, uint8_t type = 0, float tension = 0.0f)
{
    Curve c;
    c.enabled = 1;
    for (auto [d, v] : durationsAndValues)
        c.points.push_back ({ d, v, tension, type, 0, 0, 0 });
    return c;
}

CurveState stateOf (const Curve& c, double level = 0.0)
{
    CurveState s;
    buildCurveState (s, c, level, true);
    return s;
}

/** A two-point rising segment of the given type and tension, evaluated as a shape. */
double shapeAt (uint8_t type, float tension, double x)
{
    const auto s = stateOf (curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 } }, type, tension));
    return s.segmentShape (1, x);
}
} // namespace

TEST (ZivedaPatch, FreshPatchHasTenEmptySectionsAndUnsetMarkers)
{
    Patch patch;
    ASSERT_EQ (patch.state.sections.size(), 10u);
    for (const auto& section : patch.state.sections)
    {
        EXPECT_TRUE (section.articulators.empty());
        EXPECT_EQ (section.shaperMode, -1);
        EXPECT_EQ (section.shaperCurve.markerA, -1);
        EXPECT_EQ (section.shaperCurve.markerB, -1);
        EXPECT_EQ (section.shaperCurve.markerC, -1);
    }
    for (const auto& a : patch.articulatorStates)
    {
        EXPECT_EQ (a.curveAFlag, 1);
        for (const auto& c : a.curves)
        {
            EXPECT_EQ (c.attackEnd, -1);
            EXPECT_EQ (c.holdIndex, -1);
            EXPECT_EQ (c.clampUnit, 1);
            EXPECT_EQ (c.level, 0.0);
        }
    }
    EXPECT_EQ (Patch::articulatorIndex (5, 5), 35);
    EXPECT_EQ (Patch::articulatorIndex (8, 7), 59);
    EXPECT_EQ (Patch::articulatorIndex (9, 1), 61);
}

TEST (ZivedaPatch, MatrixCellWithOffByteCountsAsZero)
{
    StateFields s;
    s.params.assign (StateFields::paramBlockSize, 0);
    auto put = [&] (int index, int32_t v) {
        for (int b = 0; b < 4; ++b)
            s.params[(size_t) (4 * index + b)] = (uint8_t) ((uint32_t) v >> (8 * b));
    };
    put (3 + 9 * 2 + 4, -200); // FM row 2, column 4
    put (84 + 9 * 7 + 1, 150); // RM row 7, column 1
    EXPECT_EQ (s.fmCell (2, 4), -200);
    EXPECT_EQ (s.rmCell (7, 1), 150);
    s.params[(size_t) (StateFields::fmOffOffset + 9 * 2 + 4)] = 1;
    s.params[(size_t) (StateFields::rmOffOffset + 9 * 7 + 1)] = 7;
    EXPECT_EQ (s.fmCell (2, 4), 0);
    EXPECT_EQ (s.rmCell (7, 1), 0);
    EXPECT_EQ (s.rmCell (7, 6), 0); // never addressed
    StateFields empty;
    EXPECT_EQ (empty.fmCell (0, 0), 0);
    EXPECT_EQ (empty.extraByte (8), 0);
}

TEST (ZivedaCurves, EmptyAndSinglePointCurves)
{
    const auto empty = stateOf (Curve {}, 0.5);
    EXPECT_EQ (empty.valueAt (0.0), -0.5);
    EXPECT_EQ (empty.valueAt (100.0), -0.5);
    const auto single = stateOf (curveOf ({ { 3.0, 0.75 } }), 0.5);
    for (double t : { -1.0, 0.0, 2.0, 50.0 })
        EXPECT_DOUBLE_EQ (single.valueAt (t), 0.25);
}

TEST (ZivedaCurves, ZeroDurationSegmentIsSkipped)
{
    const auto s = stateOf (curveOf ({ { 0.0, 0.0 }, { 0.0, 1.0 }, { 2.0, 0.0 } }));
    EXPECT_NEAR (s.valueAt (0.0), 1.0, 1e-6); // the jump to 1 takes no time
    EXPECT_NEAR (s.valueAt (1.0), 0.5, 1e-6);
    EXPECT_NEAR (s.valueAt (5.0), 0.0, 1e-6);
}

TEST (ZivedaCurves, LinearAndCurvedExponentialSegments)
{
    const auto linear = stateOf (curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 } }, 0, 0.0f));
    EXPECT_EQ (linear.points[1].sign, 2);
    EXPECT_NEAR (linear.valueAt (0.3), 0.3, 1e-6);

    const auto curved = stateOf (curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 } }, 0, 1.0f));
    EXPECT_EQ (curved.points[1].curvature, 1000000.0);
    EXPECT_NEAR (curved.segmentShape (1, 0.1), 0.7488, 1e-3);
    // the coefficients are kept in single precision, so the ends are exact to about 1e-7
    EXPECT_NEAR (curved.segmentShape (1, 0.0), 0.0, 1e-6);
    EXPECT_NEAR (curved.segmentShape (1, 1.0), 1.0, 1e-6);
}

TEST (ZivedaCurves, TenSegmentShapesAtChosenPoints)
{
    struct Case
    {
        uint8_t type;
        float tension;
        double x, expected;
    };
    const Case cases[] = {
        { 0, -1.0f, 0.5, 999.0005 / 1000000.0 },
        { 1, 1.0f, 0.25, (1.0 - 999.0005 / 1000000.0) / 2.0 },
        { 1, 1.0f, 0.75, 1.0 - (1.0 - 999.0005 / 1000000.0) / 2.0 },
        { 2, 0.5f, 0.5, 0.0 },
        { 3, 1.0f, 0.2, 0.0 }, // two stairs
        { 3, 1.0f, 0.6, 1.0 },
        { 3, 0.5f, 0.5, 8.0 / 17.0 }, // eighteen stairs, halves to even
        { 4, 1.0f, 0.25, 0.0625 },
        { 4, 1.0f, 0.5, 0.5 },
        { 4, 1.0f, 1.0, 1.0 },
        { 5, 0.5f, 0.1, 1.0 },
        { 5, 0.5f, 0.12, 0.0 },
        { 6, 1.0f, 0.3, 0.3 }, // one wave with positive sign is linear
        { 6, -1.0f, 0.0, 0.0 },
        { 6, -1.0f, 0.5, 0.5 },
        { 6, -1.0f, 1.0, 1.0 },
        { 6, 0.5f, 1.0 / 33.0, 1.0 },
        { 7, 1.0f, 0.5, 0.984375 },
        { 7, 1.0f, 0.25, 0.25 + 0.75 - std::pow (0.75, 6.0) },
        { 7, -1.0f, 0.25, 0.25 + std::pow (0.25, 6.0) - 0.25 }, // negative tension bends the other way
        { 8, 1.0f, 0.25, 0.4921875 },
        { 8, 1.0f, 0.75, 0.5078125 },
        { 9, 1.0f, 0.5, std::sin (std::numbers::pi / 4.0) },
        { 9, -1.0f, 0.5, 1.0 - std::cos (std::numbers::pi / 4.0) },
        { 10, 0.7f, 0.3, 0.3 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (shapeAt (c.type, c.tension, c.x), c.expected, 2e-6)
            << "type " << (int) c.type << " tension " << c.tension << " x " << c.x;
}

TEST (ZivedaCurves, SegmentCoefficientsFollowTension)
{
    const auto stairs = stateOf (curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 } }, 3, 1.0f));
    EXPECT_EQ (stairs.points[1].steps, 2.0); // q = 0, q' = 1
    const auto pulse = stateOf (curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 } }, 5, 0.5f));
    EXPECT_EQ (pulse.points[1].steps, 34.0);
    const auto zero = stateOf (curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 } }, 7, 0.0f));
    EXPECT_EQ (zero.points[1].sign, 2);
    EXPECT_NEAR (zero.segmentShape (1, 0.4), 0.4, 1e-12);
}

TEST (ZivedaCurves, HoldIndexVariationWeightsAndEmptyLoop)
{
    auto c = curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 }, { 1.0, 0.5 }, { 1.0, 0.4 }, { 1.0, 0.0 } });
    c.markerB = 2;
    EXPECT_EQ (stateOf (c).holdIndex, 4);
    c.markerB = -1;
    EXPECT_EQ (stateOf (c).holdIndex, -1);

    c.markerA = 1;
    c.markerB = 2;
    c.markerC = 3;
    const auto s = stateOf (c);
    EXPECT_EQ (s.holdIndex, 3);
    const double expected[] = { 1.0, 0.0, 1.0, 1.0, 0.0 };
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (s.points[k].variationWeight, expected[k], 1e-6) << k;
    EXPECT_EQ (s.emptyLoop, 0);

    c.flags = 0x80;
    EXPECT_EQ (stateOf (c).points[4].variationWeight, 1.0);

    c.markerB = 3;
    EXPECT_EQ (stateOf (c).emptyLoop, 1);
}

TEST (ZivedaCurves, ArticulatorStatesFromPatch)
{
    Patch patch;
    auto& op = patch.state.sections[0];
    op.articulators.resize (6);
    op.articulators[0].curveA = curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 } });
    op.articulators[1].mappingCurves[0] = curveOf ({ { 0.0, 1.0 }, { 1.0, 1.0 } });
    op.articulators[0].mappingCurves[0] = curveOf ({ { 0.0, 1.0 }, { 1.0, 1.0 } });
    op.articulators[2].mappingCurves[2] = curveOf ({ { 0.0, 0.2 }, { 1.0, 1.0 } });
    op.articulators[4].settingsB[3] = 64; // width one half
    auto& flt = patch.state.sections[7];
    flt.articulators.resize (8);
    patch.state.sections[9].articulators.resize (2);

    buildArticulatorStates (patch);
    const auto& s = patch.articulatorStates;
    const int bipolarOps[] = { 0, 3, 4 };
    for (int k = 0; k < 6; ++k)
    {
        const bool bipolar = std::find (std::begin (bipolarOps), std::end (bipolarOps), k) != std::end (bipolarOps);
        EXPECT_EQ (s[(size_t) k].bipolar, bipolar ? 1 : 0) << k;
        EXPECT_EQ (s[(size_t) k].curves[0].level, bipolar ? 0.5 : 0.0);
    }
    EXPECT_EQ (s[3].curveAFlag, 0);
    EXPECT_EQ (s[3].curves[1].clampUnit, 0);
    EXPECT_EQ (s[44 + 2].bipolar, 1);
    EXPECT_EQ (s[44 + 4].bipolar, 0);
    EXPECT_EQ (s[44 + 2].section, 7u);
    EXPECT_EQ (s[60].bipolar, 1);

    // two points at 1.0: neutral for a unipolar articulator only
    EXPECT_EQ (s[1].mappingNeutral[0], 1);
    EXPECT_EQ (s[0].mappingNeutral[0], 0);

    // width 0 and symmetry 0 span the whole cycle; width 64 loses the f32 subtraction of 1
    EXPECT_EQ (s[1].fallEnd, -1);
    EXPECT_EQ (s[1].riseEnd, 2147483648u);
    EXPECT_EQ (s[1].riseLength, 2147483648u);
    EXPECT_EQ ((uint32_t) s[4].fallEnd, 2147483648u);

    // curve A with points, and mapping curves 2/3 that are not neutral, make articulators active
    const auto& active = patch.activeArticulators;
    EXPECT_NE (std::find (active.begin(), active.end(), 0), active.end());
    EXPECT_NE (std::find (active.begin(), active.end(), 2), active.end());
    EXPECT_TRUE (s[1].curves[0].enabled == false);
}

TEST (ZivedaCurves, ShaperTablesSampleTheCurve)
{
    Patch patch;
    for (int f = 0; f < 3; ++f)
    {
        auto& section = patch.state.sections[(size_t) (6 + f)];
        section.filterBlock.assign (48, 0);
        section.shaperCurve = curveOf ({ { 0.0, 0.0 }, { 1.0, 1.0 } });
    }
    patch.state.sections[6].filterBlock[40] = 1;
    patch.state.sections[7].filterBlock[43] = 1;
    patch.state.sections[7].shaperMode = 1;
    buildShaperTables (patch);

    EXPECT_TRUE (patch.shaperOn[0]);
    EXPECT_TRUE (patch.shaperOn[1]);
    EXPECT_FALSE (patch.shaperOn[2]);
    EXPECT_TRUE (patch.shaperTables[2].empty());

    const auto& uni = patch.shaperTables[0];
    ASSERT_EQ (uni.size(), 16385u);
    EXPECT_EQ (patch.shaperLast[0], 16383);
    EXPECT_EQ (uni[0], 0.0);
    EXPECT_EQ (uni[16383], 32767.0);
    EXPECT_NEAR (uni[8192], 8192.0 / 16383.0 * 32767.0, 1.0);

    const auto& bi = patch.shaperTables[1];
    ASSERT_EQ (bi.size(), 32769u);
    EXPECT_EQ (patch.shaperLast[1], 32767);
    EXPECT_EQ (bi[32768], bi[32767]);
    EXPECT_EQ (bi[0], -32768.0); // -0.5 x 65535 rounds below the range and is clamped
    EXPECT_EQ (bi[32767], 32767.0);
}
} // namespace kelv::ziveda
