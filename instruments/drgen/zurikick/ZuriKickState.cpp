#include "instruments/drgen/zurikick/ZuriKickState.h"

#include "instruments/drgen/common/DrGenBytes.h"
#include "io/drp/DrpBytes.h"

#include <cstring>

namespace kelv
{
bool isZuriKickState (const std::vector<std::uint8_t>& state) noexcept
{
    return state.size() >= 28 && drp::le::u32At (state.data()) <= 1;
}

std::int32_t zuriKickParam (const std::vector<std::uint8_t>& state, unsigned index) noexcept
{
    if (! isZuriKickState (state) || index > 5)
        return 0;
    return drp::le::i32At (state.data() + 4 + 4 * index);
}

bool setZuriKickParam (std::vector<std::uint8_t>& state, unsigned index, std::int32_t value) noexcept
{
    if (! isZuriKickState (state) || index > 5)
        return false;
    drgen::putLe32 (state.data() + 4 + 4 * index, value);
    return true;
}

std::vector<std::uint8_t> convertZuriKickState (const std::vector<std::uint8_t>& drState,
                                                const std::vector<std::vector<std::uint8_t>>& envelopes, std::int32_t first,
                                                std::int32_t second, std::int32_t third)
{
    if (! isZuriKickState (drState) || drp::le::u32At (drState.data()) != 0 || envelopes.size() < 5)
        return drState;
    for (size_t r = 0; r < 5; ++r)
        if (envelopes[r].size() < 68)
            return drState;
    std::vector<std::uint8_t> out (zuriKickFullStateSize, 0);
    drgen::putLe32 (out.data(), 1);
    std::memcpy (out.data() + 4, drState.data() + 4, 24);
    for (size_t r = 0; r < 5; ++r)
        std::memcpy (out.data() + zuriKickEnvelopeOffset + 68 * r, envelopes[r].data(), 68);
    drgen::putLe32 (out.data() + 380, first);
    drgen::putLe32 (out.data() + 384, second);
    drgen::putLe32 (out.data() + 392, third);
    return out;
}

std::vector<std::string> zuriKickStateWarnings (const std::vector<std::uint8_t>& state)
{
    if (isZuriKickState (state))
        return {};
    return { "unreadable state" };
}

std::array<std::uint8_t, 364> zuriKickEnvelopeBlock (const std::vector<std::uint8_t>& state) noexcept
{
    std::array<std::uint8_t, 364> block {};
    if (isZuriKickState (state) && drp::le::u32At (state.data()) == 1 && state.size() >= zuriKickEnvelopeOffset + 364)
    {
        std::memcpy (block.data(), state.data() + zuriKickEnvelopeOffset, 364);
        return block;
    }
    constexpr int fieldOffsets[] = { 8, 12, 16, 20, 24, 28, 36, 40, 48 };
    constexpr std::int32_t fieldValues[] = { 100, 20000, 20000, 30000, 50, 20000, 100, 20000, 32950 };
    for (int r = 0; r < 5; ++r)
        for (int f = 0; f < 9; ++f)
            drgen::putLe32 (block.data() + 68 * r + fieldOffsets[f], fieldValues[f]);
    drgen::putLe32 (block.data() + 68, 4);
    drgen::putLe32 (block.data() + 68 + 64, -101);
    drgen::putLe32 (block.data() + 348, 256);
    return block;
}

const std::array<std::array<std::int32_t, 2>, 6>& zuriKickParamRanges() noexcept
{
    static const std::array<std::array<std::int32_t, 2>, 6> ranges { { { -2400, 3600 }, { -1200, 1200 }, { 0, 256 }, { 0, 256 }, { 0, 64 }, { 0, 128 } } };
    return ranges;
}
} // namespace kelv
