#include "fx/dsp/RapidDistTable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelv::rapiddistfx
{
const std::int16_t* rapidDistTable (bool curveA, int threshold) noexcept
{
    using Table = std::array<std::int16_t, 8193>;
    static const std::array<Table, 20> tables = [] {
        std::array<Table, 20> all {};
        for (int t = 1; t <= 10; ++t)
            for (int curve = 0; curve < 2; ++curve)
            {
                auto& table = all[(size_t) (curve * 10 + t - 1)];
                const double drive = 1.0 + 0.5 * (t - 1);
                const double knee = 1.0 / drive;
                for (int n = 0; n <= 8192; ++n)
                {
                    const double x = std::min (n / 8191.0, 1.0);
                    double y;
                    if (curve == 0)
                        y = std::tanh (x * drive) / std::tanh (drive);
                    else
                        y = x <= knee * 0.5 ? x * drive * 0.9 : 0.45 + 0.55 * std::tanh ((x * drive * 0.9 - 0.45) / 0.55);
                    table[(size_t) n] = (std::int16_t) std::lround (std::clamp (y, -1.0, 1.0) * 32767.0);
                }
            }
        return all;
    }();
    const int t = std::clamp (threshold, 1, 10);
    return tables[(size_t) ((curveA ? 0 : 1) * 10 + t - 1)].data();
}
} // namespace kelv::rapiddistfx
