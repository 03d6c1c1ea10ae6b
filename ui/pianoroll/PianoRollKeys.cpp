#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/notetools/Scales.h"
#include "ui/theme/EditorGlobals.h"

namespace kelv
{
namespace
{
using Op = std::function<std::vector<int> (Pattern&, const std::vector<int>&)>;
}

bool PianoRollComponent::handleKey (const juce::KeyPress& key)
{
    int code = key.getKeyCode();
    if (code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    const auto mods = key.getModifiers();
    const bool ctrl = mods.isCommandDown() || mods.isCtrlDown(), alt = mods.isAltDown(), shift = mods.isShiftDown();
    const auto letter = [&] (char c) { return code >= 33 && code <= 126 && code == c; };
    const auto S = snapTicks();
    const auto bar = engine.getSong().barTicks();
    const auto clearSelections = [this] {
        setSelection ({});
        if (timeSelection[0] >= 0 || timeSelection[1] >= 0)
        {
            setTimeSelection (-1, -1);
            lassoRect = {};
            repaint();
        }
    };

    if (code == juce::KeyPress::backspaceKey)
        EditorGlobals::instance().toggleSnap();
    else if (code == juce::KeyPress::deleteKey && ! ctrl)
        deleteSelection();
    else if (code == juce::KeyPress::escapeKey)
        clearSelections();
    else if (letter ('V') && ctrl && alt)
    {
        ghostsEditable = ! ghostsEditable;
        if (ghostsEditable && ! ghostsOn)
            ghostsButton.setToggleState (true, juce::sendNotificationSync);
        repaint();
    }
    else if (letter ('V') && alt)
        ghostsButton.setToggleState (! ghostsButton.getToggleState(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::homeKey && ctrl && alt)
        leftEdgeResize = ! leftEdgeResize;
    else if (letter ('A') && ctrl)
        selectAll();
    else if (letter ('C') && ctrl && ! shift)
        copySelection();
    else if (letter ('X') && ctrl)
        cutSelection();
    else if (letter ('V') && ctrl && ! shift)
        paste();
    else if (letter ('B') && ctrl)
        duplicateSelection();
    else if (letter ('U') && ctrl)
        runOperation (Op ([S] (Pattern& p, const std::vector<int>& s) { return p.chopToGrid (s, S); }));
    else if (letter ('G') && ctrl)
        runOperation (Op ([] (Pattern& p, const std::vector<int>& s) { p.joinTouching (s); return std::vector<int>(); }));
    else if (letter ('L') && ctrl)
        runOperation (Op ([] (Pattern& p, const std::vector<int>& s) { p.makeLegato (s); return s; }));
    else if (letter ('D') && shift && ! ctrl && ! alt)
        runOperation (Op ([S] (Pattern& p, const std::vector<int>& s) { p.shrinkToGrid (s, S); return s; }));
    else if ((code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) && ctrl && shift)
    {
        const int direction = code == juce::KeyPress::leftKey ? -1 : 1;
        runOperation (Op ([S, bar, direction] (Pattern& p, const std::vector<int>& s) {
            p.rotateWithinBar (s, S, bar, direction);
            return s;
        }));
    }
    else if (letter ('M') && alt && ! ctrl)
        setNotesMuted (! shift);
    else if (letter ('D') && ctrl && ! alt && ! shift)
        clearSelections();
    else if (letter ('P') && ctrl)
        togglePorta();
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (selectedNotes.empty() || alt || (ctrl && shift))
            return false;
        const int d = ctrl ? 12 : 1;
        nudge (0, code == juce::KeyPress::upKey ? d : -d);
    }
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        if (selectedNotes.empty() || alt || ctrl)
            return false;
        nudge (code == juce::KeyPress::leftKey ? -S : S, 0);
    }
    else
        return false;
    return true;
}

void PianoRollComponent::nudge (std::int64_t ticks, int keys)
{
    if (selectedNotes.empty())
        return;
    const auto selection = selectedNotes;
    if (keys != 0 && keyRows.rowCount <= 127 && std::abs (keys) <= 11)
    {
        const auto rows = keyRows;
        editNotes (
            [&] (Pattern& p) {
                int noKeys = 0;
                clampNoteMove (p, selection, ticks, noKeys);
                for (const int i : selection)
                    if (i >= 0 && i < (int) p.notes.size())
                        p.notes[(size_t) i].key = KeyRows::offsetKey (rows, p.notes[(size_t) i].key, keys);
            },
            true);
    }
    else
    {
        if (std::abs (keys) == 1 && snapToScaleOn && scaleBox.getSelectedId() >= 100)
        {
            const int root = scaleRoot(), scale = scaleIndex(), direction = keys;
            editNotes (
                [&] (Pattern& p) {
                    for (const int i : selection)
                        if (i >= 0 && i < (int) p.notes.size())
                            p.notes[(size_t) i].key = stepInScale (p.notes[(size_t) i].key, direction, root, scale);
                },
                true);
            keys = 0;
            if (ticks == 0)
            {
                sortNotes();
                return;
            }
        }
        editNotes ([&] (Pattern& p) { clampNoteMove (p, selection, ticks, keys); }, true);
    }

    if (keys != 0 && selectedNotes.size() == 1 && selectedNotes[0] < (int) pattern().notes.size())
    {
        const auto& n = pattern().notes[(size_t) selectedNotes[0]];
        noteAudition.stopAll();
        soundingKey = n.key;
        noteAudition.play (editedChannel(), n.key, n.velocity, 0);
        repaintKeyboard();
        delayedCalls.after (150, [this] {
            noteAudition.stopAll();
            soundingKey = -1;
            repaintKeyboard();
        });
    }
    sortNotes();
}

void PianoRollComponent::stepChannel (int direction, bool onlyWithNotes)
{
    const int n = (int) engine.getSong().channels.size();
    if (n == 0 || direction == 0)
        return;
    std::vector<bool> hasNotes ((size_t) n, false);
    for (const auto& note : pattern().notes)
        if (note.channel >= 0 && note.channel < n)
            hasNotes[(size_t) note.channel] = true;
    int ch = engine.getFocusedChannel() + direction;
    for (int i = 0; i < n; ++i, ch += direction)
    {
        if (ch < 0 || ch >= n)
            return;
        if (! onlyWithNotes || hasNotes[(size_t) ch])
        {
            engine.selectChannel (ch);
            return;
        }
    }
}

void PianoRollComponent::togglePorta()
{
    const auto targets = selectionOrVisible();
    if (targets.empty())
        return;
    bool allOn = true;
    for (const int i : targets)
        allOn = allOn && pattern().notes[(size_t) i].porta;
    editNotes (
        [&] (Pattern& p) {
            for (const int i : targets)
                if (i >= 0 && i < (int) p.notes.size())
                    p.notes[(size_t) i].porta = ! allOn;
        },
        true);
    repaint();
}

void PianoRollComponent::setNotesMuted (bool muted)
{
    const auto targets = selectionOrVisible();
    if (targets.empty())
        return;
    editNotes (
        [&] (Pattern& p) {
            for (const int i : targets)
                if (i >= 0 && i < (int) p.notes.size())
                    p.notes[(size_t) i].muted = muted;
        },
        true);
    repaint();
}
} // namespace kelv
