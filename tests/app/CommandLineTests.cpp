#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace kelv
{
TEST (CommandLine, modesAndArguments)
{
    using Mode = CommandLineRequest::Mode;
    struct Case { const char* line; Mode mode; const char* file; const char* lang; };
    const Case cases[] = {
        { "", Mode::normalStart, "", "" },
        { "--help", Mode::showHelp, "", "" },
        { "song.kelv --version", Mode::showVersion, "", "" },
        { "\"My Song.kelv\"", Mode::normalStart, "My Song.kelv", "" },
        { "--lang de song.kelv", Mode::normalStart, "song.kelv", "de" },
        { "--lang", Mode::normalStart, "", "" },
        { "--frobnicate", Mode::unknownOption, "", "" },
    };
    for (auto& c : cases)
    {
        const auto r = parseCommandLine (juce::StringArray::fromTokens (c.line, true));
        EXPECT_EQ (r.mode, c.mode) << c.line;
        EXPECT_EQ (r.fileToOpen, juce::String (c.file)) << c.line;
        EXPECT_EQ (r.language, juce::String (c.lang)) << c.line;
    }
    EXPECT_TRUE (versionText().startsWith ("Tavlen "));
    EXPECT_TRUE (helpText().contains ("--version"));
}
} // namespace kelv

namespace kelv
{
TEST (CommandLine, renderArguments)
{
    using Mode = CommandLineRequest::Mode;
    auto r = parseCommandLine (juce::StringArray::fromTokens ("--render out.wav song.kelv --seconds 12 --rate 48000", true));
    EXPECT_EQ (r.mode, Mode::render);
    EXPECT_EQ (r.renderOutput, "out.wav");
    EXPECT_EQ (r.renderProject, "song.kelv");
    EXPECT_EQ (r.renderSeconds, 12.0);
    EXPECT_EQ (r.renderRate, 48000.0);

    r = parseCommandLine (juce::StringArray::fromTokens ("--render \"my out.wav\"", true));
    EXPECT_EQ (r.mode, Mode::render);
    EXPECT_EQ (r.renderOutput, "my out.wav");
    EXPECT_TRUE (r.renderProject.isEmpty());

    EXPECT_EQ (parseCommandLine (juce::StringArray::fromTokens ("--render out.wav --loud", true)).mode, Mode::unknownOption);
}
} // namespace kelv
