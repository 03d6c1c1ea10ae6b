#include "fx/suites/mixsuite/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::dsp
{
namespace
{
double besselI0 (double x) noexcept
{
    double term = 1.0, sum = 1.0;
    for (int j = 2; j <= 98; j += 2)
    {
        const double r = x / j;
        term *= r * r;
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

// Rings are written twice so the newest n samples always lie contiguously from the write index.
inline int stepRing (std::int32_t& position, int n) noexcept
{
    const int p = position == 0 ? n : position;
    position = p - 1;
    return p;
}

constexpr int stageDelays[3] = { 47, 11, 7 };

// A pad of length 0 passes the sample through.
float ringDelay (float* ring, int length, std::int32_t& position, float x) noexcept
{
    if (length == 0)
        return x;
    const float y = ring[position];
    ring[position] = x;
    position = (position + 1) % length;
    return y;
}
} // namespace

void HalfBandFir::design (int taps, double beta) noexcept
{
    *this = HalfBandFir {};
    const int d = (taps - 1) / 2;
    const double i0Beta = besselI0 (beta);
    double h[64] {};
    double total = 0.0;
    int n = 0;
    for (int e = 0; e < taps; e += 2, ++n)
    {
        const double t = (double) (e - d) / d;
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - t * t))) / i0Beta;
        const double m = (e - d) * 3.141592653589793 / 2.0;
        h[n] = std::sin (m) / m * window;
        total += h[n];
    }
    coefficientCount = n;
    for (int k = 0; k < n; ++k)
        coefficients[k] = (float) (h[k] * 0.5 / total);
    centreDelay = (d - 1) / 2;
}

void HalfBandFir::clear() noexcept
{
    std::memset (upHistory, 0, sizeof (upHistory));
    std::memset (downHistoryFir, 0, sizeof (downHistoryFir));
    std::memset (downHistoryCentre, 0, sizeof (downHistoryCentre));
    upPosition = downPosition = 0;
}

void HalfBandFir::upsample (float x, float& first, float& second) noexcept
{
    const int n = coefficientCount;
    const int p = stepRing (upPosition, n);
    upHistory[p - 1] = upHistory[p - 1 + n] = x;
    const float* h = upHistory + p - 1;
    float sum = 0.0f;
    for (int k = 0; k < n; ++k)
        sum += coefficients[k] * h[k];
    first = 2.0f * sum;
    second = h[centreDelay];
}

float HalfBandFir::downsample (float first, float second) noexcept
{
    const int n = coefficientCount;
    const int p = stepRing (downPosition, n);
    downHistoryFir[p - 1] = downHistoryFir[p - 1 + n] = first;
    downHistoryCentre[p - 1] = downHistoryCentre[p - 1 + n] = second;
    const float* h = downHistoryFir + p - 1;
    float sum = 0.0f;
    for (int k = 0; k < n; ++k)
        sum += coefficients[k] * h[k];
    return sum + 0.5f * downHistoryCentre[p + centreDelay];
}

void Oversampler::init() noexcept
{
    stages[0].design (95, 10.0);
    stages[1].design (23, 9.0);
    stages[2].design (15, 8.5);
    stageCount = 2;
    inputDelayLength = outputDelayLength = 0;
    configured = false;
    setFactor (4);
}

void Oversampler::setFactor (int f) noexcept
{
    const int count = f >= 8 ? 3 : (f < 4 ? 1 : 2);
    if (count == stageCount && configured)
        return;
    stageCount = count;
    int s = 0;
    for (int i = 0; i < count; ++i)
        s += stageDelays[i] * (1 << (count - i));
    const int top = 1 << count;
    inputDelayLength = (top - s % top) % top;
    outputDelayLength = latency() - (s + inputDelayLength) / top;
    configured = true;
    reset();
}

void Oversampler::reset() noexcept
{
    for (auto& s : stages)
        s.clear();
    std::memset (inputDelay, 0, sizeof (inputDelay));
    std::memset (outputDelay, 0, sizeof (outputDelay));
    inputDelayPosition = outputDelayPosition = 0;
}

float Oversampler::delayIn (float x) noexcept
{
    return ringDelay (inputDelay, inputDelayLength, inputDelayPosition, x);
}

float Oversampler::delayOut (float x) noexcept
{
    return ringDelay (outputDelay, outputDelayLength, outputDelayPosition, x);
}
} // namespace kelv::dsp
