// Keyboard commands of the playlist and the clip commands behind them.
#include "ui/playlist/PlaylistComponent.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/theme/EditorGlobals.h"

#include <numeric>

namespace kelv
{
std::vector<Clip>& playlistClipboard()
{
    static std::vector<Clip> clips;
    return clips;
}

namespace
{
bool sourceExists (const Song& song, const Clip& clip)
{
    switch (clip.kind)
    {
        case Clip::patternClip: return clip.pattern >= 0 && clip.pattern < (int) song.patterns.size();
        case Clip::audioClip: return clip.channel >= 0 && clip.channel < (int) song.channels.size();
        default: return clip.automation >= 0 && clip.automation < (int) song.automations.size();
    }
}
} // namespace

bool PlaylistComponent::handleKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const auto letter = juce::CharacterFunctions::toUpperCase (key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) code);
    const bool ctrl = mods.isCommandDown(), shift = mods.isShiftDown();
    if (code == juce::KeyPress::backspaceKey)
    {
        EditorGlobals::instance().toggleSnap();
        return true;
    }
    if (code == juce::KeyPress::insertKey && ctrl && ! shift)
    {
        insertTimeSelection();
        return true;
    }
    if (code == juce::KeyPress::deleteKey && ctrl && ! shift)
    {
        deleteTimeSelection();
        return true;
    }
    if (code == juce::KeyPress::deleteKey && ! shift)
    {
        if (rippleMode)
            rippleDeleteSelection();
        else
            deleteSelection();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        setSelectedClips ({});
        return true;
    }
    if (! ctrl)
        return false;
    if (letter == 'A')
    {
        std::vector<int> all ((size_t) song().playlist.size());
        std::iota (all.begin(), all.end(), 0);
        setSelectedClips (all);
        return true;
    }
    if (letter == 'C' && ! shift && ! mods.isAltDown())
    {
        copySelection();
        return true;
    }
    if (letter == 'X')
    {
        copySelection();
        deleteSelection();
        return true;
    }
    if (letter == 'V' && ! shift)
    {
        pasteClips (-1);
        return true;
    }
    if (letter == 'B' && ! shift)
    {
        duplicateSelection();
        return true;
    }
    return false;
}

void PlaylistComponent::deleteSelection()
{
    if (selectedClips.empty())
        return;
    const auto doomed = selectedClips;
    setSelectedClips ({});
    engine.edit (
        [doomed] (Song& s) {
            for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
                if (*it >= 0 && *it < (int) s.playlist.size())
                    s.playlist.erase (s.playlist.begin() + *it);
        },
        true);
    selectionClipCount = (std::int64_t) song().playlist.size();
}

void PlaylistComponent::rippleDeleteSelection()
{
    if (selectedClips.empty())
        return;
    auto doomed = selectedClips;
    setSelectedClips ({});
    engine.edit ([doomed] (Song& s) mutable { rippleDeleteClips (s.playlist, doomed); }, true);
    selectionClipCount = (std::int64_t) song().playlist.size();
}

void PlaylistComponent::copySelection()
{
    auto& clipboard = playlistClipboard();
    clipboard.clear();
    for (int i : selectedClips)
        if (i >= 0 && i < (int) song().playlist.size())
            clipboard.push_back (song().playlist[(size_t) i]);
}

void PlaylistComponent::pasteClips (std::int64_t at)
{
    const auto& clipboard = playlistClipboard();
    if (clipboard.empty())
        return;
    std::int64_t first = clipboard.front().start;
    for (const auto& c : clipboard)
        first = juce::jmin (first, c.start);
    if (at < 0)
        at = lastPlayheadTick >= 0.0 ? snapTick (lastPlayheadTick, true) : first;
    std::vector<int> added;
    engine.edit (
        [&] (Song& s) {
            for (auto clip : clipboard)
            {
                if (! sourceExists (s, clip))
                    continue;
                clip.start += at - first;
                s.playlist.push_back (clip);
                added.push_back ((int) s.playlist.size() - 1);
            }
        },
        true);
    setSelectedClips (added);
    sortClips (added);
}

void PlaylistComponent::duplicateSelection()
{
    const auto& s = song();
    std::vector<int> added;
    if (s.loopStart < s.loopEnd)
    {
        const auto a = s.loopStart, b = s.loopEnd;
        std::vector<int> list;
        for (int i : selectedClips)
            if (s.playlist[(size_t) i].start >= a && s.playlist[(size_t) i].start < b)
                list.push_back (i);
        engine.edit (
            [&] (Song& song) {
                added = duplicateClipRange (song.playlist, a, b, list);
                song.loopStart = b;
                song.loopEnd = 2 * b - a;
            },
            true);
    }
    else
    {
        if (selectedClips.empty())
            return;
        std::int64_t first = s.playlist[(size_t) selectedClips.front()].start, last = 0;
        for (int i : selectedClips)
        {
            first = juce::jmin (first, s.playlist[(size_t) i].start);
            last = juce::jmax (last, s.playlist[(size_t) i].end());
        }
        const auto bar = s.barTicks();
        const auto d = last - first - 1 + bar;
        const auto shift = juce::jmax (bar, d - d % bar);
        const auto sources = selectedClips;
        engine.edit (
            [&] (Song& song) {
                for (int i : sources)
                {
                    auto copy = song.playlist[(size_t) i];
                    copy.start += shift;
                    song.playlist.push_back (copy);
                    added.push_back ((int) song.playlist.size() - 1);
                }
            },
            true);
    }
    setSelectedClips (added);
    sortClips (added);
}

void PlaylistComponent::insertTimeSelection()
{
    const auto a = song().loopStart, n = song().loopEnd - song().loopStart;
    if (n <= 0)
        return;
    setSelectedClips ({});
    engine.edit ([a, n] (Song& s) { shiftTimeline (s.playlist, s.editMarkers(), a, n); }, true);
    sortClips ({});
}

void PlaylistComponent::deleteTimeSelection()
{
    const auto a = song().loopStart, b = song().loopEnd;
    if (a >= b)
        return;
    setSelectedClips ({});
    engine.edit ([a, b] (Song& s) { deleteTimeRange (s.playlist, s.editMarkers(), a, b); }, true);
    sortClips ({});
}
} // namespace kelv
