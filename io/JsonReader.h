#pragma once

#include <juce_core/juce_core.h>

namespace kelv::json
{
/** Parses JSON text into juce::var values, the same values juce::JSON::parse gives for valid
    input, but safe on hostile input: nesting is limited, integer literals too large for 64 bits
    become doubles instead of overflowing, and every read is bounds-checked. On failure the
    result holds "Line L, column C: message" and `out` is void. */
juce::Result parse (const juce::String& text, juce::var& out);

/** The deepest nesting of arrays and objects that parse accepts. */
constexpr int maxDepth = 256;
} // namespace kelv::json
