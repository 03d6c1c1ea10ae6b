// The Divuriru editor: one screen of nine sections; every parameter has exactly one control,
// bound by the name the DR-native parameter list gives it.
#include "presets/natives/layouts/InstrumentLayouts.h"
#include "presets/natives/layouts/LayoutBuilder.h"

namespace kelv
{
void morvaneLayout (PluginLayout& layout)
{
    constexpr std::uint16_t bipolar = 0x0001, untitled = 0x0100, pushButton = 0x0100;
    layout.title = "Divuriru";
    layout.width = 886;
    layout.height = 368;
    LayoutBuilder b (layout);

    b.section (4, 4, 270, 96, nullptr, untitled);
    b.text (12, 8, 254, 40, "Divuriru");
    b.knob (20, 56, 28, "Transpose", "Transp", bipolar);
    b.knob (90, 56, 28, "Fine", "Fine", bipolar);
    b.knob (160, 56, 28, "Bend range", "Bend");

    b.section (278, 4, 130, 96, nullptr, untitled);
    b.knob (290, 30, 34, "Glide", "Glide");
    b.knob (350, 30, 34, "Velocity curve", "Vel crv");

    b.section (412, 4, 320, 96, "Master envelope");
    const char* envelope[] = { "Attack", "Decay", "Sustain", "Release" };
    for (int i = 0; i < 4; ++i)
        b.knob (430.0f + 75.0f * (float) i, 30, 34, envelope[i], envelope[i]);

    b.section (736, 4, 146, 96, "Master");
    b.knob (750, 30, 34, "Overdrive", "Drive");
    b.knob (820, 30, 34, "Master level", "Level");

    b.section (4, 104, 300, 128, "Noise");
    b.knob (20, 132, 40, "Noise mix", "Mix");
    b.knob (86, 132, 40, "Noise pan", "Pan", bipolar);
    b.knob (152, 132, 40, "Noise velocity", "Vel");
    b.toggle (214, 146, 74, 18, "Noise mute", "Mute", pushButton);

    b.section (308, 104, 574, 128, "Equalizer");
    b.toggle (838, 106, 40, 14, "EQ on", "On", pushButton);
    const char* bands[][2] = { { "EQ 62 Hz", "62" }, { "EQ 125 Hz", "125" }, { "EQ 250 Hz", "250" }, { "EQ 500 Hz", "500" },
                               { "EQ 1 kHz", "1K" }, { "EQ 2 kHz", "2K" },   { "EQ 4 kHz", "4K" },   { "EQ 8 kHz", "8K" } };
    for (int i = 0; i < 8; ++i)
        b.verticalSlider (346.0f + 68.0f * (float) i, 126, 18, 84, bands[i][0], bands[i][1], bipolar);

    b.section (4, 236, 200, 128, "Chorus");
    b.toggle (160, 238, 40, 14, "Chorus on", "On", pushButton);
    b.knob (20, 270, 34, "Chorus depth", "Depth");
    b.knob (86, 270, 34, "Chorus rate", "Rate");
    b.knob (152, 270, 34, "Chorus mix", "Mix");

    b.section (208, 236, 404, 128, "Delay");
    b.toggle (568, 238, 40, 14, "Delay on", "On", pushButton);
    b.knob (228, 270, 34, "Delay time", "Time");
    b.knob (304, 270, 34, "Delay stereo", "Stereo", bipolar);
    b.knob (380, 270, 34, "Delay feedback", "Fdbk");
    b.knob (456, 270, 34, "Delay modulation", "Mod depth");
    b.knob (532, 270, 34, "Delay mix", "Mix");

    b.section (616, 236, 266, 128, "Reverb");
    b.toggle (838, 238, 40, 14, "Reverb on", "On", pushButton);
    b.knob (640, 270, 34, "Reverb decay", "Decay");
    b.knob (722, 270, 34, "Reverb damping", "Hi-cut");
    b.knob (804, 270, 34, "Reverb mix", "Mix");
}
} // namespace kelv
