#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::zavovarfx
{
struct VadezizavovorSetting
{
    std::int32_t mode = 0;   // presets A..D as 0..3
    std::int32_t amount = 0; // 0..1000
};

/** Reads a Vadezizavovor state: at least 12 bytes, i32 version above 0, u32 mode below 4, i32 amount. */
std::optional<VadezizavovorSetting> readVadezizavovorState (const std::vector<std::uint8_t>& state) noexcept;

/** The preset file of a mode: "a.dat" .. "d.dat" ("a.dat" for other values). */
std::string vadezizavovorPresetFile (int mode);
} // namespace kelv::zavovarfx
