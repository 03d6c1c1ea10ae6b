#pragma once

#include "instruments/nfx/NoteEffectState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

/** A curve of points over 0..1 (keyboard maps over key / 132, velocity maps over velocity). */
struct MapCurve
{
    struct Point
    {
        double x = 0.0, y = 0.0;
        float tension = 0.0f;
        std::uint8_t segmentType = 0; // 2: a step, the segment keeps its start's value
        std::uint8_t reserved[2] {};
        std::uint8_t tensionSign = 2;  // 2 zero, 1 positive, 255 negative
    };

    std::vector<Point> points;
    std::array<std::int32_t, 5> tail { 0, -1, -1, -1, -1 };

    double valueAt (double x) const noexcept;
    static MapCurve flat (double level);
    bool isFlatAt (double level) const noexcept;
    /** A keyboard map that is 1 from `from` (the bottom when negative) to below `to` (the top
        when above 1) and 0 elsewhere. */
    void setKeyRange (double from, double to);
};

struct KeyboardSplitterSettings
{
    struct Zone
    {
        MapCurve keyMap = MapCurve::flat (0.0), velocityMap = MapCurve::flat (1.0);
        std::int32_t transpose = 0;
        bool absolute = false, random = false;
        std::string name;
    };

    std::uint32_t header = 0x00100003;
    std::int32_t shownMap = 0;
    std::array<Zone, 16> zones;

    KeyboardSplitterSettings() { zones[0].keyMap = MapCurve::flat (1.0); }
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
