#pragma once

#include <array>

namespace kelv::apex
{
/** Loudness of a stereo signal: K-weighting, 400 ms blocks every 100 ms gated at -70 LUFS and
    10 LU below (integrated), 3 s blocks for short-term loudness and the loudness range, plus
    4x-oversampled true peak and sample peak. prepare and process are allocation-free. */
class LoudnessMeter
{
public:
    static constexpr int bins = 800; // 0.1 LU each from -70 LUFS

    struct Histogram
    {
        std::array<long long, bins> counts {};
        std::array<double, bins> energies {};
        long long total = 0;

        void clear() noexcept;
        void add (double lufs, double energy) noexcept;
    };

    struct TruePeakFilter
    {
        double taps[4][12] {}; // phase, tap
        double history[24] {}; // kept twice so that each phase reads one contiguous run
        int index = 0;

        double push (double x) noexcept; // the largest magnitude of the four phases
    };

    LoudnessMeter();

    void prepare (double rate) noexcept;
    /** Clears the measurement: filters, open sub-block, ring, histograms, readings and peaks. */
    void clearMeasurement() noexcept;
    void process (const float* left, const float* right, int n) noexcept;

    double integratedLufs() const noexcept;
    double loudnessRange (double gate = 20.0, double low = 0.1, double high = 0.95) const noexcept;

    double momentaryLufs = -120.0, shortTermLufs = -120.0;
    double blockTruePeak = 0.0, blockSamplePeak = 0.0;
    double maxTruePeak = 0.0, maxSamplePeak = 0.0;

    /** The 48-tap interpolator split into four phases of 12 taps, each phase normalised. */
    static TruePeakFilter designTruePeakFilter() noexcept;

private:
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1 = 0, s2 = 0;
        double run (double x) noexcept
        {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    double rate = 48000.0;
    int subBlock = 4800;
    Section shelf[2], highPass[2];
    double energy = 0.0;
    int count = 0;
    double ring[30] {};
    int ringIndex = 0, ringFill = 0;
    Histogram momentary, shortTerm;
    TruePeakFilter peakFilters[2];

    void closeSubBlock() noexcept;
};
} // namespace kelv::apex
