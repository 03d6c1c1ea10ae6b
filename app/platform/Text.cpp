#include "app/platform/Text.h"

namespace kelv::platform
{
std::string validUtf8 (const void* bytes, size_t size)
{
    const auto* data = static_cast<const std::uint8_t*> (bytes);
    std::string out;
    out.reserve (size);
    size_t i = 0;
    while (i < size)
    {
        const auto c = data[i];
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        bool ok = extra >= 0 && i + (size_t) extra < size;
        for (int k = 1; ok && k <= extra; ++k)
            ok = (data[i + (size_t) k] & 0xc0) == 0x80;
        if (ok && extra > 0)
        {
            // Shortest forms only, no surrogates, nothing above U+10FFFF (RFC 3629).
            const auto second = data[i + 1];
            ok = ! (c == 0xc0 || c == 0xc1 || (c == 0xe0 && second < 0xa0) || (c == 0xed && second >= 0xa0)
                    || (c == 0xf0 && second < 0x90) || (c == 0xf4 && second >= 0x90) || c > 0xf4);
        }
        if (ok && c != 0)
        {
            out.append (reinterpret_cast<const char*> (data + i), (size_t) extra + 1);
            i += (size_t) extra + 1;
        }
        else
        {
            if (c != 0)
                out += '?';
            ++i;
        }
    }
    return out;
}

juce::String toText (const std::string& utf8)
{
    const auto text = validUtf8 (utf8.data(), utf8.size());
    return juce::String::fromUTF8 (text.data(), (int) text.size());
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
    const auto text = validUtf8 (data + start, size - start);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace kelv::platform
