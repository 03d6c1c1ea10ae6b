#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"
#include "ui/notetools/NoteGroups.h"

#include <cmath>

namespace kelv
{
std::vector<Note>& PianoRollComponent::noteClipboard()
{
    static std::vector<Note> clipboard;
    return clipboard;
}

std::vector<int> PianoRollComponent::editedChannelNotes() const
{
    return pattern().channelNoteIndexes (allChannels ? -1 : editedChannel());
}

void PianoRollComponent::runOperation (const std::function<std::vector<int> (Pattern&, const std::vector<int>&)>& op)
{
    const auto scope = selectedNotes.empty() ? visibleNoteIndexes() : selectedNotes;
    if (scope.empty())
        return;
    const bool hadSelection = ! selectedNotes.empty();
    std::vector<int> result;
    editNotes ([&] (Pattern& p) { result = op (p, scope); }, true);
    setSelection (hadSelection ? result : std::vector<int>());
    sortNotes();
}

void PianoRollComponent::quantizeOperation (int mode)
{
    const auto step = snapTicks();
    runOperation ([step, mode] (Pattern& p, const std::vector<int>& scope) {
        if (mode == 1)
        {
            p.quantizeNotes (scope, step);
            return scope;
        }
        const auto e = juce::jmax<std::int64_t> (step, 1), h = e / 2;
        const double f = mode == 2 ? 0.5 : 1.0;
        for (const int i : scope)
        {
            if (i < 0 || i >= (int) p.notes.size())
                continue;
            auto& n = p.notes[(size_t) i];
            const auto r = ((n.position + h) % e + e) % e;
            n.position = juce::jmax<std::int64_t> (0, n.position + (std::int64_t) std::llround ((double) (h - r) * f));
        }
        return scope;
    });
}

void PianoRollComponent::spaceOperation (int mode)
{
    const auto a = timeSelection[0], b = timeSelection[1];
    if (a < 0 || a >= b)
    {
        ui::setTransientHint ({ tr ("Select a time range on the ruler first (Ctrl+drag)"), {} }, 2000);
        return;
    }
    const auto indexes = editedChannelNotes();
    const auto length = pattern().lengthTicks (engine.getSong().beatsPerBar);
    const int channel = allChannels ? -1 : editedChannel();
    setSelection ({});
    std::vector<int> moved;
    editNotes (
        [&] (Pattern& p) {
            if (mode == 0 || mode == 1)
                moved = p.insertSpace (indexes, a, b, mode == 1);
            else if (mode == 2)
                moved = p.deleteSpace (indexes, a, b);
            else
                p.trimSpace (channel, a, b, length);
            p.sortNotesRemap (moved);
        },
        true);
    if (mode == 3)
        setTimeSelection (-1, -1);
    setSelection (moved);
}

void PianoRollComponent::deleteAllNotes()
{
    auto indexes = editedChannelNotes();
    if (indexes.empty())
        return;
    setSelection ({});
    editNotes ([&] (Pattern& p) { p.removeNotes (indexes); }, true);
}

void PianoRollComponent::deleteSelection()
{
    if (selectedNotes.empty())
        return;
    auto indexes = selectedNotes;
    setSelection ({});
    editNotes ([&] (Pattern& p) { p.removeNotes (indexes); }, true);
}

void PianoRollComponent::copySelection()
{
    noteClipboard() = pattern().copyNotes (selectedNotes.empty() ? visibleNoteIndexes() : selectedNotes);
}

void PianoRollComponent::cutSelection()
{
    copySelection();
    deleteSelection();
}

void PianoRollComponent::paste()
{
    if (noteClipboard().empty())
        return;
    std::vector<int> added;
    const int channel = allChannels ? -1 : editedChannel();
    editNotes (
        [&] (Pattern& p) {
            added = p.insertNotes (noteClipboard(), 0, channel);
            regroupNotes (p, added);
        },
        true);
    setSelection (added);
    sortNotes();
}

void PianoRollComponent::duplicateSelection()
{
    const auto scope = selectedNotes.empty() ? visibleNoteIndexes() : selectedNotes;
    if (scope.empty())
        return;
    std::vector<int> added;
    const int beats = engine.getSong().beatsPerBar;
    editNotes (
        [&] (Pattern& p) {
            added = p.duplicateNotes (scope, beats);
            regroupNotes (p, added);
        },
        true);
    setSelection (added);
    sortNotes();
}

void PianoRollComponent::colourSelection (int group)
{
    if (selectedNotes.empty())
        return;
    const auto indexes = selectedNotes;
    editNotes ([&] (Pattern& p) { notetools::setColourGroup (p, indexes, group); }, true);
    repaint();
}
} // namespace kelv
