#include "instruments/ThreeOscState.h"

#include <algorithm>

namespace kelv::threeosc
{
const char* const paramNames[26] {
    "Osc 1 pan", "Osc 1 shape", "Osc 1 coarse", "Osc 1 fine", "Osc 1 phase", "Osc 1 detune",
    "Osc 2 mix", "Osc 2 pan", "Osc 2 shape", "Osc 2 coarse", "Osc 2 fine", "Osc 2 phase", "Osc 2 detune",
    "Osc 3 mix", "Osc 3 pan", "Osc 3 shape", "Osc 3 coarse", "Osc 3 fine", "Osc 3 phase", "Osc 3 detune",
    "Phase rand", "Invert 1", "Invert 2", "Invert 3", "Osc 3 AM", "HQ"
};

namespace
{
std::int32_t readI32 (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    if (offset + 4 > s.size())
        return 0;
    return (std::int32_t) ((std::uint32_t) s[offset] | ((std::uint32_t) s[offset + 1] << 8) | ((std::uint32_t) s[offset + 2] << 16)
                           | ((std::uint32_t) s[offset + 3] << 24));
}

std::uint8_t readU8 (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    return offset < s.size() ? s[offset] : 0;
}

void writeI32 (std::vector<std::uint8_t>& s, size_t offset, std::int32_t v)
{
    for (int b = 0; b < 4; ++b)
        s[offset + (size_t) b] = (std::uint8_t) ((std::uint32_t) v >> (8 * b));
}
} // namespace

std::vector<std::uint8_t> defaultEnvelopeBlock()
{
    static constexpr std::int32_t record[17] { 0, 0, 100, 20000, 20000, 30000, 50, 20000, 0, 100, 20000, 0, 32950, 0, 0, 0, 0 };
    std::vector<std::uint8_t> block ((size_t) blockSize, 0);
    for (int r = 0; r < 5; ++r)
        for (int w = 0; w < 17; ++w)
        {
            std::int32_t v = record[w];
            if (r == 1 && w == 0)
                v = 4;
            if (r == 1 && w == 16)
                v = -101;
            writeI32 (block, (size_t) (r * 68 + w * 4), v);
        }
    const std::int32_t shared[6] { 0, 0, 256, 0, 0, 0 };
    for (int i = 0; i < 6; ++i)
        writeI32 (block, (size_t) (340 + i * 4), shared[i]);
    return block;
}

bool parseDrState (const std::vector<std::uint8_t>& s, Settings& out, std::vector<std::uint8_t>* block)
{
    out = Settings {};
    if (s.size() < 4)
        return false;
    const std::int32_t version = readI32 (s, 0);
    if (version <= 9)
    {
        static constexpr int targets[11] { 1, 2, 3, 6, 8, 9, 10, 13, 15, 16, 17 };
        for (int i = 0; i < 11; ++i)
            out.params[(size_t) targets[i]] = readI32 (s, (size_t) i * 4);
        return true;
    }
    const int count = version == 10 || version == 11 ? 20 : 21;
    for (int i = 0; i < count; ++i)
        out.params[(size_t) i] = readI32 (s, 4 + (size_t) i * 4);
    if (version == 11)
    {
        for (int i = 0; i < 3; ++i)
            out.flags[(size_t) i] = readU8 (s, 84 + (size_t) i);
        out.flags[3] = readU8 (s, 87) != 0 ? 1 : 0;
    }
    else if (version >= 12)
    {
        for (int i = 0; i < 3; ++i)
            out.flags[(size_t) i] = readU8 (s, 88 + (size_t) i);
        out.flags[3] = readU8 (s, 91) != 0 ? 1 : 0;
        out.flags[4] = readU8 (s, 92) & 1;
        if (version >= 14 && s.size() >= (size_t) stateSize && block != nullptr)
            block->assign (s.begin() + blockOffset, s.begin() + blockOffset + blockSize);
    }
    return true;
}

bool isDrState (const std::vector<std::uint8_t>& state)
{
    Settings scratch;
    return parseDrState (state, scratch);
}

std::vector<std::uint8_t> fromDrState (const std::vector<std::uint8_t>& drState, const std::vector<std::uint8_t>& block)
{
    Settings settings;
    std::vector<std::uint8_t> ownBlock;
    if (! parseDrState (drState, settings, &ownBlock))
        return {};
    std::vector<std::uint8_t> out ((size_t) stateSize, 0);
    writeI32 (out, 0, stateVersion);
    for (int i = 0; i < 21; ++i)
        writeI32 (out, 4 + (size_t) i * 4, settings.params[(size_t) i]);
    for (int i = 0; i < 5; ++i)
        out[88 + (size_t) i] = settings.flags[(size_t) i];
    const std::vector<std::uint8_t>* source = nullptr;
    std::vector<std::uint8_t> fallback;
    if (block.size() >= (size_t) blockSize)
        source = &block;
    else if (ownBlock.size() == (size_t) blockSize)
        source = &ownBlock;
    else
    {
        fallback = defaultEnvelopeBlock();
        source = &fallback;
    }
    std::copy (source->begin(), source->begin() + blockSize, out.begin() + blockOffset);
    return out;
}

bool isStoredState (const std::vector<std::uint8_t>& state) noexcept
{
    return state.size() >= (size_t) stateSize && readI32 (state, 0) == stateVersion;
}

int paramCount() noexcept { return 26; }

std::pair<std::int32_t, std::int32_t> paramRange (int index) noexcept
{
    if (index == 20)
        return { 0, 64 };
    if (index > 20 || index < 0)
        return { 0, 1 };
    switch ((index + 1) % 7)
    {
        case 0: return { 0, 128 };
        case 1: return { -64, 64 };
        case 2: return { 0, 6 };
        case 3: return { -24, 24 };
        case 4: return { -100, 100 };
        case 5: return { -64, 64 };
        default: return { -50, 50 };
    }
}

std::optional<std::int32_t> getParam (const std::vector<std::uint8_t>& state, int index)
{
    if (! isStoredState (state) || index < 0 || index > 25)
        return std::nullopt;
    if (index <= 20)
        return readI32 (state, 4 + (size_t) index * 4);
    const std::uint8_t b = state[88 + (size_t) (index - 21)];
    if (index == 25)
        return b & 1;
    return b != 0 ? 1 : 0;
}

bool setParam (std::vector<std::uint8_t>& state, int index, std::int32_t value)
{
    if (! isStoredState (state) || index < 0 || index > 25)
        return false;
    if (index <= 20)
    {
        const auto [lo, hi] = paramRange (index);
        writeI32 (state, 4 + (size_t) index * 4, std::clamp (value, lo, hi));
    }
    else
        state[88 + (size_t) (index - 21)] = value > 0 ? 1 : 0;
    return true;
}
} // namespace kelv::threeosc
