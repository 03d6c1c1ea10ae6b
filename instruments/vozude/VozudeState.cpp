#include "instruments/vozude/VozudeState.h"

#include <cmath>
#include <cstring>

namespace kelv::vozude
{
namespace
{
std::int32_t decodeVersion (std::uint32_t word) noexcept { return (std::int32_t) (word < 65536u ? word : word >> 16); }

std::int32_t i32At (const std::uint8_t* p) noexcept
{
    return (std::int32_t) ((std::uint32_t) p[0] | (std::uint32_t) p[1] << 8 | (std::uint32_t) p[2] << 16 | (std::uint32_t) p[3] << 24);
}

bool readPart (const std::vector<std::uint8_t>& state, std::size_t& p, VozudeStatePart& part)
{
    if (state.size() - p < 4)
        return false;
    const std::uint64_t length = (std::uint32_t) i32At (state.data() + p);
    if (length < vozudePartHeadBytes || p + 4 + length > state.size())
        return false;
    const std::size_t start = p + 4, end = (std::size_t) (start + length);
    part.head.assign (state.begin() + (std::ptrdiff_t) start, state.begin() + (std::ptrdiff_t) start + vozudePartHeadBytes);
    part.paramOffset = start;
    DrStateReader reader (state.data(), end);
    reader.position = start + vozudePartHeadBytes;
    part.modulations.assign (vozudeModulations, {});
    for (auto& m : part.modulations)
        if (! reader.readModulation (m))
            return false;
    part.curves.assign (vozudeCurves, {});
    for (auto& c : part.curves)
        if (! reader.readEnvelope (c))
            return false;
    part.remainder.assign (state.begin() + (std::ptrdiff_t) reader.position, state.begin() + (std::ptrdiff_t) end);
    part.remainderLength = part.remainder.size();
    part.present = true;
    p = end;
    return true;
}

void putU32 (std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + (size_t) i] = (std::uint8_t) (v >> (8 * i));
}

/** Version 11 kept the modulators' smoothing on another scale. */
std::int32_t convertSmoothing (std::int32_t v)
{
    const float x = (float) (0.001 * v);
    const float d = (float) (std::exp ((double) x * std::log (41.0)) - 1.0);
    const double r = std::nearbyint (std::log2 (1.0 + 37.5 * 0.0511 * d) * 1000.0 / 9.0);
    // Out-of-range stored values would give no number or none that fits.
    if (! (r > -2147483648.0))
        return r > 0.0 ? 2147483647 : (std::isnan (r) ? 0 : -2147483647 - 1);
    return r < 2147483647.0 ? (std::int32_t) r : 2147483647;
}

void writeDefaultModulation (DrStateWriter& w)
{
    w.writeI32 (3);
    w.writeI32 (0);
    w.writeF32 (1.0f);
    w.writeF32 (1.0f);
    w.writeEnvelope (1, { { 0.0, 0.5 } }, { 0, 0, -1, -1, -1 });
    for (int v : { 128, 128, 0, 128 })
        w.writeI32 (v);
    w.writeEnvelope (2, { { 0.0, 0.75 } }, { 0, 0, -1, -1, -1 });
    for (int v : { 40898, 0, 0, 0, 0 })
        w.writeI32 (v);
    for (int i = 0; i < 9; ++i)
        w.writeEnvelope (3, { { 0.0, 0.5 }, { 1.0, 0.5 } }, { 0, -1, -1, -1, -1 });
}
} // namespace

std::int32_t VozudeStatePart::param (int p) const noexcept
{
    return p >= 0 && p < vozudePartParams && head.size() >= vozudePartHeadBytes ? i32At (head.data() + 4 * p) : 0;
}

std::uint8_t VozudeStatePart::headByte (int n) const noexcept { return n >= 0 && (size_t) n < head.size() ? head[(size_t) n] : 0; }

std::int32_t VozudeStatePart::headI32 (int n) const noexcept
{
    return n >= 0 && (size_t) n + 4 <= head.size() ? i32At (head.data() + n) : 0;
}

std::int32_t VozudeState::globalAt (int byte) const noexcept
{
    return byte >= 0 && byte + 4 <= vozudeGlobalBytes ? i32At (global.data() + byte) : 0;
}

VozudeState parseVozudeState (const std::vector<std::uint8_t>& state)
{
    VozudeState s;
    if (state.size() < 8)
        return {};
    s.version = decodeVersion ((std::uint32_t) i32At (state.data()));
    const auto mask = (std::uint32_t) i32At (state.data() + 4);
    if (s.version < 16 || (mask & 3u) == 0)
        return {};
    std::size_t p = 8;
    if ((mask & 1u) != 0 && ! readPart (state, p, s.partA))
        return {};
    if ((mask & 2u) != 0 && ! readPart (state, p, s.partB))
        return {};
    if ((mask & 4u) == 0 || state.size() - p < vozudeGlobalBytes)
        return {};
    std::memcpy (s.global.data(), state.data() + p, vozudeGlobalBytes);
    s.globalPresent = true;
    s.globalOffset = p;
    s.valid = true;
    return s;
}

std::optional<std::vector<std::uint8_t>> upgradeVozudeState (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 8)
        return std::nullopt;
    const auto version = decodeVersion ((std::uint32_t) i32At (state.data()));
    const auto mask = (std::uint32_t) i32At (state.data() + 4);
    if (version < 11 || version > 15 || (mask & 3u) == 0 || (mask & 4u) == 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    DrStateWriter w (out);
    w.writeI32 (0x00130003);
    w.writeI32 ((std::int32_t) mask);
    std::size_t p = 8;
    for (std::uint32_t bit : { 1u, 2u })
    {
        if ((mask & bit) == 0)
            continue;
        if (state.size() - p < 4)
            return std::nullopt;
        const std::uint64_t length = (std::uint32_t) i32At (state.data() + p);
        if (length < 1663 || p + 4 + length > state.size())
            return std::nullopt;
        const std::size_t start = p + 4, end = (std::size_t) (start + length);
        std::vector<std::int32_t> params;
        for (int i = 0; i < 385; ++i)
            params.push_back (i32At (state.data() + start + 4 * (size_t) i));
        params.insert (params.begin() + 376, 0);
        if (version == 11)
            for (int i = 343; i <= 385; ++i)
                params[(size_t) i] = convertSmoothing (params[(size_t) i]);
        const std::size_t placeholder = out.size();
        w.writeI32 (0);
        for (auto v : params)
            w.writeI32 (v);
        out.insert (out.end(), state.begin() + (std::ptrdiff_t) (start + 1540), state.begin() + (std::ptrdiff_t) (start + 1663));
        DrStateReader reader (state.data(), end);
        reader.position = start + 1663;
        for (int index = 0; index < vozudeModulations; ++index)
        {
            if (index == 33)
            {
                writeDefaultModulation (w);
                continue;
            }
            const auto from = reader.position;
            DrModulation m;
            if (! reader.readModulation (m))
                return std::nullopt;
            out.insert (out.end(), state.begin() + (std::ptrdiff_t) from, state.begin() + (std::ptrdiff_t) reader.position);
        }
        out.insert (out.end(), state.begin() + (std::ptrdiff_t) reader.position, state.begin() + (std::ptrdiff_t) end);
        putU32 (out, placeholder, (std::uint32_t) (out.size() - placeholder - 4));
        p = end;
    }
    if (state.size() - p < vozudeGlobalBytes)
        return std::nullopt;
    out.insert (out.end(), state.begin() + (std::ptrdiff_t) p, state.begin() + (std::ptrdiff_t) (p + vozudeGlobalBytes));
    out.push_back (0x00);
    out.push_back (0x01);
    return out;
}

VozudeState readVozudeState (const std::vector<std::uint8_t>& state)
{
    if (auto upgraded = upgradeVozudeState (state))
        return parseVozudeState (*upgraded);
    return parseVozudeState (state);
}

std::optional<std::vector<std::uint8_t>> vozudeUpgradedState (const std::vector<std::uint8_t>& state)
{
    try
    {
        auto upgraded = upgradeVozudeState (state);
        if (upgraded && parseVozudeState (*upgraded).valid)
            return upgraded;
    }
    catch (...)
    {
    }
    return std::nullopt;
}

bool canReadState (const std::vector<std::uint8_t>& state) noexcept
{
    try
    {
        return readVozudeState (state).valid;
    }
    catch (...)
    {
        return false;
    }
}

std::vector<std::string> importNotes (const std::vector<std::uint8_t>& state)
{
    if (! readVozudeState (state).valid)
        return { "state not usable" };
    return {};
}

std::int32_t vozudeCompressorPreset (const std::vector<std::uint8_t>& state)
{
    const auto s = readVozudeState (state);
    if (! s.valid)
        return 0;
    const auto n = s.globalAt (288);
    return n > 0 ? n : 0;
}

std::int32_t vozudeParamOffset (const std::vector<std::uint8_t>& state, int part, int index)
{
    const auto s = parseVozudeState (state);
    if (! s.valid)
        return -1;
    if (part < 0)
        return (unsigned) index <= 58u ? (std::int32_t) (s.globalOffset + 4u * (unsigned) index) : -1;
    if (part > 1 || (unsigned) index > 385u || ! s.part (part).present)
        return -1;
    return (std::int32_t) (s.part (part).paramOffset + 4u * (unsigned) index);
}
} // namespace kelv::vozude
