#include "fx/NativeParams.h"
#include "presets/natives/layouts/LayoutBuilder.h"
#include "ui/layouts/ClassicLayouts.h"
#include "ui/layouts/LayoutCatalogue.h"

#include <vector>

namespace kelv::layouts
{
using enum LayoutControl::Kind;
using enum LayoutControl::Flag;

PluginLayout rurodiParametricEq2()
{
    struct BandParams
    {
        const char *type, *freq, *gain, *q, *slope;
    };
    static constexpr BandParams bands[7] = { { "B1 type", "B1 freq.", "B1 gain", "B1 Q", "B1 slope" },
                                             { "B2 type", "B2 freq.", "B2 gain", "B2 Q", "B2 slope" },
                                             { "B3 type", "B3 freq.", "B3 gain", "B3 Q", "B3 slope" },
                                             { "B4 type", "B4 freq.", "B4 gain", "B4 Q", "B4 slope" },
                                             { "B5 type", "B5 freq.", "B5 gain", "B5 Q", "B5 slope" },
                                             { "B6 type", "B6 freq.", "B6 gain", "B6 Q", "B6 slope" },
                                             { "B7 type", "B7 freq.", "B7 gain", "B7 Q", "B7 slope" } };
    PluginLayout l;
    l.title = "Rurodi Parametric EQ 2";
    l.width = 707;
    l.height = 356;
    LayoutBuilder b (l);
    { auto& c = b.place (Display, 8, 4, 524, 292); c.display = "eq"; }
    b.place (VSlider, 532, 22, 16, 270, "Output", nullptr, Bipolar | NoCaption);
    b.place (Text, 510, 310, 38, 12, nullptr, "Freq", Emphasis);
    b.place (Text, 510, 334, 38, 12, nullptr, "BW", Emphasis);
    std::vector<float> typeValues;
    for (int k = 0; k <= 7; ++k)
        typeValues.push_back ((float) natives::stepToParam7 (k));
    for (int i = 0; i < 7; ++i)
    {
        const float x = 21.0f * (float) i + 552.0f;
        auto& type = b.place (MenuBox, x, 4, 16, 24, bands[i].type);
        type.options = "Off|Peak|Low shelf|High shelf|Low cut|High cut|Band-pass|Notch";
        type.optionValues = typeValues;
        type.colour = i;
        b.place (VSlider, x, 30, 16, 262, bands[i].gain, nullptr, Bipolar | NoCaption).colour = i;
        b.place (Knob, (x + 8.0f) - 9.5f, 306.5f, 19, 19, bands[i].freq, nullptr, NoCaption).colour = i;
        b.place (Knob, (x + 8.0f) - 9.5f, 330.5f, 19, 19, bands[i].q, nullptr, NoCaption).colour = i;
    }
    { auto& c = b.place (Display, 8, 300, 492, 52); c.display = "eqinfo"; }
    for (const auto& band : bands)
        l.extraParams.push_back (band.slope);
    return l;
}

PluginLayout gozoBeat()
{
    PluginLayout l;
    l.title = "Zivez Uziv";
    l.width = 836;
    l.height = 563;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 268, 563, nullptr, nullptr, Boxed);
    b.place (Section, 6, 7, 128, 46, nullptr, nullptr, Boxed | Highlight);
    b.place (Knob, 11, 10, 40, 40, "Time mix", nullptr, NoCaption);
    b.place (Text, 56, 20, 70, 20, nullptr, "Time", AlignLeft);
    { auto& c = b.place (Display, 189, 12, 72, 72); c.display = "gbjog"; }
    b.place (Toggle, 113, 62, 62, 28, "Hold", "Hold", Boxed);
    { auto& c = b.place (Display, 13, 103, 246, 162); c.display = "gbtimegrid"; }
    { auto& c = b.place (Display, 13, 276, 246, 162); c.display = "gbvolumegrid"; }
    b.place (Knob, 61, 448, 38, 50, "Attack", "Att");
    b.place (Knob, 111, 448, 38, 50, "Release", "Rel");
    b.place (Knob, 167, 448, 38, 50, "Tension", "Tns", Bipolar);
    b.place (Section, 6, 509, 128, 46, nullptr, nullptr, Boxed | Highlight);
    b.place (Knob, 11, 511, 40, 40, "Volume mix", nullptr, NoCaption);
    b.place (Text, 56, 521, 70, 20, nullptr, "Volume", AlignLeft);
    { auto& c = b.place (Display, 270, 4, 24, 555); c.display = "gbtools"; }
    { auto& c = b.place (Display, 298, 4, 532, 26); c.display = "gbtabs"; }
    { auto& c = b.place (Display, 298, 33, 532, 492); c.display = "gozobeat"; }
    { auto& c = b.place (Display, 298, 529, 532, 30); c.display = "gbslot"; }
    l.extraParams = { "Time slot", "Volume slot" };
    return l;
}

PluginLayout rurodiZorodUzuzozude()
{
    PluginLayout l;
    l.title = "Rurodi Zorod Uzuzozude";
    l.width = 428;
    l.height = 186;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 133, 186, nullptr, nullptr, Boxed);
    b.place (Section, 135, 0, 158, 186, nullptr, nullptr, Boxed | Highlight);
    b.place (Section, 295, 0, 133, 186, nullptr, nullptr, Boxed);
    b.place (Knob, 43, 11, 52, 52, "Pre band", nullptr, NoCaption);
    b.place (Text, 30, 69, 78, 15, nullptr, "Pre band", Boxed);
    b.place (Knob, 43, 98, 52, 52, "Color", nullptr, Bipolar | NoCaption);
    b.place (Text, 30, 157, 78, 15, nullptr, "Color", Boxed);
    b.place (Knob, 161, 38, 96, 96, "Pre amp", nullptr, NoCaption);
    b.place (Text, 174, 157, 66, 15, nullptr, "Pre amp", Boxed);
    b.place (Toggle, 244, 157, 44, 15, "x100", "x100");
    b.place (Knob, 336, 10, 52, 52, "Post filter", nullptr, NoCaption);
    b.place (Text, 323, 68, 78, 15, nullptr, "Post filter", Boxed);
    b.place (Knob, 336, 98, 52, 52, "Post gain", nullptr, NoCaption);
    b.place (Text, 323, 157, 78, 15, nullptr, "Post gain", Boxed);
    return l;
}

PluginLayout rurodiPanzira()
{
    PluginLayout l;
    l.title = "Rurodi Panzira";
    l.width = 307;
    l.height = 166;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 144, 166, nullptr, nullptr, Boxed);
    b.place (Knob, 19, 17, 30, 42, "Pan", "Pan", Bipolar);
    b.place (Knob, 62, 17, 30, 42, "Volume", "Vol");
    b.place (Section, 0, 66, 144, 100, nullptr, nullptr, Boxed | Highlight);
    b.place (Text, 4, 70, 40, 20, nullptr, "LFO", AlignLeft);
    { auto& c = b.place (OptionList, 60, 80, 78, 24, "LFO shape"); c.columns = 3; }
    b.place (Knob, 19, 109, 30, 47, "LFO amount", "Amt", Bipolar);
    b.place (Knob, 62, 109, 30, 47, "LFO speed", "Spd");
    b.place (OptionList, 101, 112, 40, 40, "LFO target");
    { auto& c = b.place (Display, 146, 3, 158, 160); c.display = "panpad"; }
    l.controls[5].options = "Sine|Triangle|Square";
    l.controls[8].options = "Off|Pan|Vol";
    return l;
}

PluginLayout rurodiStereoShaper()
{
    static constexpr const char* matrix[4] = { "R > L", "Left", "Right", "L > R" };
    PluginLayout l;
    l.title = "Rurodi Stereo Shaper";
    l.width = 276;
    l.height = 316;
    LayoutBuilder b (l);
    b.place (Text, 6, 0, 110, 24, nullptr, "Mixer matrix", AlignLeft);
    b.place (Text, 190, 0, 80, 24, nullptr, "Effects");
    b.place (Section, 20, 30, 160, 270, nullptr, nullptr, Boxed);
    for (int i = 0; i < 4; ++i)
        b.place (VSlider, 39.0f * (float) i + 31.0f, 64, 20, 216, matrix[i], nullptr, Bipolar | NoCaption);
    b.place (Text, 30, 286, 60, 14, nullptr, "Left");
    b.place (Text, 108, 286, 60, 14, nullptr, "Right");
    b.place (OptionList, 190, 44, 84, 26, "Effects post");
    b.place (Knob, 208, 104, 50, 66, "Delay", "Delay", Bipolar);
    b.place (Knob, 208, 196, 50, 67, "Phase", "Phase", Bipolar);
    b.place (Text, 178, 280, 60, 26, nullptr, "In/out difference", AlignLeft);
    b.place (Toggle, 238, 284, 34, 18, "Difference", "On", Boxed);
    l.controls[9].options = "Pre|Post";
    return l;
}

PluginLayout transientProcessor()
{
    PluginLayout l;
    l.title = "Zidevedez Uzovevide";
    l.width = 553;
    l.height = 325;
    LayoutBuilder b (l);
    { auto& c = b.place (Display, 2, 3, 30, 172); c.display = "meter"; }
    { auto& c = b.place (Display, 518, 3, 32, 172); c.display = "meter"; }
    b.place (Section, 34, 3, 482, 172, nullptr, nullptr, Boxed);
    b.place (Text, 150, 6, 250, 20, nullptr, "Zidevedez Uzovevide", Emphasis);
    b.place (Knob, 60, 32, 40, 60, "Split freq.", "Split freq.");
    b.place (Section, 126, 27, 110, 148, nullptr, nullptr, Boxed | Highlight);
    b.place (Knob, 148, 39, 66, 96, "Attack", "Attack", Bipolar);
    b.place (HSlider, 156, 143, 50, 22, "Attack shape", nullptr, Bipolar | NoCaption);
    b.place (Knob, 259, 32, 40, 60, "Drive", "Drive");
    b.place (Knob, 259, 120, 40, 54, "Split balance", "Split balance", Bipolar);
    b.place (Section, 322, 27, 110, 148, nullptr, nullptr, Boxed | Highlight);
    b.place (Knob, 344, 39, 66, 96, "Release", "Release", Bipolar);
    b.place (HSlider, 352, 143, 50, 22, "Release shape", nullptr, Bipolar | NoCaption);
    b.place (Knob, 449, 32, 40, 60, "Gain", "Gain", Bipolar);
    b.place (OptionList, 40, 146, 44, 28, "On");
    { auto& c = b.place (Display, 8, 180, 542, 142, "Release"); c.display = "envelope"; }
    l.controls[14].options = "Off|On";
    return l;
}

PluginLayout rurodiFreeFilter()
{
    PluginLayout l;
    l.title = "Rurodi Free Filter";
    l.width = 418;
    l.height = 105;
    addKnobCell (l.controls, 0, 0, "Type", "Type", 0, 0);
    addKnobCell (l.controls, 1, 0, "Frequency", "Freq", 0, 0);
    addSwitchCell (l.controls, 0, 0, "Center", "Center");
    addKnobCell (l.controls, 0, 1, "Q", "Q", 1, 0);
    addKnobCell (l.controls, 1, 1, "Gain", "Gain", 0, 0);
    LayoutBuilder (l).place (Display, 340, 60, 70, 40).display = "filter";
    return l;
}

PluginLayout rurodiWaveShaper()
{
    PluginLayout l;
    l.title = "Rurodi WaveShaper";
    l.width = 277;
    l.height = 358;
    LayoutBuilder b (l);
    b.place (Display, 8, 3, 258, 234).display = "waveshaper";
    b.place (Section, 0, 254, 277, 104, nullptr, nullptr, Boxed);
    b.place (Text, 4, 262, 62, 40, nullptr, "WaveShaper", Emphasis);
    b.place (OptionList, 72, 266, 46, 34, "Unipolar");
    b.place (Knob, 150, 264, 30, 44, "Pre amp", "Pre");
    b.place (Knob, 195, 264, 30, 44, "Mix", "Mix");
    b.place (Knob, 238, 264, 30, 44, "Post gain", "Post");
    b.place (Toggle, 112, 312, 72, 14, "Smooth", "Smooth");
    b.place (Toggle, 112, 332, 72, 14, "HQ", "HQ");
    b.place (Toggle, 190, 332, 60, 14, "Center", "Center");
    b.place (Text, 188, 312, 60, 14, nullptr, "Oversample", AlignLeft);
    b.place (Stepper, 250, 310, 24, 18, "Oversampling");
    l.controls[3].options = "Bipolar|Unipolar";
    return l;
}

PluginLayout mulvex()
{
    PluginLayout l;
    l.title = "Mulvex";
    l.width = 436;
    l.height = 412;
    LayoutBuilder b (l);
    b.place (Section, 5, 3, 426, 50, nullptr, nullptr, Boxed);
    b.place (Knob, 24, 10, 26, 42, "Input", "Gain");
    b.place (Knob, 386, 10, 26, 42, "Output", "Gain", Bipolar);
    b.place (Text, 130, 8, 176, 38, nullptr, "Mulvex", Emphasis);
    b.place (Section, 5, 60, 62, 258, nullptr, nullptr, Boxed);
    b.place (Knob, 22, 76, 30, 46, "X", "X param");
    b.place (Knob, 22, 138, 30, 46, "Y", "Y param");
    b.place (Toggle, 27, 205, 20, 20, "Bypass", nullptr, Boxed);
    b.place (Text, 10, 232, 54, 12, nullptr, "Bypass");
    b.place (Knob, 22, 265, 30, 46, "Wet", "Dry/wet");
    { auto& c = b.place (Display, 72, 60, 258, 258, "X"); c.display = "xy"; c.param2 = "Y"; }
    { auto& c = b.place (OptionList, 334, 62, 30, 254, "Mod rate"); c.options = "8/1|4/1|2/1|1/1|3/4|1/2|3/8|1/4|1/8"; }
    b.place (Section, 369, 60, 62, 258, nullptr, nullptr, Boxed);
    b.place (Knob, 384, 76, 30, 46, "Mod X", "X mod", Bipolar);
    b.place (Knob, 384, 138, 30, 46, "Mod Y", "Y mod", Bipolar);
    { auto& c = b.place (OptionList, 382, 196, 34, 54, "LFO shape"); c.options = "Sine|Saw|Square"; }
    b.place (Knob, 384, 265, 30, 46, "Tempo red.", "Tempo");
    { auto& c = b.place (OptionList, 8, 326, 420, 80, "Type"); c.columns = 6; c.options = "Distort|Lo-fi|Flanger|Phaser|Filter|Delay|Reverb|Stereo|Trans|Grain|Vox|Ring"; }
    l.controls[11].optionValues = { 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f };
    return l;
}

PluginLayout zarcore()
{
    static constexpr const char* bandCaptions[8] = { "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };
    static constexpr const char* bandParams[8] = { "EQ band 1", "EQ band 2", "EQ band 3", "EQ band 4",
                                                   "EQ band 5", "EQ band 6", "EQ band 7", "EQ band 8" };
    struct BoxParams
    {
        const char *on, *pedal, *knobs[5];
    };
    static constexpr BoxParams boxes[5] = {
        { "Box 1 on", "Box 1 pedal", { "Box 1 knob 1", "Box 1 knob 2", "Box 1 knob 3", "Box 1 knob 4", "Box 1 knob 5" } },
        { "Box 2 on", "Box 2 pedal", { "Box 2 knob 1", "Box 2 knob 2", "Box 2 knob 3", "Box 2 knob 4", "Box 2 knob 5" } },
        { "Box 3 on", "Box 3 pedal", { "Box 3 knob 1", "Box 3 knob 2", "Box 3 knob 3", "Box 3 knob 4", "Box 3 knob 5" } },
        { "Box 4 on", "Box 4 pedal", { "Box 4 knob 1", "Box 4 knob 2", "Box 4 knob 3", "Box 4 knob 4", "Box 4 knob 5" } },
        { "Box 5 on", "Box 5 pedal", { "Box 5 knob 1", "Box 5 knob 2", "Box 5 knob 3", "Box 5 knob 4", "Box 5 knob 5" } },
    };
    struct Pedal
    {
        const char* name;
        int knobCount;
        const char* captions[4];
    };
    static constexpr Pedal pedals[11] = {
        { "Distortion", 4, { "Dist", "Comb", "Inferno", "Glass" } },     { "Chorus", 3, { "Width", "Speed", "Intensity" } },
        { "Flanger", 3, { "Width", "Speed", "Intensity" } },             { "Phaser", 4, { "Speed", "Tune", "Width", "Intensity" } },
        { "Reverb", 3, { "Decay", "Hi-damp", "Mix" } },                  { "Delay", 3, { "Time", "Decay", "Mix" } },
        { "Noise gate", 3, { "Attack", "Release", "Threshold" } },       { "Equalizer", 4, { "Low", "Middle", "Treble", "High" } },
        { "Compressor", 4, { "Threshold", "Ratio", "Attack", "Release" } }, { "Modulator", 4, { "Pitch", "Amp", "Pan", "Rate" } },
        { "Tube drive", 3, { "Low", "High", "Gain" } },
    };

    PluginLayout l;
    l.title = "Ruvovuda";
    l.width = 772;
    l.height = 475;
    LayoutBuilder b (l);
    b.place (Section, 5, 5, 762, 57, nullptr, nullptr, Boxed);
    b.place (Text, 17, 9, 150, 40, nullptr, "Ruvovuda", Emphasis | AlignLeft);
    b.place (Knob, 170, 16, 26, 26, "Input level", nullptr, Bipolar | NoCaption);
    b.place (Text, 199, 14, 50, 12, nullptr, "Input", AlignLeft);
    b.place (ValueText, 199, 32, 60, 14, "Input level", nullptr, AlignLeft);
    b.place (Knob, 260, 16, 26, 26, "Output level", nullptr, Bipolar | NoCaption);
    b.place (Text, 289, 14, 50, 12, nullptr, "Output", AlignLeft);
    b.place (ValueText, 289, 32, 60, 14, "Output level", nullptr, AlignLeft);
    b.place (Section, 362, 8, 262, 50, nullptr, nullptr, Boxed | Highlight);
    b.place (Text, 374, 12, 30, 12, nullptr, "EQ");
    b.place (Toggle, 380, 30, 16, 16, "EQ on", nullptr, Boxed);
    for (int i = 1; i <= 8; ++i)
    {
        b.place (Text, 393.0f + 16.0f * (float) i, 11, 16, 10, nullptr, bandCaptions[i - 1]);
        b.place (VSlider, 394.0f + 16.0f * (float) i, 22, 14, 34, bandParams[i - 1], nullptr, Bipolar | NoCaption);
    }
    b.place (Text, 545, 12, 70, 12, nullptr, "Cabinet");
    { auto& c = b.place (MenuBox, 545, 28, 70, 18, "Cabinet"); c.options = "None|Model A|Model B|Model C|Model D|Model E|Model F|Model G|Model H|Model I|Model J|Model K|Model L|Model M|Model N|Model O|Model P|Model Q|Model R|Model S|Model T"; }
    for (int n = 0; n < 5; ++n)
    {
        const auto& box = boxes[n];
        const float x0 = 22.0f + 147.0f * (float) n;
        b.place (Section, x0, 150, 130, 270, nullptr, nullptr, Boxed);
        b.place (Section, x0 + 8, 175, 114, 128, nullptr, nullptr, Boxed | Highlight);
        b.place (Toggle, x0 + 61, 226, 14, 14, box.on, nullptr, Boxed);
        for (int k = 1; k <= 11; ++k)
        {
            const auto& pedal = pedals[k - 1];
            const LayoutCondition shown { box.pedal, ((float) k - 0.499f) / 11.0f, ((float) k + 0.501f) / 11.0f };
            for (int m = 0; m < pedal.knobCount; ++m)
            {
                const bool centredThird = pedal.knobCount == 3 && m == 2;
                const float x = centredThird ? x0 + 55 : x0 + (m % 2 == 0 ? 24.0f : 84.0f);
                const float y = centredThird ? 244.0f : (m < 2 ? 190.0f : 242.0f);
                b.place (Knob, x, y, 26, 39, box.knobs[m], pedal.captions[m]).showIf[0] = shown;
            }
            b.place (Text, x0 + 10, 282, 110, 16, nullptr, pedal.name).showIf[0] = shown;
        }
        b.place (MenuBox, x0 + 3, 453, 127, 16, box.pedal).options =
            "(empty)|Distortion|Chorus|Flanger|Phaser|Reverb|Delay|Noise gate|Equalizer|Compressor|Modulator|Tube drive";
        l.extraParams.push_back (box.knobs[4]);
    }
    l.extraParams.push_back ("(unused 12)");
    l.extraParams.push_back ("(unused 38)");
    l.extraParams.push_back ("(unused 44)");
    return l;
}
} // namespace kelv::layouts
