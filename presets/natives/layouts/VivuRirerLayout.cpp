#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"

namespace kelv
{
void vivuRirerLayout (PluginLayout& layout)
{
    layout.title = "VivuRirer";
    layout.width = 717;
    layout.height = 400;
    layout.pages = { "Oscillator", "Amplifier", "Filter", "Filter env", "LFO", "Effects" };
    LayoutBuilder b (layout);
    constexpr std::uint16_t larger = 0x0008;
    constexpr std::uint16_t largerBipolar = 0x0009;
    const std::vector<float> halves { 0.0f, 0.5f, 1.0f };
    const auto grid = [&b] (float x, float y, float w, float h, const char* param, const char* options, std::vector<float> values) {
        b.placeOptions (LayoutControl::OptionList, x, y, w, h, param, nullptr, options, values);
    };
    // Every control appended since the last call belongs to the given page.
    size_t pageStart = 1;
    const auto endPage = [&layout, &pageStart] (int page) {
        for (auto i = pageStart; i < layout.controls.size(); ++i)
            layout.controls[i].page = page;
        pageStart = layout.controls.size();
    };

    b.placeOptions (LayoutControl::OptionSwitch, 8, 4, 701, 30, nullptr, nullptr, "Oscillator|Amplifier|Filter|Filter env|LFO|Effects").flags =
        LayoutControl::PageSelect;

    std::vector<float> ninths;
    for (int k = 0; k <= 9; ++k)
        ninths.push_back ((float) k / 9.0f);
    b.section (18, 50, 300, 300, "Waveform");
    b.dropDown (34, 110, 140, 26, "Osc kind", nullptr,
                "Saw|Saw + saw|Pulse|Square + saw|Square + square|Supersaw|Bell|Deaf saw|Saw spread|Saw spread 2", ninths);
    b.knob (206, 80, 74, "Transpose", "Transpose", largerBipolar);
    b.knob (44, 216, 74, "Osc mod", "Modifier", larger);
    b.knob (206, 216, 74, "Noise", "Noise", larger);
    b.section (362, 50, 144, 300, "Voice mode");
    grid (380, 80, 110, 120, "Voices mode", "Poly|Mono|Lead", halves);
    b.knob (398, 230, 74, "Slide time", "Slide time", larger);
    b.section (548, 50, 130, 300, "Mod wheel");
    grid (562, 100, 100, 90, "Mod wheel destination", "Filter|LFO", { 0.0f, 1.0f });
    b.knob (576, 230, 74, "Mod wheel amount", "Amount", larger);
    endPage (0);

    b.section (30, 50, 330, 300, "Amplifier");
    constexpr const char* envelope[] = { "Attack", "Decay", "Sustain", "Release" };
    for (int i = 0; i < 4; ++i)
        b.verticalSlider (60.0f + 72.0f * (float) i, 78, 26, 230, envelope[i], envelope[i]);
    b.display (390, 70, 300, 200, "vivuenv", "Attack");
    endPage (1);

    b.section (24, 50, 330, 300, "Filter");
    b.display (40, 74, 296, 260, "xy", "Cutoff", "Resonance");
    b.section (380, 50, 300, 190, "Filter tracking");
    b.knob (420, 90, 74, "Filter key tracking", "Keyboard", larger);
    b.knob (560, 90, 74, "Filter velocity", "Velocity", larger);
    b.knob (420, 260, 50, "Cutoff", "Cutoff");
    b.knob (520, 260, 50, "Resonance", "Resonance");
    endPage (2);

    b.section (24, 50, 380, 300, "Filter envelope");
    constexpr const char* filterEnvelope[] = { "Filter attack", "Filter decay", "Filter sustain", "Filter release" };
    for (int i = 0; i < 4; ++i)
        b.verticalSlider (56.0f + 88.0f * (float) i, 78, 26, 230, filterEnvelope[i], envelope[i]);
    b.section (430, 120, 140, 150, "Amount");
    b.knob (464, 150, 70, "Filter env amount", nullptr, 0x0019);
    endPage (3);

    b.section (18, 50, 136, 300, "Shape");
    grid (30, 80, 110, 140, "LFO shape", "Sine|Saw|Square", halves);
    b.section (168, 50, 136, 300, "Rate");
    b.knob (200, 110, 72, "LFO rate", nullptr, 0x0018, 11);
    b.place (LayoutControl::ValueText, 190, 200, 92, 20, "LFO rate");
    b.section (320, 50, 190, 300, "Destination");
    grid (340, 80, 150, 140, "LFO destination", "Filter|Frequency|Osc. modifier", halves);
    b.section (526, 50, 136, 300, "Amount");
    b.knob (558, 110, 72, "LFO amount", nullptr, 0x0019);
    endPage (4);

    b.section (8, 50, 160, 300, "Distortion");
    b.toggle (20, 74, 120, 18, "Distortion on", "On");
    b.knob (50, 110, 56, "Overdrive", "Overdrive");
    b.knob (50, 220, 56, "Decimator", "Decimator");
    b.section (176, 50, 176, 300, "Delay");
    b.toggle (188, 74, 120, 18, "Delay on", "On");
    b.knob (190, 110, 44, "Delay time", "Time");
    b.knob (290, 110, 44, "Delay feedback", "Feedback");
    b.knob (190, 220, 44, "Delay filter", "Filter");
    b.knob (290, 220, 44, "Delay mix", "Mix");
    b.section (360, 50, 160, 300, "Chorus");
    b.toggle (372, 74, 120, 18, "Chorus on", "On");
    b.knob (376, 110, 44, "Chorus rate", "Rate");
    b.knob (456, 110, 44, "Chorus depth", "Mod");
    b.knob (416, 220, 44, "Chorus mix", "Mix");
    b.section (528, 50, 181, 300, "Phaser");
    b.toggle (540, 74, 120, 18, "Phaser on", "On");
    b.knob (544, 110, 40, "Phaser speed", "Speed", 0, 11);
    b.knob (634, 110, 40, "Phaser width", "Width");
    b.knob (544, 210, 40, "Phaser feedback", "Feedback");
    b.knob (634, 210, 40, "Phaser mix", "Mix");
    b.knob (590, 280, 40, "Phaser frequency", "Freq");
    endPage (5);

    b.text (8, 360, 200, 36, "VivuRirer");
}
} // namespace kelv
