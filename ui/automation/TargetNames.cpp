#include "ui/automation/TargetNames.h"

#include "engine/AudioEngine.h"

namespace kelv
{
std::string describeAutomationTarget (const Song& song, const AutomationTarget& target)
{
    const auto channelName = [&song] (int c) {
        return c >= 0 && c < (int) song.channels.size() && ! song.channels[(size_t) c].name.empty()
                   ? song.channels[(size_t) c].name
                   : "Channel " + std::to_string (c + 1);
    };
    const auto insertName = [&song] (int i) { return insertDisplayName (song, i); };
    switch (target.type)
    {
        case AutomationTarget::channelVolume: return channelName (target.a) + " volume";
        case AutomationTarget::channelPan: return channelName (target.a) + " pan";
        case AutomationTarget::channelParam: return channelName (target.a) + " parameter " + std::to_string (target.c + 1);
        case AutomationTarget::mixerVolume: return insertName (target.a) + " volume";
        case AutomationTarget::mixerPan: return insertName (target.a) + " pan";
        case AutomationTarget::effectParam:
            return insertName (target.a) + " slot " + std::to_string (target.b + 1) + " parameter " + std::to_string (target.c + 1);
        case AutomationTarget::tempo: return "Tempo";
        case AutomationTarget::effectMix: return insertName (target.a) + " slot " + std::to_string (target.b + 1) + " mix";
        case AutomationTarget::mixerSend: return insertName (target.a) + " send to " + insertName (target.b);
        default: return "Automation";
    }
}
} // namespace kelv
