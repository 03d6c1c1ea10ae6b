#include "instruments/HarmovaDrState.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
namespace
{
std::int32_t unitAt (const std::vector<std::uint8_t>& b, size_t unit)
{
    std::int32_t v;
    std::memcpy (&v, b.data() + 4 * unit, 4);
    return v;
}
} // namespace

std::optional<std::vector<float>> readHarmovaDrState (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 4)
        return std::nullopt;
    const auto version = unitAt (state, 0);
    if (version < 4 || version > 12)
        return std::nullopt;
    const std::int64_t s = version <= 8 ? 1 : 0; // versions up to 8 have one main setting less
    const auto size = (std::int64_t) state.size();
    if (size < 432 - 4 * s)
        return std::nullopt;
    std::vector<float> out ((size_t) harmovaModelParamCount, 0.0f);
    for (std::int64_t i = 0; i < 100 - s; ++i)
        out[(size_t) i] = (float) unitAt (state, (size_t) (i + 1));
    for (std::int64_t i = 0; i < 7; ++i)
        out[(size_t) (100 + i)] = (float) unitAt (state, (size_t) (101 - s + i));
    if (version >= 8 && size >= 436 - 4 * s)
    {
        const std::int64_t n = unitAt (state, (size_t) (108 - s));
        if (n > 0 && size >= 8 * n - 4 * s + 436)
        {
            out[107] = 1.0f;
            const auto values = (size_t) (2 * std::min<std::int64_t> (n, 524));
            for (size_t i = 0; i < values; ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, state.data() + 4 * ((size_t) (109 - s) + i), 4);
                if ((bits & 0x7F800000u) == 0x7F800000u)
                    bits = 0; // infinity or NaN
                std::memcpy (&out[108 + i], &bits, 4);
            }
        }
    }
    return out;
}
} // namespace kelv
