#include "io/drp/DrpReader.h"

#include "io/drp/DrpBytes.h"

#include <cstring>

namespace drp
{
namespace
{
    using namespace le;

    constexpr std::uint32_t escapeId = 172;
    constexpr std::uint32_t utf16Version = 11005005;

    bool tagAt (Bytes bytes, std::uint64_t offset, const char* tag) noexcept
    {
        return offset <= bytes.size() && bytes.size() - offset >= 4 && std::memcmp (bytes.data() + offset, tag, 4) == 0;
    }
} // namespace

Reader::Reader (Bytes bytes) : data (bytes.data()), size (bytes.size())
{
    if (size < 22 || ! tagAt (bytes, 0, "DRhd"))
        throw Error ("not a .drp file (missing DRhd header)");
    const std::uint64_t headerLength = u32At (data + 4);
    if (headerLength < 6 || headerLength + 16 > size)
        throw Error ("invalid DRhd header");
    format = u16At (data + 8);
    channelCount = u16At (data + 10);
    ppq = u16At (data + 12);
    if (! tagAt (bytes, headerLength + 8, "DRdt"))
        throw Error ("missing DRdt chunk");
    position = headerLength + 16;
    dataStart = position;
    declaredLength = u32At (data + headerLength + 12);
}

void Reader::require (std::uint64_t n) const
{
    // position never passes size, so the subtraction cannot wrap
    if (n > size - position)
        throw Error ("file truncated at offset " + std::to_string (position));
}

bool Reader::next (Event& out)
{
    if (position >= size)
        return false;

    Event e;
    e.id = data[position++];
    if (e.id == escapeId)
    {
        require (4);
        e.id = u32At (data + position);
        position += 4;
    }

    const auto sizeClass = (e.id < 256 ? e.id : (e.id >> 24)) >> 6;
    switch (sizeClass)
    {
        case 0:
            require (1);
            e.value = data[position];
            position += 1;
            break;
        case 1:
            require (2);
            e.value = u16At (data + position);
            position += 2;
            break;
        case 2:
            require (4);
            e.value = u32At (data + position);
            position += 4;
            break;
        default:
        {
            std::uint64_t length = 0;
            for (int i = 0;; ++i)
            {
                require (1);
                const auto b = data[position++];
                length |= (std::uint64_t) (b & 0x7F) << (7 * i);
                if ((b & 0x80) == 0)
                    break;
                if (i == 4)
                {
                    require (1);
                    throw Error ("invalid size varint at offset " + std::to_string (position));
                }
            }
            require (length);
            e.data = data + position;
            e.length = length;
            position += length;
            break;
        }
    }
    out = e;
    return true;
}

std::uint32_t versionNumber (const std::string& text)
{
    std::uint32_t parts[3] = { 0, 0, 0 };
    int part = 0;
    for (const char c : text)
    {
        if (c >= '0' && c <= '9')
        {
            parts[part] = parts[part] * 10u + (std::uint32_t) (c - '0');
        }
        else if (c == '.' && part < 2)
        {
            ++part;
        }
        else
        {
            break;
        }
    }
    return parts[0] * 1000000u + parts[1] * 1000u + parts[2];
}

std::string peekVersion (Bytes bytes)
{
    if (bytes.size() < 22 || ! tagAt (bytes, 0, "DRhd"))
        return {};
    const std::uint64_t headerLength = u32At (bytes.data() + 4);
    if (headerLength + 16 > bytes.size() || ! tagAt (bytes, headerLength + 8, "DRdt"))
        return {};

    const std::uint64_t size = bytes.size();
    std::uint64_t pos = headerLength + 16;
    for (int seen = 0; seen < 64 && pos < size; ++seen)
    {
        const auto id = bytes[pos];
        if (id < 64)
        {
            pos += 2;
            continue;
        }
        if (id < 128)
        {
            pos += 3;
            continue;
        }
        if (id < 192)
        {
            pos += 5;
            continue;
        }

        ++pos;
        std::uint64_t length = 0;
        for (int i = 0; i < 5 && pos < size; ++i)
        {
            const auto b = bytes[pos++];
            length |= (std::uint64_t) (b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0)
                break;
        }
        if (length > size - pos)
            return {};
        if (id == 199)
        {
            const auto* start = bytes.data() + pos;
            const auto* zero = static_cast<const std::uint8_t*> (std::memchr (start, 0, (size_t) length));
            const auto n = zero != nullptr ? (size_t) (zero - start) : (size_t) length;
            std::string text;
            for (size_t i = 0; i < n; ++i)
                appendUtf8 (text, start[i]); // Latin-1, like the version event everywhere
            return text;
        }
        pos += length;
    }
    return {};
}

bool looksLikeMixerState (Bytes bytes)
{
    try
    {
        Reader reader (bytes);
        Event e;
        bool insertSeen = false;
        while (reader.next (e))
        {
            if (e.id == 64 || e.id == 65)
                return false;
            insertSeen = insertSeen || e.id == 98 || e.id == 204 || e.id == 236;
        }
        return insertSeen;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void appendUtf8 (std::string& out, std::uint32_t cp)
{
    // Lone surrogates and values past Unicode have no UTF-8 form; JUCE must never see them.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80)
    {
        out += (char) cp;
    }
    else if (cp < 0x800)
    {
        out += (char) (0xC0 | (cp >> 6));
        out += (char) (0x80 | (cp & 0x3F));
    }
    else if (cp <= 0xFFFF)
    {
        out += (char) (0xE0 | (cp >> 12));
        out += (char) (0x80 | ((cp >> 6) & 0x3F));
        out += (char) (0x80 | (cp & 0x3F));
    }
    else
    {
        out += (char) (0xF0 | (cp >> 18));
        out += (char) (0x80 | ((cp >> 12) & 0x3F));
        out += (char) (0x80 | ((cp >> 6) & 0x3F));
        out += (char) (0x80 | (cp & 0x3F));
    }
}

std::string decodeText (const Event& event, std::uint32_t version)
{
    std::string text;
    const auto* p = event.data;
    const auto n = event.length;
    if (p == nullptr)
        return text;

    if (version < utf16Version)
    {
        for (std::uint64_t i = 0; i < n && p[i] != 0; ++i)
            appendUtf8 (text, p[i]);
        return text;
    }

    const auto units = n / 2;
    for (std::uint64_t i = 0; i < units; ++i)
    {
        const std::uint32_t unit = u16At (p + 2 * i);
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units)
        {
            const std::uint32_t low = u16At (p + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                appendUtf8 (text, ((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000);
                ++i;
                continue;
            }
        }
        appendUtf8 (text, unit);
    }
    return text;
}
} // namespace drp
