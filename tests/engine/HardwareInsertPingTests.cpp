#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"
#include "fx/Effect.h"
#include "fx/core/HardwareInsert.h"

#include <gtest/gtest.h>

using namespace kelv;
using Ref = AudioEngine::HardwareInsertRef;

namespace
{
EffectSlot hardwareInsert (int output, int input, int roundTrip, const std::string& setup = {})
{
    EffectSlot slot;
    slot.kind = 106;
    slot.params[4] = (float) output / 128.0f;
    slot.params[6] = (float) input / 128.0f;
    slot.params[7] = 1.0f;
    slot.params[8] = (float) roundTrip / 65536.0f;
    if (! setup.empty())
    {
        const auto text = "setup=" + setup;
        slot.state.assign (text.begin(), text.end());
    }
    return slot;
}

PatchNode effectNode (const EffectSlot& slot)
{
    PatchNode node;
    node.kind = 0;
    node.effect = slot;
    return node;
}

PatchNode patcherNode (std::vector<PatchNode> inner)
{
    EffectSlot patcher;
    patcher.kind = 91;
    patcher.patcher.nodes = std::move (inner);
    return effectNode (patcher);
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct Loopback
{
    Loopback() { platform::NullAudioDeviceType::setLoopback (true); }
    ~Loopback() { platform::NullAudioDeviceType::setLoopback (false); }
};

/** Runs the engine's timer while the null device plays, until done or the device has played
    the given number of blocks (the device's pace, not the wall clock, bounds the wait). */
bool runBlocks (AudioEngine& engine, juce::int64 blocks, const std::function<bool()>& done)
{
    auto* device = dynamic_cast<platform::NullAudioDevice*> (engine.getDeviceManager().getCurrentAudioDevice());
    if (device == nullptr)
        return false;
    const auto until = device->blocksDelivered() + blocks;
    while (device->blocksDelivered() < until)
    {
        engine.timerTick();
        if (done())
            return true;
        juce::Thread::sleep (5);
    }
    return done();
}
} // namespace

TEST (HardwareInsertPings, AddressesLeadToTheirSlotsOrToNothing)
{
    Song s;
    s.mixer = makeMixerInserts (8);
    s.mixer[5].effects.resize (4);
    s.mixer[5].effects[3] = hardwareInsert (1, 1, 0);
    EffectSlot patcher;
    patcher.kind = 91;
    patcher.patcher.nodes = { effectNode ({}), effectNode ({}), effectNode (hardwareInsert (3, 3, 0)) };
    s.mixer[1].effects = { patcher };
    ChannelDef ch;
    ch.instrument = 41;
    ch.patcher.nodes = { effectNode ({}), patcherNode ({ effectNode ({}), effectNode ({}), effectNode ({}), effectNode ({}),
                                                        effectNode (hardwareInsert (5, 5, 0)) }) };
    s.channels.resize (8);
    s.channels[7] = ch;

    const struct
    {
        Ref ref;
        int output; // 0: no slot
    } cases[] = {
        { { false, 5, 3, {} }, 1 },
        { { false, 1, 0, { 2 } }, 3 },
        { { true, 7, 0, { 1, 4 } }, 5 },
        { { false, 5, 2, {} }, 0 },         // not a hardware insert
        { { false, 5, 4, {} }, 0 },         // no such slot
        { { false, 9, 0, {} }, 0 },         // no such insert
        { { false, 1, 0, { 3 } }, 0 },      // no such node
        { { false, 1, 0, { 0, 2 } }, 0 },   // through a node that is no patcher
        { { true, 7, 0, { 0, 4 } }, 0 },    // likewise inside a channel
        { { true, 7, 0, {} }, 0 },          // a channel needs a path
        { { true, 6, 0, { 1, 4 } }, 0 },    // not a patcher channel
        { { true, -1, 0, { 1, 4 } }, 0 },
    };
    for (const auto& c : cases)
    {
        const auto* slot = findHardwareInsertSlot (std::as_const (s), c.ref);
        if (c.output == 0)
            EXPECT_EQ (slot, nullptr) << c.ref.index << "/" << c.ref.slot;
        else
        {
            ASSERT_NE (slot, nullptr) << c.ref.index << "/" << c.ref.slot;
            EXPECT_EQ (std::lround (slot->params[4] * 128.0f), c.output);
            EXPECT_EQ (findHardwareInsertSlot (s, c.ref), slot);
        }
    }

    // A patcher that became something else leaves its old addresses empty.
    s.mixer[1].effects[0].kind = 3;
    EXPECT_EQ (findHardwareInsertSlot (s, Ref { false, 1, 0, { 2 } }), nullptr);
}

TEST (HardwareInsertPings, SetupTextAndPingTriggers)
{
    EXPECT_EQ (hwinsert::setupText (hardwareInsert (1, 1, 0, "Null Audio|a|b|48000|512")), "Null Audio|a|b|48000|512");
    auto odd = hardwareInsert (1, 1, 0);
    for (const std::string state : { "", "setup", "Setup=x", "xsetup=y" })
    {
        odd.state.assign (state.begin(), state.end());
        EXPECT_EQ (hwinsert::setupText (odd), "") << state;
    }

    AudioEngine engine (false);
    Song s;
    s.mixer = makeMixerInserts (3);
    s.mixer[1].effects = { hardwareInsert (1, 1, 0), hardwareInsert (1, 1, 0) };
    s.mixer[1].effects[0].params[9] = 0.7f;
    s.mixer[1].effects[1].params[9] = 0.2f;
    engine.setSong (std::move (s));
    engine.pingHardwareInserts ({ { false, 1, 0, {} }, { false, 1, 1, {} }, { false, 2, 0, {} } });
    EXPECT_EQ (engine.getSong().mixer[1].effects[0].params[9], 0.0f);
    EXPECT_EQ (engine.getSong().mixer[1].effects[1].params[9], 1.0f);
    EXPECT_FALSE (engine.canUndo());

    // Without a device nothing is stale and the timer pass does nothing.
    engine.edit ([] (Song& song) { song.mixer[2].effects = { hardwareInsert (1, 1, 100, "other") }; }, false);
    EXPECT_TRUE (engine.hardwareInsertRefs().empty());
    engine.applyHardwareInsertPings();
    EXPECT_TRUE (engine.staleHardwareInserts.empty());
}

TEST (HardwareInsertPings, ASetupChangeTagsMeasuredInsertsAndListsTheStale)
{
    AudioEngine engine (true);
    auto& dm = engine.getDeviceManager();
    ASSERT_NE (dm.getCurrentAudioDevice(), nullptr);
    ChangeCounter changes;
    engine.addChangeListener (&changes);

    Song s;
    s.mixer = makeMixerInserts (6);
    s.mixer[1].effects = { hardwareInsert (1, 1, 300), hardwareInsert (1, 1, 0) };           // measured; never measured
    s.mixer[2].effects = { patcherNode ({ effectNode (hardwareInsert (1, 1, 200)) }).effect }; // measured, nested
    s.mixer[3].effects = { hardwareInsert (0, 1, 300), hardwareInsert (1, 0, 300) };          // no output; no input
    engine.setSong (std::move (s));
    engine.applyHardwareInsertPings(); // the first pass only learns the setup
    const auto firstKey = engine.currentDeviceKey();
    for (int insert : { 1, 3 })
        for (const auto& slot : engine.getSong().mixer[(size_t) insert].effects)
            EXPECT_TRUE (slot.state.empty());
    EXPECT_TRUE (engine.staleHardwareInserts.empty());
    engine.dispatchPendingMessages();
    changes.count = 0;

    auto setup = dm.getAudioDeviceSetup();
    setup.bufferSize = dm.getCurrentAudioDevice()->getCurrentBufferSizeSamples() == 256 ? 512 : 256;
    ASSERT_EQ (dm.setAudioDeviceSetup (setup, true), "");
    ASSERT_NE (engine.currentDeviceKey(), firstKey);
    engine.dispatchPendingMessages();
    changes.count = 0;
    const int steps = engine.historyStepCount();
    engine.applyHardwareInsertPings();
    engine.dispatchPendingMessages();

    const auto& song = engine.getSong();
    EXPECT_EQ (hwinsert::setupText (song.mixer[1].effects[0]), firstKey);
    EXPECT_EQ (hwinsert::setupText (song.mixer[2].effects[0].patcher.nodes[0].effect), firstKey);
    EXPECT_EQ (hwinsert::setupText (song.mixer[1].effects[1]), "");
    EXPECT_EQ (hwinsert::setupText (song.mixer[3].effects[0]), "");
    EXPECT_EQ (hwinsert::setupText (song.mixer[3].effects[1]), "");
    EXPECT_EQ (engine.staleHardwareInserts, (std::vector<Ref> { { false, 1, 0, {} }, { false, 2, 0, { 0 } } }));
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (engine.historyStepCount(), steps);

    // A switched-off slot is never stale; a new song with stale inserts is listed when the list is empty.
    engine.staleHardwareInserts.clear();
    Song next = engine.getSong();
    next.mixer[1].effects[0].on = false;
    engine.setSong (std::move (next));
    engine.applyHardwareInsertPings();
    EXPECT_EQ (engine.staleHardwareInserts, (std::vector<Ref> { { false, 2, 0, { 0 } } }));
    engine.removeChangeListener (&changes);
}

TEST (HardwareInsertPings, APingThroughTheDeviceLoopbackStoresTheExactRoundTrip)
{
    AudioEngine engine (true);
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (engine.enableAudioInputs ({}).code, 0);

    Song s = engine.getSong();
    s.mixer[0].effects = { hardwareInsert (1, 1, 0) };
    engine.setSong (std::move (s));
    const Ref ref { false, 0, 0, {} };
    ASSERT_NE (engine.liveHardwareInsert (ref), nullptr);

    device = engine.getDeviceManager().getCurrentAudioDevice();
    const int buffer = device->getCurrentBufferSizeSamples();
    const auto rate = device->getCurrentSampleRate();
    // Eight clicks after a listening interval of a quarter second (at least 4096 samples).
    const auto pingBlocks = (juce::int64) (9 * std::max (4096.0, rate / 4.0) / buffer) + 64;

    // Let the pass see the effect once. Without a return the ping fails and the song keeps its value.
    engine.applyHardwareInsertPings();
    const int steps = engine.historyStepCount();
    const auto fx = engine.liveHardwareInsert (ref);
    const float pings = fx->readout (6);
    engine.pingHardwareInserts ({ ref });
    ASSERT_TRUE (runBlocks (engine, pingBlocks, [&] { return fx->readout (6) != pings; }));
    EXPECT_NE (fx->readout (4), 0.5f);
    for (int i = 0; i < 10; ++i)
        engine.timerTick();
    EXPECT_EQ (findHardwareInsertSlot (engine.getSong(), ref)->params[8], 0.0f);
    EXPECT_EQ (engine.historyStepCount(), steps);

    // The next ping hears its clicks come back one device buffer later, and arrives as one undo step.
    const Loopback loopback;
    engine.pingHardwareInserts ({ ref });
    ASSERT_TRUE (runBlocks (engine, pingBlocks, [&] { return findHardwareInsertSlot (engine.getSong(), ref)->params[8] > 0.0f; }));

    const auto* slot = findHardwareInsertSlot (engine.getSong(), ref);
    EXPECT_EQ (std::lround (slot->params[8] * 65536.0f), buffer);
    EXPECT_EQ (hwinsert::setupText (*slot), engine.currentDeviceKey());
    EXPECT_EQ (engine.historyStepCount(), steps + 1);
    EXPECT_TRUE (engine.hardwareInsertRefs().empty());
}
