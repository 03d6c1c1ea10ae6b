#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"

#include <algorithm>

namespace kelv
{
Note PianoRollComponent::newNote (std::int64_t tick, std::int64_t length, int key) const
{
    Note n;
    n.position = juce::jmax<std::int64_t> (tick, 0);
    n.length = length;
    n.channel = editedChannel();
    n.key = key;
    n.velocity = noteTemplate.velocity;
    n.pan = noteTemplate.pan;
    n.finePitch = noteTemplate.finePitch;
    n.releaseVelocity = noteTemplate.release;
    n.modX = noteTemplate.modX;
    n.modY = noteTemplate.modY;
    n.colourGroup = colourSwatch.group;
    return n;
}

std::vector<Note> PianoRollComponent::stampNotes (std::int64_t tick, int key, std::int64_t length) const
{
    std::vector<Note> stamp;
    for (const int interval : chordIntervals())
    {
        if (key + interval < 0 || key + interval > 127)
            continue;
        const int k = snapKeyToScale (key + interval);
        if (std::any_of (stamp.begin(), stamp.end(), [k] (const Note& n) { return n.key == k; }))
            continue;
        auto n = newNote (tick, length, k);
        n.slide = slideButton.getToggleState();
        stamp.push_back (n);
    }
    return stamp;
}

void PianoRollComponent::paintNoteAt (std::int64_t tick, int key, bool oneAtATime)
{
    const auto stamp = stampNotes (tick, key, paintLength);
    if (stamp.empty())
        return;
    const auto start = stamp.front().position, end = start + paintLength;
    const int channel = editedChannel();
    editNotes (
        [&] (Pattern& p) {
            if (oneAtATime)
            {
                std::vector<int> overlapping;
                for (int i = 0; i < (int) p.notes.size(); ++i)
                    if (p.notes[(size_t) i].channel == channel && p.notes[(size_t) i].position < end
                        && start < p.notes[(size_t) i].position + p.notes[(size_t) i].length)
                        overlapping.push_back (i);
                p.removeNotes (overlapping);
            }
            p.insertNotes (stamp, 0, -1);
        },
        true);
}

void PianoRollComponent::startBrush (const juce::MouseEvent& e)
{
    dragMode = brushPaint;
    paintLength = juce::jmax<std::int64_t> (1, defaultNoteLength());
    const auto t = juce::jmax<std::int64_t> (snapTime (xToTick (e.x), ! e.mods.isAltDown()), 0);
    const int key = snapKeyToScale (yToKey (e.y));
    paintNoteAt (t, key, e.mods.isShiftDown());
    nextPaintTick = t + paintLength;
    previewKey (key, noteTemplate.velocity);
}

void PianoRollComponent::dragBrush (const juce::MouseEvent& e)
{
    const auto t = snapTime (xToTick (e.x), ! e.mods.isAltDown());
    const int key = snapKeyToScale (yToKey (e.y));
    for (int laid = 0; nextPaintTick <= t && laid < 64; ++laid)
    {
        paintNoteAt (nextPaintTick, key, e.mods.isShiftDown());
        nextPaintTick += paintLength;
    }
    if (key != soundingKey)
        previewKey (key, noteTemplate.velocity);
}

void PianoRollComponent::drumPaintAt (juce::Point<int> position, bool snap)
{
    const auto cellStart = snap ? snapTime (xToTick (position.x), true) : snapDown (xToTick (position.x), 240);
    const auto cellLength = snap ? juce::jmax<std::int64_t> (snapTicks(), 1) : 240;
    const int key = snapKeyToScale (yToKey (position.y));
    const auto t = juce::jmax<std::int64_t> (cellStart, 0);
    if (t == lastDrumTick && key == lastDrumKey)
        return;
    lastDrumTick = t;
    lastDrumKey = key;
    const int channel = editedChannel();
    const auto& notes = pattern().notes;
    if (std::any_of (notes.begin(), notes.end(), [&] (const Note& n) {
            return n.channel == channel && n.key == key && n.position >= t && n.position < t + cellLength;
        }))
        return;
    const auto n = newNote (t, cellLength, key);
    editNotes ([&n] (Pattern& p) { p.insertNotes ({ n }, 0, -1); }, true);
    if (key != soundingKey)
        previewKey (key, noteTemplate.velocity);
}
} // namespace kelv
