#include "live/SelectiveRevert.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
/** A session song of some size: 64 channels, 64 patterns of 256 notes over all channels, 100
    inserts, 1000 clips in two arrangements, every entity with its uid. */
Song sessionSong()
{
    Song s;
    s.channels.resize (64);
    s.patterns.resize (64);
    for (auto& pattern : s.patterns)
        for (int n = 0; n < 256; ++n)
        {
            Note note;
            note.position = n * 240;
            note.channel = (n * 7) % 64;
            pattern.notes.push_back (note);
        }
    s.mixer = makeMixerInserts (100);
    s.arrangements.emplace_back ("Arrangement 2");
    for (int i = 0; i < 1000; ++i)
    {
        Clip c;
        c.pattern = i % 64;
        c.start = i * 3840;
        (i % 2 == 0 ? s.playlist : s.arrangements[1].clips).push_back (c);
    }
    s.assignEntityIds();
    return s;
}

void liveSelectiveRevertOfOneNote (benchmark::State& state)
{
    const Song before = sessionSong();
    Song after = before;
    after.patterns[10].notes[5].key = 72;
    Song current = after;
    current.channels[3].name = "Theirs";

    std::vector<live::Key> skipped;
    for (auto _ : state)
    {
        auto undone = live::selectiveRevert (current, before, after, &skipped);
        benchmark::DoNotOptimize (undone);
    }
}
BENCHMARK (liveSelectiveRevertOfOneNote)->Unit (benchmark::kMillisecond);
} // namespace
