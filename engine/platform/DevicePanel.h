#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace kelv
{
/** Shows the current device's control panel; when the panel reports a change, re-opens the
    device with its default buffer size so the new set-up takes effect. True when re-opened. */
bool showDevicePanel (juce::AudioDeviceManager& manager);

/** Checks showDevicePanel against a scripted device type: "OK" or the first failure. */
juce::String panelDeviceSelfTest();
} // namespace kelv
