#include "instruments/rididod/RididodState.h"

#include "io/drp/DrpBytes.h"

#include <cmath>
#include <cstring>

namespace kelv
{
std::optional<std::array<float, 38>> readDrRididodParams (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 292 || drp::le::u32At (state.data()) != 0x44525353u || drp::le::u32At (state.data() + 8) != 0x444D5033u)
        return std::nullopt;
    std::array<float, 38> params {};
    for (size_t i = 0; i < params.size(); ++i)
    {
        std::memcpy (&params[i], state.data() + 140 + 4 * i, 4);
        if (! std::isfinite (params[i]))
            return std::nullopt;
    }
    return params;
}
} // namespace kelv
