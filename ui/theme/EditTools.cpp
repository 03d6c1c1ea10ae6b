#include "ui/theme/EditTools.h"

#include "app/Translation.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <map>

namespace kelv
{
const std::array<ToolInfo, 10>& toolTable()
{
    static const std::array<ToolInfo, 10> table { {
        { "pencil", 34, "Pencil", "Click adds, drag moves, drag an edge resizes", 'P' },
        { "brush", 49, "Brush", "Drag to paint a run of notes or clips", 'B' },
        { "drumPaint", 64, "Drum brush", "Drag to paint one short hit per grid cell, on whatever key is under the mouse", 'N' },
        { "eraser", 35, "Eraser", "Click or drag to delete", 'D' },
        { "mute", 38, "Mute", "Click or drag to mute or unmute", 'T' },
        { "knife", 50, "Knife", "Drag a line to cut; a click cuts at the cursor", 'C' },
        { "lasso", 36, "Lasso", "Click or drag to select (Shift adds)", 'E' },
        { "zoom", 51, "Zoom", "Click zooms in, drag a range to zoom to it; right-click zooms out", 'Z' },
        { "listen", 52, "Listen", "Click or drag to hear what is under the cursor", 'Y' },
        { "slip", 53, "Slip", "Drag inside a clip to move its content under it", 'S' },
    } };
    return table;
}

const char* toolName (EditTool tool)
{
    const int value = (int) tool;
    return value >= 1 && value <= 9 ? toolTable()[(size_t) value].id : "pencil";
}

namespace
{
juce::MouseCursor iconCursor (int icon, int hotX, int hotY)
{
    // Without a display no custom cursor can be made; the arrow stands in.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return juce::MouseCursor::NormalCursor;
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, 22.0f, 22.0f);
    for (const auto offset : { juce::Point<float> (-1.0f, 0.0f), { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f } })
        drawIcon (g, icon, area + offset, juce::Colours::black);
    drawIcon (g, icon, area, juce::Colours::white);
    return juce::MouseCursor (image, hotX, hotY);
}
} // namespace

juce::MouseCursor toolCursor (int id)
{
    static std::map<int, juce::MouseCursor> built;
    if (const auto found = built.find (id); found != built.end())
        return found->second;
    juce::MouseCursor cursor;
    switch (id)
    {
        case 1: cursor = iconCursor (34, 4, 20); break;
        case 2: cursor = iconCursor (49, 4, 20); break;
        case 3: cursor = juce::MouseCursor::UpDownLeftRightResizeCursor; break;
        case 4: cursor = juce::MouseCursor::CopyingCursor; break;
        case 5: cursor = juce::MouseCursor::LeftRightResizeCursor; break;
        case 6: cursor = juce::MouseCursor::UpDownResizeCursor; break;
        case 7: cursor = iconCursor (35, 6, 18); break;
        case 8: cursor = iconCursor (38, 12, 12); break;
        case 9: cursor = iconCursor (50, 4, 20); break;
        case 10: cursor = juce::MouseCursor::CrosshairCursor; break;
        case 11: cursor = iconCursor (51, 10, 10); break;
        case 12: cursor = iconCursor (52, 12, 12); break;
        case 13: cursor = iconCursor (53, 12, 12); break;
        case 14: cursor = juce::MouseCursor::PointingHandCursor; break;
        case 15: cursor = juce::MouseCursor::DraggingHandCursor; break;
        default: cursor = juce::MouseCursor::NormalCursor; break;
    }
    built.emplace (id, cursor);
    return cursor;
}

juce::String toolHint (int id, bool clips)
{
    const auto noSnap = juce::String ("  ") + tr ("[Alt] no snap");
    const auto common = juce::String ("  ") + tr ("[RMB] delete  [Ctrl][LMB] select  [Alt] no snap");
    if (clips)
    {
        switch (id)
        {
            case 1: return tr ("[LMB] place the Picker's clip, drag to position it") + common;
            case 2: return tr ("[LMB] drag paints clips end to end") + common;
            case 3: return tr ("Clip: [LMB] drag moves  [Shift][LMB] copies  [2xLMB] opens  [RMB] deletes");
            case 4: return tr ("[Shift][LMB] drags a copy of the clip (selection)");
            case 5: return tr ("Clip end: [LMB] drag resizes") + noSnap;
            case 6: return tr ("Clip start: [LMB] drag trims, the content stays in place") + noSnap;
            case 7: return tr ("[LMB] drag slides the clip's content inside it (the clip stays)");
            case 14: return tr ("[LMB] click or drag plays from here");
            case 15: return tr ("Fade: [LMB] drag sets its length");
            case 16: return tr ("Clip gain: [LMB] drag up / down (the selected clips together)  [RMB] menu");
            case 17: return tr ("Point: [LMB] drag moves, then [Shift] keeps time, [Ctrl] keeps value  [Alt] no snap  [RMB] menu");
            case 18: return tr ("Curve: [LMB] or [RMB] adds a point (hold and drag to place it)");
            case 19: return tr ("Tension: [LMB] drag up / down bends the segment ([Ctrl] fine)  [RMB] straight");
            case 20: return tr ("[LMB] clip menu");
            default: break;
        }
    }
    else
    {
        switch (id)
        {
            case 1: return tr ("[LMB] add a note, drag to position it") + common;
            case 2: return tr ("[LMB] drag paints a run of notes  [Shift] one at a time") + common;
            case 3: return tr ("Note: [LMB] drag moves  [Shift][LMB] copies  [2xLMB] properties  [RMB] deletes  [Alt][Wheel] velocity");
            case 4: return tr ("[Shift][LMB] drags a copy of the note (selection)");
            case 5: return tr ("Note end: [LMB] drag resizes") + noSnap;
            case 6: return tr ("Note start: [LMB] drag resizes, the end stays") + noSnap;
            case 14: return tr ("[LMB] click or drag plays the notes under the cursor");
            default: break;
        }
    }
    // Situations both editors share.
    switch (id)
    {
        case 8: return tr ("[Ctrl][LMB] adds to / removes from the selection");
        case 9: return tr ("[LMB] drag draws a selection box  [Shift] adds");
        case 10: return tr ("[LMB] click or drag deletes");
        case 11: return tr ("[LMB] click or drag mutes / unmutes");
        case 12: return tr ("[LMB] drag a line to cut across, a click cuts here") + noSnap;
        case 13: return tr ("[LMB] click zooms in, drag a range to zoom to it  [RMB] zooms out");
        default: return {};
    }
}
} // namespace kelv
