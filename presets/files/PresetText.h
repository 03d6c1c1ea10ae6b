#pragma once

#include "fx/EffectKind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** A built-in effect slot's preset as read from its text. */
struct NativePreset
{
    std::string name;
    std::array<float, 192> params {};
    bool hasState = false;
    std::vector<std::uint8_t> state;
};

/** A hosted plugin's preset: which plugin it belongs to and the plugin's saved state. */
struct PluginPreset
{
    std::string name;
    std::string plugin;
    std::string id;
    std::string format;
    std::vector<std::uint8_t> state;
};

/** The ".kelvpreset" text of a built-in effect slot's values; state bytes are kept only for the
    Zivez Uziv kind. Line breaks in the name become spaces so the text stays readable. */
std::string writeNativePreset (EffectKind kind, const std::string& name, const float params[192],
                               const std::vector<std::uint8_t>* state);

/** Reads a native preset for a slot of the kind; nothing when the text is no native preset or
    names another effect. Values out of 0..1 are clamped, unknown lines skipped. */
std::optional<NativePreset> readNativePreset (EffectKind kind, const std::string& text);

std::string writePluginPreset (const PluginPreset& preset);

/** Reads a hosted-plugin preset; nothing unless the header matches and the last state line
    decodes completely. */
std::optional<PluginPreset> readPluginPresetText (const std::string& text);

/** The text without leading and trailing space, tab, CR and LF. */
std::string trimmed (const std::string& text);

/** A hosted plugin's name as a folder name: at most 64 bytes, never empty ("Plugin"). */
std::string safeFileName (const std::string& name);

/** A native preset's name as a file name without extension: at most 64 bytes, never empty ("Preset"). */
std::string presetFileName (const std::string& name);

/** Today's display name of a built-in effect name saved by an earlier version. */
std::string currentEffectName (const std::string& name);
} // namespace kelv
