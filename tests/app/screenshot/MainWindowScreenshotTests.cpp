#include "engine/AudioEngine.h"
#include "io/ProjectFile.h"
#include "model/NewProjectTemplates.h"
#include "ui/mainwindow/MainComponent.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <set>

namespace kelv
{
namespace
{
/** A song with named, coloured patterns, notes and playlist clips. */
Song screenshotSong()
{
    auto song = makeTemplateSong (1);
    song.bpm = 128.05;
    for (int p = 0; p < 4; ++p)
    {
        if (p >= (int) song.patterns.size())
            song.patterns.push_back ({});
        auto& pattern = song.patterns[(size_t) p];
        pattern.name = "Groove " + std::to_string (p + 1);
        for (int i = 0; i < 16; ++i)
        {
            Note n;
            n.position = i * 480;
            n.length = 240;
            n.key = 48 + (i * 5 + p * 3) % 24;
            n.channel = i % juce::jmax (1, (int) song.channels.size());
            pattern.notes.push_back (n);
        }
        pattern.sortNotes();
        for (int bar = 0; bar < 4; ++bar)
        {
            Clip clip;
            clip.pattern = p;
            clip.track = p;
            clip.start = (std::int64_t) (bar * 2 + p % 2) * song.barTicks();
            clip.length = song.barTicks();
            song.playlist.push_back (clip);
        }
    }
    song.currentPattern = 0;
    return song;
}

double distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

std::map<juce::String, int> parseGeometry (const juce::String& text)
{
    std::map<juce::String, int> values;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.containsChar ('='))
            values[line.upToFirstOccurrenceOf ("=", false, false).trim()] = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    return values;
}
} // namespace

TEST (MainWindowScreenshot, TheProgramShowsItsPanelsWhereTheLayoutPutsThem)
{
    const juce::File script (juce::String (KELV_SOURCE_DIR) + "/scripts/screenshot.sh");
    for (const char* tool : { "xvfb-run", "xwd", "xdotool", "convert" })
    {
        bool found = false;
        for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
            found = found || juce::File (dir).getChildFile (tool).existsAsFile();
        if (! found)
            GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
    }

    const auto folder = juce::File::createTempFile ("screenshot");
    ASSERT_TRUE (folder.createDirectory());
    const auto songFile = folder.getChildFile ("Screenshot song.kelv");
    const auto shot = folder.getChildFile ("main-window.png");
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (screenshotSong(), songFile, error)) << error;

    juce::ChildProcess run;
    const juce::StringArray command { "env", "TAVLEN=" + juce::String (KELV_TAVLEN_PATH), "KELV_PROFILE_DIR=" + folder.getChildFile ("profile").getFullPathName(),
                                      "bash", script.getFullPathName(), shot.getFullPathName(), songFile.getFullPathName() };
    ASSERT_TRUE (run.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = run.readAllProcessOutput();
    ASSERT_TRUE (run.waitForProcessToFinish (120000));
    ASSERT_EQ (run.getExitCode(), 0u) << output;

    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid()) << output;
    const auto geometry = parseGeometry (output);
    const int x0 = geometry.at ("X"), y0 = geometry.at ("Y"), width = geometry.at ("WIDTH"), height = geometry.at ("HEIGHT");
    ASSERT_GT (width, 600);
    ASSERT_GT (height, 400);
    ASSERT_LE (x0 + width, image.getWidth());
    ASSERT_LE (y0 + height, image.getHeight());

    // Not blank: the window holds many colours.
    std::set<juce::uint32> colours;
    for (int y = y0; y < y0 + height; y += 5)
        for (int x = x0; x < x0 + width; x += 5)
            colours.insert (image.getPixelAt (x, y).getARGB() & 0xffffff);
    EXPECT_GT (colours.size(), 40u);

    // The same main window laid out headless at the window's size says where things belong.
    theme::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        AudioEngine engine (false);
        engine.setSong (screenshotSong());
        MainComponent main (engine, false);
        main.setSize (width, height);
        const auto expected = main.createComponentSnapshot (main.getLocalBounds());

        auto matchShare = [&] (juce::Rectangle<int> area) {
            int matches = 0, total = 0;
            for (int y = area.getY(); y < area.getBottom(); y += 2)
                for (int x = area.getX(); x < area.getRight(); x += 3)
                {
                    ++total;
                    if (distance (image.getPixelAt (x0 + x, y0 + y), expected.getPixelAt (x, y)) < 30.0)
                        ++matches;
                }
            return total > 0 ? (double) matches / total : 0.0;
        };

        // The toolbar strip and the title bars of the five panels.
        EXPECT_LT (distance (image.getPixelAt (x0 + width - 3, y0 + 2), theme::controlFill), 6.0);
        EXPECT_GT (matchShare ({ 0, 0, width, main.getToolbarHeight() }), 0.8);
        for (int p = 0; p < workspace::panelCount; ++p)
        {
            const auto panel = main.workspace.panelBounds (p) + main.workspace.getPosition();
            ASSERT_FALSE (panel.isEmpty()) << p;
            const auto titleBar = panel.withHeight (Workspace::titleHeight);
            EXPECT_GT (matchShare (titleBar), 0.85) << "title bar of panel " << p;
            EXPECT_GT (matchShare (panel.withTrimmedTop (Workspace::titleHeight).reduced (4)), 0.6) << "content of panel " << p;
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    if (juce::SystemStats::getEnvironmentVariable ("KELV_KEEP_SCREENSHOT", {}).isNotEmpty())
        shot.copyFileTo (juce::File (juce::SystemStats::getEnvironmentVariable ("KELV_KEEP_SCREENSHOT", {})));
    folder.deleteRecursively();
}
} // namespace kelv
