#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"
#include "presets/natives/layouts/OptionValues.h"

namespace kelv
{
void ziveroOxuLayout (PluginLayout& layout)
{
    layout.title = "Dareri Zor";
    layout.width = 1080;
    layout.height = 574;
    layout.pages = { "Saturation", "Chorus", "EQ", "Delay", "Reverb" };
    LayoutBuilder b (layout);
    constexpr std::uint16_t pushButton = LayoutControl::Boxed;
    constexpr std::uint16_t noLabel = LayoutBuilder::noLabel;
    constexpr std::uint16_t bipolarNoLabel = LayoutControl::Bipolar | LayoutBuilder::noLabel;
    const auto slider = [&b] (float x, float y, const char* param, const char* label, float w = 23) {
        if (label != nullptr)
            b.place (LayoutControl::VSlider, x, y, w, 118, param, label);
        else
            b.place (LayoutControl::VSlider, x, y, w, 104, param, nullptr, LayoutBuilder::noLabel);
    };
    const auto toggle = [&b] (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags = 0) {
        b.place (LayoutControl::Toggle, x, y, w, h, param, label, flags);
    };
    const auto knob = [&b] (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags = 0) {
        b.place (LayoutControl::Knob, x, y, w, h, param, label, flags);
    };
    const auto text = [&b] (float x, float y, float w, float h, const char* label, std::uint16_t flags = 0) {
        b.place (LayoutControl::Text, x, y, w, h, nullptr, label, flags);
    };
    const auto grid = [&b] (float x, float y, float w, float h, const char* param, const char* options, const std::vector<float>& values) {
        b.placeOptions (LayoutControl::OptionList, x, y, w, h, param, nullptr, options, values);
    };
    const auto onPage = [&layout] (size_t first, int page) {
        for (auto i = first; i < layout.controls.size(); ++i)
            layout.controls[i].page = page;
    };

    text (910, 6, 160, 34, "Dareri Zor", LayoutBuilder::secondaryText);

    constexpr struct
    {
        const char* title;
        float x, y, w, h;
    } sections[] = {
        { "DCO 1", 18, 46, 330, 186 },  { "Cross mod", 352, 46, 180, 186 }, { "DCO 2", 536, 46, 406, 186 }, { "Mixer", 944, 46, 118, 186 },
        { "VCF", 18, 238, 334, 164 },   { "HPF", 356, 238, 46, 164 },       { "VCA", 404, 238, 62, 164 },    { "Env 1", 468, 238, 114, 164 },
        { "Env 2", 588, 238, 112, 164 }, { "LFO 1", 704, 238, 148, 164 },   { "LFO 2", 856, 238, 206, 164 }, { "Voice", 18, 406, 124, 164 },
        { "Arpeggio", 144, 406, 180, 164 }, { "Matrix", 326, 406, 224, 164 }, { "Chorus", 552, 406, 86, 164 }, { nullptr, 640, 406, 422, 164 },
    };
    for (const auto& s : sections)
        b.place (LayoutControl::Section, s.x, s.y, s.w, s.h, nullptr, s.title);

    b.placeOptions (LayoutControl::OptionSwitch, 724, 407, 334, 16, nullptr, nullptr, "Saturation|Chorus|EQ|Delay|Reverb").flags =
        LayoutControl::PageSelect;

    const auto eqTexts = layout.controls.size();
    text (666, 438, 36, 14, "Low");
    text (697, 438, 36, 14, "Mid");
    text (728, 438, 36, 14, "High");
    text (644, 461, 24, 14, "Gain", LayoutControl::AlignLeft);
    text (644, 497, 24, 14, "Freq", LayoutControl::AlignLeft);
    text (644, 533, 24, 14, "Q", LayoutControl::AlignLeft);
    onPage (eqTexts, 2);

    text (590, 16, 18, 20, "X");
    knob (609, 15, 22, 22, "X offset", nullptr, bipolarNoLabel);
    text (638, 16, 18, 20, "Y");
    knob (657, 15, 22, 22, "Y offset", nullptr, bipolarNoLabel);
    text (686, 16, 44, 20, "Detune");
    knob (731, 15, 22, 22, "Master detune", nullptr, bipolarNoLabel);
    text (760, 16, 34, 20, "Vol");
    knob (795, 15, 22, 22, "Volume", nullptr, noLabel);
    text (824, 16, 30, 20, "Pan");
    knob (855, 15, 22, 22, "Pan", nullptr, bipolarNoLabel);
    toggle (27, 17, 33, 19, "Hold", "Hold", pushButton);
    b.placeOptions (LayoutControl::OptionSwitch, 94, 17, 66, 18, "Octave", nullptr, "-1|0|+1", optionValues3);

    // DCO 1
    slider (29, 108, "DCO1 LFO1", "LFO1");
    toggle (32, 80, 14, 13, "DCO1 LFO1 wide", nullptr);
    slider (55, 108, "DCO1 LFO2", "LFO2");
    toggle (58, 80, 14, 13, "DCO1 LFO2 wide", nullptr);
    slider (81, 108, "DCO1 env2", "Env2");
    slider (107, 108, "DCO1 PW", "PWM");
    grid (134, 112, 42, 70, "DCO1 PW source", "LFO|Man|Env", optionValues3);
    toggle (179, 144, 33, 33, "DCO1 pulse", "Pulse", pushButton);
    toggle (215, 144, 33, 33, "DCO1 saw", "Saw", pushButton);
    toggle (251, 144, 33, 33, "DCO1 sub", "Sub", pushButton);
    slider (292, 108, "DCO1 sub level", "Sub");
    slider (321, 108, "DCO1 sub phase", "Phase");

    // Cross mod
    slider (364, 108, "Cross mod 1>2", "1>2");
    grid (395, 108, 49, 104, "Cross mod 1>2 shape", "Sine|Tri|Pulse|Saw|Noise|DCO1", optionValues6);
    slider (446, 108, "Cross mod 2>1", "2>1");
    grid (478, 108, 49, 104, "Cross mod 2>1 shape", "Sine|Tri|Pulse|Saw|Noise|DCO2", optionValues6);

    // DCO 2
    toggle (896, 66, 40, 14, "DCO2 on", "On");
    slider (543, 108, "DCO2 LFO1", "LFO1");
    toggle (546, 80, 14, 13, "DCO2 LFO1 wide", nullptr);
    slider (569, 108, "DCO2 LFO2", "LFO2");
    toggle (572, 80, 14, 13, "DCO2 LFO2 wide", nullptr);
    slider (595, 108, "DCO2 env2", "Env2");
    slider (621, 108, "DCO2 PW", "PWM");
    grid (646, 112, 42, 70, "DCO2 PW source", "LFO|Man|Env", optionValues3);
    toggle (691, 144, 33, 33, "DCO2 pulse", "Pulse", pushButton);
    toggle (727, 144, 33, 33, "DCO2 saw", "Saw", pushButton);
    toggle (763, 144, 33, 33, "DCO2 sub", "Sub", pushButton);
    slider (803, 108, "DCO2 sub level", "Sub");
    slider (829, 108, "DCO2 sub phase", "Phase");
    slider (855, 108, "DCO2 semitones", "Semi");
    slider (881, 108, "DCO2 detune", "Fine");
    toggle (908, 80, 34, 14, "DCO2 sync", "Sync");

    // Mixer
    slider (950, 108, "DCO1 level", "DCO1");
    slider (976, 108, "DCO2 level", "DCO2");
    slider (1002, 108, "Noise", "Noise");
    slider (1027, 108, "AM", "AM");

    // VCF; the slope keeps a value list of its own
    grid (22, 284, 48, 84, "Filter slope", "6 dB|12 dB|18 dB|24 dB", { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f });
    slider (74, 279, "Cutoff", "Freq");
    slider (99, 279, "Resonance", "Res");
    grid (126, 300, 24, 50, "Env polarity", "+|-", optionValues2);
    slider (152, 279, "Env amount", "Env1");
    slider (178, 279, "VCF LFO1", "LFO1");
    slider (204, 279, "VCF LFO2", "LFO2");
    slider (230, 279, "Key follow", "Kybd");
    grid (258, 272, 62, 112, "Filter FM shape", "Sine|Tri|Pulse|Saw|Noise|DCO1", optionValues6);
    slider (323, 279, "Filter FM", "FM");

    // HPF
    toggle (364, 256, 38, 14, "HPF on", "On");
    slider (371, 279, "High-pass", "Freq");

    // VCA
    grid (410, 274, 50, 66, "VCA source", "Env1|Gate|Env2", optionValues3);
    knob (423, 341, 22, 38, "Velocity to volume", "Vel");
    toggle (408, 386, 56, 14, "VCA smooth", "Smooth");

    // Env 1 and Env 2
    slider (475, 279, "Env1 attack", "A");
    slider (500, 279, "Env1 decay", "D");
    slider (526, 279, "Env1 sustain", "S");
    slider (552, 279, "Env1 release", "R");
    slider (596, 279, "Env2 attack", "A");
    slider (621, 279, "Env2 decay", "D");
    slider (647, 279, "Env2 sustain", "S");
    slider (673, 279, "Env2 release", "R");

    // LFO 1
    slider (712, 279, "LFO1 rate", "Rate");
    toggle (710, 256, 38, 14, "LFO1 sync", "Sync");
    slider (740, 279, "LFO1 delay", "Delay");
    grid (770, 296, 44, 48, "LFO1 trig mode", "Auto|Man", optionValues2);
    toggle (808, 256, 44, 14, "LFO1 retrig", "Phase");
    slider (821, 279, "LFO1 phase", nullptr);

    // LFO 2
    slider (862, 279, "LFO2 rate", "Rate");
    toggle (858, 256, 38, 14, "LFO2 sync", "Sync");
    slider (890, 279, "LFO2 delay", "Delay");
    grid (922, 296, 44, 48, "LFO2 trig mode", "Auto|Man", optionValues2);
    toggle (964, 256, 44, 14, "LFO2 retrig", "Phase");
    slider (975, 279, "LFO2 phase", nullptr);
    grid (1004, 272, 58, 112, "LFO2 shape", "Tri|Ramp up|Ramp dn|Sine|S&H|Rnd glide", optionValues6);

    // Voice
    toggle (26, 424, 56, 20, "LFO trigger", "LFO trig", pushButton);
    b.placeOptions (LayoutControl::OptionSwitch, 26, 446, 50, 18, "Portamento mode", nullptr, "Exp|Lin", optionValues2);
    knob (32.5f, 510, 34, 50, "Portamento", "Glide");
    toggle (82, 465, 52, 14, "Mono", "Mono");
    toggle (82, 489, 52, 14, "Legato", "Legato");
    toggle (82, 514, 52, 14, "Retrigger", "Retrig");
    toggle (82, 539, 56, 14, "Release mode", "Release");

    // Arpeggio
    toggle (151, 459, 33, 33, "Arp on", "On", pushButton);
    grid (152, 498, 32, 62, "Arp range", "1|2|3", optionValues3);
    b.placeOptions (LayoutControl::MenuBox, 190, 428, 62, 36, "Arp mode", "Mode",
                    "Up|Up/down|Down|Random 1|Random 2|Random 3|As played up|As played up/down|As played down", optionValues9);
    slider (263, 453, "Arp rate", "Rate");
    toggle (256, 424, 38, 14, "Arp sync", "Sync");
    slider (291, 453, "Arp gate", "Gate");

    // Chorus
    knob (562, 438, 30, 46, "Chorus noise", "Noise");
    toggle (596, 424, 38, 14, "Chorus gate", "Gate");
    grid (560, 488, 70, 74, "Chorus", "Off|I|II|I+II", optionValues4);

    // Matrix
    constexpr const char* amounts[] = { "Mod 1 amount", "Mod 2 amount", "Mod 3 amount", "Mod 4 amount",
                                        "Mod 5 amount", "Mod 6 amount", "Mod 7 amount", "Mod 8 amount" };
    constexpr const char* numbers[] = { "1", "2", "3", "4", "5", "6", "7", "8" };
    for (int i = 0; i < 8; ++i)
        knob (336.0f + 52.0f * (float) (i % 4), i < 4 ? 446.0f : 506.0f, 26, 42, amounts[i], numbers[i]);

    auto first = layout.controls.size();
    toggle (650, 424, 40, 14, "Saturation on", "On");
    slider (732, 453, "Saturation", "Drive");
    b.placeOptions (LayoutControl::OptionSwitch, 670, 496, 54, 20, "Saturation post", nullptr, "Pre|Post", optionValues2);
    toggle (684, 544, 40, 14, "Saturation HQ", "HQ");
    onPage (first, 0);

    first = layout.controls.size();
    toggle (650, 424, 40, 14, "Vorix chorus on", "On");
    slider (655, 453, "Vorix chorus delay", "Delay");
    slider (692, 453, "Vorix chorus feedback", "Fdbk");
    slider (730, 453, "Vorix chorus depth", "Depth");
    slider (767, 453, "Vorix chorus rate", "Rate");
    slider (805, 453, "Vorix chorus movement", "Move");
    slider (843, 453, "Vorix chorus movement rate", "M.rate");
    grid (876, 480, 34, 60, "Vorix chorus lines", "2|4|6", optionValues3);
    slider (919, 453, "Vorix chorus low cut", "LoCut");
    slider (955, 453, "Vorix chorus high cut", "HiCut");
    slider (991, 453, "Vorix chorus spread", "Spread");
    slider (1027, 453, "Vorix chorus mix", "Mix");
    onPage (first, 1);

    first = layout.controls.size();
    toggle (650, 424, 40, 14, "EQ on", "On");
    constexpr const char* eqKnobs[3][3] = { { "EQ low gain", "EQ mid gain", "EQ high gain" },
                                            { "EQ low freq", "EQ mid freq", "EQ high freq" },
                                            { "EQ low Q", "EQ mid Q", "EQ high Q" } };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            knob (669.0f + 31.0f * (float) column, 453.0f + 36.0f * (float) row, 30, 30, eqKnobs[row][column], nullptr,
                  row == 0 ? bipolarNoLabel : noLabel);
    onPage (first, 2);

    first = layout.controls.size();
    toggle (650, 424, 40, 14, "Delay on", "On");
    toggle (744, 424, 40, 14, "Delay sync", "Sync");
    slider (709, 453, "Delay amount", "Input");
    slider (748, 453, "Delay time", "Time");
    slider (788, 453, "Delay right tap", "R tap");
    slider (825, 453, "Delay feedback", "Fdbk");
    slider (862, 453, "Delay feedback cutoff", "Cutoff");
    grid (894, 474, 44, 60, "Delay feedback filter", "LP|HP|BP", optionValues3);
    slider (947, 453, "Delay stereo", "Stereo");
    slider (987, 453, "Delay blur", "Blur");
    slider (1027, 453, "Delay tone", "Tone");
    onPage (first, 3);

    first = layout.controls.size();
    toggle (650, 424, 40, 14, "Reverb on", "On");
    constexpr struct
    {
        float x;
        const char *param, *label;
    } reverb[] = { { 670, "Reverb low cut", "LoCut" }, { 697, "Reverb high cut", "HiCut" }, { 725, "Reverb predelay", "Pre" },
                   { 753, "Reverb predelay feedback", "P.fb" }, { 807, "Reverb size", "Size" }, { 834, "Reverb diffusion", "Diff" },
                   { 862, "Reverb decay", "Decay" },     { 890, "Reverb damping", "Damp" },    { 943, "Reverb width", "Width" },
                   { 971, "Reverb dry", "Dry" },          { 999, "Reverb early", "ER" },        { 1027, "Reverb wet", "Wet" } };
    for (const auto& r : reverb)
        slider (r.x, 453, r.param, r.label, 25);
    onPage (first, 4);
}
} // namespace kelv
