#pragma once

#include "instruments/vozude/VozudeRecords.h"

#include <array>
#include <cstdint>
#include <vector>

// Point lists turned into curves that the audio thread evaluates cheaply: per-segment shape
// coefficients computed once, a cursor that walks a curve in time, and the multi-point envelope
// runner with its sustain loop and release.
namespace kelv::vozude
{
struct VozudeCurve
{
    std::vector<double> times, levels, tensions;
    std::vector<std::uint32_t> types;
    std::vector<std::int32_t> directions; // sign of the tension, or 2: straight
    std::vector<std::array<double, 3>> coefficients;
    double baseLevel = 0.0;
    double total = 0.0;
};

struct VozudeCurveCursor
{
    int segment = 0;
    double rate = 0.0, position = 0.0, startLevel = 0.0, delta = 0.0, output = 0.0;
};

struct VozudeEnvelope
{
    VozudeCurve curve;
    std::int32_t flags = 0, enabled = 0;
    int section3Point = -1, loopStart = -1, loopEnd = -1, releaseSection = -1;
    double scaleBefore = 1.0, scaleAfter = 1.0, levelOffset = 0.0, releaseScale = 1.0;
    double rateScale = 1.0;
    std::vector<double> levelModAmounts;
    std::vector<std::int32_t> stepFlags;
    bool stepMode = false, zeroLoop = false;
};

/** A voice's position in one envelope. Stages 0..2 before the section-3 point, 3..5 after it,
    above 5 once released, 9 finished. */
struct VozudeEnvelopeState
{
    int point = 0, stage = 0, section = 0;
    double levelModulation = 0.0, rate = 0.0, position = 0.0, startLevel = 0.0, delta = 0.0, output = 0.0;
    double scaleBefore = 1.0, scaleAfter = 1.0, levelOffset = 0.0, releaseScale = 1.0;
    double section3LevelModulation = 0.0;
    bool holdAtLoop = false;
};

VozudeCurve buildCurve (const std::vector<DrEnvelopePoint>& points, double baseLevel);
double segmentShape (const VozudeCurve& curve, int segment, double x) noexcept;
VozudeCurveCursor startCursor (const VozudeCurve& curve) noexcept;
double evalCurveAt (const VozudeCurve& curve, VozudeCurveCursor& cursor, double step) noexcept;
std::vector<float> sampleCurve (const VozudeCurve& curve, int n, double step);

void buildEnvelope (VozudeEnvelope& env, const DrEnvelope& record, double baseLevel, double rateScale, bool withScales,
                    const std::array<std::int32_t, 4>& scales);
/** The state at an envelope's start: first segment entered as the cursor does. */
VozudeEnvelopeState startEnvelope (const VozudeEnvelope& env) noexcept;
double advanceEnvelope (const VozudeEnvelope& env, VozudeEnvelopeState& state, double dt) noexcept;
void releaseEnvelope (const VozudeEnvelope& env, VozudeEnvelopeState& state) noexcept;

/** A drawn spectrum over nine octaves: slot 4 + k holds harmonic k + 1, slot 1 harmonic 1,
    slots 2 and 3 harmonics 1.5 and 2.5 (both 1 with `lowSlotMode`), slot 0 is 1. */
void harmonicTable (float out[520], int lowSlotMode, const DrEnvelope& record, bool& constant, double& firstLevel);

double pairwiseSumDouble (const double* p, std::size_t n) noexcept;
} // namespace kelv::vozude
