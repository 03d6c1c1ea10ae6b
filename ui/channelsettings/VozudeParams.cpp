#include "ui/channelsettings/VozudeParams.h"

namespace kelv
{
namespace
{
    struct Entry
    {
        std::int32_t id;
        const char* name;
        std::int32_t minimum, maximum;
    };

    constexpr Entry globals[] = {
        { 0, "Mod X", 0, 512 },           { 1, "Mod Y", 0, 512 },         { 2, "Mod Z", 0, 512 },
        { 4, "Legato", 0, 1 },            { 5, "Portamento", 0, 1 },      { 6, "Portamento velocity", 0, 1 },
        { 10, "Part A / B mix", 0, 1000 }, { 11, "Volume pre-FX", 0, 2000 }, { 12, "Volume post-FX", 0, 2000 },
        { 14, "Global pitch", -2400, 2400 }, { 15, "Global LFO amount", 0, 1000 }, { 39, "Delay on", 0, 1 },
        { 41, "Delay feedback", 0, 1000 }, { 44, "Delay volume", 0, 1000 }, { 22, "Reverb on", 0, 1 },
        { 31, "Reverb wet", 0, 1000 },
    };

    constexpr Entry partEntries[] = {
        { 0, "Phase start", 0, 1000 },
        { 1, "Phase randomness", -1000, 1000 },
        { 4, "Timbre mix", 0, 1000 },
        { 5, "Sub level 1", 0, 1448 },
        { 6, "Sub level 2", 0, 1448 },
        { 7, "Sub level 3", 0, 1448 },
        { 8, "Low harmonics protection", 0, 1024 },
        { 9, "Clip threshold", 0, 1024 },
        { 10, "FX send", -1000, 1000 },
        { 11, "Volume", 0, 2000 },
        { 12, "Volume envelope amount", 0, 2000 },
        { 13, "Auto gain", 0, 1000 },
        { 17, "Tremolo depth", 0, 1000 },
        { 19, "Tremolo stereo gap", 0, 1000 },
        { 20, "Blur mix", 0, 1000 },
        { 21, "Time blur attack", 0, 2000 },
        { 22, "Time blur decay", 0, 2000 },
        { 23, "Harmonic blur", 0, 10000 },
        { 26, "Prism amount", -1000, 1000 },
        { 27, "Harmonizer amount", 0, 1000 },
        { 28, "Harmonizer width", 0, 1000 },
        { 29, "Harmonizer strength", 0, 1024 },
        { 34, "Unison order", 1, 9 },
        { 35, "Unison type", 0, 4 },
        { 36, "Unison alternate phase", 0, 1 },
        { 37, "Unison panning", 0, 256 },
        { 38, "Unison pitch", 0, 256 },
        { 39, "Unison phase", -1000, 1000 },
        { 45, "Vibrato depth", 0, 1000 },
        { 46, "Vibrato speed", 0, 1000 },
        { 51, "Filter 1 adaptive envelope", 0, 1 },
        { 52, "Filter 1 frequency", 0, 8192 },
        { 53, "Filter 1 scale", 0, 1 },
        { 54, "Filter 1 width", 0, 1000 },
        { 55, "Filter 1 key tracking", -2000, 2000 },
        { 56, "Filter 1 envelope amount", -1000, 1000 },
        { 57, "Resonance 1 amount", 0, 1000 },
        { 58, "Resonance 1 scale", 0, 1 },
        { 59, "Resonance 1 width", 0, 1000 },
        { 60, "Resonance 1 offset", -2400, 2400 },
        { 61, "Resonance 1 adaptive width", 0, 1 },
        { 62, "Self-oscillation", 0, 1024 },
        { 63, "Filter 2 adaptive envelope", 0, 1 },
        { 64, "Filter 2 frequency", 0, 8192 },
        { 65, "Filter 2 scale", 0, 1 },
        { 66, "Filter 2 width", 0, 1000 },
        { 67, "Filter 2 key tracking", -2000, 2000 },
        { 68, "Filter 2 envelope amount", -1000, 1000 },
        { 69, "Resonance 2 amount", 0, 1000 },
        { 70, "Resonance 2 scale", 0, 1 },
        { 71, "Resonance 2 width", 0, 1000 },
        { 72, "Resonance 2 offset", -2400, 2400 },
        { 73, "Resonance 2 adaptive width", 0, 1 },
        { 74, "Filter 1 / 2 mix", -1000, 1000 },
        { 75, "Pluck time", 0, 1000 },
        { 76, "Phaser mix", 0, 1000 },
        { 77, "Phaser scale", 0, 2 },
        { 78, "Phaser width", 0, 10000 },
        { 79, "Phaser offset", 0, 999 },
        { 80, "Phaser speed", -8000, 8000 },
        { 81, "Phaser key tracking", -2000, 2000 },
    };
} // namespace

void buildVozudeParams (std::vector<VozudeParam>& list)
{
    for (const auto& g : globals)
        list.push_back ({ -1, g.id, g.name, g.minimum, g.maximum, 0 });
    for (const std::int32_t part : { 0, 1 })
        for (const auto& e : partEntries)
            list.push_back ({ part, e.id, (part == 0 ? "A: " : "B: ") + std::string (e.name), e.minimum, e.maximum, e.id == 46 ? 1 : 0 });
}

const std::vector<VozudeParam>& vozudeParams()
{
    static const std::vector<VozudeParam> list = [] {
        std::vector<VozudeParam> l;
        buildVozudeParams (l);
        return l;
    }();
    return list;
}
} // namespace kelv
