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

namespace kelv
{
TEST (CommandLine, unusableRenderArgumentsAreRefused)
{
    using Mode = CommandLineRequest::Mode;
    // Each line, and the text its problem must quote.
    const std::pair<const char*, const char*> cases[] = {
        { "--render out.wav --rate nan", "\"nan\"" },
        { "--render out.wav --rate inf", "\"inf\"" },
        { "--render out.wav --rate 44.1k", "\"44.1k\"" },
        { "--render out.wav --rate 7999", "\"7999\"" },
        { "--render out.wav --rate 384001", "\"384001\"" },
        { "--render out.wav --rate 44100.5", "\"44100.5\"" },
        { "--render out.wav --rate 8000", "\"8000\"" },
        { "--render out.wav --rate 22050", "\"22050\"" },
        { "--render out.wav --rate", "--rate needs a value" },
        { "--render out.wav --seconds nan", "\"nan\"" },
        { "--render out.wav --seconds -5", "\"-5\"" },
        { "--render out.wav --seconds 0", "\"0\"" },
        { "--render out.wav --seconds abc", "\"abc\"" },
        { "--render out.wav --seconds 5s", "\"5s\"" },
        { "--render out.wav --seconds 1e9", "\"1e9\"" },
        { "--render out.wav --seconds \"\"", "\"\"" },
        { "--render out.wav --seconds \" \"", "\"\"" },
        { "--render out.wav song.kelv --seconds", "--seconds needs a value" },
        { "--render out.wav song.kelv extra.kelv", "\"extra.kelv\"" },
        { "--render", "needs the WAV file" },
        { "--render --seconds 5", "needs the WAV file" },
    };
    for (const auto& [line, quoted] : cases)
    {
        const auto r = parseCommandLine (juce::StringArray::fromTokens (line, true));
        EXPECT_EQ (r.mode, Mode::badArgument) << line;
        EXPECT_TRUE (r.problem.contains (quoted)) << line << " -> " << r.problem;
    }

    const std::tuple<const char*, double, double> good[] = {
        { "--render out.wav --seconds 0.25 --rate 48000", 0.25, 48000.0 },
        { "--render out.wav --rate 192000 --seconds 86400", 86400.0, 192000.0 },
        { "--render out.wav --seconds 1e1", 10.0, 44100.0 },
        { "--render out.wav --seconds \" 2 \"", 2.0, 44100.0 },
    };
    for (const auto& [line, seconds, rate] : good)
    {
        const auto r = parseCommandLine (juce::StringArray::fromTokens (line, true));
        EXPECT_EQ (r.mode, Mode::render) << line << " -> " << r.problem;
        EXPECT_EQ (r.renderSeconds, seconds) << line;
        EXPECT_EQ (r.renderRate, rate) << line;
    }
}

TEST (CommandLine, extraShotsNeedAFolder)
{
    using Mode = CommandLineRequest::Mode;
    const auto r = parseCommandLine (juce::StringArray::fromTokens ("--drextrashot \"my shots\"", true));
    EXPECT_EQ (r.mode, Mode::extraShots);
    EXPECT_EQ (r.shotFolder, "my shots");
    EXPECT_EQ (parseCommandLine (juce::StringArray::fromTokens ("--drextrashot", true)).mode, Mode::badArgument);
    EXPECT_TRUE (helpText().contains ("--drextrashot FOLDER"));
}

} // namespace kelv
