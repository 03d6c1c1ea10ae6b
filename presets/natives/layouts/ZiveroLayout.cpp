#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"
#include "presets/natives/layouts/OptionValues.h"

namespace kelv
{
void ziveroLayout (PluginLayout& layout)
{
    layout.title = "Zivero";
    layout.width = 1080;
    layout.height = 217;
    LayoutBuilder b (layout);
    constexpr std::uint16_t pushButton = 0x0100;
    const auto choices = [&b] (std::uint8_t kind, float x, float y, float w, float h, const char* param, const char* options,
                               const std::vector<float>& values) { b.placeOptions (kind, x, y, w, h, param, nullptr, options, values); };
    const auto slider = [&b] (float x, float y, float w, float h, const char* param, const char* label) {
        b.place (LayoutControl::VSlider, x, y, w, h, param, label);
    };

    b.place (LayoutControl::Text, 880, 6, 190, 36, nullptr, "Zivero", LayoutBuilder::secondaryText);

    constexpr struct
    {
        const char* title;
        float x, w;
    } sections[] = { { "Arpeggio", 6, 160 }, { "LFO", 168, 140 }, { "DCO", 310, 278 }, { "HPF", 590, 40 },
                     { "VCF", 632, 178 },    { "VCA", 812, 50 },  { "Env", 864, 122 }, { "Chorus", 988, 86 } };
    for (const auto& s : sections)
        b.place (LayoutControl::Section, s.x, 48, s.w, 166, nullptr, s.title);

    b.place (LayoutControl::Toggle, 11, 18, 37, 19, "Hold", "Hold", pushButton);
    b.place (LayoutControl::Text, 52, 18, 32, 18, nullptr, "Octave", LayoutControl::AlignLeft);
    choices (LayoutControl::OptionSwitch, 88, 18, 66, 18, "Octave", "-1|0|+1", optionValues3);
    b.place (LayoutControl::Text, 836, 20, 40, 16, nullptr, "Volume");
    b.place (LayoutControl::Knob, 884, 16, 24, 24, "Volume", nullptr, LayoutBuilder::noLabel);

    b.place (LayoutControl::Toggle, 17, 128, 33, 33, "Arp on", "On", pushButton);
    b.place (LayoutControl::Text, 50, 68, 44, 14, nullptr, "Mode");
    choices (LayoutControl::OptionList, 52, 88, 42, 76, "Arp mode", "Up|Up/dn|Down", optionValues3);
    b.place (LayoutControl::Text, 92, 68, 34, 14, nullptr, "Range");
    choices (LayoutControl::OptionList, 94, 88, 32, 76, "Arp range", "1|2|3", optionValues3);
    slider (139, 93, 23, 118, "Arp rate", "Rate");
    b.place (LayoutControl::Toggle, 127, 68, 38, 16, "Arp sync", "Sync");

    slider (178, 93, 23, 118, "LFO rate", "Rate");
    b.place (LayoutControl::Toggle, 172, 68, 30, 16, "LFO sync", "Sync");
    slider (204, 93, 25, 118, "LFO delay", "Delay");
    choices (LayoutControl::OptionList, 234, 96, 42, 52, "LFO trig mode", "Auto|Man", optionValues2);
    b.place (LayoutControl::Toggle, 236, 168, 38, 22, "LFO trigger", "Trig", pushButton);
    b.place (LayoutControl::Toggle, 262, 68, 44, 16, "LFO retrig", "Phase");
    b.place (LayoutControl::VSlider, 279, 93, 23, 104, "LFO phase", nullptr, LayoutBuilder::noLabel);

    slider (318, 93, 25, 118, "DCO LFO", "LFO");
    slider (345, 93, 25, 118, "PW", "PWM");
    choices (LayoutControl::OptionList, 373, 88, 40, 76, "PW source", "LFO|Man|Env", optionValues3);
    b.place (LayoutControl::Toggle, 416, 128, 33, 33, "Pulse", "Pulse", pushButton);
    b.place (LayoutControl::Toggle, 452, 128, 33, 33, "Saw", "Saw", pushButton);
    b.place (LayoutControl::Toggle, 488, 128, 33, 33, "Sub", "Sub", pushButton);
    slider (527, 92, 28, 118, "Sub level", "Sub");
    slider (557, 92, 25, 118, "Noise", "Noise");

    slider (598, 92, 25, 118, "High-pass", "Freq");

    slider (639, 93, 25, 118, "Cutoff", "Freq");
    slider (666, 93, 25, 118, "Resonance", "Res");
    choices (LayoutControl::OptionList, 695, 110, 24, 50, "Env polarity", "+|-", optionValues2);
    slider (723, 93, 25, 118, "Env amount", "Env");
    slider (750, 93, 25, 118, "VCF LFO", "LFO");
    slider (778, 93, 25, 118, "Key follow", "Kybd");

    choices (LayoutControl::OptionList, 815, 100, 44, 56, "VCA source", "Env|Gate", optionValues2);

    slider (869, 93, 25, 118, "Attack", "A");
    slider (896, 93, 25, 118, "Decay", "D");
    slider (924, 93, 25, 118, "Sustain", "S");
    slider (952, 93, 25, 118, "Release", "R");

    choices (LayoutControl::OptionList, 993, 74, 76, 104, "Chorus", "Off|I|II|I+II", optionValues4);
}
} // namespace kelv
