#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Writes the image object a Vozude part keeps after its curve records, for tests.
namespace kelv::test
{
struct VozudeImageBytes
{
    std::int32_t version = 0, resynthesis = 0, loopMode = 0;
    float columnGainMarker = 0.0f;
    double start = -1.0, end = -1.0, fade = 0.0;
    std::uint32_t columns = 0, rows = 0;
    std::vector<float> brightness, deviation; // columns x rows each, column after column; empty: absent
    bool thirdPlane = false;

    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out;
        const auto put = [&out] (const void* p, size_t n) {
            const auto* b = static_cast<const std::uint8_t*> (p);
            out.insert (out.end(), b, b + n);
        };
        put (&version, 4);
        put (&resynthesis, 4);
        put (&loopMode, 4);
        put (&columnGainMarker, 4);
        put (&start, 8);
        put (&end, 8);
        put (&fade, 8);
        put (&columns, 4);
        put (&rows, 4);
        for (const auto* plane : { &brightness, &deviation })
        {
            const std::int32_t present = plane->empty() ? 0 : 1;
            put (&present, 4);
            if (present)
                put (plane->data(), plane->size() * 4);
        }
        const std::int32_t third = thirdPlane ? 1 : 0;
        put (&third, 4);
        if (thirdPlane)
            for (size_t i = 0; i < (size_t) columns * rows; ++i)
                put (&columnGainMarker, 4);
        return out;
    }
};
} // namespace kelv::test
