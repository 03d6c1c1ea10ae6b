// Song model: whole-song copy and equality (undo), clips following pattern lengths (every edit),
// and the song scheduler per 256-sample sub-block during dense playback (audio thread).
#include "model/Song.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace kelv;

/** About 200 channels, 500 patterns, 100,000 notes, 2,000 playlist clips and 100 inserts. */
const Song& largeSong()
{
    static const Song song = []
    {
        Song s;
        s.mixer = makeMixerInserts (100);
        for (int i = 1; i <= 100; ++i)
        {
            s.mixer[(size_t) i].effects.resize (2);
            s.mixer[(size_t) i].effects[0].kind = 1;
            s.mixer[(size_t) i].effects[1].kind = 7;
        }
        s.channels.resize (200);
        for (int c = 0; c < 200; ++c)
        {
            s.channels[(size_t) c].name = "Channel " + std::to_string (c + 1);
            s.channels[(size_t) c].mixer = 1 + c % 100;
        }
        s.patterns.resize (500);
        for (int p = 0; p < 500; ++p)
        {
            auto& pattern = s.patterns[(size_t) p];
            pattern.name = "Pattern " + std::to_string (p + 1);
            for (int i = 0; i < 200; ++i)
            {
                Note n;
                n.position = (i / 4) * 120 + (i % 4) * 7;
                n.length = 100 + (i % 5) * 40;
                n.channel = (p * 7 + i) % 200;
                n.key = 36 + (i * 5) % 48;
                n.velocity = 0.5f + (float) (i % 10) / 20.0f;
                pattern.notes.push_back (n);
            }
        }
        for (int i = 0; i < 2000; ++i)
        {
            Clip c;
            c.pattern = i % 500;
            c.track = i % 100;
            c.start = (std::int64_t) (i / 100) * 7680 + (i % 4) * 960;
            c.length = 7680;
            s.playlist.push_back (c);
        }
        return s;
    }();
    return song;
}

void BM_ModelSongCopy (benchmark::State& state)
{
    const Song& song = largeSong();
    for (auto _ : state)
    {
        Song copy = song;
        benchmark::DoNotOptimize (copy.patterns.data());
    }
}
BENCHMARK (BM_ModelSongCopy)->Unit (benchmark::kMillisecond);

void BM_ModelSongEquality (benchmark::State& state)
{
    const Song& song = largeSong();
    const Song copy = song;
    for (auto _ : state)
        benchmark::DoNotOptimize (song == copy);
}
BENCHMARK (BM_ModelSongEquality)->Unit (benchmark::kMillisecond);

void BM_ModelFollowPatternLengths (benchmark::State& state)
{
    Song song = largeSong();
    const auto lengths = song.patternLengths();
    for (auto _ : state)
    {
        auto before = song.patternLengths();
        song.patterns[7].notes.back().length += 4000; // one pattern grows
        followPatternLengths (before, song);
        song.patterns[7].notes.back().length -= 4000;
        followPatternLengths (lengths, song);
    }
}
BENCHMARK (BM_ModelFollowPatternLengths)->Unit (benchmark::kMicrosecond);

void BM_ModelScheduleSubBlock (benchmark::State& state)
{
    const Song& song = largeSong();
    const SongTiming timing (song);
    auto events = std::make_unique<RenderEvents>();
    auto hold = std::make_unique<NoteHoldList>();
    const double tps = song.bpm * 960.0 / (60.0 * 48000.0);
    double position = 0.0;
    std::int64_t produced = 0;
    for (auto _ : state)
    {
        events->clear();
        song.scheduleSongClips (position, 256, tps, *events, false, &timing, true, false);
        hold->filter (*events, 256, tps);
        produced += events->count;
        position += 256 * tps;
        if (position > (double) timing.songLength)
        {
            position = 0.0;
            hold->reset();
        }
    }
    state.counters["events/block"] = benchmark::Counter ((double) produced / (double) state.iterations());
}
BENCHMARK (BM_ModelScheduleSubBlock)->Unit (benchmark::kMicrosecond);
} // namespace
