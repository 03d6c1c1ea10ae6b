#include "fx/scratcher/ScratcherParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelv::scratcher
{
namespace
{
constexpr std::pair<int, int> ranges[steppedParams] = { { 0, 30000 }, { 0, 1 },    { 0, 100 },  { 0, 100 }, { -128, 128 },
                                                        { 0, 255 },   { 0, 1 },    { 0, 100 },  { -1, 1 },  { 0, 1000 },
                                                        { 0, 1000 },  { 0, 1000 }, { 0, 1000 }, { 0, 18 } };
constexpr int defaultSteps[steppedParams] = { 690, 0, 50, 25, 0, 199, 0, 50, 0, 500, 908, 999, 400, 9 };

// The media the decoder can follow, by position of the "Timecode type" parameter.
constexpr const char* timecodeNames[9] = { "Off",
                                           "Vinyl code A, Side A",
                                           "Vinyl code A, Side B",
                                           "CD code A",
                                           "Vinyl code B, Side A",
                                           "Vinyl code B, Side B",
                                           "Vinyl code C, Side A",
                                           "Vinyl code C, Side B",
                                           "Timecode CD" };

int nearest (double v) noexcept
{
    return (int) std::nearbyint (v);
}

int halfAway (double v) noexcept
{
    return (int) std::lround (v);
}

std::string printed (const char* format, double value)
{
    char text[48];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}

template <typename T>
T readAt (const std::vector<std::uint8_t>& b, std::size_t at) noexcept
{
    T value;
    std::memcpy (&value, b.data() + at, sizeof (T));
    return value;
}

template <typename T>
void append (std::vector<std::uint8_t>& b, T value)
{
    std::uint8_t bytes[sizeof (T)];
    std::memcpy (bytes, &value, sizeof (T));
    for (const auto byte : bytes)
        b.push_back (byte);
}
} // namespace

std::pair<int, int> paramRange (int index) noexcept
{
    return index >= 0 && index < steppedParams ? ranges[index] : std::pair<int, int> { 0, 1 };
}

int valueToStep (int index, float x) noexcept
{
    const auto [low, high] = paramRange (index);
    if (std::isnan (x))
        return low;
    return std::clamp (low + nearest ((double) (high - low) * (double) x), low, high);
}

float stepToValue (int index, int k) noexcept
{
    const auto [low, high] = paramRange (index);
    if (k < low)
        return 0.0f;
    return (float) (std::min (k, high) - low) / (float) (high - low);
}

float snapValue (int index, float x) noexcept
{
    return stepToValue (index, valueToStep (index, std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f)));
}

int transportOf (float x) noexcept
{
    const int n = std::isnan (x) ? 0 : nearest (2.0 * x);
    return n < 0 ? -1 : (n <= 1 ? n - 1 : 1);
}

float transportValue (int d) noexcept
{
    if (d < -1)
        return 0.0f;
    return d <= 0 ? (float) (d + 1) / 2.0f : 1.0f;
}

int rotationsOf (float x) noexcept
{
    return std::isnan (x) ? 0 : std::clamp (nearest (18.0 * x), 0, 18);
}

std::array<float, steppedParams> defaultValues() noexcept
{
    std::array<float, steppedParams> values {};
    for (int i = 0; i < steppedParams; ++i)
        values[(size_t) i] = stepToValue (i, defaultSteps[i]);
    return values;
}

int timecodeTypeOf (float x) noexcept
{
    const float clamped = std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f);
    return timecodeTypeOfStep (halfAway (8.0 * clamped));
}

int timecodeTypeOfStep (int p) noexcept
{
    if (p <= 0 || p > 8)
        return -1;
    return p == 8 ? 0 : p;
}

int stepOfTimecodeType (int t) noexcept
{
    if (t == 0)
        return 8;
    return t >= 1 && t <= 7 ? t : 0;
}

float timecodeValue (int t) noexcept
{
    return (float) stepOfTimecodeType (t) / 8.0f;
}

const char* timecodeName (int p) noexcept
{
    return p >= 0 && p <= 8 ? timecodeNames[p] : timecodeNames[0];
}

std::string formatScratcherParam (int index, float x)
{
    const int k = valueToStep (index, x);
    switch (index)
    {
        case 0: return printed ("%.1f%%", k * 100.0 / 30000.0);
        case 1:
        case 6: return k != 0 ? "On" : "Off";
        case 2: return printed ("%.2fx", k * 2.0 / 100.0);
        case 3:
        case 7: return std::to_string (k) + "%";
        case 4:
        {
            if (k == 0)
                return "Centered";
            return std::to_string (halfAway (std::abs (k) * 100.0 / 128.0)) + "% " + (k < 0 ? "left" : "right");
        }
        case 5: return k <= 0 ? "-inf dB" : printed ("%.1f dB", 20.0 * std::log10 (k / 255.0));
        case 8: return k < 0 ? "Backwards" : (k == 0 ? "Stopped" : "Forwards");
        case 9:
        case 10:
        case 11:
        case 12: return printed ("%.1f%%", k / 10.0);
        case 13:
        {
            char text[48];
            std::snprintf (text, sizeof (text), "%+d", k - 9);
            return text;
        }
        case 14: return timecodeName (stepOfTimecodeType (timecodeTypeOf (x)));
        case 15: return x >= 0.5f ? "On" : "Off";
        default: return {};
    }
}

ScratcherDrState parseDrState (const std::vector<std::uint8_t>& state)
{
    ScratcherDrState out;
    if (state.size() < 4)
        return out;
    out.version = readAt<std::uint32_t> (state, 0);
    if (out.version < 1001000 || out.version > 1001002 || state.size() < 64)
        return {};
    for (int i = 0; i < steppedParams; ++i)
    {
        const float raw = readAt<float> (state, 4 + 4 * (size_t) i);
        const bool finite = std::isfinite (raw);
        // Truncation of a value outside the int range is undefined: such values count as 0.
        const auto whole = finite && std::abs (raw) < 2.0e9f ? (int) raw : 0;
        float value;
        if (i == 1)
            value = whole != 0 ? 0.0f : 1.0f; // the saved mute is inverted
        else if (i == 6)
            value = whole != 0 ? 1.0f : 0.0f;
        else if (i == 8 || i == 13)
            value = stepToValue (i, whole);
        else
            value = snapValue (i, finite ? raw : 0.0f);
        out.values[(size_t) i] = value;
    }
    const auto pathLength = readAt<std::int32_t> (state, 60);
    std::size_t end = 64;
    if (pathLength > 0)
    {
        if ((std::uint64_t) state.size() < 64 + (std::uint64_t) pathLength)
            return {};
        out.samplePath.assign (reinterpret_cast<const char*> (state.data() + 64), (size_t) pathLength);
        end += (size_t) pathLength;
    }
    if (out.version == 1001002)
    {
        if (state.size() >= end + 5)
            out.timecodeType = std::clamp (readAt<std::int32_t> (state, end + 1), -1, 7);
        if (state.size() > end + 5)
            out.riaa = state[end + 5] != 0;
    }
    out.ok = true;
    return out;
}

std::vector<std::uint8_t> encodeDrState (const std::array<float, steppedParams>& values, const std::string& samplePath,
                                         int timecodeType, bool riaa)
{
    std::vector<std::uint8_t> out;
    append<std::uint32_t> (out, 1001002);
    for (int i = 0; i < steppedParams; ++i)
    {
        const float x = values[(size_t) i];
        float raw;
        if (i == 1)
            raw = valueToStep (i, x) != 0 ? 0.0f : 1.0f;
        else if (i == 6 || i == 8 || i == 13)
            raw = (float) valueToStep (i, x);
        else
            raw = snapValue (i, x);
        append<float> (out, raw);
    }
    append<std::int32_t> (out, (std::int32_t) samplePath.size());
    out.insert (out.end(), samplePath.begin(), samplePath.end());
    out.push_back (0);
    append<std::int32_t> (out, timecodeType);
    out.push_back (riaa ? 1 : 0);
    return out;
}
} // namespace kelv::scratcher
