#include "ui/mainwindow/MainWindowHooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::ui
{
std::function<juce::String (const std::string&)>& shortcutTextHook()
{
    static std::function<juce::String (const std::string&)> hook;
    return hook;
}

bool canShowWindows()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

std::function<void()>& saveOptionsHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace kelv::ui
