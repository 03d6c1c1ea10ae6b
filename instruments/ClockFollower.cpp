#include "instruments/ClockFollower.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
/** Slope of the least-squares line through (i, times[i]); 0 when it cannot be fitted. */
double fittedSlope (const double* times, int n) noexcept
{
    if (n < 2)
        return 0.0;
    const double meanI = (n - 1) * 0.5;
    double meanT = 0.0;
    for (int i = 0; i < n; ++i)
        meanT += times[i];
    meanT /= n;
    double num = 0.0, den = 0.0;
    for (int i = 0; i < n; ++i)
    {
        num += (i - meanI) * (times[i] - meanT);
        den += (i - meanI) * (i - meanI);
    }
    return den != 0.0 ? num / den : 0.0;
}
} // namespace

void ClockFollower::reset() noexcept
{
    writeIndex = 0;
    count = 0;
    deviationCount = 0;
    shownTempo = 0.0;
    startPending = false;
    positionAtTick = startPosition = 0.0;
    tempo.store (0.0);
    reportedPosition.store (0.0);
    secondsPerTick.store (0.0);
    running.store (false);
    tooFast.store (false);
    lastTickTime.store (-1.0);
}

void ClockFollower::queue (std::uint8_t type, double position) noexcept { events.push ({ type, position }); }

bool ClockFollower::receive (const juce::MidiMessage& message) noexcept
{
    const int size = message.getRawDataSize();
    if (size < 1)
        return false;
    const auto* raw = message.getRawData();
    switch (raw[0])
    {
        case 0xf2:
            if (size >= 3)
            {
                const double p = (double) (((raw[2] & 0x7f) << 7) | (raw[1] & 0x7f)) * 240.0;
                startPosition = positionAtTick = p;
                reportedPosition.store (p);
                queue (Event::songPosition, p);
            }
            return true;
        case 0xf8:
            clockTick (message.getTimeStamp());
            return true;
        case 0xfa:
            startPosition = 0.0;
            startPending = true;
            queue (Event::start, 0.0);
            return true;
        case 0xfb:
            startPending = true;
            queue (Event::resume, startPosition);
            return true;
        case 0xfc:
            startPending = false;
            running.store (false);
            startPosition = positionAtTick;
            reportedPosition.store (positionAtTick);
            queue (Event::stop, positionAtTick);
            return true;
        default:
            return false;
    }
}

void ClockFollower::clockTick (double t) noexcept
{
    tickTimes[(size_t) writeIndex] = t;
    writeIndex = (writeIndex + 1) % ringSize;
    const int prev = count;
    count = std::min (prev, ringSize - 1) + 1;

    // The window: the last count arrival times, oldest first.
    std::array<double, ringSize> window {};
    auto gather = [&]
    {
        for (int k = 0; k < count; ++k)
            window[(size_t) k] = tickTimes[(size_t) ((writeIndex - count + k + ringSize) % ringSize)];
    };
    gather();

    // Two clocks in a row off the fitted rate by more than 4 %: the tempo changed, start afresh
    // from the last seven clocks.
    if (prev > 9)
    {
        const double s = fittedSlope (window.data(), count - 6);
        if (s > 0.0)
        {
            const double dev = (window[(size_t) (count - 1)] - window[(size_t) (count - 7)]) / 6.0 / s - 1.0;
            if (std::abs (dev) > 0.04)
            {
                if (deviationCount++ >= 1)
                {
                    std::array<double, 7> last {};
                    std::copy (window.begin() + (count - 7), window.begin() + count, last.begin());
                    std::copy (last.begin(), last.end(), tickTimes.begin());
                    count = 7;
                    writeIndex = 7;
                    shownTempo = 0.0;
                    deviationCount = 0;
                    gather();
                }
            }
            else
                deviationCount = 0;
        }
        else
            deviationCount = 0;
    }

    if (prev >= 1)
    {
        const double s = fittedSlope (window.data(), count);
        if (s > 0.0)
        {
            const double bpm = 60.0 / (s * 24.0);
            tooFast.store (bpm > 522.0);
            if (shownTempo <= 0.0 || std::abs (bpm - shownTempo) > 0.1)
                shownTempo = std::round (bpm * 10.0) / 10.0;
            tempo.store (std::clamp (shownTempo, 10.0, 522.0));
            secondsPerTick.store (60.0 / (bpm * 24.0));
        }
    }

    if (startPending)
    {
        startPending = false;
        positionAtTick = startPosition;
        running.store (true);
    }
    else if (running.load())
    {
        positionAtTick += 40.0;
    }
    reportedPosition.store (positionAtTick);
    lastTickTime.store (t);
}
} // namespace kelv
