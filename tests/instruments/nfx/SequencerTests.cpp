#include "instruments/nfx/Sequencer.h"
#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelv::nfx
{
namespace
{
struct Timed
{
    long long at;
    VoiceEvent event;
};

/** Plays blocks on the song's time (or stopped), handing in events at absolute sample times. */
struct SequencerRig
{
    explicit SequencerRig (SequencerSettings s, double rate = 48000.0, double bpm = 120.0) : sequencer (s), rate (rate), bpm (bpm) {}

    std::vector<Timed> run (long long samples, std::vector<Timed> input = {}, bool playing = true, int block = 480)
    {
        std::vector<Timed> out;
        EventBuffer buffer;
        for (long long done = 0; done < samples; done += block)
        {
            std::vector<VoiceEvent> in;
            for (const auto& t : input)
                if (t.at >= now && t.at < now + block)
                {
                    auto e = t.event;
                    e.offset = (int) (t.at - now);
                    in.push_back (e);
                }
            buffer.count = 0;
            const ProcessContext context { rate, bpm, ticks, playing };
            test::countAllocationsOnThisThread (true);
            const int before = test::countedAllocations.load();
            sequencer.process (in.empty() ? nullptr : in.data(), (int) in.size(), block, context, buffer);
            EXPECT_EQ (test::countedAllocations.load() - before, 0);
            test::countAllocationsOnThisThread (false);
            for (int i = 0; i < buffer.count; ++i)
                out.push_back ({ now + buffer.events[(size_t) i].offset, buffer.events[(size_t) i] });
            now += block;
            if (playing)
                ticks += block * bpm * 960.0 / (60.0 * rate);
        }
        return out;
    }

    Sequencer sequencer;
    double rate, bpm, ticks = 0.0;
    long long now = 0;
};

VoiceEvent key (int k, std::uint8_t type = typeStart)
{
    VoiceEvent e;
    e.type = type;
    e.key = k;
    e.voiceId = k;
    return e;
}

/** The factory bank opened on program 0 ("Initial": sixteen quarter-beat steps of N1). */
SequencerSettings initial()
{
    SequencerSettings s;
    s.setValue (8, 0);
    return s;
}

TEST (Sequencer, StepsAndGatesLandOnTheirSamples)
{
    auto s = initial();
    s.setValue (41, 50);
    SequencerRig rig (s);
    const auto out = rig.run (13000, { { 0, key (60) } });
    std::vector<long long> starts, releases;
    for (const auto& t : out)
    {
        EXPECT_EQ (t.event.key, 60);
        (t.event.type == typeStart ? starts : releases).push_back (t.at);
    }
    ASSERT_GE (starts.size(), 3u);
    EXPECT_EQ (starts[0], 0);
    EXPECT_EQ (starts[1], 6000);
    EXPECT_EQ (starts[2], 12000);
    ASSERT_GE (releases.size(), 2u);
    EXPECT_NEAR ((double) releases[0], 3000.0, 1.0);
    EXPECT_NEAR ((double) releases[1], 9000.0, 1.0);
    EXPECT_NEAR (out[0].event.velocity, std::log (1.0 + 9.6) / (1.28 * std::log (11.0)), 1e-6); // the lane's 96
}

TEST (Sequencer, ShortProgramsPassNotesThroughTransposed)
{
    auto s = initial();
    s.setValue (40, 1);  // one step: the program acts as Thru
    s.setValue (53, 12); // transpose
    SequencerRig rig (s);
    const auto out = rig.run (4800, { { 100, key (60) }, { 2000, key (60, typeRelease) } });
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0].at, 100);
    EXPECT_EQ (out[0].event.key, 72);
    EXPECT_EQ (out[1].event.type, typeRelease);
    EXPECT_EQ (out[1].at, 2000);
    EXPECT_EQ (out[1].event.voiceId, out[0].event.voiceId);
}

TEST (Sequencer, ProgramChangesPassOnOrSelect)
{
    auto s = initial();
    s.setValue (15, 2);
    SequencerRig passing (s);
    passing.sequencer.programChange (100);
    const auto out = passing.run (480);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].event.type, typeProgram);
    EXPECT_EQ (out[0].event.value, 100.0f);

    // Selecting: program 7 ("Gated chords") plays step 0 as a chord of every listed key.
    s.setValue (15, 1);
    s.setValue (7, 0); // the ceiling: program 7
    SequencerRig selecting (s);
    selecting.sequencer.programChange (100);
    const auto chord = selecting.run (480, { { 0, key (60) }, { 0, key (64) } });
    int starts = 0;
    for (const auto& t : chord)
        starts += t.event.type == typeStart ? 1 : 0;
    EXPECT_EQ (starts, 2);
}

TEST (Sequencer, StoppingReleasesAndTheFreeRunRunsOut)
{
    auto s = initial();
    SequencerRig rig (s);
    auto out = rig.run (4800, { { 0, key (60) } });
    ASSERT_FALSE (out.empty());
    out = rig.run (480, {}, false);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].event.type, typeRelease);
    EXPECT_FALSE (rig.sequencer.hasActiveVoices());

    // Stopped: a key runs the pattern on the free clock; after its release the run goes on
    // for one second of samples, then stops.
    out = rig.run (6000 * 2, { { rig.now + 10, key (62) } }, false);
    int starts = 0;
    for (const auto& t : out)
        starts += t.event.type == typeStart ? 1 : 0;
    EXPECT_EQ (starts, 2);
    rig.run (480, { { rig.now, key (62, typeRelease) } }, false);
    EXPECT_TRUE (rig.sequencer.hasActiveVoices());
    rig.run (48000, {}, false);
    EXPECT_FALSE (rig.sequencer.hasActiveVoices());
}

TEST (Sequencer, RandomStepsNeverRepeatAndSkipN1First)
{
    auto s = initial();
    for (int step = 0; step < 64; ++step)
        s.setValue (128 + 2 * 64 + step, 5); // every step random
    SequencerRig rig (s);
    const auto out = rig.run (6000 * 16, { { 0, key (60) }, { 0, key (64) }, { 0, key (67) } });
    std::vector<int> keys;
    for (const auto& t : out)
        if (t.event.type == typeStart)
            keys.push_back (t.event.key);
    ASSERT_GE (keys.size(), 10u);
    EXPECT_NE (keys[0], 60);
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_NE (keys[i], keys[i - 1]);
}

TEST (Sequencer, ModeFromTwoKeys)
{
    auto s = initial();
    s.setValue (5, 3); // on from two keys, else off
    SequencerRig rig (s);
    EXPECT_TRUE (rig.run (12000, { { 0, key (60) } }).empty());
    const auto out = rig.run (6000, { { rig.now, key (64) } });
    EXPECT_FALSE (out.empty());
}

TEST (Sequencer, UpdatesKeepTheBankUntilOneDecodes)
{
    Sequencer p ((SequencerSettings()));
    EXPECT_EQ (p.kind(), sequencer);
    EXPECT_FALSE (p.update ({ 1, 2, 3 }));
    EXPECT_TRUE (p.update (encodeSequencer (initial())));
    const auto made = createProcessor ({ sequencer, 0, { 9, 9 }, 0 });
    EXPECT_EQ (made->kind(), sequencer);
}
} // namespace
} // namespace kelv::nfx

namespace kelv::nfx
{
namespace
{
std::vector<long long> timesOf (const std::vector<Timed>& out, std::uint8_t type)
{
    std::vector<long long> times;
    for (const auto& t : out)
        if (t.event.type == type)
            times.push_back (t.at);
    return times;
}

TEST (Sequencer, SwingRestsAndTies)
{
    struct Case
    {
        const char* name;
        int swing;
        std::vector<int> types; // the first steps' types
        long long secondStart, firstRelease;
    };
    const Case cases[] = {
        { "swing late", 50, {}, 9000, 5400 },
        { "swing early", -50, {}, 3000, 5400 },
        { "two rests", 0, { 1, 2, 2, 1 }, 18000, 5400 + 12000 },
        { "a tie", 0, { 1, 3, 1, 1 }, 6000, 7500 },
    };
    for (const auto& c : cases)
    {
        auto s = initial();
        s.setValue (55, c.swing);
        for (size_t step = 0; step < c.types.size(); ++step)
            s.setValue (128 + 2 * 64 + (int) step, c.types[step]);
        s.setValue (128 + 3 * 64 + 1, 1); // step 1 plays the fixed key, so it does not cut step 0's note
        SequencerRig rig (s);
        const auto out = rig.run (24000, { { 0, key (60) } });
        const auto starts = timesOf (out, typeStart), releases = timesOf (out, typeRelease);
        ASSERT_GE (starts.size(), 2u) << c.name;
        ASSERT_GE (releases.size(), 1u) << c.name;
        EXPECT_EQ (starts[1], c.secondStart) << c.name;
        EXPECT_NEAR ((double) releases[0], (double) c.firstRelease, 1.0) << c.name;
    }
}
} // namespace
} // namespace kelv::nfx
