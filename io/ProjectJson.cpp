#include "io/ProjectJson.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace kelv::pjson
{
std::int64_t integerOfText (const juce::String& s)
{
    auto p = s.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t limit = (std::uint64_t) std::numeric_limits<std::int64_t>::max();
    while (*p >= '0' && *p <= '9')
    {
        magnitude = std::min<std::uint64_t> (magnitude * 10 + (std::uint64_t) (*p - '0'), limit + 1);
        ++p;
    }
    if (negative)
        return magnitude > limit ? std::numeric_limits<std::int64_t>::min() : -(std::int64_t) magnitude;
    return (std::int64_t) std::min (magnitude, limit);
}

namespace
{
    std::int64_t saturate (double d)
    {
        if (std::isnan (d))
            return 0;
        if (d >= 9.2233720368547748e18)
            return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::min();
        return (std::int64_t) d;
    }

    double numberOfText (const juce::String& s)
    {
        const auto trimmed = s.trimStart().toStdString();
        double d = 0.0;
        const char* begin = trimmed.data();
        const char* end = begin + trimmed.size();
        if (begin != end && *begin == '+')
            ++begin;
        const auto r = std::from_chars (begin, end, d, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range)
            return begin != end && *begin == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        if (r.ec != std::errc() || ! std::isfinite (d))
            return 0.0;
        return d;
    }
} // namespace

std::int64_t toInt64 (const juce::var& v)
{
    if (v.isInt() || v.isInt64())
        return (std::int64_t) (juce::int64) v;
    if (v.isDouble())
        return saturate ((double) v);
    if (v.isBool())
        return (bool) v ? 1 : 0;
    if (v.isString())
        return integerOfText (v.toString());
    return 0;
}

int toInt (const juce::var& v)
{
    return (int) std::clamp<std::int64_t> (toInt64 (v), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

double toDouble (const juce::var& v)
{
    if (v.isInt() || v.isInt64())
        return (double) (juce::int64) v;
    if (v.isDouble())
    {
        const double d = v;
        return std::isnan (d) ? 0.0 : d;
    }
    if (v.isBool())
        return (bool) v ? 1.0 : 0.0;
    if (v.isString())
        return numberOfText (v.toString());
    return 0.0;
}

bool toBool (const juce::var& v)
{
    if (v.isInt() || v.isInt64())
        return (juce::int64) v != 0;
    if (v.isDouble())
        return (double) v != 0.0;
    if (v.isBool() || v.isString())
        return (bool) v;
    return false;
}

std::string toText (const juce::var& v)
{
    if (v.isVoid() || v.isUndefined() || v.isArray() || pjson::isObj (v))
        return {};
    return v.toString().toStdString();
}

double roundF (float x, int decimals)
{
    float scale = 1.0f;
    double divisor = 1.0;
    for (int i = 0; i < decimals; ++i)
    {
        scale *= 10.0f;
        divisor *= 10.0;
    }
    const float product = x * scale;
    if (! std::isfinite (product))
        return std::isnan (product) ? 0.0 : (product > 0 ? (double) std::numeric_limits<int>::max() : (double) std::numeric_limits<int>::min()) / divisor;
    const float r = std::nearbyint (product);
    const auto i = (std::int32_t) std::clamp ((double) r, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
    return (double) i / divisor;
}

double roundAway (double x, int decimals)
{
    if (! std::isfinite (x))
        return 0.0;
    const double scale = std::pow (10.0, decimals);
    const double r = std::round (x * scale) / scale;
    return std::isfinite (r) ? r : x;
}

std::string base64Encode (const std::vector<std::uint8_t>& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve ((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        const std::uint32_t n = ((std::uint32_t) bytes[i] << 16) | ((std::uint32_t) bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1)
    {
        const std::uint32_t n = (std::uint32_t) bytes[i] << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    }
    else if (rest == 2)
    {
        const std::uint32_t n = ((std::uint32_t) bytes[i] << 16) | ((std::uint32_t) bytes[i + 1] << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode (const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto value = [] (char c) -> int
    {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve (text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4)
    {
        const bool last = i + 4 == text.size();
        int pad = 0;
        if (last && text[i + 3] == '=')
            pad = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k)
        {
            const int v = k >= 4 - pad ? 0 : value (text[i + (size_t) k]);
            if (v < 0)
                return std::nullopt;
            n = (n << 6) | (std::uint32_t) v;
        }
        out.push_back ((std::uint8_t) (n >> 16));
        if (pad < 2)
            out.push_back ((std::uint8_t) (n >> 8));
        if (pad < 1)
            out.push_back ((std::uint8_t) n);
    }
    return out;
}

juce::var colourText (std::uint32_t argb)
{
    char buffer[8];
    std::snprintf (buffer, sizeof (buffer), "%06x", (unsigned) (argb & 0xffffffu));
    return juce::var (juce::String (buffer));
}

std::uint32_t colourFromText (const juce::var& v)
{
    return (std::uint32_t) hexValue (toText (v)) | 0xff000000u;
}

std::uint32_t colourFromNumber (const juce::var& v)
{
    return (std::uint32_t) toInt64 (v) | 0xff000000u;
}

std::string hexText (std::uint64_t v)
{
    char buffer[20];
    std::snprintf (buffer, sizeof (buffer), "%llx", (unsigned long long) v);
    return buffer;
}

std::uint64_t hexValue (const std::string& text)
{
    std::uint64_t v = 0;
    for (char c : text)
    {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d >= 0)
            v = (v << 4) | (std::uint64_t) d;
    }
    return v;
}

std::string joinFixed (const float* values, size_t count, int decimals)
{
    std::string out;
    out.reserve (count * (size_t) (decimals + 4));
    char buffer[64];
    for (size_t i = 0; i < count; ++i)
    {
        const double v = std::isfinite (values[i]) ? (double) values[i] : 0.0;
        std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, v);
        if (i > 0)
            out += ' ';
        out += buffer;
    }
    return out;
}

std::vector<float> splitFloats (const std::string& text, size_t maxPieces)
{
    std::vector<float> out;
    if (text.empty())
        return out;
    size_t start = 0;
    while (out.size() < maxPieces)
    {
        const size_t space = text.find (' ', start);
        const size_t end = space == std::string::npos ? text.size() : space;
        double d = 0.0;
        const char* b = text.data() + start;
        const char* e = text.data() + end;
        if (b != e && *b == '+')
            ++b;
        const auto r = std::from_chars (b, e, d, std::chars_format::general);
        if (r.ec != std::errc() || ! std::isfinite (d))
            d = 0.0;
        out.push_back ((float) std::clamp (d, -3.0e38, 3.0e38));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return out;
}
} // namespace kelv::pjson
