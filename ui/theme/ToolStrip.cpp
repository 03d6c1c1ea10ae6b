#include "ui/theme/ToolStrip.h"

namespace kelv
{
const std::array<ToolInfo, 10>& toolTable()
{
    static const std::array<ToolInfo, 10> table { {
        { EditTool::pencil, 34, "Pencil", "Draws and moves; click empty space to add", "P" },
        { EditTool::brush, 49, "Brush", "Paints a run of copies as you drag", "B" },
        { EditTool::drumPaint, 49, "Drum brush", "Paints notes on every step you cross", "" },
        { EditTool::eraser, 35, "Eraser", "Deletes what you click or cross", "D" },
        { EditTool::mute, 38, "Mute", "Mutes or unmutes what you click or cross", "T" },
        { EditTool::knife, 50, "Knife", "Cuts along the line you drag", "C" },
        { EditTool::lasso, 6, "Select", "Drag a box to select", "E" },
        { EditTool::zoom, 51, "Zoom", "Drag a box to zoom in; right-click zooms out", "Z" },
        { EditTool::listen, 52, "Listen", "Plays from the mouse while held", "Y" },
        { EditTool::slip, 53, "Slip", "Slides the content inside clips", "S" },
    } };
    return table;
}

juce::String toolName (EditTool tool)
{
    return toolTable()[(size_t) tool].label;
}

ToolStrip::ToolStrip (bool forPlaylist)
{
    for (const auto& info : toolTable())
    {
        if ((forPlaylist && info.id == EditTool::drumPaint) || (! forPlaylist && info.id == EditTool::slip))
            continue;
        tools.push_back (info.id);
        auto button = std::make_unique<IconButton> (juce::String ("tool") + info.label, info.icon);
        button->setFlat (true);
        button->setClickingTogglesState (false);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        const auto id = info.id;
        button->onClick = [this, id] { setTool (id); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
    updateHints ([] (EditTool t) { return juce::String (toolTable()[(size_t) t].defaultKey); });
    refreshToggles();
}

void ToolStrip::setTool (EditTool newTool)
{
    tool = newTool;
    refreshToggles();
    if (onToolChanged)
        onToolChanged (tool);
}

void ToolStrip::updateHints (const std::function<juce::String (EditTool)>& keyText)
{
    for (size_t i = 0; i < tools.size(); ++i)
    {
        const auto& info = toolTable()[(size_t) tools[i]];
        const auto key = keyText ? keyText (tools[i]) : juce::String();
        buttons[i]->setTooltip (juce::String (info.label) + (key.isEmpty() ? juce::String() : " (" + key + ")") + "\n"
                                + info.description + "\n"
                                + "Every tool: right-click deletes, Alt ignores the grid, Ctrl+drag selects");
    }
}

int ToolStrip::preferredWidth (int buttonHeight) const
{
    return (int) buttons.size() * buttonHeight;
}

void ToolStrip::resized()
{
    const int side = getHeight();
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds ((int) i * side, 0, side, side);
}

void ToolStrip::refreshToggles()
{
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (tools[i] == tool, juce::dontSendNotification);
}
} // namespace kelv
