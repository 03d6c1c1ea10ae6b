#include "instruments/ziveda/ZivedaWaveCache.h"

#include "instruments/ziveda/ZivedaFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelv::ziveda
{
namespace
{
constexpr int longLength = 16384;
constexpr int shortLength = 4096;
constexpr double audibleLimit = 18000.0;
} // namespace

void WaveCache::prepare()
{
    cache.clear();
    cache.reserve (reservedEntries);
    spareSamples.resize (reservedEntries);
    for (auto& buffer : spareSamples)
    {
        buffer.clear();
        buffer.reserve ((size_t) longLength + 1);
    }
    cacheStamp = 0;
    bins.assign ((size_t) longLength / 2 + 1, {});
    work.assign ((size_t) longLength, {});
    rebuilt.assign ((size_t) longLength, 0.0);
    twiddlesShort = fftTwiddles (shortLength, true);
    twiddlesLong = fftTwiddles (longLength, true);
}

int WaveCache::claimEntry() noexcept
{
    if (cache.size() > 23)
    {
        int best = -1;
        for (int i = 0; i < (int) cache.size(); ++i)
            if (cache[(size_t) i].users <= 0 && (best < 0 || cache[(size_t) i].lastUse < cache[(size_t) best].lastUse))
                best = i;
        if (best >= 0)
            return best;
    }
    // Beyond the reserved entries this grows the cache on the audio thread; entries' sample
    // buffers move with their vectors, so tables handed out stay valid.
    cache.emplace_back();
    if (! spareSamples.empty())
    {
        cache.back().samples = std::move (spareSamples.back());
        spareSamples.pop_back();
    }
    cache.back().samples.reserve ((size_t) longLength + 1);
    return (int) cache.size() - 1;
}

void WaveCache::fillEntry (WaveCacheEntry& target, const std::vector<std::complex<double>>& spectrum, int64_t g,
                           int64_t top, int64_t lastHarmonic, int sizeLimit, bool smooth) noexcept
{
    const int length = target.length;
    const double scale = (double) length / longLength;
    for (int k = 0; k <= sizeLimit; ++k)
    {
        double weight = 0.0;
        if (k <= std::min<int64_t> (g, sizeLimit))
            weight = 1.0;
        else if (k <= lastHarmonic)
            weight = 1.0 - (double) (k - g) / (double) (lastHarmonic - g);
        if (smooth && top >= 0 && lastHarmonic >= 1 && k >= 1 && k < lastHarmonic)
        {
            const double x = std::numbers::pi * k / (double) lastHarmonic;
            weight *= std::sin (x) / x;
        }
        bins[(size_t) k] = k < (int) spectrum.size() ? spectrum[(size_t) k] * scale * weight : std::complex<double> {};
    }
    inverseRealFft (bins.data(), length, work.data(), rebuilt.data(),
                    length == longLength ? twiddlesLong.data() : twiddlesShort.data());
    target.samples.resize ((size_t) length + 1);
    for (int n = 0; n < length; ++n)
    {
        const auto v = (float) rebuilt[(size_t) n];
        target.samples[(size_t) n] = std::abs (v) < 5.9604645e-08f ? 0.0f : v;
    }
    target.samples[(size_t) length] = target.samples[0];
}

const float* WaveCache::bandLimitedTable (const Patch& patch, int row, float increment, double osRate, bool highQuality,
                                          int& length, int& entry) noexcept
{
    if (row < 0 || row >= Patch::operatorCount || twiddlesLong.empty())
        return nullptr;
    const auto& spectrum = patch.opSpectra[(size_t) row];
    if (spectrum.empty())
        return nullptr;

    const double frequency = (double) increment * osRate;
    const double d = 1.0 / std::max (frequency, 0.1);
    const double headroom = patch.smoothBandLimitOn ? 1012.5 : ((double) (float) osRate / 2.0 - audibleLimit) * 0.25;
    const int sizeLimit = highQuality ? longLength / 2 : shortLength / 2;
    const int tableLength = highQuality ? longLength : shortLength;
    const auto g = (int64_t) std::trunc ((audibleLimit + headroom) * d);
    if (g >= sizeLimit)
        return nullptr;
    const auto top = (int64_t) std::trunc ((audibleLimit + 3.0 * headroom) * d);
    const int64_t lastHarmonic = std::min<int64_t> (top + 1, sizeLimit);

    for (int i = 0; i < (int) cache.size(); ++i)
    {
        auto& e = cache[(size_t) i];
        if (e.row == row && e.firstTapered == g + 1 && e.lastHarmonic == lastHarmonic && e.length == tableLength
            && ! e.samples.empty())
        {
            e.users += 1;
            e.lastUse = ++cacheStamp;
            length = tableLength;
            entry = i;
            return e.samples.data();
        }
    }

    const int slot = claimEntry();
    auto& e = cache[(size_t) slot];
    e.row = row;
    e.firstTapered = g + 1;
    e.lastHarmonic = lastHarmonic;
    e.length = tableLength;
    e.users = 1;
    e.lastUse = ++cacheStamp;
    fillEntry (e, spectrum, g, top, lastHarmonic, sizeLimit, patch.smoothBandLimitOn);
    length = tableLength;
    entry = slot;
    return e.samples.data();
}

void WaveCache::release (int entry) noexcept
{
    if (entry >= 0 && entry < (int) cache.size() && cache[(size_t) entry].users > 0)
        cache[(size_t) entry].users -= 1;
}
} // namespace kelv::ziveda
