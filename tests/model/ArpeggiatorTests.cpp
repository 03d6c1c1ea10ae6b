#include "model/Arpeggiator.h"
#include "model/NoteEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace kelv;

namespace
{
struct Played
{
    double tick;
    int kind;
    int key;
    float velocity;
};

/** Runs the arpeggiator at one tick per sample over blocks of 128; `events` are (tick, kind, key). */
std::vector<Played> runArp (Arpeggiator& arp, const ArpSettings& s, const std::vector<std::tuple<int, int, int>>& events,
                            int blocks)
{
    std::vector<Played> played;
    std::vector<RenderEvent> out ((size_t) Arpeggiator::maxEvents);
    for (int b = 0; b < blocks; ++b)
    {
        int n = 0;
        for (auto& [tick, kind, key] : events)
            if (tick >= b * 128 && tick < (b + 1) * 128)
            {
                RenderEvent e;
                e.offset = tick - b * 128;
                e.kind = (std::uint8_t) kind;
                e.key = key;
                e.velocity = 0.5f + key / 1000.0f;
                arp.input[(size_t) n++] = e;
            }
        int count = 0;
        arp.process (0, arp.input.data(), n, b * 128.0, 1.0, 128, s, out.data(), count);
        for (int i = 0; i < count; ++i)
            played.push_back ({ b * 128.0 + out[(size_t) i].offset, out[(size_t) i].kind, out[(size_t) i].key, out[(size_t) i].velocity });
    }
    return played;
}

std::vector<int> noteOnKeys (const std::vector<Played>& played)
{
    std::vector<int> keys;
    for (auto& p : played)
        if (p.kind == RenderEvent::noteOn)
            keys.push_back (p.key);
    return keys;
}

ArpSettings upSettings()
{
    ArpSettings s;
    s.direction = 1;
    s.time = 0.25f;
    s.gate = 0.5f;
    return s;
}
} // namespace

TEST (Arpeggiator, UpOverTwoOctaves)
{
    auto arp = std::make_unique<Arpeggiator>();
    auto s = upSettings();
    s.range = 2;
    auto played = runArp (*arp, s, { { 0, 0, 60 }, { 0, 0, 64 }, { 0, 0, 67 } }, 15);
    auto keys = noteOnKeys (played);
    ASSERT_GE (keys.size(), 7u);
    EXPECT_EQ (std::vector<int> (keys.begin(), keys.begin() + 7), (std::vector<int> { 60, 64, 67, 72, 76, 79, 60 }));
    // a step every 240 ticks, each note 120 ticks long
    EXPECT_EQ (played[0].tick, 0.0);
    EXPECT_EQ (played[1].kind, RenderEvent::noteOff);
    EXPECT_EQ (played[1].tick, 120.0);
    EXPECT_EQ (played[2].tick, 240.0);
}

TEST (Arpeggiator, Directions)
{
    struct Case
    {
        int direction;
        std::vector<int> expected;
    };
    const Case cases[] = { { 3, { 60, 64, 67, 64, 60, 64 } }, { 5, { 60, 64, 67, 67, 64, 60, 60, 64 } }, { 2, { 67, 64, 60, 67 } } };
    for (auto& c : cases)
    {
        auto arp = std::make_unique<Arpeggiator>();
        auto s = upSettings();
        s.direction = c.direction;
        auto keys = noteOnKeys (runArp (*arp, s, { { 0, 0, 60 }, { 0, 0, 64 }, { 0, 0, 67 } }, 20));
        ASSERT_GE (keys.size(), c.expected.size());
        EXPECT_EQ (std::vector<int> (keys.begin(), keys.begin() + (long) c.expected.size()), c.expected) << c.direction;
    }

    auto arp = std::make_unique<Arpeggiator>();
    auto s = upSettings();
    s.direction = 4;
    for (int key : noteOnKeys (runArp (*arp, s, { { 0, 0, 60 }, { 0, 0, 64 } }, 20)))
        EXPECT_TRUE (key == 60 || key == 64);
}

TEST (Arpeggiator, RepeatChordModeAndChordIntervals)
{
    auto arp = std::make_unique<Arpeggiator>();
    auto s = upSettings();
    s.repeat = 2;
    auto keys = noteOnKeys (runArp (*arp, s, { { 0, 0, 60 }, { 0, 0, 64 } }, 10));
    ASSERT_GE (keys.size(), 4u);
    EXPECT_EQ (std::vector<int> (keys.begin(), keys.begin() + 4), (std::vector<int> { 60, 60, 64, 64 }));

    auto chordArp = std::make_unique<Arpeggiator>();
    auto c = upSettings();
    c.octaveRepeat = 0;
    c.range = 3;
    keys = noteOnKeys (runArp (*chordArp, c, { { 0, 0, 60 }, { 0, 0, 64 } }, 15));
    ASSERT_GE (keys.size(), 8u);
    EXPECT_EQ (std::vector<int> (keys.begin(), keys.begin() + 8), (std::vector<int> { 60, 64, 72, 76, 84, 88, 60, 64 }));

    auto intervals = std::make_unique<Arpeggiator>();
    auto ci = upSettings();
    ci.chord = { 0, 4, 7 };
    auto played = runArp (*intervals, ci, { { 0, 0, 62 }, { 0, 0, 50 } }, 8);
    keys = noteOnKeys (played);
    ASSERT_GE (keys.size(), 3u);
    EXPECT_EQ (std::vector<int> (keys.begin(), keys.begin() + 3), (std::vector<int> { 50, 54, 57 }));
    EXPECT_FLOAT_EQ (played[0].velocity, 0.55f); // the lowest key's velocity
}

TEST (Arpeggiator, GateStartReleaseAndClamp)
{
    auto arp = std::make_unique<Arpeggiator>();
    auto s = upSettings();
    s.gate = 2.0f;
    auto played = runArp (*arp, s, { { 100, 0, 126 }, { 100, 0, 115 } }, 12);
    ASSERT_GE (played.size(), 3u);
    EXPECT_EQ (played[0].tick, 100.0); // the first key starts the arpeggio at its own time
    EXPECT_EQ (played[1].tick, 580.0); // a step every 480 ticks, notes 480 long
    auto keys = noteOnKeys (played);
    EXPECT_EQ (keys[0], 115);
    EXPECT_EQ (keys[1], 126);

    auto clampArp = std::make_unique<Arpeggiator>();
    s.gate = 0.5f;
    s.range = 2;
    keys = noteOnKeys (runArp (*clampArp, s, { { 0, 0, 126 } }, 4));
    ASSERT_GE (keys.size(), 2u);
    EXPECT_EQ (keys[1], 127);

    // releasing the last key releases the sounding note at the release and stops stepping
    auto rel = std::make_unique<Arpeggiator>();
    auto r = runArp (*rel, upSettings(), { { 0, 0, 60 }, { 60, 1, 60 } }, 10);
    ASSERT_EQ (r.size(), 2u);
    EXPECT_EQ (r[1].kind, RenderEvent::noteOff);
    EXPECT_EQ (r[1].tick, 60.0);
    EXPECT_LT (rel->nextStepAt, 0.0);
}

TEST (Arpeggiator, ReleaseBeforeStepAtSameSample)
{
    auto arp = std::make_unique<Arpeggiator>();
    auto played = runArp (*arp, upSettings(), { { 0, 0, 60 }, { 0, 0, 64 }, { 240, 1, 60 }, { 240, 1, 64 }, { 240, 0, 70 }, { 240, 0, 72 } }, 3);
    auto keys = noteOnKeys (played);
    ASSERT_GE (keys.size(), 2u);
    EXPECT_EQ (keys[0], 60);
    EXPECT_EQ (keys[1], 70); // the new keys, with the stepping restarted
}

TEST (Arpeggiator, SlideAndHeldKeys)
{
    auto arp = std::make_unique<Arpeggiator>();
    auto s = upSettings();
    s.slide = true;
    auto played = runArp (*arp, s, { { 0, 0, 60 }, { 0, 0, 64 } }, 6);
    ASSERT_GE (played.size(), 3u);
    EXPECT_EQ (played[0].kind, RenderEvent::noteOn);
    EXPECT_EQ (played[1].kind, RenderEvent::slide);
    EXPECT_EQ (played[1].key, 64);
    EXPECT_FLOAT_EQ (arp->nextStepAt >= 0.0 ? 1.0f : 0.0f, 1.0f);

    Arpeggiator held;
    held.addHeld (64, 0.1f);
    held.addHeld (60, 0.2f);
    held.addHeld (64, 0.9f);
    EXPECT_EQ (held.heldCount, 2);
    EXPECT_EQ (held.heldKeys[0], 60);
    EXPECT_FLOAT_EQ (held.heldVelocities[1], 0.1f);
    for (int k = 0; k < 40; ++k)
        held.addHeld (k, 0.5f);
    EXPECT_EQ (held.heldCount, 32);
    held.reset();
    EXPECT_EQ (held.heldCount, 0);
    EXPECT_EQ (held.stepCount (upSettings()), 0);
    EXPECT_EQ (held.nextStep (upSettings()), -1);
}

// The arpeggio and its note echo land on the same samples whatever the block size, at a real
// tempo where a step does not fall on a whole sample.
TEST (Arpeggiator, BlockSizeDoesNotMoveSteps)
{
    ArpSettings arpSettings = upSettings();
    arpSettings.range = 2;
    arpSettings.gate = 1.3f;
    EchoSettings echoSettings;
    echoSettings.feed = 0.6f;
    echoSettings.echoes = 3;
    echoSettings.time = 0.19f;
    const double tps = 123.0 * 960.0 / (60.0 * 48000.0);
    // (sample, kind, key): a chord held, one key let go and struck again, then all released
    const std::vector<std::tuple<std::int64_t, int, int>> input {
        { 1000, 0, 60 }, { 1000, 0, 64 }, { 3000, 0, 67 }, { 40000, 1, 64 }, { 52000, 0, 64 },
        { 90000, 1, 60 }, { 90000, 1, 64 }, { 90000, 1, 67 }
    };
    const std::int64_t total = 120000;

    using Out = std::tuple<std::int64_t, int, int>;
    auto play = [&] (int blockSize)
    {
        auto arp = std::make_unique<Arpeggiator>();
        auto echo = std::make_unique<EchoState>();
        std::vector<RenderEvent> arpOut ((size_t) Arpeggiator::maxEvents);
        std::vector<RenderEvent> echoOut ((size_t) EchoState::maxOutput);
        std::vector<float> factors ((size_t) EchoState::maxOutput);
        std::vector<Out> played;
        for (std::int64_t at = 0; at < total; at += blockSize)
        {
            int n = 0;
            for (auto& [sample, kind, key] : input)
                if (sample >= at && sample < at + blockSize)
                {
                    RenderEvent e;
                    e.offset = (int) (sample - at);
                    e.kind = (std::uint8_t) kind;
                    e.key = key;
                    e.velocity = 0.8f;
                    arp->input[(size_t) n++] = e;
                }
            int arpCount = 0, echoCount = 0;
            arp->process (0, arp->input.data(), n, (double) at * tps, tps, blockSize, arpSettings, arpOut.data(), arpCount);
            processNoteEcho (*echo, 0, arpOut.data(), arpCount, (double) at * tps, tps, blockSize, echoSettings,
                             echoOut.data(), factors.data(), echoCount);
            for (int i = 0; i < echoCount; ++i)
                played.emplace_back (at + echoOut[(size_t) i].offset, echoOut[(size_t) i].kind, echoOut[(size_t) i].key);
        }
        std::sort (played.begin(), played.end());
        return played;
    };

    const auto reference = play (64);
    ASSERT_GT (reference.size(), 80u);
    for (const int blockSize : { 1, 113, 1024 })
        EXPECT_EQ (play (blockSize), reference) << "block size " << blockSize;
}

// Far more keys, steps and repetitions than the fixed storage holds: everything is capped, nothing
// is written past an array.
TEST (Arpeggiator, CapsKeysChordNotesAndEvents)
{
    auto arp = std::make_unique<Arpeggiator>();
    auto echo = std::make_unique<EchoState>();
    ArpSettings chordMode = upSettings();
    chordMode.octaveRepeat = 0;
    chordMode.time = 0.0f; // one step a tick
    EchoSettings fat;
    fat.feed = 1.0f;
    fat.echoes = 16;
    fat.time = 0.01f;
    fat.fatMode = true;

    std::vector<RenderEvent> arpOut ((size_t) Arpeggiator::maxEvents);
    std::vector<RenderEvent> echoOut ((size_t) EchoState::maxOutput);
    std::vector<float> factors ((size_t) EchoState::maxOutput);
    for (int block = 0; block < 4; ++block)
    {
        int n = 0;
        if (block == 0)
            for (int key = 20; key < 60; ++key) // 40 keys
            {
                RenderEvent e;
                e.key = key;
                e.velocity = 0.7f;
                arp->input[(size_t) n++] = e;
            }
        int arpCount = 0, echoCount = 0;
        arp->process (0, arp->input.data(), n, block * 512.0, 1.0, 512, chordMode, arpOut.data(), arpCount);
        EXPECT_EQ (arp->heldCount, Arpeggiator::maxHeld);
        EXPECT_EQ (arpCount, Arpeggiator::maxEvents);
        EXPECT_LE (arp->soundingChordCount, Arpeggiator::maxHeld);
        processNoteEcho (*echo, 0, arpOut.data(), arpCount, block * 512.0, 1.0, 512, fat, echoOut.data(),
                         factors.data(), echoCount);
        EXPECT_LE (echoCount, EchoState::maxOutput);
        EXPECT_LE (echo->pendingCount, EchoState::maxPending);
        EXPECT_LE (echo->heldCount, EchoState::maxHeld);
        for (int i = 0; i < echoCount; ++i)
        {
            EXPECT_GE (echoOut[(size_t) i].offset, 0);
            EXPECT_LT (echoOut[(size_t) i].offset, 512);
        }
    }
}
