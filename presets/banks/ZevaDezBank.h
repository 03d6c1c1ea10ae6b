#pragma once

#include "presets/natives/FactoryBanks.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv::banks
{
/** A picture being drawn: one row per partial (row 0 at the top), one column per time step, and
    two level planes (0..1) that become the pixels' red and green bytes. */
struct ZevadPicture
{
    ZevadPicture (std::int32_t w, std::int32_t h);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> red, green; // index x + y * width

    /** Raises the pixel to the levels (clamped to 0..1), keeping the larger value. */
    void raise (int x, int y, float redLevel, float greenLevel);
    void raise (int x, int y, float level) { raise (x, y, level, level); }
};

/** The settings words a state starts with. */
struct ZevadSettings
{
    std::int32_t word0 = 0;
    std::int32_t columnTime = 0; // 0..4096
    std::int32_t mode = 0;
    std::array<std::uint8_t, 4> switches {};
    float level = 0.55f; // loudness target of the loudest column
};

/** One partial of a decaying sound: its row counted from the bottom, start level and per-column factor. */
struct ZevadPartial
{
    std::int32_t k;
    float amplitude;
    float decay;
};

/** The state bytes: the settings header, then the picture as an uncompressed 24-bit BMP whose
    columns are scaled down so that none sums above the level target. */
std::vector<std::uint8_t> zevaDezState (const ZevadSettings& settings, const ZevadPicture& picture);

/** Nine drawbars, one character each ('0' off, '8' full, 3 dB per step), in one sustained column. */
std::vector<std::uint8_t> drawbarPreset (const std::string& code, std::int32_t columnTime, bool fourthSwitch, float level);

/** Sixteen harmonics at 1/n (odd ones only when asked) in one sustained column. */
std::vector<std::uint8_t> harmonicsPreset (bool oddOnly, std::int32_t word0);

/** Partials that fade column by column and drift apart in stereo. */
std::vector<std::uint8_t> partialsPreset (std::int32_t height, const std::vector<ZevadPartial>& partials, std::int32_t width,
                                          std::int32_t columnTime, bool fourthSwitch, std::int32_t word0);

/** Chords or arpeggios: one column per step of semitone offsets, fading by `decay` per column,
    optionally doubled an octave below at 45 %. */
std::vector<std::uint8_t> stepsPreset (const std::vector<std::vector<int>>& columns, std::int32_t columnTime, bool thirdSwitch,
                                       bool fourthSwitch, float decay, bool octaveBelow);

/** The 21 factory presets of the ZevaDez picture synth, each a picture drawn in code. */
std::vector<Preset> zevaDezBank();
} // namespace kelv::banks
