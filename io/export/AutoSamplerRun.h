#pragma once

#include "io/export/AutoSamplerPlan.h"
#include "io/export/ExportOptions.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace kelv
{
/** The export options of a sampling render: 32-bit float WAV of the current pattern, cut at its
    end, at the device's rate (44100 when there is none). */
exportopts::Options autoSamplerExportOptions (const AutoSamplerSettings& settings, double deviceRate);

/** A new, empty folder "Name (sampled)" (numbered when taken) under root + "Tavlen/Samples";
    an invalid file when it cannot be made. */
juce::File makeSampleFolder (const juce::File& musicFolder, const std::string& channelName);

/** Cuts the rendered recording into the plan's samples and writes them as WAV files into folder,
    in plan order; written gets each file's full path. progress gets 0..1 and stops the writing
    by returning false. False with the error text when a file cannot be read or written. */
bool writeSampleFiles (const juce::File& renderFile, const juce::File& folder, const std::string& channelName, const SamplePlan& plan,
                       const AutoSamplerSettings& settings, const std::function<bool (double)>& progress,
                       std::vector<std::string>& written, juce::String& error);
} // namespace kelv
