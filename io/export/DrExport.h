#pragma once

#include "io/drp/DrpExport.h"
#include "io/export/DrWritten.h"
#include "io/export/ExportOptions.h"

#include <juce_core/juce_core.h>

#include <functional>

// The DO Rodive export command: the options, the renders of what DO Rodive cannot hold, and the
// writing of a plain ".drp" file or a zipped package carrying every sample.
namespace kelv
{
class PluginHost;
struct Song;
} // namespace kelv

namespace kelv::dorodive
{
/** Renders a song into a WAV file; false on failure or cancel, with a message where it has one. */
using RenderFunction = std::function<bool (const Song&, const ExportSettings&, const juce::File&,
                                           const std::function<bool (double)>&, juce::String&)>;
/** Shows a fraction 0..1 and a label; false cancels. */
using ProgressFunction = std::function<bool (double, const juce::String&)>;

/** The export options; with a host the mapper describes hosted plugins on every call. */
drpexport::Options optionsFor (PluginHost* host, drpexport::KelvOnly choice);
/** The same; with a host every hosted plugin of the song is described now, once, and the mapper
    answers from that cache only. */
drpexport::Options optionsFor (PluginHost* host, drpexport::KelvOnly choice, const Song& song);

/** The length in seconds of an absolute, existing audio file; 0 otherwise. */
double audioSeconds (const std::string& path);

/** Writes a song that needs no more rendering as a ".drp" file or a zipped package. */
bool write (const Song& song, drpexport::Options options, const juce::File& target, bool zip, Written& written, juce::String& error);

/** Renders what the plan names into the render folder, puts the renders in a copy of the song and
    writes that copy. */
bool exportProject (const Song& song, const drpexport::Options& options, const juce::File& target, bool zip,
                    const juce::File& renderFolder, double sampleRate, const RenderFunction& render,
                    const ProgressFunction& progress, Written& written, juce::String& error);
} // namespace kelv::dorodive
