#pragma once

#include "model/Song.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Small helpers shared by the editing operations; not part of the public surface.
namespace kelv::edithelpers
{
template <typename Vector>
inline bool validIndex (const Vector& v, std::int64_t i) noexcept
{
    return i >= 0 && i < (std::int64_t) v.size();
}

/** Calls fn on the working playlist and on the clips of every arrangement other than the
    current one (whose record is stale); the read-only twin of Song::forEachClipList. */
template <typename Fn>
inline void forEachClipList (const Song& song, Fn&& fn)
{
    fn (song.playlist);

    for (size_t i = 0; i < song.arrangements.size(); ++i)
        if ((int) i != song.currentArrangement)
            fn (song.arrangements[i].clips);
}

/** Grows the playlist track records so that track t exists. */
inline void growTracks (Song& song, int t)
{
    if (t >= 0 && (int) song.playlistTracks.size() < t + 1)
        song.playlistTracks.resize ((size_t) t + 1);
}

inline void sortSelection (std::vector<int>& v)
{
    std::sort (v.begin(), v.end());
    v.erase (std::unique (v.begin(), v.end()), v.end());
}

/** The part of a path after its last slash or backslash, cut before its last dot unless that dot
    is the name's first character. */
inline std::string fileBaseName (const std::string& path)
{
    const auto slash = path.find_last_of ("/\\");
    auto name = slash == std::string::npos ? path : path.substr (slash + 1);
    const auto dot = name.find_last_of ('.');

    if (dot != std::string::npos && dot > 0)
        name.resize (dot);

    return name;
}

inline void stableSortByStart (std::vector<Clip>& clips)
{
    std::stable_sort (clips.begin(), clips.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
}
} // namespace kelv::edithelpers
