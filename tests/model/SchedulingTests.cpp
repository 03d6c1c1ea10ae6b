#include "model/Song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <tuple>

using namespace kelv;

namespace
{
Note note (std::int64_t pos, std::int64_t len, int key = 60, int channel = 0)
{
    Note n;
    n.position = pos;
    n.length = len;
    n.key = key;
    n.channel = channel;
    return n;
}

std::vector<RenderEvent> eventsOf (const RenderEvents& list)
{
    return std::vector<RenderEvent> (list.begin(), list.end());
}

/** Plays a pattern in pattern mode over [from, to) in blocks and gathers (absolute sample, kind, key). */
struct Played
{
    std::int64_t sample;
    int kind;
    int key;
    float lengthTicks;
};

std::vector<Played> playPattern (const Pattern& p, std::int64_t length, int blocks, int blockSize, double tps,
                                 const std::vector<ChannelDef>* channels = nullptr, float swing = 0.0f)
{
    auto list = std::make_unique<RenderEvents>();
    std::vector<Played> played;
    for (int b = 0; b < blocks; ++b)
    {
        list->clear();
        schedulePatternNotes (p, length, b * blockSize * tps, blockSize, tps, *list, swing, channels, false, -1.0);
        for (auto& e : *list)
            played.push_back ({ (std::int64_t) b * blockSize + e.offset, e.kind, e.key, e.lengthTicks });
    }
    return played;
}
} // namespace

TEST (RenderEventList, PushOverflowAndSort)
{
    auto list = std::make_unique<RenderEvents>();
    RenderEvent on;
    on.offset = 5;
    RenderEvent off;
    off.offset = 5;
    off.kind = RenderEvent::noteOff;
    RenderEvent early;
    early.offset = 1;
    list->push (on);
    list->push (off);
    list->push (early);
    list->sort();
    EXPECT_EQ (list->events[0].offset, 1);
    EXPECT_EQ (list->events[1].kind, RenderEvent::noteOff);
    EXPECT_EQ (list->events[2].kind, RenderEvent::noteOn);

    list->clear();
    for (int i = 0; i < 2049; ++i)
        list->push (on);
    EXPECT_EQ (list->count, 2048);
    EXPECT_EQ (list->overflow, 1);

    RenderEvent fresh;
    EXPECT_EQ (fresh.key, 60);
    EXPECT_EQ (fresh.speed, 1.0f);
    EXPECT_EQ (fresh.node, -1);
    EXPECT_EQ (fresh.velocityScale, 1.0f);
}

TEST (NoteTimingRules, SwingShiftGate)
{
    ChannelDef c;
    auto t = noteTiming (note (240, 100), 1.0f, &c);
    EXPECT_EQ (t.start, 360);
    c.misc.shift = 0.5f;
    EXPECT_EQ (noteTiming (note (240, 100), 1.0f, &c).start, 840);
    c.misc.shift = 0.0f;
    c.misc.gate = 0.25f;
    EXPECT_EQ (noteTiming (note (0, 960), 0.0f, &c).length, 240);
    EXPECT_EQ (noteTiming (note (0, 100), 0.0f, &c).length, 100);
    auto porta = note (0, 960);
    porta.porta = true; // differs from the channel's flag with full porta on: gate exempt
    EXPECT_EQ (noteTiming (porta, 0.0f, &c).length, 960);
    EXPECT_EQ (noteTiming (note (0, 0), 0.0f, nullptr).length, 1);
}

TEST (PatternScheduling, NoteOffWrapsPastPatternEnd)
{
    Pattern p;
    p.notes = { note (900, 200) };
    // one tick per sample; pattern of 1000 ticks, played over two repetitions
    auto played = playPattern (p, 1000, 16, 128, 1.0);
    // note-offs wrap too: the first one at tick 100 has no note yet (the sounding-note list drops it)
    ASSERT_EQ (played.size(), 4u);
    EXPECT_EQ (played[0].sample, 100);
    EXPECT_EQ (played[0].kind, RenderEvent::noteOff);
    EXPECT_EQ (played[1].sample, 900);
    EXPECT_EQ (played[1].kind, RenderEvent::noteOn);
    EXPECT_EQ (played[1].lengthTicks, 200.0f);
    EXPECT_EQ (played[2].sample, 1100); // tick 100 of the next repetition
    EXPECT_EQ (played[2].kind, RenderEvent::noteOff);
    EXPECT_EQ (played[3].sample, 1900);
}

TEST (PatternScheduling, SampleAccuracyAndHalfSampleRounding)
{
    Pattern p;
    p.notes = { note (250, 240) };
    // 2 ticks per sample: tick 250 is sample 125 exactly
    auto played = playPattern (p, 3840, 4, 256, 2.0);
    ASSERT_FALSE (played.empty());
    EXPECT_EQ (played[0].sample, 125);

    Pattern half;
    half.notes = { note (5, 240), note (7, 240, 61) };
    auto h = playPattern (half, 3840, 1, 64, 2.0);
    ASSERT_GE (h.size(), 2u);
    EXPECT_EQ (h[0].sample, 2); // 2.5 -> even 2
    EXPECT_EQ (h[1].sample, 4); // 3.5 -> even 4
}

TEST (PatternScheduling, SlidesMutedAndAnchor)
{
    Pattern p;
    auto s = note (0, 480, 64);
    s.slide = true;
    auto m = note (100, 10, 65);
    m.muted = true;
    p.notes = { s, m, note (5000, 100, 66) }; // beyond the pattern length
    auto list = std::make_unique<RenderEvents>();
    schedulePatternNotes (p, 3840, 0.0, 512, 1.0, *list, 0.0f, nullptr, false, -1.0);
    ASSERT_EQ (list->count, 1);
    EXPECT_EQ (list->events[0].kind, RenderEvent::slide);
    EXPECT_EQ (list->events[0].slideSamples, 480.0f);

    // anchored: plays once from tick 1000, notes beyond the length included
    list->clear();
    schedulePatternNotes (p, 3840, 6000.0, 100, 1.0, *list, 0.0f, nullptr, false, 1000.0);
    ASSERT_EQ (list->count, 1);
    EXPECT_EQ (list->events[0].key, 66);
    EXPECT_EQ (list->events[0].offset, 0);
}

TEST (PatternScheduling, ResumeNotes)
{
    Pattern p;
    p.notes = { note (0, 960) };
    auto list = std::make_unique<RenderEvents>();
    schedulePatternNotes (p, 3840, 480.0, 64, 1.0, *list, 0.0f, nullptr, true, -1.0);
    ASSERT_EQ (list->count, 1);
    EXPECT_EQ (list->events[0].offset, 0);
    EXPECT_EQ (list->events[0].lengthTicks, 480.0f);

    list->clear(); // exactly on the start: one normal note-on
    schedulePatternNotes (p, 3840, 0.0, 64, 1.0, *list, 0.0f, nullptr, true, -1.0);
    ASSERT_EQ (list->count, 1);
    EXPECT_EQ (list->events[0].lengthTicks, 960.0f);
}

namespace
{
Song clipSong()
{
    Song s;
    s.channels.resize (2);
    s.patterns.resize (1);
    s.patterns[0].notes = { note (0, 240) };
    return s;
}

std::vector<RenderEvent> scheduleSong (const Song& s, double blockStart, int samples, double tps, bool restart,
                                       bool wrap, bool resume, const SongTiming* timing = nullptr)
{
    auto list = std::make_unique<RenderEvents>();
    s.scheduleSongClips (blockStart, samples, tps, *list, restart, timing, wrap, resume);
    return eventsOf (*list);
}
} // namespace

TEST (SongScheduling, StretchedClipsRepeatOnlyWithTheOption)
{
    Song s = clipSong();
    Clip c;
    c.pattern = 0;
    c.length = 3 * 3840;
    s.playlist = { c };
    const SongTiming timing (s);
    for (const bool withTiming : { false, true })
    {
        stretchedClipsLoop = true;
        int ons = 0;
        for (int b = 0; b < 12; ++b)
            for (auto& e : scheduleSong (s, b * 960.0, 960, 1.0, false, true, false, withTiming ? &timing : nullptr))
                ons += e.kind == RenderEvent::noteOn ? 1 : 0;
        EXPECT_EQ (ons, 3);

        stretchedClipsLoop = false;
        ons = 0;
        for (int b = 0; b < 12; ++b)
            for (auto& e : scheduleSong (s, b * 960.0, 960, 1.0, false, true, false, withTiming ? &timing : nullptr))
                ons += e.kind == RenderEvent::noteOn ? 1 : 0;
        EXPECT_EQ (ons, 1);
    }
    stretchedClipsLoop = true;
}

TEST (SongScheduling, TruncatedNotes)
{
    Song s = clipSong();
    s.patterns[0].notes = { note (0, 960) };
    Clip c;
    c.pattern = 0;
    c.start = 3840;
    c.offset = 240;
    c.length = 1000;
    s.playlist = { c };
    auto events = scheduleSong (s, 3840.0, 512, 1.0, false, true, false);
    EXPECT_TRUE (events.empty());

    s.playTruncatedNotes = true;
    events = scheduleSong (s, 3840.0, 512, 1.0, false, true, false);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].offset, 0);
    EXPECT_EQ (events[0].lengthTicks, 720.0f);
}

TEST (SongScheduling, AudioClipsAndRestart)
{
    Song s = clipSong();
    s.bpm = 120.0; // 1920 ticks a second
    Clip a;
    a.kind = Clip::audioClip;
    a.channel = 1;
    a.start = 960;
    a.length = 1920;
    a.gain = 0.5f;
    a.reversed = true;
    a.autoFadeIn = 96;
    s.playlist = { a };

    auto events = scheduleSong (s, 960.0, 256, 2.0, false, true, false);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].offset, 0);
    EXPECT_EQ (events[0].key, 128);
    EXPECT_EQ (events[0].velocity, 0.5f);
    EXPECT_EQ (events[0].lengthSamples, 960.0f);
    EXPECT_EQ (events[0].fadeInSamples, 48.0f);
    EXPECT_EQ (events[0].clipFlags, 1 | 4);

    events = scheduleSong (s, 1920.0, 64, 2.0, true, true, false); // playback starts mid-way
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].offset, 0);
    EXPECT_DOUBLE_EQ (events[0].startSeconds, 0.5);
    EXPECT_EQ (events[0].elapsedSamples, 480.0f);
    EXPECT_EQ (events[0].lengthSamples, 480.0f);

    events = scheduleSong (s, 2880.0 - 64.0, 64, 2.0, false, true, false);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, RenderEvent::noteOff);
    EXPECT_EQ (events[0].offset, 32);
}

TEST (SongScheduling, WrapAtSongEndAndStartMarker)
{
    Song s = clipSong();
    Clip c;
    c.pattern = 0;
    c.length = 3840;
    s.playlist = { c };
    // the song is 3840 long: the clip at 0 sounds again right after the song end
    auto events = scheduleSong (s, 3840.0 - 16.0, 64, 1.0, false, true, false);
    ASSERT_FALSE (events.empty());
    bool reOn = false;
    for (auto& e : events)
        reOn = reOn || (e.kind == RenderEvent::noteOn && e.offset == 16);
    EXPECT_TRUE (reOn);
    events = scheduleSong (s, 3840.0 - 16.0, 64, 1.0, false, false, false);
    for (auto& e : events)
        EXPECT_NE (e.kind, RenderEvent::noteOn);

    s.performanceMode = true;
    Marker start;
    start.tick = 1000;
    start.action = 5;
    s.addMarker (start);
    EXPECT_TRUE (scheduleSong (s, 0.0, 64, 1.0, false, true, false).empty());
}

TEST (SongScheduling, MutedClipsAndTracks)
{
    Song s = clipSong();
    Clip c;
    c.pattern = 0;
    c.length = 3840;
    c.track = 0;
    s.playlist = { c };
    s.playlistTracks.resize (1);
    s.playlistTracks[0].muted = true;
    EXPECT_TRUE (scheduleSong (s, 0.0, 64, 1.0, false, true, false).empty());
    s.playlistTracks[0].muted = false;
    s.playlist[0].muted = true;
    EXPECT_TRUE (scheduleSong (s, 0.0, 64, 1.0, false, true, false).empty());
}

TEST (SongScheduling, DenseSongSameEventsWithAndWithoutTiming)
{
    Song s;
    s.channels.resize (4);
    s.patterns.resize (3);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 64; ++i)
            s.patterns[(size_t) p].notes.push_back (note (i * 60, 50 + 10 * (i % 4), 40 + i % 30, i % 4));
    for (int i = 0; i < 12; ++i)
    {
        Clip c;
        c.pattern = i % 3;
        c.start = i * 2000;
        c.length = 5000;
        c.offset = (i % 2) * 700;
        c.track = i % 5;
        s.playlist.push_back (c);
    }
    const SongTiming timing (s);
    for (int b = 0; b < 200; ++b)
    {
        auto a = scheduleSong (s, b * 147.0, 147, 1.0, false, true, false);
        auto t = scheduleSong (s, b * 147.0, 147, 1.0, false, true, false, &timing);
        ASSERT_EQ (a.size(), t.size()) << "block " << b;
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ (a[i].offset, t[i].offset);
            EXPECT_EQ (a[i].key, t[i].key);
            EXPECT_EQ (a[i].kind, t[i].kind);
        }
    }
}

TEST (SoundingNotes, FilterAndRelease)
{
    auto hold = std::make_unique<NoteHoldList>();
    auto list = std::make_unique<RenderEvents>();
    RenderEvent on;
    on.channel = 0;
    on.key = 60;
    on.offset = 10;
    on.lengthTicks = 20.0f;
    list->push (on);
    RenderEvent stray;
    stray.kind = RenderEvent::noteOff;
    stray.key = 61;
    stray.offset = 12;
    list->push (stray);
    hold->filter (*list, 64, 1.0);
    ASSERT_EQ (list->count, 2); // the stray note-off is dropped, a missing note-off is generated
    EXPECT_EQ (list->events[0].kind, RenderEvent::noteOn);
    EXPECT_EQ (list->events[1].kind, RenderEvent::noteOff);
    EXPECT_EQ (list->events[1].offset, 32); // 2 samples after the end at 30
    EXPECT_EQ (hold->count.load(), 0);
    EXPECT_EQ (hold->clock, 64.0);

    list->clear();
    on.lengthTicks = 0.0f; // sounds until a note-off comes
    list->push (on);
    hold->filter (*list, 64, 1.0);
    EXPECT_EQ (hold->count.load(), 1);
    list->clear();
    RenderEvent off;
    off.kind = RenderEvent::noteOff;
    off.key = 60;
    off.offset = 3;
    list->push (off);
    hold->filter (*list, 64, 1.0);
    EXPECT_EQ (list->count, 1);
    EXPECT_EQ (hold->count.load(), 0);

    // channel remap after a rebuild
    list->clear();
    list->push (on);
    on.channel = 2;
    list->push (on);
    hold->filter (*list, 64, 1.0);
    hold->remapChannels ({ 2, -1 });
    ASSERT_EQ (hold->count.load(), 1);
    EXPECT_EQ (hold->entries[0].channel, 0);
    hold->reset();
    EXPECT_EQ (hold->count.load(), 0);
}

TEST (SoundingNotes, FullListLetsUnmatchedNoteOffsThrough)
{
    auto hold = std::make_unique<NoteHoldList>();
    auto list = std::make_unique<RenderEvents>();
    RenderEvent stray;
    stray.kind = RenderEvent::noteOff;
    stray.key = 5;
    stray.channel = 9;

    // held notes without a length, in blocks of 2048, until one more cannot be recorded
    for (int block = 0; block < 3; ++block)
    {
        list->clear();
        for (int i = 0; i < 2048; ++i)
        {
            RenderEvent on;
            on.channel = block;
            on.key = i % 128;
            on.offset = i % 64;
            list->push (on);
        }
        list->sort();
        hold->filter (*list, 64, 1.0);
        EXPECT_EQ (list->count, 2048); // note-ons are always kept
        EXPECT_EQ (hold->overflowed, block == 2 ? 1 : 0);
    }
    EXPECT_EQ (hold->count.load(), NoteHoldList::capacity);

    // a note-off with no record now passes, so that no note can hang
    list->clear();
    list->push (stray);
    hold->filter (*list, 64, 1.0);
    EXPECT_EQ (list->count, 1);

    hold->reset();
    EXPECT_EQ (hold->overflowed, 0);
    list->clear();
    list->push (stray);
    hold->filter (*list, 64, 1.0);
    EXPECT_EQ (list->count, 0);
}

TEST (SoundingNotes, PatternNoteOffsMatchAcrossBlocks)
{
    Pattern p;
    for (int i = 0; i < 16; ++i)
        p.notes.push_back (note (i * 240, 300, 60)); // overlapping notes on one key
    auto hold = std::make_unique<NoteHoldList>();
    auto list = std::make_unique<RenderEvents>();
    int ons = 0, offs = 0;
    for (int b = 0; b < 61; ++b) // one repetition and one block into the next
    {
        list->clear();
        schedulePatternNotes (p, 3840, b * 64 * 1.0, 64, 1.0, *list, 0.0f, nullptr, false, -1.0);
        hold->filter (*list, 64, 1.0);
        for (auto& e : *list)
            (e.kind == RenderEvent::noteOn ? ons : offs) += 1;
    }
    EXPECT_EQ (ons, 17);
    EXPECT_EQ (offs, 16); // the wrapped note-off before the first note-on is dropped
    EXPECT_EQ (hold->count.load(), 1);
}

TEST (TransportHelpers, LoopWindowAndWrappedPosition)
{
    auto w = loopWindow (false, 0, 100, 1000, 0);
    EXPECT_EQ (w.end, 0.0);
    w = loopWindow (true, 10, 100, 1000, 0);
    EXPECT_EQ (w.start, 10.0);
    w = loopWindow (true, 0, 0, 1000, 200);
    EXPECT_EQ (w.start, 200.0);
    EXPECT_EQ (w.end, 1000.0);
    w = loopWindow (true, 0, 0, 1000, 2000);
    EXPECT_EQ (w.start, 0.0);

    Song s;
    EXPECT_EQ (wrappedSongPosition (s, 5000.0, 3840), 5000.0);
    s.patterns.resize (1);
    EXPECT_EQ (wrappedSongPosition (s, 5000.0, 3840), 1160.0);
    s.mode = 1;
    EXPECT_EQ (wrappedSongPosition (s, 5000.0, 3840), 1160.0);
    s.loopEnd = 10;
    EXPECT_EQ (wrappedSongPosition (s, 5000.0, 3840), 5000.0);
    EXPECT_EQ (wrappedSongPosition (s, -5.0, 3840), 0.0);
}

TEST (SongTimingSummary, Values)
{
    Song s = clipSong();
    s.channels[1].misc.shift = 0.25f;
    s.patterns[0].notes.push_back (note (10, 700));
    SongTiming t (s);
    EXPECT_EQ (t.maxShift, 240);
    ASSERT_EQ (t.longestNote.size(), 1u);
    EXPECT_EQ (t.longestNote[0], 700);
    EXPECT_EQ (t.patternLength[0], 3840);
    EXPECT_EQ (t.songLength, 3840);
}

// The same song played in blocks of different sizes at a real tempo puts every event on the same
// absolute sample: no event is lost or doubled at a block edge, also with swing, shift, gate,
// repeating clips, song wrap, the pruning of the timing summary and the sounding-note filter.
TEST (SongScheduling, BlockSizeDoesNotMoveEvents)
{
    Song s;
    s.swing = 0.6f;
    s.channels.resize (3);
    s.channels[1].misc.shift = 0.13f;
    s.channels[2].misc.gate = 0.2f;
    s.patterns.resize (2);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 40; ++i)
            s.patterns[(size_t) p].notes.push_back (note (i * 97 + p * 13, 30 + 37 * (i % 5), 40 + i % 40, i % 3));
    s.patterns[1].length = 3840;
    for (int i = 0; i < 6; ++i)
    {
        Clip c;
        c.pattern = i % 2;
        c.start = i * 2500;
        c.length = 3000 + i * 1000;
        c.offset = (i % 3) * 410;
        c.track = i;
        s.playlist.push_back (c);
    }
    Clip audio;
    audio.kind = Clip::audioClip;
    audio.channel = 0;
    audio.start = 5000;
    audio.length = 2000;
    s.playlist.push_back (audio);

    const SongTiming timing (s);
    const double tps = 137.0 * 960.0 / (60.0 * 44100.0);
    const std::int64_t total = (std::int64_t) (1.3 * (double) s.lengthTicks() / tps); // runs past the song end

    struct Event
    {
        std::int64_t sample;
        int kind, key, channel;
        bool operator< (const Event& o) const
        {
            return std::tie (sample, kind, key, channel) < std::tie (o.sample, o.kind, o.key, o.channel);
        }
        bool operator== (const Event& o) const = default;
    };
    auto play = [&] (int blockSize, const SongTiming* t, bool patternMode)
    {
        auto list = std::make_unique<RenderEvents>();
        auto hold = std::make_unique<NoteHoldList>();
        std::vector<Event> all;
        for (std::int64_t at = 0; at < total; at += blockSize)
        {
            list->clear();
            if (patternMode)
                schedulePatternNotes (s.patterns[1], timing.patternLength[1], (double) at * tps, blockSize, tps, *list,
                                      s.swing, &s.channels, false, -1.0);
            else
                s.scheduleSongClips ((double) at * tps, blockSize, tps, *list, false, t, true, false);
            EXPECT_EQ (list->overflow, 0);
            hold->filter (*list, blockSize, tps);
            for (auto& e : *list)
                if (at + e.offset < total)
                    all.push_back ({ at + e.offset, e.kind, e.key, e.channel });
        }
        std::sort (all.begin(), all.end());
        return all;
    };

    for (const bool patternMode : { false, true })
    {
        const auto reference = play (64, nullptr, patternMode);
        ASSERT_GT (reference.size(), 200u);
        EXPECT_EQ (play (113, nullptr, patternMode), reference) << "pattern mode " << patternMode;
        EXPECT_EQ (play (113, &timing, patternMode), reference) << "pattern mode " << patternMode;
        EXPECT_EQ (play (1000, &timing, patternMode), reference) << "pattern mode " << patternMode;
        EXPECT_EQ (play (7, &timing, patternMode), reference) << "pattern mode " << patternMode;
    }
}

// Seeded random songs with odd but loadable values (zero lengths, negative offsets, indexes out
// of range, tiny and huge ticks per sample): scheduling never writes an event outside its block.
TEST (SongScheduling, RandomSongsStayInsideTheBlock)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        std::mt19937 random (seed);
        auto uniform = [&random] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (random); };
        auto integer = [&random] (std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t> (lo, hi) (random); };

        Song s;
        s.swing = (float) uniform (0.0, 1.0);
        s.playTruncatedNotes = random() % 2 == 0;
        s.channels.resize ((size_t) integer (0, 4));
        for (auto& c : s.channels)
        {
            c.misc.shift = random() % 2 == 0 ? 0.0f : (float) uniform (0.0, 1.0);
            c.misc.gate = random() % 2 == 0 ? 0.0f : (float) uniform (0.0, 4.0);
            c.swingMix = (float) uniform (0.0, 1.0);
        }
        s.patterns.resize ((size_t) integer (0, 3));
        for (auto& p : s.patterns)
        {
            p.length = random() % 3 == 0 ? integer (0, 20000) : 0;
            for (int i = 0; i < 50; ++i)
            {
                Note n = note (integer (0, 30000), integer (0, 8000), (int) integer (0, 127), (int) integer (-2, 6));
                n.slide = random() % 9 == 0;
                n.muted = random() % 13 == 0;
                p.notes.push_back (n);
            }
            p.sortNotes();
        }
        for (int i = 0; i < 20; ++i)
        {
            Clip c;
            c.kind = (std::uint8_t) integer (0, 2);
            c.pattern = (int) integer (-1, 4);
            c.channel = (int) integer (-1, 5);
            c.start = integer (0, 60000);
            c.length = integer (-5, 20000);
            c.offset = integer (-100, 20000);
            c.track = (int) integer (-1, 5);
            s.playlist.push_back (c);
        }
        const SongTiming timing (s);
        auto list = std::make_unique<RenderEvents>();
        auto hold = std::make_unique<NoteHoldList>();

        for (int block = 0; block < 60; ++block)
        {
            const int samples = (int) integer (1, 700);
            const double tps = std::exp (uniform (std::log (0.01), std::log (50.0)));
            const double start = uniform (0.0, 70000.0);
            const bool first = random() % 4 == 0;
            list->clear();
            s.scheduleSongClips (start, samples, tps, *list, first, random() % 2 == 0 ? &timing : nullptr,
                                 random() % 2 == 0, first);
            if (! s.patterns.empty())
            {
                const auto p = (size_t) integer (0, (std::int64_t) s.patterns.size() - 1);
                schedulePatternNotes (s.patterns[p], timing.patternLength[p], start, samples, tps, *list, s.swing,
                                      &s.channels, first, random() % 3 == 0 ? uniform (0.0, 50000.0) : -1.0);
            }
            hold->filter (*list, samples, tps);
            ASSERT_LE (list->count, RenderEvents::capacity);
            for (auto& e : *list)
            {
                ASSERT_GE (e.offset, 0) << "seed " << seed << " block " << block;
                ASSERT_LT (e.offset, samples) << "seed " << seed << " block " << block;
            }
        }
    }
}
