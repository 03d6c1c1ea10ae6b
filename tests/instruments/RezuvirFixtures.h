#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelv::test
{
inline void putU32 (std::vector<std::uint8_t>& b, size_t at, std::uint32_t v) { std::memcpy (b.data() + at, &v, 4); }

/** A Rezuvir state of the given parameters, subtype and bytes after the parameters. */
inline std::vector<std::uint8_t> rezuvirState (const std::array<float, 720>& params, std::uint32_t subtype = 0x444D5335, size_t after = 0)
{
    std::vector<std::uint8_t> b (268 + 2880 + after, 0);
    putU32 (b, 0, 0x44525353);
    putU32 (b, 4, (std::uint32_t) (b.size() - 8));
    putU32 (b, 8, subtype);
    std::memcpy (b.data() + 12, "Kit", 3);
    std::memcpy (b.data() + 268, params.data(), 2880);
    return b;
}

/** Pad 0 on key 60: a click and noise into lanes 256 and 257, no filters, held 0.4 s. Every
    other pad sits on key 0. */
inline std::array<float, 720> rezuvirDrumParams()
{
    std::array<float, 720> p {};
    p[0] = 0.7f;   // volume
    p[1] = 0.5f;   // centre
    p[4] = 60.0f;  // key
    p[7] = 1.0f;   // exciter level
    p[8] = 0.6f;   // exciter decay
    p[9] = 0.0f;   // click only
    p[11] = 0.98f; // feedback
    p[12] = 1.0f;  // no damping
    p[14] = 0.75f; // pickup phase: full weight
    p[15] = 0.5f;  // linear shape
    p[16] = 0.5f;  // first lane 256
    p[17] = 0.0f;  // one lane more
    p[23] = 0.5f;
    p[24] = 0.5f;  // sweep filter off
    p[27] = 0.5f;
    p[30] = 0.5f;  // shelf off
    p[33] = 0.5f;  // hold 0.376 s
    p[34] = 0.5f;  // no tune
    p[705] = 0.5f;
    return p;
}
} // namespace kelv::test
