#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"

#include <cmath>

namespace kelv
{
namespace
{
/** The song tick of a tick of the pattern: in pattern mode the tick itself; in song mode inside the
    pattern's clip under the play position, else its earliest clip (lowest track first), limited
    to that clip; -1 when the pattern has no clip. */
double songTickForPatternTick (const Song& song, int pattern, double tick, double playPosition)
{
    if (song.mode == 0)
        return juce::jmax (tick, 0.0);
    const Clip* under = nullptr;
    const Clip* earliest = nullptr;
    for (const auto& c : song.playlist)
    {
        if (c.kind != Clip::patternClip || c.pattern != pattern)
            continue;
        if (playPosition >= (double) c.start && playPosition < (double) (c.start + c.length) && (under == nullptr || c.track < under->track))
            under = &c;
        if (earliest == nullptr || c.start < earliest->start || (c.start == earliest->start && c.track < earliest->track))
            earliest = &c;
    }
    const auto* clip = under != nullptr ? under : earliest;
    if (clip == nullptr)
        return -1.0;
    return juce::jlimit ((double) clip->start, (double) (clip->start + clip->length), (double) clip->start + tick - (double) clip->offset);
}
} // namespace

int PianoRollComponent::verticalScrollLimit() const
{
    return juce::jmax (0, keyRows.rowCount * keyHeight - gridArea().getHeight());
}

void PianoRollComponent::middlePress (const juce::MouseEvent& e)
{
    const auto grid = gridArea();
    const bool onKeys = e.x < keyboardWidth && e.y >= gridTop && e.y < grid.getBottom();
    const bool onRuler = e.y >= 48 && e.y < gridTop && e.x >= keyboardWidth;
    const bool inGrid = grid.contains (e.getPosition());
    if (onKeys || (inGrid && e.mods.isCtrlDown() && ! e.mods.isAltDown()))
    {
        dragMode = keyHeightDrag;
        keyDragAnchorKey = yToKey (e.y);
        keyDragStartHeight = keyHeight;
        keyDragAnchorY = rowForKey (keyDragAnchorKey) * keyHeight + keyHeight / 2 - scrollY + gridTop;
        keyDragAccum = 0.0;
        keyDragLastY = e.y;
    }
    else if (onRuler || (inGrid && e.mods.isAltDown()))
    {
        dragMode = zoomDrag;
        const double w = getWidth() >= 85 ? getWidth() - 84 : 1;
        zoomDragStartSpan = zoomDragSpan = juce::jmax (w / pixelsPerTick, 1.0e-9);
        zoomDragCentre = viewStartTick + w / 2.0 / pixelsPerTick;
        zoomDragAccum = 0.0;
        zoomDragLast = e.getPosition();
    }
    else
    {
        dragMode = pan;
        panStartTick = viewStartTick;
        panStartScrollY = scrollY;
        setMouseCursor (toolCursor (15));
    }
}

void PianoRollComponent::keyboardPress (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown())
    {
        dragMode = selectKeys;
        selectionBase = e.mods.isShiftDown() ? selectedNotes : std::vector<int>();
        dragView (e);
        return;
    }
    if (e.mods.isPopupMenu())
    {
        showKeyMenu (yToKey (e.y));
        return;
    }
    dragMode = playKeys;
    const int key = yToKey (e.y);
    previewKey (key, keyVelocityAt (e.x, key));
}

void PianoRollComponent::rulerPress (const juce::MouseEvent& e)
{
    const bool right = e.mods.isPopupMenu() && ! e.mods.isCtrlDown();
    if (right)
        if (const int m = patternMarkerAt (e.x); m >= 0)
        {
            showPatternMarkerMenu (m);
            return;
        }
    if ((right || e.mods.isLeftButtonDown())
        && (right || e.mods.isCtrlDown() || e.getNumberOfClicks() >= 2 || toolStrip.getTool() == EditTool::lasso))
    {
        dragMode = selectTimeRange;
        selectionBase = e.mods.isShiftDown() ? selectedNotes : std::vector<int>();
        return;
    }
    if (e.mods.isLeftButtonDown() && ! e.mods.isShiftDown())
    {
        dragMode = seek;
        seekAt (e.x, ! e.mods.isAltDown());
    }
}

bool PianoRollComponent::dragView (const juce::MouseEvent& e)
{
    const auto press = e.getMouseDownPosition();
    switch (dragMode)
    {
        case pan:
            viewStartTick = juce::jmax (panStartTick - (e.x - press.x) / pixelsPerTick, 0.0);
            scrollY = juce::jlimit (0, verticalScrollLimit(), panStartScrollY - (e.y - press.y));
            break;
        case keyHeightDrag:
        {
            keyDragAccum += (keyDragLastY - e.y) * (e.mods.isCtrlDown() ? 1.0 : 4.0);
            keyDragLastY = e.y;
            const int h = keyDragStartHeight + 2 * (int) std::round (keyDragAccum / 16.0);
            keyHeight = h < 7 ? 6 : juce::jmin (116, h);
            scrollY = juce::jlimit (0, verticalScrollLimit(), rowForKey (keyDragAnchorKey) * keyHeight + keyHeight / 2 - keyDragAnchorY + gridTop);
            break;
        }
        case zoomDrag:
        {
            const double w = getWidth() >= 85 ? getWidth() - 84 : 1;
            zoomDragAccum += juce::jlimit (-32, 32, zoomDragLast.y - e.y);
            zoomDragSpan = std::pow (2.0, -0.01 * zoomDragAccum) * zoomDragStartSpan;
            if (! e.mods.isCtrlDown())
                zoomDragCentre = juce::jmax (0.0, zoomDragCentre + (e.x - zoomDragLast.x) * zoomDragSpan * 0.5 * 0.01);
            zoomDragLast = e.getPosition();
            pixelsPerTick = juce::jlimit (1.0 / 120.0, 0.5, w / zoomDragSpan);
            viewStartTick = juce::jmax (zoomDragCentre - w * 0.5 / pixelsPerTick, 0.0);
            break;
        }
        case selectKeys:
        {
            const int k0 = yToKey (press.y), k1 = yToKey (e.y);
            auto selection = selectionBase;
            const auto& notes = pattern().notes;
            for (const int i : visibleNoteIndexes())
                if (notes[(size_t) i].key >= juce::jmin (k0, k1) && notes[(size_t) i].key <= juce::jmax (k0, k1))
                    selection.push_back (i);
            setSelection (selection);
            return true;
        }
        case playKeys:
            if (e.x < keyboardWidth && yToKey (e.y) != soundingKey)
                previewKey (yToKey (e.y), keyVelocityAt (e.x, yToKey (e.y)));
            return true;
        case selectTimeRange:
        {
            const bool snap = ! e.mods.isAltDown();
            const int xa = juce::jmin (press.x, e.x), xb = juce::jmax (press.x, e.x);
            const auto t0 = snapTime (xToTick (xa), snap);
            const auto t1 = snapTime (xToTick (xb) + (snap ? (double) snapTicks() : 0.0), snap);
            auto selection = selectionBase;
            const auto& notes = pattern().notes;
            for (const int i : visibleNoteIndexes())
                if (notes[(size_t) i].position >= t0 && notes[(size_t) i].position < t1)
                    selection.push_back (i);
            setSelection (selection);
            lassoRect = { (int) tickToX ((double) t0), gridTop, (int) tickToX ((double) t1) - (int) tickToX ((double) t0), gridArea().getHeight() };
            setTimeSelection (t0, t1);
            return true;
        }
        case seek: seekAt (e.x, ! e.mods.isAltDown()); return true;
        default: return false;
    }
    updateScrollbars();
    repaint();
    return true;
}

void PianoRollComponent::setTimeSelection (std::int64_t start, std::int64_t end)
{
    if (start < 0 || end <= start)
        start = end = -1;
    if (timeSelection[0] == start && timeSelection[1] == end)
        return;
    timeSelection[0] = start;
    timeSelection[1] = end;
    repaint();
}

void PianoRollComponent::seekAt (int x, bool snap)
{
    double t = xToTick (x);
    if (snap)
        t = (double) snapTime (t, true);
    const auto& song = engine.getSong();
    const double s = songTickForPatternTick (song, song.currentPattern, t, engine.currentTick());
    if (s >= 0.0)
    {
        engine.setPosition (s);
        return;
    }
    engine.edit ([] (Song& changed) { changed.mode = 0; }, false);
    engine.setPosition (juce::jmax (t, 0.0));
}
} // namespace kelv
