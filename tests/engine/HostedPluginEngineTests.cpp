#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"
#include "plugins/PluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginInstrument.h"
#include "tests/support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kelv;
using testplugins::processorOf;
using testplugins::TestPluginFormat;

namespace
{
PluginRef refTo (const juce::String& name)
{
    PluginRef r;
    r.id = TestPluginFormat::describe (name).createIdentifierString().toStdString();
    r.name = name.toStdString();
    return r;
}

std::string stateOf (float value)
{
    return juce::MemoryBlock (&value, sizeof (value)).toBase64Encoding().toStdString();
}

float valueOfState (const std::string& state)
{
    juce::MemoryBlock block;
    float v = -1.0f;
    if (block.fromBase64Encoding (state) && block.getSize() == sizeof (v))
        std::memcpy (&v, block.getData(), sizeof (v));
    return v;
}

void registerTestPlugins (AudioEngine& engine)
{
    auto& host = engine.getPluginHost();
    host.formats.addFormat (new TestPluginFormat());
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine"));
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Gain"));
}

ChannelDef hostedChannel (const char* name = "Test Sine")
{
    ChannelDef c;
    c.name = name;
    c.instrument = 7;
    c.plugin = refTo (name);
    return c;
}

/** One hosted sine channel holding A4 for the whole pattern, the master running a hosted gain. */
Song hostedSong (float gainState)
{
    Song s;
    s.mixer = makeMixerInserts (4);
    EffectSlot gain;
    gain.kind = 4;
    gain.plugin = refTo ("Test Gain");
    gain.plugin.state = stateOf (gainState);
    s.mixer[0].effects = { gain };
    s.channels.push_back (hostedChannel());
    Pattern p;
    Note n;
    n.length = 4 * 3840;
    n.key = 69;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    s.mode = 0;
    return s;
}

std::vector<float> renderLeft (AudioEngine& engine, double seconds, double rate, std::function<void()> onBlock = {})
{
    std::vector<float> out;
    AudioEngine::RenderOptions options;
    options.seconds = seconds;
    options.sampleRate = rate;
    options.warmUp = false;
    options.onBlock = [&] (const float* l, const float*, int n)
    {
        out.insert (out.end(), l, l + n);
        if (onBlock)
            onBlock();
    };
    engine.renderOffline (options);
    return out;
}

double rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return v.size() > from ? std::sqrt (sum / (double) (v.size() - from)) : 0.0;
}

double frequencyOf (const std::vector<float>& v, size_t from, double rate)
{
    int crossings = 0;
    for (size_t i = from + 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
            ++crossings;
    return crossings * rate / (double) (v.size() - from);
}
} // namespace

TEST (HostedPluginEngine, HostedInstrumentAndEffectSoundThroughTheOfflineRender)
{
    const double rate = 44100.0;
    double level[2] {};
    int i = 0;
    for (const float gain : { 1.0f, 0.25f }) // the master's hosted gain: x2, then x0.5
    {
        AudioEngine engine (false);
        registerTestPlugins (engine);
        engine.setSong (hostedSong (gain));
        ASSERT_NE (std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (0)), nullptr);
        ASSERT_NE (std::dynamic_pointer_cast<PluginEffect> (engine.slotEffect (0, 0)), nullptr);

        const auto left = renderLeft (engine, 1.0, rate);
        ASSERT_EQ (left.size(), (size_t) rate);
        EXPECT_NEAR (frequencyOf (left, 4410, rate), 440.0, 2.0);
        level[i++] = rms (left, 4410);
        EXPECT_GT (level[i - 1], 0.01);
        EXPECT_TRUE (engine.getPluginHost().loadFailures().isEmpty());
    }
    EXPECT_NEAR (level[0] / level[1], 4.0, 0.05);
}

TEST (HostedPluginEngine, PluginsThatCannotBeMadeAreReportedAndSilent)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    auto song = hostedSong (0.5f);
    song.channels[0].plugin.id = "Test-Nowhere-0-0";
    song.channels[0].plugin.name = "Nowhere";
    engine.setSong (std::move (song));

    EXPECT_EQ (std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (0)), nullptr);
    const auto failures = engine.getPluginHost().loadFailures();
    ASSERT_EQ (failures.size(), 1);
    EXPECT_EQ (failures[0], "Nowhere: plugin not installed or not scanned");
    EXPECT_EQ (rms (renderLeft (engine, 0.2, 44100.0), 0), 0.0);
}

TEST (HostedPluginEngine, OfflineRenderSwitchesRenderModeAroundTheRender)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    auto song = hostedSong (0.5f);
    song.channels.push_back (hostedChannel());
    song.channels[1].plugin.notifyRender = false;
    engine.setSong (std::move (song));

    auto told = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (0));
    auto untold = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (1));
    auto fx = std::dynamic_pointer_cast<PluginEffect> (engine.slotEffect (0, 0));
    ASSERT_TRUE (told && untold && fx);
    auto& a = processorOf (*told);
    auto& b = processorOf (*untold);
    auto& c = processorOf (*fx);

    int visited = 0;
    engine.forEachHostedPlugin ([&] (juce::AudioPluginInstance&, bool) { ++visited; });
    EXPECT_EQ (visited, 3);

    bool offlineSeen = false, untoldOffline = false;
    renderLeft (engine, 0.1, 44100.0,
                [&]
                {
                    offlineSeen = a.isNonRealtime() && c.isNonRealtime();
                    untoldOffline = untoldOffline || b.isNonRealtime();
                });
    EXPECT_TRUE (offlineSeen);
    EXPECT_FALSE (untoldOffline);
    EXPECT_FALSE (a.isNonRealtime());
    EXPECT_FALSE (c.isNonRealtime());
    EXPECT_EQ (a.prepareCount, 3); // made, then prepared again into and out of offline mode
    EXPECT_EQ (b.prepareCount, 1);
    // Every hosted plugin is reset when the render starts, told or not.
    EXPECT_EQ (a.resetCount, 1);
    EXPECT_EQ (b.resetCount, 1);
    EXPECT_EQ (c.resetCount, 1);
}

TEST (HostedPluginEngine, StateCapturedBeforeAChannelMoveSurvivesIt)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    Song song;
    song.mixer = makeMixerInserts (2);
    song.channels = { ChannelDef(), hostedChannel() };
    engine.setSong (std::move (song));

    auto hosted = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (1));
    ASSERT_NE (hosted, nullptr);
    hosted->setControlValue (0, 0.8f);

    engine.editWithPluginStates ([] (Song& s) { std::swap (s.channels[0], s.channels[1]); });
    EXPECT_EQ (engine.channelInstrument (0), hosted); // the live plugin moved with its channel
    EXPECT_FLOAT_EQ (valueOfState (engine.getSong().channels[0].plugin.state), 0.8f);

    // A copy of the channel starts its own plugin from the captured state.
    engine.edit ([] (Song& s) { s.channels.push_back (s.channels[0]); }, true);
    auto copy = engine.channelInstrument (2);
    ASSERT_NE (std::dynamic_pointer_cast<PluginInstrument> (copy), nullptr);
    EXPECT_NE (copy, hosted);
    EXPECT_FLOAT_EQ (copy->getParameter (0), 0.8f);

    // A plugin that faults while its state is read keeps the state stored before.
    hosted->setControlValue (0, 0.3f);
    processorOf (*hosted).throwOnState = true;
    engine.capturePluginStates();
    EXPECT_TRUE (hosted->isCrashed());
    EXPECT_FLOAT_EQ (valueOfState (engine.getSong().channels[0].plugin.state), 0.8f);
}

TEST (HostedPluginEngine, WarmUpRunsHostedPluginsUntilTheySettle)
{
    AudioEngine::RenderOptions options;
    options.seconds = 0.05;
    options.sampleRate = 44100.0;
    options.warmUpSettings.minAudioSeconds = 0.05;
    options.warmUpSettings.minWallSeconds = 0.05;
    options.warmUpSettings.stableSeconds = 0.01;
    options.warmUpSettings.maxWallSeconds = 2.0;

    AudioEngine plain (false);
    int pdc = 1234;
    const auto none = plain.warmUpPlugins (options.warmUpSettings, 44100.0, 512, {}, pdc);
    EXPECT_EQ (none.blocks, 0);
    EXPECT_EQ (pdc, 1234);

    AudioEngine engine (false);
    registerTestPlugins (engine);
    engine.setSong (hostedSong (0.5f));
    engine.renderOffline (options);
    const auto& warmed = engine.renderStats.warmUpResult;
    EXPECT_GT (warmed.blocks, 0);
    EXPECT_GE (warmed.audioSeconds, 0.05);
    EXPECT_FALSE (warmed.timedOut);
    EXPECT_EQ (engine.renderStats.pdcTrimSamples, 0);

    // A plugin that reports a new latency while it warms up gets the song published again, and
    // the render trims the new delay.
    const int republishes = engine.latencyRepublishes();
    processorOf (*std::dynamic_pointer_cast<PluginEffect> (engine.slotEffect (0, 0))).newLatency = 100;
    options.trimPdc = true;
    engine.renderOffline (options);
    EXPECT_EQ (engine.latencyRepublishes(), republishes + 1);
    EXPECT_EQ (engine.totalDelayCompensation(), 100);
    EXPECT_EQ (engine.renderStats.pdcTrimSamples, 100);

    // The progress callback is asked every 32 blocks; refusing ends the warm-up.
    int polls = 0;
    options.warmUpSettings.minAudioSeconds = 1.0;
    options.progress = [&] (double) { return ++polls < 2; };
    engine.renderOffline (options);
    EXPECT_TRUE (engine.renderStats.warmUpResult.cancelled);
    EXPECT_EQ (engine.renderStats.warmUpResult.blocks, 63);
}

TEST (HostedPluginEngine, DeviceStartSetsThePluginBlockSettings)
{
    AudioEngine engine (false);
    platform::NullAudioDevice device ("Null Device", {});
    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    device.open (channels, channels, 48000.0, 256);
    engine.audioDeviceAboutToStart (&device);
    EXPECT_EQ (pluginBlockSize(), 256);
    EXPECT_DOUBLE_EQ (pluginSampleRate(), 48000.0);
    engine.audioDeviceStopped();
    device.close();
}
