#include "engine/samples/LatencyProbe.h"

#include <gtest/gtest.h>

#include <deque>

using namespace kelv;

namespace
{
/** Runs the probe through a loop that returns the output `delay` samples later, dropping
    the echoes of the clicks listed in `lost` (1-based) and adding `jitter` to chosen clicks. */
LatencyProbe::Result measure (int pings, int delay, std::vector<int> lost = {}, std::vector<std::pair<int, int>> jitter = {},
                             float before = 0.0f)
{
    LatencyProbe probe;
    const int interval = probe.start (pings, 1000, 0.5f);
    std::vector<float> line ((size_t) (interval * (pings + 3) + delay + 64), 0.0f);
    // What the outputs played before the probe started comes back during the first round trip.
    std::fill (line.begin(), line.begin() + delay, before);
    std::vector<float> in (64), out (64);
    int64_t pos = 0;
    while (probe.isRunning() && pos + 64 < (int64_t) line.size() - delay - 8)
    {
        for (int i = 0; i < 64; ++i)
            in[(size_t) i] = line[(size_t) (pos + i)];
        std::fill (out.begin(), out.end(), 0.0f);
        float* outs[] = { out.data() };
        probe.process (in.data(), outs, 1, 64);
        for (int i = 0; i < 64; ++i)
        {
            if (out[(size_t) i] == 0.0f)
                continue;
            const int click = (int) ((pos + i) / interval);
            int extra = 0;
            for (auto [c, j] : jitter)
                if (c == click)
                    extra = j;
            if (std::find (lost.begin(), lost.end(), click) == lost.end())
                line[(size_t) (pos + i + delay + extra)] += out[(size_t) i];
        }
        pos += 64;
    }
    return probe.result();
}
} // namespace

TEST (LatencyProbe, MeasuresTheRoundTrip)
{
    auto r = measure (8, 300);
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.delaySamples, 300);
    EXPECT_EQ (r.spread, 0);
    EXPECT_EQ (r.heard, 8);
    EXPECT_NEAR (r.level, 0.5f, 1e-6f);

    EXPECT_EQ (measure (8, 300, { 1, 2, 3 }).error, "clicks missing");
    EXPECT_TRUE (measure (4, 300, { 2 }).ok);
    EXPECT_EQ (measure (3, 300, {}, { { 3, 6 } }).error, "unstable");
    EXPECT_EQ (measure (8, 300, { 1, 2, 3, 4, 5, 6, 7, 8 }).error, "no signal");
    EXPECT_EQ (measure (1, 1500).error, "no signal"); // later than one interval

    // A loud tail of earlier playback returning at the start is not taken for the noise floor.
    r = measure (8, 400, {}, {}, 0.9f);
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.delaySamples, 400);
    EXPECT_EQ (r.noise, 0.0f);
}

TEST (LatencyProbe, StartClampsAndDeviceKey)
{
    LatencyProbe probe;
    EXPECT_EQ (probe.start (0, 100, 5.0f), 256);
    EXPECT_TRUE (probe.isRunning());
    EXPECT_EQ (latencyDeviceKey ("Windows Audio", "Speakers", "Microphone", 48000.0, 512), "Windows Audio|Speakers|Microphone|48000|512");
}
