#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"
#include "presets/natives/layouts/OptionValues.h"

#include <string>

namespace kelv
{
namespace
{
    /** The Zezad parameters 0 to 72 in order: the targets a modulation slot can reach. */
    constexpr const char* zezadModDestinationNames[] = {
        "Level",          "Pan",           "Attack",        "Decay",           "Sustain",       "Release",         "Transpose",
        "Fine tune",      "Mono",          "Glide time mode", "Glide key mode", "Glide time",   "Octaver",         "Unison retrig",
        "Unison voices",  "Unison detune", "Unison pan",    "Sub phase",       "Sub harmonic",  "Sub level",       "Sub detune",
        "Sub retrig",     "Sub invert",    "Sub pulse",     "Sync frequency",  "Sync on",       "Noise",           "Cutoff",
        "Resonance",      "Key tracking",  "Velocity tracking", "Filter mode", "EGF attack",    "EGF decay",       "EGF sustain",
        "EGF release",    "EGF amount",    "EGF destination", "LFO shape",     "LFO speed",     "LFO tempo sync",  "LFO attack",
        "LFO release",    "LFO retrig",    "LFO invert",    "LFO amount",      "LFO destination", "Chorus on",     "Chorus depth",
        "Chorus rate",    "Chorus mix",    "Phaser on",     "Phaser center",   "Phaser rate",   "Phaser depth",    "Phaser feedback",
        "Phaser mix",     "Delay on",      "Delay left",    "Delay right",     "Delay feedback", "Delay depth",    "Delay low cut",
        "Delay high cut", "Delay mix",     "Reverb on",     "Reverb decay",    "Reverb high cut", "Reverb damp",   "Reverb mix",
        "Arp on",         "Arp mode",      "Arp range",
    };
    static_assert (std::size (zezadModDestinationNames) == 73);

    struct ModSlot
    {
        const char *source, *amount, *destination;
    };

    constexpr ModSlot zezadModSlots[] = {
        { "Mod 1 source", "Mod 1 amount", "Mod 1 destination" }, { "Mod 2 source", "Mod 2 amount", "Mod 2 destination" },
        { "Mod 3 source", "Mod 3 amount", "Mod 3 destination" }, { "Mod 4 source", "Mod 4 amount", "Mod 4 destination" },
        { "Mod 5 source", "Mod 5 amount", "Mod 5 destination" }, { "Mod 6 source", "Mod 6 amount", "Mod 6 destination" },
    };
} // namespace

const char* zezadModSourceOptions()
{
    static const std::string text = [] {
        std::string s = "---|Velocity|Aftertouch|Pitch wheel";
        for (int n = 0; n < 128; ++n)
            s += "|CC " + std::to_string (n);
        return s;
    }();
    return text.c_str();
}

const char* zezadModDestinationOptions()
{
    static const std::string text = [] {
        std::string s = "---";
        for (const auto* name : zezadModDestinationNames)
            s += std::string ("|") + name;
        return s;
    }();
    return text.c_str();
}

void zezadLayout (PluginLayout& layout)
{
    layout.title = "Zezad";
    layout.width = 897;
    layout.height = 612;
    const char* const sources = zezadModSourceOptions();
    const char* const destinations = zezadModDestinationOptions();
    LayoutBuilder b (layout);
    constexpr auto bipolar = LayoutControl::Bipolar;
    const auto knob = [&b] (float x, float y, const char* param, const char* label, std::uint16_t flags = 0) {
        b.place (LayoutControl::Knob, x, y, 52, 68, param, label, flags);
    };
    const auto effectKnob = [&b] (float x, const char* param, const char* label) { b.place (LayoutControl::Knob, x, 465, 36, 52, param, label); };
    const auto grid = [&b] (float x, float y, float w, float h, const char* param, const char* options, const std::vector<float>& values) {
        b.placeOptions (LayoutControl::OptionList, x, y, w, h, param, nullptr, options, values);
    };
    const auto slider = [&b] (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags = 0) {
        b.place (LayoutControl::VSlider, x, y, w, h, param, label, flags);
    };

    b.place (LayoutControl::Text, 24, 4, 200, 36, nullptr, "Zezad", LayoutBuilder::secondaryText | LayoutControl::AlignLeft);
    b.place (LayoutControl::Text, 676, 16, 42, 16, nullptr, "Voices");
    b.place (LayoutControl::Text, 776, 16, 42, 16, nullptr, "Bend");

    constexpr struct
    {
        const char* title;
        float x, y, w, h;
    } sections[] = {
        { "Master", 20, 46, 272, 126 },    { "Pitch", 296, 46, 100, 126 },   { "Glide", 400, 46, 148, 126 },
        { "Voice", 550, 46, 122, 126 },    { "Unison", 676, 46, 198, 126 },  { "Oscillator", 20, 176, 280, 96 },
        { "Filter", 302, 176, 316, 96 },   { "LFO", 620, 176, 254, 208 },    { "Sub saw", 20, 276, 280, 108 },
        { "Filter envelope", 302, 276, 316, 108 }, { nullptr, 20, 412, 134, 106 }, { nullptr, 156, 412, 226, 106 },
        { nullptr, 384, 412, 306, 106 },   { nullptr, 692, 412, 182, 106 },  { "Modulation", 20, 520, 644, 92 },
        { "Arpeggio", 666, 520, 208, 92 },
    };
    for (const auto& s : sections)
        b.place (LayoutControl::Section, s.x, s.y, s.w, s.h, nullptr, s.title);

    b.place (LayoutControl::Text, 24, 392, 200, 16, nullptr, "Effects", LayoutControl::AlignLeft);
    b.place (LayoutControl::Text, 150, 296, 94, 14, nullptr, "Harmonic");
    b.place (LayoutControl::Text, 780, 296, 90, 14, nullptr, "Destination");

    knob (35, 81, "Level", "Level");
    knob (99, 81, "Pan", "Pan", bipolar);
    slider (175, 67, 22, 100, "Attack", "A");
    slider (205, 67, 22, 100, "Decay", "D");
    slider (235, 67, 22, 100, "Sustain", "S");
    slider (265, 67, 22, 100, "Release", "R");
    slider (322, 67, 19, 100, "Transpose", "Coarse", bipolar);
    slider (368, 67, 19, 100, "Fine tune", "Fine", bipolar);
    grid (406, 70, 34, 60, "Glide time mode", "Rate|Time", optionValues2);
    grid (444, 70, 44, 60, "Glide key mode", "Always|Held", optionValues2);
    knob (492, 81, "Glide time", "Time");
    grid (554, 70, 36, 60, "Mono", "Poly|Mono", optionValues2);
    grid (594, 70, 36, 60, "Octaver", "Off|On", optionValues2);
    grid (634, 70, 36, 60, "Unison retrig", "Free|Sync", optionValues2);
    grid (680, 64, 58, 70, "Unison voices", "1|2|4|8", optionValues4);
    knob (748, 81, "Unison detune", "Detune");
    knob (810, 81, "Unison pan", "Spread");

    knob (30, 197, "Noise", "Noise");
    knob (90, 197, "Sync frequency", "Sync");
    b.place (LayoutControl::Toggle, 250, 180, 44, 14, "Sync on", "On");
    grid (150, 200, 36, 60, "Sub retrig", "Free|Sync", optionValues2);
    grid (190, 200, 30, 60, "Sub invert", "+|-", optionValues2);
    grid (226, 200, 44, 60, "Sub pulse", "Saw|Pulse", optionValues2);
    knob (308, 197, "Cutoff", "Cutoff");
    knob (368, 197, "Resonance", "Reso");
    knob (429, 197, "Key tracking", "Key");
    knob (490, 197, "Velocity tracking", "Vel");
    grid (552, 190, 58, 78, "Filter mode", "Low|Band|High|Notch", optionValues4);
    knob (629, 197, "LFO speed", "Speed");
    knob (689, 197, "LFO attack", "Attack");
    knob (750, 197, "LFO release", "Release");
    knob (811, 197, "LFO amount", "Amount");

    knob (30, 294, "Sub level", "Level");
    knob (90, 294, "Sub phase", "Phase");
    b.placeOptions (LayoutControl::MenuBox, 164, 312, 66, 22, "Sub harmonic", nullptr, "1/4|1/3|1/2|2/3|1|3/2|2|3|4", optionValues9);
    knob (244, 294, "Sub detune", "Detune");
    slider (313, 289, 22, 90, "EGF attack", "A");
    slider (345, 289, 22, 90, "EGF decay", "D");
    slider (378, 289, 22, 90, "EGF sustain", "S");
    slider (411, 289, 22, 90, "EGF release", "R");
    slider (454, 289, 22, 90, "EGF amount", "Amount");
    grid (500, 284, 80, 84, "EGF destination", "Cutoff|Sync|Sub phase|Pitch", optionValues4);
    grid (624, 296, 34, 60, "LFO retrig", "Free|Sync", optionValues2);
    grid (662, 296, 34, 60, "LFO tempo sync", "Hz|Beat", optionValues2);
    b.place (LayoutControl::Toggle, 700, 276, 36, 14, "LFO invert", "Inv");
    grid (702, 296, 66, 72, "LFO shape", "Tri|Saw|Square|S&H", optionValues4);
    b.placeOptions (LayoutControl::MenuBox, 780, 312, 90, 22, "LFO destination", nullptr, "Cutoff|Sync|Sub phase|Pitch|Noise|Volume|Pan",
                    optionValues7);

    b.place (LayoutControl::Toggle, 26, 430, 80, 14, "Chorus on", "Chorus");
    effectKnob (32, "Chorus depth", "Depth");
    effectKnob (74, "Chorus rate", "Rate");
    effectKnob (116, "Chorus mix", "Mix");
    b.place (LayoutControl::Toggle, 166, 430, 80, 14, "Phaser on", "Phaser");
    effectKnob (166, "Phaser center", "Center");
    effectKnob (208, "Phaser rate", "Rate");
    effectKnob (250, "Phaser depth", "Depth");
    effectKnob (292, "Phaser feedback", "Fdbk");
    effectKnob (334, "Phaser mix", "Mix");
    b.place (LayoutControl::Toggle, 388, 430, 80, 14, "Delay on", "Delay");
    effectKnob (396, "Delay left", "Left");
    effectKnob (438, "Delay right", "Right");
    effectKnob (480, "Delay feedback", "Fdbk");
    effectKnob (522, "Delay depth", "Mod");
    effectKnob (565, "Delay low cut", "LoCut");
    effectKnob (607, "Delay high cut", "HiCut");
    effectKnob (649, "Delay mix", "Mix");
    b.place (LayoutControl::Toggle, 698, 430, 80, 14, "Reverb on", "Reverb");
    effectKnob (704, "Reverb decay", "Decay");
    effectKnob (746, "Reverb high cut", "HiCut");
    effectKnob (788, "Reverb damp", "Damp");
    effectKnob (830, "Reverb mix", "Mix");

    b.place (LayoutControl::Toggle, 748, 542, 50, 14, "Arp on", "On");
    grid (682, 536, 52, 74, "Arp mode", "Up|Down|Up/dn|Rnd", optionValues4);
    grid (812, 536, 52, 74, "Arp range", "1|2|3|4", optionValues4);
    b.placeOptions (LayoutControl::MenuBox, 746, 568, 58, 22, "Arp division", nullptr, "1/32|1/16|2/16|3/16|1/4|2/4|3/4");
    b.placeOptions (LayoutControl::MenuBox, 720, 14, 48, 20, "Polyphony", nullptr, "4|8|12|16|20|24");
    b.placeOptions (LayoutControl::MenuBox, 820, 14, 48, 20, "Bend range", nullptr, "---|1|2|3|4|5|6|7|8|9|10|12");

    constexpr float columns[3][3] = { { 34, 104, 138 }, { 246, 315, 350 }, { 457, 526, 564 } };
    for (int n = 0; n < 6; ++n)
    {
        const auto& x = columns[n / 2];
        const float y = n % 2 == 0 ? 536.0f : 566.0f;
        b.placeOptions (LayoutControl::MenuBox, x[0], y, 60, 22, zezadModSlots[n].source, nullptr, sources);
        b.place (LayoutControl::Knob, x[1], y - 4, 28, 28, zezadModSlots[n].amount, nullptr, bipolar | LayoutControl::NoCaption);
        b.placeOptions (LayoutControl::MenuBox, x[2], y, 90, 22, zezadModSlots[n].destination, nullptr, destinations);
    }
}
} // namespace kelv
