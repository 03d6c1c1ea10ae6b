#include "presets/natives/ZareParams.h"

namespace kelv::natives
{
namespace
{
    std::vector<ParamSpec> zareSpecs (bool magicDust)
    {
        struct Row
        {
            int number;
            const char* name;
            float minimum, maximum;
        };
        constexpr Row rows[] = {
            { 0, "Master volume", 0, 256 },        { 1, "Coarse pitch", -24, 24 },       { 2, "Fine pitch", -50, 50 },
            { 3, "Modulation X", 0, 512 },         { 4, "Modulation Y", 0, 512 },        { 5, "Pre-decay", 0, 1000 },
            { 6, "Decay time", 0, 10000 },         { 7, "Release time", 0, 10000 },      { 8, "Fullness", -1000, 1000 },
            { 9, "Morph", 0, 1000 },               { 10, "Seed 1", 0, 9999 },            { 11, "Seed 2", 0, 9999 },
            { 12, "Unison order", 1, 9 },          { 13, "Unison panning", 0, 128 },     { 14, "Unison volume", 16, 128 },
            { 15, "Unison pitch", 0, 256 },        { 16, "Unison phase", 0, 128 },       { 17, "Filter frequency", 0, 256 },
            { 18, "Filter resonance", 0, 256 },    { 19, "Chorus order", 0, 9 },         { 20, "Chorus depth", 0, 1024 },
            { 21, "Chorus speed", 0, 1024 },       { 22, "Chorus delay", 0, 128 },       { 23, "Chorus spread", 0, 128 },
            { 24, "Chorus cross", -128, 128 },     { 25, "Chorus mix", -128, 128 },      { 26, "Delay feedback", 0, 127 },
            { 27, "Delay time", 0, 384 },          { 28, "Delay stereo offset", -512, 512 }, { 29, "Delay volume", -128, 128 },
            { 30, "Delay feedback mode", 0, 3 },   { 31, "Reverb low cut", 19, 3000 },   { 32, "Reverb high cut", 5, 221 },
            { 33, "Reverb predelay", 0, 384 },     { 34, "Reverb room size", 1, 100 },   { 35, "Reverb diffusion", 0, 100 },
            { 36, "Reverb decay", 1, 200 },        { 37, "Reverb high damping", 5, 221 }, { 38, "Reverb color", 0, 4 },
            { 39, "Reverb wet", -128, 128 },       { 40, "EQ band 1 level", -1800, 1800 }, { 41, "EQ band 2 level", -1800, 1800 },
            { 42, "EQ band 3 level", -1800, 1800 }, { 43, "EQ band 1 freq", 0, 65536 },  { 44, "EQ band 2 freq", 0, 65536 },
            { 45, "EQ band 3 freq", 0, 65536 },    { 46, "EQ band 1 width", 0, 65536 },  { 47, "EQ band 2 width", 0, 65536 },
            { 48, "EQ band 3 width", 0, 65536 },   { 52, "Richness", 6, 16 },            { 53, "Reverb on", 0, 1 },
            { 54, "Quality", 0, 4 },               { 63, "Magic dust", 0, 1000 },        { 64, "Delay tempo sync", 0, 1 },
            { 65, "Delay on", 0, 1 },
        };
        std::vector<ParamSpec> specs;
        for (const auto& row : rows)
            if (magicDust || row.number != 63)
                specs.push_back ({ row.number, row.name, row.minimum, row.maximum, true });
        return specs;
    }
} // namespace

NativeParams zareParams()
{
    static const std::vector<ParamSpec> specs = zareSpecs (false);
    NativeParams entry;
    entry.specs = &specs;
    return entry;
}

NativeParams dodararParams()
{
    static const std::vector<ParamSpec> specs = zareSpecs (true);
    NativeParams entry;
    entry.specs = &specs;
    return entry;
}
} // namespace kelv::natives
