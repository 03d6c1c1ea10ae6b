#include "ui/theme/ToolStrip.h"

#include "ui/theme/Theme.h"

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

juce::String toolHint (int kind, bool clips)
{
    if (! clips)
        return {};
    const juce::String common = "  " + TRANS ("[RMB] delete  [Ctrl][LMB] select  [Alt] no snap");
    const juce::String noSnap = "  " + TRANS ("[Alt] no snap");
    switch (kind)
    {
        case 1: return TRANS ("[LMB] place the Picker's clip, drag to position it") + common;
        case 2: return TRANS ("[LMB] drag paints clips end to end") + common;
        case 3: return TRANS ("Clip: [LMB] drag moves  [Shift][LMB] copies  [2xLMB] opens  [RMB] deletes");
        case 4: return TRANS ("[Shift][LMB] drags a copy of the clip (selection)");
        case 5: return TRANS ("Clip end: [LMB] drag resizes") + noSnap;
        case 6: return TRANS ("Clip start: [LMB] drag trims, the content stays in place") + noSnap;
        case 7: return TRANS ("[LMB] drag slides the clip's content inside it (the clip stays)");
        case 8: return TRANS ("[Ctrl][LMB] adds to / removes from the selection");
        case 9: return TRANS ("[LMB] drag draws a selection box  [Shift] adds");
        case 10: return TRANS ("[LMB] click or drag deletes");
        case 11: return TRANS ("[LMB] click or drag mutes / unmutes");
        case 12: return TRANS ("[LMB] drag a line to cut across, a click cuts here") + noSnap;
        case 13: return TRANS ("[LMB] click zooms in, drag a range to zoom to it  [RMB] zooms out");
        case 14: return TRANS ("[LMB] click or drag plays from here");
        case 15: return TRANS ("Fade: [LMB] drag sets its length");
        case 16: return TRANS ("Clip gain: [LMB] drag up / down (the selected clips together)  [RMB] menu");
        case 17: return TRANS ("Point: [LMB] drag moves, then [Shift] keeps time, [Ctrl] keeps value  [Alt] no snap  [RMB] menu");
        case 18: return TRANS ("Curve: [LMB] or [RMB] adds a point (hold and drag to place it)");
        case 19: return TRANS ("Tension: [LMB] drag up / down bends the segment ([Ctrl] fine)  [RMB] straight");
        case 20: return TRANS ("[LMB] clip menu");
        default: return {};
    }
}

juce::MouseCursor toolCursor (int id)
{
    switch (id)
    {
        case 3: return juce::MouseCursor::UpDownLeftRightResizeCursor;
        case 4: return juce::MouseCursor::CopyingCursor;
        case 5: return juce::MouseCursor::LeftRightResizeCursor;
        case 6: return juce::MouseCursor::UpDownResizeCursor;
        case 10: return juce::MouseCursor::CrosshairCursor;
        case 14: return juce::MouseCursor::PointingHandCursor;
        case 15: return juce::MouseCursor::DraggingHandCursor;
        default: return juce::MouseCursor::NormalCursor;
    }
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

void ToolStrip::paint (juce::Graphics& g)
{
    g.fillAll (theme::controlFill); // the strip is opaque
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
