#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace kelv
{
/** The editing tools of the piano roll and the playlist. */
enum class EditTool : int
{
    pencil = 0,
    brush = 1,
    drumPaint = 2,
    eraser = 3,
    mute = 4,
    knife = 5,
    lasso = 6,
    zoom = 7,
    listen = 8,
    slip = 9
};

struct ToolInfo
{
    const char* id;
    int icon;
    const char* label;
    const char* description;
    char defaultKey;
};

/** The 10 tools in enumeration order. */
const std::array<ToolInfo, 10>& toolTable();
/** The tool's name ("pencil" for any value outside 1..9). */
const char* toolName (EditTool tool);

/** Mouse cursors of the editors by id: 1 pencil, 2 brush, 3 four-way move, 4 copying arrow,
    5 left-right resize, 6 up-down resize, 7 eraser, 8 mute, 9 knife, 10 crosshair, 11 zoom,
    12 listen, 13 slip, 14 pointing hand, 15 dragging hand; any other id the normal arrow. */
juce::MouseCursor toolCursor (int id);

/** The hint text of a tool situation id (1..20); clips selects the playlist's wording. */
juce::String toolHint (int id, bool clips);
} // namespace kelv
