#pragma once

#include "model/Song.h"

#include <string>

namespace kelv::testing
{
/** A large song: 200 channels, 50 patterns of 2,000 notes (100,000 notes), 100 mixer inserts and a
    playlist of 50 tracks with a clip of every pattern on its own track every other bar. */
inline Song largeSong()
{
    Song song;
    song.channels.clear();
    for (int c = 0; c < 200; ++c)
    {
        ChannelDef channel;
        channel.name = "Channel " + std::to_string (c + 1);
        channel.colour = 0xff000000u | (std::uint32_t) (c * 2654435761u >> 8);
        song.channels.push_back (channel);
    }
    song.patterns.clear();
    for (int p = 0; p < 50; ++p)
    {
        Pattern pattern;
        pattern.name = "Pattern " + std::to_string (p + 1);
        pattern.notes.reserve (2000);
        for (int n = 0; n < 2000; ++n)
        {
            Note note;
            note.position = (std::int64_t) n * 120;
            note.length = 110;
            note.channel = (n * 7 + p) % 200;
            note.key = 36 + (n * 5 + p) % 48;
            note.velocity = 0.5f + 0.5f * (float) (n % 8) / 8.0f;
            pattern.notes.push_back (note);
        }
        song.patterns.push_back (std::move (pattern));
    }
    song.mixer = makeMixerInserts (100);
    const auto bar = song.barTicks();
    for (int p = 0; p < 50; ++p)
        for (int b = 0; b < 32; b += 2)
        {
            Clip clip;
            clip.pattern = p;
            clip.track = p;
            clip.start = (std::int64_t) b * bar;
            clip.length = bar;
            song.playlist.push_back (clip);
        }
    song.currentPattern = 0;
    return song;
}
} // namespace kelv::testing
