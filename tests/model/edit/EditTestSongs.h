#pragma once

#include "model/Song.h"

#include <string>

// Small songs for the editing tests: few records, so a wrong index shows.
namespace kelv::edittest
{
inline Note note (int channel, std::int64_t position, int key = 60, std::int64_t length = 240)
{
    Note n;
    n.channel = channel;
    n.position = position;
    n.key = key;
    n.length = length;
    return n;
}

inline Pattern pattern (const std::string& name)
{
    Pattern p;
    p.name = name;
    return p;
}

inline ChannelDef channel (const std::string& name, int mixer = 0)
{
    ChannelDef c;
    c.name = name;
    c.mixer = mixer;
    return c;
}

inline Clip patternClip (int pattern, int track, std::int64_t start, std::int64_t length = 3840)
{
    Clip c;
    c.kind = Clip::patternClip;
    c.pattern = pattern;
    c.track = track;
    c.start = start;
    c.length = length;
    return c;
}

inline Clip audioClip (int channel, int track, std::int64_t start, std::int64_t length = 3840)
{
    Clip c;
    c.kind = Clip::audioClip;
    c.channel = channel;
    c.pattern = 0;
    c.track = track;
    c.start = start;
    c.length = length;
    return c;
}

/** A song with the master and n inserts named by default. */
inline Song songWithInserts (int n)
{
    Song s;
    s.mixer = makeMixerInserts (n);
    return s;
}
} // namespace kelv::edittest
