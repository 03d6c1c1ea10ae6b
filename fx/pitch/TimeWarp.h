#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
struct SampleData;
}

// Time warping of a sample: markers pin source positions to output positions, and the stretches
// between them are time-stretched to fit.
namespace kelv::tonovofx
{
struct WarpMarker
{
    std::int64_t source = 0, target = 0;
    bool operator== (const WarpMarker&) const = default;
};

struct WarpModel
{
    std::int64_t length = 0;
    std::vector<WarpMarker> markers;

    /** Appends a marker only when both positions are above 0 and above the last marker's. */
    void appendMarker (std::int64_t source, std::int64_t target);
};

struct WarpPoint
{
    double source = 0.0, target = 0.0;
};

/** The points of the piecewise-linear map from (0, 0), with the tail continuing the last slope. */
std::vector<WarpPoint> warpPoints (const WarpModel& model, std::int64_t sourceLength);
std::int64_t warpedLength (const WarpModel& model, std::int64_t sourceLength);
double sourceToTarget (const WarpModel& model, std::int64_t sourceLength, double position);
double targetToSource (const WarpModel& model, std::int64_t sourceLength, double position);

/** The warped sample; empty when the source is empty or the map stays within 2.5 samples of the
    identity. */
std::shared_ptr<SampleData> renderTimeWarp (const SampleData& source, const WarpModel& model);
} // namespace kelv::tonovofx
