#include "instruments/drgen/vivurirer/VivuRirerState.h"

#include "io/drp/DrpBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <numbers>

namespace kelv
{
namespace
{
float floatAt (const std::uint8_t* p) noexcept
{
    float f;
    std::memcpy (&f, p, 4);
    return f;
}

/** The offset of the parameter block's header (off), or 0 when the state is too short for it. */
std::uint64_t headerOffset (const std::vector<std::uint8_t>& state) noexcept
{
    const std::uint64_t size = state.size();
    if (size < 8 || drp::le::u32At (state.data()) != 0x44525353)
        return 0;
    std::uint64_t pos = 8;
    if (size >= 69 && drp::le::u32At (state.data() + 8) == 0x4B6E6343 && drp::le::u32At (state.data() + 16) == 0x68435046)
        pos = 68;
    if (size < pos + 22)
        return 0;
    const std::uint64_t off = pos + 22 + 2ull * drp::le::u16At (state.data() + pos + 20);
    return size >= off + 12 ? off : 0;
}
} // namespace

const std::array<float, vivuRirerParamCount>& vivuRirerDefaults() noexcept
{
    static const std::array<float, vivuRirerParamCount> defaults {
        0.375f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.25f, 0.5f, 0.0f,
        1.0f,   1.0f, 0.07f, 0.0f, 0.0f, 0.0f, 0.0f, 0.7f, 0.5f, 1.0f, 0.5f, 0.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.11222222f, 0.4f, 0.1f, 1.0f, 0.5f
    };
    return defaults;
}

VivuRirerPreset parseVivuRirerState (const std::vector<std::uint8_t>& state, std::uint64_t* paramOffset)
{
    VivuRirerPreset preset;
    const std::uint64_t off = headerOffset (state);
    if (off == 0)
        return preset;
    if (paramOffset != nullptr)
        *paramOffset = off + 12;
    const std::int64_t blockSize = drp::le::i32At (state.data() + off + 4);
    if (blockSize <= 3)
        return preset;
    preset.valid = true;
    preset.params = vivuRirerDefaults();
    for (int i = 0; i < vivuRirerParamCount; ++i)
    {
        if (blockSize - 4 * i < 8 || off + 16 + 4 * (std::uint64_t) i > state.size())
            break;
        const float v = floatAt (state.data() + off + 12 + 4 * i);
        preset.params[(size_t) i] = std::isnan (v) ? 0.0f : std::clamp (v, 0.0f, 1.0f);
    }
    return preset;
}

bool isVivuRirerState (const std::vector<std::uint8_t>& state) { return parseVivuRirerState (state).valid; }

int vivuRirerParamOffset (const std::vector<std::uint8_t>& state, unsigned index)
{
    std::uint64_t first = 0;
    if (index >= (unsigned) vivuRirerParamCount || ! parseVivuRirerState (state, &first).valid)
        return -1;
    const std::uint64_t at = first + 4ull * index;
    return at + 4 <= state.size() ? (int) at : -1;
}

VivuRirerWaveTable buildVivuRirerWaveTable (const float* values)
{
    auto table = std::make_shared<std::vector<float>> ((size_t) vivuRirerRows * vivuRirerRowLength, 0.0f);
    std::vector<double> cycle ((size_t) vivuRirerRowLength, 0.0);
    for (int n = 1; n <= vivuRirerRows; ++n)
    {
        const double a = values[n - 1], phase = values[vivuRirerRows + n - 1];
        const double w = n * 2.0 * std::numbers::pi / vivuRirerRowLength;
        if (a != 0.0)
            for (int j = 0; j < vivuRirerRowLength; ++j)
                cycle[(size_t) j] = (float) (cycle[(size_t) j] + a * std::cos (j * w + phase));
        std::copy (cycle.begin(), cycle.end(), table->begin() + (std::ptrdiff_t) (vivuRirerRows - n) * vivuRirerRowLength);
    }
    return table;
}

VivuRirerWaveTable silentVivuRirerWaveTable()
{
    static const VivuRirerWaveTable silent = std::make_shared<const std::vector<float>> ((size_t) vivuRirerRows * vivuRirerRowLength, 0.0f);
    return silent;
}

VivuRirerWaveTable loadVivuRirerWaveTable (const std::string& path)
{
    if (path.empty())
        return silentVivuRirerWaveTable();
    static std::mutex mutex;
    static std::map<std::string, VivuRirerWaveTable> cache;
    {
        const std::scoped_lock lock (mutex);
        if (const auto found = cache.find (path); found != cache.end())
            return found->second;
    }
    auto readAll = [] (const std::string& p) {
        std::vector<char> bytes;
        if (std::ifstream in { p, std::ios::binary })
            bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
        return bytes;
    };
    auto bytes = readAll (path);
    if (bytes.empty())
    {
        auto forward = path;
        std::replace (forward.begin(), forward.end(), '\\', '/');
        bytes = readAll (forward);
    }
    VivuRirerWaveTable table;
    if (bytes.size() >= 8192)
    {
        std::vector<float> values (2048);
        std::memcpy (values.data(), bytes.data(), 8192);
        table = buildVivuRirerWaveTable (values.data());
    }
    else
        table = silentVivuRirerWaveTable();
    const std::scoped_lock lock (mutex);
    return cache.emplace (path, table).first->second;
}
} // namespace kelv
