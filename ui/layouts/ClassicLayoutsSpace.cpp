#include "presets/natives/layouts/LayoutBuilder.h"
#include "ui/fxeditor/StateParamTable.h"
#include "ui/layouts/ClassicLayouts.h"
#include "ui/layouts/LayoutCatalogue.h"

#include "fx/EffectKind.h"

#include <string>
#include <vector>

namespace kelv::layouts
{
using enum LayoutControl::Kind;
using enum LayoutControl::Flag;

namespace
{
    /** The state-parameter table's own copy of a name, so that the layout may keep it; "" when
        the table or the name is missing. */
    const char* tableName (EffectKind kind, const std::string& name)
    {
        if (const auto* table = stateparams::table ((int) kind))
            if (const int i = table->find (name.c_str()); i >= 0)
                return table->name (i);
        return "";
    }

    void putOnPage (std::vector<LayoutControl>& controls, size_t from, int page)
    {
        for (size_t i = from; i < controls.size(); ++i)
            controls[i].page = page;
    }
} // namespace

PluginLayout rurodiRevora2()
{
    PluginLayout l;
    l.title = "Rurodi Revora 2";
    l.width = 538;
    l.height = 166;
    LayoutBuilder b (l);
    b.place (Display, 2, 2, 160, 160, "Room size");
    b.place (Section, 164, 2, 58, 160, nullptr, nullptr, Boxed);
    b.place (OptionList, 176, 20, 44, 28, "Mid/side input");
    b.place (Knob, 178, 60, 30, 46, "High cut", "H.cut");
    b.place (Knob, 178, 111, 30, 46, "Low cut", "L.cut");
    b.place (Section, 224, 2, 102, 160, nullptr, nullptr, Boxed);
    b.place (Knob, 236, 8, 30, 46, "Predelay", "Delay");
    b.place (Toggle, 290, 26, 20, 14, "Tempo predelay");
    b.place (Text, 281, 42, 36, 12, nullptr, "Tempo");
    b.place (Knob, 236, 59, 30, 47, "Room size", "Size");
    b.place (Knob, 282, 59, 30, 47, "Mod depth", "Mod");
    b.place (Knob, 236, 110, 30, 47, "Diffusion", "Diff");
    b.place (Knob, 282, 110, 30, 47, "Mod speed", "Speed");
    b.place (Section, 328, 2, 100, 160, nullptr, nullptr, Boxed);
    b.place (Knob, 340, 8, 30, 46, "Bass mult.", "Bass");
    b.place (Knob, 383, 8, 30, 46, "Decay", "Dec");
    b.place (Knob, 340, 59, 30, 47, "Crossover", "Cross");
    b.place (Knob, 383, 59, 30, 47, "High damping", "Damp");
    b.place (Text, 334, 118, 90, 36, nullptr, "Revora 2", Emphasis);
    b.place (Section, 430, 2, 106, 160, nullptr, nullptr, Boxed);
    b.place (VSlider, 440, 6, 20, 98, "Dry", "Dry");
    b.place (VSlider, 471, 6, 20, 98, "Early ref.", "ER");
    b.place (VSlider, 503, 6, 20, 98, "Wet", "Wet");
    b.place (Knob, 466, 109, 30, 48, "Stereo sep.", "Sep", Bipolar);
    l.controls[0].display = "room";
    l.controls[2].options = "Mid|Side";
    l.controls[2].optionValues = { 0.0f, 1.0f };
    return l;
}

PluginLayout diraRizi()
{
    PluginLayout l;
    l.title = "DiraRizi";
    l.width = 947;
    l.height = 456;
    LayoutBuilder b (l);
    b.place (Section, 8, 14, 116, 200, nullptr, "Input");
    addDiraFader (l.controls, 37, "Input wet gain", "Wet gain");
    b.place (Knob, 76, 49, 34, 65, "Input high cut", "High cut", ValueBox);
    b.place (Knob, 76, 141, 34, 65, "Input low cut", "Low cut", ValueBox);
    b.place (Section, 130, 14, 326, 200, nullptr, "Reverb");
    b.place (Toggle, 430, 16, 22, 12, "Reverb");
    b.place (ValueText, 140, 46, 70, 13, "Decay");
    b.place (Knob, 143, 94, 62, 112, "Decay", "Decay");
    b.place (Knob, 227, 49, 34, 65, "Brightness", "Brightness", ValueBox);
    b.place (Knob, 286, 49, 34, 65, "Size", "Size", ValueBox);
    b.place (Knob, 346, 49, 34, 65, "Diffusion", "Diffusion", ValueBox);
    b.place (Knob, 405, 49, 34, 65, "Character", "Character", ValueBox);
    { auto& c = b.place (Knob, 227, 141, 34, 65, "Pre-delay", "P. delay", ValueBox); c.showIf[0] = { "Pre-delay sync", 0.0f, 0.5f }; }
    { auto& c = b.place (Knob, 227, 141, 34, 65, "Pre-delay (sync)", "P. delay", ValueBox); c.showIf[0] = { "Pre-delay sync", 0.5f, 1.0f }; }
    b.place (Toggle, 262, 194, 11, 11, "Pre-delay sync", "T", Boxed);
    b.place (Knob, 286, 141, 34, 65, "Mod amount", "Mod amp", ValueBox);
    b.place (Knob, 346, 141, 34, 65, "Mod frequency", "Mod freq", ValueBox);
    b.place (OptionList, 397, 130, 56, 54, "Freeze mode");
    b.place (Toggle, 407, 194, 44, 12, "High quality", "HQ");
    b.place (Section, 462, 14, 238, 200, nullptr, "Pitch");
    b.place (OptionSwitch, 530, 16, 120, 14, "Pitch type");
    b.place (Toggle, 672, 16, 22, 12, "Feedback");
    { auto& c = b.place (ValueText, 476, 46, 38, 13, "Feed-forward unpitched"); c.showIf[0] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (VSlider, 483, 62, 24, 145, "Feed-forward unpitched", "Direct amp"); c.showIf[0] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 535, 49, 34, 65, "Feed-forward pitch 1", "Pitch 1", Bipolar | ValueBox); c.showIf[0] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 590, 49, 34, 65, "Feed-forward amount 1", "Amp 1", ValueBox); c.showIf[0] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 647, 49, 34, 65, "Feed-forward delay 1", "Delay 1", ValueBox); c.showIf[0] = { "Feed-forward delay 1 sync", 0.0f, 0.5f }; c.showIf[1] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 535, 141, 34, 65, "Feed-forward pitch 2", "Pitch 2", Bipolar | ValueBox); c.showIf[0] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 590, 141, 34, 65, "Feed-forward amount 2", "Amp 2", ValueBox); c.showIf[0] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 647, 141, 34, 65, "Feed-forward delay 2", "Delay 2", ValueBox); c.showIf[0] = { "Feed-forward delay 2 sync", 0.0f, 0.5f }; c.showIf[1] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 647, 49, 34, 65, "Feed-forward delay 1 (sync)", "Delay 1", ValueBox); c.showIf[0] = { "Feed-forward delay 1 sync", 0.5f, 1.0f }; c.showIf[1] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 647, 141, 34, 65, "Feed-forward delay 2 (sync)", "Delay 2", ValueBox); c.showIf[0] = { "Feed-forward delay 2 sync", 0.5f, 1.0f }; c.showIf[1] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Toggle, 683, 102, 11, 11, "Feed-forward delay 1 sync", "T", Boxed); c.showIf[0] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Toggle, 683, 194, 11, 11, "Feed-forward delay 2 sync", "T", Boxed); c.showIf[0] = { "Pitch type", 0.5f, 1.0f }; }
    { auto& c = b.place (Knob, 479, 49, 34, 65, "Feedback high cut", "High cut", ValueBox); c.showIf[0] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (Knob, 479, 141, 34, 65, "Feedback low cut", "Low cut", ValueBox); c.showIf[0] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (ValueText, 534, 46, 38, 13, "Feedback pitch"); c.showIf[0] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (VSlider, 541, 62, 24, 145, "Feedback pitch", "Pitch shift", Bipolar); c.showIf[0] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (ValueText, 589, 46, 38, 13, "Feedback gain"); c.showIf[0] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (VSlider, 596, 62, 24, 145, "Feedback gain", "Gain"); c.showIf[0] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (Knob, 648, 49, 34, 65, "Feedback delay", "Delay", ValueBox); c.showIf[0] = { "Feedback delay sync", 0.0f, 0.5f }; c.showIf[1] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (Knob, 648, 49, 34, 65, "Feedback delay (sync)", "Delay", ValueBox); c.showIf[0] = { "Feedback delay sync", 0.5f, 1.0f }; c.showIf[1] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (Toggle, 683, 102, 11, 11, "Feedback delay sync", "T", Boxed); c.showIf[0] = { "Pitch type", 0.0f, 0.5f }; }
    { auto& c = b.place (Knob, 648, 141, 34, 65, "Feedback reverb mix", "Reverb mix", ValueBox); c.showIf[0] = { "Pitch type", 0.0f, 0.5f }; }
    b.place (Section, 706, 14, 234, 200, nullptr, "Output");
    addDiraFader (l.controls, 736, "Dry level", "Dry");
    addDiraFader (l.controls, 791, "Wet level", "Wet");
    b.place (Toggle, 802, 194, 11, 11, "Limiter", "L", Boxed);
    b.place (Knob, 830, 49, 34, 65, "Peak frequency", "Peak freq", ValueBox);
    b.place (Knob, 890, 49, 34, 65, "Peak gain", "Peak gain", Bipolar | ValueBox);
    b.place (Knob, 830, 141, 34, 65, "Peak Q", "Peak Q", ValueBox);
    b.place (Knob, 890, 141, 34, 65, "Stereo width", "Width", ValueBox);
    b.place (Section, 8, 236, 932, 216, nullptr, "Envelope");
    b.place (OptionList, 16, 278, 48, 54, "Envelope mode");
    b.place (Knob, 76, 276, 34, 65, "Envelope threshold", "Threshold", ValueBox);
    b.place (Knob, 133, 276, 34, 65, "Envelope scale", "Scale", Bipolar | ValueBox);
    b.place (Knob, 190, 276, 34, 65, "Envelope low cut", "Low cut", ValueBox);
    b.place (Knob, 247, 276, 34, 65, "Envelope offset", "Offset", Bipolar | ValueBox);
    b.place (Stepper, 20, 380, 32, 34, "Envelope sidechain", "Sidechain");
    b.place (Knob, 76, 366, 34, 65, "Envelope attack", "Attack", ValueBox);
    b.place (Knob, 133, 366, 34, 65, "Envelope decay", "Decay", ValueBox);
    b.place (Knob, 190, 366, 34, 65, "Envelope smoothing", "Smooth", ValueBox);
    b.place (Display, 298, 262, 636, 184, "Decay");
    l.controls[18].options = "Normal|Freeze|Sustain";
    l.controls[21].options = "Feedback|Feedforward";
    l.controls[56].options = "Off|Wet|Decay";
    l.controls[65].display = "envelope";
    putOnPage (l.controls, 0, 0);
    l.pages = { "DiraRizi", "Space" };
    b.place (OptionSwitch, 380, 0, 188, 13, "Space engine", nullptr, PageSelect).options = "DiraRizi|Space";
    const size_t spacePage = l.controls.size();
    b.place (Section, 8, 18, 932, 230, nullptr, "Reverb");
    b.place (OptionSwitch, 413, 40, 120, 16, "Space style").options = "Modern|Vintage|Plate";
    addDiraSpaceKnob (l.controls, 70, 120, "Space pre-delay", "P. delay", 0);
    addDiraSpaceKnob (l.controls, 160, 120, "Space character", "Character", 0);
    addDiraSpaceKnob (l.controls, 250, 120, "Thickness", "Thickness", Bipolar);
    addDiraSpaceKnob (l.controls, 340, 120, "Distance", "Distance", 0);
    b.place (ValueText, 433, 66, 80, 13, "Space");
    b.place (Knob, 431, 98, 84, 104, "Space", "Space");
    addDiraSpaceKnob (l.controls, 473, 212, "Decay rate", "Decay rate", 0);
    addDiraSpaceKnob (l.controls, 606, 120, "Space brightness", "Brightness", Bipolar);
    addDiraSpaceKnob (l.controls, 696, 120, "Space width", "Width", 0);
    addDiraSpaceKnob (l.controls, 786, 120, "Space mix", "Mix", 0);
    b.place (Section, 8, 256, 932, 196, nullptr, "Decay EQ");
    addDiraSpaceKnob (l.controls, 120, 350, "Low decay", "Low decay", Bipolar);
    addDiraSpaceKnob (l.controls, 220, 350, "Low decay freq.", "Low freq", 0);
    addDiraSpaceKnob (l.controls, 727, 350, "High decay", "High decay", Bipolar);
    addDiraSpaceKnob (l.controls, 827, 350, "High decay freq.", "High freq", 0);
    putOnPage (l.controls, spacePage, 1);
    return l;
}

PluginLayout rurodiDelay2()
{
    PluginLayout l;
    l.title = "Rurodi Delay 2";
    l.width = 404;
    l.height = 102;
    LayoutBuilder b (l);
    b.place (Section, 2, 2, 99, 74, nullptr, "Input");
    b.place (Knob, 11.5, 28.5, 33, 45.5, "Input pan", "Pan", Bipolar);
    b.place (Knob, 56.5, 28.5, 33, 45.5, "Input volume", "Vol");
    b.place (Section, 103, 2, 148, 74, nullptr, "Feedback");
    b.place (OptionList, 109, 24, 52, 46, "Mode");
    b.place (Knob, 166.5, 28.5, 33, 45.5, "Feedback", "Vol");
    b.place (Knob, 206.5, 28.5, 33, 45.5, "Cutoff", "Cut");
    b.place (Section, 253, 2, 97, 74, nullptr, "Time");
    b.place (Knob, 262.5, 28.5, 33, 45.5, "Time", "Time");
    b.place (Knob, 308.5, 28.5, 33, 45.5, "Stereo offset", "Ofs", Bipolar);
    b.place (Section, 352, 2, 50, 74, nullptr, "Dry");
    b.place (Knob, 361.5, 28.5, 33, 45.5, "Dry", "Vol");
    b.place (Text, 104, 78, 296, 22, nullptr, "Rurodi Delay 2", Emphasis);
    l.controls[4].options = "Normal|Invert|P.pong";
    return l;
}

PluginLayout rurodiRevora()
{
    PluginLayout l;
    l.title = "Rurodi Revora";
    l.width = 336;
    l.height = 255;
    addKnobCell (l.controls, 0, 0, "Low cut", "Lowcut", 0, 0);
    addKnobCell (l.controls, 1, 0, "High cut", "Highcut", 0, 0);
    addKnobCell (l.controls, 0, 1, "Predelay", "Predelay", 0, 0);
    addKnobCell (l.controls, 1, 1, "Room size", "Room size", 0, 0);
    addKnobCell (l.controls, 0, 2, "Diffusion", "Diffusion", 0, 0);
    addKnobCell (l.controls, 1, 2, "Color", "Color", 0, 0);
    addKnobCell (l.controls, 0, 3, "Decay", "Decay", 0, 0);
    addKnobCell (l.controls, 1, 3, "High damping", "High damping", 0, 0);
    addKnobCell (l.controls, 0, 4, "Dry", "Dry", 0, 0);
    addKnobCell (l.controls, 1, 4, "Wet", "Reverb", 0, 0);
    return l;
}

PluginLayout rurodiZangor()
{
    static constexpr const char* params[7] = { "Depth", "Speed", "Delay", "Spread", "Cross", "Dry", "Wet" };
    static constexpr const char* captions[7] = { "Depth", "Spd", "Del", "Sprd", "Cross", "Dry", "Wet" };
    PluginLayout l;
    l.title = "Rurodi Zangor";
    l.width = 366;
    l.height = 176;
    LayoutBuilder b (l);
    { auto& c = b.place (VSlider, 8, 75, 31, 76, "Order", nullptr, NoCaption); c.steps = 8; }
    b.place (Text, 2, 158, 44, 16, nullptr, "Ord");
    for (int i = 0; i < 7; ++i)
    {
        const float x0 = 46.0f * (float) i + 43.0f;
        b.place (Section, x0, 9, 40, 142, nullptr, nullptr, Boxed);
        b.place (VSlider, x0 + 6, 14, 28, 132, params[i], nullptr, NoCaption);
        b.place (Text, x0 - 4, 158, 48, 16, nullptr, captions[i]);
    }
    return l;
}

PluginLayout rurodiSoftClipper()
{
    PluginLayout l;
    l.title = "Rurodi Soft Clipper";
    l.width = 274;
    l.height = 133;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 116, 133, nullptr, nullptr, Boxed);
    b.place (Knob, 19, 37, 36, 57, "Threshold", "Thres");
    b.place (Knob, 71, 37, 36, 57, "Post", "Post");
    b.place (Text, 6, 102, 104, 24, nullptr, "Soft clipper", Boxed);
    { auto& c = b.place (Display, 118, 3, 24, 127); c.display = "meter"; }
    { auto& c = b.place (Display, 144, 3, 130, 127, "Threshold"); c.display = "softclip"; }
    return l;
}

PluginLayout rurodiVocoder()
{
    PluginLayout l;
    l.title = "Rurodi Vocoder";
    l.width = 416;
    l.height = 306;
    l.optionToggles = { "Side inputs" };
    LayoutBuilder b (l);
    b.place (Section, 12, 6, 201, 143, nullptr, "Freq");
    b.place (VSlider, 22, 30, 20, 100, "Formant", nullptr, Bipolar | NoCaption);
    b.place (Text, 8, 132, 48, 12, nullptr, "Form");
    b.place (Knob, 67, 34, 32, 51, "Min freq.", "Min");
    b.place (Knob, 116, 34, 32, 51, "Max freq.", "Max");
    b.place (Knob, 165, 34, 32, 51, "Scale", "Scale", Bipolar);
    b.place (Knob, 67, 93, 32, 51, "Width", "BW");
    b.place (Toggle, 172, 97, 20, 12, "Invert");
    b.place (Text, 157, 113, 48, 12, nullptr, "Invert");
    b.place (Section, 219, 6, 62, 143, nullptr, "Env");
    b.place (Knob, 234, 34, 32, 51, "Attack", "Att");
    b.place (Knob, 234, 93, 32, 51, "Release", "Rel");
    b.place (Section, 287, 6, 116, 143, nullptr, "Mix");
    b.place (Toggle, 306, 18, 16, 13, "Swap L/R", "L", Boxed);
    b.place (Toggle, 338, 18, 16, 13, "Swap L/R", "R", Boxed);
    b.place (OptionSwitch, 298, 34, 96, 9, "Listen");
    b.place (VSlider, 303, 48, 20, 82, "Modulator", nullptr, NoCaption);
    b.place (VSlider, 335, 48, 20, 82, "Carrier", nullptr, NoCaption);
    b.place (VSlider, 368, 48, 20, 82, "Wet", nullptr, NoCaption);
    b.place (Text, 295, 133, 36, 12, nullptr, "Mod");
    b.place (Text, 327, 133, 36, 12, nullptr, "Car");
    b.place (Text, 360, 133, 36, 12, nullptr, "Wet");
    b.place (Section, 13, 160, 388, 132, nullptr, nullptr, Boxed | Highlight);
    b.place (Text, 18, 163, 200, 18, nullptr, "Rurodi Vocoder", Emphasis | AlignLeft);
    b.place (Toggle, 345, 165, 50, 15, "Hold", "Hold", Boxed);
    { auto& c = b.place (Display, 18, 183, 378, 86, "Bands"); c.display = "vocbands"; }
    b.place (Text, 17, 273, 54, 14, nullptr, "Bands", AlignLeft);
    b.place (OptionSwitch, 76, 273, 154, 14, "Bands");
    b.place (Text, 285, 273, 54, 14, nullptr, "Filter");
    b.place (OptionSwitch, 343, 273, 53, 14, "Order");
    l.controls[15].options = "Modulator|Carrier|Mix";
    l.controls[27].options = "4|8|16|32|64|128";
    l.controls[29].options = "1|2|3";
    return l;
}

PluginLayout frequencySplitter()
{
    PluginLayout l;
    l.title = "Frequency Splitter";
    l.width = 776;
    l.height = 340;
    l.optionToggles = { "Low solo", "Mid solo", "High solo", "Low send solo", "Mid send solo", "High send solo" };
    LayoutBuilder b (l);
    { auto& c = b.place (Display, 10, 6, 755, 214); c.display = "fsplit"; }
    b.place (Section, 10, 223, 282, 80, nullptr, nullptr, Boxed);
    { auto& c = b.place (Stepper, 19, 243, 48, 19, "Low/mid slope"); c.steps = 7; }
    b.place (Text, 19, 267, 48, 12, nullptr, "Slope");
    b.place (Knob, 77, 230, 40, 61, "Low/mid freq.", "Freq");
    b.place (Toggle, 136, 245, 30, 13, "3 bands", "3", Boxed);
    b.place (Text, 127, 263, 48, 12, nullptr, "Bands");
    b.place (Knob, 182, 230, 40, 61, "Mid/high freq.", "Freq");
    { auto& c = b.place (Stepper, 237, 243, 48, 19, "Mid/high slope"); c.steps = 7; }
    b.place (Text, 237, 267, 48, 12, nullptr, "Slope");
    b.place (Text, 14, 289, 100, 12, nullptr, "Crossover", Emphasis | AlignLeft);
    b.place (Section, 295, 223, 190, 80, nullptr, nullptr, Boxed);
    { auto& c = b.place (Knob, 321, 232, 32, 32, "Low level", nullptr, NoCaption); c.colour = 0; }
    b.place (Toggle, 312, 268, 20, 11, "Low mute", nullptr, Inverted);
    b.place (Text, 331, 268, 30, 11, nullptr, "Low", AlignLeft);
    { auto& c = b.place (Knob, 380, 232, 32, 32, "Mid level", nullptr, NoCaption); c.colour = 1; }
    b.place (Toggle, 371, 268, 20, 11, "Mid mute", nullptr, Inverted);
    b.place (Text, 390, 268, 30, 11, nullptr, "Mid", AlignLeft);
    { auto& c = b.place (Knob, 439, 232, 32, 32, "High level", nullptr, NoCaption); c.colour = 2; }
    b.place (Toggle, 430, 268, 20, 11, "High mute", nullptr, Inverted);
    b.place (Text, 449, 268, 30, 11, nullptr, "High", AlignLeft);
    b.place (Text, 299, 289, 100, 12, nullptr, "Main out", Emphasis | AlignLeft);
    b.place (Section, 490, 223, 275, 80, nullptr, nullptr, Boxed);
    b.place (Toggle, 497, 241, 38, 18, "Out: low", "Out", Boxed);
    { auto& c = b.place (Knob, 546, 232, 32, 32, "Low send", nullptr, NoCaption); c.colour = 0; }
    b.place (Toggle, 537, 268, 20, 11, "Low send mute", nullptr, Inverted);
    b.place (Text, 556, 268, 30, 11, nullptr, "Low", AlignLeft);
    b.place (Toggle, 587, 241, 38, 18, "Out: mid", "Out", Boxed);
    { auto& c = b.place (Knob, 636, 232, 32, 32, "Mid send", nullptr, NoCaption); c.colour = 1; }
    b.place (Toggle, 627, 268, 20, 11, "Mid send mute", nullptr, Inverted);
    b.place (Text, 646, 268, 30, 11, nullptr, "Mid", AlignLeft);
    b.place (Toggle, 677, 241, 38, 18, "Out: high", "Out", Boxed);
    { auto& c = b.place (Knob, 726, 232, 32, 32, "High send", nullptr, NoCaption); c.colour = 2; }
    b.place (Toggle, 717, 268, 20, 11, "High send mute", nullptr, Inverted);
    b.place (Text, 736, 268, 30, 11, nullptr, "High", AlignLeft);
    b.place (Text, 494, 289, 100, 12, nullptr, "Sends", Emphasis | AlignLeft);
    b.place (Toggle, 12, 313, 100, 16, "FFT mode", "Linear phase");
    b.place (Text, 114, 313, 46, 16, nullptr, "Precision");
    b.place (MenuBox, 162, 313, 62, 16, "FFT quality");
    b.place (Text, 229, 313, 40, 16, nullptr, "Speed");
    b.place (HSlider, 272, 313, 70, 16, "FFT fade", nullptr, NoCaption);
    b.place (Text, 560, 306, 200, 28, nullptr, "Frequency Splitter", Emphasis);
    l.controls[38].options = "Lowest|Low|Medium|High|Higher|Highest";
    l.controls[38].optionValues = { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };
    return l;
}

PluginLayout rurodiDelayBank()
{
    constexpr auto kind = EffectKind::rurodiDelayBank;
    const auto bandName = [] (int bank, const char* text) { return tableName (kind, stateparams::bandParamName (bank, text)); };
    static constexpr const char* filterTypes = "Off|Low pass|Band pass|Notch|High pass|Low shelf|Peaking|High shelf";
    const std::vector<float> sevenths { 0.0f, 0.14285715f, 0.2857143f, 0.42857143f, 0.5714286f, 0.71428573f, 0.85714287f, 1.0f };

    PluginLayout l;
    l.title = "Rurodi Delay Bank";
    l.width = 583;
    l.height = 278;
    l.pages = { "1", "2", "3", "4", "5", "6", "7", "8" };
    LayoutBuilder b (l);
    b.place (Section, 6, 4, 571, 58, nullptr, nullptr, Boxed);
    for (int bank = 0; bank < 8; ++bank)
        b.place (Toggle, 17.0f + 28.0f * (float) bank, 16, 13, 10, bandName (bank, "On"), nullptr, Boxed);
    b.place (OptionSwitch, 10, 33, 222, 26, nullptr, nullptr, PageSelect).options = "1|2|3|4|5|6|7|8";
    auto& oversample = b.place (MenuBox, 322, 31, 70, 16, tableName (kind, "Oversample"));
    oversample.options = "Off|2x|4x";
    oversample.optionValues = { 0.0f, 0.5f, 1.0f };
    b.place (Text, 322, 47, 70, 11, nullptr, "Oversample");
    struct GlobalKnob
    {
        float x;
        const char *param, *label;
    };
    for (const auto& k : { GlobalKnob { 418, "Dry", "Dry" }, GlobalKnob { 463, "Output", "Wet" }, GlobalKnob { 507, "Input", "In" },
                           GlobalKnob { 552, "Feedback", "FB" } })
    {
        b.place (Knob, k.x - 14, 27, 28, 28, k.param, nullptr, NoCaption);
        b.place (Text, k.x - 24, 7, 48, 12, nullptr, k.label);
    }

    for (int bank = 0; bank < 8; ++bank)
    {
        const size_t first = l.controls.size();
        const auto knob = [&] (float x, float y, const char* text, const char* label, std::uint16_t flags) {
            b.place (Knob, x - 15, y - 15, 30, 50, bandName (bank, text), label, flags);
        };
        const auto slider = [&] (float x, const char* text, const char* label, std::uint16_t flags) {
            b.place (VSlider, x - 10, 140, 20, 108, bandName (bank, text), nullptr, (std::uint16_t) (flags | NoCaption));
            b.place (Text, x - 18, 255, 36, 12, nullptr, label);
        };
        const auto filter = [&] (float x, const char* type, const char* order) {
            auto& menu = b.place (MenuBox, x, 98, 46, 16, bandName (bank, type));
            menu.options = filterTypes;
            menu.optionValues = sevenths;
            b.place (OptionSwitch, x + 49, 98, 45, 16, bandName (bank, order)).options = "1|2|3";
        };
        b.place (Section, 10, 68, 56, 205, nullptr, "In");
        knob (37, 175, "Input pan", "Pan", Bipolar);
        knob (37, 233, "Input volume", "Vol", Bipolar);
        b.place (Section, 70, 68, 107, 205, nullptr, "Filter");
        filter (76, "Filter 1 type", "Filter 1 order");
        b.place (Toggle, 90, 172, 16, 10, bandName (bank, "Filter 1 post"), nullptr, Boxed);
        b.place (Text, 74, 199, 46, 12, nullptr, "Post");
        knob (145, 175, "Filter 1 gain", "Gain", Bipolar);
        knob (97, 233, "Filter 1 cutoff", "Cut", 0);
        knob (149, 233, "Filter 1 resonance", "Res", 0);
        b.place (Section, 181, 68, 149, 205, nullptr, "Feedback");
        b.place (Toggle, 188, 88, 14, 13, bandName (bank, "Tap"), "|", Boxed);
        b.place (Toggle, 188, 107, 14, 13, bandName (bank, "Sync"), "T", Boxed);
        auto& mode = b.place (OptionList, 210, 88, 116, 32, bandName (bank, "Mode"));
        mode.columns = 2;
        mode.options = "Off|Norm|Inv|P.pong";
        mode.optionValues = { 0.0f, 0.33333334f, 0.6666667f, 1.0f };
        slider (194, "Time", "Time", 0);
        slider (228, "Stereo offset", "Ofs", Bipolar);
        slider (263, "Feedback cross", "Sep", Bipolar);
        knob (303, 175, "Feedback pan", "Pan", Bipolar);
        knob (303, 233, "Feedback level", "Vol", Bipolar);
        b.place (Section, 335, 68, 107, 205, nullptr, "FB filter");
        filter (341, "Filter 2 type", "Filter 2 order");
        knob (408, 175, "Filter 2 gain", "Gain", Bipolar);
        knob (362, 233, "Filter 2 cutoff", "Cut", 0);
        knob (413, 233, "Filter 2 resonance", "Res", 0);
        b.place (Section, 446, 68, 65, 205, nullptr, "Grain");
        slider (462, "Steps", "Div", 0);
        slider (495, "Shape", "Sh", Bipolar);
        b.place (Section, 516, 68, 56, 205, nullptr, "Out");
        if (bank < 7)
            knob (543, 116, "Send to next", "Next", Bipolar);
        knob (543, 175, "Output pan", "Pan", Bipolar);
        knob (543, 233, "Output volume", "Vol", Bipolar);
        putOnPage (l.controls, first, bank);
    }
    l.extraParams = { tableName (kind, "Solo"), bandName (7, "Unused") };
    return l;
}

PluginLayout rozo()
{
    PluginLayout l;
    l.title = "ROZO";
    l.width = 572;
    l.height = 245;
    LayoutBuilder b (l);
    b.place (Section, 12, 10, 388, 220, nullptr, nullptr, Boxed | Highlight);
    b.place (Text, 19, 13, 150, 22, nullptr, "Graphic EQ", Emphasis | AlignLeft);
    { auto& c = b.place (Display, 19, 40, 371, 160); c.display = "rozobars"; }
    b.place (Text, 19, 208, 36, 15, nullptr, "Bank", Boxed);
    { auto& c = b.place (OptionSwitch, 58, 208, 164, 15, nullptr, nullptr, PageSelect); c.steps = 3; c.options = "M|1|2|3|4|5|6|7|8"; }
    { auto& c = b.place (OptionSwitch, 267, 208, 123, 15, nullptr, nullptr, PageSelect); c.steps = 1; c.options = "Vol|Pan|Send"; }
    b.place (Section, 407, 5, 155, 130, nullptr, "Morph");
    b.place (Knob, 411, 30, 30, 47, "Band shift", "Shift", Bipolar);
    b.place (Knob, 468, 30, 30, 47, "Band mix", "Mix", Bipolar);
    b.place (Knob, 527, 30, 30, 47, "Morph", "Morph");
    b.place (Knob, 442, 85, 30, 47, "Smoothness", "Smooth");
    b.place (Knob, 500, 85, 30, 47, "Volume", "Vol");
    b.place (Section, 407, 138, 155, 105, nullptr, "Setup");
    b.place (Toggle, 410, 160, 100, 12, "Send only", "Send only");
    b.place (Toggle, 410, 205, 100, 12, "Add mode", "Add mode");
    b.place (Toggle, 410, 224, 100, 12, "Oversample", "Oversample");
    b.place (Knob, 525, 186, 28, 49, "Bandwidth", "BW");
    if (const auto* table = stateparams::table ((int) EffectKind::rozo))
        for (int i = 0; i < table->size(); ++i)
            l.extraParams.push_back (table->name (i));
    return l;
}

PluginLayout multibandDelay()
{
    constexpr auto kind = EffectKind::multibandDelay;
    PluginLayout l;
    l.title = "Multiband Delay";
    l.width = 568;
    l.height = 292;
    LayoutBuilder b (l);
    { auto& c = b.place (Display, 11, 8, 544, 180); c.display = "mbdbars"; }
    { auto& c = b.place (OptionSwitch, 93, 195, 143, 15, "Target"); c.options = "Delay|Vol|Pan"; }
    b.place (Text, 245, 195, 35, 15, nullptr, "Bank");
    { auto& c = b.place (OptionSwitch, 282, 195, 134, 15, "Bank"); c.options = "1|2|3|4|5|6|7|8"; }
    b.place (Text, 432, 192, 123, 20, nullptr, "Multiband Delay", Emphasis);
    { auto& c = b.place (OptionList, 11, 226, 80, 44, "Filter mode"); c.options = "Gentle|Steep|Linear phase"; }
    b.place (Section, 92, 222, 143, 50, nullptr, nullptr, Boxed | Highlight);
    b.place (Knob, 102, 231, 32, 32, "Delay scale", nullptr, Bipolar | NoCaption);
    b.place (Toggle, 145, 230, 40, 11, "Delay x0.1", "x 0.1");
    b.place (Toggle, 145, 254, 16, 14, "Harmonic scale", "H", Boxed);
    b.place (Toggle, 167, 254, 16, 14, "Weighting", "W", Boxed);
    b.place (Knob, 193, 231, 32, 32, "Feedback", nullptr, NoCaption);
    b.place (Text, 94, 275, 48, 12, nullptr, "Scale");
    b.place (Text, 182, 275, 54, 12, nullptr, "Feedback");
    b.place (Section, 241, 222, 116, 50, nullptr, nullptr, Boxed | Highlight);
    b.place (Knob, 251, 231, 32, 32, "Smoothing", nullptr, NoCaption);
    b.place (Toggle, 290, 230, 66, 11, "Keep pitch", "Keep pitch");
    b.place (Text, 241, 275, 116, 12, nullptr, "Smoothing time");
    b.place (Section, 363, 222, 50, 50, nullptr, nullptr, Boxed | Highlight);
    b.place (Knob, 372, 231, 32, 32, "Morph", nullptr, NoCaption);
    b.place (Text, 363, 275, 50, 12, nullptr, "Morph");
    b.place (Section, 420, 222, 90, 50, nullptr, nullptr, Boxed | Highlight);
    { auto& c = b.place (OptionList, 424, 226, 42, 44, "Saturation"); c.options = "Comp|Sat|Clip"; }
    b.place (Knob, 474, 233, 28, 28, "High pass", nullptr, NoCaption);
    b.place (Text, 420, 275, 46, 12, nullptr, "Wet");
    b.place (Text, 470, 275, 36, 12, nullptr, "HP");
    b.place (Knob, 519, 230, 34, 34, "Mix", nullptr, Bipolar | NoCaption);
    b.place (Text, 514, 275, 44, 12, nullptr, "Mix");
    l.controls[1].param = tableName (kind, "Target");
    l.controls[3].param = tableName (kind, "Bank");
    for (int i = 0; i < 384; ++i)
        if (const auto* table = stateparams::table ((int) kind))
            l.extraParams.push_back (table->name (i));
    return l;
}

PluginLayout rurodiConvolver()
{
    constexpr auto kind = EffectKind::convolver;
    PluginLayout l;
    l.title = "Rurodi Convolver";
    l.width = 722;
    l.height = 300;
    LayoutBuilder b (l);
    b.place (Section, 2, 2, 718, 96, nullptr, nullptr, Boxed);
    b.place (Knob, 21, 12, 40, 62, "Dry", "Dry");
    b.place (Knob, 98, 22, 28, 52, "Input separation", "In", Bipolar);
    b.place (Knob, 142, 12, 40, 62, "Wet", "Wet");
    b.place (Knob, 197, 22, 28, 52, "Wet separation", "Wet", Bipolar);
    b.place (Knob, 261, 12, 40, 62, "Predelay", "Delay");
    b.place (Knob, 320, 12, 40, 62, "Self-conv", "Self-conv");
    b.place (Knob, 377, 12, 40, 62, "Stretch", "Stretch", Bipolar);
    b.place (Knob, 436, 12, 40, 62, "EQ", "EQ");
    b.place (Toggle, 622, 8, 90, 12, "Normalize", "Normalize");
    b.place (Text, 560, 28, 150, 40, nullptr, "Rurodi Convolver", Emphasis);
    { auto& c = b.place (Display, 5, 104, 712, 20); c.display = "irinfo"; }
    { auto& c = b.place (Display, 5, 128, 712, 168); c.display = "irwave"; }
    for (size_t i = 5; i <= 9; ++i)
        l.controls[i].param = tableName (kind, l.controls[i].param);
    return l;
}

namespace
{
    void addWithCondition (std::vector<LayoutControl>& controls, LayoutControl control, LayoutCondition condition)
    {
        auto& s = control.showIf;
        (s[0].param == nullptr ? s[0] : s[1].param != nullptr ? s[2] : s[1]) = condition;
        controls.push_back (std::move (control));
    }
} // namespace

void addVoiceControl (std::vector<LayoutControl>& controls, LayoutControl control)
{
    addWithCondition (controls, std::move (control), { "Granular", 0.0f, 0.5f });
}

void addMusicControl (std::vector<LayoutControl>& controls, LayoutControl control)
{
    addWithCondition (controls, std::move (control), { "Granular", 0.5f, 1.0f });
}

void addSliderStrip (std::vector<LayoutControl>& controls, float x, const char* param, const char* label, std::uint16_t flags)
{
    LayoutBuilder b (controls);
    b.place (ValueText, x - 21, 17, 42, 18, param, nullptr, Boxed);
    b.place (VSlider, x - 10, 46, 20, 190, param, nullptr, (std::uint16_t) (NoCaption | flags));
    b.place (Text, x - 30, 250, 60, 12, nullptr, label);
}

PluginLayout pitchShifter()
{
    // every row of the panel, then each is appended with its mode condition
    std::vector<LayoutControl> rows;
    {
        LayoutBuilder b (rows);
        { auto& c = b.place (OptionSwitch, 8, 8, 30, 264, "Granular"); c.options = "Voice|Music"; }
        b.place (Section, 40, 5, 260, 270, nullptr, nullptr, Boxed);
        { auto& c = b.place (Display, 44, 9, 252, 230, "Formant"); c.display = "xy"; c.param2 = "Pitch"; }
        { auto& c = b.place (Display, 44, 9, 252, 230); c.display = "psgraph"; }
        b.place (Text, 48, 244, 160, 26, nullptr, "Pitch Shifter", Emphasis | AlignLeft);
        b.place (Section, 304, 8, 120, 262, nullptr, nullptr, Boxed);
        b.place (ValueText, 312, 17, 42, 18, "Pitch", nullptr, Boxed);
        b.place (VSlider, 323, 46, 20, 190, "Pitch", nullptr, Bipolar | NoCaption);
        b.place (Text, 303, 250, 60, 12, nullptr, "Pitch");
        b.place (ValueText, 370, 17, 42, 18, "Formant", nullptr, Boxed);
        b.place (VSlider, 381, 46, 20, 190, "Formant", nullptr, Bipolar | NoCaption);
        b.place (Text, 361, 250, 60, 12, nullptr, "Formant");
        b.place (ValueText, 370, 17, 42, 18, "Duration", nullptr, Boxed);
        b.place (VSlider, 381, 46, 20, 190, "Duration", nullptr, NoCaption);
        b.place (Text, 361, 250, 60, 12, nullptr, "Duration");
        b.place (Section, 427, 8, 119, 262, nullptr, nullptr, Boxed);
        b.place (ValueText, 465, 17, 42, 18, "Formant correction", nullptr, Boxed);
        b.place (Knob, 464, 53, 44, 70, "Formant correction", "Formant correction");
        { auto& c = b.place (MenuBox, 447, 156, 80, 16, "Pitch mode"); c.options = "Relative|C4|C5|C6"; }
        { auto& c = b.place (MenuBox, 447, 189, 80, 16, "Accurate detector"); c.options = "Fast|Accurate"; }
        { auto& c = b.place (MenuBox, 447, 222, 80, 16, "Channel"); c.options = "Left|Right|Left + right"; }
        b.place (Text, 432, 250, 110, 12, nullptr, "Pitch analysis");
        b.place (ValueText, 465, 17, 42, 18, "Density", nullptr, Boxed);
        b.place (Knob, 464, 53, 44, 70, "Density", "Density");
        b.place (ValueText, 436, 171, 42, 18, "Jitter", nullptr, Boxed);
        b.place (Knob, 443, 204, 28, 57, "Jitter", "Jitter");
        b.place (ValueText, 494, 171, 42, 18, "Random", nullptr, Boxed);
        b.place (Knob, 501, 204, 28, 57, "Random", "Rand");
        b.place (Section, 549, 8, 123, 262, nullptr, nullptr, Boxed);
        b.place (ValueText, 558, 17, 46, 18, "Delay", nullptr, Boxed);
        b.place (VSlider, 570, 46, 20, 106, "Delay", nullptr, NoCaption);
        b.place (ValueText, 617, 17, 42, 18, "Feedback", nullptr, Boxed);
        b.place (VSlider, 628, 46, 20, 106, "Feedback", nullptr, NoCaption);
        b.place (Text, 556, 160, 36, 12, nullptr, "Delay");
        b.place (Toggle, 594, 160, 12, 12, "Tempo sync", "T", Boxed);
        b.place (Text, 609, 160, 58, 12, nullptr, "Feedback");
        { auto& c = b.place (OptionList, 588, 180, 70, 60, "Delay mode"); c.options = "Off|Post|Pre|No shift"; }
        b.place (Text, 556, 250, 110, 12, nullptr, "Delay mode");
        b.place (Section, 675, 8, 63, 262, nullptr, nullptr, Boxed);
        b.place (ValueText, 685, 17, 42, 18, "Mix", nullptr, Boxed);
        b.place (VSlider, 696, 46, 20, 190, "Mix", nullptr, NoCaption);
        b.place (Text, 676, 250, 60, 12, nullptr, "Mix");
    }
    rows[18].optionValues = { 0.0f, 0.33333334f, 0.6666667f, 1.0f };
    rows[36].optionValues = { 0.0f, 0.33333334f, 0.6666667f, 1.0f };

    PluginLayout l;
    l.title = "Pitch Shifter";
    l.width = 744;
    l.height = 280;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (i == 6 || i == 39)
        {
            addSliderStrip (l.controls, i == 6 ? 333.0f : 706.0f, rows[i].param, rows[i].param, i == 6 ? Bipolar : 0);
            i += 2;
        }
        else if (i == 2 || (i >= 9 && i <= 11) || (i >= 16 && i <= 21))
            addVoiceControl (l.controls, std::move (rows[i]));
        else if (i == 3 || (i >= 12 && i <= 14) || (i >= 22 && i <= 27))
            addMusicControl (l.controls, std::move (rows[i]));
        else
            l.controls.push_back (std::move (rows[i]));
    }
    return l;
}
} // namespace kelv::layouts
