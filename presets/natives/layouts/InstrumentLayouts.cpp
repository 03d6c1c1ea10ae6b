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

    constexpr std::uint16_t pushButton = 0x0100;

    template <void (*fill) (PluginLayout&)>
    const PluginLayout& built()
    {
        static const PluginLayout layout = [] {
            PluginLayout l;
            fill (l);
            return l;
        }();
        return layout;
    }

    /** The parameter names of one RedIzivo oscillator block, in the order its controls bind them. */
    struct RedIzivoOscillator
    {
        const char *title, *on, *wave, *shape, *coarse, *fine, *level, *lfo, *envelope, *octave1, *octave2, *warm;
    };

    constexpr RedIzivoOscillator redIzivoOscillators[] = {
        { "Osc 1", "Osc 1 on", "Osc 1 wave", "Osc 1 shape", "Osc 1 coarse", "Osc 1 fine", "Osc 1 level", "Osc 1 LFO", "Osc 1 envelope",
          "Osc 1 +1 octave", "Osc 1 +2 octaves", "Osc 1 warm" },
        { "Osc 2", "Osc 2 on", "Osc 2 wave", "Osc 2 shape", "Osc 2 coarse", "Osc 2 fine", "Osc 2 level", "Osc 2 LFO", "Osc 2 envelope",
          "Osc 2 +1 octave", "Osc 2 +2 octaves", "Osc 2 warm" },
        { "Osc 3", "Osc 3 on", "Osc 3 wave", "Osc 3 shape", "Osc 3 coarse", "Osc 3 fine", "Osc 3 level", "Osc 3 LFO", "Osc 3 envelope",
          "Osc 3 +1 octave", "Osc 3 +2 octaves", "Osc 3 warm" },
    };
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

void redIzivoLayout (PluginLayout& layout)
{
    layout.title = "RedIzivo";
    layout.width = 562;
    layout.height = 376;
    LayoutBuilder b (layout);
    constexpr float s = 30.0f;

    float o = 0.0f;
    for (const auto& osc : redIzivoOscillators)
    {
        b.section (2, 2 + o, 326, 92, osc.title);
        b.toggle (60, 4 + o, 28, 14, osc.on, nullptr);
        b.optionSwitch (94, 20 + o, 161, 18, osc.wave, "Pulse|Cos|Tri|Noise|Sine", { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f });
        b.knob (8, 44 + o, s, osc.shape, "Shape");
        b.knob (51, 44 + o, s, osc.coarse, "Coarse", bipolar);
        b.knob (94, 44 + o, s, osc.fine, "Fine", bipolar);
        b.knob (137, 44 + o, s, osc.level, "Level");
        b.knob (180, 44 + o, s, osc.lfo, "LFO", bipolar);
        b.knob (223, 44 + o, s, osc.envelope, "Env", bipolar);
        b.toggle (264, 44 + o, 30, 16, osc.octave1, "+1", pushButton);
        b.toggle (294, 44 + o, 30, 16, osc.octave2, "+2", pushButton);
        b.toggle (264, 64 + o, 60, 16, osc.warm, "Warm", pushButton);
        o += 97.0f;
    }
    b.toggle (262, 20, 64, 16, "Ring mod 1 x 2", "Ring 1x2", pushButton);

    b.section (332, 2, 228, 92, "Amp");
    b.display (342, 19, 208, 20, "redamp");
    b.knob (347, 42, s, "Attack", "Att");
    b.knob (390, 42, s, "Decay", "Dec");
    b.knob (433, 42, s, "Sustain", "Sus");
    b.knob (476, 42, s, "Release", "Rel");
    b.knob (519, 42, s, "Velocity to volume", "Vel");

    b.section (332, 98, 228, 190, "Filter");
    b.toggle (380, 101, 28, 14, "Filter on", nullptr);
    b.display (342, 116, 208, 20, "redfilt");
    b.knob (347, 140, s, "Filter attack", "Att");
    b.knob (390, 140, s, "Filter decay", "Dec");
    b.knob (433, 140, s, "Filter sustain", "Sus");
    b.knob (476, 140, s, "Filter release", "Rel");
    b.knob (519, 140, s, "Filter envelope", "Env", bipolar);
    b.knob (347, 190, s, "Filter LFO", "LFO", bipolar);
    b.knob (390, 190, s, "Key tracking", "Kb");
    b.toggle (436, 196, 118, 16, "Filter tracks amp envelope", "Track amp", pushButton);
    b.knob (347, 240, s, "Cutoff", "Cut");
    b.knob (390, 240, s, "Emphasis", "Emph");
    b.knob (433, 240, s, "High pass", "High");
    b.knob (476, 240, s, "Band pass", "Band");

    b.section (332, 292, 186, 82, "LFO");
    b.toggle (380, 295, 28, 14, "LFO on", nullptr);
    b.optionSwitch (426, 318, 88, 16, "LFO shape", "Sq|Saw|Tri|S&H", { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f });
    b.knob (347, 320, s, "LFO rate", "Rate");
    b.knob (390, 320, s, "LFO delay", "Delay");
    b.toggle (426, 342, 88, 16, "LFO retrigger", "Retrigger", pushButton);

    b.section (522, 292, 38, 82, nullptr, untitled);
    b.toggle (525, 300, 32, 66, "Chorus", "Ch", pushButton);
    b.text (6, 296, 320, 74, "RedIzivo");
}

const PluginLayout* nativeInstrumentLayout (InstrumentKind kind)
{
    // Of the kinds from Zadodezo to RedIzivo, the layouts of Rurodi RI10 and RedIzivo are built so far.
    const auto& ri10 = built<ri10Layout>();
    const auto& redIzivo = built<redIzivoLayout>();
    const auto k = (std::uint8_t) ((int) kind - firstKind);
    if (k >= kindCount)
        return nullptr;
    if (kind == InstrumentKind::ri10)
        return &ri10;
    if (kind == InstrumentKind::redizivo)
        return &redIzivo;
    return nullptr;
}
} // namespace kelv
