#include "engine/AudioEngine.h"
#include "io/ProjectFile.h"
#include "model/NewProjectTemplates.h"
#include "ui/mainwindow/MainComponent.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"
#include "tests/app/screenshot/ScreenTools.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "tests/instruments/soundfont/FontBuilder.h"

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

/** Runs the program under a virtual display with the screenshot song, optionally drives it with
    xdotool, and keeps the picture and the main window's place on the screen. */
struct ProgramRun
{
    juce::File folder = juce::File::createTempFile ("screenshot");
    juce::Image image;
    juce::String output;
    int x0 = 0, y0 = 0, width = 0, height = 0;

    ~ProgramRun() { folder.deleteRecursively(); }

    static bool toolsPresent() { return test::screenToolsPresent(); }

    void run (const juce::String& actions, const Song& song = screenshotSong())
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto songFile = folder.getChildFile ("Screenshot song.kelv");
        const auto shot = folder.getChildFile ("main-window.png");
        juce::String error;
        ASSERT_TRUE (ProjectFile::save (song, songFile, error)) << error;

        const juce::File script (juce::String (KELV_SOURCE_DIR) + "/scripts/screenshot.sh");
        juce::ChildProcess child;
        const juce::StringArray command { "env",
                                          "TAVLEN=" + juce::String (KELV_TAVLEN_PATH),
                                          "KELV_PROFILE_DIR=" + folder.getChildFile ("profile").getFullPathName(),
                                          "SHOT_ACTIONS=" + actions,
                                          "bash",
                                          script.getFullPathName(),
                                          shot.getFullPathName(),
                                          songFile.getFullPathName() };
        ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (120000));
        ASSERT_EQ (child.getExitCode(), 0u) << output;

        image = juce::ImageFileFormat::loadFrom (shot);
        ASSERT_TRUE (image.isValid()) << output;
        const auto geometry = parseGeometry (output);
        for (const char* key : { "X", "Y", "WIDTH", "HEIGHT" })
            ASSERT_EQ (geometry.count (key), 1u) << output;
        x0 = geometry.at ("X"), y0 = geometry.at ("Y"), width = geometry.at ("WIDTH"), height = geometry.at ("HEIGHT");
        ASSERT_GT (width, 600);
        ASSERT_GT (height, 400);
        ASSERT_LE (x0 + width, image.getWidth());
        ASSERT_LE (y0 + height, image.getHeight());
        if (const auto keep = juce::SystemStats::getEnvironmentVariable ("KELV_KEEP_SCREENSHOT", {}); keep.isNotEmpty())
            shot.copyFileTo (juce::File (keep));
    }

    /** The share of sampled pixels of an area (window coordinates) that match a reference picture. */
    double matchShare (const juce::Image& expected, juce::Rectangle<int> area) const
    {
        int matches = 0, total = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 3)
            {
                ++total;
                if (distance (image.getPixelAt (x0 + x, y0 + y), expected.getPixelAt (x, y)) < 30.0)
                    ++matches;
            }
        return total > 0 ? (double) matches / total : 0.0;
    }
};

/** The main window laid out headless at a size, with the screenshot song. */
struct HeadlessWindow
{
    theme::LookAndFeel lookAndFeel;
    AudioEngine engine { false };
    std::unique_ptr<MainComponent> main;

    HeadlessWindow (int width, int height, Song song = screenshotSong())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        engine.setSong (std::move (song));
        main = std::make_unique<MainComponent> (engine, false);
        main->setSize (width, height);
    }
    ~HeadlessWindow()
    {
        main.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    juce::Image picture() { return main->createComponentSnapshot (main->getLocalBounds()); }
};

TEST (MainWindowScreenshot, TheProgramShowsItsPanelsWhereTheLayoutPutsThem)
{
    if (! ProgramRun::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";
    ProgramRun run;
    run.run ({});
    if (::testing::Test::HasFatalFailure())
        return;

    // Not blank: the window holds many colours.
    std::set<juce::uint32> colours;
    for (int y = run.y0; y < run.y0 + run.height; y += 5)
        for (int x = run.x0; x < run.x0 + run.width; x += 5)
            colours.insert (run.image.getPixelAt (x, y).getARGB() & 0xffffff);
    EXPECT_GT (colours.size(), 40u);

    // The same main window laid out headless at the window's size says where things belong.
    HeadlessWindow headless (run.width, run.height);
    auto& main = *headless.main;
    const auto expected = headless.picture();
    EXPECT_LT (distance (run.image.getPixelAt (run.x0 + run.width - 3, run.y0 + 2), theme::controlFill), 6.0);
    EXPECT_GT (run.matchShare (expected, { 0, 0, run.width, main.getToolbarHeight() }), 0.8);
    for (int p = 0; p < workspace::panelCount; ++p)
    {
        const auto panel = main.workspace.panelBounds (p) + main.workspace.getPosition();
        ASSERT_FALSE (panel.isEmpty()) << p;
        EXPECT_GT (run.matchShare (expected, panel.withHeight (Workspace::titleHeight)), 0.85) << "title bar of panel " << p;
        EXPECT_GT (run.matchShare (expected, panel.withTrimmedTop (Workspace::titleHeight).reduced (4)), 0.6) << "content of panel " << p;
    }
}

TEST (MainWindowScreenshot, ClickingAPanelButtonTwiceHidesThePanel)
{
    if (! ProgramRun::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";
    // The program opens at 1600 by 960 on the 1920 by 1080 screen; the headless layout finds the button.
    HeadlessWindow headless (1600, 960);
    auto& main = *headless.main;
    const auto button = main.panelButtons[workspace::mixer].getBounds().getCentre();
    const auto mixerArea = main.workspace.panelBounds (workspace::mixer) + main.workspace.getPosition();
    ASSERT_FALSE (mixerArea.isEmpty());
    const auto click = "mousemove --window {window} " + juce::String (button.x) + " " + juce::String (button.y) + " click 1";

    ProgramRun run;
    run.run (click + "\n" + click);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_EQ (run.width, 1600);
    ASSERT_EQ (run.height, 960);

    // Where the mixer was, the workspace's own background shows.
    main.workspace.hidePanel (workspace::mixer);
    main.refreshPanelButtons();
    const auto expected = headless.picture();
    int background = 0, total = 0;
    for (int y = mixerArea.getY() + 4; y < mixerArea.getBottom() - 4; y += 9)
        for (int x = mixerArea.getX() + 4; x < mixerArea.getRight() - 4; x += 9)
        {
            ++total;
            if (distance (run.image.getPixelAt (run.x0 + x, run.y0 + y), theme::darkest) < 8.0)
                ++background;
        }
    EXPECT_GT ((double) background / total, 0.95);
    EXPECT_GT (run.matchShare (expected, mixerArea), 0.9);
}
} // namespace kelv

namespace kelv
{
TEST (MainWindowScreenshot, TheSameFunctionKeyTwiceFocusesThenHidesThePianoRoll)
{
    if (! ProgramRun::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";
    HeadlessWindow headless (1600, 960);
    auto& main = *headless.main;
    const auto pianoRollArea = main.workspace.panelBounds (workspace::pianoRoll) + main.workspace.getPosition();
    ASSERT_FALSE (pianoRollArea.isEmpty());
    // A click on the empty foot of the Browser gives the window the keyboard focus and changes nothing.
    const auto browser = main.workspace.contentBounds (workspace::browser) + main.workspace.getPosition();
    const auto spot = browser.getBottomLeft() + juce::Point<int> (30, -30);
    const auto focus = "mousemove --window {window} " + juce::String (spot.x) + " " + juce::String (spot.y) + " click 1";

    ProgramRun run;
    run.run (focus + "\nsleep 0.5\nkey F7\nsleep 0.3\nkey F7\nsleep 0.5");
    if (::testing::Test::HasFatalFailure())
        return;

    int background = 0, total = 0;
    for (int y = pianoRollArea.getY() + 4; y < pianoRollArea.getBottom() - 4; y += 9)
        for (int x = pianoRollArea.getX() + 4; x < pianoRollArea.getRight() - 4; x += 9)
        {
            ++total;
            if (distance (run.image.getPixelAt (run.x0 + x, run.y0 + y), theme::darkest) < 8.0)
                ++background;
        }
    EXPECT_GT ((double) background / total, 0.95) << "the Piano Roll is hidden";
}

TEST (MainWindowScreenshot, ClickingChannelDeckMuteLightsMutesTheChannels)
{
    if (! ProgramRun::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";
    HeadlessWindow headless (1600, 960);
    auto& main = *headless.main;
    auto& deck = main.channelDeck;
    ASSERT_GE (headless.engine.getSong().channels.size(), 2u);
    ASSERT_FALSE (headless.engine.getSong().channels[0].muted);
    ASSERT_FALSE (headless.engine.getSong().channels[1].muted);
    const auto light = [&] (int channel) {
        return main.getLocalPoint (&deck, juce::Point<int> (13, deck.rowTop (channel) + 15));
    };
    const auto a = light (0), b = light (1);
    const auto clickAt = [] (juce::Point<int> p) {
        return "mousemove --window {window} " + juce::String (p.x) + " " + juce::String (p.y) + " click 1";
    };

    ProgramRun run;
    run.run (clickAt (a) + "\nsleep 0.3\n" + clickAt (b) + "\nsleep 0.5\nmousemove 0 0");
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_EQ (run.width, 1600);

    // Both lights show the unlit colour of a muted channel, as the headless window does.
    headless.engine.edit ([] (Song& s) { s.channels[0].muted = s.channels[1].muted = true; }, true);
    const auto expected = headless.picture();
    for (const auto p : { a, b })
    {
        const auto shown = run.image.getPixelAt (run.x0 + p.x, run.y0 + p.y);
        EXPECT_LT (distance (shown, expected.getPixelAt (p.x, p.y)), 30.0) << p.toString();
        EXPECT_LT (distance (shown, theme::gridBar), 30.0) << p.toString();
    }
    const auto third = light (2);
    EXPECT_LT (distance (run.image.getPixelAt (run.x0 + third.x, run.y0 + third.y), theme::lightGreen), 30.0);
}

TEST (MainWindowScreenshot, ClickingAMixerMuteButtonMutesTheInsert)
{
    if (! ProgramRun::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";
    HeadlessWindow headless (1600, 960);
    auto& main = *headless.main;
    auto& strips = main.mixer.getStrips();
    ASSERT_GT (headless.engine.getSong().mixer.size(), 1u);
    ASSERT_FALSE (headless.engine.getSong().mixer[1].muted);
    const auto mute = main.getLocalArea (&strips, strips.regionBounds (MixerStrips::Mute, 1)).getCentre();
    ASSERT_TRUE (main.getLocalBounds().contains (mute));
    // the picture before: the mute light shows the insert playing
    EXPECT_LT (distance (headless.picture().getPixelAt (mute.x, mute.y), theme::muteOff), 30.0);

    ProgramRun run;
    run.run ("mousemove --window {window} " + juce::String (mute.x) + " " + juce::String (mute.y) + " click 1\nsleep 0.5");
    if (::testing::Test::HasFatalFailure())
        return;
    const auto shown = run.image.getPixelAt (run.x0 + mute.x, run.y0 + mute.y);
    EXPECT_LT (distance (shown, theme::gridBar), 30.0) << shown.toString();
}
// The channel menu of the real program: a right click on a name, then the keys to "Fill each 4
// steps" (the 16th enabled item counted from the bottom of the second column).
TEST (MainWindowScreenshot, TheChannelMenuFillsTheClickedChannelsSteps)
{
    if (! ProgramRun::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";
    HeadlessWindow headless (1600, 960);
    auto& main = *headless.main;
    auto& deck = main.channelDeck;
    ASSERT_GE (headless.engine.getSong().channels.size(), 3u);
    const auto name = main.getLocalPoint (&deck, juce::Point<int> (200, deck.rowTop (1) + 15));

    juce::String actions = "mousemove --window {window} " + juce::String (name.x) + " " + juce::String (name.y) + " click 3\nsleep 0.8";
    for (int i = 0; i < 16; ++i)
        actions += "\nkey Up";
    actions += "\nkey Return\nsleep 0.5\nmousemove 0 0";
    ProgramRun run;
    run.run (actions);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_EQ (run.width, 1600);

    // The same fills on the headless window: the program's row looks like the fill every 4 steps,
    // more than like the row before it or the fill every 2 steps.
    headless.engine.setChannelSelection ({ 1 }, 1);
    auto row = main.getLocalArea (&deck, deck.rowRect (1)).withTrimmedLeft (ChannelDeckComponent::firstStepX);
    row = row.getIntersection (main.getLocalArea (&deck, deck.getLocalBounds()));
    ASSERT_FALSE (row.isEmpty());
    const auto share = [&] (const juce::Image& expected) {
        int matches = 0, total = 0;
        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = row.getX(); x < row.getRight(); ++x)
            {
                ++total;
                matches += distance (run.image.getPixelAt (run.x0 + x, run.y0 + y), expected.getPixelAt (x, y)) < 30.0 ? 1 : 0;
            }
        return (double) matches / juce::jmax (1, total);
    };
    const double unfilled = share (headless.picture());
    std::map<int, double> shares;
    for (const int every : { 2, 4 })
    {
        deck.fillSelected (every);
        shares[every] = share (headless.picture());
        headless.engine.undo();
    }
    EXPECT_GT (shares[4], 0.97);
    EXPECT_GT (shares[4], shares[2]);
    EXPECT_GT (shares[4], unfilled);
}
} // namespace kelv

namespace kelv
{
TEST (MainWindowScreenshot, TheTempoTapperOpensFromItsKeyOverTheMainWindow)
{
    if (! ProgramRun::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";
    HeadlessWindow headless (1600, 960);
    auto& main = *headless.main;
    const auto browser = main.workspace.contentBounds (workspace::browser) + main.workspace.getPosition();
    const auto spot = browser.getBottomLeft() + juce::Point<int> (30, -30);
    const auto focus = "mousemove --window {window} " + juce::String (spot.x) + " " + juce::String (spot.y) + " click 1";

    ProgramRun run;
    run.run (focus + "\nsleep 0.5\nkey ctrl+F5\nsleep 1");
    if (::testing::Test::HasFatalFailure())
        return;

    // The tool window is centred on the main window; its pad's top strip shows the pad colour.
    const juce::Rectangle<int> pad (run.x0 + run.width / 2 - 120 + 16, run.y0 + run.height / 2 - 165 + 16, 208, 24);
    int padPixels = 0, total = 0;
    for (int y = pad.getY(); y < pad.getBottom(); y += 3)
        for (int x = pad.getX(); x < pad.getRight(); x += 5)
        {
            ++total;
            if (distance (run.image.getPixelAt (x, y), theme::controlFill) < 8.0)
                ++padPixels;
        }
    EXPECT_GT ((double) padPixels / total, 0.95) << run.output;
}
} // namespace kelv

namespace kelv
{
// A click on a SoundFont channel's name in the real program's channel deck opens its settings
// window with the SoundFont editor (a window named after the channel, the editor's size).
TEST (MainWindowScreenshot, ClickingASoundFontChannelsNameOpensItsEditor)
{
    if (! ProgramRun::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";
    sftest::ScratchFolder fonts ("sf-e2e");
    const auto fontPath = (fonts.root / "Keys.sf2").string();
    {
        const auto bytes = sftest::buildFont (sftest::sineFont());
        juce::File (fontPath).replaceWithData (bytes.data(), bytes.size());
    }
    auto song = screenshotSong();
    auto channel = sf::makeChannel (fontPath, 0, 0);
    channel.name = "SoundFontKeys";
    song.channels.insert (song.channels.begin(), channel);
    for (auto& pattern : song.patterns)
        for (auto& note : pattern.notes)
            ++note.channel;

    HeadlessWindow headless (1600, 960, song);
    auto& main = *headless.main;
    auto& deck = main.channelDeck;
    const auto name = main.getLocalPoint (&deck, juce::Point<int> (200, deck.rowTop (0) + 15));
    ASSERT_TRUE (main.getLocalBounds().contains (name));

    ProgramRun run;
    run.run ("mousemove --window {window} " + juce::String (name.x) + " " + juce::String (name.y)
                 + " click 1\nsleep 1\nsearch --onlyvisible --name ^SoundFontKeys$ getwindowgeometry",
             song);
    if (::testing::Test::HasFatalFailure())
        return;
    const auto geometry = run.output.fromFirstOccurrenceOf ("Geometry: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    ASSERT_TRUE (geometry.isNotEmpty()) << run.output;
    EXPECT_GE (geometry.upToFirstOccurrenceOf ("x", false, false).getIntValue(), 800) << geometry;
    EXPECT_GE (geometry.fromFirstOccurrenceOf ("x", false, false).getIntValue(), 500) << geometry;
}
} // namespace kelv
