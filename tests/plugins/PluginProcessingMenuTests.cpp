#include "engine/AudioEngine.h"
#include "plugins/PluginProcessingMenu.h"
#include "plugins/SandboxSettings.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
struct ProcessingMenu : public ::testing::Test
{
    ProcessingMenu()
    {
        Song song;
        ChannelDef c;
        c.plugin.id = "test";
        c.plugin.name = "Test Sine";
        song.channels.push_back (c);
        engine.setSong (std::move (song));
        setSandboxEnabled (false);
        setRunsInSeparateProcess ("Test Sine", false);
    }
    ~ProcessingMenu() override
    {
        setSandboxEnabled (false);
        setRunsInSeparateProcess ("Test Sine", false);
    }

    const PluginRef& ref() const { return engine.getSong().channels[0].plugin; }
    juce::PopupMenu menu()
    {
        return pluginProcessingMenu (engine, ref(), nullptr, [] (Song& s) -> PluginRef* {
            return s.channels.empty() ? nullptr : &s.channels[0].plugin;
        });
    }
    static const juce::PopupMenu::Item* item (const juce::PopupMenu& m, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (m, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }
    void edit (const std::function<void (PluginRef&)>& change)
    {
        engine.edit ([change] (Song& s) { change (s.channels[0].plugin); }, false);
    }

    AudioEngine engine { false };
};
} // namespace

TEST_F (ProcessingMenu, BufferOptionsNeedFixedBuffers)
{
    edit ([] (PluginRef& r) {
        r.maxSizeBuffers = true;
        r.hostMaxBuffer = true;
    });
    auto m = menu();
    for (const char* text : { "Process maximum size buffers (more latency, only when necessary)", "Use maximum buffer size from host" })
    {
        ASSERT_NE (item (m, text), nullptr) << text;
        EXPECT_FALSE (item (m, text)->isEnabled) << text;
        EXPECT_FALSE (item (m, text)->isTicked) << text;
    }

    // Picked twice: back where it was, two undo steps.
    const int before = engine.currentHistoryStep();
    item (m, "Use fixed size buffers (adds latency)")->action();
    EXPECT_TRUE (ref().fixedBuffers);
    m = menu();
    EXPECT_TRUE (item (m, "Use maximum buffer size from host")->isTicked);
    item (m, "Use fixed size buffers (adds latency)")->action();
    EXPECT_FALSE (ref().fixedBuffers);
    EXPECT_EQ (engine.currentHistoryStep(), before + 2);
}

TEST_F (ProcessingMenu, SeparateProcessItemsFollowTheSettingsFiles)
{
    auto m = menu();
    ASSERT_NE (item (m, "Always run Test Sine in a separate process"), nullptr);
    item (m, "Always run Test Sine in a separate process")->action();
    EXPECT_TRUE (runsInSeparateProcess ("  test sine "));
    EXPECT_TRUE (ref().separateProcess);
    EXPECT_TRUE (item (menu(), "Always run Test Sine in a separate process")->isTicked);
    EXPECT_TRUE (item (menu(), "Run in a separate process")->isTicked);

    setSandboxEnabled (true);
    m = menu();
    const auto* all = item (m, "Run in a separate process (on for all plugins in Options)");
    ASSERT_NE (all, nullptr);
    EXPECT_TRUE (all->isTicked);
    EXPECT_FALSE (all->isEnabled);
    EXPECT_EQ (item (m, "Always run Test Sine in a separate process"), nullptr);

    setSandboxEnabled (false);
    edit ([] (PluginRef& r) { r.name.clear(); });
    const auto unnamed = menu();
    for (juce::PopupMenu::MenuItemIterator it (unnamed); it.next();)
        EXPECT_FALSE (it.getItem().text.startsWith ("Always run"));
}

TEST_F (ProcessingMenu, MidiInputPortTitleAndTicks)
{
    const auto titleAndTicked = [&] {
        const auto m = menu();
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            if (it.getItem().subMenu != nullptr)
            {
                juce::StringArray ticked;
                for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                    if (sub.getItem().isTicked)
                        ticked.add (sub.getItem().text);
                return it.getItem().text + "|" + ticked.joinIntoString (",");
            }
        return juce::String();
    };
    EXPECT_EQ (titleAndTicked(), "MIDI input port|None");
    edit ([] (PluginRef& r) { r.midiInPort = 5; });
    EXPECT_EQ (titleAndTicked(), "MIDI input port (5)|Port 5");
    edit ([] (PluginRef& r) { r.midiInPort = 40; });
    EXPECT_EQ (titleAndTicked(), "MIDI input port (40)|");

    const auto m = menu();
    item (m, "Port 31")->action();
    EXPECT_EQ (ref().midiInPort, 31);

    // The channel gone: nothing changes, the undo step is still recorded.
    engine.edit ([] (Song& s) { s.channels.clear(); }, false);
    const int before = engine.currentHistoryStep();
    item (m, "Allow idle bypass")->action();
    EXPECT_EQ (engine.currentHistoryStep(), before + 1);
}
} // namespace kelv
