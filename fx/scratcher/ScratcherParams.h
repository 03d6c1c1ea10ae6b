#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The Scratcher's sixteen parameters: steps, texts and the saved DO Rodive state.
namespace kelv::scratcher
{
constexpr int steppedParams = 14;

std::pair<int, int> paramRange (int index) noexcept;
int valueToStep (int index, float x) noexcept;
float stepToValue (int index, int k) noexcept;
float snapValue (int index, float x) noexcept;
int transportOf (float x) noexcept;
float transportValue (int direction) noexcept;
int rotationsOf (float x) noexcept;
std::array<float, steppedParams> defaultValues() noexcept;

/** Timecode types: -1 off, 0 the plain timecode CD, 1..7 the vinyl and CD codes. */
int timecodeTypeOf (float x) noexcept;
int timecodeTypeOfStep (int position) noexcept;
int stepOfTimecodeType (int type) noexcept;
float timecodeValue (int type) noexcept;
const char* timecodeName (int position) noexcept;

std::string formatScratcherParam (int index, float x);

struct ScratcherDrState
{
    bool ok = false;
    std::uint32_t version = 0;
    std::array<float, steppedParams> values {};
    std::string samplePath;
    std::int32_t timecodeType = -1;
    bool riaa = false;
};
ScratcherDrState parseDrState (const std::vector<std::uint8_t>& state);
std::vector<std::uint8_t> encodeDrState (const std::array<float, steppedParams>& values, const std::string& samplePath,
                                         int timecodeType, bool riaa);
} // namespace kelv::scratcher
