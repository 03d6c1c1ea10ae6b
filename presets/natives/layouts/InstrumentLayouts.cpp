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

void harmovaLayout (PluginLayout& layout)
{
    layout.title = "Zadodezo";
    layout.width = 848;
    layout.height = 492;
    LayoutBuilder b (layout);
    constexpr std::uint16_t largerKnob = 0x0008;
    constexpr const char* timbreBands[] = { "Timbre EQ band 1", "Timbre EQ band 2", "Timbre EQ band 3",
                                            "Timbre EQ band 4", "Timbre EQ band 5", "Timbre EQ band 6" };
    constexpr const char* maskBands[] = { "Harmonic mask 1", "Harmonic mask 2", "Harmonic mask 3",  "Harmonic mask 4",
                                          "Harmonic mask 5", "Harmonic mask 6", "Harmonic mask 7",  "Harmonic mask 8",
                                          "Harmonic mask 9", "Harmonic mask 10", "Harmonic mask 11", "Harmonic mask 12" };

    b.section (24, 0, 222, 162, "Timbre");
    b.verticalSlider (34, 22, 17, 83, "Low harmonics protection", "Prot");
    b.verticalSlider (64, 22, 17, 83, "Sub harmonic 1", "1");
    b.verticalSlider (82, 22, 17, 83, "Sub harmonic 3", "3");
    b.verticalSlider (100, 22, 17, 83, "Sub harmonic 4", "4");
    b.text (60, 120, 62, 12, "Sub");
    for (int i = 0; i < 6; ++i)
        b.verticalSlider (130.0f + 18.0f * (float) i, 22, 17, 83, timbreBands[i], nullptr, bipolar);
    b.text (130, 106, 108, 12, "Timbre EQ");
    b.dropDown (34, 136, 150, 20, "Timbre color", "Color",
                "Saw|Bright saw|Brighter saw|Dephased saw|Dephased saw 2|Squaretooth|Squaretooth 2|Mole|Double saw|Triple saw|Triple saw 2|Custom");
    b.knob (198, 118, 30, "Phase randomness", "Phase", bipolar);

    b.section (250, 0, 324, 74, "Harmonic mask");
    for (int i = 0; i < 12; ++i)
        b.verticalSlider (254.0f + 17.5f * (float) i, 20, 15, 50, maskBands[i], nullptr);
    b.knob (476, 18, 34, "Harmonic mask mix", "Mix");
    b.knob (526, 22, 28, "Mask mix LFO amount", "LFO", bipolar);

    b.section (250, 78, 222, 84, "Envelope");
    b.knob (262, 98, 30, "Stereo tremolo depth", "Trem");
    b.knob (306, 94, 36, "Volume attack", "Att");
    b.knob (354, 94, 36, "Volume decay", "Dec");
    b.knob (402, 94, 36, "Volume release", "Rel");
    b.toggle (309, 142, 30, 17, "Velocity to attack", "Vel", pushButton);
    b.toggle (405, 142, 30, 17, "Release velocity to release", "Vel", pushButton);

    b.section (476, 78, 98, 84, "Pluck");
    b.knob (482, 94, 34, "Pluck decay", "Decay");
    b.toggle (484, 142, 30, 17, "Velocity to pluck decay", "Vel", pushButton);
    b.toggle (520, 96, 52, 14, "Alternate pluck mode", "Alt");
    b.toggle (520, 112, 52, 14, "Pluck uses harmonic mask", "Mask");
    b.toggle (520, 128, 52, 14, "Pluck only on release", "Rel");

    b.section (578, 0, 46, 162, "Vol");
    b.verticalSlider (591, 22, 19, 104, "Master volume", nullptr);
    b.toggle (586, 142, 30, 17, "Velocity to volume", "Vel", pushButton);

    b.section (628, 0, 196, 162, "Pitch");
    b.verticalSlider (636, 22, 19, 104, "Master pitch", "Pitch", bipolar);
    b.verticalSlider (664, 22, 19, 104, "Detuning", "Det", bipolar);
    b.knob (700, 20, 28, "Grittiness", "Grit", bipolar);
    b.knob (700, 66, 28, "Vibrato depth", "Vib");
    b.knob (700, 110, 28, "Pitch LFO amount", "LFO", bipolar);
    b.toggle (746, 22, 72, 14, "Portamento", "Porta");
    b.toggle (746, 40, 72, 14, "Monophonic", "Mono");
    b.knob (752, 64, 30, "Portamento time", "Time", bipolar);
    b.toggle (787, 72, 30, 17, "Velocity to portamento time", "Vel", pushButton);

    b.section (24, 166, 550, 128, "Filter");
    b.toggle (32, 188, 60, 14, "Adaptive filter envelope", "Adapt");
    b.knob (96, 182, 34, "Filter env attack", "Att");
    b.knob (138, 182, 34, "Filter env decay", "Dec");
    b.knob (100, 238, 28, "Filter env attack slope", "Slope", bipolar);
    b.knob (142, 238, 28, "Filter env decay slope", "Slope", bipolar);
    b.knob (184, 178, 44, "Filter env amount", "Env", bipolar | largerKnob);
    b.toggle (191, 246, 30, 17, "Velocity to filter env amount", "Vel", pushButton);
    b.knob (238, 186, 28, "Filter LFO amount", "LFO", bipolar);
    b.knob (274, 186, 28, "Key to filter frequency", "Key", bipolar);
    b.knob (312, 184, 32, "Filter width", "Width");
    b.knob (360, 176, 48, "Filter frequency", "Freq", largerKnob);
    b.knob (420, 180, 38, "Resonance amount", "Res");
    b.knob (470, 186, 30, "Resonance offset", "Ofs", bipolar);
    b.knob (510, 186, 30, "Resonance self-oscillation", "Osc");
    b.dropDown (238, 260, 120, 20, "Filter type", "Type",
                "Classic low pass|Classic band pass|Classic band stop|Classic high pass|Crude low pass|Crude band pass|Crude band stop|"
                "Crude high pass|Hill low pass|Leg low pass|Hybrid low pass|Snake low pass|Fin low pass|Leaky low pass|Phaser|Band phaser|"
                "Flat band pass");
    b.optionSwitch (364, 262, 50, 16, "Filter scale", "Oct|Hz");
    b.dropDown (420, 260, 86, 20, "Resonance type", "Res type", "Classic|Spring|Pedestal|Sedge hat|Wide bump|Double cone|Well|Wormhole|Noise");
    b.optionSwitch (420, 282, 50, 10, "Resonance scale", "Oct|Hz");
    b.toggle (510, 236, 62, 14, "Track filter frequency motion", "Motion");
    b.toggle (510, 252, 62, 14, "Adaptive resonance width", "Adapt");

    b.section (578, 166, 246, 128, "Unison");
    b.stepper (590, 194, 34, 24, "Unison order", "Order", 8);
    b.dropDown (590, 248, 70, 20, "Unison type", "Type", "Classic|Uniform|Blurred");
    b.toggle (630, 196, 30, 17, "Velocity to unison pitch thickness", "Vel", pushButton);
    b.verticalSlider (690, 186, 17, 88, "Unison panning", "Pan");
    b.verticalSlider (722, 186, 17, 88, "Unison pitch thickness", "Pitch");
    b.verticalSlider (754, 186, 17, 88, "Unison phase", "Phase");
    b.verticalSlider (786, 186, 17, 88, "Unison variation", "Var");

    b.section (24, 298, 296, 120, "Phaser");
    b.dropDown (32, 330, 64, 20, "Phaser type", "Type", "Classic|Triangle|Eggs|Deep|Deeper|Condom|Twins|Cascade|Box|Freq");
    b.optionSwitch (32, 370, 64, 18, "Phaser scale", "Oct|Hz");
    b.knob (104, 318, 44, "Phaser mix", "Mix", largerKnob);
    b.knob (156, 322, 34, "Phaser width", "Width");
    b.knob (198, 322, 34, "Phaser offset", "Offset");
    b.knob (159, 376, 26, "Phaser width LFO amount", "LFO", bipolar);
    b.knob (202, 376, 26, "Phaser offset LFO amount", "LFO", bipolar);
    b.knob (240, 322, 30, "Phaser motion speed", "Speed", bipolar);
    b.knob (280, 322, 30, "Key to phaser offset", "Key", bipolar);

    b.section (324, 298, 286, 120, "Harmonizer");
    b.knob (334, 318, 44, "Harmonizer mix", "Mix", largerKnob);
    b.knob (386, 322, 34, "Harmonizer width", "Width");
    b.knob (389, 376, 26, "Harmonizer width LFO amount", "LFO", bipolar);
    b.toggle (424, 380, 30, 17, "Velocity to harmonizer width", "Vel", pushButton);
    b.knob (430, 322, 30, "Harmonizer strength", "Str");
    b.dropDown (472, 332, 132, 20, "Harmonizer type", "Type", "Oct up|Oct up +1|Oct up +2|Harm up|Harm up +1");
    b.dropDown (472, 376, 132, 20, "Harmonizer position", "Position", "Pre-filter|Pre-phaser|Pre-pluck|Final");

    b.section (614, 298, 210, 120, "LFO");
    b.dropDown (622, 330, 104, 20, "LFO shape", "Shape",
                "Sine|Smooth saw|Smooth pulse|Saw|Pulse|Stairs|Triangle|Sickle|Multisine|Filter envelope|Filter frequency|Voice random|Velocity|Pitch");
    b.toggle (622, 370, 100, 14, "Global LFO", "Global");
    b.knob (734, 324, 30, "LFO attack", "Att");
    b.knob (772, 318, 44, "LFO speed", "Speed", bipolar | largerKnob);

    b.section (24, 422, 800, 66, "Effects");
    b.dropDown (32, 452, 92, 20, "Chorus type", "Chorus", "Off|Classic|Thick|Deep|Flanger|Alt flanger|Stereoized|Modulation|Surround|Vibration");
    b.knob (130, 442, 30, "Chorus mix", "Mix");
    b.dropDown (174, 452, 86, 20, "Delay type", "Delay", "Off|Classic|Ping-pong|Stereoized");
    b.knob (266, 442, 30, "Delay input level", "Vol");
    b.knob (302, 442, 30, "Delay feedback", "Fb");
    b.knob (338, 442, 30, "Delay time", "Time");
    b.dropDown (382, 452, 100, 20, "Reverb type", "Reverb", "Off|Classic|Large hall|Cathedral|The venue|Drum room|Small studio");
    b.knob (488, 442, 30, "Reverb wet level", "Wet");
    b.dropDown (534, 452, 92, 20, "Compression type", "Comp", "Off|Limiting|Warming|Heating|Distortion");
    b.knob (632, 442, 30, "Compression level", "Level");
    b.toggle (680, 444, 70, 14, "High quality", "HQ");
    b.toggle (680, 464, 70, 14, "Threaded", "Threaded");
}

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
    // Of the kinds from Zadodezo to RedIzivo, the layouts of Zadodezo, Rurodi RI10, Divuriru and RedIzivo are built so far.
    const auto& harmova = built<harmovaLayout>();
    const auto& ri10 = built<ri10Layout>();
    const auto& redIzivo = built<redIzivoLayout>();
    const auto& morvane = built<morvaneLayout>();
    const auto k = (std::uint8_t) ((int) kind - firstKind);
    if (k >= kindCount)
        return nullptr;
    if (kind == InstrumentKind::harmova)
        return &harmova;
    if (kind == InstrumentKind::ri10)
        return &ri10;
    if (kind == InstrumentKind::redizivo)
        return &redIzivo;
    if (kind == InstrumentKind::morvane)
        return &morvane;
    return nullptr;
}
} // namespace kelv
