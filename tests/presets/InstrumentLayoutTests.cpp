#include "presets/natives/layouts/InstrumentLayouts.h"
#include "presets/natives/layouts/LayoutBuilder.h"
#include "presets/natives/layouts/OptionValues.h"
#include "presets/natives/NativeParams.h"
#include "ui/channelsettings/VozudeParams.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace kelv
{
namespace
{
struct Rect
{
    float x, y, w, h;
    std::uint16_t flags;
};

void expectRect (const LayoutControl& c, Rect r, const char* what)
{
    EXPECT_EQ (c.x, r.x) << what;
    EXPECT_EQ (c.y, r.y) << what;
    EXPECT_EQ (c.w, r.w) << what;
    EXPECT_EQ (c.h, r.h) << what;
    EXPECT_EQ (c.flags, r.flags) << what;
}

/** A control at its place in the list: its parameter (null for none) and rectangle. */
struct ControlCase
{
    size_t index;
    const char* param;
    Rect rect;
};

template <size_t n>
void expectControls (const PluginLayout& layout, const ControlCase (&cases)[n])
{
    for (const auto& c : cases)
    {
        const auto& control = layout.controls[c.index];
        if (c.param != nullptr)
            EXPECT_STREQ (control.param, c.param);
        expectRect (control, c.rect, c.param != nullptr ? c.param : "unbound");
    }
}

/** A parameter's range as a control sees it. */
struct BoundParam
{
    float minimum, maximum;
    bool whole;
};

/** The parameters of a kind by name: the registry's list, or for Vozude the model panel's list. */
std::map<std::string, BoundParam> paramsOf (InstrumentKind kind)
{
    std::map<std::string, BoundParam> params;
    if (kind == InstrumentKind::vozude)
    {
        for (const auto& p : vozudeParams())
            params.emplace (p.name, BoundParam { (float) p.minimum, (float) p.maximum, true });
        return params;
    }
    if (const auto* access = natives::paramAccess (kind))
        for (const auto& spec : *access->specs)
            params.emplace (spec.name, BoundParam { spec.minimum, spec.maximum, spec.integer });
    return params;
}

/** Checks that every control binds a parameter of the kind, with one option per whole value on
    option controls of whole-valued parameters, one value per option where values are given and as
    many steps on a stepper as its range; the names bound, each as often as it is bound. */
std::multiset<std::string> checkBindings (const PluginLayout& layout, InstrumentKind kind)
{
    const auto params = paramsOf (kind);
    std::multiset<std::string> bound;
    for (const auto& c : layout.controls)
    {
        const auto options = c.options != nullptr ? juce::StringArray::fromTokens (c.options, "|", "") : juce::StringArray();
        if (! c.optionValues.empty())
            EXPECT_EQ (c.optionValues.size(), (size_t) options.size()) << layout.title << " " << (c.param != nullptr ? c.param : "");
        for (const auto* name : { c.param, c.param2 })
        {
            if (name == nullptr)
                continue;
            const auto it = params.find (name);
            EXPECT_NE (it, params.end()) << layout.title << ": " << name;
            if (it == params.end())
                continue;
            if (name == c.param)
                bound.insert (name);
            const auto wholeValues = (int) (it->second.maximum - it->second.minimum) + 1;
            if ((c.kind == 5 || c.kind == 6 || c.kind == 11) && it->second.whole)
                EXPECT_EQ (options.size(), wholeValues) << layout.title << ": " << name;
            if (c.kind == 8 && c.steps != 0)
                EXPECT_EQ (c.steps, wholeValues - 1) << layout.title << ": " << name;
        }
    }
    return bound;
}

TEST (InstrumentLayoutBuilder, SizeRulesAndDefaults)
{
    PluginLayout layout;
    LayoutBuilder b (layout);
    b.knob (10, 20, 30, "P", "Label", 0x0001);
    b.knob (10, 20, 30, "P", nullptr, 0x0001);
    b.verticalSlider (5, 6, 17, 83, "P", "L");
    b.verticalSlider (5, 6, 17, 83, "P", nullptr);
    b.dropDown (34, 136, 150, 20, "P", "Color", "a|b", { 0.0f, 1.0f });
    b.dropDown (34, 136, 150, 20, "P", nullptr, "a|b");
    b.stepper (590, 194, 34, 24, "P", "Order", 8);
    b.stepper (590, 194, 34, 24, "P", nullptr, 8);
    b.text (1, 2, 3, 4, "T");
    b.optionSwitch (1, 2, 3, 4, "P", "Oct|Hz");
    b.display (1, 2, 3, 4, "xy", "P", "Q");
    b.toggle (1, 2, 3, 4, "P", "Vel", 0x0100);
    b.section (1, 2, 3, 4, nullptr, 0x0100);

    const Rect expected[] = {
        { 10, 20, 30, 44, 0x0001 },    { 10, 20, 30, 30, 0x0011 },  { 5, 6, 17, 97, 0 },  { 5, 6, 17, 83, 0x0010 },
        { 34, 123, 150, 33, 0 },       { 34, 136, 150, 20, 0 },     { 590, 182, 34, 36, 0 }, { 590, 194, 34, 24, 0 },
        { 1, 2, 3, 4, 0x0040 },        { 1, 2, 3, 4, 0 },           { 1, 2, 3, 4, 0 },    { 1, 2, 3, 4, 0x0100 },
        { 1, 2, 3, 4, 0x0100 },
    };
    const std::uint8_t kinds[] = { 2, 2, 4, 4, 11, 11, 8, 8, 1, 6, 9, 7, 0 };
    ASSERT_EQ (layout.controls.size(), std::size (expected));
    for (size_t i = 0; i < layout.controls.size(); ++i)
    {
        const auto& c = layout.controls[i];
        const auto what = std::to_string (i);
        expectRect (c, expected[i], what.c_str());
        EXPECT_EQ (c.kind, kinds[i]) << i;
        EXPECT_EQ (c.page, -1) << i;
        EXPECT_EQ (c.colour, -1) << i;
        EXPECT_EQ (c.columns, 0) << i;
        for (const auto& condition : c.showIf)
            EXPECT_EQ (condition.param, nullptr);
        for (const auto& condition : c.inactiveIf)
            EXPECT_EQ (condition.param, nullptr);
    }
    EXPECT_EQ (layout.controls[4].optionValues, (std::vector<float> { 0.0f, 1.0f }));
    EXPECT_EQ (layout.controls[6].steps, 8);
    EXPECT_STREQ (layout.controls[10].param2, "Q");
    EXPECT_STREQ (layout.controls[10].display, "xy");
}

TEST (InstrumentLayoutBuilder, SharedOptionValuesMatchTheEvenRule)
{
    const std::pair<const std::vector<float>*, int> lists[] = { { &optionValues2, 2 }, { &optionValues3, 3 }, { &optionValues4, 4 },
                                                                { &optionValues6, 6 }, { &optionValues7, 7 }, { &optionValues9, 9 } };
    for (const auto& [list, count] : lists)
    {
        ASSERT_EQ ((int) list->size(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ ((*list)[(size_t) i], (float) i / (float) (count - 1)) << count << " " << i;
    }
    EXPECT_EQ (optionValues4[2], 0.6666667f);
    EXPECT_EQ (optionValues7[5], 0.8333333f);

    LayoutCondition condition { "P", 0.25f, 0.5f };
    EXPECT_FALSE (condition.holds (0.2f));
    EXPECT_TRUE (condition.holds (0.25f));
    EXPECT_FALSE (condition.holds (0.5f));
    EXPECT_TRUE ((LayoutCondition { "P", 0.5f, 1.0f }).holds (1.0f));
}

TEST (InstrumentLayoutRegistry, Ri10LayoutBindsEveryParameterByName)
{
    const auto* layout = nativeInstrumentLayout (InstrumentKind::ri10);
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (layout, nativeInstrumentLayout (InstrumentKind::ri10));
    EXPECT_STREQ (layout->title, "Rurodi RI10");
    EXPECT_EQ (layout->width, 536);
    EXPECT_EQ (layout->height, 236);
    ASSERT_EQ (layout->controls.size(), 31u);
    EXPECT_TRUE (layout->pages.empty());

    const std::set<std::string> names { "Attack", "Decay", "Release", "Mod 1 coarse", "Mod 1 fine", "Mod 1 init", "Mod 1 time",
                                        "Mod 1 sustain", "Mod 1 release", "Mod 1 velocity", "Vibrato", "Waveform", "Mod thru",
                                        "LFO rate", "Mod 2 coarse", "Mod 2 fine", "Mod 2 init", "Mod 2 time", "Mod 2 sustain",
                                        "Mod 2 release", "Mod 2 velocity", "Coarse" };
    std::set<std::string> bound;
    for (const auto& c : layout->controls)
        if (c.param != nullptr)
        {
            EXPECT_EQ (names.count (c.param), 1u) << c.param;
            EXPECT_TRUE (bound.insert (c.param).second) << c.param;
            EXPECT_EQ (c.kind, 2);
            EXPECT_EQ (c.w, 36.0f);
            EXPECT_EQ (c.h, 50.0f);
        }
    EXPECT_EQ (bound, names);
    const auto& last = layout->controls.back();
    EXPECT_EQ (last.kind, 1);
    EXPECT_STREQ (last.label, "Rurodi RI10  FM synth");
    EXPECT_EQ (layout->controls[30 - 1].flags, 0x0100);
    EXPECT_EQ (layout->controls[2].flags, 0x0001); // "Coarse" is bipolar
}

TEST (InstrumentLayoutRegistry, RedIzivoLayoutCoversItsParameterList)
{
    const auto* layout = nativeInstrumentLayout (InstrumentKind::redizivo);
    ASSERT_NE (layout, nullptr);
    EXPECT_STREQ (layout->title, "RedIzivo");
    EXPECT_EQ (layout->width, 562);
    EXPECT_EQ (layout->height, 376);
    ASSERT_EQ (layout->controls.size(), 68u);
    EXPECT_NE (layout, nativeInstrumentLayout (InstrumentKind::ri10));

    const auto bound = checkBindings (*layout, InstrumentKind::redizivo);
    EXPECT_EQ (std::set<std::string> (bound.begin(), bound.end()).size(), bound.size()); // each parameter once
    EXPECT_EQ (bound.size(), natives::paramAccess (InstrumentKind::redizivo)->specs->size());

    const ControlCase cases[] = {
        { 0, nullptr, { 2, 2, 326, 92, 0 } },
        { 4, "Osc 1 coarse", { 51, 44, 30, 44, 0x0001 } },
        { 25, "Osc 3 on", { 60, 198, 28, 14, 0 } },
        { 36, "Ring mod 1 x 2", { 262, 20, 64, 16, 0x0100 } },
        { 52, "Filter LFO", { 347, 190, 30, 44, 0x0001 } },
        { 66, "Chorus", { 525, 300, 32, 66, 0x0100 } },
        { 67, nullptr, { 6, 296, 320, 74, 0x0040 } },
    };
    expectControls (*layout, cases);
    EXPECT_EQ (layout->controls[61].optionValues, optionValues4);
}

TEST (InstrumentLayoutRegistry, DivuriruLayoutHasOneControlForEachParameter)
{
    const auto* layout = nativeInstrumentLayout (InstrumentKind::morvane);
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (layout, nativeInstrumentLayout (InstrumentKind::morvane));
    EXPECT_STREQ (layout->title, "Divuriru");
    EXPECT_EQ (layout->width, 886);
    EXPECT_EQ (layout->height, 368);
    EXPECT_TRUE (layout->pages.empty());
    ASSERT_EQ (layout->controls.size(), 48u);

    // The 38 parameters of the list: all but glide mode (2) and the voice count (3).
    const std::set<std::string> names { "Master level", "Glide", "Velocity curve", "Transpose", "Fine", "Overdrive", "Bend range",
                                        "Attack", "Decay", "Sustain", "Release", "Chorus depth", "Chorus mix", "Chorus rate",
                                        "Chorus on", "Delay time", "Delay stereo", "Delay modulation", "Delay feedback", "Delay mix",
                                        "Delay on", "Reverb decay", "Reverb damping", "Reverb mix", "Reverb on", "EQ 62 Hz",
                                        "EQ 125 Hz", "EQ 250 Hz", "EQ 500 Hz", "EQ 1 kHz", "EQ 2 kHz", "EQ 4 kHz", "EQ 8 kHz",
                                        "EQ on", "Noise mix", "Noise pan", "Noise mute", "Noise velocity" };
    const auto bound = checkBindings (*layout, InstrumentKind::morvane);
    EXPECT_EQ (bound.size(), 38u);
    EXPECT_EQ (std::set<std::string> (bound.begin(), bound.end()), names);

    const ControlCase cases[] = {
        { 0, nullptr, { 4, 4, 270, 96, 0x0100 } },
        { 1, nullptr, { 12, 8, 254, 40, 0x0040 } },
        { 2, "Transpose", { 20, 56, 28, 42, 0x0001 } },
        { 7, "Velocity curve", { 350, 30, 34, 48, 0 } },
        { 12, "Release", { 655, 30, 34, 48, 0 } },
        { 18, "Noise pan", { 86, 132, 40, 54, 0x0001 } },
        { 20, "Noise mute", { 214, 146, 74, 18, 0x0100 } },
        { 22, "EQ on", { 838, 106, 40, 14, 0x0100 } },
        { 30, "EQ 8 kHz", { 822, 126, 18, 98, 0x0001 } },
        { 37, "Delay on", { 568, 238, 40, 14, 0x0100 } },
        { 41, "Delay modulation", { 456, 270, 34, 48, 0 } },
        { 47, "Reverb mix", { 804, 270, 34, 48, 0 } },
    };
    expectControls (*layout, cases);
}

TEST (InstrumentLayoutRegistry, ZadodezoLayoutCoversItsParameterList)
{
    const auto* layout = nativeInstrumentLayout (InstrumentKind::harmova);
    ASSERT_NE (layout, nullptr);
    EXPECT_STREQ (layout->title, "Zadodezo");
    EXPECT_EQ (layout->width, 848);
    EXPECT_EQ (layout->height, 492);
    ASSERT_EQ (layout->controls.size(), 121u);

    const auto bound = checkBindings (*layout, InstrumentKind::harmova);
    const auto sections = std::count_if (layout->controls.begin(), layout->controls.end(), [] (const LayoutControl& c) { return c.kind == 0; });
    EXPECT_EQ (sections, 12);
    EXPECT_EQ (std::set<std::string> (bound.begin(), bound.end()).size(), natives::paramAccess (InstrumentKind::harmova)->specs->size());

    const auto find = [layout] (const char* param) -> const LayoutControl& {
        for (const auto& c : layout->controls)
            if (c.param != nullptr && std::strcmp (c.param, param) == 0)
                return c;
        return layout->controls.front();
    };
    struct Case
    {
        const char* param;
        Rect rect;
    };
    const Case cases[] = {
        { "Timbre color", { 34, 123, 150, 33, 0 } },           { "Unison order", { 590, 182, 34, 36, 0 } },
        { "Harmonic mask 2", { 271.5f, 20, 15, 50, 0x0010 } }, { "Timbre EQ band 6", { 220, 22, 17, 83, 0x0011 } },
        { "Filter env amount", { 184, 178, 44, 58, 0x0009 } }, { "Master volume", { 591, 22, 19, 104, 0x0010 } },
        { "Threaded", { 680, 464, 70, 14, 0 } },
    };
    for (const auto& c : cases)
        expectRect (find (c.param), c.rect, c.param);
}

/** The first control bound to the parameter; null when none is. */
const LayoutControl* controlOf (const PluginLayout& layout, const char* param)
{
    for (const auto& c : layout.controls)
        if (c.param != nullptr && std::strcmp (c.param, param) == 0)
            return &c;
    return nullptr;
}

/** What a layout is said to hold: its record fields, its count of controls of each kind 0..11, and
    whether it binds every parameter of its kind. */
struct LayoutFacts
{
    InstrumentKind kind;
    const char* title;
    int width, height;
    size_t controls, pages;
    std::array<int, 12> kindCounts;
    bool bindsEveryParameter;
};

const LayoutFacts drawnLayouts[] = {
    { InstrumentKind::zivero, "Zivero", 1080, 217, 49, 0, { 8, 5, 1, 0, 18, 7, 1, 9, 0, 0, 0, 0 }, true },
    { InstrumentKind::ziverooxu, "Dareri Zor", 1080, 574, 182, 5, { 16, 12, 25, 0, 75, 15, 4, 34, 0, 0, 0, 1 }, true },
    { InstrumentKind::tranzirabass, "Darazadevo Zide", 700, 600, 140, 0, { 6, 7, 37, 0, 0, 0, 0, 54, 33, 3, 0, 0 }, true },
    { InstrumentKind::zezad, "Zezad", 897, 612, 116, 0, { 16, 6, 43, 0, 11, 16, 0, 7, 0, 0, 0, 17 }, true },
    { InstrumentKind::zevadez, "ZevaDez", 380, 176, 11, 0, { 0, 1, 2, 0, 0, 0, 0, 4, 1, 2, 0, 1 }, true },
    { InstrumentKind::zizuzuroza, "Rurodi Zizuzuroza", 392, 429, 21, 0, { 4, 0, 10, 0, 0, 1, 0, 3, 0, 2, 0, 1 }, true },
    { InstrumentKind::vesp, "Vida", 356, 201, 4, 0, { 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, false },
    { InstrumentKind::vivurirer, "VivuRirer", 717, 400, 64, 6, { 16, 1, 26, 0, 8, 4, 1, 4, 0, 2, 1, 1 }, true },
    { InstrumentKind::rur, "RUR", 1000, 440, 151, 10, { 10, 3, 64, 1, 19, 3, 1, 22, 0, 1, 0, 27 }, true },
    { InstrumentKind::morvane, "Divuriru", 886, 368, 48, 0, { 9, 1, 25, 0, 8, 0, 0, 5, 0, 0, 0, 0 }, true },
    { InstrumentKind::vozude, "Vozude", 1000, 430, 172, 2, { 26, 6, 83, 1, 25, 0, 11, 15, 2, 1, 0, 2 }, true },
    { InstrumentKind::zare, "Zare", 560, 436, 66, 0, { 10, 1, 10, 0, 34, 0, 0, 3, 7, 1, 0, 0 }, true },
    { InstrumentKind::dodarar, "Dodarar", 560, 436, 67, 0, { 10, 1, 11, 0, 34, 0, 0, 3, 7, 1, 0, 0 }, true },
    { InstrumentKind::harmova, "Zadodezo", 848, 492, 121, 0, { 12, 2, 43, 0, 29, 0, 3, 19, 1, 0, 0, 12 }, true },
    { InstrumentKind::ri10, "Rurodi RI10", 536, 236, 31, 0, { 5, 1, 22, 0, 0, 0, 0, 0, 0, 3, 0, 0 }, true },
    { InstrumentKind::redizivo, "RedIzivo", 562, 376, 68, 0, { 7, 1, 36, 0, 0, 0, 4, 18, 0, 2, 0, 0 }, true },
};

bool overlap (const LayoutControl& a, const LayoutControl& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/** Controls a user works with: frames, texts and pictures may carry others on top of them. */
bool isWorkingControl (const LayoutControl& c)
{
    return c.kind != LayoutControl::Section && c.kind != LayoutControl::Text && c.kind != LayoutControl::Display;
}

/** Layouts set some controls up to two units into the label strip of the knob above them. */
bool touchesLabelStripAbove (const LayoutControl& a, const LayoutControl& b)
{
    const auto& upper = a.y < b.y ? a : b;
    const auto& lower = a.y < b.y ? b : a;
    return upper.kind == LayoutControl::Knob && upper.label != nullptr && upper.y + upper.h - lower.y <= 2.0f;
}

bool canShowTogether (const LayoutControl& a, const LayoutControl& b)
{
    const bool samePage = a.page < 0 || b.page < 0 || a.page == b.page;
    const bool unconditional = a.showIf[0].param == nullptr && b.showIf[0].param == nullptr;
    return samePage && unconditional;
}

TEST (InstrumentLayoutRegistry, EveryLayoutHoldsWhatItIsSaidToHold)
{
    for (const auto& facts : drawnLayouts)
    {
        SCOPED_TRACE (facts.title);
        const auto* layout = instrumentLayout (facts.kind);
        ASSERT_NE (layout, nullptr);
        EXPECT_EQ (layout, instrumentLayout (facts.kind));
        EXPECT_STREQ (layout->title, facts.title);
        EXPECT_EQ (layout->width, facts.width);
        EXPECT_EQ (layout->height, facts.height);
        EXPECT_EQ (layout->controls.size(), facts.controls);
        EXPECT_EQ (layout->pages.size(), facts.pages);

        std::array<int, 12> kindCounts {};
        for (const auto& c : layout->controls)
        {
            ASSERT_LT (c.kind, 12);
            ++kindCounts[c.kind];
            const auto name = c.param != nullptr ? c.param : (c.label != nullptr ? c.label : "?");
            EXPECT_GE (c.x, 0.0f) << name;
            EXPECT_GE (c.y, 0.0f) << name;
            EXPECT_LE (c.x + c.w, (float) layout->width) << name;
            EXPECT_LE (c.y + c.h, (float) layout->height) << name;
            EXPECT_TRUE (c.page == -1 || (c.page >= 0 && (size_t) c.page < std::max<size_t> (1, layout->pages.size()))) << name;
            if (c.kind == LayoutControl::Display)
                EXPECT_NE (c.display, nullptr) << name;
            else if (c.kind != LayoutControl::Section && c.kind != LayoutControl::Text && (c.flags & LayoutControl::PageSelect) == 0)
                EXPECT_NE (c.param, nullptr) << name;
        }
        EXPECT_EQ (kindCounts, facts.kindCounts);

        const auto bound = checkBindings (*layout, facts.kind);
        if (facts.bindsEveryParameter)
        {
            std::set<std::string> names;
            for (const auto& [name, param] : paramsOf (facts.kind))
                names.insert (name);
            EXPECT_EQ (std::set<std::string> (bound.begin(), bound.end()), names);
        }

        for (size_t i = 0; i < layout->controls.size(); ++i)
            for (size_t j = i + 1; j < layout->controls.size(); ++j)
            {
                const auto& a = layout->controls[i];
                const auto& b = layout->controls[j];
                if (isWorkingControl (a) && isWorkingControl (b) && canShowTogether (a, b)
                    && ! touchesLabelStripAbove (a, b))
                    EXPECT_FALSE (overlap (a, b)) << a.param << " and " << b.param;
            }
    }
}

TEST (InstrumentLayoutRegistry, ControlsStandWhereTheirLayoutsPutThem)
{
    struct Case
    {
        InstrumentKind kind;
        const char* param;
        Rect rect;
    };
    const Case cases[] = {
        { InstrumentKind::zivero, "Volume", { 884, 16, 24, 24, 0x0010 } },
        { InstrumentKind::zivero, "LFO phase", { 279, 93, 23, 104, 0x0010 } },
        { InstrumentKind::zivero, "Chorus", { 993, 74, 76, 104, 0 } },
        { InstrumentKind::tranzirabass, "Step 10 note", { 382, 458, 34, 19, 0 } },
        { InstrumentKind::tranzirabass, "Step 16 accent", { 598, 539, 34, 19, 0x0100 } },
        { InstrumentKind::tranzirabass, "Tuning", { 24, 80, 56, 72, 0x0001 } },
        { InstrumentKind::tranzirabass, "Volume", { 598, 74, 70, 86, 0 } },
        { InstrumentKind::ziverooxu, "Portamento", { 32.5f, 510, 34, 50, 0 } },
        { InstrumentKind::ziverooxu, "Arp rate", { 263, 453, 23, 118, 0 } },
        { InstrumentKind::ziverooxu, "LFO2 phase", { 975, 279, 23, 104, 0x0010 } },
        { InstrumentKind::ziverooxu, "EQ high Q", { 731, 525, 30, 30, 0x0010 } },
        { InstrumentKind::vivurirer, "Osc kind", { 34, 110, 140, 26, 0 } },
        { InstrumentKind::vivurirer, "Filter release", { 320, 78, 26, 244, 0 } },
        { InstrumentKind::vivurirer, "Filter env amount", { 464, 150, 70, 70, 0x0019 } },
        { InstrumentKind::rur, "Modulation kind", { 12, 111, 150, 33, 0 } },
        { InstrumentKind::rur, "Modulation", { 12, 160, 150, 16, 0x0010 } },
        { InstrumentKind::rur, "LFO 2 shape", { 582, 323, 84, 31, 0 } },
        { InstrumentKind::rur, "Master level", { 552, 24, 22, 144, 0 } },
        { InstrumentKind::rur, "Trancer LFO sync", { 910, 123, 80, 31, 0 } },
        { InstrumentKind::rur, "EQ band 5", { 936, 230, 20, 140, 0x0011 } },
        { InstrumentKind::zezad, "Mod 6 amount", { 526, 562, 28, 28, 0x0011 } },
        { InstrumentKind::zezad, "Mod 1 destination", { 138, 536, 90, 22, 0 } },
        { InstrumentKind::zezad, "Pan", { 99, 81, 52, 68, 0x0001 } },
        { InstrumentKind::zizuzuroza, "Wave spacing", { 223, 35, 46, 62, 0x0001 } },
        { InstrumentKind::zizuzuroza, "Hold", { 316, 252, 62, 20, 0x0100 } },
        { InstrumentKind::zevadez, "Max height", { 336, 80, 38, 36, 0 } },
        { InstrumentKind::zevadez, "Scale", { 117, 18, 98, 32, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto* layout = instrumentLayout (c.kind);
        ASSERT_NE (layout, nullptr);
        const auto* it = controlOf (*layout, c.param);
        ASSERT_NE (it, nullptr) << c.param;
        expectRect (*it, c.rect, c.param);
    }
}

TEST (InstrumentLayoutRegistry, DareriZorShowsOneEffectPageAtATime)
{
    const auto* layout = instrumentLayout (InstrumentKind::ziverooxu);
    ASSERT_NE (layout, nullptr);
    const std::vector<std::string> pages (layout->pages.begin(), layout->pages.end());
    EXPECT_EQ (pages, (std::vector<std::string> { "Saturation", "Chorus", "EQ", "Delay", "Reverb" }));
    const size_t shown[] = { 130, 138, 142, 137, 139 };
    const char* onToggles[] = { "Saturation on", "Vorix chorus on", "EQ on", "Delay on", "Reverb on" };
    for (int page = 0; page < 5; ++page)
    {
        size_t count = 0;
        for (const auto& c : layout->controls)
        {
            if (c.page == -1 || c.page == page)
                ++count;
            if (c.param != nullptr && std::strcmp (c.param, onToggles[page]) == 0)
            {
                EXPECT_EQ (c.page, page);
                expectRect (c, { 650, 424, 40, 14, 0 }, onToggles[page]);
            }
        }
        EXPECT_EQ (count, shown[page]) << page;
    }
}

TEST (InstrumentLayoutRegistry, PagedLayoutsChangeOnlyTheirPageControls)
{
    struct Case
    {
        InstrumentKind kind;
        const char* param;
        int page;
        float secondOptionValue; // of the control's own value list
    };
    const Case cases[] = {
        { InstrumentKind::vivurirer, "Osc kind", 0, 1.0f / 9.0f },      { InstrumentKind::vivurirer, "Voices mode", 0, 0.5f },
        { InstrumentKind::vivurirer, "LFO destination", 4, 0.5f },      { InstrumentKind::rur, "Distortion LFO shape", 0, 0.34f },
        { InstrumentKind::rur, "Trancer LFO sync", 9, 0.5f },           { InstrumentKind::rur, "Envelope 2 destination", -1, 0.34f },
        { InstrumentKind::ziverooxu, "Filter slope", -1, 1.0f / 3.0f }, { InstrumentKind::ziverooxu, "Arp mode", -1, 0.125f },
    };
    for (const auto& c : cases)
    {
        const auto* layout = instrumentLayout (c.kind);
        ASSERT_NE (layout, nullptr);
        const auto* it = controlOf (*layout, c.param);
        ASSERT_NE (it, nullptr) << c.param;
        EXPECT_EQ (it->page, c.page) << c.param;
        ASSERT_GE (it->optionValues.size(), 2u) << c.param;
        EXPECT_EQ (it->optionValues[1], c.secondOptionValue) << c.param;
    }

    // The tab bar and the heading are the only VivuRirer controls on every page; RUR's pages hold
    // seven effect controls each.
    const auto* vivuRirer = instrumentLayout (InstrumentKind::vivurirer);
    const auto everyPage = std::count_if (vivuRirer->controls.begin(), vivuRirer->controls.end(), [] (const LayoutControl& c) { return c.page == -1; });
    EXPECT_EQ (everyPage, 2);
    const auto* rur = instrumentLayout (InstrumentKind::rur);
    for (int page = 0; page < 10; ++page)
        EXPECT_EQ (std::count_if (rur->controls.begin(), rur->controls.end(), [page] (const LayoutControl& c) { return c.page == page; }), 7);
}

TEST (InstrumentLayoutRegistry, VozudePartBMirrorsPartA)
{
    const auto* layout = instrumentLayout (InstrumentKind::vozude);
    ASSERT_NE (layout, nullptr);
    std::vector<const LayoutControl*> pages[2];
    for (const auto& c : layout->controls)
        if (c.page >= 0)
            pages[c.page].push_back (&c);
    ASSERT_EQ (pages[0].size(), 75u);
    ASSERT_EQ (pages[1].size(), 75u);
    for (size_t i = 0; i < 75; ++i)
    {
        const auto& a = *pages[0][i];
        const auto& b = *pages[1][i];
        expectRect (b, { a.x, a.y, a.w, a.h, a.flags }, a.param != nullptr ? a.param : "unbound");
        EXPECT_EQ (a.kind, b.kind);
        if (a.param == nullptr)
        {
            EXPECT_EQ (b.param, nullptr);
            continue;
        }
        ASSERT_NE (b.param, nullptr);
        EXPECT_EQ (std::string (a.param).substr (0, 3), "A: ");
        EXPECT_EQ ("B: " + std::string (a.param).substr (3), b.param);
    }
    const auto* tabs = controlOf (*layout, "A: Unison type");
    ASSERT_NE (tabs, nullptr);
    EXPECT_STREQ (tabs->options, "Classic|Blurred|Uniform|Random|Hz");
    EXPECT_TRUE (tabs->optionValues.empty());
}

TEST (InstrumentLayoutRegistry, ZezadModulationListsNameEveryChoice)
{
    const auto sources = juce::StringArray::fromTokens (zezadModSourceOptions(), "|", "");
    ASSERT_EQ (sources.size(), 132);
    EXPECT_EQ (sources[0], "---");
    EXPECT_EQ (sources[3], "Pitch wheel");
    EXPECT_EQ (sources[4], "CC 0");
    EXPECT_EQ (sources[131], "CC 127");

    const auto destinations = juce::StringArray::fromTokens (zezadModDestinationOptions(), "|", "");
    ASSERT_EQ (destinations.size(), 74);
    EXPECT_EQ (destinations[0], "---");
    for (int k = 1; k < destinations.size(); ++k)
    {
        const auto* spec = natives::findParamSpec (InstrumentKind::zezad, k - 1);
        ASSERT_NE (spec, nullptr) << k;
        EXPECT_EQ (destinations[k].toStdString(), spec->name);
    }
    const auto* layout = instrumentLayout (InstrumentKind::zezad);
    ASSERT_NE (layout, nullptr);
    int sharing = 0; // the twelve lists point into the two texts instead of holding copies
    for (const auto& c : layout->controls)
        if (c.options == zezadModSourceOptions() || c.options == zezadModDestinationOptions())
        {
            EXPECT_TRUE (juce::String (c.param).startsWith ("Mod ")) << c.param;
            ++sharing;
        }
    EXPECT_EQ (sharing, 12);
}

TEST (InstrumentLayoutRegistry, KindsWithoutALayoutHere)
{
    using K = InstrumentKind;
    const std::set<K> registry { K::harmova, K::vozude, K::rur, K::morvane, K::zare, K::vivurirer, K::ri10, K::dodarar, K::redizivo };
    const std::set<K> lookupOwn { K::zivero, K::ziverooxu, K::tranzirabass, K::zezad, K::zevadez, K::zizuzuroza, K::vesp };
    for (int k = 0; k < 256; ++k)
    {
        const auto kind = (K) k;
        EXPECT_EQ (nativeInstrumentLayout (kind) != nullptr, registry.count (kind) == 1) << k;
        EXPECT_EQ (instrumentLayout (kind) != nullptr, registry.count (kind) + lookupOwn.count (kind) == 1) << k;
        if (registry.count (kind) == 1)
            EXPECT_EQ (instrumentLayout (kind), nativeInstrumentLayout (kind)) << k;
    }
}

TEST (InstrumentLayoutRegistry, DodararIsZareWithMagicDust)
{
    const auto* zare = nativeInstrumentLayout (InstrumentKind::zare);
    const auto* dodarar = nativeInstrumentLayout (InstrumentKind::dodarar);
    ASSERT_NE (zare, nullptr);
    ASSERT_NE (dodarar, nullptr);
    ASSERT_NE (zare, dodarar);
    ASSERT_EQ (dodarar->controls.size(), zare->controls.size() + 1);
    EXPECT_STREQ (dodarar->controls[11].param, "Magic dust");
    for (size_t i = 0, j = 0; i < zare->controls.size(); ++i, ++j)
    {
        if (j == 11)
            ++j;
        const auto& a = zare->controls[i];
        const auto& b = dodarar->controls[j];
        expectRect (b, { a.x, a.y, a.w, a.h, a.flags }, a.param != nullptr ? a.param : "unbound");
        EXPECT_EQ (a.kind, b.kind) << i;
        EXPECT_EQ (a.steps, b.steps) << i;
        EXPECT_EQ (std::string (a.param != nullptr ? a.param : ""), std::string (b.param != nullptr ? b.param : "")) << i;
        if (i != 10)
            EXPECT_EQ (std::string (a.label != nullptr ? a.label : ""), std::string (b.label != nullptr ? b.label : "")) << i;
    }
    EXPECT_STREQ (zare->controls[10].label, "Zare");
    EXPECT_STREQ (dodarar->controls[10].label, "Dodarar");
    const auto* seed2 = controlOf (*zare, "Seed 2");
    const auto* seed1 = controlOf (*zare, "Seed 1");
    ASSERT_TRUE (seed2 != nullptr && seed1 != nullptr);
    EXPECT_LT (seed2, seed1);
    expectRect (*seed2, { 184, 124, 44, 34, 0 }, "Seed 2");
    expectRect (*seed1, { 184, 170, 44, 34, 0 }, "Seed 1");
    EXPECT_EQ (seed1->steps, 9999);
}
} // namespace
} // namespace kelv
