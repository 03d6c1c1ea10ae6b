#include "engine/SongAccess.h"

#include <algorithm>

namespace kelv::songaccess
{
Song defaultSong()
{
    Song s;
    s.mixer = makeMixerInserts (16);
    for (const char* name : { "Kick", "Clap", "Hat", "Snare" })
    {
        ChannelDef c;
        c.name = name;
        c.instrument = 5;
        s.channels.push_back (c);
    }
    if (s.patterns.empty())
        s.patterns.emplace_back();
    return s;
}

std::int64_t loopCountTicks (const Song& song, int n, std::int64_t tick)
{
    const auto span = song.loopRangeAt (std::max<std::int64_t> (tick, 0));
    return (std::int64_t) std::max (n, 0) * std::max<std::int64_t> (span.length < 2 ? 1 : span.length, 1);
}

std::int64_t roundUpToMultiple (std::int64_t ticks, std::int64_t step)
{
    if (step <= 0)
        return ticks;
    const auto n = std::max<std::int64_t> (1, (ticks + step - 1) / step);
    return n * step;
}
} // namespace kelv::songaccess
