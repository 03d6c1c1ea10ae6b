#include "plugins/PluginGestureHook.h"

namespace kelv
{
std::function<void (const juce::AudioPluginInstance&, int, bool)>& pluginGestureHook()
{
    static std::function<void (const juce::AudioPluginInstance&, int, bool)> hook;
    return hook;
}
} // namespace kelv
