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
        extraShots,
        unknownOption,
        badArgument // a missing, stray or unusable argument; `problem` says which
    };

    Mode mode = Mode::normalStart;
    juce::String fileToOpen;
    juce::String language;
    juce::String unknown;
    juce::String problem;

    // --render OUTPUT.wav [PROJECT] [--seconds N] [--rate HZ]
    juce::String renderOutput;
    juce::String renderProject;
    double renderSeconds = 0.0; // 0: the length of the song
    double renderRate = 44100.0;

    // --drextrashot FOLDER: pictures of the extra effects' editors
    juce::String shotFolder;
};

/** The longest render the command line asks for: a day. */
constexpr double maxRenderSeconds = 86400.0;

/** The rates a render can be asked for: those the export offers. */
bool isRenderRate (double rate);

CommandLineRequest parseCommandLine (const juce::StringArray& args);
juce::String helpText();
juce::String versionText();
} // namespace kelv
