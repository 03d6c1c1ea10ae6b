#pragma once

#include "instruments/zare/ZareState.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** A curve prepared for evaluation: segment durations, per-segment shape coefficients and each
    point's normalised place within its envelope stage. Built off the audio thread; the lookups
    allocate nothing. */
struct ZareShape
{
    struct Coefficients
    {
        double c0 = 0.0, c1 = 0.0, c2 = 0.0;
    };

    double defaultValue = 0.0;
    std::int32_t flags = 0, enabled = 0;
    std::int32_t decayPoint = -1, loopStart = -1, sustainPoint = -1;
    std::uint32_t readerFlags = 0;
    std::int32_t endPoint = -1;
    std::vector<double> times, values, tensions, positions;
    std::vector<std::int32_t> shapes, signs;
    std::vector<Coefficients> coefficients;
    double lowLimit = 0.0, highLimit = 1.0;

    /** Length 0 or more scales the curve to that total duration; a negative one keeps the times. */
    void build (const ZareCurve& curve, double length);
    void fromCurve (const ZareCurve& curve);
    void reset();

    int pointCount() const noexcept { return (int) times.size(); }
    double segmentValue (int segment, double x) const noexcept;
    /** A mapping curve's value at x (elapsed time through the segments), relative to the default. */
    double valueAt (double x) const noexcept;
};

/** Samples a shape built with length 1 at rising positions 0..1, relative to its default value. */
class ZareShapeWalk
{
public:
    explicit ZareShapeWalk (const ZareShape& shape) noexcept;
    double sampleAt (double position) noexcept;

private:
    const ZareShape& shape;
    int w = 0;
    double rate = 1.0, phase = 0.0, start = 0.0, end = 0.0, span = 0.0, previous = 0.0;
};
} // namespace kelv
