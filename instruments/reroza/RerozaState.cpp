#include "instruments/reroza/RerozaState.h"

#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
constexpr std::uint32_t rerozaStateMagic = 0x44525353;
constexpr std::uint32_t rerozaStateKind = 0x527A7231;
constexpr std::size_t rerozaParamsOffset = 12;
constexpr int rerozaCheckedParams = 114; // the values after these are kept but never read

std::uint32_t readLittleU32 (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}
} // namespace

std::optional<std::vector<float>> rerozaParamsFromDrState (const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size < rerozaParamsOffset + 4 * (std::size_t) rerozaParamCount)
        return std::nullopt;
    if (readLittleU32 (data) != rerozaStateMagic || readLittleU32 (data + 8) != rerozaStateKind)
        return std::nullopt;
    std::vector<float> params ((std::size_t) rerozaParamCount);
    for (int i = 0; i < rerozaParamCount; ++i)
    {
        const std::uint32_t bits = readLittleU32 (data + rerozaParamsOffset + 4 * (std::size_t) i);
        float v;
        std::memcpy (&v, &bits, 4);
        if (i < rerozaCheckedParams && ! std::isfinite (v))
            return std::nullopt;
        params[(std::size_t) i] = v;
    }
    return params;
}

std::optional<std::vector<float>> rerozaParamsFromDrState (const std::vector<std::uint8_t>& state)
{
    return rerozaParamsFromDrState (state.data(), state.size());
}
} // namespace kelv
