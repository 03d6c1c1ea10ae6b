#pragma once

#include "instruments/nfx/NoteEffectState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv::nfx
{
struct VoiceEvent;

struct KeyMapperSettings
{
    std::int32_t leading = 2;
    bool enabled = true;
    std::int32_t baseKey = 0;
    std::int32_t offset = 0;
    std::int32_t multimode = 0; // 0 all, 1 all gain-compensated, 2 random, 3 cycle up, 4 cycle down
    std::int32_t slide = 0;
    std::array<std::vector<std::int32_t>, 12> rows;
    std::vector<std::uint8_t> trailing;

    KeyMapperSettings()
    {
        for (int p = 0; p < 12; ++p)
            rows[(size_t) p] = { p };
    }
};

struct ColorMapperSettings
{
    std::int32_t leading = 0;
    std::array<std::int32_t, 16> output {}, colour {};

    ColorMapperSettings()
    {
        for (int k = 0; k < 16; ++k)
            output[(size_t) k] = colour[(size_t) k] = k;
    }
};

struct LevelScalerSettings
{
    struct Row
    {
        std::int32_t centre = 0, multiply = 8192, offset = 0, tension = 0, humanize = 0, humanizeMode = 1;
    };

    std::int32_t format = 1;
    std::int32_t shownRow = 0;
    std::array<Row, 6> rows;

    LevelScalerSettings()
    {
        for (int r = 2; r < 6; ++r)
            rows[(size_t) r].centre = 4096;
    }
};

std::optional<KeyMapperSettings> decodeKeyMapper (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeKeyMapper (const KeyMapperSettings& settings);

/** Empty below 132 bytes; each output and colour is clamped to 0..15. */
std::optional<ColorMapperSettings> decodeColorMapper (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeColorMapper (const ColorMapperSettings& settings);

std::optional<LevelScalerSettings> decodeLevelScaler (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeLevelScaler (const LevelScalerSettings& settings);
void resetLevelScalerRow (LevelScalerSettings& settings, int row);

/** One row's curve applied to x within lo..hi; `random` 0..1 places the result within the
    humanize spread. */
double scaleLevel (const LevelScalerSettings& s, int row, double x, double lo, double hi, double random);

/** The program-change event a processor emits. */
VoiceEvent programChangeEvent (int program, int offset) noexcept;
} // namespace kelv::nfx
