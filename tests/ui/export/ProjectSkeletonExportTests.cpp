#include "ui/export/ProjectSkeletonExport.h"
#include "engine/AudioEngine.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

#include "tests/support/SoundingSong.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Song newProject()
{
    Song s;
    s.mixer = makeMixerInserts (4);
    for (auto& insert : s.mixer)
        insert.effects.clear();
    s.patterns.emplace_back();
    s.channels.emplace_back();
    return s;
}

/** The title and message of the one alert window left open, which is then closed. */
juce::String takeNotice()
{
    test::pumpMessages();
    auto* modal = juce::ModalComponentManager::getInstance();
    juce::String text;
    if (modal->getNumModalComponents() == 1)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0)))
            text = alert->getDescription(); // the title, ". " and the message
    modal->cancelAllModalComponents();
    test::pumpMessages();
    return text;
}
} // namespace

TEST (ScreenProjectSkeleton, SubfoldersNoticesAndTheOpenedFolder)
{
    KELV_NEEDS_DISPLAY();
    test::TempFolder temp { "skeleton-ui" };
    AudioEngine engine (false);
    engine.setSong (newProject());
    std::vector<juce::File> opened;
    const auto open = [&opened] (const juce::File& f) { opened.push_back (f); };

    // A new project: nothing to export; the subfolder stays, empty, and is not opened.
    auto folder = saveProjectSkeleton (engine, temp.folder, "x/y:z", open);
    EXPECT_EQ (folder, temp.folder.getChildFile ("x_y_z"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (takeNotice(), "Export project skeleton. The project has no mixer states, effects or notes to export.");
    EXPECT_TRUE (opened.empty());

    // A named insert gives its state; the folder of a name of dots and blanks is "Tavlen".
    engine.edit ([] (Song& s) { s.mixer[3].name = "Drum bus"; }, false);
    folder = saveProjectSkeleton (engine, temp.folder, " .. ", open);
    EXPECT_EQ (folder, temp.folder.getChildFile ("Tavlen"));
    EXPECT_TRUE (folder.getChildFile ("Mixer").getChildFile ("Drum bus.kelvtrack").existsAsFile());
    EXPECT_EQ (takeNotice(), "");
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], folder);

    // A plugin without a saved state is listed; the rest is still written and the folder opened.
    engine.edit ([] (Song& s) {
        EffectSlot hosted;
        hosted.kind = 4;
        hosted.plugin.name = "Outside Verb";
        s.mixer[1].effects = { hosted };
    }, false);
    saveProjectSkeleton (engine, temp.folder, "Song", open);
    EXPECT_EQ (takeNotice(), "Export project skeleton. Some files could not be written:\nEffects/Outside Verb");
    EXPECT_EQ (opened.size(), 2u);

    // A subfolder that cannot be made: an error and nothing else.
    temp.folder.getChildFile ("Blocked").replaceWithText ("a file");
    EXPECT_EQ (saveProjectSkeleton (engine, temp.folder, "Blocked", open), juce::File());
    EXPECT_EQ (takeNotice(), "Error. Could not create the folder " + temp.folder.getChildFile ("Blocked").getFullPathName());
    EXPECT_EQ (opened.size(), 2u);
}
