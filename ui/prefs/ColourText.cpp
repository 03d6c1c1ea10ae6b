#include "ui/prefs/ColourText.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace kelv::ui
{
std::string colourToHex (juce::uint32 argb)
{
    char text[8];
    std::snprintf (text, sizeof (text), "#%06X", (unsigned) (argb & 0xffffffu));
    return text;
}

bool parseHexColour (const std::string& text, juce::uint32& argb)
{
    std::string digits;
    for (char c : text)
        if (! std::isspace ((unsigned char) c))
            digits += c;

    if (digits.rfind ("0x", 0) == 0 || digits.rfind ("0X", 0) == 0)
        digits.erase (0, 2);
    else if (! digits.empty() && digits[0] == '#')
        digits.erase (0, 1);

    if (digits.size() == 3)
        digits = { digits[0], digits[0], digits[1], digits[1], digits[2], digits[2] };
    else if (digits.size() == 8)
        digits = digits.substr (2);

    if (digits.size() != 6)
        return false;

    juce::uint32 value = 0;
    for (char c : digits)
    {
        if (! std::isxdigit ((unsigned char) c))
            return false;
        value = value * 16 + (juce::uint32) (std::isdigit ((unsigned char) c) ? c - '0' : std::tolower (c) - 'a' + 10);
    }

    argb = 0xff000000u | value;
    return true;
}

juce::Colour contrastingTextColour (juce::uint32 argb)
{
    const auto linear = [] (juce::uint32 byte) {
        const double v = byte / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    const double L = 0.2126 * linear ((argb >> 16) & 0xff) + 0.7152 * linear ((argb >> 8) & 0xff)
                     + 0.0722 * linear (argb & 0xff);
    const double Ld = 0.0060229;
    const double whiteRatio = 1.05 / (L + 0.05);
    const double darkRatio = (std::max (L, Ld) + 0.05) / (std::min (L, Ld) + 0.05);
    return 1.7 * whiteRatio < darkRatio ? juce::Colour (0xff111214) : juce::Colour (0xffffffff);
}
} // namespace kelv::ui
