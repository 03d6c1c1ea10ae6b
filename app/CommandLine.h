#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
/** What a command line asks the program to do before any window opens. */
struct CommandLineRequest
{
    enum class Mode
    {
        normalStart,
        showHelp,
        showVersion,
        unknownOption
    };

    Mode mode = Mode::normalStart;
    juce::String fileToOpen;
    juce::String language;
    juce::String unknown;
};

CommandLineRequest parseCommandLine (const juce::StringArray& args);
juce::String helpText();
juce::String versionText();
} // namespace kelv
