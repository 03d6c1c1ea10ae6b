#pragma once

#include "ui/theme/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
/** The editing tools of the note and clip editors. */
enum class EditTool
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
    EditTool id;
    int icon;
    const char* label;
    const char* description;
    const char* defaultKey;
};

/** The ten tools in id order. */
const std::array<ToolInfo, 10>& toolTable();
juce::String toolName (EditTool tool);

/** The hint text of a tool cursor kind; the playlist passes clips = true. */
juce::String toolHint (int kind, bool clips);
/** The mouse cursor of a cursor id (3 move, 4 copy, 5 left-right, 6 up-down, 10 crosshair,
    14 pointing hand, 15 dragging hand; the tool icon cursors fall back to the normal arrow until
    the icon set has their shapes). */
juce::MouseCursor toolCursor (int id);

/** One icon button per tool; the playlist leaves out the drum brush, the piano roll the slip tool. */
class ToolStrip : public juce::Component
{
public:
    explicit ToolStrip (bool forPlaylist);

    EditTool getTool() const noexcept { return tool; }
    /** Selects a tool and calls onToolChanged. */
    void setTool (EditTool newTool);
    /** Rebuilds the tooltips with a key text per tool id. */
    void updateHints (const std::function<juce::String (EditTool)>& keyText);
    int preferredWidth (int buttonHeight) const;

    /** The program-wide tool-icon size option (0 small, 1 medium, 2 large) every strip reads. */
    static void setIconSizeOption (int size);
    static int iconSizeOption();

    std::function<void (EditTool)> onToolChanged;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void refreshToggles();

    EditTool tool = EditTool::pencil;
    std::vector<EditTool> tools;
    std::vector<std::unique_ptr<IconButton>> buttons;
};
} // namespace kelv
