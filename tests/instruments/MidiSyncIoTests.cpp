#include "instruments/MidiSyncIo.h"

#include "tests/support/AllocationCounting.h"
#include "tests/support/FakeMidiOutputs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using kelv::test::FakeMidiOutputs;
using kelv::test::MidiSendLog;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockMs = blockSize * 1000.0 / rate;

double ticksPerSample (double bpm) { return bpm * 960.0 / (60.0 * rate); }

/** The messages a generator writes over a run of blocks, as (sample from the run's start, bytes). */
struct Written
{
    long long sample;
    std::vector<std::uint8_t> bytes;
};

std::vector<Written> generate (SyncGenerator& g, double& position, double r, int blocks, bool playing, long long& sample)
{
    std::vector<Written> out;
    SyncEventBuffer buffer;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        SyncGenerator::Block block;
        block.position = position;
        block.ticksPerSample = r;
        block.sampleRate = rate;
        block.numSamples = blockSize;
        block.playing = playing;
        block.seconds = position / (rate * r);
        g.step (block, buffer);
        for (int i = 0; i < buffer.count; ++i)
        {
            const auto& e = buffer.events[(size_t) i];
            out.push_back ({ sample + e.offset, std::vector<std::uint8_t> (e.bytes, e.bytes + e.size) });
        }
        if (playing)
            position += blockSize * r;
        sample += blockSize;
    }
    return out;
}

/** A sync service with fake outputs, driven block by block at a steady block time. */
struct SyncRig
{
    std::shared_ptr<MidiSendLog> log = std::make_shared<MidiSendLog>();
    MidiSyncIo sync;
    SyncTransport transport;
    double baseMs = juce::Time::getMillisecondCounterHiRes() - 60000.0; // everything is due at once
    int block = 0;
    double position = 0.0;

    explicit SyncRig (juce::StringArray outputs = { "Out A" })
    {
        sync.useDevices (std::make_unique<FakeMidiOutputs> (log, outputs));
        sync.prepare (rate, blockSize, 0);
    }

    void run (int blocks, double bpm, bool playing)
    {
        const double r = ticksPerSample (bpm);
        for (int b = 0; b < blocks; ++b, ++block)
        {
            sync.beginBlock (transport, baseMs + block * blockMs, blockSize);
            sync.renderSubBlock (position, r, blockSize, 0, playing);
            if (playing)
                position += blockSize * r;
        }
    }
};
} // namespace

TEST (SyncGenerator, AnnouncesTheTransportThenClocksEveryFortyTicks)
{
    struct Case
    {
        double from;
        std::vector<std::uint8_t> announce; // bytes of the messages before the first clock
        long long firstClockSample;
    };
    const double r = ticksPerSample (120.0); // 0.04 ticks a sample: a clock every 1000 samples
    for (const auto& c : { Case { 0.0, { 0xfa }, 0 },
                           Case { 7680.0, { 0xf2, 32, 0, 0xfb }, 0 },
                           Case { 100.0, { 0xf2, 1, 0, 0xfb }, 3500 },
                           Case { 240.0 * 200, { 0xf2, 200 & 0x7f, 200 >> 7, 0xfb }, 0 } })
    {
        SyncGenerator g;
        double position = c.from;
        long long sample = 0;
        const auto out = generate (g, position, r, 20, true, sample);
        std::vector<std::uint8_t> announce;
        size_t i = 0;
        for (; i < out.size() && out[i].bytes[0] != 0xf8; ++i)
        {
            EXPECT_EQ (out[i].sample, 0) << c.from;
            announce.insert (announce.end(), out[i].bytes.begin(), out[i].bytes.end());
        }
        EXPECT_EQ (announce, c.announce) << c.from;
        ASSERT_LT (i, out.size());
        EXPECT_EQ (out[i].sample, c.firstClockSample) << c.from;
        for (size_t k = i + 1; k < out.size(); ++k)
        {
            EXPECT_EQ (out[k].bytes, std::vector<std::uint8_t> { 0xf8 });
            EXPECT_EQ (out[k].sample - out[k - 1].sample, 1000) << c.from;
        }
    }
}

TEST (SyncGenerator, StopsOnceAndRestartsAfterAJump)
{
    SyncGenerator g;
    const double r = ticksPerSample (120.0);
    double position = 0.0;
    long long sample = 0;
    generate (g, position, r, 4, true, sample);

    auto stopped = generate (g, position, r, 3, false, sample);
    ASSERT_EQ (stopped.size(), 1u);
    EXPECT_EQ (stopped[0].bytes, std::vector<std::uint8_t> { 0xfc });

    generate (g, position, r, 4, true, sample);
    position = 3840.0; // a click in the timeline while playing
    const auto jumped = generate (g, position, r, 1, true, sample);
    ASSERT_GE (jumped.size(), 3u);
    EXPECT_EQ (jumped[0].bytes, std::vector<std::uint8_t> { 0xfc });
    EXPECT_EQ (jumped[1].bytes, (std::vector<std::uint8_t> { 0xf2, 16, 0 }));
    EXPECT_EQ (jumped[2].bytes, std::vector<std::uint8_t> { 0xfb });

    position = 0.0; // a loop wrap back to the song start announces Start
    const auto wrapped = generate (g, position, r, 1, true, sample);
    ASSERT_GE (wrapped.size(), 2u);
    EXPECT_EQ (wrapped[0].bytes, std::vector<std::uint8_t> { 0xfc });
    EXPECT_EQ (wrapped[1].bytes, std::vector<std::uint8_t> { 0xfa });
}

TEST (SyncGenerator, FullBlockBufferSetsOverflowInsteadOfWriting)
{
    SyncGenerator g;
    SyncEventBuffer buffer;
    SyncGenerator::Block block;
    block.position = 0.0;
    block.ticksPerSample = 40.0; // a clock every sample
    block.sampleRate = rate;
    block.numSamples = 1000;
    block.playing = true;
    g.step (block, buffer);
    EXPECT_EQ (buffer.count, SyncEventBuffer::capacity);
    EXPECT_TRUE (buffer.overflow);
}

TEST (SyncGenerator, TimeCodeAnnouncesAFullFrameThenQuarterFrames)
{
    // MTC 25 fps announced at 3725.5 s of song time: 1 h 2 min 5 s frame 12.
    SyncGenerator g;
    g.setMode (2);
    const double r = ticksPerSample (120.0);
    double position = 3725.5 * rate * r;
    long long sample = 0;
    const auto out = generate (g, position, r, 10, true, sample);
    ASSERT_GE (out.size(), 2u);
    EXPECT_EQ (out[0].bytes, (std::vector<std::uint8_t> { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x02, 0x05, 0x0c, 0xf7 }));
    EXPECT_EQ (out[0].sample, 0);
    // Quarter frames begin with piece 0 of frame 93138, the next even frame (frame number 13),
    // and come four a frame: every 480 samples.
    EXPECT_EQ (out[1].bytes, (std::vector<std::uint8_t> { 0xf1, 0x0d }));
    EXPECT_EQ (out[1].sample, 960);
    for (size_t k = 2; k < out.size(); ++k)
    {
        EXPECT_EQ (out[k].bytes[0], 0xf1);
        EXPECT_EQ (out[k].bytes[1] >> 4, (int) ((k - 1) & 7)) << k;
        EXPECT_EQ (out[k].sample - out[k - 1].sample, 480) << k;
    }
    // Piece 7 carries the rate code and the high bit of the hours.
    EXPECT_EQ (out[8].bytes[1], 0x70 | (1 << 1));

    // A stop sends nothing; the next start announces the time code again.
    EXPECT_TRUE (generate (g, position, r, 2, false, sample).empty());
    const auto again = generate (g, position, r, 1, true, sample);
    ASSERT_FALSE (again.empty());
    EXPECT_EQ (again[0].bytes.size(), 10u);
}

TEST (SyncGenerator, DropFrameNumbersSkipTwoFramesAMinuteButEveryTenth)
{
    struct Case
    {
        std::int64_t frames, numbered;
    };
    for (const auto& c : { Case { 0, 0 }, Case { 1799, 1799 }, Case { 1800, 1802 }, Case { 3598, 3602 },
                           Case { 17982, 18000 }, Case { 17983, 18001 }, Case { 19781, 19799 }, Case { 19782, 19802 } })
        EXPECT_EQ (dropFrameNumber (c.frames), c.numbered) << c.frames;
}

TEST (MidiSyncIo, SendsClockAtTheTempoTimedByTheBlockClock)
{
    SyncRig rig;
    rig.sync.configure (test::syncSettings ("Out A", true, false, 7), true, false);
    ASSERT_TRUE (rig.sync.anySyncActive());
    rig.run (94, 120.0, true); // two seconds: ticks 0 to 1925

    const auto sent = rig.log->waitFor ("Out A", 50);
    ASSERT_EQ (sent.size(), 50u);
    EXPECT_EQ (sent[0].bytes, std::vector<std::uint8_t> { 0xfa });
    // Due times: block time + sample offset + output delay (one buffer) + the port's offset.
    const double delay = blockSize * 1000.0 / rate + 7.0;
    EXPECT_NEAR (sent[0].dueMs, rig.baseMs + delay, 1e-5);
    for (size_t k = 1; k < sent.size(); ++k)
    {
        EXPECT_EQ (sent[k].bytes, std::vector<std::uint8_t> { 0xf8 });
        // 24 clocks a beat at 120 BPM: one every 1000 samples, 20.833 ms.
        EXPECT_NEAR (sent[k].dueMs, rig.baseMs + delay + (double) (k - 1) * 1000.0 * 1000.0 / rate, 1e-5) << k;
    }
    EXPECT_EQ (rig.sync.readStatistics().dropped, 0);
}

TEST (MidiSyncIo, StopAndSongPositionReachThePort)
{
    SyncRig rig;
    rig.sync.configure (test::syncSettings ("Out A", true, false), true, false);
    rig.position = 7680.0;
    rig.run (2, 120.0, true);
    rig.run (2, 120.0, false);
    const auto sent = rig.log->waitFor ("Out A", 5);
    ASSERT_GE (sent.size(), 5u);
    EXPECT_EQ (sent[0].bytes, (std::vector<std::uint8_t> { 0xf2, 32, 0 }));
    EXPECT_EQ (sent[1].bytes, std::vector<std::uint8_t> { 0xfb });
    EXPECT_EQ (sent.back().bytes, std::vector<std::uint8_t> { 0xfc });
}

TEST (MidiSyncIo, FullPortQueueDropsAndCounts)
{
    // Without opening devices no sender runs, so nothing drains the queue.
    SyncRig rig;
    rig.sync.configure (test::syncSettings ("Out A", true, false), false, false);
    ASSERT_TRUE (rig.sync.anySyncActive());
    rig.run (4200, 120.0, true); // ticks 0 to 86016: Start and 2151 clocks
    EXPECT_EQ (rig.sync.readStatistics().dropped, 1 + 2151 - MidiSyncIo::queueSize);
}

TEST (MidiSyncIo, PortsFollowTheSettings)
{
    SyncRig rig ({ "Out A", "Out B" });
    auto settings = test::syncSettings ("Missing", true, false);
    rig.sync.configure (settings, true, false);
    EXPECT_FALSE (rig.sync.anySyncActive()) << "a device that is not there leaves the port inactive";

    settings = test::syncSettings ("Out A", false, false);
    rig.sync.configure (settings, true, false);
    EXPECT_FALSE (rig.sync.anySyncActive()) << "an entry without sync or notes-off takes no port";

    settings = test::syncSettings ("Out B", true, false, 0, "mtc48");
    rig.sync.configure (settings, true, false);
    EXPECT_TRUE (rig.sync.anySyncActive());
    rig.run (3, 120.0, true);
    const auto sent = rig.log->waitFor ("Out B", 1);
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent[0].bytes, std::vector<std::uint8_t> { 0xfa }) << "an unknown mode key plays MIDI clock";
    EXPECT_TRUE (rig.log->of ("Out A").empty());

    EXPECT_EQ (MidiSyncIo::syncModeFromKey ("mtc2997drop"), 5);
    EXPECT_EQ (MidiSyncIo::syncModeFromKey ("MTC25"), 0);
    EXPECT_EQ (MidiSyncIo::syncModeKey (9), "clock");
    EXPECT_EQ (MidiSyncIo::syncModeLabel (2), "MTC 25 fps");
}

TEST (MidiSyncIo, NotesOffAtOnceAndAfterAJump)
{
    SyncRig rig;
    rig.sync.configure (test::syncSettings ("Out A", false, true), true, false);
    rig.sync.releaseNotes();
    auto sent = rig.log->of ("Out A");
    ASSERT_EQ (sent.size(), 32u);
    for (int ch = 0; ch < 16; ++ch)
    {
        EXPECT_EQ (sent[(size_t) ch * 2].bytes, (std::vector<std::uint8_t> { (std::uint8_t) (0xb0 + ch), 64, 0 }));
        EXPECT_EQ (sent[(size_t) ch * 2 + 1].bytes, (std::vector<std::uint8_t> { (std::uint8_t) (0xb0 + ch), 123, 0 }));
    }

    // Jumps ask for a burst of all-notes-off on the 16 channels; requests that pile up before
    // the sender looks give a single burst.
    rig.sync.notifyJump();
    rig.sync.notifyJump();
    sent = rig.log->waitFor ("Out A", 48);
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    sent = rig.log->of ("Out A");
    const auto bursts = rig.sync.bursts();
    EXPECT_GE (bursts, 1);
    EXPECT_LE (bursts, 2);
    ASSERT_EQ (sent.size(), 32u + 16u * (size_t) bursts);
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ (sent[32 + (size_t) ch].bytes, (std::vector<std::uint8_t> { (std::uint8_t) (0xb0 + ch), 123, 0 }));
}

TEST (ClockFollower, EstimatesTempoAndFollowsChanges)
{
    ClockFollower f;
    double t = 100.0;
    auto clocks = [&] (int n, double bpm)
    {
        for (int i = 0; i < n; ++i)
        {
            t += 60.0 / (bpm * 24.0);
            f.clockTick (t);
        }
    };
    clocks (48, 120.0);
    EXPECT_DOUBLE_EQ (f.tempo.load(), 120.0);
    clocks (48, 140.0);
    EXPECT_NEAR (f.tempo.load(), 140.0, 0.05);
    EXPECT_FALSE (f.tooFast.load());
    clocks (48, 600.0);
    EXPECT_TRUE (f.tooFast.load());
    EXPECT_DOUBLE_EQ (f.tempo.load(), 522.0);
    EXPECT_TRUE (f.isClockAlive (t + 0.4));
    EXPECT_FALSE (f.isClockAlive (t + 0.5));
}

namespace
{
/** Feeds the clock input of a sync service and reads what it does to the transport. */
struct FollowRig
{
    MidiSyncIo sync;
    SyncTransport transport;
    double t = 1000.0; // seconds
    static constexpr double clockSeconds = 60.0 / (120.0 * 24.0);

    FollowRig()
    {
        MidiSettings s;
        s.clockInDevice = "Clock In";
        sync.configure (s, false, false);
        sync.prepare (rate, 0, 0); // no output delay: the follower's position is the target
    }

    bool send (std::initializer_list<int> bytes)
    {
        std::vector<std::uint8_t> b;
        for (int x : bytes)
            b.push_back ((std::uint8_t) x);
        return sync.handleInput ("Clock In", juce::MidiMessage (b.data(), (int) b.size(), t));
    }

    void clocks (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            t += clockSeconds;
            send ({ 0xf8 });
        }
    }

    /** A block that starts at the last clock's time. */
    void block()
    {
        sync.prepare (rate, 0, 0);
        sync.beginBlock (transport, t * 1000.0, blockSize);
    }
};
} // namespace

TEST (MidiSyncIo, ExternalClockDrivesTheTransport)
{
    FollowRig rig;
    EXPECT_FALSE (rig.sync.handleInput ("Other", juce::MidiMessage (0xf8, 0.0))) << "only the clock input is followed";
    EXPECT_FALSE (rig.send ({ 0x90, 60, 100 }));

    EXPECT_TRUE (rig.send ({ 0xf2, 32, 0 })); // song position 7680 while stopped
    rig.block();
    EXPECT_EQ (rig.transport.position.load(), 7680.0);
    EXPECT_FALSE (rig.transport.playing.load());

    EXPECT_TRUE (rig.send ({ 0xfb }));
    rig.block();
    EXPECT_FALSE (rig.transport.playing.load()) << "plays only with the first clock after Continue";
    rig.clocks (1);
    rig.block();
    EXPECT_TRUE (rig.transport.playing.load());
    EXPECT_EQ (rig.transport.position.load(), 7680.0);

    rig.clocks (47);
    const double outside = 7680.0 + 47 * 40.0;
    struct Case
    {
        double songOffset, tempo, position;
    };
    for (const auto& c : { Case { -24.0, 123.0, outside - 24.0 }, Case { -100.0, 126.0, outside - 100.0 },
                           Case { 24.0, 117.0, outside + 24.0 }, Case { -600.0, 120.0, outside } })
    {
        rig.transport.position.store (outside + c.songOffset);
        rig.block();
        EXPECT_NEAR (rig.transport.tempoOverride.load(), c.tempo, 1e-9) << c.songOffset;
        EXPECT_NEAR (rig.transport.position.load(), c.position, 1e-9) << c.songOffset;
    }

    EXPECT_TRUE (rig.send ({ 0xfc }));
    rig.block();
    EXPECT_FALSE (rig.transport.playing.load());

    // Following ends: the song's own tempo applies again.
    rig.sync.configure (MidiSettings {}, false, false);
    rig.block();
    EXPECT_EQ (rig.transport.tempoOverride.load(), 0.0);
    EXPECT_FALSE (rig.sync.handleInput ("Clock In", juce::MidiMessage (0xf8, rig.t)));
}

TEST (MidiSyncIo, StartPlaysFromTheSongStartWithTheFirstClock)
{
    FollowRig rig;
    rig.transport.position.store (5000.0);
    rig.send ({ 0xfa });
    rig.block();
    EXPECT_EQ (rig.transport.position.load(), 0.0);
    EXPECT_FALSE (rig.transport.playing.load());
    rig.clocks (1);
    rig.block();
    EXPECT_TRUE (rig.transport.playing.load());
}

TEST (MidiSyncIo, AudioThreadCallsAllocateNothing)
{
    SyncRig rig;
    auto settings = test::syncSettings ("Out A", true, true);
    settings.outputs.push_back (test::syncSettings ("Out B", true, false, 0, "mtc2997drop").outputs[0]);
    settings.clockInDevice = "Clock In";
    rig.sync.configure (settings, false, false);
    rig.run (4, 120.0, true);

    kelv::test::countAllocationsOnThisThread (true);
    rig.run (200, 120.0, true);
    rig.run (4, 120.0, false);
    rig.sync.notifyJump();
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}

TEST (MidiSyncIo, RandomAndTruncatedInputKeepsTheTransportSane)
{
    FollowRig rig;
    juce::Random random (4711);
    for (int i = 0; i < 20000; ++i)
    {
        std::uint8_t bytes[3] = { (std::uint8_t) (0xf2 + random.nextInt (14)), (std::uint8_t) random.nextInt (256),
                                  (std::uint8_t) random.nextInt (256) };
        const int size = 1 + random.nextInt (3);
        rig.t += random.nextDouble() * 0.05 - 0.01; // time stamps may even step back
        rig.sync.handleInput ("Clock In", juce::MidiMessage (bytes, size, rig.t));
        if (i % 7 == 0)
            rig.sync.beginBlock (rig.transport, rig.t * 1000.0, blockSize);
        const double tempo = rig.transport.tempoOverride.load();
        ASSERT_TRUE (tempo == 0.0 || (tempo >= 10.0 * 0.95 && tempo <= 522.0 * 1.05)) << tempo;
        ASSERT_TRUE (std::isfinite (rig.transport.position.load()));
        ASSERT_GE (rig.transport.position.load(), 0.0);
    }
}
