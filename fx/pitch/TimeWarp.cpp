#include "fx/pitch/TimeWarp.h"

#include "engine/samples/SampleData.h"
#include "engine/samples/SampleStretch.h"

#include <algorithm>
#include <cmath>

namespace kelv::tonovofx
{
namespace
{
/** Pitch-keeping method of the warp stretch: the short-block vocal mode. */
constexpr int warpStretchMethod = 2;

template <typename From, typename To>
double mapAlong (const std::vector<WarpPoint>& points, double x, From from, To to)
{
    size_t i = points.size() - 2;
    for (size_t k = 0; k + 1 < points.size(); ++k)
        if (from (points[k + 1]) >= x)
        {
            i = k;
            break;
        }
    const auto& p0 = points[i];
    const auto& p1 = points[i + 1];
    return to (p0) + (to (p1) - to (p0)) * (x - from (p0)) / std::max (from (p1) - from (p0), 1e-9);
}

double sourceOf (const WarpPoint& p) { return p.source; }
double targetOf (const WarpPoint& p) { return p.target; }
} // namespace

void WarpModel::appendMarker (std::int64_t source, std::int64_t target)
{
    if (source <= 0 || target <= 0)
        return;
    if (! markers.empty() && (source <= markers.back().source || target <= markers.back().target))
        return;
    markers.push_back ({ source, target });
}

std::vector<WarpPoint> warpPoints (const WarpModel& model, std::int64_t n)
{
    std::vector<WarpPoint> points { { 0.0, 0.0 } };
    for (const auto& m : model.markers)
    {
        const double x = (double) m.source, y = (double) m.target;
        if ((double) n >= x && x > points.back().source && y > points.back().target)
            points.push_back ({ x, y });
    }
    double slope = 1.0;
    if (points.size() > 1)
    {
        const auto& a = points[points.size() - 2];
        const auto& b = points.back();
        slope = (b.target - a.target) / std::max (b.source - a.source, 1.0);
    }
    if ((double) n > points.back().source)
    {
        const auto last = points.back();
        points.push_back ({ (double) n, last.target + slope * ((double) n - last.source) });
    }
    return points;
}

std::int64_t warpedLength (const WarpModel& model, std::int64_t n) { return std::llround (warpPoints (model, n).back().target); }

double sourceToTarget (const WarpModel& model, std::int64_t n, double x)
{
    const auto points = warpPoints (model, n);
    return points.size() < 2 ? x : mapAlong (points, x, sourceOf, targetOf);
}

double targetToSource (const WarpModel& model, std::int64_t n, double y)
{
    const auto points = warpPoints (model, n);
    return points.size() < 2 ? y : mapAlong (points, y, targetOf, sourceOf);
}

std::shared_ptr<SampleData> renderTimeWarp (const SampleData& source, const WarpModel& model)
{
    const auto n = source.frames();
    if (n <= 0)
        return {};
    const auto points = warpPoints (model, n);
    if (std::all_of (points.begin(), points.end(), [] (const WarpPoint& p) { return std::abs (p.source - p.target) <= 2.5; }))
        return {};
    // Markers from hostile state bytes could ask for an output of any length: such a warp is not
    // rendered and the source plays unchanged.
    const double rate = source.sampleRate > 0.0 ? source.sampleRate : 44100.0;
    if (! (points.back().target <= (double) n * 16.0 + rate * 600.0))
        return {};

    const bool stereo = source.isStereo();
    const int channels = stereo ? 2 : 1;
    auto out = std::make_shared<SampleData>();
    out->sampleRate = source.sampleRate;
    std::vector<float>* outChannels[2] = { &out->left, &out->right };

    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto s0 = std::llround (points[i - 1].source), s1 = std::llround (points[i].source);
        const auto t0 = std::llround (points[i - 1].target), t1 = std::llround (points[i].target);
        if (! (s1 > s0 && t1 > t0))
            continue;
        const auto count = t1 - t0;
        const auto pieceLength = s1 - s0;
        SampleData piece;
        piece.sampleRate = source.sampleRate;
        piece.left.assign (source.channelData (0) + s0, source.channelData (0) + s1);
        if (stereo)
            piece.right.assign (source.channelData (1) + s0, source.channelData (1) + s1);

        const double ratio = (double) count / (double) pieceLength;
        std::shared_ptr<const SampleData> stretched;
        const SampleData* used = &piece;
        bool resample = false;
        if (std::abs (ratio - 1.0) > 0.001)
        {
            stretched = stretchSample (piece, ratio, warpStretchMethod);
            used = stretched.get();
        }
        else if (count != pieceLength)
            resample = true;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& o = *outChannels[ch];
            o.resize ((size_t) t0, 0.0f);
            const float* p = used->channelData (ch);
            const auto available = used->frames();
            if (resample)
            {
                const double step = (double) (pieceLength - 1) / (double) std::max<std::int64_t> (count - 1, 1);
                for (std::int64_t j = 0; j < count; ++j)
                {
                    const double q = (double) j * step;
                    const auto k = (std::int64_t) q;
                    o.push_back (k + 1 < available ? p[k] + (p[k + 1] - p[k]) * (float) (q - (double) k) : p[available - 1]);
                }
            }
            else
                for (std::int64_t j = 0; j < count; ++j)
                    o.push_back (j < available && p != nullptr ? p[j] : 0.0f);
        }
    }
    return out;
}
} // namespace kelv::tonovofx
