#pragma once

#include "model/Song.h"

#include <vector>

namespace kelv
{
/** What the clone dialog copies along with a playlist track. */
struct CloneTrackOptions
{
    bool patterns = true;       // pattern clips
    bool audioClips = true;
    bool automations = true;    // automation clips
    bool effects = true;        // the audio track's insert effects
    bool routing = false;       // the audio track's sends and master route
    bool groupedTracks = true;  // members of selected group headers
};

/** Whether track t exists and carries a size lock (lockValue > 0). */
bool trackSizeLocked (const std::vector<PlaylistTrack>& tracks, int track);
} // namespace kelv
