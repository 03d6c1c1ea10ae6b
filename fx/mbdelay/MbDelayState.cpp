#include "fx/mbdelay/MbDelayState.h"

#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::mbdelay
{
const std::array<std::array<std::int32_t, 2>, globalCount> kGlobalRanges { { { -6000, 6000 },
                                                                             { 0, 1 },
                                                                             { 0, 6000 },
                                                                             { 0, 6000 },
                                                                             { 0, 2 },
                                                                             { 0, 1 },
                                                                             { 0, 7000 },
                                                                             { -128, 128 },
                                                                             { 0, 1 },
                                                                             { 0, 1 },
                                                                             { 1000, 100000 },
                                                                             { 0, 2 } } };

void State::reset (State& s) noexcept
{
    s.version = 7;
    for (int i = 0; i < bankValueCount; ++i)
    {
        const int group = (i % 48) / 16;
        s.values[(size_t) i] = group == 0 ? 0 : (group == 1 ? unity : unity / 2);
    }
    static constexpr std::int32_t globals[globalCount] = { 0, 0, 0, 1500, 0, 0, 0, 128, 0, 0, 1000, 0 };
    std::copy (globals, globals + globalCount, s.values.begin() + bankValueCount);
    s.target = 0;
    s.bank = 7;
    s.extra = { 1, 1, 1 };
    for (auto& band : s.bandFlags)
        band = {};
}

std::optional<State> parseState (const std::vector<std::uint8_t>& b)
{
    using namespace drbytes;
    if (b.size() <= 3)
        return std::nullopt;
    const auto version = i32 (b, 0);
    if (version < 1 || version > 7)
        return std::nullopt;
    std::uint64_t count = 393, header = 4;
    if (version >= 2)
    {
        if (b.size() < 8 || i32 (b, 4) < 1)
            return std::nullopt;
        count = (std::uint64_t) i32 (b, 4);
        header = 8;
    }
    const std::uint64_t tail = header + 4 * count; // 64-bit: a huge count cannot wrap
    if (b.size() < tail + 8 || (version >= 4 && b.size() < tail + 9))
        return std::nullopt;
    State s;
    s.version = version;
    for (std::uint64_t j = 0; j < count && j < (std::uint64_t) valueCount; ++j)
        s.values[(size_t) j] = i32 (b, (size_t) (header + 4 * j));
    size_t at = (size_t) tail;
    s.target = i32 (b, at);
    s.bank = i32 (b, at + 4);
    at += 8;
    if (version >= 4)
    {
        s.extra[0] = b[at++];
        if (version >= 5 && at < b.size())
            s.extra[1] = b[at++];
        if (version >= 6 && at < b.size())
            s.extra[2] = b[at++];
        for (int k = 0; k < 48 && at + 4 <= b.size(); ++k, at += 4)
            s.bandFlags[(size_t) (k / 3)][(size_t) (k % 3)] = i32 (b, at);
    }
    return s;
}

std::vector<std::uint8_t> writeState (const State& s)
{
    std::vector<std::uint8_t> out;
    out.reserve (1795);
    auto word = [&out] (std::int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            out.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * k)));
    };
    word (7);
    word (valueCount);
    for (auto v : s.values)
        word (v);
    word (s.target);
    word (s.bank);
    out.insert (out.end(), s.extra.begin(), s.extra.end());
    for (const auto& band : s.bandFlags)
        for (auto f : band)
            word (f);
    return out;
}

std::int32_t quantise (int g, float p) noexcept
{
    const auto [lo, hi] = kGlobalRanges[(size_t) g];
    const float c = p >= 0.0f ? (p <= 1.0f ? p : 1.0f) : 0.0f; // NaN gives 0
    return lo + (std::int32_t) std::lroundf ((float) (hi - lo) * c);
}

float paramFromInteger (int g, std::int32_t v) noexcept
{
    const auto [lo, hi] = kGlobalRanges[(size_t) g];
    return (float) std::clamp ((double) ((std::int64_t) v - lo) / (double) (hi - lo), 0.0, 1.0);
}

float normalizedValue (const State& s, int index) noexcept
{
    if (index < 0 || index >= valueCount)
        return 0.0f;
    if (index >= bankValueCount)
        return paramFromInteger (index - bankValueCount, s.values[(size_t) index]);
    const auto v = s.values[(size_t) index];
    const int bank = index / 48, group = (index % 48) / 16, band = index % 16;
    if (bank == s.bank && s.bandFlags[(size_t) band][(size_t) group] == 0)
    {
        float x = (float) v / 536870912.0f;
        x = x >= 0.0f ? (x <= 2.0f ? x : 2.0f) : 0.0f;
        const auto clamped = (std::int64_t) std::llround ((double) x * 536870912.0);
        return (float) ((double) clamped / (double) unity);
    }
    return (float) ((double) v / (double) unity);
}

void globalsToParams (const State& s, float* params) noexcept
{
    for (int g = 0; g < globalCount; ++g)
        params[g] = paramFromInteger (g, s.values[(size_t) (bankValueCount + g)]);
}

void paramsToGlobals (const float* params, State& s) noexcept
{
    for (int g = 0; g < globalCount; ++g)
        s.values[(size_t) (bankValueCount + g)] = quantise (g, params[g]);
}

std::string formatParam (int index, float value)
{
    if (index < 0 || index >= globalCount)
        return {};
    const auto v = quantise (index, value);
    char text[48];
    auto onOff = [v] { return std::string (v != 0 ? "on" : "off"); };
    switch (index)
    {
        case 0: std::snprintf (text, sizeof (text), "%+.1f%%", v / 60.0); break;
        case 1:
        case 5:
        case 8:
        case 9: return onOff();
        case 2: std::snprintf (text, sizeof (text), "%.1f%%", v * 95.0 / 6000.0); break;
        case 3: std::snprintf (text, sizeof (text), "%.0f ms", v / 6.0); break;
        case 4: return v == 0 ? "gentle" : (v == 1 ? "steep" : "linear phase");
        case 6: std::snprintf (text, sizeof (text), "bank %.2f", v * 0.001 + 1.0); break;
        case 7: std::snprintf (text, sizeof (text), "%d%% wet", (int) std::lround ((v + 128) * 100.0 / 256.0)); break;
        case 10: std::snprintf (text, sizeof (text), "%.0f Hz", 10.0 * std::pow (10.0, 2.0 * (v - 1000) / 99000.0)); break;
        default: return v == 0 ? "comp" : (v == 1 ? "saturate" : "clip");
    }
    return text;
}
} // namespace kelv::mbdelay
