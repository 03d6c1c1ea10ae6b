#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kelv::platform
{
/** The system registry's stand-in: keys with named text values, kept in "registry.json" in the
    user data folder. Key paths keep the registry's form ("HKEY_LOCAL_MACHINE\SOFTWARE\...") and,
    as there, compare without regard to case. Message thread or any thread; calls are serialised. */
namespace registry
{
bool keyExists (const juce::String& keyPath);
std::optional<juce::String> getValue (const juce::String& keyPath, const juce::String& valueName);
/** Creates the key when needed. Returns false when the store could not be written. */
bool setValue (const juce::String& keyPath, const juce::String& valueName, const juce::String& value);
/** Removes the key with its values and every key below it. */
bool deleteKey (const juce::String& keyPath);
} // namespace registry
} // namespace kelv::platform
