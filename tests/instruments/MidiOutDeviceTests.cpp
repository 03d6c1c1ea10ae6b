#include "instruments/GeneratorCreators.h"
#include "instruments/MidiOutState.h"
#include "model/ChannelDef.h"
#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
constexpr std::int32_t deviceWord (int status, int a, int b) { return status | a << 8 | b << 16; }

std::vector<std::int32_t> collect (Instrument& device, int room = 525)
{
    std::vector<std::int32_t> out ((size_t) room);
    out.resize ((size_t) device.readMidiOut (out.data(), room));
    return out;
}

struct MidiOutRig
{
    std::unique_ptr<Instrument> device = midiout::createMidiOutDevice();
    ChannelDef channel;

    explicit MidiOutRig (const midiout::State& s = {})
    {
        channel.instrument = 40;
        channel.pan = 0.0f;
        channel.volume = 0.78f;
        channel.pluginState = midiout::encodeState (s);
        device->prepare (48000.0);
        device->configure (channel, 120.0);
    }
    void set (const midiout::State& s)
    {
        channel.pluginState = midiout::encodeState (s);
        device->configure (channel, 120.0);
    }
};
} // namespace

TEST (MidiOutDevice, FirstCollectionSendsTheBurstOnce)
{
    MidiOutRig rig;
    rig.device->setPitchCents (0.0f);
    EXPECT_EQ (collect (*rig.device), (std::vector<std::int32_t> { deviceWord (0xB0, 101, 0), deviceWord (0xB0, 100, 0),
                                                                    deviceWord (0xB0, 6, 12), deviceWord (0xB0, 10, 64),
                                                                    deviceWord (0xB0, 7, 100), deviceWord (0xE0, 0, 64) }));
    EXPECT_TRUE (collect (*rig.device).empty());
    EXPECT_TRUE (rig.device->isSilent());
}

TEST (MidiOutDevice, PatchVolumeAndPitchChangesSendAsTheyHappen)
{
    midiout::State s;
    s.channel = 3;
    MidiOutRig rig (s);
    collect (*rig.device);

    s.patch = 5;
    rig.set (s);
    EXPECT_EQ (collect (*rig.device), (std::vector<std::int32_t> { deviceWord (0xC3, 4, 0) }));

    rig.channel.volume = 0.5f;
    rig.device->configure (rig.channel, 120.0);
    EXPECT_EQ (collect (*rig.device), (std::vector<std::int32_t> { deviceWord (0xB3, 7, 64) }));

    rig.device->setPitchCents (0.0f);
    collect (*rig.device);
    rig.device->setPitchCents (1200.0f);
    EXPECT_EQ (collect (*rig.device), (std::vector<std::int32_t> { deviceWord (0xE3, 127, 127) }));

    s.bankMsb = 2;
    rig.set (s);
    collect (*rig.device);
    rig.device->onStart();
    const auto burst = collect (*rig.device);
    const auto bank = std::find (burst.begin(), burst.end(), deviceWord (0xB3, 0, 2));
    const auto program = std::find (burst.begin(), burst.end(), deviceWord (0xC3, 4, 0));
    ASSERT_NE (bank, burst.end());
    ASSERT_NE (program, burst.end());
    EXPECT_LT (bank, program) << "bank select goes before the program change";
    EXPECT_NE (std::find (burst.begin(), burst.end(), deviceWord (0xB3, 7, 64)), burst.end()) << "the burst repeats the volume";

    auto quiet = s;
    quiet.sendPanVolumePitch = false;
    rig.set (quiet);
    collect (*rig.device);
    rig.channel.volume = 0.25f;
    rig.device->configure (rig.channel, 120.0);
    EXPECT_TRUE (collect (*rig.device).empty()) << "with the flag off a volume change waits for the burst";
}

TEST (MidiOutDevice, ControlsSendOnlyWhileActiveAndNotesAreCut)
{
    midiout::State s;
    s.controls[0] = { 74, false, 0, 0, 127 };
    s.controls[1] = { 100, true, 4, 0, 127, -1, 0 };
    MidiOutRig rig (s);
    collect (*rig.device);

    rig.device->setParameter (1, 1.0f); // inactive: automation makes it send from now on
    EXPECT_EQ (collect (*rig.device), (std::vector<std::int32_t> { deviceWord (0xB0, 74, 127) }));
    rig.device->setParameter (1, 1.0f);
    EXPECT_TRUE (collect (*rig.device).empty());

    rig.device->setParameter (2, 60.0f / 127.0f);
    EXPECT_EQ (collect (*rig.device), (std::vector<std::int32_t> { deviceWord (0x90, 60, 100) }));
    rig.device->onStop();
    EXPECT_EQ (collect (*rig.device), (std::vector<std::int32_t> { deviceWord (0x80, 60, 100) }));

    auto keep = s;
    keep.resetOptions = 63 & ~midiout::cutPlayingNotes;
    rig.set (keep);
    collect (*rig.device);
    rig.device->setParameter (2, 62.0f / 127.0f);
    collect (*rig.device);
    rig.device->onStop();
    EXPECT_TRUE (collect (*rig.device).empty()) << "without the option the note stays held";

    midiout::requestSendAll (*rig.device, true);
    const auto burst = collect (*rig.device);
    ASSERT_FALSE (burst.empty());
    EXPECT_EQ (burst[0], deviceWord (0xB0, 121, 0));
    EXPECT_EQ (collect (*rig.device, 4).size(), 0u);
}

TEST (MidiOutDevice, SmallRoomKeepsRequestsAndNothingAllocates)
{
    midiout::State s;
    for (int i = 0; i < 72; ++i)
        s.controls[(size_t) i] = { i, true, 0, 0, 127 };
    MidiOutRig rig (s);
    EXPECT_TRUE (collect (*rig.device, 10).empty()) << "the first burst waits for room";
    EXPECT_GE (collect (*rig.device).size(), 72u);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    std::array<std::int32_t, 525> out {};
    for (int i = 1; i <= 72; ++i)
        rig.device->setParameter (i, 0.5f);
    int total = 0;
    for (int round = 0; round < 20; ++round)
        total += rig.device->readMidiOut (out.data(), 12);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
    EXPECT_EQ (total, 72) << "nothing is lost when the room is small";
}
} // namespace kelv
