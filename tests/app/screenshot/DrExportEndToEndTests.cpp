#include "instruments/InstrumentKind.h"
#include "io/ProjectFile.h"
#include "io/drp/DrpProject.h"
#include "model/Song.h"
#include "tests/app/screenshot/ScreenTools.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
/** A sampler playing one pattern: nothing for the export to render first. */
Song samplerSong()
{
    Song s;
    s.mixer = makeMixerInserts (2);
    ChannelDef sampler;
    sampler.instrument = (std::uint8_t) InstrumentKind::sampler;
    sampler.name = "Drums";
    s.channels = { sampler };
    Pattern p;
    p.name = "Beat";
    for (int i = 0; i < 4; ++i)
    {
        Note n;
        n.position = i * 960;
        n.length = 480;
        p.notes.push_back (n);
    }
    s.patterns = { p };
    return s;
}
} // namespace

// File > Export > DO Rodive project... in the real program, then Export... and Save in the file
// chooser, writes a project file that the DRP reader reads back.
TEST (DrExportEndToEnd, TheFileMenuWritesADoRodiveProject)
{
    if (! test::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is missing (scripts/setup.sh installs them)";

    const auto folder = juce::File::createTempFile ("dr-export-e2e");
    ASSERT_TRUE (folder.createDirectory());
    const auto project = folder.getChildFile ("Song.kelv");
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (samplerSong(), project, error)) << error;

    // The menu by keys from its first item; the dialog and the built-in chooser sit centred on
    // the 1920 by 1080 screen.
    const juce::String actions = "mousemove --window {window} 23 20\nclick 1\nsleep 1\n"
                                 "key Down Down Down Down Down Down Down\nkey Right\nsleep 1\n"
                                 "key Down Down Down Down Down Down Down Down Down\nkey Return\nsleep 3\n"
                                 "mousemove 1044 696\nclick 1\nsleep 3\n"
                                 "mousemove 1207 769\nclick 1\nsleep 5";
    juce::ChildProcess child;
    const juce::StringArray command { "env",
                                      "TAVLEN=" + juce::String (KELV_TAVLEN_PATH),
                                      "KELV_PROFILE_DIR=" + folder.getChildFile ("profile").getFullPathName(),
                                      "SHOT_ACTIONS=" + actions,
                                      "bash",
                                      juce::String (KELV_SOURCE_DIR) + "/scripts/screenshot.sh",
                                      folder.getChildFile ("after.png").getFullPathName(),
                                      project.getFullPathName() };
    ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (240000));

    const auto written = folder.getChildFile ("Song.drp");
    ASSERT_TRUE (written.existsAsFile()) << output;
    juce::MemoryBlock data;
    ASSERT_TRUE (written.loadFileAsData (data));
    const auto back = drp::readProject (drp::Bytes ((const std::uint8_t*) data.getData(), data.getSize()), 0);
    ASSERT_EQ (back.channels.size(), 1u);
    EXPECT_EQ (back.channels[0].name, "Drums");
    ASSERT_FALSE (back.patterns.empty());
    EXPECT_EQ (back.patterns[0].name, "Beat");
    EXPECT_EQ (back.patterns[0].notes.size(), 4u);
    EXPECT_FALSE (folder.getChildFile ("Song audio").exists()); // nothing was rendered
    if (! ::testing::Test::HasFailure())
        folder.deleteRecursively();
}
} // namespace kelv
