#include "presets/natives/layouts/LayoutBuilder.h"
#include "ui/layouts/ClassicLayouts.h"
#include "ui/layouts/LayoutCatalogue.h"

namespace kelv::layouts
{
using enum LayoutControl::Kind;
using enum LayoutControl::Flag;

namespace
{
    struct KnobCellEntry
    {
        const char* param;
        const char* label;
        int steps;
    };

    /** Three knob cells a row, row by row. */
    PluginLayout knobCellGrid (const char* title, int width, int height, std::initializer_list<KnobCellEntry> cells)
    {
        PluginLayout l;
        l.title = title;
        l.width = width;
        l.height = height;
        unsigned i = 0;
        for (const auto& cell : cells)
        {
            addKnobCell (l.controls, i % 3, i / 3, cell.param, cell.label, 0, cell.steps);
            ++i;
        }
        return l;
    }
} // namespace

PluginLayout rurodiChorus()
{
    return knobCellGrid ("Rurodi Chorus", 501, 205,
                         { { "Delay", "Delay", 0 },
                           { "Depth", "Depth", 0 },
                           { "Stereo", "Stereo", 0 },
                           { "LFO 1 freq", "LFO 1 freq", 0 },
                           { "LFO 2 freq", "LFO 2 freq", 0 },
                           { "LFO 3 freq", "LFO 3 freq", 0 },
                           { "LFO 1 wave", "LFO 1 wave", 0 },
                           { "LFO 2 wave", "LFO 2 wave", 0 },
                           { "LFO 3 wave", "LFO 3 wave", 0 },
                           { "Cross type", "Cross type", 0 },
                           { "Cross cutoff", "Cross cutoff", 0 },
                           { "Wet only", "Wet only", 0 } });
}

PluginLayout rurodiFlanger()
{
    return knobCellGrid ("Rurodi Flanger", 501, 205,
                         { { "Delay", "Delay", 0 },
                           { "Depth", "Depth", 0 },
                           { "Rate", "Rate", 0 },
                           { "Phase", "Phase", 0 },
                           { "Damp", "Damp", 0 },
                           { "Shape", "Shape", 0 },
                           { "Feed", "Feed", 0 },
                           { "Invert feed", "Inv feedback", 1 },
                           { "Invert wet", "Inv wet", 1 },
                           { "Dry", "Dry", 0 },
                           { "Wet", "Wet", 0 },
                           { "Cross", "Cross", 0 } });
}

PluginLayout rurodiPhaser()
{
    return knobCellGrid ("Rurodi Phaser", 501, 155,
                         { { "Sweep freq.", "Sweep freq.", 0 },
                           { "Min depth", "Min depth", 0 },
                           { "Max depth", "Max depth", 0 },
                           { "Freq. range", "Freq. range", 1 },
                           { "Stereo", "Stereo", 0 },
                           { "Stages", "Nr. stages", 22 },
                           { "Feedback", "Feedback", 0 },
                           { "Dry-wet", "Dry-wet", 0 },
                           { "Out gain", "Out gain", 0 } });
}

PluginLayout rurodiRapidDist()
{
    PluginLayout l;
    l.title = "Rurodi Rapid Dist";
    l.width = 386;
    l.height = 122;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 262, 96, nullptr, nullptr, Boxed);
    b.place (Knob, 14, 22, 40, 59, "Pre amp", "Pre");
    b.place (Knob, 68, 22, 40, 59, "Threshold", "Thresh");
    b.place (OptionList, 122, 30, 30, 26, "Type");
    b.place (Knob, 159, 22, 40, 59, "Mix", "Mix");
    b.place (Knob, 213, 22, 40, 59, "Post gain", "Post");
    b.place (Text, 0, 99, 258, 20, nullptr, "Rapid dist", Emphasis);
    { auto& c = b.place (Display, 264, 0, 122, 122, "Threshold"); c.display = "clip"; }
    l.controls[3].options = "A|B";
    return l;
}

PluginLayout rurodiStereoEnhancer()
{
    PluginLayout l;
    l.title = "Rurodi Stereo Enhancer";
    l.width = 405;
    l.height = 116;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 82, 116, nullptr, nullptr, Boxed);
    b.place (Text, 2, 14, 78, 14, nullptr, "Stereo sep");
    b.place (Knob, 20, 38, 48, 48, "Separation", nullptr, Bipolar | NoCaption);
    b.place (Text, 14, 92, 54, 14, nullptr, "+          -", Emphasis);
    b.place (Section, 83, 0, 190, 116, nullptr, nullptr, Boxed);
    b.place (OptionList, 93, 20, 50, 32, "Effects post");
    b.place (Knob, 154, 33, 48, 48, "Phase offset", nullptr, Bipolar | NoCaption);
    b.place (Text, 152, 86, 52, 14, nullptr, "L         R", Emphasis);
    b.place (OptionList, 223, 20, 50, 48, "Invert");
    b.place (Text, 88, 96, 100, 18, nullptr, "Phase offset", Emphasis | AlignLeft);
    b.place (Text, 222, 96, 50, 18, nullptr, "Invert", Emphasis | AlignLeft);
    b.place (Section, 274, 0, 131, 116, nullptr, nullptr, Boxed);
    b.place (Text, 276, 4, 127, 16, nullptr, "Stereo enhancer", Emphasis);
    b.place (Knob, 289, 54, 46, 46, "Pan", "Pan", Bipolar | NoCaption);
    b.place (Text, 290, 38, 44, 14, nullptr, "Pan");
    b.place (Knob, 351, 54, 46, 46, "Volume", nullptr, NoCaption);
    b.place (Text, 352, 38, 44, 14, nullptr, "Vol");
    l.controls[5].options = "Pre|Post";
    l.controls[8].options = "None|Left|Right";
    return l;
}

PluginLayout vintageChorus()
{
    PluginLayout l;
    l.title = "Vintage Chorus";
    l.width = 754;
    l.height = 214;
    l.optionToggles = { "Link Chorus 1&2" };
    LayoutBuilder b (l);
    b.place (Text, 420, 2, 326, 36, nullptr, "Vintage Chorus", Emphasis);
    b.place (Section, 14, 47, 173, 160, nullptr, "Mode");
    b.place (OptionSwitch, 28, 90, 146, 64, "Mode");
    b.place (Section, 190, 47, 174, 160, nullptr, "Delays");
    static constexpr const char* delayParams[4] = { "Delay time 1", "Delay time 2", "Feedback", "Wet HP freq" };
    static constexpr const char* delayCaptions[4] = { "1", "2", "Feedback", "H.pass" };
    for (int i = 0; i < 4; ++i)
    {
        const float x = i < 2 ? 210.0f + 33.0f * (float) i : 282.0f + 39.0f * (float) (i - 2);
        b.place (VSlider, x, 70, 20, 112, delayParams[i], nullptr, NoCaption);
        b.place (Text, x - 14, 183, 48, 12, nullptr, delayCaptions[i]);
    }
    b.place (Text, 214, 195, 48, 10, nullptr, "Time", Emphasis);
    b.place (Section, 367, 47, 195, 160, nullptr, "Modulation");
    b.place (Knob, 386, 81, 30, 52, "LFO start phase", "Start phase");
    b.place (OptionList, 444, 82, 40, 34, "LFO wave");
    b.place (Knob, 386, 143, 30, 52, "LFO L/R phase", "L/R phase");
    b.place (Toggle, 436, 160, 70, 14, "LFO sync", "Tempo sync");
    b.place (VSlider, 516, 70, 20, 124, "LFO speed", "Speed");
    b.place (Section, 565, 47, 177, 160, nullptr, "Levels");
    b.place (Toggle, 574, 118, 76, 14, "Mono input", "Mono input");
    b.place (Toggle, 574, 140, 76, 14, "Wet polarity", "Invert wet");
    b.place (Toggle, 574, 162, 76, 14, "Noise gate", "Noise gate");
    b.place (Knob, 648, 81, 30, 52, "Hiss", "Noise");
    b.place (Knob, 648, 143, 30, 52, "Gain", "Gain");
    b.place (VSlider, 698, 70, 20, 124, "Wet/dry mix", "Mix");
    l.controls[2].options = "I|II|Edit";
    l.controls[15].options = "Triangle|Sine";
    return l;
}

PluginLayout vorixChorus()
{
    struct StripKnob
    {
        float centre;
        const char *param, *label;
    };
    static constexpr StripKnob strip[10] = { { 44, "Delay", "Delay" },
                                             { 108, "Feedback", "Feedback" },
                                             { 175, "Mod amount", "Modulation" },
                                             { 239, "Mod rate", "Mod rate" },
                                             { 304, "Movement", "Movement" },
                                             { 369, "Movement speed", "Move rate" },
                                             { 514, "High pass", "High pass" },
                                             { 569, "Low pass", "Low pass" },
                                             { 644, "LFO phase difference", "LFO phase dif" },
                                             { 710, "Dry/wet", "Mix" } };
    PluginLayout l;
    l.title = "Vorix Chorus";
    l.width = 754;
    l.height = 214;
    LayoutBuilder b (l);
    b.place (Text, 500, 2, 246, 32, nullptr, "Vorix Chorus", Emphasis);
    { auto& c = b.place (Display, 27, 38, 100, 102, "Delay"); c.display = "xy"; c.param2 = "Feedback"; }
    { auto& c = b.place (Display, 157, 38, 100, 102, "Mod amount"); c.display = "xy"; c.param2 = "Mod rate"; }
    { auto& c = b.place (Display, 288, 38, 100, 102, "Movement"); c.display = "xy"; c.param2 = "Movement speed"; }
    { auto& c = b.place (Display, 420, 38, 300, 102); c.display = "voices"; }
    b.place (Section, 2, 146, 750, 66, nullptr, nullptr, Boxed | Highlight);
    for (const auto& k : strip)
        b.place (Knob, k.centre - 16, 155, 32, 53, k.param, k.label);
    b.place (Toggle, 436, 162, 30, 18, "DuvoredIzor mode");
    b.place (Text, 420, 196, 60, 12, nullptr, "Delay lines");
    return l;
}

PluginLayout rurodiBalance()
{
    PluginLayout l;
    l.title = "Rurodi Balance";
    l.width = 232;
    l.height = 150;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 232, 150, nullptr, nullptr, Boxed);
    b.place (Text, 8, 18, 80, 20, nullptr, "Balance");
    b.place (Knob, 25, 54, 46, 46, "Balance", nullptr, Bipolar | NoCaption);
    b.place (ValueText, 8, 112, 80, 20, "Balance");
    { auto& c = b.place (Display, 90, 16, 40, 118); c.display = "meter"; }
    b.place (Text, 130, 18, 80, 20, nullptr, "Volume");
    b.place (Knob, 147, 54, 46, 46, "Volume", nullptr, NoCaption);
    b.place (ValueText, 130, 112, 80, 20, "Volume");
    return l;
}

PluginLayout rozevorEveraz()
{
    PluginLayout l;
    l.title = "Rozevor Everaz";
    l.width = 754;
    l.height = 214;
    l.pages = { "Main", "Advanced" };
    LayoutBuilder b (l);
    b.place (OptionSwitch, 13, 14, 120, 20, nullptr, nullptr, PageSelect);
    b.place (Text, 420, 6, 326, 34, nullptr, "Rozevor Everaz", Emphasis);
    { auto& c = b.place (Section, 13, 45, 162, 165, nullptr, "Phasing"); c.page = 0; }
    { auto& c = b.place (VSlider, 28, 72, 20, 104, "Min freq.", nullptr, NoCaption); c.page = 0; }
    { auto& c = b.place (Text, 14, 180, 48, 12, nullptr, "Min"); c.page = 0; }
    { auto& c = b.place (VSlider, 61, 72, 20, 104, "Max freq.", nullptr, NoCaption); c.page = 0; }
    { auto& c = b.place (Text, 47, 180, 48, 12, nullptr, "Max"); c.page = 0; }
    { auto& c = b.place (Toggle, 95, 132, 20, 12, "HQ"); c.page = 0; }
    { auto& c = b.place (Text, 88, 146, 34, 11, nullptr, "HQ"); c.page = 0; }
    { auto& c = b.place (Toggle, 95, 164, 20, 12, "Manual"); c.page = 0; }
    { auto& c = b.place (Text, 82, 180, 46, 12, nullptr, "Manual"); c.page = 0; }
    { auto& c = b.place (VSlider, 133, 72, 20, 104, "Feedback", nullptr, NoCaption); c.page = 0; }
    { auto& c = b.place (Text, 119, 180, 48, 12, nullptr, "Feedback"); c.page = 0; }
    { auto& c = b.place (Section, 181, 45, 209, 165, nullptr, "Modulation"); c.page = 0; }
    { auto& c = b.place (Knob, 205, 77, 30, 53, "Start phase", "Start phase"); c.page = 0; }
    { auto& c = b.place (OptionList, 256, 76, 52, 30, "Sine"); c.page = 0; }
    { auto& c = b.place (Text, 252, 112, 50, 12, nullptr, "Type"); c.page = 0; }
    { auto& c = b.place (Knob, 205, 142, 30, 50, "L/R phase", "L/R phase"); c.page = 0; }
    { auto& c = b.place (Knob, 266, 142, 30, 50, "Tension", "Tension"); c.page = 0; }
    { auto& c = b.place (VSlider, 338, 72, 20, 104, "LFO speed", nullptr, NoCaption); c.page = 0; }
    { auto& c = b.place (Text, 324, 180, 48, 12, nullptr, "Speed"); c.page = 0; }
    { auto& c = b.place (Toggle, 364, 180, 14, 12, "Tempo sync", "T", Boxed); c.page = 0; }
    { auto& c = b.place (Section, 396, 45, 217, 165, nullptr, "Delay"); c.page = 0; }
    { auto& c = b.place (Toggle, 582, 49, 20, 10, "Delay"); c.page = 0; }
    { auto& c = b.place (Knob, 413, 77, 30, 53, "Delay mix", "Mix"); c.page = 0; }
    { auto& c = b.place (Knob, 457, 77, 30, 53, "Delay stereo", "Stereo", Bipolar); c.page = 0; }
    { auto& c = b.place (Knob, 526, 78, 44, 64, "Delay time", "Time"); c.page = 0; }
    { auto& c = b.place (Toggle, 576, 130, 14, 12, "Delay sync", "T", Boxed); c.page = 0; }
    { auto& c = b.place (Knob, 413, 142, 30, 50, "Delay fdbk", "Feedback"); c.page = 0; }
    { auto& c = b.place (Knob, 457, 142, 30, 50, "Delay LP", "LP"); c.page = 0; }
    { auto& c = b.place (Knob, 512, 142, 30, 50, "Delay HP", "HP"); c.page = 0; }
    { auto& c = b.place (Toggle, 562, 164, 20, 12, "Keep pitch"); c.page = 0; }
    { auto& c = b.place (Text, 550, 180, 56, 12, nullptr, "Keep pitch"); c.page = 0; }
    { auto& c = b.place (Section, 619, 45, 119, 165, nullptr, "Levels"); c.page = 0; }
    { auto& c = b.place (Knob, 640, 76, 28, 50, "Noise", "Noise"); c.page = 0; }
    { auto& c = b.place (Toggle, 644, 134, 20, 12, "Gate"); c.page = 0; }
    { auto& c = b.place (Text, 626, 148, 56, 11, nullptr, "Noise gate"); c.page = 0; }
    { auto& c = b.place (Toggle, 644, 164, 20, 12, "Mono input"); c.page = 0; }
    { auto& c = b.place (Text, 626, 180, 56, 12, nullptr, "Mono input"); c.page = 0; }
    { auto& c = b.place (VSlider, 698, 72, 20, 104, "Mix", nullptr, NoCaption); c.page = 0; }
    { auto& c = b.place (Text, 684, 180, 48, 12, nullptr, "Mix"); c.page = 0; }
    { auto& c = b.place (Section, 13, 45, 725, 165, nullptr, nullptr, Boxed); c.page = 1; }
    { auto& c = b.place (Knob, 33, 65, 34, 49, "Manual freq.", "Manual freq.", ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 125, 65, 34, 49, "Rate 1", "Rate 1", ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 217, 65, 34, 49, "Rate 2", "Rate 2", ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 309, 65, 34, 49, "Depth scale", "Depth scale", ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 401, 65, 34, 49, "Pull-down", "Pull-down", ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 493, 65, 34, 49, "Drive", "Drive", Bipolar | ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 585, 65, 34, 49, "Colour gain", "Colour gain", ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 677, 65, 34, 49, "Colour freq.", "Colour freq.", ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 33, 135, 34, 49, "Input HP", "Input HP", ShowValue); c.page = 1; }
    { auto& c = b.place (Knob, 125, 135, 34, 49, "Fdbk HP", "Feedback HP", ShowValue); c.page = 1; }
    { auto& c = b.place (Toggle, 230, 140, 110, 14, "Engine V2", "Engine V2"); c.page = 1; }
    { auto& c = b.place (Toggle, 230, 166, 110, 14, "Invert fdbk", "Invert feedback"); c.page = 1; }
    l.controls[0].options = "Main|Advanced";
    l.controls[15].options = "Triangle|Sine";
    return l;
}
} // namespace kelv::layouts
