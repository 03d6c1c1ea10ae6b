#include "instruments/vexic/VexicWaveTable.h"

#include <cmath>
#include <map>
#include <mutex>

namespace kelv::vexic
{
namespace
{
    /** Orders keys value by value; a NaN is neither smaller nor larger. */
    struct KeyLess
    {
        bool operator() (const Spectrum& a, const Spectrum& b) const noexcept
        {
            for (int i = 0; i < spectrumSize; ++i)
            {
                if (a[(size_t) i] < b[(size_t) i])
                    return true;
                if (b[(size_t) i] < a[(size_t) i])
                    return false;
            }
            return false;
        }
    };

    std::shared_ptr<WaveTable> build (const Spectrum& key)
    {
        constexpr double twoPi = 6.28318530718;
        auto table = std::make_shared<WaveTable>();
        std::array<float, 256> sum {};
        std::array<float, 260> snapshot {};
        for (int h = 1; h <= 128; ++h)
        {
            const double a = key[(size_t) h - 1], phase = key[(size_t) h + 127];
            if (a != 0.0)
                for (int j = 0; j < 256; ++j)
                    sum[(size_t) j] += (float) (a * std::sin ((double) j * h * (twoPi / 256.0) + phase * twoPi));
            // Level 128 - h holds harmonics 1..h.
            for (int j = 0; j < 260; ++j)
                snapshot[(size_t) j] = sum[(size_t) j % 256];
            float* out = table->coefficients.data() + WaveTable::levelStride * (128 - h);
            for (int n = 0; n < 256; ++n)
            {
                const float ym = snapshot[(size_t) (n == 0 ? 255 : n - 1)], y0 = snapshot[(size_t) n];
                const float y1 = snapshot[(size_t) n + 1], y2 = snapshot[(size_t) n + 2];
                const float c1 = (y1 - ym) / 2.0f;
                const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym);
                out[4 * n] = y0;
                out[4 * n + 1] = c1;
                out[4 * n + 2] = ym - y0 + c1 - c3;
                out[4 * n + 3] = c3;
            }
        }
        return table;
    }
} // namespace

std::shared_ptr<const WaveTable> waveTableFor (const float* spectrum)
{
    static std::mutex cacheMutex;
    static std::map<Spectrum, std::weak_ptr<const WaveTable>, KeyLess> cache;
    Spectrum key;
    std::copy (spectrum, spectrum + spectrumSize, key.begin());
    {
        std::lock_guard<std::mutex> lock (cacheMutex);
        if (auto found = cache.find (key); found != cache.end())
            if (auto live = found->second.lock())
                return live;
    }
    std::shared_ptr<const WaveTable> table = build (key);
    std::lock_guard<std::mutex> lock (cacheMutex);
    cache[key] = table;
    return table;
}
} // namespace kelv::vexic
