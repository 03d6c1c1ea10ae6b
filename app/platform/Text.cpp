#include "app/platform/Text.h"

#include "app/platform/Utf8Text.h"

#include <algorithm>

namespace kelv::platform
{
namespace
{
    juce::String textOf (const char* data, size_t size)
    {
        std::string bytes (data, size);
        bytes.erase (std::remove (bytes.begin(), bytes.end(), '\0'), bytes.end());
        const auto text = validUtf8 (bytes);
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }
} // namespace

juce::String toText (const std::string& utf8)
{
    return textOf (utf8.data(), utf8.size());
}

juce::String readTextFile (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.existsAsFile() || ! file.loadFileAsData (block))
        return {};
    const auto* data = static_cast<const char*> (block.getData());
    size_t size = block.getSize(), start = 0;
    if (size >= 3 && (std::uint8_t) data[0] == 0xef && (std::uint8_t) data[1] == 0xbb && (std::uint8_t) data[2] == 0xbf)
        start = 3;
    return textOf (data + start, size - start);
}
} // namespace kelv::platform
