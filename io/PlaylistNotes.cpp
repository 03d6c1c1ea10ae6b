#include "io/PlaylistNotes.h"

#include <algorithm>

namespace kelv
{
namespace
{
    // A guard against a clip that repeats a tiny pattern an absurd number of times.
    constexpr size_t maxCollectedNotes = 20'000'000;

    void addClipNotes (const Song& song, const Clip& clip, std::vector<Note>& out)
    {
        if (clip.kind != Clip::patternClip || clip.muted || clip.length <= 0)
            return;
        // As playback does: clips on muted tracks, and in performance mode the launchable clips
        // before the start marker, are not part of the song.
        if (clip.track >= 0 && clip.track < (int) song.playlistTracks.size() && song.playlistTracks[(size_t) clip.track].muted)
            return;
        if (clip.start < song.startMarkerTick())
            return;
        if (clip.pattern < 0 || clip.pattern >= (int) song.patterns.size())
            return;

        const auto& pattern = song.patterns[(size_t) clip.pattern];
        if (pattern.notes.empty())
            return;

        const std::int64_t loop = std::max<std::int64_t> (song.patternLength (clip.pattern), 1);
        const std::int64_t offset = std::max<std::int64_t> (clip.offset, 0);

        for (std::int64_t k = offset / loop; k * loop - offset < clip.length; ++k)
        {
            for (const auto& note : pattern.notes)
            {
                if (note.muted || note.position < 0 || note.position >= loop)
                    continue;
                const std::int64_t rel = k * loop + note.position - offset;
                if (rel < 0 || rel >= clip.length)
                    continue;
                Note n = note;
                n.position = clip.start + rel;
                n.length = std::min (std::max<std::int64_t> (note.length, 1), clip.length - rel);
                out.push_back (n);
                if (out.size() >= maxCollectedNotes)
                    return;
            }
        }
    }
} // namespace

std::vector<Note> collectPlaylistNotes (const Song& source)
{
    std::vector<Note> out;

    const Song* song = &source;
    Song copy;
    if (source.usesPatternBlocks())
    {
        copy = source;
        copy.blocksToClips();
        song = &copy;
    }

    const bool hasPatternClip = std::any_of (song->playlist.begin(), song->playlist.end(),
                                             [] (const Clip& c) { return c.kind == Clip::patternClip; });

    if (song->mode == 1 && hasPatternClip)
    {
        for (const auto& clip : song->playlist)
        {
            addClipNotes (*song, clip, out);
            if (out.size() >= maxCollectedNotes)
                break;
        }
    }
    else if (song->currentPattern >= 0 && song->currentPattern < (int) song->patterns.size())
    {
        for (const auto& note : song->patterns[(size_t) song->currentPattern].notes)
            if (! note.muted)
                out.push_back (note);
    }

    std::stable_sort (out.begin(), out.end(), [] (const Note& a, const Note& b) { return a.position < b.position; });
    return out;
}
} // namespace kelv
