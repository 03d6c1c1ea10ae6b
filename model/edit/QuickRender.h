#pragma once

#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::quickrender
{
/** Where a track consolidation starts. */
enum class Start : int
{
    fromSongStart = 0,  // "From song start..."
    fromTrackStart = 1, // "From track start..."
    timeSelection = 2   // "Time selection..."
};

/** Plan statuses of the consolidation builders. */
enum Status : std::int32_t
{
    usable = 0,
    trackEmpty = 1,
    nothingSelected = 2,
    tempoEvents = 3
};

/** One consolidation: the clips to render, the range and where the result goes. */
struct Plan
{
    std::vector<std::int32_t> clips;
    std::int32_t track = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool usesLoop = false;
    std::string name;
    std::uint32_t colour = 0;
};

/** Title and message shown for a plan status other than 0 (untranslated). */
const char* statusTitle (std::int32_t status);
const char* statusMessage (std::int32_t status);
} // namespace kelv::quickrender

namespace kelv
{
/** The copy of the song rendered for one pattern: pattern mode, no loop. */
Song songForPatternRender (const Song& song, std::int32_t pattern);

/** The copy of the song rendered for a consolidation: only the plan's clips and the unmuted
    automation clips, song mode, looped over the plan's range. */
Song songWithClips (const Song& song, const quickrender::Plan& plan);
} // namespace kelv
