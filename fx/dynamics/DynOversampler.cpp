#include "fx/dynamics/DynOversampler.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelv::dyn
{
void HalfBandStageFir::design (int taps) noexcept
{
    length = std::clamp (taps, 3, maxTaps);
    evenCount = (length + 1) / 2;
    const int c = centre();
    // Kaiser window, beta 8: about 80 dB below the pass band at the longest stage.
    const double beta = 8.0, norm = std::cyl_bessel_i (0.0, beta);
    double sum = 0.0;
    for (int i = 0; i < evenCount; ++i)
    {
        const double d = (double) (2 * i - c);
        const double r = d / (double) c;
        const double window = std::cyl_bessel_i (0.0, beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm;
        const double u = d / 2.0;
        even[i] = std::sin (M_PI * u) / (M_PI * u) * 0.5 * window;
        sum += even[i];
    }
    for (int i = 0; i < evenCount; ++i)
        even[i] *= 0.5 / sum; // the even taps sum to a half, the centre tap is the other half
    reset();
}

void HalfBandStageFir::reset() noexcept
{
    std::fill (std::begin (upHistory), std::end (upHistory), 0.0f);
    std::fill (std::begin (downEven), std::end (downEven), 0.0f);
    std::fill (std::begin (downOdd), std::end (downOdd), 0.0f);
    upPos = downPos = oddPos = 0;
}

double HalfBandStageFir::pushAndFilter (float* history, int& pos, float x) const noexcept
{
    // Newest sample at pos; history[pos + i] is the sample i steps back.
    pos = pos == 0 ? evenCount - 1 : pos - 1;
    history[pos] = history[pos + evenCount] = x;
    const float* h = history + pos;
    double acc = 0.0;
    for (int i = 0; i < evenCount; ++i)
        acc += even[i] * (double) h[i];
    return acc;
}

void HalfBandStageFir::upsample (float x, float* y0, float* y1) noexcept
{
    *y0 = (float) (2.0 * pushAndFilter (upHistory, upPos, x));
    *y1 = upHistory[upPos + (centre() - 1) / 2];
}

float HalfBandStageFir::downsample (float y0, float y1) noexcept
{
    double acc = pushAndFilter (downEven, downPos, y0);
    // The centre tap meets the odd sample that arrived (centre + 1) / 2 calls ago.
    const int oddLength = (centre() + 1) / 2 + 1;
    const int readPos = (oddPos + 1) % oddLength;
    acc += 0.5 * (double) downOdd[readPos];
    downOdd[oddPos] = y1;
    oddPos = readPos;
    return (float) acc;
}

void DynOversampler::init() noexcept
{
    fir[0].design (95);
    fir[1].design (23);
    fir[2].design (15);
    stages = 0;
    setFactor (2);
}

void DynOversampler::setFactor (int f) noexcept
{
    const int count = f >= 8 ? 3 : (f < 4 ? 1 : 2);
    if (count == stages)
        return;
    stages = count;
    // Pad the filter delays up to 55 base-rate samples, in samples of the top rate.
    const int top = 1 << count;
    int delayTop = 0;
    for (int k = 0, scale = top; k < count; ++k, scale /= 2) // scale: top-rate samples per sample at the stage's lower rate
        delayTop += fir[k].centre() * scale;
    inRing.length = std::clamp (55 * top - delayTop, 0, PadRing::capacity - 1);
    outRing.length = 0;
    reset();
}

void DynOversampler::reset() noexcept
{
    for (auto& f : fir)
        f.reset();
    inRing.clear();
    outRing.clear();
}

float DynOversampler::PadRing::push (float x) noexcept
{
    if (length == 0)
        return x;
    const float y = samples[pos];
    samples[pos] = x;
    pos = (pos + 1) % length;
    return y;
}

void DynOversampler::PadRing::clear() noexcept
{
    std::fill (std::begin (samples), std::end (samples), 0.0f);
    pos = 0;
}
} // namespace kelv::dyn
