#pragma once

#include <string>

namespace kelv
{
class AudioEngine;

/** Renders one note of a font preset on a thread of its own and plays it through the engine's
    preview player; only the newest request is heard. */
void previewSoundFontPreset (AudioEngine& engine, const std::string& path, int bank, int program);
} // namespace kelv
