#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/StateFloatParams.h"
#include "presets/natives/layouts/LayoutBuilder.h"

namespace kelv
{
namespace
{
    struct RurModulatorNames
    {
        const char *title, *first, *second, *third, *toggle, *destination, *sync, *shape, *invert;
    };
} // namespace

void rurLayout (PluginLayout& layout)
{
    layout.title = "RUR";
    layout.width = 1000;
    layout.height = 440;
    layout.pages = { "Distortion", "Crusher", "Flanger", "Phaser", "Low pass", "High pass", "Delay", "Reverb", "Panner", "Trancer" };
    LayoutBuilder b (layout);
    constexpr std::uint16_t bipolar = LayoutControl::Bipolar;
    constexpr std::uint16_t pushButton = LayoutControl::Boxed;
    const std::vector<float> halves { 0.0f, 0.5f, 1.0f };
    // Four-option controls step at these decimals, not at thirds.
    const std::vector<float> quarters { 0.0f, 0.34f, 0.67f, 1.0f };
    // Rectangles below are as stored: a labelled slider or list is given with its label strip.
    const auto slider = [&b] (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags = 0) {
        b.verticalSlider (x, y, w, label != nullptr ? h - 14.0f : h, param, label, flags);
    };
    const auto list = [&b] (float x, float y, float w, float h, const char* param, const char* label, const char* options,
                            const std::vector<float>& values) { b.dropDown (x, y + 13.0f, w, h - 13.0f, param, label, options, values); };

    b.section (4, 4, 432, 196, "Oscillators");
    b.display (12, 24, 150, 84, "rurwaves");
    b.text (166, 24, 44, 12, "Pitch");
    b.text (212, 24, 44, 12, "Fine");
    constexpr const char* tuning[3][2] = { { "Osc 1 pitch", "Osc 1 detune" }, { "Osc 2 pitch", "Osc 2 detune" }, { "Osc 3 pitch", "Osc 3 detune" } };
    for (int n = 0; n < 3; ++n)
    {
        b.knob (174, 38.0f + 24.0f * (float) n, 22, tuning[n][0], nullptr, 0x0011);
        b.knob (220, 38.0f + 24.0f * (float) n, 22, tuning[n][1], nullptr, 0x0011);
    }
    b.knob (266, 30, 28, "Osc 2 mix", "Osc 2");
    b.knob (266, 78, 28, "Osc 3 mix", "Osc 3");
    b.knob (266, 126, 28, "Noise mix", "Noise");
    b.knob (310, 30, 28, "Osc 2 phase offset", "Phase");
    b.toggle (302, 78, 50, 16, "Osc 2 phase retrigger", "Retrig", pushButton);
    b.toggle (302, 98, 50, 16, "Osc 2 invert", "Inv", pushButton);
    b.knob (310, 126, 28, "Unison phase", "Unison");
    b.toggle (302, 170, 50, 16, "Unison phase retrigger", "Retrig", pushButton);
    b.knob (356, 30, 28, "Unison voices", "Voices", 0, 15);
    b.knob (356, 78, 28, "Unison stereo", "Stereo");
    b.knob (356, 126, 28, "Unison detune", "Detune");
    b.knob (398, 30, 28, "Octave", "Octave", bipolar, 4);
    b.toggle (392, 78, 40, 16, "Mono", "Mono", pushButton);
    list (12, 111, 150, 33, "Modulation kind", "Modulation", "Off|FM|Sync", halves);
    b.verticalSlider (12, 160, 150, 16, "Modulation", nullptr);
    layout.controls.back().kind = LayoutControl::HSlider;
    b.text (12, 182, 150, 12, "Amount");

    b.section (4, 204, 120, 212, "Filter");
    slider (12, 226, 18, 134, "Cutoff", "Cut");
    slider (38, 226, 18, 134, "Resonance", "Res");
    slider (64, 226, 18, 134, "Key tracking", "Kbd");
    b.placeOptions (LayoutControl::OptionList, 88, 290, 32, 66, "Filter type", nullptr, "LP|BP|HP", halves);

    constexpr RurModulatorNames envelopes[] = {
        { "Envelope 1", "Envelope 1 attack", "Envelope 1 decay", "Envelope 1 amount", "Envelope 1 invert", "Envelope 1 destination" },
        { "Envelope 2", "Envelope 2 attack", "Envelope 2 decay", "Envelope 2 amount", "Envelope 2 invert", "Envelope 2 destination" },
    };
    float x = 128;
    for (const auto& e : envelopes)
    {
        b.section (x, 204, 120, 212, e.title);
        slider (x + 6, 226, 18, 134, e.first, "Atk");
        slider (x + 30, 226, 18, 134, e.second, "Dec");
        slider (x + 54, 226, 18, 134, e.third, "Amt");
        b.toggle (x + 78, 226, 38, 16, e.toggle, "Inv", pushButton);
        b.placeOptions (LayoutControl::OptionList, x + 78, 268, 40, 90, e.destination, nullptr, "Flt|Mod|Freq|LFO", quarters);
        x += 124;
    }

    constexpr RurModulatorNames lfos[] = {
        { "LFO 1", "LFO 1 rate", "LFO 1 amount", nullptr, "LFO 1 retrigger", "LFO 1 destination", "LFO 1 sync", "LFO 1 shape", "LFO 1 invert" },
        { "LFO 2", "LFO 2 rate", "LFO 2 amount", nullptr, "LFO 2 retrigger", "LFO 2 destination", "LFO 2 sync", "LFO 2 shape", "LFO 2 invert" },
    };
    x = 376;
    for (const auto& l : lfos)
    {
        b.section (x, 204, 146, 212, l.title);
        slider (x + 6, 226, 18, 134, l.first, "Rate");
        slider (x + 30, 226, 18, 134, l.second, "Amt");
        list (x + 56, 225, 84, 31, l.sync, "Sync", "None|Beat|Bar", halves);
        b.toggle (x + 56, 262, 40, 16, l.toggle, "Retrig", pushButton);
        b.toggle (x + 100, 262, 40, 16, l.invert, "Inv", pushButton);
        list (x + 56, 285, 84, 31, l.destination, "Dest", "Flt|Mod|Freq|Level", quarters);
        list (x + 56, 323, 84, 31, l.shape, "Shape", "Sine|Triangle|Saw|Square", quarters);
        x += 150;
    }

    b.section (440, 4, 100, 196, "Level EG");
    b.knob (448, 26, 30, "Amp level", "Amp");
    b.knob (500, 26, 30, "Attack", "Att");
    b.knob (448, 84, 30, "Decay", "Dec");
    b.knob (500, 84, 30, "Sustain", "Sus");
    b.knob (474, 140, 30, "Release", "Rel");

    b.section (544, 4, 128, 196, "Channel");
    slider (552, 24, 22, 144, "Master level", "Out");
    b.knob (590, 26, 30, "Panning", "Pan", bipolar);
    b.knob (632, 26, 30, "Pitch", "Pitch", bipolar);
    b.knob (590, 90, 30, "Slide time", "Slide");
    b.toggle (628, 96, 40, 16, "Slide", "On", pushButton);

    b.section (676, 4, 320, 196, "Effects");
    b.placeOptions (LayoutControl::OptionSwitch, 682, 24, 308, 36, nullptr, nullptr, "Dist|Crush|Flang|Phas|LP|HP|Delay|Verb|Pan|Tranc").flags =
        LayoutControl::PageSelect;

    struct AxisLabels
    {
        const char *x, *y;
    };
    constexpr AxisLabels axes[] = { { "Distortion", "Filter" }, { "Crush", "Filter" },        { "Time", "Feedback" },
                                    { "Depth", "Feedback" },    { "Frequency", "Bandwidth" }, { "Frequency", "Bandwidth" },
                                    { "Feedback", "Filter" },   { "Decay", "Damping" },       { "Panning", "Binaural" },
                                    { "Release", "Depth" } };
    const auto& names = natives::rurEffectParamNames();
    for (size_t e = 0; e < 10; ++e)
    {
        const auto first = layout.controls.size();
        const auto name = [&names, e] (size_t s) { return names[7 * e + s].c_str(); };
        b.toggle (690, 70, 60, 18, name (0), "On", pushButton);
        b.knob (692, 108, 40, name (1), axes[e].x);
        b.knob (752, 108, 40, name (2), axes[e].y);
        b.knob (820, 70, 30, name (3), "LFO rate");
        b.knob (870, 70, 30, name (4), "LFO amt", bipolar);
        list (820, 123, 80, 31, name (5), "Shape", "Sine|Triangle|Saw|Square", quarters);
        list (910, 123, 80, 31, name (6), "Sync", "None|Beat|Bar", halves);
        for (auto i = first; i < layout.controls.size(); ++i)
            layout.controls[i].page = (int) e;
    }

    b.section (676, 204, 320, 212, "Output EQ");
    b.toggle (686, 226, 60, 18, "Output EQ", "On", pushButton);
    constexpr const char* bands[] = { "EQ band 1", "EQ band 2", "EQ band 3", "EQ band 4", "EQ band 5" };
    for (int band = 0; band < 5; ++band)
        b.verticalSlider (760.0f + 44.0f * (float) band, 230, 20, 140, bands[band], nullptr, bipolar);
    b.knob (690, 290, 34, "Pitch bend range", "Bend", 0, 12);
}
} // namespace kelv
