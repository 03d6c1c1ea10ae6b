#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text that comes from outside bytes (files, archives, plugin states) must be valid UTF-8
// before any juce::String is built from it: JUCE walks its strings assuming well-formed
// sequences and reads past the end of a malformed one.
namespace kelv
{
/** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points
    above U+10FFFF). */
bool isValidUtf8 (std::string_view bytes) noexcept;

/** The bytes as valid UTF-8: every byte that does not begin a well-formed sequence becomes
    U+FFFD; well-formed text comes back unchanged. */
std::string validUtf8 (std::string_view bytes);
std::string validUtf8 (const void* data, size_t size);

/** validUtf8 of the bytes, cut to at most `maxBytes` without splitting a character: for fields
    whose stored form has a byte limit (replacement characters take three bytes). */
std::string validUtf8 (const void* data, size_t size, size_t maxBytes);
} // namespace kelv
