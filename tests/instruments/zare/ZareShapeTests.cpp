// Curve preparation, segment shapes, walks and lookups, the envelope followers and LFOs, and the
// patch the engine is built on.
#include "instruments/zare/ZareModulation.h"
#include "instruments/zare/ZarePatch.h"
#include "ZareFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace zaretest;

ZareCurve curveOf (std::vector<ZareCurvePoint> points, double defaultValue = 0.0)
{
    ZareCurve c;
    c.points = std::move (points);
    c.defaultValue = defaultValue;
    c.enabled = 1;
    return c;
}

TEST (ZareShape, PreparationOfEmptyZeroTimeAndLateStartingCurves)
{
    ZareShape s;
    s.fromCurve (curveOf ({}, 0.5));
    ASSERT_EQ (s.pointCount(), 1);
    ZareShapeWalk empty (s);
    for (double p : { 0.0, 0.3, 1.0 })
        EXPECT_EQ (empty.sampleAt (p), -0.5);

    // All times zero: the last point takes the whole length, the walk jumps through the rest.
    s.fromCurve (curveOf ({ { 0, 0.2, 0, 0 }, { 0, 0.9, 0, 0 }, { 0, 0.4, 0, 0 } }));
    EXPECT_EQ (s.times.back(), 1.0);
    ZareShapeWalk jumps (s);
    EXPECT_NEAR (jumps.sampleAt (0.0), 0.9, 1e-7);
    EXPECT_NEAR (jumps.sampleAt (0.5), 0.65, 1e-7);

    // A first point after time 0 gets a point in front, and the indices move with it.
    auto late = curveOf ({ { 0.5, 0.3, 0, 0 }, { 0.5, 0.8, 0, 0 } });
    late.sustainPoint = 1;
    s.build (late, 2.0);
    ASSERT_EQ (s.pointCount(), 3);
    EXPECT_EQ (s.sustainPoint, 2);
    EXPECT_EQ (s.endPoint, 2);
    EXPECT_DOUBLE_EQ (s.times[1] + s.times[2], 2.0);
    EXPECT_EQ (s.values[0], (double) 0.3f);
}

TEST (ZareShape, SegmentShapesAtTheirEdges)
{
    ZareShape s;
    s.fromCurve (curveOf ({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 } }));
    EXPECT_EQ (s.signs[1], 2); // tension 0 on shape 0 is a straight line
    EXPECT_EQ (s.segmentValue (1, 0.3), 0.3);

    s.fromCurve (curveOf ({ { 0, 0, 0, 0 }, { 1, 1, 0, 3 } }));
    EXPECT_EQ (s.coefficients[1].c0, 1002.0);

    s.fromCurve (curveOf ({ { 0, 0, 0, 0 }, { 1, 1, 1, 6 } }));
    EXPECT_EQ (s.signs[1], 2); // N = 0: linear
    s.fromCurve (curveOf ({ { 0, 0, 0, 0 }, { 1, 1, -1, 6 } }));
    EXPECT_NEAR (s.segmentValue (1, 0.0), 0.0, 1e-6);
    EXPECT_NEAR (s.segmentValue (1, 0.5), 0.5, 1e-6);
    EXPECT_NEAR (s.segmentValue (1, 1.0), 1.0, 1e-6);

    // A curve shape bends toward the end it is pulled to and keeps its ends.
    for (double t : { 0.5, -0.5 })
    {
        s.fromCurve (curveOf ({ { 0, 0, 0, 0 }, { 1, 1, t, 0 } }));
        EXPECT_NEAR (s.segmentValue (1, 0.0), 0.0, 1e-6);
        EXPECT_NEAR (s.segmentValue (1, 1.0), 1.0, 1e-6);
        EXPECT_EQ (s.segmentValue (1, 0.5) > 0.5, t > 0) << t;
    }

    // A smooth segment between equal values stays flat.
    s.fromCurve (curveOf ({ { 0, 0.4, 0, 10 }, { 0.5, 0.4, 0, 10 }, { 0.5, 0.9, 0, 10 } }));
    EXPECT_EQ (s.signs[1], 2);
    ZareShapeWalk walk (s);
    EXPECT_NEAR (walk.sampleAt (0.25), 0.4, 1e-7);

    // Positions: no decay point counts as 0, the release counts down.
    auto env = curveOf ({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 1, 0.5, 0, 0 }, { 1, 0, 0, 0 } });
    env.decayPoint = 0;
    env.sustainPoint = 2;
    s.build (env, -1.0);
    EXPECT_EQ (s.positions[0], 0.0);
    EXPECT_EQ (s.positions[2], 1.0);
    EXPECT_EQ (s.positions[3], 0.0);
}

TEST (ZareShape, MappingLookupsAreRelativeToTheDefault)
{
    ZareShape s;
    s.build (curveOf ({ { 0, 0.0, 0, 0 }, { 1, 1.0, 0, 0 } }, 0.5), 1.0);
    EXPECT_NEAR (s.valueAt (0.0), -0.5, 1e-9);
    EXPECT_NEAR (s.valueAt (0.75), 0.25, 1e-7);
    EXPECT_NEAR (s.valueAt (3.0), 0.5, 1e-9);
}

TEST (ZareEnvelope, StagesHoldsLoopsAndReleaseWithoutAStep)
{
    const std::int32_t words[4] = { 128, 128, 0, 128 };
    ZareShape off;
    off.build (ZareCurve {}, -1.0);
    zare::EnvelopeFollower e;
    zare::initEnvelope (e, off, 0.01, 0.01, words);
    EXPECT_TRUE (e.finished());
    EXPECT_EQ (zare::stepEnvelope (e, 1.0), 0.0);

    // Attack 0.1 over steps of 0.01: ten steps to the peak, then decay to the sustain level.
    auto adsr = curveOf ({ { 0, 0, 0, 0 }, { 0.1, 1, 0, 0 }, { 0.1, 0.5, 0, 0 }, { 0.1, 0, 0, 0 } });
    adsr.decayPoint = 1;
    adsr.sustainPoint = 2;
    ZareShape shape;
    shape.build (adsr, -1.0);
    zare::initEnvelope (e, shape, 0.01, 0.01, words);
    zare::stepEnvelope (e, 0.0);
    for (int i = 0; i < 5; ++i)
        zare::stepEnvelope (e, 1.0);
    EXPECT_NEAR (e.value, 0.5, 1e-9);
    for (int i = 0; i < 5; ++i)
        zare::stepEnvelope (e, 1.0);
    EXPECT_NEAR (e.value, 1.0, 1e-9);
    zare::stepEnvelope (e, 1.0);
    EXPECT_EQ (e.stage, 3);
    for (int i = 0; i < 30; ++i)
        zare::stepEnvelope (e, 1.0);
    EXPECT_NEAR (e.value, 0.5, 1e-9); // holds at the sustain point
    zare::releaseEnvelope (e);
    EXPECT_EQ (e.stage, 6);
    EXPECT_NEAR (zare::stepEnvelope (e, 0.0), 0.5, 1e-9);
    for (int i = 0; i < 11; ++i)
        zare::stepEnvelope (e, 1.0);
    EXPECT_TRUE (e.finished());
    EXPECT_NEAR (e.value, 0.0, 1e-9);

    // Released during the attack: it jumps to the sustain point with no step in value.
    zare::initEnvelope (e, shape, 0.01, 0.01, words);
    for (int i = 0; i < 4; ++i)
        zare::stepEnvelope (e, 1.0);
    const double before = e.value;
    zare::releaseEnvelope (e);
    EXPECT_NEAR (zare::stepEnvelope (e, 0.0), before, 1e-9);
    zare::stepEnvelope (e, 1.0);
    EXPECT_LT (e.value, before);

    // A loop whose start lies before the end point loops; one that does not holds.
    auto loop = curveOf ({ { 0, 0, 0, 0 }, { 0.1, 1, 0, 0 }, { 0.1, 0, 0, 0 }, { 0.1, 1, 0, 0 } });
    loop.loopStart = 1;
    shape.build (loop, -1.0);
    zare::initEnvelope (e, shape, 0.01, 0.01, words);
    double lowest = 1.0;
    for (int i = 0; i < 100; ++i)
        lowest = std::min (lowest, i > 40 ? zare::stepEnvelope (e, 1.0) : (zare::stepEnvelope (e, 1.0), 1.0));
    EXPECT_EQ (e.stage, 4);
    EXPECT_LT (lowest, 0.1);
    loop.loopStart = 3;
    shape.build (loop, -1.0);
    zare::initEnvelope (e, shape, 0.01, 0.01, words);
    for (int i = 0; i < 100; ++i)
        zare::stepEnvelope (e, 1.0);
    EXPECT_NEAR (e.value, 1.0, 1e-9);
    EXPECT_NE (e.stage, 9);
}

TEST (ZareLfo, TriangleStartsAtItsCentreAndWaitsForItsFirstSegment)
{
    auto curve = curveOf ({ { 0, 1, 0, 0 }, { 1, 1, 0, 0 } }, 0.5);
    curve.flags = 4; // bipolar
    ZareShape shape;
    shape.build (curve, -1.0);
    zare::Lfo lfo;
    zare::initLfo (lfo, shape, 0.01, 0.01, 30000, 0, 0, 0, 0);
    EXPECT_EQ (zare::stepLfo (lfo, 0.0), 0.0);
    // The amplitude curve's first segment lasts 100 steps: output and phase hold.
    const auto phase = lfo.phase;
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ (zare::stepLfo (lfo, 1.0), 0.0);
    EXPECT_EQ (lfo.phase, phase);
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        const double v = zare::stepLfo (lfo, 1.0);
        lo = std::min (lo, v);
        hi = std::max (hi, v);
    }
    EXPECT_NEAR (hi, 0.5, 0.02); // amplitude: curve value 1 less the default 0.5
    EXPECT_NEAR (lo, -0.5, 0.02);
}

TEST (ZarePatch, RatesSizesAndLevels)
{
    auto spec = plainSpec();
    spec.params[52] = 17;
    auto p = buildZarePatch (*parseZareState (writeState (spec), 0), 44100.0, -1, 120.0);
    EXPECT_EQ (p->richness, 16);
    spec.params[52] = 2;
    EXPECT_EQ (buildZarePatch (*parseZareState (writeState (spec), 0), 44100.0, -1, 120.0)->richness, 2);

    spec.params[52] = 9;
    p = buildZarePatch (*parseZareState (writeState (spec), 0), 44100.0, 0, 120.0);
    EXPECT_EQ (p->zeroPadBits, 1);
    EXPECT_EQ (p->tableSize, 1024);
    spec.params[52] = 10;
    p = buildZarePatch (*parseZareState (writeState (spec), 0), 44100.0, 0, 120.0);
    EXPECT_EQ (p->zeroPadBits, 0);
    EXPECT_EQ (p->harmonicCount, 511);

    p = buildZarePatch (*parseZareState (writeState (spec), 0), 48000.0, 2, 120.0);
    EXPECT_EQ (p->internalRate, 96000.0);
    EXPECT_EQ (p->zeroPadBits, 1);
    EXPECT_EQ (p->controlBlock, 104);
    EXPECT_EQ (p->tableUpdateSamples, 4800);
    EXPECT_EQ (p->masterGain, 1.0);
    EXPECT_EQ (p->decayTime, -1.0);
    EXPECT_FALSE (p->harmonicWeightsOn);
    EXPECT_TRUE (p->harmonicWeights.empty());
    EXPECT_EQ (zare::mixSeed (1u + 19u, 499u), 1959002099);

    spec.dodarar = true;
    EXPECT_EQ (buildZarePatch (*parseZareState (writeState (spec), 1), 48000.0, -1, 120.0)->masterGain, 0.25);
}

TEST (ZarePatch, SpectrumPatternsFilterEqAndChorus)
{
    auto spec = plainSpec (true);
    spec.params[59] = 1;
    auto p = buildZarePatch (*parseZareState (writeState (spec), 0), 44100.0, -1, 120.0);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (p->amplitudeCurve[(size_t) k] == 0.0f, k % 2 == 1) << k;
    spec.params[59] = 5;
    p = buildZarePatch (*parseZareState (writeState (spec), 0), 44100.0, -1, 120.0);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ (p->amplitudeCurve[(size_t) k] == 0.0f, k % 3 != 0) << k;

    spec.params[49] = 5;
    spec.params[50] = 2;
    EXPECT_EQ (buildZarePatch (*parseZareState (writeState (spec), 0), 44100.0, -1, 120.0)->filterStages, 0);

    spec.params[40] = 0;       // level 0: off whatever the type
    spec.params[41] = 600;
    spec.eqTypes = { 1, 3, 2 }; // type 3: off
    spec.params[42] = -600;
    spec.params[19] = 9;
    spec.params[25] = -128;
    p = buildZarePatch (*parseZareState (writeState (spec), 0), 44100.0, -1, 120.0);
    EXPECT_FALSE (p->eq[0].on);
    EXPECT_FALSE (p->eq[1].on);
    EXPECT_TRUE (p->eq[2].on);
    EXPECT_EQ (p->chorusTaps.size(), 18u);
    EXPECT_NEAR (p->chorusDry, 0.0f, 1e-6f);
    EXPECT_LT (p->chorusTaps[0].gainLeft, 0.0f); // a negative mix inverts the wet signal
}
} // namespace
} // namespace kelv
