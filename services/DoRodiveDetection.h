#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
/** Where a DO Rodive installation lies on this machine (each folder may not exist). */
struct DoRodivePaths
{
    juce::File installFolder;
    juce::File userDataFolder;
    juce::StringArray pluginFolders;
};

/** Locates a DO Rodive installation from "KELV_NO_DR", "KELV_DR_INSTALL", "KELV_DR_USER_DATA",
    its registry values (through the registry store) and the usual folders. */
DoRodivePaths detectDoRodive();
} // namespace kelv
