#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace kelv
{
const std::vector<std::string>& tranziraBassStepNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int n = 1; n <= 16; ++n)
            for (const char* word : { "note", "octave", "gate", "slide", "accent" })
                list.push_back ("Step " + std::to_string (n) + " " + word);
        return list;
    }();
    return names;
}

void tranziraBassLayout (PluginLayout& layout)
{
    layout.title = "Darazadevo Zide";
    layout.width = 700;
    layout.height = 600;
    LayoutBuilder b (layout);
    constexpr std::uint16_t caption = LayoutBuilder::secondaryText | LayoutControl::AlignLeft;
    constexpr std::uint16_t pushButton = LayoutControl::Boxed;
    const auto knob = [&b] (float x, float y, float w, const char* param, const char* label, std::uint16_t flags = 0) {
        b.place (LayoutControl::Knob, x, y, w, w + 16, param, label, flags);
    };

    b.place (LayoutControl::Text, 14, 6, 300, 34, nullptr, "Darazadevo Zide", caption);
    b.place (LayoutControl::Display, 360, 12, 326, 22).display = "dzprogram";
    b.place (LayoutControl::Section, 10, 62, 680, 98, nullptr, "Voice");
    b.place (LayoutControl::Section, 10, 166, 392, 94, nullptr, "Tweaks");
    b.place (LayoutControl::Section, 436, 166, 254, 94);
    b.place (LayoutControl::Section, 10, 264, 230, 148);
    b.place (LayoutControl::Section, 328, 264, 362, 148);
    b.place (LayoutControl::Section, 10, 416, 680, 178, nullptr, "Sequence");
    b.place (LayoutControl::Toggle, 20, 436, 96, 14, "Sequencer", "Sequencer");
    b.place (LayoutControl::Text, 500, 434, 80, 18, nullptr, "Length", caption);
    b.place (LayoutControl::Stepper, 580, 433, 50, 20, "Sequence length");

    constexpr struct
    {
        float y;
        const char* text;
    } rowCaptions[] = { { 458, "Pitch" }, { 479, "Octave" }, { 499, "Gate" }, { 519, "Slide" }, { 539, "Accent" } };
    for (const auto& row : rowCaptions)
        b.place (LayoutControl::Text, 14, row.y, 42, 18, nullptr, row.text, caption);

    const auto& steps = tranziraBassStepNames();
    for (size_t j = 0; j < 16; ++j)
    {
        const float x = 58.0f + 36.0f * (float) j;
        b.place (LayoutControl::Stepper, x, 458, 34, 19, steps[5 * j].c_str());
        b.place (LayoutControl::Stepper, x, 479, 34, 18, steps[5 * j + 1].c_str());
        b.place (LayoutControl::Toggle, x, 499, 34, 19, steps[5 * j + 2].c_str(), nullptr, pushButton);
        b.place (LayoutControl::Toggle, x, 519, 34, 19, steps[5 * j + 3].c_str(), nullptr, pushButton);
        b.place (LayoutControl::Toggle, x, 539, 34, 19, steps[5 * j + 4].c_str(), nullptr, pushButton);
    }
    b.place (LayoutControl::Display, 58, 562, 576, 26).display = "dzsteps";
    b.place (LayoutControl::Display, 640, 458, 44, 130).display = "dzseqtools";

    knob (24, 80, 56, "Tuning", "Tune", LayoutControl::Bipolar);
    knob (128, 80, 56, "Waveform", "Wave");
    knob (200, 80, 56, "Cutoff", "Cutoff");
    knob (272, 80, 56, "Resonance", "Reso");
    knob (343, 80, 56, "Env mod", "Env mod");
    knob (414, 80, 56, "Decay", "Decay");
    knob (486, 80, 56, "Accent", "Accent");
    knob (598, 74, 70, "Volume", "Volume");

    const auto smallKnobs = [&knob] (float y, std::initializer_list<float> xs, std::initializer_list<std::pair<const char*, const char*>> names) {
        auto x = xs.begin();
        for (const auto& [param, label] : names)
            knob (*x++, y, 46, param, label);
    };
    smallKnobs (189, { 21, 75, 129, 183, 237, 291, 346 },
                { { "High-pass", "HP" }, { "Min decay", "Min dec" }, { "Key follow", "Key" }, { "LFO to PW", "LFO PW" },
                  { "LFO rate", "LFO rate" }, { "Pulse width", "PW" }, { "Clicks", "Clicks" } });

    b.place (LayoutControl::Toggle, 445, 166, 96, 14, "Distortion on", "Distortion");
    smallKnobs (189, { 456, 511, 566, 622 },
                { { "Distortion HP", "HP" }, { "Drive", "Drive" }, { "Distortion tone", "Tone" }, { "Distortion volume", "Volume" } });

    b.place (LayoutControl::Toggle, 14, 265, 96, 14, "Delay on", "Delay");
    smallKnobs (288, { 21, 75, 129 }, { { "Delay amount", "Amount" }, { "Delay time", "Time" }, { "Delay right tap", "R tap" } });
    smallKnobs (349, { 21, 75, 129 }, { { "Delay feedback", "Fdbk" }, { "Delay tone", "Tone" }, { "Delay stereo", "Stereo" } });
    b.place (LayoutControl::Toggle, 206, 301, 34, 28, "Delay sync", "Sync", pushButton);

    b.place (LayoutControl::Toggle, 332, 265, 96, 14, "Reverb on", "Reverb");
    smallKnobs (288, { 346, 401, 456, 511, 566, 622 },
                { { "Reverb low cut", "LoCut" }, { "Reverb high cut", "HiCut" }, { "Reverb predelay", "Pre" },
                  { "Reverb predelay feedback", "Pre fb" }, { "Reverb size", "Size" }, { "Reverb diffusion", "Diff" } });
    smallKnobs (349, { 346, 401, 456, 511, 566, 622 },
                { { "Reverb decay", "Decay" }, { "Reverb damping", "Damp" }, { "Reverb width", "Width" }, { "Reverb dry", "Dry" },
                  { "Reverb early", "ER" }, { "Reverb wet", "Wet" } });
    b.place (LayoutControl::Toggle, 88, 94, 34, 28, "303 pulse", "303", pushButton);
}
} // namespace kelv
