// The engine drives its MIDI sync service from the device callback and the MIDI input path.
#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"

#include "tests/support/AllocationCounting.h"
#include "tests/support/FakeMidiOutputs.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct SyncedEngine
{
    AudioEngine engine { false };
    std::shared_ptr<test::MidiSendLog> log = std::make_shared<test::MidiSendLog>();
    platform::NullAudioDevice device { "Null Device", {} };
    juce::AudioBuffer<float> ins { 2, 512 }, outs { 2, 512 };

    explicit SyncedEngine (const MidiSettings& settings)
    {
        engine.getMidiSync().useDevices (std::make_unique<test::FakeMidiOutputs> (log, juce::StringArray { "Gear" }));
        engine.getMidiSync().configure (settings, true, false);
        juce::BigInteger channels;
        channels.setRange (0, 2, true);
        device.open (channels, channels, 44100.0, 512);
        engine.audioDeviceAboutToStart (&device);
    }

    ~SyncedEngine() { engine.audioDeviceStopped(); }

    void blocks (int n)
    {
        const juce::AudioIODeviceCallbackContext context {};
        for (int b = 0; b < n; ++b)
            engine.audioDeviceIOCallbackWithContext (ins.getArrayOfReadPointers(), 2, outs.getArrayOfWritePointers(), 2, 512,
                                                     context);
    }

    /** Blocks at the pace a device would call them, so the smoothed block clock keeps time. */
    void pacedBlocks (int n)
    {
        const double blockMs = 512 * 1000.0 / 44100.0;
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int b = 0; b < n; ++b)
        {
            while (juce::Time::getMillisecondCounterHiRes() < start + b * blockMs)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            blocks (1);
        }
    }

    void midiIn (const juce::String& device, std::initializer_list<int> bytes)
    {
        std::vector<std::uint8_t> b;
        for (int x : bytes)
            b.push_back ((std::uint8_t) x);
        engine.handleMidiFrom (device, juce::MidiMessage (b.data(), (int) b.size(), juce::Time::getMillisecondCounterHiRes() * 0.001));
    }
};
} // namespace

TEST (EngineMidiSync, PlayingSendsStartThenClocksToTheOutput)
{
    SyncedEngine rig (test::syncSettings ("Gear", true, false));
    rig.engine.play();
    rig.pacedBlocks (20); // about 0.23 s at 130 BPM: more than ten clocks

    const auto sent = rig.log->waitFor ("Gear", 11);
    ASSERT_GE (sent.size(), 11u);
    EXPECT_EQ (sent[0].bytes, std::vector<std::uint8_t> { 0xfa });
    for (size_t k = 1; k < sent.size(); ++k)
        EXPECT_EQ (sent[k].bytes, std::vector<std::uint8_t> { 0xf8 }) << k;
    // Clocks at 130 BPM come 60000 / (130 × 24) ms apart (on average: the block clock follows the
    // callbacks' real timing by small steps).
    const double spacing = (sent.back().dueMs - sent[1].dueMs) / (double) (sent.size() - 2);
    EXPECT_NEAR (spacing, 60000.0 / (130.0 * 24.0), 0.3);

    rig.engine.stop();
    rig.blocks (1);
    std::this_thread::sleep_for (std::chrono::milliseconds (100)); // the output delay and a margin
    const auto after = rig.log->of ("Gear");
    EXPECT_EQ (after.back().bytes, std::vector<std::uint8_t> { 0xfc });
}

TEST (EngineMidiSync, JumpWithPluginResetSendsNotesOff)
{
    SyncedEngine rig (test::syncSettings ("Gear", false, true));
    rig.engine.getTransport().resetPluginsOnTransport.store (true);
    rig.engine.returnToStart();
    rig.blocks (1);
    const auto sent = rig.log->waitFor ("Gear", 16);
    ASSERT_EQ (sent.size(), 16u);
    EXPECT_EQ (sent[15].bytes, (std::vector<std::uint8_t> { 0xbf, 123, 0 }));

    // Without the option a seek sends nothing.
    rig.engine.getTransport().resetPluginsOnTransport.store (false);
    rig.engine.setPosition (960.0);
    rig.blocks (1);
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_EQ (rig.log->of ("Gear").size(), 16u);
}

TEST (EngineMidiSync, ExternalClockStartMakesTheEnginePlay)
{
    auto settings = test::syncSettings ("Gear", false, false);
    settings.clockInDevice = "Clock In";
    SyncedEngine rig (settings);
    rig.engine.setPosition (3840.0);
    rig.blocks (1);

    const int activity = rig.engine.midiActivity();
    rig.midiIn ("Clock In", { 0xfa });
    rig.blocks (1);
    EXPECT_FALSE (rig.engine.isPlaying()) << "waits for the first clock";
    EXPECT_EQ (rig.engine.getTransport().position.load(), 0.0);

    rig.midiIn ("Clock In", { 0xf8 });
    rig.blocks (1);
    EXPECT_TRUE (rig.engine.isPlaying());
    EXPECT_EQ (rig.engine.midiActivity(), activity) << "messages the sync service used are not counted";

    // A clock from another device is only activity.
    rig.midiIn ("Keyboard", { 0xf8 });
    EXPECT_EQ (rig.engine.midiActivity(), activity + 1);

    rig.midiIn ("Clock In", { 0xfc });
    rig.blocks (1);
    EXPECT_FALSE (rig.engine.isPlaying());
}

TEST (EngineMidiSync, CallbackWithSyncAllocatesNothing)
{
    auto settings = test::syncSettings ("Gear", true, true);
    settings.clockInDevice = "Clock In";
    SyncedEngine rig (settings);
    rig.engine.play();
    rig.blocks (20);

    test::countAllocationsOnThisThread (true);
    rig.blocks (100);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
