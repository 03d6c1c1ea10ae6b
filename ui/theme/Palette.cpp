#include "ui/theme/Palette.h"

#include "ui/theme/Theme.h"

#include <cmath>
#include <mutex>

namespace kelv::theme
{
namespace
{
std::mutex lock;

Palette& current()
{
    static Palette palette = builtInPalette();
    return palette;
}
} // namespace

const Palette& builtInPalette()
{
    static const Palette palette = [] {
        const std::uint32_t values[paletteSize] = {
            0xff0e0f12, 0xff15161a, 0xff1b1d22, 0xff23262c, 0xff2c2f37, 0xff363a43, 0xff434852, 0xff2a2d34,
            0xff3b3f48, 0xffeceef2, 0xffa1a6b0, 0xff60656f, 0xffe5383b, 0xfff2545a, 0xffc12a30, 0xff5c1f24,
            0xffffffff, 0x2ee5383b, 0xffc5c9d1, 0xff444955, 0xff2a2d34, 0xff4c3f46, 0xffe8a3a6, 0xff3a3e47,
            0xff262930, 0xff1d1f24, 0xff17181c, 0xff1c1e23, 0xff16171b, 0xffb3545a, 0xffff6b6e, 0xff4a4e57,
            0xff3a3e47,
        };
        Palette p;
        for (int i = 0; i < paletteSize; ++i)
            p[(size_t) i] = juce::Colour (values[i]);
        return p;
    }();
    return palette;
}

Palette paletteSnapshot()
{
    std::lock_guard<std::mutex> guard (lock);
    return current();
}

void setPaletteColours (const Palette& palette)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        current() = palette;
    }
    darkest = palette[0];
    background = palette[1];
    boxFill = palette[2];
    controlFill = palette[3];
    controlHover = palette[4];
    controlDown = palette[5];
    controlOn = palette[6];
    controlOutline = palette[7];
    border = palette[7];
    outline = palette[8];
    text = palette[9];
    textDim = palette[10];
    labelText = palette[11];
    textFaint = palette[11];
    accent = palette[12];
    playhead = palette[12];
    lassoOutline = palette[12];
    accentBright = palette[13];
    accentLight = palette[13];
    accentDark = palette[14];
    accentDeep = palette[15];
    textOnAccent = palette[16];
    accentWash = palette[17];
    valueLight = palette[18];
    gridBar = palette[23];
    gridBeat = palette[24];
    gridStep = palette[25];
    keyBlack = palette[26];
    rowWhite = palette[27];
    rowBlack = palette[28];
    noteLow = palette[29];
    noteHigh = palette[30];
    noteMuted = palette[31];
}
} // namespace kelv::theme

namespace kelv::ui
{
double relativeLuminance (std::uint32_t argb)
{
    auto channel = [] (std::uint32_t byte) {
        const double v = (double) byte / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel ((argb >> 16) & 0xff) + 0.7152 * channel ((argb >> 8) & 0xff) + 0.0722 * channel (argb & 0xff);
}

double contrastRatio (std::uint32_t a, std::uint32_t b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::Colour readableTextColour (std::uint32_t background)
{
    constexpr double darkLuminance = 0.006022900252773424;
    const auto l = relativeLuminance (background);
    const auto whiteContrast = 1.05 / (l + 0.05);
    const auto darkContrast = (std::max (l, darkLuminance) + 0.05) / (std::min (l, darkLuminance) + 0.05);
    return juce::Colour (1.7 * whiteContrast >= darkContrast ? 0xffffffffu : 0xff111214u);
}
} // namespace kelv::ui

namespace kelv::themes
{
namespace
{
std::uint32_t opaque (std::uint32_t c) { return c | 0xff000000u; }

std::uint32_t mix (std::uint32_t x, std::uint32_t y, double f)
{
    std::uint32_t out = 0xff000000u;
    for (int shift : { 16, 8, 0 })
    {
        const double a = (double) ((x >> shift) & 0xff), b = (double) ((y >> shift) & 0xff);
        const auto v = (long) std::round (a + (b - a) * f); // std::round takes halves away from zero
        out |= (std::uint32_t) juce::jlimit (0L, 255L, v) << shift;
    }
    return out;
}
} // namespace

theme::Palette derivePalette (std::uint32_t accent, std::uint32_t background)
{
    const auto& builtIn = theme::builtInPalette();
    constexpr std::uint32_t builtInAccent = 0xffe5383b, builtInBackground = 0xff15161a;
    if (opaque (accent) == builtInAccent && opaque (background) == builtInBackground)
        return builtIn;

    std::uint32_t p[theme::paletteSize];
    for (int i = 0; i < theme::paletteSize; ++i)
        p[i] = builtIn[(size_t) i].getARGB();

    const auto b = opaque (background);
    const bool dark = ui::relativeLuminance (b) <= 0.4;
    const int sign = dark ? 1 : -1;

    for (int i : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 19, 20, 23, 24, 25, 26, 27, 28, 31, 32 })
    {
        std::uint32_t out = 0xff000000u;
        for (int shift : { 16, 8, 0 })
        {
            const int base = (int) ((builtInBackground >> shift) & 0xff);
            const int d = (int) ((p[i] >> shift) & 0xff);
            const int v = (int) ((b >> shift) & 0xff) + sign * (d - base);
            out |= (std::uint32_t) juce::jlimit (0, 255, v) << shift;
        }
        p[i] = out;
    }

    if (! dark)
    {
        p[9] = 0xff16181c;
        p[10] = 0xff4c515b;
        p[11] = 0xff8d929b;
        p[18] = 0xff4c515b;
    }
    if (ui::contrastRatio (p[9], p[2]) < 4.5)
        p[9] = ui::readableTextColour (p[2]).getARGB();

    const auto a = opaque (accent);
    if (a == builtInAccent)
    {
        p[15] = mix (b, builtInAccent, 0.34);
    }
    else
    {
        p[12] = a;
        p[13] = mix (a, 0xffffffff, 0.14);
        p[14] = mix (a, 0xff000000, 0.18);
        p[15] = mix (b, a, 0.34);
        p[16] = ui::readableTextColour (a).getARGB();
        p[17] = (a & 0x00ffffffu) | 0x2e000000u;
        p[22] = mix (a, dark ? 0xffffffff : 0xff000000, 0.55);
        p[30] = mix (a, 0xffffffff, 0.26);
        p[29] = mix (a, 0xff808080, 0.42);
    }
    p[21] = mix (mix (p[20], p[9], 0.1), p[12], 0.09);

    theme::Palette result;
    for (int i = 0; i < theme::paletteSize; ++i)
        result[(size_t) i] = juce::Colour (p[i]);
    return result;
}
} // namespace kelv::themes
