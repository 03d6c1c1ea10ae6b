#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/** The toolbar layout: which of the eight toolbar groups show, in which order, and how big. */
namespace kelv::toolbarlayout
{
enum class Group : std::int32_t
{
    transport = 0,
    master = 1,
    record = 2,
    snap = 3,
    windows = 4,
    file = 5,
    meters = 6,
    output = 7
};

constexpr int groupCount = 8;

struct Entry
{
    Group group = Group::transport;
    bool shown = true;
    bool operator== (const Entry&) const = default;
};

struct Layout
{
    std::vector<Entry> groups = defaultGroups();
    std::int32_t iconSize = 1; // 0 small, 1 medium, 2 large
    std::int32_t uiScale = 100; // percent
    bool separators = true;
    bool visible = true;

    static std::vector<Entry> defaultGroups();
    bool operator== (const Layout&) const = default;
};

/** "transport", "master", "record", "snap", "windows", "file", "meters", "output". */
const char* groupKey (Group group);
/** The toolbar editor's names ("Transport", "Master volume and pitch" ...). */
const char* groupName (Group group);
/** How late a group is dropped when the toolbar is too narrow (group 0 never is). */
int dropPriority (int group);

/** The groups 0..7 in order, shown per kind (0 all; 1 groups 0, 1, 3, 4; 2 groups 0, 4;
    3 groups 0, 1, 4, 6, 7); the other fields stay. */
Layout preset (const Layout& layout, int kind);
/** The first preset kind 0..3 with the same groups text as the layout, else 4 (custom). */
int matchingPreset (const Layout& layout);
bool isDefault (const Layout& layout);
/** The groups in order by key, joined by ","; a hidden group is preceded by "-". */
std::string groupsText (const Layout& layout);
/** Reads a groups text into the layout (unknown names skipped, missing groups put back shown). */
void parseGroups (Layout& layout, const std::string& text);
/** "small" 0, "large" 2, anything else 1. */
int iconSizeFromName (const std::string& name);
const char* iconSizeName (int size);

/** Which groups fit: starting from the layout's shown flags, the lowest-priority shown group is
    hidden while the shown widths (each plus gap) and reserve exceed the available width. */
std::array<bool, groupCount> fitGroups (const Layout& layout, const int widths[groupCount], int gap, int available,
                                        int reserve);
} // namespace kelv::toolbarlayout

namespace kelv
{
/** The mixer layout option from its text: 3 for empty or non-numeric text, else its leading
    integer when below 8, else 3. */
int mixerLayoutFromText (const std::string& text);
} // namespace kelv
