#include "presets/natives/layouts/InstrumentLayouts.h"
#include "presets/natives/layouts/LayoutBuilder.h"
#include "presets/natives/layouts/OptionValues.h"
#include "presets/natives/NativeParams.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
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

/** Checks that every control binds a parameter of the kind, with one option per whole value on
    option controls and as many steps on a stepper; the names bound, each once. */
std::multiset<std::string> checkBindings (const PluginLayout& layout, InstrumentKind kind)
{
    std::multiset<std::string> bound;
    for (const auto& c : layout.controls)
    {
        if (c.param == nullptr)
            continue;
        const auto* spec = natives::findParamSpecByName (kind, c.param);
        EXPECT_NE (spec, nullptr) << c.param;
        if (spec == nullptr)
            continue;
        bound.insert (c.param);
        const auto wholeValues = (int) (spec->maximum - spec->minimum) + 1;
        const auto options = c.options != nullptr ? juce::StringArray::fromTokens (c.options, "|", "") : juce::StringArray();
        if (c.kind == 6 || c.kind == 11)
            EXPECT_EQ (options.size(), wholeValues) << c.param;
        if (! c.optionValues.empty())
            EXPECT_EQ (c.optionValues.size(), (size_t) options.size()) << c.param;
        if (c.kind == 8)
            EXPECT_EQ (c.steps, wholeValues - 1) << c.param;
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

TEST (InstrumentLayoutRegistry, KindsWithoutALayoutHere)
{
    for (int k = 0; k < 256; ++k)
        if (k != (int) InstrumentKind::ri10 && k != (int) InstrumentKind::redizivo && k != (int) InstrumentKind::harmova
            && k != (int) InstrumentKind::morvane)
            EXPECT_EQ (nativeInstrumentLayout ((InstrumentKind) k), nullptr) << k;
}
} // namespace
} // namespace kelv
