#include "instruments/drgen/ri10/Ri10State.h"

#include "instruments/drgen/common/DrGenBytes.h"
#include "io/drp/DrpBytes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelv
{
bool isRi10State (const std::vector<std::uint8_t>& state) noexcept
{
    return state.size() >= 92 && drp::le::i32At (state.data()) <= 2;
}

std::optional<std::int32_t> ri10Param (const std::vector<std::uint8_t>& state, unsigned index) noexcept
{
    if (! isRi10State (state) || index >= (unsigned) ri10ParamCount)
        return std::nullopt;
    return drp::le::i32At (state.data() + 4 + 4 * index);
}

bool setRi10Param (std::vector<std::uint8_t>& state, unsigned index, int value) noexcept
{
    if (! isRi10State (state) || index >= (unsigned) ri10ParamCount)
        return false;
    drgen::putLe32 (state.data() + 4 + 4 * index, index == 21 ? std::clamp (value, -3, 3) : std::clamp (value, 0, 65536));
    return true;
}

std::vector<std::uint8_t> ri10ImportState (const std::vector<std::uint8_t>& drState, const std::vector<std::uint8_t>& envelopes,
                                           bool replaceEnvelopes)
{
    if (! isRi10State (drState) || envelopes.size() < 364)
        return {};
    if (! replaceEnvelopes && drState.size() >= ri10FullStateSize)
        return drState;
    std::vector<std::uint8_t> out (ri10FullStateSize, 0);
    std::memcpy (out.data(), drState.data(), 92);
    drgen::putLe32 (out.data(), 2);
    std::memcpy (out.data() + ri10EnvelopeOffset, envelopes.data(), 364);
    return out;
}

void defaultRi10Envelopes (std::uint8_t* record) noexcept
{
    static const std::array<std::uint8_t, 364> block = [] {
        std::array<std::uint8_t, 364> b {};
        constexpr std::int32_t unit[17] = { 0, 0, 100, 20000, 20000, 30000, 50, 20000, 0, 100, 20000, 0, 32950, 0, 0, 0, 0 };
        for (int r = 0; r < 5; ++r)
            for (int f = 0; f < 17; ++f)
                drgen::putLe32 (b.data() + 68 * r + 4 * f, unit[f]);
        drgen::putLe32 (b.data() + 68, 4);
        drgen::putLe32 (b.data() + 68 + 64, -101);
        drgen::putLe32 (b.data() + 348, 256);
        return b;
    }();
    std::memcpy (record, block.data(), block.size());
}
} // namespace kelv
