#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** A condition on a parameter's 0..1 value: it holds when low <= v and (high >= 1 or v < high).
    A null parameter name means no condition. */
struct LayoutCondition
{
    const char* param = nullptr;
    float low = 0.0f;
    float high = 1.0f;

    bool holds (float v) const noexcept { return low <= v && (high >= 1.0f || v < high); }
};

/** One control of an editor layout. Its texts are not owned: they outlive the layout. */
struct LayoutControl
{
    enum Kind : std::uint8_t
    {
        Section = 0,
        Text,
        Knob,
        HSlider,
        VSlider,
        OptionList,
        OptionSwitch,
        Toggle,
        Stepper,
        Display,
        ValueText,
        MenuBox
    };

    enum Flag : std::uint16_t
    {
        Bipolar = 0x0001,
        ShowValue = 0x0002,
        ValueBox = 0x0004,
        NoCaption = 0x0010,
        CaptionLeft = 0x0020,
        Emphasis = 0x0040,
        PageSelect = 0x0080,
        Boxed = 0x0100,
        AlignLeft = 0x0200,
        Highlight = 0x0400,
        Inverted = 0x0800,
        WideCaption = 0x1000,
        Trigger = 0x2000
    };

    std::uint8_t kind = Section;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    const char* param = nullptr;
    const char* label = nullptr;
    const char* options = nullptr; // option texts separated by '|'
    std::vector<float> optionValues; // empty: evenly spaced
    std::uint16_t flags = 0;
    std::int32_t page = -1; // negative: every page
    const char* display = nullptr;
    std::int32_t steps = 0;
    LayoutCondition showIf[3];
    LayoutCondition inactiveIf[2];
    std::int32_t colour = -1; // band colour number, -1 for the accent colour
    std::int32_t columns = 0;
    const char* param2 = nullptr;

    /** The option texts split at every bar; empty entries count, no options give an empty list. */
    std::vector<std::string> optionTexts() const;
    /** The value of option i: the explicit one when there is one, else i / (n - 1). */
    float optionValue (int i) const;
    /** The option whose value is nearest to v, the first on ties; 0 without options. */
    int nearestOption (float v) const;
};

/** The editor layout of one built-in plugin kind; an empty title means the kind has none. */
struct PluginLayout
{
    const char* title = "";
    std::int32_t width = 0, height = 0;
    std::vector<LayoutControl> controls; // in drawing order
    std::vector<const char*> pages;
    std::vector<const char*> optionToggles;
    std::vector<const char*> extraParams;

    PluginLayout() = default;
    PluginLayout (PluginLayout&&) = default;
    PluginLayout& operator= (PluginLayout&&) = default;
    PluginLayout (const PluginLayout&) = default;
    PluginLayout& operator= (const PluginLayout&) = default;

    /** Frees the name lists, then the controls from the last to the first. */
    ~PluginLayout()
    {
        extraParams = {};
        optionToggles = {};
        pages = {};
        while (! controls.empty())
            controls.pop_back();
    }
};
} // namespace kelv
