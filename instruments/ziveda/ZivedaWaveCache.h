#pragma once

#include "instruments/ziveda/ZivedaPatch.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace kelv::ziveda
{
/** One band-limited copy of an operator's table, shared by every voice that needs it. */
struct WaveCacheEntry
{
    int32_t row = 0;
    int64_t firstTapered = 0;
    int64_t lastHarmonic = 0;
    int32_t length = 0;
    int32_t users = 0;
    int64_t lastUse = 0;
    std::vector<float> samples;
};

/** The engine's cache of band-limited operator tables. Audio thread only, after prepare. */
class WaveCache
{
public:
    static constexpr int reservedEntries = 32;

    /** Empties the cache and reserves its entries and scratch space (message thread). */
    void prepare();

    /** Samples of row's table with every harmonic above the audible limit removed for an
        operator at increment cycles per sample, or null when the plain table serves. */
    const float* bandLimitedTable (const Patch& patch, int row, float increment, double osRate, bool highQuality,
                                   int& length, int& entry) noexcept;

    /** A voice lets go of an entry; the entry stays until it is reused. */
    void release (int entry) noexcept;

    const std::vector<WaveCacheEntry>& entries() const noexcept { return cache; }

private:
    int claimEntry() noexcept;
    void fillEntry (WaveCacheEntry& target, const std::vector<std::complex<double>>& spectrum, int64_t g, int64_t top,
                    int64_t lastHarmonic, int sizeLimit, bool smooth) noexcept;

    std::vector<WaveCacheEntry> cache;
    std::vector<std::vector<float>> spareSamples; // buffers made at prepare for new entries
    int64_t cacheStamp = 0;
    std::vector<std::complex<double>> bins, work, twiddlesShort, twiddlesLong;
    std::vector<double> rebuilt;
};
} // namespace kelv::ziveda
