#pragma once

#include "ui/layouts/PluginLayout.h"

#include <vector>

namespace kelv
{
/** Appends controls to a layout with fixed defaults and size rules, in drawing order. Every text
    handed in must live as long as the layout. */
class LayoutBuilder
{
public:
    explicit LayoutBuilder (PluginLayout& target) : controls (target.controls) {}
    explicit LayoutBuilder (std::vector<LayoutControl>& target) : controls (target) {}

    void section (float x, float y, float w, float h, const char* title, std::uint16_t flags = 0);
    void text (float x, float y, float w, float h, const char* text);
    /** A knob of the given size; a label adds a 14-unit strip below it. */
    void knob (float x, float y, float size, const char* param, const char* label, std::uint16_t flags = 0, std::int32_t steps = 0);
    /** A label adds a 14-unit strip below the slider. */
    void verticalSlider (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags = 0);
    void optionSwitch (float x, float y, float w, float h, const char* param, const char* options, std::vector<float> optionValues = {});
    void toggle (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags = 0);
    /** A label adds a 12-unit strip above the stepper. */
    void stepper (float x, float y, float w, float h, const char* param, const char* label, std::int32_t steps = 0);
    void display (float x, float y, float w, float h, const char* displayId, const char* param = nullptr, const char* param2 = nullptr);
    /** A label adds a 13-unit strip above the list. */
    void dropDown (float x, float y, float w, float h, const char* param, const char* label, const char* options, std::vector<float> optionValues = {});

    /** A control of any kind at exactly the given rectangle, with no size rules; the caller sets
        the remaining fields on the returned record. */
    LayoutControl& place (std::uint8_t kind, float x, float y, float w, float h, const char* param = nullptr, const char* label = nullptr,
                          std::uint16_t flags = 0);
    /** An option grid, switch or drop-down list at exactly the given rectangle, with its own copy
        of the option values. */
    LayoutControl& placeOptions (std::uint8_t kind, float x, float y, float w, float h, const char* param, const char* label,
                                 const char* options, const std::vector<float>& optionValues = {});

    static constexpr std::uint16_t noLabel = 0x0010;
    static constexpr std::uint16_t secondaryText = 0x0040;

private:
    std::vector<LayoutControl>& controls;

    LayoutControl& append (std::uint8_t kind, float x, float y, float w, float h);
};
} // namespace kelv
