#pragma once

#include "io/drp/DrpReader.h"

#include <cstdint>
#include <string>
#include <vector>

// The parsed form of a DO Rodive event file. Records keep DR's own units and codes; turning them
// into a song is the importer's work. A field no event set keeps its default, so a consumer can
// tell a missing value from a given one where the default lies outside the field's range.
namespace drp
{
/** The plugin name of DR's wrapper for plugins of other makers; its state describes the plugin. */
inline constexpr const char* wrapperPluginName = "Rurodi Wrapper";

/** What the bytes are: a project, a channel or effect preset, or one mixer track's state. */
enum class ReadMode : int
{
    Project = 0,
    Preset = 1,
    MixerState = 2
};

/** One channel of the channel deck. */
struct Channel
{
    std::int32_t number = 0; // the channel's number in the file
    std::uint8_t type = 255; // 0 sampler, 1 TS404, 2 generator plugin, 3 layer, 4 audio clip, 5 automation clip
    std::string name;
    std::string pluginName;
    std::string samplePath;
    std::int32_t insert = -1; // target mixer insert
    bool enabled = true;
    std::vector<std::uint8_t> pluginState;
    std::int32_t wrapperFlags = -1;
    std::uint32_t stretchTimeRaw = 0; // integer or float bits, by the project's format flags
    std::int32_t stretchPitch = 0;
    std::int32_t stretchMultiplier = 0;
    std::int32_t stretchMode = 0;
    float stretchTime = 0.0f; // worked out from stretchTimeRaw after reading
};

/** One effect slot of a mixer insert. */
struct Slot
{
    std::int32_t index = 0; // position in the insert
    std::string pluginName;
    std::vector<std::uint8_t> state;
    std::int32_t wrapperFlags = -1;
};

/** One mixer insert; its position in the list is its index (0 the master). */
struct Insert
{
    std::int32_t index = 0;
    std::string name;
    std::uint32_t flags = 76; // effects on, insert on, docked in the middle
    std::vector<Slot> slots;
};

struct Project
{
    std::uint16_t format = 0;
    std::uint16_t channelCount = 0;
    std::uint16_t ppq = 96;
    std::string version;
    std::uint32_t versionNumber = 0;
    double tempo = 140.0; // beats per minute
    std::int32_t mixerTrackCount = 0; // 3..502 when given
    std::uint32_t formatFlags = 0; // bit 0: stretch times are floats
    std::vector<Channel> channels;
    std::vector<Insert> inserts;
    std::vector<std::string> warnings; // what the reader noticed about the file itself, for the user

    /** The first channel with that number, or null. */
    const Channel* findChannel (std::int32_t number) const;
};

/** Reads the events of a project (mode 0) or preset (mode 1) into a Project; only the low 8 bits
    of the mode count. Throws Error for bytes it cannot read at all (a file cut inside an event, or
    before its first event, included), and for mixer-track states, which this reader does not take
    yet. A file cut short between two events is read as far as it goes, with a warning naming
    what was lost. */
Project readProject (Bytes bytes, int mode);
Project readProject (Bytes bytes, ReadMode mode);

/** The interpretation behind readProject. */
Project parseEvents (Bytes bytes, ReadMode mode);
} // namespace drp
