#include "ui/automation/TargetNames.h"

#include "engine/AudioEngine.h"

namespace kelv
{
juce::String describeAutomationTarget (const AudioEngine& engine, const AutomationTarget& target)
{
    const auto& song = engine.getSong();
    juce::String owner;
    if (target.isChannelTarget())
        owner = target.a >= 0 && target.a < (int) song.channels.size()
                    ? juce::String::fromUTF8 (song.channels[(size_t) target.a].name.c_str())
                    : "Channel " + juce::String (target.a + 1);
    else if (target.isInsertTarget())
        owner = target.a >= 0 && target.a < (int) song.mixer.size() && ! song.mixer[(size_t) target.a].name.empty()
                    ? juce::String::fromUTF8 (song.mixer[(size_t) target.a].name.c_str())
                    : (target.a == 0 ? juce::String ("Master") : "Insert " + juce::String (target.a));

    switch (target.type)
    {
        case AutomationTarget::channelVolume:
        case AutomationTarget::mixerVolume: return owner + ": Volume";
        case AutomationTarget::channelPan:
        case AutomationTarget::mixerPan: return owner + ": Pan";
        case AutomationTarget::channelParam: return owner + ": Parameter " + juce::String (target.c + 1);
        case AutomationTarget::effectParam:
            return owner + ": Slot " + juce::String (target.b + 1) + " parameter " + juce::String (target.c + 1);
        case AutomationTarget::effectMix: return owner + ": Slot " + juce::String (target.b + 1) + " mix";
        case AutomationTarget::mixerSend: return owner + ": Send to " + juce::String (target.b);
        case AutomationTarget::tempo: return "Tempo";
        default: return {};
    }
}

juce::String targetValueText (const AudioEngine& engine, const AutomationTarget& target)
{
    const float value = engine.currentValueOf (target);
    return value < 0.0f ? juce::String() : juce::String (juce::roundToInt (value * 100.0f)) + "%";
}
} // namespace kelv
