#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"
#include "ui/notetools/NoteGroups.h"
#include "ui/notetools/Scales.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
std::vector<Note> stretchNotes (const std::vector<Note>& notes, std::int64_t from, std::int64_t to, std::int64_t newTo, std::int64_t m)
{
    auto result = notes;
    if (from >= to)
        return result;
    const double f = (double) juce::jmax (newTo - from, m) / (double) (to - from);
    for (auto& n : result)
    {
        const auto s = (std::int64_t) std::llround ((double) (n.position - from) * f);
        const auto e = (std::int64_t) std::llround ((double) (n.position + n.length - from) * f);
        n.position = juce::jmax<std::int64_t> (from + s, 0);
        n.length = juce::jmax (from + e - n.position, m);
    }
    return result;
}

//==============================================================================
PianoRollComponent::HitInfo PianoRollComponent::hitAt (juce::Point<int> p) const
{
    HitInfo hit;
    const auto grid = gridArea();
    if (p.x < keyboardWidth && p.y >= gridTop)
    {
        if (p.y < grid.getBottom())
        {
            hit.key = yToKey (p.y);
            return hit;
        }
    }
    if (laneArea().contains (p))
    {
        const auto& notes = pattern().notes;
        double best = 5.0;
        for (const int i : visibleNoteIndexes())
        {
            const double d = std::abs (tickToX ((double) notes[(size_t) i].position) - p.x);
            if (d < best)
                best = d, hit.note = i;
        }
        return hit;
    }
    if (! grid.contains (p))
        return hit;
    hit.key = yToKey (p.y);
    const auto handle = stretchHandleRect();
    if (p.x >= handle.getX() - 2 && p.y >= handle.getY() - 2 && p.x < handle.getX() - 2 + juce::jmax (handle.getWidth() + 4.0f, 0.0f)
        && p.y < handle.getY() - 2 + juce::jmax (handle.getHeight() + 4.0f, 0.0f))
    {
        hit.onStretchHandle = true;
        return hit;
    }
    const auto& notes = pattern().notes;
    for (int i = (int) notes.size() - 1; i >= 0; --i)
    {
        const auto& n = notes[(size_t) i];
        if (! showsChannel (n.channel) || n.key != hit.key)
            continue;
        const double x0 = tickToX ((double) n.position), x1 = juce::jmax (tickToX ((double) (n.position + n.length)), x0 + 4.0);
        if (p.x < x0 || p.x >= x1)
            continue;
        const double edge = juce::jlimit (2.0, 6.0, (x1 - x0) / 4.0);
        hit.note = i;
        hit.zone = p.x >= x1 - edge ? noteEnd : (x1 - x0 >= 16.0 && leftEdgeResize && p.x < x0 + edge) ? noteStart : noteBody;
        return hit;
    }
    hit.ghostNote = ghostNoteAt (p.x, p.y);
    return hit;
}

int PianoRollComponent::noteUnder (int x, int y, bool& onEnd, bool& onStart) const
{
    onEnd = onStart = false;
    if (! gridArea().contains (x, y))
        return -1;
    const auto hit = hitAt ({ x, y });
    onEnd = hit.zone == noteEnd;
    onStart = hit.zone == noteStart;
    return hit.note;
}

int PianoRollComponent::noteUnder (int x, int y) const
{
    bool onEnd, onStart;
    return noteUnder (x, y, onEnd, onStart);
}

int PianoRollComponent::ghostNoteAt (int x, int y) const
{
    if (! ghostsOn || allChannels)
        return -1;
    const int key = yToKey (y);
    const auto& notes = pattern().notes;
    for (int i = (int) notes.size() - 1; i >= 0; --i)
    {
        const auto& n = notes[(size_t) i];
        if (n.channel != editedChannel() && n.key == key && isShadowChannelShown (n.channel) && tickToX ((double) n.position) <= x
            && x < tickToX ((double) (n.position + n.length)))
            return i;
    }
    return -1;
}

juce::Rectangle<float> PianoRollComponent::stretchHandleRect() const
{
    const auto& notes = pattern().notes;
    bool any = false;
    std::int64_t start = 0, end = 0;
    int high = 0, low = 127;
    for (const int i : selectedNotes)
    {
        if (i < 0 || i >= (int) notes.size() || ! showsChannel (notes[(size_t) i].channel))
            continue;
        const auto& n = notes[(size_t) i];
        start = any ? juce::jmin (start, n.position) : n.position;
        end = any ? juce::jmax (end, n.position + n.length) : n.position + n.length;
        high = juce::jmax (high, n.key);
        low = juce::jmin (low, n.key);
        any = true;
    }
    if (! any || start >= end)
        return {};
    const auto grid = gridArea();
    const int gt = gridTop, gb = gt + grid.getHeight();
    const float centre = juce::jlimit ((float) gt + 10.0f, (float) juce::jmax (gb - 10, gt + 10),
                                       (keyToY (high) + keyToY (low) + keyHeight) / 2.0f);
    const juce::Rectangle<float> r ((float) tickToX ((double) end) + 2.0f, centre - 9.0f, 9.0f, 18.0f);
    if (r.getX() < keyboardWidth + grid.getWidth() && r.getY() < gb && r.getX() + 9.0f > keyboardWidth && grid.getWidth() > 0
        && grid.getHeight() > 0 && r.getY() + 18.0f > gt)
        return r;
    return {};
}

void PianoRollComponent::repaintHover (const HitInfo& h)
{
    const auto& notes = pattern().notes;
    if (h.key >= 0)
        repaint (0, keyToY (h.key) - 1, getWidth(), keyHeight + 2);
    for (const int i : { h.note, h.ghostNote })
        if (i >= 0 && i < (int) notes.size())
        {
            repaint (0, keyToY (notes[(size_t) i].key) - 1, getWidth(), keyHeight + 2);
            repaint (laneArea());
        }
}

void PianoRollComponent::repaintKeyboard() { repaint (0, gridTop, keyboardWidth, getHeight()); }

void PianoRollComponent::updateHover (juce::Point<int> p, juce::ModifierKeys mods)
{
    lastMousePos = p;
    const auto t = hitAt (p);
    if (! (t == hover))
    {
        repaintHover (hover);
        hover = t;
        repaintHover (hover);
    }
    if (dragMode == dragNone)
        updateMouseCursor (mods);
}

void PianoRollComponent::updateMouseCursor (juce::ModifierKeys mods)
{
    const int x = lastMousePos.x, y = lastMousePos.y;
    const bool ctrl = mods.isCtrlDown(), shift = mods.isShiftDown();
    const auto grid = gridArea();
    const auto tool = toolStrip.getTool();
    int id = 0;
    if (x < keyboardWidth && y >= gridTop && y < grid.getBottom())
        id = ctrl ? 10 : 14;
    else if (laneArea().contains (x, y))
        id = 1;
    else if (grid.contains (x, y) && hover.onStretchHandle && ! ctrl)
        id = 5;
    else if (grid.contains (x, y) && hover.note < 0 && ghostsEditable && ! ctrl && hover.ghostNote >= 0)
        id = 3;
    else if (! grid.contains (x, y))
        id = (y >= 48 && y < gridTop && x >= keyboardWidth && ctrl) ? 10 : 0;
    else if (ctrl || tool == EditTool::lasso)
        id = 10;
    else
    {
        const bool onNote = hover.note >= 0 && hover.zone != none;
        const bool painter = tool == EditTool::brush || tool == EditTool::drumPaint;
        if (shift && ! onNote && ! painter)
            id = 10;
        else if (tool == EditTool::eraser) id = 7;
        else if (tool == EditTool::mute) id = 8;
        else if (tool == EditTool::knife) id = 9;
        else if (tool == EditTool::zoom) id = 11;
        else if (tool == EditTool::listen) id = 12;
        else if (tool == EditTool::slip) id = 13;
        else if (onNote)
            id = hover.zone == noteBody ? (shift ? 4 : 3) : 5;
        else
            id = painter ? 2 : 1;
    }
    setMouseCursor (toolCursor (id));
}

juce::String PianoRollComponent::keyName (int key) const { return noteNameWithOctave (key); }

juce::String PianoRollComponent::noteDescription (int note) const
{
    const auto& notes = pattern().notes;
    if (note < 0 || note >= (int) notes.size())
        return {};
    const auto& n = notes[(size_t) note];
    return keyName (n.key) + "  " + juce::String (juce::roundToInt (n.velocity * 100.0f)) + "%";
}

ui::Hint PianoRollComponent::firstNoteHint()
{
    keyHeight = 18;
    pixelsPerTick = 4.0 / 15.0;
    scrollToNotes (false);
    const auto visible = visibleNoteIndexes();
    if (visible.empty())
        return {};
    const auto& n = pattern().notes[(size_t) visible.front()];
    const juce::Point<int> p ((int) tickToX ((double) (n.position + n.length)) - 2, keyToY (n.key) + keyHeight / 2);
    updateHover (p, {});
    return getHint (p);
}

ui::Hint PianoRollComponent::getHint (juce::Point<int> p)
{
    const auto grid = gridArea();
    const auto mods = juce::ModifierKeys::getCurrentModifiers();
    const auto h = hitAt (p);
    if (p.x < keyboardWidth && p.y >= gridTop && p.y < grid.getBottom())
    {
        const float v = keyVelocityAt (p.x, h.key);
        return { tr ("Keyboard: [LMB] hear the key (further right = louder)  [Ctrl][LMB] select its notes  [MMB] drag: taller / shorter keys"),
                 keyName (h.key) + "  " + trArgs ("vel {0}", { juce::String (juce::roundToInt (v * 127.0f)) }) };
    }
    if (laneArea().contains (p))
        return { trArgs ("{0} lane: [LMB] drag draws  [RMB] drag draws a line  [Shift][LMB] one value  [Alt][LMB] reset  [Alt][Wheel] over a note: adjust",
                         { laneBox.getText() }),
                 noteDescription (h.note) };
    if (p.y >= 48 && p.y < gridTop && p.x >= keyboardWidth)
        return { tr ("Ruler: [LMB] position  [Alt] no snap  [Ctrl][LMB], [RMB] or [2xLMB] drag selects the notes in a time range  [Ctrl][Wheel] or a pinch: zoom  [Shift][Wheel] scroll"),
                 {} };
    if (! grid.contains (p))
        return {};
    if (h.onStretchHandle)
        return { tr ("Stretch handle: [LMB] drag stretches or squeezes the selected notes in time (from the selection's start)  [Alt] no snap"),
                 trArgs ("{0} selected", { juce::String ((int) selectedNotes.size()) }) };
    const auto& notes = pattern().notes;
    if (h.note < 0 && h.ghostNote >= 0)
    {
        const auto& channels = engine.getSong().channels;
        const int ch = notes[(size_t) h.ghostNote].channel;
        const juce::String name = ch >= 0 && ch < (int) channels.size() ? juce::String (juce::CharPointer_UTF8 (channels[(size_t) ch].name.c_str())) : juce::String();
        return { ghostsEditable ? trArgs ("Ghost note of {0} (editable): [LMB] edit it (switches to {0})  [RMB] deletes it  [Ctrl][Alt][V] read-only ghosts", { name })
                                : trArgs ("Ghost note of {0}: double [RMB] edits that channel  [Alt][V] hides ghost notes  [Ctrl][Alt][V] makes them editable", { name }),
                 keyName (notes[(size_t) h.ghostNote].key) };
    }
    const bool onNote = h.note >= 0 && h.zone != none;
    const auto tool = toolStrip.getTool();
    const bool painter = tool == EditTool::brush || tool == EditTool::drumPaint;
    int id;
    if (mods.isCtrlDown())
        id = onNote ? 8 : 9;
    else if (tool == EditTool::lasso || (mods.isShiftDown() && ! onNote && ! painter))
        id = 9;
    else if (tool == EditTool::eraser) id = 10;
    else if (tool == EditTool::mute) id = 11;
    else if (tool == EditTool::knife) id = 12;
    else if (tool == EditTool::zoom) id = 13;
    else if (tool == EditTool::listen) id = 14;
    else if (onNote)
        id = h.zone == noteBody ? (mods.isShiftDown() ? 4 : 3) : h.zone == noteStart ? 6 : 5;
    else
        id = painter ? 2 : 1;
    return { toolHint (id, false), onNote ? noteDescription (h.note) : keyName (h.key) };
}

void PianoRollComponent::mouseMove (const juce::MouseEvent& e) { updateHover (e.getPosition(), e.mods); }

void PianoRollComponent::mouseExit (const juce::MouseEvent&)
{
    lastMousePos = { -1, -1 };
    if (! (hover == HitInfo()))
    {
        hover = {};
        repaint();
    }
}

void PianoRollComponent::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (dragMode == dragNone && lastMousePos.x >= 0)
        updateMouseCursor (mods);
}

void PianoRollComponent::visibilityChanged()
{
    if (isShowing())
        return;
    noteAudition.stopAll();
    if (soundingKey >= 0)
    {
        soundingKey = -1;
        repaintKeyboard();
    }
    keyAudition.stopAll();
    pressedKeys.clear();
}

void PianoRollComponent::previewKey (int key, float velocity)
{
    noteAudition.stopAll();
    soundingKey = key;
    noteAudition.play (editedChannel(), key, velocity, 0);
    repaintKeyboard();
}

//==============================================================================
void PianoRollComponent::mouseDown (const juce::MouseEvent& e)
{
    if (engine.getSong().channels.empty())
        return;
    pressModifiers = e.mods;
    scrollAnimating = false;
    rightPressOnEmpty = erasedDuringPress = pressMoved = false;
    hover = {};
    const int x = e.x, y = e.y;
    const auto grid = gridArea();
    if (e.mods.isMiddleButtonDown())
    {
        middlePress (e);
        return;
    }
    if (x < keyboardWidth && y >= gridTop && y < grid.getBottom())
    {
        keyboardPress (e);
        return;
    }
    if (y >= 48 && y < gridTop && x >= keyboardWidth)
    {
        rulerPress (e);
        return;
    }
    if (laneArea().contains (x, y) || ! grid.contains (x, y))
        return;
    if (e.mods.isLeftButtonDown() && ! e.mods.isCtrlDown())
    {
        const auto handle = stretchHandleRect();
        if (! handle.isEmpty() && handle.expanded (2.0f).contains (e.position))
        {
            draggedNotes.clear();
            dragOriginals.clear();
            const auto& notes = pattern().notes;
            for (const int i : selectedNotes)
                if (i >= 0 && i < (int) notes.size() && showsChannel (notes[(size_t) i].channel))
                    draggedNotes.push_back (i), dragOriginals.push_back (notes[(size_t) i]);
            notesExtent (dragOriginals, stretchStart, stretchEnd);
            clickedNote = draggedNotes.empty() ? -1 : draggedNotes.front();
            dragMode = stretch;
            setMouseCursor (toolCursor (5));
            return;
        }
    }
    bool onEnd = false, onStart = false;
    const int n = noteUnder (x, y, onEnd, onStart);
    const auto tool = toolStrip.getTool();
    if (n < 0 && e.mods.isLeftButtonDown() && ! e.mods.isCtrlDown() && ghostsEditable)
    {
        const int g = ghostNoteAt (x, y);
        if (g >= 0)
        {
            engine.selectChannel (pattern().notes[(size_t) g].channel);
            if (noteUnder (x, y) >= 0)
                mouseDown (e);
        }
        return;
    }
    const bool painter = tool == EditTool::brush || tool == EditTool::drumPaint;
    if (tool == EditTool::zoom && e.mods.isPopupMenu() && ! e.mods.isCtrlDown())
    {
        zoomOutAt (x);
        return;
    }
    if (e.mods.isPopupMenu())
    {
        rightPress (e, n);
        return;
    }
    if ((n < 0 && (tool == EditTool::lasso || e.mods.isCtrlDown() || (e.mods.isShiftDown() && ! painter)))
        || (n >= 0 && tool == EditTool::lasso && ! e.mods.isCtrlDown()))
    {
        startSelectionBox (n, e.mods.isShiftDown());
        return;
    }
    if (n >= 0 && e.mods.isCtrlDown())
    {
        auto selection = selectedNotes;
        if (isSelected (n))
            selection.erase (std::find (selection.begin(), selection.end(), n));
        else
            selection.push_back (n);
        setSelection (selection);
        return;
    }
    if (tool != EditTool::pencil && ! painter)
    {
        toolPress (tool, n, e.getPosition());
        return;
    }
    if (n < 0)
    {
        setSelection ({});
        lastEmptyClickTime = juce::Time::getMillisecondCounter();
        if (tool == EditTool::brush)
            startBrush (e);
        else if (tool == EditTool::drumPaint)
        {
            dragMode = drumPaint;
            lastDrumTick = lastDrumKey = -1;
            drumPaintAt (e.getPosition(), ! e.mods.isAltDown());
        }
        else
            startPencilNotes (e);
        return;
    }
    if (e.mods.isShiftDown() && ! onEnd && ! onStart)
        copyAndGrab (n, e);
    else
        grabNote (n, e, onEnd, onStart);
}

void PianoRollComponent::startPencilNotes (const juce::MouseEvent& e)
{
    const bool snap = ! e.mods.isAltDown();
    const auto t = juce::jmax<std::int64_t> (snapTime (xToTick (e.x), snap), 0);
    const auto length = defaultNoteLength();
    const int key = snapKeyToScale (yToKey (e.y));
    const auto stamp = stampNotes (t, key, length);
    if (stamp.empty())
        return;
    std::vector<int> added;
    editNotes ([&] (Pattern& p) { added = p.insertNotes (stamp, 0, -1); }, true);
    clickedNote = added.front();
    draggedNotes = added;
    dragOriginals = stamp;
    lastKeyDelta = -1000;
    if (added.size() > 1)
        setSelection (added);
    dragMode = moveNotes;
    grabOffset = 0;
    previewKey (stamp.front().key, noteTemplate.velocity);
}

void PianoRollComponent::grabNote (int n, const juce::MouseEvent& e, bool onEnd, bool onStart)
{
    const auto& p = pattern();
    if (! isSelected (n))
    {
        const auto group = noteGroupOf (p, n);
        setSelection (group.size() > 1 ? group : std::vector<int>());
    }
    clickedNote = n;
    draggedNotes = selectedNotes.empty() ? std::vector<int> { n } : selectedNotes;
    dragOriginals.clear();
    for (const int i : draggedNotes)
        dragOriginals.push_back (p.notes[(size_t) i]);
    dragMode = onEnd ? resizeEnd : onStart ? resizeStart : moveNotes;
    const auto& note = p.notes[(size_t) n];
    grabOffset = note.position - snapTime (xToTick (e.x), ! e.mods.isAltDown());
    lastNoteLength = note.length;
    noteTemplate = { note.velocity, note.pan, note.releaseVelocity, note.finePitch, note.modX, note.modY };
    previewKey (note.key, note.velocity);
}

void PianoRollComponent::copyAndGrab (int n, const juce::MouseEvent& e)
{
    const auto& p = pattern();
    const auto source = isSelected (n) ? selectedNotes : noteGroupOf (p, n);
    std::vector<Note> copies;
    for (const int i : source)
        copies.push_back (p.notes[(size_t) i]);
    const auto place = (size_t) (std::find (source.begin(), source.end(), n) - source.begin());
    std::vector<int> added;
    editNotes (
        [&] (Pattern& pat) {
            added = pat.insertNotes (copies, 0, -1);
            regroupNotes (pat, added);
        },
        true);
    setSelection (added);
    draggedNotes = added;
    dragOriginals = copies;
    lastKeyDelta = -1000;
    clickedNote = added[place];
    dragMode = moveNotes;
    grabOffset = copies[place].position - snapTime (xToTick (e.x), ! e.mods.isAltDown());
    previewKey (copies[place].key, copies[place].velocity);
}


//==============================================================================
const Note* PianoRollComponent::clickedPressCopy() const
{
    const auto it = std::find (draggedNotes.begin(), draggedNotes.end(), clickedNote);
    if (it == draggedNotes.end() || clickedNote >= (int) pattern().notes.size()
        || (size_t) (it - draggedNotes.begin()) >= dragOriginals.size())
        return nullptr;
    return &dragOriginals[(size_t) (it - draggedNotes.begin())];
}

void PianoRollComponent::editDragged (const std::function<void (Note&, const Note&)>& change)
{
    editNotes (
        [&] (Pattern& p) {
            for (size_t i = 0; i < draggedNotes.size() && i < dragOriginals.size(); ++i)
                if (draggedNotes[i] >= 0 && draggedNotes[i] < (int) p.notes.size())
                    change (p.notes[(size_t) draggedNotes[i]], dragOriginals[i]);
        },
        true);
}

void PianoRollComponent::mouseDrag (const juce::MouseEvent& e)
{
    switch (dragMode)
    {
        case moveNotes: dragMove (e); break;
        case resizeEnd: dragResizeEnd (e); break;
        case resizeStart: dragResizeStart (e); break;
        case stretch: dragStretch (e); break;
        case erase: dragErase (e); break;
        case muteNotes: dragMute (e); break;
        case selectBox:
        case zoomBox: dragBox (e); break;
        case listen: listenAt (e.x); break;
        case brushPaint: dragBrush (e); break;
        case drumPaint: drumPaintAt (e.getPosition(), ! e.mods.isAltDown()); break;
        case knifeLine:
            lineEnd = e.getPosition();
            repaint();
            break;
        default: dragView (e); break;
    }
    if (dragMode != dragNone)
        showDragStatus (e);
}

float PianoRollComponent::keyVelocityAt (int x, int key) const
{
    const int pc = ((key % 12) + 12) % 12;
    const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    return juce::jlimit (1.0f / 127.0f, 1.0f, (float) (x + 1) / (black ? 43.0f : 71.0f));
}

ui::Hint PianoRollComponent::dragStatus (const juce::MouseEvent& e) const
{
    const auto& notes = pattern().notes;
    const int count = juce::jmax (1, (int) draggedNotes.size());
    const bool clickedValid = clickedNote >= 0 && clickedNote < (int) notes.size();
    const auto steps = [] (std::int64_t ticks) { return juce::String ((double) ticks / 240.0, 2); };
    switch (dragMode)
    {
        case moveNotes:
        {
            const auto* o = clickedValid ? clickedPressCopy() : nullptr;
            if (o == nullptr)
                return {};
            const auto& n = notes[(size_t) clickedNote];
            const int dk = n.key - o->key;
            const double ds = (double) (n.position - o->position) / 240.0;
            const bool whole = std::abs (ds - std::round (ds)) < 1e-9;
            const auto stepText = (ds > 0.0 ? "+" : "") + (whole ? juce::String ((std::int64_t) std::llround (ds)) : juce::String (ds, 2));
            return { trArgs ("Moving {0} note(s): then [Shift] keeps the pitch  [Ctrl] keeps the time  [Alt] no snap", { juce::String (count) }),
                     keyName (n.key) + "  " + (dk >= 0 ? "+" : "") + juce::String (dk) + " st  " + stepText + " " + tr ("steps") };
        }
        case resizeEnd:
        case resizeStart:
            if (! clickedValid)
                return {};
            return { trArgs ("Resizing {0} note(s)  [Alt] no snap", { juce::String (count) }),
                     steps (notes[(size_t) clickedNote].length) + " " + tr ("steps") };
        case erase: return { tr ("Deleting what the mouse crosses"), {} };
        case playKeys:
            return { tr ("Hearing the key: further right on a key = louder"),
                     keyName (soundingKey) + "  "
                         + trArgs ("vel {0}", { juce::String (juce::roundToInt (keyVelocityAt (e.x, soundingKey) * 127.0f)) }) };
        case selectBox:
        case selectKeys:
        case selectTimeRange:
            return { tr ("Selecting  [Shift] adds to the selection"), trArgs ("{0} selected", { juce::String ((int) selectedNotes.size()) }) };
        case brushPaint: return { tr ("Painting notes  [Alt] no snap"), {} };
        case muteNotes: return { tr ("Muting / unmuting what the mouse crosses"), {} };
        case knifeLine: return { tr ("Cutting along the line  [Alt] no snap"), {} };
        case pan:
        case seek: return { tr ("Position  [Alt] no snap"), {} };
        case keyHeightDrag: return { tr ("Key height"), juce::String (keyHeight) + " px" };
        case zoomDrag: return { tr ("Zooming: drag up = closer, sideways = scroll  [Ctrl] zoom only"), {} };
        case drumPaint: return { tr ("Drum brush: one hit per grid cell, on the key under the mouse  [Alt] no snap"), {} };
        case stretch:
        {
            std::int64_t end = 0;
            for (const int i : draggedNotes)
                if (i >= 0 && i < (int) notes.size())
                    end = juce::jmax (end, notes[(size_t) i].position + notes[(size_t) i].length);
            const double ratio = (double) (end - stretchStart) / (double) juce::jmax<std::int64_t> (stretchEnd - stretchStart, 1);
            return { trArgs ("Stretching {0} note(s) in time  [Alt] no snap", { juce::String (count) }), "x" + juce::String (ratio, 2) };
        }
        default: return {};
    }
}

void PianoRollComponent::showDragStatus (const juce::MouseEvent& e)
{
    if (const auto status = dragStatus (e); ! status.isEmpty())
        ui::setTransientHint (status, 1200);
}

void PianoRollComponent::dragMove (const juce::MouseEvent& e)
{
    const auto* pressCopy = clickedPressCopy();
    if (pressCopy == nullptr)
        return;
    const auto o = *pressCopy;
    const bool snap = ! e.mods.isAltDown();
    std::int64_t dt = juce::jmax<std::int64_t> (snapTime (xToTick (e.x), snap) + grabOffset, 0) - o.position;
    int r = yToKey (e.y) - o.key;
    int k = yToKey (e.y);
    if (snapToScaleOn)
        k = snapKeyToScale (k);
    int dk = k - o.key;
    if (e.mods.isShiftDown() && ! pressModifiers.isShiftDown())
        dk = r = 0;
    if (e.mods.isCtrlDown() && ! pressModifiers.isCtrlDown())
        dt = 0;
    const bool scaleMove = snapToScaleOn && scaleBox.getSelectedId() >= 100 && draggedNotes.size() > 1;
    const auto& notes = pattern().notes;
    if (clickedNote < (int) notes.size())
    {
        const auto& now = notes[(size_t) clickedNote];
        if (now.position == o.position + dt && now.key == o.key + dk && (! scaleMove || r == lastKeyDelta))
            return;
    }
    lastKeyDelta = r;
    const int rowDelta = keyRows.rowCount >= 128 ? 0 : rowForKey (o.key) - rowForKey (o.key + dk);
    const int oldKey = clickedNote < (int) notes.size() ? notes[(size_t) clickedNote].key : -1;
    editNotes (
        [&] (Pattern& p) {
            for (size_t i = 0; i < draggedNotes.size(); ++i)
                if (draggedNotes[i] >= 0 && draggedNotes[i] < (int) p.notes.size())
                    p.notes[(size_t) draggedNotes[i]] = dragOriginals[i];
            if (keyRows.rowCount >= 128 && ! scaleMove)
            {
                clampNoteMove (p, draggedNotes, dt, dk);
                return;
            }
            int none = 0;
            clampNoteMove (p, draggedNotes, dt, none);
            for (size_t i = 0; i < draggedNotes.size(); ++i)
            {
                if (draggedNotes[i] < 0 || draggedNotes[i] >= (int) p.notes.size())
                    continue;
                const int k0 = dragOriginals[i].key;
                auto& key = p.notes[(size_t) draggedNotes[i]].key;
                if (scaleMove)
                    key = kelv::snapToScale (juce::jlimit (0, 127, k0 + r), scaleRoot(), scaleIndex());
                else if (rowDelta != 0)
                    key = KeyRows::offsetKey (keyRows, k0, rowDelta);
            }
        },
        true);
    const auto& after = pattern().notes;
    if (clickedNote < (int) after.size() && after[(size_t) clickedNote].key != oldKey)
        previewKey (after[(size_t) clickedNote].key, after[(size_t) clickedNote].velocity);
    repaint();
}

void PianoRollComponent::dragResizeEnd (const juce::MouseEvent& e)
{
    const auto* pressCopy = clickedPressCopy();
    if (pressCopy == nullptr)
        return;
    const auto o = *pressCopy;
    const auto step = snapTicks();
    const bool alt = e.mods.isAltDown();
    const auto end = alt ? (std::int64_t) xToTick (e.x) : snapTime (xToTick (e.x) + step / 2.0, true);
    const auto minimum = alt ? (std::int64_t) 10 : step;
    const auto length = juce::jmax (end - o.position, minimum);
    if (pattern().notes[(size_t) clickedNote].length == length)
        return;
    lastNoteLength = length;
    editDragged ([&] (Note& n, const Note& original) { n.length = juce::jmax (original.length + (length - o.length), minimum); });
    repaint();
}

void PianoRollComponent::dragResizeStart (const juce::MouseEvent& e)
{
    const auto* pressCopy = clickedPressCopy();
    if (pressCopy == nullptr)
        return;
    const auto o = *pressCopy;
    const auto step = snapTicks();
    const bool alt = e.mods.isAltDown();
    const auto minimum = alt ? (std::int64_t) 10 : step;
    const auto s = snapTime (xToTick (e.x) + (alt ? 0.0 : step / 2.0), ! alt);
    auto d = juce::jmax<std::int64_t> (s, 0) - o.position;
    for (const auto& p : dragOriginals)
        d = juce::jlimit (-p.position, p.length - juce::jmin (p.length, minimum), d);
    if (pattern().notes[(size_t) clickedNote].position == o.position + d)
        return;
    editDragged ([&] (Note& n, const Note& original) {
        n.position = original.position + d;
        n.length = original.length - d;
    });
    lastNoteLength = o.length - d;
    repaint();
}

void PianoRollComponent::dragStretch (const juce::MouseEvent& e)
{
    if (dragOriginals.empty() || stretchStart >= stretchEnd)
        return;
    const auto step = snapTicks();
    const bool alt = e.mods.isAltDown();
    auto end = alt ? (std::int64_t) xToTick (e.x) : snapTime (xToTick (e.x) + step / 2.0, true);
    const auto minimum = alt ? (std::int64_t) 10 : juce::jmax<std::int64_t> (step, 1);
    end = juce::jmax (end, stretchStart + minimum);
    const auto stretched = stretchNotes (dragOriginals, stretchStart, stretchEnd, end, 1);
    size_t next = 0;
    editDragged ([&] (Note& n, const Note&) { n = stretched[next++]; });
    repaint();
}

void PianoRollComponent::mouseUp (const juce::MouseEvent& e)
{
    ui::setTransientHint ({}, 0);
    finishToolGesture (e);
    if (dragMode == moveNotes || dragMode == resizeEnd || dragMode == resizeStart || dragMode == brushPaint || dragMode == drumPaint
        || dragMode == stretch)
        sortNotes();
    noteAudition.stopAll();
    if (soundingKey >= 0)
    {
        soundingKey = -1;
        repaintKeyboard();
    }
    dragMode = dragNone;
    clickedNote = -1;
    draggedNotes.clear();
    dragOriginals.clear();
    mutedInDrag.clear();
    lassoRect = {};
    hover = {};
    updateHover (e.getPosition(), e.mods);
    repaint();
}
//==============================================================================
juce::Rectangle<int> PianoRollComponent::inspectorAnchor (int n) const
{
    const auto& note = pattern().notes[(size_t) n];
    return { (int) tickToX ((double) note.position), keyToY (note.key), juce::jmax ((int) ((double) note.length * pixelsPerTick), 8),
             keyHeight };
}

std::unique_ptr<NoteInspector> PianoRollComponent::makeNoteInspector (juce::Point<int> p, juce::Rectangle<int>& anchor) const
{
    const int n = noteUnder (p.x, p.y);
    if (n < 0)
        return nullptr;
    anchor = inspectorAnchor (n);
    return std::make_unique<NoteInspector> (engine, engine.getSong().currentPattern,
                                            isSelected (n) ? selectedNotes : std::vector<int> { n }, n);
}

void PianoRollComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! gridArea().contains (e.getPosition()) || e.mods.isCtrlDown() || e.mods.isRightButtonDown())
        return;
    if (juce::Time::getMillisecondCounter() - lastEmptyClickTime < 800u)
        return; // the second click of a click that just made a note
    juce::Rectangle<int> anchor;
    if (auto inspector = makeNoteInspector (e.getPosition(), anchor))
        juce::CallOutBox::launchAsynchronously (std::move (inspector), localAreaToGlobal (anchor), nullptr);
}

void PianoRollComponent::showInspector (bool firstOnly)
{
    if (selectedNotes.empty())
        selectAll();
    if (selectedNotes.empty())
        return;
    const int first = selectedNotes.front();
    showNoteInspector (engine, firstOnly ? std::vector<int> { first } : selectedNotes, first, localAreaToGlobal (inspectorAnchor (first)));
}
} // namespace kelv
