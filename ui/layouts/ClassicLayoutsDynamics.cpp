#include "presets/natives/layouts/LayoutBuilder.h"
#include "ui/layouts/ClassicLayouts.h"
#include "ui/layouts/LayoutCatalogue.h"

#include <string>
#include <vector>

namespace kelv::layouts
{
using enum LayoutControl::Kind;
using enum LayoutControl::Flag;

PluginLayout rurodiLimiter()
{
    PluginLayout l;
    l.title = "Rurodi Limiter";
    l.width = 633;
    l.height = 306;
    l.pages = { "Limit", "Comp" };
    l.optionToggles = { "Exact ceiling" };
    LayoutBuilder b (l);
    { auto& c = b.place (Display, 7, 2, 623, 158); c.display = "limiter"; }
    b.place (Section, 2, 161, 629, 143, nullptr, nullptr, Boxed);
    b.place (Section, 32, 161, 255, 16, nullptr, "Loudness");
    b.place (Section, 288, 161, 176, 16, nullptr, "Envelope");
    b.place (Section, 465, 161, 166, 16, nullptr, "Noise gate");
    b.place (Section, 117, 180, 345, 120, nullptr, nullptr, Boxed | Highlight);
    b.place (Knob, 12, 183, 44, 63, "Gain", "Gain");
    b.place (Knob, 66, 183, 44, 63, "Saturation", "Sat");
    b.place (OptionSwitch, 119, 277, 82, 20, nullptr, nullptr, PageSelect);
    b.place (Knob, 470, 183, 44, 63, "Gate release", "Rel");
    b.place (Knob, 524, 183, 44, 63, "Gate gain", "Gain");
    b.place (Knob, 578, 183, 44, 63, "Gate threshold", "Thres");
    { auto& c = b.place (Knob, 126, 183, 44, 63, "Ceiling", "Ceil"); c.page = 0; }
    { auto& c = b.place (Knob, 294, 183, 44, 63, "Attack", "Att"); c.page = 0; }
    { auto& c = b.place (Knob, 350, 183, 44, 63, "Release", "Rel"); c.page = 0; }
    { auto& c = b.place (Knob, 410, 183, 44, 63, "Sustain", "Sustain"); c.page = 0; }
    { auto& c = b.place (Stepper, 302, 259, 28, 30, "Attack curve", "Curve"); c.page = 0; c.steps = 7; }
    { auto& c = b.place (Stepper, 358, 259, 28, 30, "Release curve", "Curve"); c.page = 0; c.steps = 7; }
    { auto& c = b.place (Knob, 126, 183, 44, 63, "Comp. threshold", "Thres"); c.page = 1; }
    { auto& c = b.place (Knob, 180, 183, 44, 63, "Knee", "Knee", Bipolar); c.page = 1; }
    { auto& c = b.place (Knob, 234, 183, 44, 63, "Ratio", "Ratio", Bipolar); c.page = 1; }
    { auto& c = b.place (Knob, 294, 183, 44, 63, "Comp. attack", "Att"); c.page = 1; }
    { auto& c = b.place (Knob, 350, 183, 44, 63, "Comp. release", "Rel"); c.page = 1; }
    { auto& c = b.place (Knob, 410, 183, 44, 63, "RMS window", "Sustain"); c.page = 1; }
    { auto& c = b.place (Stepper, 302, 259, 28, 30, "Comp. curve", "Curve"); c.page = 1; c.steps = 7; }
    l.controls[8].options = "Limit|Comp";
    return l;
}

PluginLayout rurodiCompressor()
{
    PluginLayout l;
    l.title = "Rurodi Compressor";
    l.width = 501;
    l.height = 105;
    l.optionToggles = { "Look-ahead" };
    addKnobCell (l.controls, 0, 0, "Threshold", "Threshold", 0, 0);
    addKnobCell (l.controls, 1, 0, "Ratio", "Ratio", 0, 0);
    addKnobCell (l.controls, 2, 0, "Gain", "Gain", 0, 0);
    addKnobCell (l.controls, 0, 1, "Attack", "Attack", 0, 0);
    addKnobCell (l.controls, 1, 1, "Release", "Release", 0, 0);
    addKnobCell (l.controls, 2, 1, "Type", "Type", 0, 7);
    return l;
}

PluginLayout rurodiFilter()
{
    PluginLayout l;
    l.title = "Rurodi Filter";
    l.width = 501;
    l.height = 105;
    addKnobCell (l.controls, 0, 0, "Cutoff", "Cutoff freq", 1, 0);
    addKnobCell (l.controls, 1, 0, "Resonance", "Resonance", 1, 0);
    addKnobCell (l.controls, 2, 0, "Low pass", "Low pass", 1, 0);
    addKnobCell (l.controls, 0, 1, "Band pass", "Band pass", 1, 0);
    addKnobCell (l.controls, 1, 1, "High pass", "High pass", 1, 0);
    addSwitchCell (l.controls, 1, 0, "x2", "X 2");
    addSwitchCell (l.controls, 1, 1, "Center", "Center");
    return l;
}

PluginLayout rurodiDelay3()
{
    PluginLayout l;
    l.title = "Rurodi Delay 3";
    l.width = 752;
    l.height = 220;
    LayoutBuilder b (l);
    b.place (Section, 2, 2, 58, 216, nullptr, "Input");
    b.place (VSlider, 17, 26, 30, 160, "Send", "Wet");
    b.place (Section, 62, 2, 193, 110, nullptr, "Delay time");
    b.place (Knob, 67, 30, 56, 80, "Time", "Time");
    b.place (Toggle, 142, 37, 80, 14, "Tempo sync", "Tempo sync");
    b.place (Toggle, 142, 55, 80, 14, "Keep pitch", "Keep pitch");
    b.place (HSlider, 145, 80, 60, 30, "Time smoothing", "Smoothing");
    b.place (Knob, 216, 65, 34, 45, "Time R / pan", "Offset", Bipolar);
    b.place (Section, 257, 2, 121, 110, nullptr, "Delay model");
    b.place (OptionList, 268, 36, 62, 52, "Delay type");
    b.place (Knob, 339, 63, 34, 47, "Stereo spread", "Stereo");
    b.place (Section, 380, 2, 305, 110, nullptr, "Feedback");
    b.place (Knob, 390, 42, 56, 68, "Feedback", "Level");
    b.place (Knob, 452, 63, 34, 47, "Cutoff", "Cutoff");
    b.place (Knob, 499, 63, 34, 47, "Resonance", "Res");
    b.place (OptionList, 557, 36, 40, 52, "Filter mode");
    b.place (Knob, 603, 63, 34, 47, "Rate reduce", "Smp rate");
    b.place (Knob, 649, 63, 34, 47, "Bit reduce", "Bits");
    b.place (Section, 688, 2, 62, 216, nullptr, "Output");
    b.place (Knob, 702, 31, 34, 55, "Wet", "Wet");
    b.place (Knob, 702, 93, 34, 55, "Colour", "Tone", Bipolar);
    b.place (Knob, 702, 155, 34, 55, "Dry", "Dry");
    b.place (Section, 62, 114, 193, 104, nullptr, "Modulation");
    b.place (Knob, 72, 150, 44, 62, "Mod rate", "Rate");
    b.place (Knob, 163, 155, 34, 57, "Mod amount", "Time");
    b.place (Knob, 214, 155, 34, 57, "Cutoff mod", "Cutoff");
    b.place (Section, 257, 114, 121, 104, nullptr, "Diffusion");
    b.place (Knob, 275, 155, 34, 57, "Diffusion", "Level");
    b.place (Knob, 326, 155, 34, 57, "Diffusion spread", "Spread");
    b.place (Section, 380, 114, 305, 104, nullptr, "Feedback distortion");
    b.place (OptionList, 392, 160, 44, 28, "Saturation type");
    b.place (Knob, 459, 155, 34, 57, "Distortion", "Level");
    b.place (Knob, 507, 155, 34, 57, "Hardness", "Knee");
    b.place (Knob, 555, 155, 34, 57, "Symmetry", "Symmetry", Bipolar);
    { auto& c = b.place (Display, 614, 140, 68, 72, "Distortion"); c.display = "shaper"; }
    const std::vector<float> quarters { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f };
    l.controls[9].options = "Mono|Stereo|Ping pong|Off";
    l.controls[9].optionValues = quarters;
    l.controls[15].options = "LP|HP|BP|Off";
    l.controls[15].optionValues = quarters;
    l.controls[30].options = "Limit|Sat";
    return l;
}

PluginLayout rurodiMultibandCompressor()
{
    struct BandNames
    {
        const char *text, *mode, *threshold, *ratio, *knee, *attack, *release, *gain;
    };
    static constexpr BandNames bands[3] = {
        { "Low band", "Low mode", "Low threshold", "Low ratio", "Low knee", "Low attack", "Low release", "Low gain" },
        { "Mid band", "Mid mode", "Mid threshold", "Mid ratio", "Mid knee", "Mid attack", "Mid release", "Mid gain" },
        { "High band", "High mode", "High threshold", "High ratio", "High knee", "High attack", "High release", "High gain" },
    };
    static constexpr int bandColours[3] = { 0, 2, 5 };

    PluginLayout l;
    l.title = "Rurodi Multiband Compressor";
    l.width = 805;
    l.height = 160;
    LayoutBuilder b (l);
    { auto& c = b.place (Display, 8, 7, 14, 128); c.display = "meter"; }
    b.place (OptionList, 34, 7, 40, 26, "Linear phase");
    b.place (Text, 26, 44, 48, 13, nullptr, "Limiter");
    b.place (Toggle, 40, 58, 20, 14, "Limiter");
    b.place (Knob, 33, 101, 34, 49, "Output gain", "Gain", Bipolar);
    b.place (Section, 79, 7, 200, 142, nullptr, nullptr, Boxed);
    { auto& c = b.place (Display, 83, 11, 192, 78); c.display = "multiband"; }
    b.place (Text, 86, 90, 186, 12, nullptr, "Crossovers", Emphasis);
    { auto& c = b.place (Knob, 86, 104, 34, 34, "Low crossover", nullptr, NoCaption); c.colour = 0; }
    { auto& c = b.place (Knob, 136, 104, 34, 34, "Mid lower crossover", nullptr, NoCaption); c.colour = 2; }
    { auto& c = b.place (Knob, 186, 104, 34, 34, "Mid upper crossover", nullptr, NoCaption); c.colour = 2; }
    { auto& c = b.place (Knob, 237, 104, 34, 34, "High crossover", nullptr, NoCaption); c.colour = 5; }
    l.controls[1].options = "IIR|FIR";
    for (int i = 0; i < 3; ++i)
    {
        const auto& n = bands[i];
        const float x0 = (float) i * 172.0f + 287.0f;
        const int k = bandColours[i];
        b.place (Section, x0, 7, 130, 16, nullptr, nullptr, Boxed);
        auto& mode = b.place (OptionSwitch, x0 + 2, 8, 48, 14, n.mode);
        mode.options = "A|M|B";
        mode.optionValues = { 0.0f, 0.5f, 1.0f };
        b.place (Text, x0 + 52, 8, 76, 14, nullptr, n.text);
        b.place (Knob, x0 + 3, 42, 32, 48, n.threshold, "Thres").colour = k;
        b.place (Knob, x0 + 49, 42, 32, 48, n.ratio, "Ratio").colour = k;
        b.place (Knob, x0 + 95, 42, 32, 48, n.knee, "Knee").colour = k;
        b.place (Knob, x0 + 3, 104, 32, 46, n.attack, "Att").colour = k;
        b.place (Knob, x0 + 49, 104, 32, 46, n.release, "Rel").colour = k;
        b.place (Knob, x0 + 95, 104, 32, 46, n.gain, "Gain", Bipolar).colour = k;
        b.place (Display, x0 + 140, 7, 24, 128).display = "meter";
    }
    return l;
}

void addLabelledSmallKnob (std::vector<LayoutControl>& controls, float y, const char* param, const char* label)
{
    LayoutBuilder b (controls);
    b.place (Text, 13, y - 9, 60, 17, nullptr, label, Boxed);
    b.place (Knob, 75, y - 12, 24, 24, param, nullptr, NoCaption);
}

PluginLayout rurodiSqueeze()
{
    PluginLayout l;
    l.title = "Rurodi Squeeze";
    l.width = 282;
    l.height = 223;
    LayoutBuilder b (l);
    b.place (Section, 2, 2, 105, 52, nullptr, nullptr, Boxed);
    b.place (Text, 10, 6, 90, 16, nullptr, "Squarize", AlignLeft);
    addLabelledSmallKnob (l.controls, 39, "Steps", "Amount");
    b.place (Section, 2, 58, 105, 162, nullptr, nullptr, Boxed);
    b.place (Text, 10, 62, 90, 16, nullptr, "Puncher", AlignLeft);
    addLabelledSmallKnob (l.controls, 100, "Preserve", "Preserve");
    addLabelledSmallKnob (l.controls, 133, "Impact", "Impact");
    addLabelledSmallKnob (l.controls, 165, "Relation", "Relation");
    addLabelledSmallKnob (l.controls, 198, "Amount", "Amount");
    b.place (Section, 110, 2, 100, 164, nullptr, nullptr, Boxed);
    b.place (Toggle, 116, 6, 90, 16, "Filter", "Filter");
    b.place (Section, 116, 30, 88, 19, nullptr, nullptr, Boxed | Highlight);
    b.place (ValueText, 116, 30, 88, 19, "Filter type");
    b.place (Text, 116, 66, 40, 14, nullptr, "Freq.");
    b.place (Knob, 119, 85, 34, 34, "Cutoff", nullptr, NoCaption);
    b.place (Text, 162, 66, 40, 14, nullptr, "Res.");
    b.place (Knob, 165, 85, 34, 34, "Resonance", nullptr, NoCaption);
    b.place (OptionSwitch, 117, 137, 88, 18, "Filter post");
    b.place (Section, 213, 2, 67, 164, nullptr, nullptr, Boxed);
    b.place (VSlider, 219, 12, 20, 148, "Mix", "Mix");
    b.place (VSlider, 251, 12, 20, 148, "Volume", "Gain");
    b.place (Text, 112, 170, 168, 48, nullptr, "Rurodi Squeeze", Emphasis);
    l.controls[22].options = "Pre|Pos";
    return l;
}

PluginLayout emphasizer()
{
    PluginLayout l;
    l.title = "Emphasizer";
    l.width = 512;
    l.height = 98;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 236, 74, nullptr, nullptr, Boxed);
    b.place (Knob, 23, 13, 34, 53, "Input gain", "INPUT GAIN", ShowValue);
    b.place (Knob, 98, 10, 40, 56, "Emphasis", "EMPHASIS", ShowValue);
    b.place (Knob, 179, 13, 34, 53, "Output", "OUTPUT", ShowValue);
    { auto& c = b.place (Display, 240, 4, 268, 66); c.display = "meter"; }
    b.place (Text, 4, 78, 120, 16, nullptr, "EMPHASIZER", AlignLeft);
    b.place (Toggle, 236, 78, 96, 16, "Soft clipping", "SOFT CLIPPING");
    b.place (Toggle, 336, 78, 104, 16, "Level matching", "LEVEL MATCHING");
    b.place (Toggle, 444, 78, 64, 16, "Bypass", "BYPASS");
    return l;
}

PluginLayout emphasis()
{
    PluginLayout l;
    l.title = "Emphasis";
    l.width = 560;
    l.height = 196;
    LayoutBuilder b (l);
    b.place (Section, 0, 0, 300, 96, nullptr, nullptr, Boxed);
    b.place (Knob, 33, 21, 34, 67, "Input gain", "INPUT GAIN", ShowValue);
    b.place (Knob, 128, 16, 44, 72, "Emphasis", "EMPHASIS", ShowValue);
    b.place (Knob, 233, 21, 34, 67, "Ceiling", "CEILING", ShowValue);
    { auto& c = b.place (Display, 304, 4, 252, 92); c.display = "meter"; }
    b.place (Section, 0, 100, 556, 50, nullptr, nullptr, Boxed);
    b.place (Text, 8, 102, 120, 14, nullptr, "MODE", AlignLeft);
    b.place (OptionList, 8, 118, 220, 26, "Mode");
    { auto& c = b.place (Stepper, 240, 116, 50, 30, "Envelope order", "ENVELOPE"); c.steps = 4; }
    { auto& c = b.place (Stepper, 304, 116, 50, 30, "Hardness", "HARDNESS"); c.steps = 10; }
    b.place (Knob, 389, 107, 22, 37, "Linking", "LINKING", ShowValue);
    b.place (Text, 450, 102, 100, 14, nullptr, "CHANNEL MODE", AlignLeft);
    b.place (OptionList, 450, 118, 100, 26, "Channel mode");
    b.place (Text, 4, 154, 100, 16, nullptr, "EMPHASIS", AlignLeft);
    b.place (Text, 110, 154, 96, 14, nullptr, "OVERSAMPLING", AlignLeft);
    b.place (OptionList, 206, 152, 200, 18, "Oversampling");
    b.place (Toggle, 410, 152, 70, 18, "True peak", "TRUE PEAK");
    b.place (Toggle, 484, 152, 72, 18, "Bypass", "BYPASS");
    b.place (Toggle, 4, 174, 104, 18, "Level matching", "LEVEL MATCHING");
    b.place (Toggle, 112, 174, 60, 18, "Delta", "DELTA");
    b.place (Toggle, 176, 174, 120, 18, "Instant recovery", "INSTANT RECOVERY");
    b.place (Toggle, 300, 174, 80, 18, "DC block", "DC BLOCK");
    b.place (Toggle, 384, 174, 172, 18, "Loudness compensation", "LOUDNESS COMPENSATION");
    l.controls[7].options = "Versatile|Loud|Transient|Steady";
    l.controls[12].options = "L/R|M/S";
    l.controls[15].options = "Off|2x|4x|8x|16x";
    return l;
}

PluginLayout zavovar()
{
    static constexpr const char* bandNames[4] = { "Low", "Mid", "High", "Master" };
    static constexpr const char* suffixes[13] = { "mode",   "pre gain",     "post gain", "stereo separation", "saturation threshold",
                                                  "saturation ceiling", "attack", "release 2", "attack curve", "release",
                                                  "release curve", "sustain", "envelope mode" };
    // the layout keeps pointers into these names: room for all is reserved before the first
    static std::vector<std::string> names;
    if (names.empty())
    {
        if (names.capacity() < 52)
            names.reserve (52);
        for (const auto* band : bandNames)
            for (const auto* suffix : suffixes)
                names.push_back (std::string (band) + " " + suffix);
    }

    PluginLayout l;
    l.title = "Zavovar";
    l.width = 633;
    l.height = 391;
    l.pages = { "Low", "Mid", "High", "Master" };
    LayoutBuilder b (l);
    { auto& c = b.place (Display, 8, 4, 181, 181); c.display = "maxcurve"; }
    { auto& c = b.place (Display, 192, 4, 433, 181); c.display = "maxbands"; }
    b.place (Section, 2, 205, 248, 183, nullptr, nullptr, Boxed);
    b.place (Section, 252, 205, 176, 183, nullptr, nullptr, Boxed);
    b.place (Section, 430, 205, 67, 183, nullptr, nullptr, Boxed);
    b.place (Section, 499, 205, 132, 183, nullptr, nullptr, Boxed);
    b.place (OptionSwitch, 4, 209, 70, 99, nullptr, nullptr, PageSelect);
    b.place (Section, 142, 294, 106, 74, nullptr, nullptr, Boxed | Highlight);
    l.controls[6].options = "Low|Mid|High|Master";
    for (int band = 0; band < 4; ++band)
    {
        const auto name = [band] (int n) { return names[(size_t) (13 * band + n)].c_str(); };
        const size_t first = l.controls.size();
        b.place (OptionList, 81, 216, 64, 60, name (0)).options = "On|Comp off|Muted|Off";
        b.place (Knob, 148.5f, 222, 42, 56, name (1), "Pre");
        b.place (Knob, 202, 222, 42, 56, name (2), "Post");
        b.place (Text, 185, 266, 24, 13, nullptr, "Gain", Boxed);
        b.place (Knob, 86.5f, 304, 38, 51, name (3), "Sep", Bipolar);
        b.place (Knob, 150.5f, 304, 36, 51, name (4), "Thres", Bipolar);
        b.place (Knob, 205, 304, 36, 51, name (5), "Ceil");
        b.place (Text, 186, 343, 22, 13, nullptr, "Sat", Boxed);
        b.place (Knob, 259.5f, 222, 42, 56, name (6), "Att");
        b.place (Knob, 322.5f, 222, 42, 56, name (9), "Rel");
        b.place (Knob, 374.5f, 222, 42, 56, name (11), "Sustain");
        b.place (Text, 300, 266, 24, 13, nullptr, "Env", Boxed);
        b.place (Stepper, 268, 292, 27, 22, name (8)).steps = 7;
        b.place (Text, 296, 297, 34, 13, nullptr, "Curve");
        b.place (Stepper, 331, 292, 27, 22, name (10)).steps = 7;
        b.place (OptionList, 368, 292, 46, 30, name (12)).options = "Peak|RMS";
        b.place (Knob, 264, 336, 34, 47, name (7), "Rel 2");
        for (size_t i = first; i < l.controls.size(); ++i)
        {
            l.controls[i].page = band;
            l.controls[i].colour = band;
        }
    }
    b.place (Knob, 442, 222, 42, 56, "LMH lookahead delay", "LMH del");
    b.place (Knob, 442, 302, 42, 53, "LMH mix", "LMH mix");
    b.place (Knob, 513, 222, 42, 56, "Low band frequency", "Low");
    b.place (Knob, 572, 222, 42, 56, "High band frequency", "High");
    b.place (Text, 551, 266, 25, 13, nullptr, "Freq");
    b.place (OptionList, 503, 292, 42, 28, "Low band slope");
    b.place (OptionList, 584, 292, 42, 28, "High band slope");
    b.place (Knob, 521, 332, 34, 51, "Low cut", "Low cut");
    l.controls[81].options = "12dB|24dB";
    l.controls[82].options = "12dB|24dB";
    return l;
}
} // namespace kelv::layouts
