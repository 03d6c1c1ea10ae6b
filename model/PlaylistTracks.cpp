#include "model/Song.h"

#include <algorithm>

namespace kelv
{
namespace
{
    void extendTracks (Song& s, int count)
    {
        if ((int) s.playlistTracks.size() < count)
            s.playlistTracks.resize ((size_t) count);
    }

    bool isGrouped (const Song& s, int n) noexcept
    {
        return n >= 0 && n < (int) s.playlistTracks.size() && s.playlistTracks[(size_t) n].grouped;
    }

    /** The header of n's group (n itself when it heads one); -1 when n is in no group. */
    int groupOf (const Song& s, int n) noexcept
    {
        if (n >= 1 && isGrouped (s, n))
            return s.groupHeader (n);
        if (n >= 0 && isGrouped (s, n + 1))
            return n;
        return -1;
    }
} // namespace

void Song::insertPlaylistTrack (int n)
{
    n = std::max (n, 0);
    forEachClipList ([n] (std::vector<Clip>& clips)
    {
        for (auto& c : clips)
            if (c.track >= n)
                ++c.track;
    });
    extendTracks (*this, n);
    playlistTracks.insert (playlistTracks.begin() + n, PlaylistTrack {});
}

void Song::deletePlaylistTrack (int n)
{
    if (n < 0)
        return;
    forEachClipList ([n] (std::vector<Clip>& clips)
    {
        clips.erase (std::remove_if (clips.begin(), clips.end(), [n] (const Clip& c) { return c.track == n; }), clips.end());
        for (auto& c : clips)
            if (c.track > n)
                --c.track;
    });
    if (n < (int) playlistTracks.size())
        playlistTracks.erase (playlistTracks.begin() + n);
}

void Song::movePlaylistTrack (int a, int b)
{
    if (a < 0 || b < 0 || a == b)
        return;
    forEachClipList ([a, b] (std::vector<Clip>& clips)
    {
        for (auto& c : clips)
        {
            if (c.track == a)
                c.track = b;
            else if (c.track == b)
                c.track = a;
        }
    });
    extendTracks (*this, std::max (a, b) + 1);
    std::swap (playlistTracks[(size_t) a], playlistTracks[(size_t) b]);
}

void Song::soloPlaylistTrack (int n, int shown)
{
    if (n < 0)
        return;
    extendTracks (*this, std::max (shown, n + 1));
    bool alone = ! playlistTracks[(size_t) n].muted;
    for (int i = 0; i < shown && alone; ++i)
        if (i != n && ! playlistTracks[(size_t) i].muted)
            alone = false;
    for (int i = 0; i < (int) playlistTracks.size(); ++i)
        playlistTracks[(size_t) i].muted = alone ? false : i != n;
}

void Song::soloChannel (int k)
{
    if (k < 0 || k >= (int) channels.size())
        return;
    bool alone = ! channels[(size_t) k].muted;
    for (int i = 0; i < (int) channels.size() && alone; ++i)
        if (i != k && ! channels[(size_t) i].soloLock && ! channels[(size_t) i].muted)
            alone = false;
    for (int i = 0; i < (int) channels.size(); ++i)
    {
        auto& c = channels[(size_t) i];
        if (i == k)
            c.muted = false;
        else if (! c.soloLock)
            c.muted = ! alone;
    }
}

bool Song::trackHasGroupedNext (int n) const noexcept
{
    if (n < 0)
        return false;
    if (n == 0)
        return playlistTracks.size() >= 2 && playlistTracks[1].grouped;
    return ! isGrouped (*this, n) && isGrouped (*this, n + 1);
}

int Song::groupHeader (int n) const noexcept
{
    if (n < 0)
        return -1;
    if (n >= 1 && isGrouped (*this, n))
    {
        for (int i = n - 1; i > 0; --i)
            if (! isGrouped (*this, i))
                return i;
        return 0;
    }
    return isGrouped (*this, n + 1) ? n : -1;
}

std::vector<int> Song::tracksInGroup (int header) const
{
    std::vector<int> tracks;
    if (header < 0 || (header >= 1 && isGrouped (*this, header)))
        return tracks;
    for (int i = header + 1; isGrouped (*this, i); ++i)
        tracks.push_back (i);
    return tracks;
}

bool Song::groupCollapsed (int n) const noexcept
{
    if (n <= 0 || ! isGrouped (*this, n))
        return false;
    const int header = groupHeader (n);
    return header >= 0 && header < (int) playlistTracks.size() && playlistTracks[(size_t) header].collapsed;
}

void Song::groupWithAbove (int n)
{
    if (n < 1)
        return;
    extendTracks (*this, n + 1);
    playlistTracks[(size_t) n].grouped = true;
}

void Song::ungroupTrack (int n)
{
    if (n <= 0 || n >= (int) playlistTracks.size())
        return;
    playlistTracks[(size_t) n].grouped = false;
}

void Song::setTrackGroup (int n, bool collapsed)
{
    const int header = groupOf (*this, n);
    if (header < 0)
        return;
    extendTracks (*this, header + 1);
    playlistTracks[(size_t) header].collapsed = collapsed;
}

void Song::colourGroupLikeHeader (int n)
{
    const int header = groupOf (*this, n);
    if (header < 0)
        return;
    extendTracks (*this, header + 1);
    const auto colour = playlistTracks[(size_t) header].colour;
    for (int t : tracksInGroup (header))
        playlistTracks[(size_t) t].colour = colour;
}
} // namespace kelv
