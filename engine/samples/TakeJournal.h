#pragma once

#include <cstdint>
#include <string>

namespace kelv::takes
{
/** Where a take being recorded belongs on the song's timeline; written beside the take as
    "<take>.wav.kelvrec" so an interrupted recording can be placed again. */
struct Journal
{
    std::string wav;
    double firstTick = 0.0;
    double ticksPerSample = 0.0;
    double sampleRate = 0.0;
    int32_t latency = 0;
    int32_t insert = 0;
    int32_t playlistTrack = -1;
    std::string project;
};

std::string formatJournal (const Journal& journal);
/** True when the text is a usable journal ("kelvrec" line, a take path, a positive tick rate). */
bool parseJournal (const std::string& text, Journal& out);
} // namespace kelv::takes
