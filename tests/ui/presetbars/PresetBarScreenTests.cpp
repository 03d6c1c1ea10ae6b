#include "engine/AudioEngine.h"
#include "fx/EffectSlotRules.h"
#include "model/Song.h"
#include "plugins/InstrumentPluginWindows.h"
#include "plugins/PluginInstrument.h"
#include "plugins/PluginWindows.h"
#include "presets/files/EffectHeaderBar.h"
#include "presets/files/PluginPresetBar.h"
#include "presets/files/PluginPresetFiles.h"
#include "tests/support/TestPlugins.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
/** The modal alert window on top, or null. */
juce::AlertWindow* modalAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

void answer (juce::AlertWindow& window, const juce::String& name, int result)
{
    window.getTextEditor ("name")->setText (name);
    window.exitModalState (result);
    test::pumpMessages();
}

/** Runs in the screen test pass, under a virtual display. */
struct ScreenPresetBars : ::testing::Test
{
    void SetUp() override { pluginpresetui::presetsRoot().deleteRecursively(); }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessages();
        pluginpresetui::presetsRoot().deleteRecursively();
    }
};
} // namespace

TEST_F (ScreenPresetBars, PluginBarOpensItsMenuOnlyFromTheNameArea)
{
    KELV_NEEDS_DISPLAY();
    testplugins::TestProcessor plugin ("Test Sine", "Test", true);
    pluginpresetui::PresetBar bar (plugin, {});
    bar.setBounds (0, 0, 300, 22);
    bar.addToDesktop (0);
    bar.setVisible (true);
    const auto release = [&bar] (float x, bool dragged) {
        const auto now = juce::Time::getCurrentTime();
        bar.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &bar, &bar, now, { dragged ? x - 40.0f : x, 10.0f }, now, 1, dragged));
        test::pumpMessages();
        const bool opened = juce::Component::getCurrentlyModalComponent() != nullptr;
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessages();
        return opened;
    };
    EXPECT_FALSE (release (53.0f, false));
    EXPECT_TRUE (release (54.0f, false));
    EXPECT_FALSE (release (120.0f, true)) << "pressed and dragged";
}

TEST_F (ScreenPresetBars, SaveDialogsNameThePreset)
{
    KELV_NEEDS_DISPLAY();
    testplugins::TestProcessor plugin ("Test Sine", "Test", true);
    int changes = 0;
    auto bar = std::make_unique<pluginpresetui::PresetBar> (plugin, [&changes] { ++changes; });
    bar->saveAs();
    auto* window = modalAlert();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTextEditorContents ("name"), "My preset");
    answer (*window, "   ", 1);
    EXPECT_EQ (changes, 0) << "an empty name saves nothing";
    bar->saveAs();
    ASSERT_NE (modalAlert(), nullptr);
    answer (*modalAlert(), " Soft ", 0);
    EXPECT_EQ (changes, 0) << "cancelled";
    bar->saveAs();
    ASSERT_NE (modalAlert(), nullptr);
    answer (*modalAlert(), " Soft ", 1);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (pluginpresetui::presetFolder ("Test Sine").getChildFile ("Soft.kelvpreset").existsAsFile());
    // the bar gone while its dialog is open: the answer does nothing
    bar->saveAs();
    bar.reset();
    ASSERT_NE (modalAlert(), nullptr);
    answer (*modalAlert(), "Late", 1);
    EXPECT_FALSE (pluginpresetui::presetFolder ("Test Sine").getChildFile ("Late.kelvpreset").exists());

    // the effect header's dialog names the slot
    AudioEngine engine (false);
    Song song;
    song.mixer = makeMixerInserts (2);
    song.mixer[1].effects = { initEffectSlot (EffectKind (1)) };
    engine.setSong (std::move (song));
    pluginheader::PresetBar header (engine, 1, 0);
    juce::Component editor;
    editor.setSize (400, 26);
    header.saveAs (editor);
    ASSERT_NE (modalAlert(), nullptr);
    EXPECT_EQ (modalAlert()->getTextEditorContents ("name"), "My preset");
    answer (*modalAlert(), " Room A ", 1);
    EXPECT_EQ (engine.getSong().mixer[1].effects[0].preset, "Room A");
    EXPECT_TRUE (pluginheader::presetsFolder (EffectKind (1)).getChildFile ("Room A.kelvpreset").existsAsFile());
    pluginheader::presetsFolder (EffectKind (1)).deleteRecursively();
}

TEST_F (ScreenPresetBars, PluginWindowShowsTheBarAboveTheEditor)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    auto instrument = std::make_shared<PluginInstrument> (std::make_unique<testplugins::TestProcessor> ("Test Sine", "Test", true), 512, 0,
                                                          PluginMidiOptions {});
    int changes = 0;
    showPluginWindow (instrument, &instrument->instance(), "Test Sine", [] (Song&) -> PluginRef* { return nullptr; },
                      [&changes] { ++changes; });
    auto* window = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (juce::TopLevelWindow::getNumTopLevelWindows() - 1));
    ASSERT_NE (window, nullptr);
    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    const auto bars = test::descendantsOf<pluginpresetui::PresetBar> (*content);
    ASSERT_EQ (bars.size(), 1u);
    EXPECT_LT (bars[0]->getBottom(), 30);
    EXPECT_GT (content->getHeight(), 60);
    bars[0]->setName ("Warm");
    EXPECT_EQ (changes, 1);
    test::saveShot (content->createComponentSnapshot (content->getLocalBounds()), "plugin-window-with-bar", 1);
    closeAllPluginWindows();
}
} // namespace kelv
