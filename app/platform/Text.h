#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kelv::platform
{
/** A UTF-8 text of the song (names) or of outside bytes as a toolkit string: made valid first
    (see validUtf8), NUL bytes dropped, so the toolkit's strings only ever hold valid UTF-8. */
juce::String toText (const std::string& utf8);

/** A file's whole text made valid UTF-8 (a leading byte-order mark dropped); empty when unreadable. */
juce::String readTextFile (const juce::File& file);
} // namespace kelv::platform
