#include "engine/AudioEngine.h"
#include "io/ProjectFile.h"
#include "model/NewProjectTemplates.h"
#include "ui/mainwindow/MainComponent.h"
#include "ui/theme/LookAndFeel.h"
#include "tests/app/screenshot/ScreenTools.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
/** Starts the program, writes its window geometry, waits for xdotool arguments, runs them and
    saves the screen. */
const char* driveScript = R"SH(
set -u
"$PROGRAM" "$PROJECT" > "$FOLDER/tavlen.log" 2>&1 &
pid=$!
# The main window: the first one named Tavlen that is still there and large once the program settled
# (a short-lived window of the same name may come first).
found=""
for _ in $(seq 1 120); do
  kill -0 $pid 2>/dev/null || exit 4
  window=$(xdotool search --onlyvisible --name "^(\* )?Tavlen" 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ] && xdotool getwindowgeometry --shell "$window" > "$FOLDER/geometry.tmp" 2>/dev/null \
     && [ "$(grep WIDTH= "$FOLDER/geometry.tmp" | cut -d= -f2)" -gt 600 ]; then
    if [ -n "$found" ]; then break; fi
    found=yes
    sleep 3
    continue
  fi
  found=""
  sleep 0.25
done
[ -z "$found" ] && { kill $pid; exit 4; }
mv "$FOLDER/geometry.tmp" "$FOLDER/geometry"
for _ in $(seq 1 200); do [ -f "$FOLDER/actions" ] && break; sleep 0.1; done
xdotool $(cat "$FOLDER/actions")
# A busy machine may repaint late: several shots, the test takes the best.
for i in 1 2 3 4; do
  sleep 1
  xwd -root -silent | convert xwd:- "$FOLDER/shot$i.png"
done
kill $pid; wait $pid 2>/dev/null
exit 0
)SH";
} // namespace

// A pencil click in the real program's playlist draws the current pattern there.
TEST (PlaylistEndToEnd, APencilClickInTheRealProgramDrawsAClip)
{
    if (! test::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xwd, xdotool or convert is not installed (scripts/setup.sh installs them)";

    const auto folder = juce::File::createTempFile ("playlist-e2e");
    ASSERT_TRUE (folder.createDirectory());
    auto song = makeTemplateSong (1);
    song.playlist.clear();
    const auto project = folder.getChildFile ("Empty.kelv");
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (song, project, error)) << error;
    const auto script = folder.getChildFile ("drive.sh");
    ASSERT_TRUE (script.replaceWithText (driveScript, false, false, nullptr));

    juce::ChildProcess run;
    const juce::StringArray command { "env", "PROGRAM=" + juce::String (KELV_TAVLEN_PATH), "PROJECT=" + project.getFullPathName(),
                                      "FOLDER=" + folder.getFullPathName(), "KELV_PROFILE_DIR=" + folder.getChildFile ("profile").getFullPathName(),
                                      "xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "bash", script.getFullPathName() };
    ASSERT_TRUE (run.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

    const auto geometryFile = folder.getChildFile ("geometry");
    for (int i = 0; i < 600 && ! geometryFile.existsAsFile() && run.isRunning(); ++i)
        juce::Thread::sleep (100);
    ASSERT_TRUE (geometryFile.existsAsFile()) << run.readAllProcessOutput();
    std::map<juce::String, int> geometry;
    for (const auto& line : juce::StringArray::fromLines (geometryFile.loadFileAsString()))
        geometry[line.upToFirstOccurrenceOf ("=", false, false)] = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    const int x0 = geometry["X"], y0 = geometry["Y"], width = geometry["WIDTH"], height = geometry["HEIGHT"];

    // The same window laid out headless says where the playlist's lanes are.
    theme::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        AudioEngine engine (false);
        engine.setSong (Song (song));
        MainComponent main (engine, false);
        main.setSize (width, height);
        auto& playlist = main.playlist;
        const juce::Point<int> local ((int) playlist.tickToX (song.barTicks() + 120.0), playlist.trackTopY (1) + 20);
        const auto click = main.getLocalPoint (&playlist, local);
        ASSERT_TRUE (folder.getChildFile ("actions").replaceWithText ("mousemove " + juce::String (x0 + click.x) + " "
                                                                      + juce::String (y0 + click.y) + " click 1"));
        run.waitForProcessToFinish (60000);


        // What the headless playlist paints with the clip the click should have drawn.
        const auto drawn = playlist.newClipAt (1, playlist.snapTick (playlist.xToTick (local.x), true));
        engine.edit ([&] (Song& s) { s.playlist.push_back (drawn); }, false);
        const auto clip = playlist.clipBounds (0).reduced (3);
        ASSERT_FALSE (clip.isEmpty());
        const auto expected = playlist.createComponentSnapshot (playlist.getLocalBounds());
        const auto origin = main.getLocalPoint (&playlist, juce::Point<int>());
        double best = 0.0;
        for (int shot = 1; shot <= 4; ++shot)
        {
            const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("shot" + juce::String (shot) + ".png"));
            if (! image.isValid())
                continue;
            int matches = 0, total = 0;
            for (int y = clip.getY(); y < clip.getBottom(); y += 2)
                for (int x = clip.getX(); x < clip.getRight(); x += 3)
                {
                    const auto a = image.getPixelAt (x0 + origin.x + x, y0 + origin.y + y), b = expected.getPixelAt (x, y);
                    ++total;
                    matches += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 30 ? 1 : 0;
                }
            best = juce::jmax (best, (double) matches / juce::jmax (total, 1));
        }
        EXPECT_GT (best, 0.8) << folder.getFullPathName();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    if (! ::testing::Test::HasFailure())
        folder.deleteRecursively();
}
} // namespace kelv
