#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"

namespace kelv
{
namespace
{
    constexpr std::uint16_t bipolar = 0x0001;
    constexpr std::uint16_t untitled = 0x0100;
    constexpr int firstKind = (int) InstrumentKind::harmova;
    constexpr int kindCount = 17;

    const PluginLayout& builtRi10()
    {
        static const PluginLayout layout = [] {
            PluginLayout l;
            ri10Layout (l);
            return l;
        }();
        return layout;
    }
} // namespace

void ri10Layout (PluginLayout& layout)
{
    layout.title = "Rurodi RI10";
    layout.width = 536;
    layout.height = 236;
    LayoutBuilder b (layout);
    constexpr float s = 36.0f;

    b.section (2, 2, 176, 89, "Misc");
    b.knob (6, 30, s, "Waveform", "Wave");
    b.knob (50, 30, s, "Coarse", "Coarse", bipolar);
    b.knob (95, 30, s, "LFO rate", "LFO rate");
    b.knob (140, 30, s, "Vibrato", "Vib");

    b.section (2, 93, 176, 143, "Amplitude");
    b.display (6, 114, 170, 50, "ri10amp");
    b.knob (6, 172, s, "Attack", "Att");
    b.knob (50, 172, s, "Decay", "Dec");
    b.knob (95, 172, s, "Release", "Rel");

    b.section (180, 2, 176, 201, "Modulation 1");
    b.knob (185, 30, s, "Mod 1 coarse", "Coarse");
    b.knob (228, 30, s, "Mod 1 fine", "Fine");
    b.knob (273, 30, s, "Mod 1 velocity", "Vel sens");
    b.knob (317, 30, s, "Mod thru", "Thru");
    b.display (184, 86, 170, 50, "ri10mod1");
    b.knob (185, 142, s, "Mod 1 init", "Init");
    b.knob (228, 142, s, "Mod 1 time", "Time");
    b.knob (273, 142, s, "Mod 1 sustain", "Sus");
    b.knob (317, 142, s, "Mod 1 release", "Rel");

    b.section (358, 2, 176, 201, "Modulation 2");
    b.knob (363, 30, s, "Mod 2 coarse", "Coarse");
    b.knob (407, 30, s, "Mod 2 fine", "Fine");
    b.knob (452, 30, s, "Mod 2 velocity", "Vel sens");
    b.display (362, 86, 170, 50, "ri10mod2");
    b.knob (362, 142, s, "Mod 2 init", "Init");
    b.knob (406, 142, s, "Mod 2 time", "Time");
    b.knob (450, 142, s, "Mod 2 sustain", "Sus");
    b.knob (495, 142, s, "Mod 2 release", "Rel");

    b.section (180, 205, 354, 31, nullptr, untitled);
    b.text (186, 207, 340, 27, "Rurodi RI10  FM synth");
}

const PluginLayout* nativeInstrumentLayout (InstrumentKind kind)
{
    // Of the kinds from Zadodezo to RedIzivo, only Rurodi RI10's layout is built so far.
    const auto& ri10 = builtRi10();
    const auto k = (std::uint8_t) ((int) kind - firstKind);
    if (k >= kindCount)
        return nullptr;
    return (int) kind == (int) InstrumentKind::ri10 ? &ri10 : nullptr;
}
} // namespace kelv
