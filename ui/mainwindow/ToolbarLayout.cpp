#include "ui/mainwindow/ToolbarLayout.h"

#include <algorithm>
#include <cctype>

namespace kelv::toolbarlayout
{
namespace
{
constexpr const char* keys[groupCount] = { "transport", "master", "record", "snap", "windows", "file", "meters", "output" };
constexpr const char* names[groupCount] = { "Transport",      "Master volume and pitch",   "Recording options",
                                            "Snap and pattern", "Window shortcuts",         "File and undo",
                                            "CPU, memory and polyphony", "Output monitor" };
constexpr int priorities[groupCount] = { 1000, 80, 70, 90, 75, 60, 55, 50 };

bool presetShows (int kind, int group)
{
    switch (kind)
    {
        case 1: return group == 0 || group == 1 || group == 3 || group == 4;
        case 2: return group == 0 || group == 4;
        case 3: return group == 0 || group == 1 || group == 4 || group == 6 || group == 7;
        default: return true;
    }
}
} // namespace

std::vector<Entry> Layout::defaultGroups()
{
    std::vector<Entry> groups;
    for (int g = 0; g < groupCount; ++g)
        groups.push_back ({ (Group) g, true });
    return groups;
}

const char* groupKey (Group group)
{
    const auto i = (int) group;
    return i >= 0 && i < groupCount ? keys[i] : "";
}

const char* groupName (Group group)
{
    const auto i = (int) group;
    return i >= 0 && i < groupCount ? names[i] : "";
}

int dropPriority (int group)
{
    return group >= 0 && group < groupCount ? priorities[group] : 0;
}

Layout preset (const Layout& layout, int kind)
{
    Layout out = layout;
    out.groups.clear();
    for (int g = 0; g < groupCount; ++g)
        out.groups.push_back ({ (Group) g, presetShows (kind, g) });
    return out;
}

int matchingPreset (const Layout& layout)
{
    const auto text = groupsText (layout);
    for (int kind = 0; kind < 4; ++kind)
        if (groupsText (preset (layout, kind)) == text)
            return kind;
    return 4;
}

bool isDefault (const Layout& layout)
{
    return layout.iconSize == 1 && layout.uiScale == 100 && layout.separators && layout.visible
           && layout.groups == Layout::defaultGroups();
}

std::string groupsText (const Layout& layout)
{
    std::string text;
    for (const auto& entry : layout.groups)
    {
        if (! text.empty())
            text += ",";
        if (! entry.shown)
            text += "-";
        text += groupKey (entry.group);
    }
    return text;
}

void parseGroups (Layout& layout, const std::string& text)
{
    std::vector<Entry> groups;
    auto has = [&groups] (int g) {
        return std::any_of (groups.begin(), groups.end(), [g] (const Entry& e) { return (int) e.group == g; });
    };

    size_t start = 0;
    while (start <= text.size())
    {
        auto end = text.find (',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr (start, end - start);
        start = end + 1;

        bool hidden = false;
        size_t first = 0;
        while (first < piece.size() && (piece[first] == ' ' || piece[first] == '-'))
            hidden |= piece[first++] == '-';
        size_t last = piece.size();
        while (last > first && (piece[last - 1] == ' ' || piece[last - 1] == '\r'))
            --last;
        const auto name = piece.substr (first, last - first);

        for (int g = 0; g < groupCount; ++g)
            if (name == keys[g] && ! has (g))
                groups.push_back ({ (Group) g, ! hidden });

        if (end == text.size())
            break;
    }

    for (int g = 0; g < groupCount; ++g)
    {
        if (has (g))
            continue;
        if (g == 0)
        {
            groups.insert (groups.begin(), { Group::transport, true });
            continue;
        }
        // right after the nearest lower-numbered group present (group 0 always is by now)
        for (int lower = g - 1; lower >= 0; --lower)
        {
            const auto at = std::find_if (groups.begin(), groups.end(), [lower] (const Entry& e) { return (int) e.group == lower; });
            if (at != groups.end())
            {
                groups.insert (at + 1, { (Group) g, true });
                break;
            }
        }
    }
    layout.groups = std::move (groups);
}

int iconSizeFromName (const std::string& name)
{
    if (name == "small")
        return 0;
    if (name == "large")
        return 2;
    return 1;
}

const char* iconSizeName (int size)
{
    return size == 0 ? "small" : (size == 2 ? "large" : "medium");
}

std::array<bool, groupCount> fitGroups (const Layout& layout, const int widths[groupCount], int gap, int available,
                                        int reserve)
{
    std::array<bool, groupCount> shown {};
    for (const auto& entry : layout.groups)
    {
        const auto g = (int) entry.group;
        if (g >= 0 && g < groupCount)
            shown[(size_t) g] = entry.shown;
    }

    for (;;)
    {
        long total = reserve;
        for (int g = 0; g < groupCount; ++g)
            if (shown[(size_t) g])
                total += widths[g] + gap;
        if (total <= available)
            break;

        int victim = -1;
        for (int g = 1; g < groupCount; ++g)
            if (shown[(size_t) g] && (victim < 0 || priorities[g] < priorities[victim]))
                victim = g;
        if (victim < 0)
            break;
        shown[(size_t) victim] = false;
    }
    return shown;
}
} // namespace kelv::toolbarlayout

namespace kelv
{
int mixerLayoutFromText (const std::string& text)
{
    if (text.empty() || ! std::all_of (text.begin(), text.end(), [] (char c) { return std::isdigit ((unsigned char) c) || c == ' '; }))
        return 3;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    long value = 0;
    bool any = false;
    while (i < text.size() && std::isdigit ((unsigned char) text[i]) && value < 1000)
    {
        value = value * 10 + (text[i++] - '0');
        any = true;
    }
    return any && value < 8 ? (int) value : 3;
}
} // namespace kelv
