#include "ui/mainwindow/MainWindowHooks.h"

namespace kelv::ui
{
std::function<juce::String (const std::string&)>& shortcutTextHook()
{
    static std::function<juce::String (const std::string&)> hook;
    return hook;
}

std::function<void()>& saveOptionsHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace kelv::ui
