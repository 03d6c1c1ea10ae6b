#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

namespace
{
/** Drives an engine's device callback by hand, block by block, with a stereo null device. */
struct CallbackRig
{
    AudioEngine engine { false };
    platform::NullAudioDevice device { "Null Device", {} };
    juce::AudioBuffer<float> ins { 2, 4096 }, outs { 2, 4096 };

    CallbackRig()
    {
        juce::BigInteger channels;
        channels.setRange (0, 2, true);
        device.open (channels, channels, 44100.0, 512);
        engine.audioDeviceAboutToStart (&device);
    }

    ~CallbackRig() { engine.audioDeviceStopped(); }

    void block (int n)
    {
        ins.clear();
        outs.clear();
        const juce::AudioIODeviceCallbackContext context {};
        engine.audioDeviceIOCallbackWithContext (ins.getArrayOfReadPointers(), 2, outs.getArrayOfWritePointers(), 2, n,
                                                 context);
    }

    AudioEngine::Transport& t() { return engine.getTransport(); }
};
} // namespace

TEST (DeviceCallback, EmptyBlockTakesRequestsAndCounts)
{
    CallbackRig rig;
    rig.engine.setPosition (960.0);
    rig.block (0);
    EXPECT_EQ (rig.t().position.load(), 960.0);
    EXPECT_EQ (rig.t().jumpCount.load(), 1);
    EXPECT_EQ (rig.engine.getRealtimeStats().callbacks.load(), 1u);
}

TEST (DeviceCallback, RewindAndSeekInOneBlockApplySeekLast)
{
    CallbackRig rig;
    rig.engine.returnToStart();
    rig.engine.setPosition (480.0);
    rig.block (0);
    EXPECT_EQ (rig.t().position.load(), 480.0);
    EXPECT_EQ (rig.t().jumpCount.load(), 2);
}

TEST (DeviceCallback, CountInEndsInsideTheBlock)
{
    CallbackRig rig;
    const double r = rig.t().ticksPerSample();
    for (double extra : { 0.0, 0.5, -0.25 })
    {
        rig.engine.stop();
        rig.engine.setPosition (0.0);
        rig.block (0);
        rig.t().countIn.store ((300.0 + extra) * r);
        rig.block (512);
        EXPECT_TRUE (rig.t().playing.load()) << extra;
        EXPECT_EQ (rig.t().countIn.load(), 0.0);
        const int countInSamples = (int) std::ceil (300.0 + extra - 1e-6);
        EXPECT_NEAR (rig.t().position.load(), (512 - countInSamples) * r, 1e-9) << extra;
    }
}

TEST (DeviceCallback, StopDuringCountInWins)
{
    CallbackRig rig;
    const double r = rig.t().ticksPerSample();
    rig.t().countIn.store (2000.0 * r);
    rig.block (512);
    EXPECT_FALSE (rig.t().playing.load());
    EXPECT_GT (rig.t().countIn.load(), 0.0);
    rig.engine.stop();
    rig.block (512);
    rig.block (512);
    rig.block (512);
    rig.block (512);
    EXPECT_FALSE (rig.t().playing.load());
    EXPECT_EQ (rig.t().position.load(), 0.0);
}

TEST (DeviceCallback, LoopEndWrapsExactlyWithoutCountingAJump)
{
    CallbackRig rig;
    rig.engine.edit ([] (Song& s)
                     {
                         s.mode = 1;
                         s.loopStart = 0;
                         s.loopEnd = 3840;
                     },
                     false);
    const double r = rig.t().ticksPerSample();
    rig.engine.setPosition (3840.0 - 100.5 * r);
    rig.engine.play();
    rig.block (0);
    const int jumps = rig.t().jumpCount.load();
    rig.block (512);
    // 100 samples reach just short of the end, the crossing sample wraps, the rest play on.
    EXPECT_EQ (rig.t().jumpCount.load(), jumps);
    EXPECT_NEAR (rig.t().position.load(), (512 - 101) * r, 1e-6);
}

TEST (DeviceCallback, PauseMarkerStopsAtItsTick)
{
    CallbackRig rig;
    rig.engine.edit ([] (Song& s)
                     {
                         s.mode = 1;
                         s.arrangements[0].markers = { Marker { 1000, "p", 0, 4, 3 } };
                     },
                     false);
    rig.engine.play();
    for (int i = 0; i < 80 && rig.t().playing.load(); ++i)
        rig.block (512);
    EXPECT_FALSE (rig.t().playing.load());
    EXPECT_EQ (rig.t().position.load(), 1000.0);
    rig.engine.play();
    rig.block (512);
    EXPECT_GT (rig.t().position.load(), 1000.0);
}

TEST (DeviceCallback, LateArmedJumpFollowsAOneSampleSubBlock)
{
    CallbackRig rig;
    rig.engine.edit ([] (Song& s)
                     {
                         s.mode = 1;
                         Clip c;
                         c.length = 38400;
                         s.playlist = { c };
                     },
                     false);
    rig.engine.setPosition (2000.0);
    rig.engine.play();
    rig.block (0);
    rig.t().jumpDestination.store (7680.0);
    rig.t().jumpTrigger.store (1500.0);
    rig.block (512);
    const double r = rig.t().ticksPerSample();
    EXPECT_NEAR (rig.t().position.load(), 7680.0 + 511 * r, 1e-6);
    EXPECT_EQ (rig.t().jumpTrigger.load(), -1.0);
}

TEST (DeviceCallback, OfflineRenderSilencesAndStopsTheDevice)
{
    CallbackRig rig;
    rig.engine.play();
    offlineRendersInProgress++;
    rig.outs.setSample (0, 3, 0.7f);
    rig.block (256);
    offlineRendersInProgress--;
    EXPECT_FALSE (rig.t().playing.load());
    EXPECT_EQ (rig.outs.getMagnitude (0, 256), 0.0f);

    rig.t().recording.store (true);
    rig.engine.play();
    offlineRendersInProgress++;
    rig.block (256);
    offlineRendersInProgress--;
    EXPECT_TRUE (rig.t().playing.load());
}

TEST (DeviceCallback, InputCaptureNeverOverwritesUnreadFrames)
{
    CallbackRig rig;
    rig.engine.inputCapture().start (-2);
    for (int i = 0; i < 4096; ++i)
        rig.ins.setSample (0, i, (float) i / 4096.0f);
    const juce::AudioIODeviceCallbackContext context {};
    for (int b = 0; b < 70; ++b)
        rig.engine.audioDeviceIOCallbackWithContext (rig.ins.getArrayOfReadPointers(), 1, rig.outs.getArrayOfWritePointers(),
                                                     2, 4096, context);
    auto& cap = rig.engine.inputCapture();
    EXPECT_EQ (cap.written.load(), OutputCapture::frames);
    EXPECT_EQ (cap.dropped.load(), 70 * 4096 - OutputCapture::frames);
    std::vector<float> l (8), r (8);
    ASSERT_EQ (cap.drain (l.data(), r.data(), 8), 8);
    EXPECT_EQ (l[5], 5.0f / 4096.0f);
    EXPECT_EQ (r[5], l[5]); // one input: both sides carry it
}

TEST (DeviceCallback, LoadStatisticsCount)
{
    CallbackRig rig;
    for (int i = 0; i < 5; ++i)
        rig.block (512);
    const auto& s = rig.engine.getRealtimeStats();
    EXPECT_EQ (s.callbacks.load(), 5u);
    std::uint64_t histogram = 0;
    for (auto& b : s.loadHistogram)
        histogram += b.load();
    EXPECT_EQ (histogram, 5u);
    EXPECT_GT (s.budgetMicros.load(), 50000u);
}

//==============================================================================
TEST (Transport, Requests)
{
    AudioEngine engine (false);
    auto& t = engine.getTransport();
    engine.setPosition (-5.0);
    EXPECT_EQ (t.pendingSeek.load(), 0.0);
    engine.seekPlaylist (-5.0);
    EXPECT_EQ (t.pendingSeek.load(), 0.0);
    engine.stop();
    EXPECT_FALSE (t.playing.load());
}

TEST (Transport, QuantizedMarkerJumpArmsAndSetPositionDrops)
{
    CallbackRig rig;
    rig.engine.edit ([] (Song& s)
                     {
                         s.mode = 1;
                         s.arrangements[0].markers = { Marker { 5000, "m", 0, 4, 0 } };
                     },
                     false);
    rig.engine.setQuantizeSongJumps (1);
    rig.engine.setPosition (1000.0);
    rig.engine.play();
    rig.block (0);
    rig.engine.jumpToMarker (0);
    EXPECT_EQ (rig.t().jumpTrigger.load(), 1920.0);
    EXPECT_EQ (rig.t().jumpDestination.load(), 5000.0);
    rig.engine.setPosition (0.0);
    EXPECT_EQ (rig.t().jumpTrigger.load(), -1.0);
}

TEST (Transport, AdjacentMarkerBackwardAtStartGoesToZero)
{
    AudioEngine engine (false);
    engine.edit ([] (Song& s) { s.arrangements[0].markers = { Marker { 0, "a", 0, 4, 0 }, Marker { 3840, "b", 0, 4, 0 } }; },
                 false);
    engine.jumpToAdjacentMarker (false);
    EXPECT_EQ (engine.getTransport().pendingSeek.load(), 0.0);
    engine.jumpToAdjacentMarker (true);
    EXPECT_EQ (engine.getTransport().pendingSeek.load(), 3840.0);
    EXPECT_EQ (engine.getSong().mode, 1); // marker jumps switch to song mode
}

TEST (Transport, PlayFromSongStartBeginsAtStartMarker)
{
    CallbackRig rig;
    rig.engine.edit ([] (Song& s)
                     {
                         s.mode = 1;
                         s.arrangements[0].markers = { Marker { 7680, "s", 0, 4, 5 } };
                     },
                     false);
    rig.engine.play();
    rig.block (0);
    EXPECT_EQ (rig.t().position.load(), 7680.0);
}

TEST (Transport, CurrentTickCyclesWithoutLoop)
{
    CallbackRig rig;
    rig.engine.edit ([] (Song& s)
                     {
                         s.mode = 1;
                         Clip c;
                         c.start = 0;
                         c.length = 15360;
                         s.playlist = { c };
                     },
                     false);
    rig.engine.setPosition (16000.0);
    rig.block (0);
    EXPECT_DOUBLE_EQ (rig.engine.currentTick(), 640.0);
}

//==============================================================================
TEST (NullDevice, RunsTheCallbackAtRealTimePace)
{
    platform::NullAudioDeviceType type;
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice (platform::NullAudioDeviceType::deviceName, {}));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (type.createDevice ("Other", {}), nullptr);

    struct Counter : juce::AudioIODeviceCallback
    {
        std::atomic<int> blocks { 0 };
        std::atomic<bool> started { false }, stopped { false };
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            ++blocks;
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override { started = true; }
        void audioDeviceStopped() override { stopped = true; }
    } counter;

    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    EXPECT_TRUE (device->open (channels, channels, 48000.0, 480).isEmpty());
    device->start (&counter);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (counter.blocks.load() < 20 && juce::Time::getMillisecondCounterHiRes() - start < 5000.0)
        juce::Thread::sleep (5);
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    device->close();
    EXPECT_TRUE (counter.started.load());
    EXPECT_TRUE (counter.stopped.load());
    EXPECT_GE (counter.blocks.load(), 20);
    EXPECT_GE (elapsed, 150.0); // 20 blocks of 10 ms cannot arrive much faster than 200 ms
}

TEST (NullDevice, SteppedPaceDeliversExactlyTheGrantedBlocks)
{
    platform::NullAudioDeviceType type;
    std::unique_ptr<platform::NullAudioDevice> device (
        dynamic_cast<platform::NullAudioDevice*> (type.createDevice (platform::NullAudioDeviceType::deviceName, {})));
    ASSERT_NE (device, nullptr);
    struct Counter : juce::AudioIODeviceCallback
    {
        std::atomic<int> blocks { 0 };
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            ++blocks;
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    } counter;
    const auto settle = [] { juce::Thread::sleep (30); }; // time for a block that must not come
    const auto waitFor = [&] (int blocks)
    {
        for (const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 60000.0; counter.blocks.load() < blocks;)
        {
            ASSERT_LT (juce::Time::getMillisecondCounterHiRes(), giveUp);
            juce::Thread::sleep (1);
        }
    };

    platform::NullAudioDeviceType::setSteppedPace (true);
    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    EXPECT_TRUE (device->open (channels, channels, 48000.0, 480).isEmpty());
    device->start (&counter);
    settle();
    EXPECT_EQ (counter.blocks.load(), 0);
    platform::NullAudioDeviceType::grantBlocks (5);
    waitFor (5);
    settle();
    EXPECT_EQ (counter.blocks.load(), 5);
    EXPECT_EQ (device->blocksDelivered(), 5);

    // Back to real-time pace: blocks flow again without grants.
    platform::NullAudioDeviceType::setSteppedPace (false);
    waitFor (8);
    device->close();
}

TEST (NullDevice, RealtimeEngineOpensItWithoutASoundCard)
{
    AudioEngine engine (true);
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_GE (device->getCurrentBufferSizeSamples(), 512);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (engine.getRealtimeStats().callbacks.load() < 3 && juce::Time::getMillisecondCounterHiRes() - start < 5000.0)
        juce::Thread::sleep (5);
    EXPECT_GE (engine.getRealtimeStats().callbacks.load(), 3u);
}

#include "engine/platform/DevicePanel.h"

TEST (DevicePanel, SelfTestPasses)
{
    EXPECT_EQ (panelDeviceSelfTest(), "OK");
}

TEST (DevicePanel, NoDeviceNoPanel)
{
    juce::AudioDeviceManager manager;
    EXPECT_FALSE (showDevicePanel (manager));
}

TEST (Transport, RecordingStartCountsIn)
{
    CallbackRig rig;
    AudioEngine::RecordOptions o;
    o.countInBars = 2;
    rig.engine.setRecordSettings (o);
    rig.engine.setRecording (true);
    rig.engine.startPlayback();
    EXPECT_EQ (rig.t().countIn.load(), 7680.0);
    EXPECT_FALSE (rig.t().playing.load());
    const double r = rig.t().ticksPerSample();
    const int samples = (int) std::ceil (7680.0 / r);
    for (int done = 0; done < samples - 512; done += 512)
        rig.block (512);
    EXPECT_FALSE (rig.t().playing.load());
    rig.block (512);
    EXPECT_TRUE (rig.t().playing.load());
    rig.engine.setRecording (false);
}

TEST (Transport, WaitForTheFirstNote)
{
    AudioEngine engine (false);
    AudioEngine::RecordOptions o;
    o.waitForInput = true;
    engine.setRecordSettings (o);
    engine.setRecording (true);
    engine.startPlayback();
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_TRUE (engine.waitingForFirstNote.load());
    engine.noteFromUi (0, 60, 0.8f, true, true);
    EXPECT_TRUE (engine.isPlaying());
    engine.setRecording (false);
}

TEST (Transport, ImportedInputNumbersResolveOnTheDevice)
{
    AudioEngine engine (true); // the null device has two inputs
    Song s;
    s.mixer = makeMixerInserts (3);
    s.mixer[1].drInput = 0;
    s.mixer[2].drInput = 2;
    engine.setSong (std::move (s));
    EXPECT_EQ (engine.getSong().mixer[1].inputChannel, 0);
    EXPECT_TRUE (engine.getSong().mixer[1].inputStereo);
    EXPECT_EQ (engine.getSong().mixer[2].inputChannel, 1);
    EXPECT_FALSE (engine.getSong().mixer[2].inputStereo);
    EXPECT_EQ (engine.getSong().mixer[2].drInput, -1);
}

TEST (DeviceCallback, CountInClicksTheMetronome)
{
    CallbackRig rig;
    Song quiet; // nothing but the clicks sounds
    quiet.mixer = makeMixerInserts (2);
    rig.engine.setSong (std::move (quiet));
    const double r = rig.t().ticksPerSample();
    rig.t().countIn.store (3840.0);
    float peak = 0.0f;
    for (int done = 0; done < (int) (3840.0 / r); done += 512)
    {
        rig.block (512);
        peak = std::max (peak, rig.outs.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.01f);
}
