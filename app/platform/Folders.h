#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kelv::platform
{
/** The folder named by "KELV_PROFILE_DIR" (read once, created on first use), or an empty
    file when the variable is not set. Everything the program stores moves with it. */
juce::File profileOverride();

/** The per-user settings folder (not created here). */
juce::File settingsFolder();

/** The named file or folder inside the settings folder; creates nothing. */
juce::File settingsFile (juce::StringRef name);

/** The user's documents folder, or "Documents" in the profile override when set. Not created. */
juce::File documentsFolder();

/** The user's music folder, or "Music" in the profile override when set. Not created. */
juce::File musicFolder();

/** "<profile>/cache/<name>" when the profile override is set, else "<settings>/<name>". */
juce::File cacheFile (juce::StringRef name);

/** A UTF-8 path as a file. */
juce::File toFile (const std::string& utf8Path);
} // namespace kelv::platform

namespace kelv
{
/** The per-user settings folder, where the engine's and the plugin host's settings files live. */
juce::File dataFolder();
} // namespace kelv
