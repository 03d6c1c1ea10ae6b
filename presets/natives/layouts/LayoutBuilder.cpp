#include "presets/natives/layouts/LayoutBuilder.h"

namespace kelv
{
LayoutControl& LayoutBuilder::append (std::uint8_t kind, float x, float y, float w, float h)
{
    LayoutControl control;
    control.kind = kind;
    control.x = x;
    control.y = y;
    control.w = w;
    control.h = h;
    controls.push_back (std::move (control));
    return controls.back();
}

LayoutControl& LayoutBuilder::place (std::uint8_t kind, float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags)
{
    auto& c = append (kind, x, y, w, h);
    c.param = param;
    c.label = label;
    c.flags = flags;
    return c;
}

LayoutControl& LayoutBuilder::placeOptions (std::uint8_t kind, float x, float y, float w, float h, const char* param, const char* label,
                                           const char* options, const std::vector<float>& optionValues)
{
    auto& c = place (kind, x, y, w, h, param, label);
    c.options = options;
    c.optionValues = optionValues;
    return c;
}

void LayoutBuilder::section (float x, float y, float w, float h, const char* title, std::uint16_t flags)
{
    auto& c = append (0, x, y, w, h);
    c.label = title;
    c.flags = flags;
}

void LayoutBuilder::text (float x, float y, float w, float h, const char* text)
{
    auto& c = append (1, x, y, w, h);
    c.label = text;
    c.flags = secondaryText;
}

void LayoutBuilder::knob (float x, float y, float size, const char* param, const char* label, std::uint16_t flags, std::int32_t steps)
{
    auto& c = append (2, x, y, size, label != nullptr ? size + 14.0f : size);
    c.param = param;
    c.label = label;
    c.flags = label != nullptr ? flags : (std::uint16_t) (flags | noLabel);
    c.steps = steps;
}

void LayoutBuilder::verticalSlider (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags)
{
    auto& c = append (4, x, y, w, label != nullptr ? h + 14.0f : h);
    c.param = param;
    c.label = label;
    c.flags = label != nullptr ? flags : (std::uint16_t) (flags | noLabel);
}

void LayoutBuilder::optionSwitch (float x, float y, float w, float h, const char* param, const char* options, std::vector<float> optionValues)
{
    auto& c = append (6, x, y, w, h);
    c.param = param;
    c.options = options;
    c.optionValues = std::move (optionValues);
}

void LayoutBuilder::toggle (float x, float y, float w, float h, const char* param, const char* label, std::uint16_t flags)
{
    auto& c = append (7, x, y, w, h);
    c.param = param;
    c.label = label;
    c.flags = flags;
}

void LayoutBuilder::stepper (float x, float y, float w, float h, const char* param, const char* label, std::int32_t steps)
{
    const bool labelled = label != nullptr;
    auto& c = append (8, x, labelled ? y - 12.0f : y, w, labelled ? h + 12.0f : h);
    c.param = param;
    c.label = label;
    c.steps = steps;
}

void LayoutBuilder::display (float x, float y, float w, float h, const char* displayId, const char* param, const char* param2)
{
    auto& c = append (9, x, y, w, h);
    c.display = displayId;
    c.param = param;
    c.param2 = param2;
}

void LayoutBuilder::dropDown (float x, float y, float w, float h, const char* param, const char* label, const char* options, std::vector<float> optionValues)
{
    const bool labelled = label != nullptr;
    auto& c = append (11, x, labelled ? y - 13.0f : y, w, labelled ? h + 13.0f : h);
    c.param = param;
    c.label = label;
    c.options = options;
    c.optionValues = std::move (optionValues);
}
} // namespace kelv
