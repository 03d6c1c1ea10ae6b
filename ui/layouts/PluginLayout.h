#pragma once

#include <cstdint>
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
    std::uint8_t kind = 0; // 0 section .. 11 drop-down list
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    const char* param = nullptr;
    const char* label = nullptr;
    const char* options = nullptr; // option texts separated by '|'
    std::vector<float> optionValues; // empty: evenly spaced
    std::uint16_t flags = 0;
    std::int32_t page = -1; // -1: every page
    const char* displayId = nullptr;
    std::int32_t steps = 0;
    LayoutCondition showIf[3];
    LayoutCondition dimIf[2];
    std::int32_t band = -1;
    std::int32_t columns = 0;
    const char* param2 = nullptr;
};

/** The editor layout of one built-in plugin kind; an empty title means the kind has none. */
struct PluginLayout
{
    const char* title = "";
    std::int32_t width = 0, height = 0;
    std::vector<LayoutControl> controls; // in drawing order
    std::vector<const char*> pages;
    std::vector<const char*> menuToggles;
    std::vector<const char*> extraParams;

    PluginLayout() = default;
    PluginLayout (PluginLayout&&) = default;
    PluginLayout& operator= (PluginLayout&&) = default;

    /** Frees the name lists, then the controls from the last to the first. */
    ~PluginLayout()
    {
        extraParams = {};
        menuToggles = {};
        pages = {};
        while (! controls.empty())
            controls.pop_back();
    }
};
} // namespace kelv
