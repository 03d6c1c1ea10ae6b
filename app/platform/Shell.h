#pragma once

#include <juce_core/juce_core.h>

namespace kelv::platform
{
/** Starts a new instance of the program (the current executable, without arguments); true on success. */
bool relaunch();

/** True where the desktop offers a start-menu entry (freedesktop desktop entries here). */
bool supportsDesktopEntry();
/** The program's desktop entry file: "tavlen.desktop" in the user's applications folder (in
    "applications" of the profile override when that is set). */
juce::File desktopEntryFile();
bool desktopEntryInstalled();
/** Creates or removes the entry; true when the entry is now as asked. */
bool setDesktopEntryInstalled (bool installed);
/** The entry's text for an executable: its path quoted and escaped as desktop entries require. */
juce::String desktopEntryText (const juce::File& executable);
} // namespace kelv::platform

namespace kelv::platform
{
/** The name of a structured-exception code ("access violation", "stack overflow" ...), else "exception". */
const char* exceptionName (juce::uint32 code);
} // namespace kelv::platform
