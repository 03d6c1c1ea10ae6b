#pragma once

#include "instruments/soundfont/SampleFont.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelv
{
struct ChannelDef;
}

namespace kelv::sf
{
constexpr int numParams = 32;

/** One row of a SoundFont channel's parameters, stored in natural units. */
struct ParamSpec
{
    const char* key;
    const char* label;
    float min, max, defaultValue;
    bool integer;
};

/** The row of an index; below 0 gives row 0, above 31 row 31. */
const ParamSpec& paramSpec (int index);
std::vector<float> defaultParams();
/** The 32 values in force: missing or non-finite values become defaults, all clamped, integer
    rows rounded. */
std::vector<float> cleanParams (const std::vector<float>& stored);
float normaliseParam (int index, float value);
float denormaliseParam (int index, float value01);
std::string paramText (int index, float value);

/** A new SoundFont channel on a font file and preset. */
ChannelDef makeChannel (const std::string& path, int bank, int program);

/** One of the 17 category names; a pointer into a constant list. */
const char* presetCategory (int bank, int program, const std::string& name);
const std::vector<std::string>& presetCategories();

/** Volume and vibrato curves shared by the value texts and the instrument. */
double timeOfParam (double v);      // seconds of rows 10, 11, 13, 14
double sendLevelOfParam (double v); // gain of rows 2 and 6
double vibratoCentsOfParam (double v);

/** The saved state of the imported SoundFont player plugin. */
struct DrPlayerState
{
    std::int32_t version = 0;
    std::array<std::int32_t, 13> params {};
    std::string fontPath;
    std::int32_t reverbTarget = -1;
    bool reverbBuiltIn = false;
    std::int32_t chorusTarget = -1;
    bool chorusBuiltIn = false;
    bool ignoreLinks = true;
    bool velocityToCutoff = true;
    std::int32_t interpolation = -1;
    std::int32_t presetIndex = -1;
    bool emuEnvelope = true;
    bool reverbCustom = true;
    bool chorusCustom = true;
    std::int32_t programMode = 0;
};

std::optional<DrPlayerState> parseDrState (const std::vector<std::uint8_t>& bytes);
std::vector<float> convertDrState (const DrPlayerState& state, const std::vector<PresetInfo>& presets);
std::pair<std::int32_t, std::int32_t> drParamRange (int drIndex);
/** Row and natural value of a DR parameter's integer value; none for indexes 0, 1 and above 12. */
std::optional<std::pair<int, float>> convertDrParam (int drIndex, std::int32_t value);
/** Row and normalised value of DR automation. */
std::optional<std::pair<int, float>> convertDrAutomation (int drIndex, float drValue01);
} // namespace kelv::sf
