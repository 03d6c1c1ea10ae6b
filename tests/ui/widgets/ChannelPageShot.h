#pragma once

// Opens a channel's settings window on its first page under a display, checks that the page is
// the expected editor, saves a picture of the window and closes it again.

#include "ui/channelsettings/ChannelSettingsWindows.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace kelv::test
{
template <typename Editor>
void expectChannelPage (AudioEngine& engine, int channel, const juce::String& shotName)
{
    showChannelSettings (engine, channel);
    auto* window = findChannelSettings (channel, 0);
    ASSERT_NE (window, nullptr);
    pumpMessages();
    auto* editor = firstDescendant<Editor> (*window);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isShowing());
    saveShot (window->createComponentSnapshot (window->getLocalBounds()), shotName, 1);
    closeAllChannelSettings();
    pumpMessages();
}
} // namespace kelv::test
