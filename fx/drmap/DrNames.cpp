#include "fx/drmap/DrEffectConversion.h"

#include <cctype>

namespace kelv
{
namespace
{
struct FallbackRow
{
    const char* name;
    int kind;
};

// Searched in order; the first row whose name matches decides.
const FallbackRow fallbackRows[] = {
    { "Rurodi Parametric EQ 2", 9 },
    { "Rurodi Parametric EQ", 9 },
    { "Rurodi 7 Band EQ", 9 },
    { "Rurodi Limiter", 5 },
    { "Zavovar", 5 },
    { "Rurodi Soft Clipper", 7 },
    { "Rurodi Revora 2", 3 },
    { "Rurodi Revora", 3 },
    { "DiraRizi", 3 },
    { "Rurodi Delay 3", 2 },
    { "Rurodi Delay 2", 2 },
    { "Rurodi Delay Bank", 2 },
    { "Rurodi Delay", 2 },
    { "Rurodi Compressor", 1 },
    { "Rurodi Multiband Compressor", 1 },
    { "Vadezizavovor", 1 },
    { "Rurodi WaveShaper", 7 },
    { "Rurodi Rapid Dist", 7 },
    { "Rurodi Zorod Uzuzozude", 7 },
    { "Roderizizo", 7 },
    { "Rurodi Zangor", 8 },
    { "Rurodi Chorus", 8 },
    { "Vorix Chorus", 8 },
    { "Vintage Chorus", 8 },
    { "Rurodi Flanger", 8 },
    { "Rurodi Balance", 10 },
    { "Rurodi Panzira", 10 },
    { "Rurodi Stereo Shaper", 10 },
    { "Rurodi Center", 10 },
    { "Rurodi Phase Inverter", 10 },
    { "Rurodi Stereo Enhancer", 10 },
    { "Rurodi Convolver", 3 },
    { "ROZO", 9 },
    { "Spreader", 10 },
    { "Zidevedez Uzovevide", 10 },
    { "Rurodi Phaser", 8 },
    { "Rurodi Bass Boost", 0 },
    { "Rurodi Free Filter", 6 },
    { "Rurodi Vizo Fildor", 6 },
    { "Rurodi Filter", 6 },
    { "Rurodi Fast LP", 6 },
    { "Zivez Uziv", 11 },
    { "Frequency Splitter", 9 },
    { "Rurodi Peak Controller", 12 },
    { "Rurodi Formula Controller", 90 },
    { "Pitch Shifter", 13 },
    { "Frequency Shifter", 14 },
    { "Emphasis", 5 },
    { "Low Raiser", 9 },
    { "Rurodi Send", 10 },
    { "Portavo", 10 },
    { "Rozevor Everaz", 24 },
    { "Rurodi Squeeze", 23 },
    { "Ruvovuda", 59 },
    { "Multiband Delay", 2 },
    { "Emphasizer", 93 },
    { "Zevo Zuzir", 101 },
    { "REvorUverir Ozazirodaz", 102 },
    { "Rurodi Mute 2", 107 },
    { "Rurodi Big Clock", 108 },
    { "Tuner", 109 },
    { "Rurodi HTML Notebook", 110 },
    { "Rurodi Scratcher", 111 },
    { "Emitora", 112 },
};

bool equalsIgnoringCase (const std::string& a, const char* b)
{
    const std::string other (b);
    if (a.size() != other.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower ((unsigned char) a[i]) != std::tolower ((unsigned char) other[i]))
            return false;
    return true;
}
} // namespace

DrEffectKindLookup drEffectKind (const std::string& drName)
{
    for (const auto& row : fallbackRows)
        if (equalsIgnoringCase (drName, row.name))
            return { true, toEffectKind ((std::uint8_t) row.kind) };
    return {};
}

std::vector<std::string> drPluginNamesFor (EffectKind kind)
{
    switch (static_cast<int> (kind))
    {
        case 1:
        case 5:
            return { "Rurodi Limiter", "Rurodi Compressor" };
        case 2:
            return { "Rurodi Delay 3", "Rurodi Delay 2" };
        case 3:
        case 31:
            return { "Rurodi Revora 2" };
        case 9:
            return { "Rurodi Parametric EQ 2" };
        case 10:
        case 35:
            return { "Rurodi Stereo Shaper" };
        case 17:
            return { "Mulvex" };
        case 21:
            return { "Rurodi Vocoder" };
        case 25:
            return { "Ravizad" };
        case 26:
            return { "Zavovar" };
        case 27:
            return { "Rurodi Limiter" };
        case 28:
            return { "Rurodi Compressor" };
        case 29:
            return { "Rurodi WaveShaper" };
        case 30:
            return { "Rurodi Soft Clipper" };
        case 33:
            return { "Rurodi Delay 2" };
        case 34:
            return { "Rurodi Delay 3" };
        case 36:
            return { "Rurodi Stereo Enhancer" };
        case 37:
            return { "Zidevedez Uzovevide" };
        case 38:
            return { "Spreader" };
        case 39:
            return { "Rurodi Chorus" };
        case 40:
            return { "Vorix Chorus" };
        case 41:
            return { "Vintage Chorus" };
        case 42:
            return { "Rurodi Panzira" };
        case 43:
            return { "Rurodi Balance" };
        case 44:
            return { "Rurodi Zorod Uzuzozude" };
        case 45:
            return { "Zivez Uziv" };
        case 46:
            return { "Rurodi Delay Bank" };
        case 47:
            return { "Rurodi Multiband Compressor" };
        case 48:
            return { "Rurodi Rapid Dist" };
        case 49:
            return { "Rurodi Zangor" };
        case 50:
            return { "Rurodi Flanger" };
        case 51:
            return { "DiraRizi" };
        case 52:
            return { "Rurodi Convolver" };
        case 53:
            return { "ROZO" };
        case 54:
            return { "Pitch Shifter" };
        case 55:
            return { "Frequency Splitter" };
        case 56:
            return { "Rurodi Fast LP" };
        case 57:
            return { "Rurodi Free Filter" };
        case 58:
            return { "Rurodi Filter" };
        case 59:
            return { "Ruvovuda" };
        case 60:
            return { "Roderizizo" };
        case 61:
            return { "Multiband Delay" };
        case 63:
            return { "Tonovo" };
        case 64:
            return { "Zizidar" };
        case 73:
            return { "Rurodi Phaser" };
        case 84:
            return { "Rurodi Send" };
        case 90:
            return { "Rurodi Formula Controller" };
        case 93:
            return { "Emphasizer" };
        case 94:
            return { "Frequency Shifter" };
        case 95:
            return { "Low Raiser" };
        case 96:
            return { "Rurodi Phase Inverter" };
        case 97:
            return { "Rurodi Center" };
        case 98:
            return { "Rurodi Bass Boost" };
        case 99:
            return { "Rurodi 7 Band EQ" };
        case 100:
            return { "Rurodi Delay" };
        case 101:
            return { "Zevo Zuzir" };
        case 102:
            return { "REvorUverir Ozazirodaz" };
        case 103:
            return { "Rurodi X-Y Controller" };
        case 105:
            return { "Control Surface" };
        case 107:
            return { "Rurodi Mute 2" };
        case 108:
            return { "Rurodi Big Clock" };
        case 109:
            return { "Tuner" };
        case 110:
            return { "Rurodi HTML Notebook" };
        case 111:
            return { "Rurodi Scratcher" };
        case 112:
            return { "Emitora" };
        case 113:
            return { "Emphasis" };
        case 114:
            return { "Portavo" };
        default:
            return {};
    }
}
} // namespace kelv
