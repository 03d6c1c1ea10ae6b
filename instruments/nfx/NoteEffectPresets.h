#pragma once

#include "instruments/nfx/NoteEffectState.h"

#include <optional>
#include <string>
#include <vector>

namespace kelv::nfx
{
struct Preset
{
    std::string group, name;
    std::vector<std::uint8_t> payload;
};

/** The presets the program carries: 22 for the Key Mapper, 10 for the Level Scaler, none for
    the other kinds. */
std::vector<Preset> builtInPresets (Kind kind);

/** The payload a DO Rodive note-effect preset file gives a channel of the kind; empty when the
    file cannot be read or holds another kind. */
std::optional<std::vector<std::uint8_t>> readDrPreset (const std::vector<std::uint8_t>& file, Kind kind);
} // namespace kelv::nfx
