#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kelv::platform
{
/** Bytes from outside (files, devices) as UTF-8 text: invalid sequences and NUL bytes become '?'
    (the toolkit's strings must only ever hold valid UTF-8). */
std::string validUtf8 (const void* data, size_t size);
inline std::string validUtf8 (const std::string& text) { return validUtf8 (text.data(), text.size()); }

/** A UTF-8 text of the song (names) as a toolkit string, made valid first. */
juce::String toText (const std::string& utf8);

/** A file's whole text made valid UTF-8 (a leading byte-order mark dropped); empty when unreadable. */
juce::String readTextFile (const juce::File& file);
} // namespace kelv::platform
