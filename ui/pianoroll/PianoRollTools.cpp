#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void PianoRollComponent::removeNote (int note)
{
    erasedDuringPress = true;
    editNotes ([note] (Pattern& p) { std::vector<int> list { note }; p.removeNotes (list); }, true);
}

void PianoRollComponent::rightPress (const juce::MouseEvent& e, int n)
{
    if (n < 0)
    {
        const int g = ghostNoteAt (e.x, e.y);
        if (ghostsEditable && g >= 0)
        {
            setSelection ({});
            editNotes ([g] (Pattern& p) { std::vector<int> list { g }; p.removeNotes (list); }, true);
            return;
        }
        if (e.getNumberOfClicks() >= 2 && g >= 0)
        {
            engine.selectChannel (pattern().notes[(size_t) g].channel);
            return;
        }
    }
    dragMode = erase;
    rightPressOnEmpty = n < 0;
    setSelection ({});
    if (n >= 0)
        removeNote (n);
}

void PianoRollComponent::startSelectionBox (int n, bool shift)
{
    dragMode = selectBox;
    clickedNote = n;
    selectionBase = shift ? selectedNotes : std::vector<int>();
    lassoRect = {};
    setSelection (selectionBase);
}

void PianoRollComponent::toolPress (EditTool tool, int n, juce::Point<int> at)
{
    switch (tool)
    {
        case EditTool::eraser:
            dragMode = erase;
            setSelection ({});
            if (n >= 0)
                removeNote (n);
            break;
        case EditTool::mute:
            dragMode = muteNotes;
            mutedInDrag.clear();
            muteTarget = n < 0 || ! pattern().notes[(size_t) n].muted;
            if (n >= 0)
            {
                mutedInDrag.push_back (n);
                editNotes ([this, n] (Pattern& p) { p.notes[(size_t) n].muted = muteTarget; }, true);
            }
            break;
        case EditTool::knife:
            dragMode = knifeLine;
            lineStart = lineEnd = at;
            repaint();
            break;
        case EditTool::zoom:
            dragMode = zoomBox;
            lassoRect = {};
            break;
        case EditTool::listen:
            dragMode = listen;
            listenAt (at.x);
            break;
        default: break;
    }
}

void PianoRollComponent::dragErase (const juce::MouseEvent& e)
{
    // A right press held still on empty grid becomes the knife's line.
    if (rightPressOnEmpty && ! erasedDuringPress && ! pressMoved)
    {
        if (e.getLengthOfMousePress() > 349)
        {
            dragMode = knifeLine;
            lineStart = e.getMouseDownPosition();
            lineEnd = e.getPosition();
            repaint();
            return;
        }
        if (e.getDistanceFromDragStart() > 3)
            pressMoved = true;
    }
    const int n = noteUnder (e.x, e.y);
    if (n >= 0)
        removeNote (n);
}

void PianoRollComponent::dragMute (const juce::MouseEvent& e)
{
    const int n = noteUnder (e.x, e.y);
    if (n < 0 || std::find (mutedInDrag.begin(), mutedInDrag.end(), n) != mutedInDrag.end())
        return;
    mutedInDrag.push_back (n);
    editNotes ([this, n] (Pattern& p) { p.notes[(size_t) n].muted = muteTarget; }, true);
}

void PianoRollComponent::dragBox (const juce::MouseEvent& e)
{
    const auto press = e.getMouseDownPosition();
    if (e.getDistanceFromDragStart() <= 2 && (lassoRect.getWidth() < 1 || lassoRect.getHeight() < 1))
        return;
    const auto grid = gridArea();
    const int left = juce::jmax (keyboardWidth, juce::jmin (press.x, e.x)), right = juce::jmin (grid.getRight(), juce::jmax (press.x, e.x));
    const int top = juce::jmax (gridTop, juce::jmin (press.y, e.y)), bottom = juce::jmin (grid.getBottom(), juce::jmax (press.y, e.y));
    lassoRect = right - left < 0 || bottom - top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left, bottom - top);
    if (dragMode == zoomBox)
    {
        lassoRect = { lassoRect.getX(), gridTop, lassoRect.getWidth(), grid.getHeight() };
        repaint();
        return;
    }
    const int high = yToKey (top), low = yToKey (bottom);
    const double tl = xToTick (left), tr = xToTick (right);
    auto selection = selectionBase;
    const auto& notes = pattern().notes;
    for (const int i : visibleNoteIndexes())
    {
        const auto& n = notes[(size_t) i];
        if ((double) n.position < tr && (double) (n.position + n.length) > tl && n.key >= low && n.key <= high)
            selection.push_back (i);
    }
    setSelection (selection);
}

void PianoRollComponent::finishToolGesture (const juce::MouseEvent& e)
{
    if (dragMode == zoomBox)
    {
        if (lassoRect.getWidth() < 5)
            zoomInAt (e.x);
        else
            zoomToRange (xToTick (lassoRect.getX()), xToTick (lassoRect.getRight()));
    }
    else if (dragMode == selectBox && (lassoRect.getWidth() <= 0 || lassoRect.getHeight() <= 0) && clickedNote >= 0)
    {
        auto selection = selectionBase;
        if (const auto found = std::find (selection.begin(), selection.end(), clickedNote); found != selection.end())
            selection.erase (found);
        else
            selection.push_back (clickedNote);
        setSelection (selection);
    }
    else if (dragMode == knifeLine)
        cutWithKnife (lineStart, lineEnd, ! e.mods.isAltDown());
    else if (dragMode == listen)
    {
        keyAudition.stopAll();
        pressedKeys.clear();
    }
}

void PianoRollComponent::cutWithKnife (juce::Point<int> a, juce::Point<int> b, bool snap)
{
    const auto step = snapTicks();
    const auto cutTick = [&] (int x) { return snap ? snapTime (xToTick (x) + (double) (step / 2), true) : snapTime (xToTick (x), false); };
    std::vector<std::pair<int, std::int64_t>> cuts;
    const auto& notes = pattern().notes;
    if ((int) std::hypot ((double) (a.x - b.x), (double) (a.y - b.y)) < 3)
    {
        const int n = noteUnder (a.x, a.y);
        if (n >= 0)
        {
            const auto t = cutTick (a.x);
            if (notes[(size_t) n].position < t && t < notes[(size_t) n].position + notes[(size_t) n].length)
                cuts.push_back ({ n, t });
        }
    }
    else
    {
        const int yMin = juce::jmin (a.y, b.y), yMax = juce::jmax (a.y, b.y);
        for (int i = 0; i < (int) notes.size(); ++i)
        {
            const auto& n = notes[(size_t) i];
            if (! showsChannel (n.channel))
                continue;
            const int rowTop = rowForKey (n.key) * keyHeight - scrollY + gridTop;
            const int centre = rowTop + keyHeight / 2;
            if (yMax < rowTop || centre < yMin - keyHeight / 2)
                continue;
            double x = a.x;
            if (a.y != b.y)
            {
                const int yc = juce::jlimit (yMin, yMax, centre);
                x = (double) (yc - a.y) * (b.x - a.x) / (double) (b.y - a.y) + a.x;
            }
            const auto t = cutTick ((int) std::round (x));
            if (n.position < t && t < n.position + n.length)
                cuts.push_back ({ i, t });
        }
    }
    if (cuts.empty())
        return;
    setSelection ({});
    editNotes (
        [&] (Pattern& p) {
            for (const auto& [index, tick] : cuts)
                p.splitNote (index, tick);
        },
        true);
    sortNotes();
}

void PianoRollComponent::listenAt (int x)
{
    const double t = xToTick (x);
    const int channel = editedChannel();
    std::vector<int> keys;
    std::vector<float> velocities;
    for (const auto& n : pattern().notes)
        if (n.channel == channel && ! n.muted && (double) n.position <= t && t < (double) (n.position + n.length)
            && std::find (keys.begin(), keys.end(), n.key) == keys.end())
            keys.push_back (n.key), velocities.push_back (n.velocity);
    if (channel != listenChannel)
        keyAudition.stopAll();
    for (const int k : pressedKeys)
        if (std::find (keys.begin(), keys.end(), k) == keys.end())
            keyAudition.release (k);
    for (size_t i = 0; i < keys.size(); ++i)
        if (! keyAudition.holdsTag (keys[i]))
            keyAudition.play (channel, keys[i], velocities[i], keys[i]);
    pressedKeys = keys;
    listenChannel = channel;
}

void PianoRollComponent::zoomAround (int x, double factor)
{
    // The tick under x stays where it is.
    const double e = x - keyboardWidth, z = juce::jlimit (1.0 / 120.0, 0.5, pixelsPerTick * factor);
    viewStartTick = juce::jmax (0.0, viewStartTick + e / pixelsPerTick - e / z);
    pixelsPerTick = z;
    updateScrollbars();
    repaint();
}

void PianoRollComponent::zoomInAt (int x) { zoomAround (x, 2.0); }
void PianoRollComponent::zoomOutAt (int x) { zoomAround (x, 0.5); }

void PianoRollComponent::zoomToRange (double a, double b)
{
    if (b - a < 1.0)
        return;
    pixelsPerTick = juce::jlimit (1.0 / 120.0, 0.5, (getWidth() < 85 ? 0 : getWidth() - 84) / (b - a));
    viewStartTick = juce::jmax (0.0, a);
    updateScrollbars();
    repaint();
}
} // namespace kelv
