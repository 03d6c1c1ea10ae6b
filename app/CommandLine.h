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
        render,
        unknownOption
    };

    Mode mode = Mode::normalStart;
    juce::String fileToOpen;
    juce::String language;
    juce::String unknown;

    // --render OUTPUT.wav [PROJECT] [--seconds N] [--rate HZ]
    juce::String renderOutput;
    juce::String renderProject;
    double renderSeconds = 0.0;
    double renderRate = 44100.0;
};

CommandLineRequest parseCommandLine (const juce::StringArray& args);
juce::String helpText();
juce::String versionText();
} // namespace kelv
