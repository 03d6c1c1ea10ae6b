#pragma once

#include <vector>

namespace kelv::reroza
{
/** Two halves of time-stamped samples: one period is written while the previous one is read back
    at the same phase, so a line's delay follows its rate without moving stored samples.
    Sized once (message thread); reading and writing never allocate. */
class StampedStorage
{
public:
    void prepare (int length);
    void clear() noexcept;

    /** The previous period's signal at phase T, interpolated linearly between stored samples. */
    float read (double time) noexcept;
    /** Stores a sample stamped with the advanced phase; a phase of 1 or more starts a new period. */
    void write (float value, double time) noexcept;

    double writeTime = 0.0;

private:
    static constexpr int carried = 3;
    struct Half
    {
        std::vector<float> values;
        std::vector<double> stamps;
        int count = 0, cursor = 0;
    };
    Half halves[2];
    int writeHalf = 0;
};

/** A fixed-rate line with smoothed feedback: one side of a resonator. */
class ResonatorLine
{
public:
    void prepare (int n);
    void reset() noexcept;
    float process (float x) noexcept;

    StampedStorage storage;
    int length = 4;
    double minRate = 0.25, feedback = 0.0, rate = 0.2, smoothed = 0.0;
};

/** A line whose rate is swept by a smoothed triangle, with a wet gain: chorus and delay taps. */
class ModulatedLine
{
public:
    void prepare (int n, double phase);
    void reset() noexcept;
    float process (float x) noexcept;

    StampedStorage storage;
    int length = 4;
    double startPhase = 0.0, minRate = 0.25, targetRate = 0.0, targetWet = 1.0, feedback = 0.0, lfoStep = 0.0, depth = 0.0,
           smoothedRate = 0.0, smoothedWet = 0.0, lfoPhase = 0.0;
};

/** The usable length of a line asked for n samples. */
inline int rerozaLineLength (int n) noexcept { return n >= 5 ? n : 4; }
} // namespace kelv::reroza
