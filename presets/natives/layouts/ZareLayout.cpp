#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"

namespace kelv
{
void zareLayout (PluginLayout& layout, bool dodarar)
{
    const char* const title = dodarar ? "Dodarar" : "Zare";
    layout.title = title;
    layout.width = 560;
    layout.height = 436;
    LayoutBuilder b (layout);
    constexpr std::uint16_t bipolar = LayoutControl::Bipolar;
    constexpr std::uint16_t pushButton = LayoutControl::Boxed;
    struct Slider
    {
        const char *param, *label;
        std::uint16_t flags;
    };
    // A row of labelled vertical sliders, evenly spaced.
    const auto sliders = [&b] (float x, float step, float y, float w, float h, std::initializer_list<Slider> row) {
        for (const auto& s : row)
        {
            b.verticalSlider (x, y, w, h, s.param, s.label, s.flags);
            x += step;
        }
    };

    b.section (4, 0, 92, 96, "Master");
    sliders (11, 29, 18, 20, 58, { { "Master volume", "Vol", 0 }, { "Coarse pitch", "Crs", bipolar }, { "Fine pitch", "Fine", bipolar } });

    b.section (98, 0, 216, 96, "Modulation");
    b.display (104, 18, 74, 74, "xy", "Modulation X", "Modulation Y");
    b.knob (188, 18, 22, "Modulation X", "X");
    b.knob (188, 56, 22, "Modulation Y", "Y");
    b.stepper (240, 36, 66, 22, "Quality", "Quality", 4);

    b.section (318, 0, 238, 96, nullptr, LayoutControl::Boxed);
    b.text (326, 8, 222, 50, title);
    if (dodarar)
        b.knob (500, 54, 34, "Magic dust", "Dust");

    b.section (4, 100, 230, 116, "Timbre");
    b.verticalSlider (12, 122, 20, 70, "Richness", "Rich");
    b.verticalSlider (39, 122, 20, 70, "Pre-decay", "Pre");
    b.verticalSlider (66, 122, 20, 70, "Decay time", "Dec");
    b.verticalSlider (93, 122, 20, 70, "Release time", "Rel");
    b.verticalSlider (120, 122, 20, 70, "Fullness", "Full", bipolar);
    b.verticalSlider (150, 122, 20, 70, "Morph", "Morph");
    b.stepper (184, 136, 44, 22, "Seed 2", "Seed 2", 9999);
    b.stepper (184, 182, 44, 22, "Seed 1", "Seed 1", 9999);

    b.section (238, 100, 156, 116, "Unison");
    b.stepper (246, 136, 30, 22, "Unison order", "Ord", 8);
    sliders (284, 26, 122, 20, 70,
             { { "Unison panning", "Pan", 0 }, { "Unison volume", "Vol", 0 }, { "Unison pitch", "Pitch", 0 }, { "Unison phase", "Phase", 0 } });

    b.section (398, 100, 158, 116, "Filter");
    b.knob (414, 130, 46, "Filter frequency", "Freq", 0x0008);
    b.knob (488, 136, 36, "Filter resonance", "Res");

    b.section (4, 220, 552, 98, "EQ");
    constexpr const char* bands[3][4] = { { "EQ band 1 level", "1", "EQ band 1 freq", "EQ band 1 width" },
                                          { "EQ band 2 level", "2", "EQ band 2 freq", "EQ band 2 width" },
                                          { "EQ band 3 level", "3", "EQ band 3 freq", "EQ band 3 width" } };
    for (int band = 0; band < 3; ++band)
    {
        const float dx = 180.0f * (float) band;
        b.verticalSlider (40 + dx, 240, 20, 56, bands[band][0], bands[band][1], bipolar);
        b.knob (80 + dx, 250, 32, bands[band][2], "Freq");
        b.knob (128 + dx, 250, 32, bands[band][3], "Width");
    }

    b.section (4, 322, 168, 114, "Chorus");
    b.stepper (8, 354, 26, 22, "Chorus order", "Ord", 9);
    sliders (38, 22, 340, 18, 74,
             { { "Chorus depth", "Dep", 0 }, { "Chorus speed", "Spd", 0 }, { "Chorus delay", "Del", 0 }, { "Chorus spread", "Spr", 0 },
               { "Chorus cross", "Crs", bipolar }, { "Chorus mix", "Mix", bipolar } });

    b.section (176, 322, 160, 114, "Delay");
    b.stepper (184, 354, 40, 22, "Delay feedback mode", "Mode", 3);
    b.toggle (184, 384, 48, 16, "Delay on", "On", pushButton);
    b.toggle (184, 406, 48, 16, "Delay tempo sync", "Tempo", pushButton);
    sliders (240, 22, 340, 18, 74,
             { { "Delay feedback", "Fb", 0 }, { "Delay time", "Time", 0 }, { "Delay stereo offset", "Ofs", bipolar }, { "Delay volume", "Vol", bipolar } });

    b.section (340, 322, 216, 114, "Reverb");
    b.stepper (346, 354, 26, 22, "Reverb color", "Col", 4);
    b.toggle (344, 384, 30, 16, "Reverb on", "On", pushButton);
    sliders (378, 22, 340, 18, 74,
             { { "Reverb low cut", "LC", 0 }, { "Reverb high cut", "HC", 0 }, { "Reverb predelay", "Pre", 0 }, { "Reverb room size", "Size", 0 },
               { "Reverb diffusion", "Diff", 0 }, { "Reverb decay", "Dec", 0 }, { "Reverb high damping", "HD", 0 }, { "Reverb wet", "Wet", bipolar } });
}
} // namespace kelv
