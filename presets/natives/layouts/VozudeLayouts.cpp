#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"
#include "ui/channelsettings/VozudeParams.h"

namespace kelv
{
void morvaneLayout (PluginLayout& layout)
{
    layout.title = "Divuriru";
    layout.width = 886;
    layout.height = 368;
    LayoutBuilder b (layout);
    constexpr std::uint16_t bipolar = LayoutControl::Bipolar;
    constexpr std::uint16_t pushButton = LayoutControl::Boxed;
    const auto row = [&b] (float x, float step, float y, float size, std::initializer_list<std::pair<const char*, const char*>> knobs,
                           std::uint16_t bipolarAt = 0xffff) {
        std::uint16_t i = 0;
        for (const auto& [param, label] : knobs)
        {
            b.knob (x + step * (float) i, y, size, param, label, i == bipolarAt ? bipolar : 0);
            ++i;
        }
    };

    b.section (4, 4, 270, 96, nullptr, LayoutControl::Boxed);
    b.text (12, 8, 254, 40, "Divuriru");
    b.knob (20, 56, 28, "Transpose", "Transp", bipolar);
    b.knob (90, 56, 28, "Fine", "Fine", bipolar);
    b.knob (160, 56, 28, "Bend range", "Bend");
    b.section (278, 4, 130, 96, nullptr, LayoutControl::Boxed);
    row (290, 60, 30, 34, { { "Glide", "Glide" }, { "Velocity curve", "Vel crv" } });
    b.section (412, 4, 320, 96, "Master envelope");
    row (430, 75, 30, 34, { { "Attack", "Attack" }, { "Decay", "Decay" }, { "Sustain", "Sustain" }, { "Release", "Release" } });
    b.section (736, 4, 146, 96, "Master");
    row (750, 70, 30, 34, { { "Overdrive", "Drive" }, { "Master level", "Level" } });

    b.section (4, 104, 300, 128, "Noise");
    row (20, 66, 132, 40, { { "Noise mix", "Mix" }, { "Noise pan", "Pan" }, { "Noise velocity", "Vel" } }, 1);
    b.toggle (214, 146, 74, 18, "Noise mute", "Mute", pushButton);
    b.section (308, 104, 574, 128, "Equalizer");
    b.toggle (838, 106, 40, 14, "EQ on", "On", pushButton);
    constexpr std::pair<const char*, const char*> bands[] = { { "EQ 62 Hz", "62" }, { "EQ 125 Hz", "125" }, { "EQ 250 Hz", "250" },
                                                              { "EQ 500 Hz", "500" }, { "EQ 1 kHz", "1K" }, { "EQ 2 kHz", "2K" },
                                                              { "EQ 4 kHz", "4K" },   { "EQ 8 kHz", "8K" } };
    for (int i = 0; i < 8; ++i)
        b.verticalSlider (346.0f + 68.0f * (float) i, 126, 18, 84, bands[i].first, bands[i].second, bipolar);

    b.section (4, 236, 200, 128, "Chorus");
    b.toggle (160, 238, 40, 14, "Chorus on", "On", pushButton);
    row (20, 66, 270, 34, { { "Chorus depth", "Depth" }, { "Chorus rate", "Rate" }, { "Chorus mix", "Mix" } });
    b.section (208, 236, 404, 128, "Delay");
    b.toggle (568, 238, 40, 14, "Delay on", "On", pushButton);
    row (228, 76, 270, 34,
         { { "Delay time", "Time" }, { "Delay stereo", "Stereo" }, { "Delay feedback", "Fdbk" }, { "Delay modulation", "Mod depth" }, { "Delay mix", "Mix" } },
         1);
    b.section (616, 236, 266, 128, "Reverb");
    b.toggle (838, 238, 40, 14, "Reverb on", "On", pushButton);
    row (640, 82, 270, 34, { { "Reverb decay", "Decay" }, { "Reverb damping", "Hi-cut" }, { "Reverb mix", "Mix" } });
}

void vozudeLayout (PluginLayout& layout)
{
    layout.title = "Vozude";
    layout.width = 1000;
    layout.height = 430;
    layout.pages = { "A", "B" };
    LayoutBuilder b (layout);
    constexpr std::uint16_t bipolar = LayoutControl::Bipolar;
    constexpr std::uint16_t larger = 0x0008;
    const auto& params = vozudeParams();
    // The list's name of an entry; none when the list lacks it, and the control then binds nothing.
    const auto nameOf = [&params] (int part, int id) -> const char* {
        for (const auto& p : params)
            if (p.part == part && p.id == id)
                return p.name.c_str();
        return nullptr;
    };
    // Slider heights below are as drawn, a label strip included.
    const auto slider = [&b] (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags = 0) {
        b.verticalSlider (x, y, w, label != nullptr ? h - 14.0f : h, param, label, flags);
    };

    for (int part = 0; part < 2; ++part)
    {
        const auto first = layout.controls.size();
        const auto name = [&nameOf, part] (int id) { return nameOf (part, id); };

        b.section (4, 0, 316, 96, "Timbre");
        b.text (12, 20, 80, 12, "Phase");
        b.knob (16, 34, 30, name (0), "Start");
        b.knob (56, 34, 30, name (1), "Rand", bipolar);
        b.knob (104, 26, 44, name (4), "Mix", larger);
        for (int i = 0; i < 3; ++i)
            slider (170.0f + 20.0f * (float) i, 22, 16, 52, name (5 + i), nullptr);
        b.text (164, 76, 68, 12, "Sub");
        slider (248, 22, 16, 66, name (8), "Prot");
        slider (284, 22, 16, 66, name (9), "Clip");

        b.section (324, 0, 178, 96, "Level");
        slider (338, 22, 16, 66, name (10), "FX", bipolar);
        slider (370, 22, 16, 66, name (11), "Vol");
        slider (402, 22, 16, 66, name (12), "Env");
        b.knob (446, 32, 34, name (13), "Auto");

        b.section (4, 100, 214, 92, "Blur");
        b.knob (16, 126, 30, name (20), "Mix");
        b.knob (62, 126, 30, name (21), "Att");
        b.knob (108, 126, 30, name (22), "Dec");
        b.knob (166, 122, 36, name (23), "Harm");
        b.section (222, 100, 116, 92, "Trem");
        b.knob (238, 126, 30, name (17), "Depth");
        b.knob (290, 126, 30, name (19), "Gap");

        b.section (4, 196, 76, 92, "Prism");
        b.knob (22, 220, 38, name (26), "Amt", bipolar);
        b.section (84, 196, 150, 92, "Harmonizer");
        b.knob (94, 220, 38, name (27), "Amt");
        b.knob (144, 224, 30, name (28), "Width");
        b.knob (190, 224, 30, name (29), "Str");
        b.section (238, 196, 100, 92, "Vibrato");
        b.knob (250, 224, 30, name (45), "Depth");
        b.knob (296, 224, 30, name (46), "Speed");

        b.section (342, 100, 160, 188, "Unison");
        b.stepper (354, 138, 40, 22, name (34), "Order", 8);
        b.dropDown (354, 190, 68, 20, name (35), "Type", "Classic|Blurred|Uniform|Random|Hz");
        b.toggle (354, 222, 68, 14, name (36), "Alt");
        slider (432, 122, 16, 144, name (38), "Pitch");
        slider (456, 122, 16, 144, name (37), "Pan");
        slider (480, 122, 16, 144, name (39), "Phase", bipolar);

        for (int f = 0; f < 2; ++f)
        {
            const float d = 100.0f * (float) f;
            const int shift = 12 * (f - 1); // the ids below are those of the second filter
            b.section (506, d, 490, f == 0 ? 96.0f : 92.0f, f == 0 ? "Filter 1" : "Filter 2");
            b.toggle (516, 26 + d, 62, 14, name (63 + shift), "Adapt");
            b.optionSwitch (516, 48 + d, 62, 16, name (65 + shift), "Oct|Hz");
            b.knob (590, 22 + d, 40, name (68 + shift), "Env", bipolar | larger);
            b.knob (642, 28 + d, 30, name (67 + shift), "Key", bipolar);
            b.knob (684, 28 + d, 30, name (66 + shift), "Width");
            b.knob (726, 20 + d, 46, name (64 + shift), "Freq", larger);
            b.knob (786, 24 + d, 38, name (69 + shift), "Res");
            b.knob (834, 28 + d, 30, name (71 + shift), "Width");
            b.knob (874, 28 + d, 30, name (72 + shift), "Ofs", bipolar);
            b.optionSwitch (912, 26 + d, 40, 16, name (70 + shift), "Oct|Hz");
            b.toggle (912, 48 + d, 40, 14, name (73 + shift), "Adapt");
            if (f == 0)
                b.knob (958, 28 + d, 30, name (62), "Osc");
            else
                b.knob (958, 28 + d, 30, name (74), "Mix", bipolar);
        }

        b.section (506, 196, 100, 92, "Pluck");
        b.knob (534, 218, 44, name (75), "Time", larger);
        b.section (610, 196, 386, 92, "Phaser");
        b.optionSwitch (622, 232, 80, 18, name (77), "Oct|Hz|Harm");
        b.knob (716, 216, 44, name (76), "Mix", larger);
        b.knob (786, 222, 30, name (78), "Width");
        b.knob (840, 222, 30, name (79), "Ofs");
        b.knob (894, 222, 30, name (80), "Speed", bipolar);
        b.knob (948, 222, 30, name (81), "Key", bipolar);

        for (auto i = first; i < layout.controls.size(); ++i)
            layout.controls[i].page = part;
    }

    const auto global = [&nameOf] (int id) { return nameOf (-1, id); };
    b.section (4, 292, 636, 134, "Global");
    b.text (16, 314, 80, 12, "Part");
    b.placeOptions (LayoutControl::OptionSwitch, 16, 330, 80, 26, nullptr, nullptr, "A|B").flags = LayoutControl::PageSelect;
    b.place (LayoutControl::HSlider, 12, 370, 88, 35, global (10), "A / B");
    b.toggle (130, 324, 86, 16, global (4), "Legato");
    b.toggle (130, 348, 86, 16, global (6), "Vel");
    b.toggle (130, 372, 86, 16, global (5), "Porta");
    slider (246, 316, 18, 96, global (11), "Pre");
    slider (280, 316, 18, 96, global (12), "Post");
    slider (314, 316, 18, 96, global (14), "Pitch", bipolar);
    b.knob (354, 330, 34, global (15), "LFO");
    b.display (420, 314, 104, 104, "xy", global (0), global (1));
    b.knob (544, 318, 28, global (0), "X");
    b.knob (544, 372, 28, global (1), "Y");
    b.knob (590, 318, 28, global (2), "Z");

    b.section (644, 292, 352, 134, "FX");
    b.toggle (658, 316, 80, 16, global (39), "Delay");
    b.knob (660, 340, 30, global (41), "Fdbk");
    b.knob (706, 340, 30, global (44), "Vol");
    b.toggle (762, 316, 80, 16, global (22), "Reverb");
    b.knob (764, 340, 30, global (31), "Wet");
    b.text (816, 372, 172, 44, "Vozude");
}
} // namespace kelv
