#pragma once

#include "io/drp/DrpWriter.h"
#include "io/export/DrWritten.h"
#include "model/Song.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A song as a DO Rodive project: the conversion into drp::Project records (settings, channels,
// mixer, patterns, automation, playlist), the plan of what must be rendered to audio first, and
// the fingerprints that recognise DR plugins imported and not changed since.
namespace kelv::drpexport
{
/** What happens to parts that only this system has. */
enum class KelvOnly : std::uint8_t
{
    render = 0,         // rendered to audio first
    nearestDrPlugin = 1 // the nearest DR plugin where there is one (a limiter counts)
};

struct Options
{
    KelvOnly kelvOnly = KelvOnly::render;
    /** A sample's path as it goes into the file; may be empty. */
    std::function<std::string (const std::string&)> samplePath;
    /** The DR-side description of a hosted plugin; may be empty. */
    std::function<std::optional<ForeignPlugin> (const PluginRef&)> foreignFor;
    /** A sample's length in seconds (0 when it cannot be opened); may be empty. */
    std::function<double (const std::string&)> sampleLength;
    DrTarget target;
};

/** The channels and mixer inserts to render before writing. */
struct ExportPlan
{
    std::vector<std::int32_t> channels;
    std::vector<std::int32_t> inserts;
};

/** The file's bytes: buildProject, then encodeDrp with the options' target. */
ByteVector exportDrpBytes (const Song& song, const Options& options, dorodive::Written& written);
/** The conversion driver; works on its own copy of the song. */
drp::Project buildProject (const Song& song, const Options& options, dorodive::Written& written);

std::uint64_t channelPrint (const ChannelDef& channel);
std::uint64_t slotPrint (const EffectSlot& slot);
/** Takes the fingerprints of every channel and top-level effect slot imported from a DR plugin. */
void stampDrOrigins (Song& song);

/** The DR generator name for a channel, or empty. */
std::string drPluginNameFor (const ChannelDef& channel);
bool slotHasDrEquivalent (const EffectSlot& slot, const Options& options);
/** The report name of a channel kind without a DR generator. */
std::string instrumentDisplayName (std::uint8_t kind);
/** "Channel 3 'Kick'" for index 2. */
std::string channelLabel (const ChannelDef& channel, int index);

/** The default DR state of a 3d Oda channel that has none. */
std::vector<std::uint8_t> defaultThreeOscState();
/** The default DR state of the limiter that stands in for this system's limiter. */
const std::vector<std::uint8_t>& defaultLimiterState();

//==============================================================================
// Rendering what DO Rodive cannot hold
ExportPlan planExport (const Song& song, const Options& options);
Song songForChannelRender (const Song& song, int channel);
Song songForInsertRender (const Song& song, int insert);
void applyChannelRender (Song& song, int channel, const std::string& wavPath, std::int64_t lengthTicks, dorodive::Written& written);
void replaceChannelWithAudio (Song& song, int channel, const std::string& wavPath, std::int64_t lengthTicks);
/** The insert that carries the rendered audio, or -1. */
int applyInsertRender (Song& song, int insert, const std::string& wavPath, std::int64_t lengthTicks, const Options& options,
                       dorodive::Written& written);
} // namespace kelv::drpexport
