#pragma once

#include "engine/platform/DriverInterface.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace kelv
{
/** A device type that loads a driver library by path and streams through its driver object.
    spec: the library path, optionally followed by "|" and a class identifier. An empty type name
    gives "ASIO driver file"; an empty device name the library's file name without extension. */
std::unique_ptr<juce::AudioIODeviceType> makeDllAsioDeviceType (const juce::String& spec, const juce::String& typeName,
                                                                 const juce::String& deviceName);

/** The program's own driver library "tavlen-asio" beside the executable, offered as "Tavlen ASIO"
    when it is not registered; none otherwise. */
std::unique_ptr<juce::AudioIODeviceType> makeBuiltInAsioDeviceType();

/** The file name of the program's own driver library on this system. */
juce::String builtInDriverLibraryName();

namespace driver
{
/** Resolves a library path to its "DllGetClassObject" export; on failure returns null and sets
    error. Replaceable so the device can be exercised without a library on disk. */
using LibraryLoader = std::function<GetClassObjectFn (const juce::String& path, juce::String& error, void*& handle)>;
void setLibraryLoader (LibraryLoader loader);

/** The buffer sizes a driver offers for its reported minimum, maximum, preferred size and granularity. */
juce::Array<int> offeredBufferSizes (long minimum, long maximum, long preferred, long granularity);

/** The last reason a driver library could not be loaded (empty after a success). */
juce::String lastLoadError();
} // namespace driver
} // namespace kelv
