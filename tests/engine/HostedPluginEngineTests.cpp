#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"
#include "instruments/MidiOutState.h"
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

namespace
{
void moveController (AudioEngine& engine, int controller, int channel, int value)
{
    ASSERT_TRUE (engine.controllerRing().push ({ controller, channel, value }));
    engine.applyControllers();
}
} // namespace

TEST (HostedPluginControl, MidiLinksMovePluginParametersAtOnceEvenWithPickup)
{
    const double rate = 44100.0;
    AudioEngine engine (false);
    registerTestPlugins (engine);
    auto song = hostedSong (0.5f); // the master's hosted gain at x1
    const AutomationTarget gain { AutomationTarget::effectParam, 0, 0, 0 };
    const AutomationTarget amplitude { AutomationTarget::channelParam, 0, 0, 0 };
    const AutomationTarget volume { AutomationTarget::channelVolume, 0, 0, 0 };
    song.channels[0].volume = 0.78f;
    song.midiLinks = { { 20, -1, gain.type, gain.a, gain.b, gain.c },
                       { 21, -1, amplitude.type, amplitude.a, amplitude.b, amplitude.c },
                       { 22, -1, volume.type, volume.a, volume.b, volume.c } };
    engine.setSong (std::move (song));
    auto settings = engine.midiSettings();
    settings.pickup = true;
    engine.applyMidiSettings (settings, false);

    auto fx = std::dynamic_pointer_cast<PluginEffect> (engine.slotEffect (0, 0));
    auto synth = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (0));
    ASSERT_TRUE (fx && synth);
    const double before = rms (renderLeft (engine, 0.5, rate), 4410);
    ASSERT_GT (before, 0.01);
    const bool undoBefore = engine.canUndo();

    // Far from the current values: pickup holds the channel volume back, not the plugins.
    moveController (engine, 20, 0, 127);
    moveController (engine, 21, 0, 0);
    moveController (engine, 22, 0, 0);
    EXPECT_FLOAT_EQ (processorOf (*fx).value->get(), 1.0f);
    EXPECT_FLOAT_EQ (processorOf (*synth).value->get(), 0.0f);
    EXPECT_FLOAT_EQ (engine.currentValueOf (gain), 1.0f);
    EXPECT_FLOAT_EQ (engine.currentValueOf (volume), 0.78f);
    EXPECT_EQ (engine.canUndo(), undoBefore);
    EXPECT_EQ (engine.lastNudgedTarget (0), std::optional<AutomationTarget> (amplitude));
    EXPECT_EQ (rms (renderLeft (engine, 0.5, rate), 4410), 0.0);

    moveController (engine, 21, 0, 48); // the gain now doubles what it let through before
    const double after = rms (renderLeft (engine, 0.5, rate), 4410);
    EXPECT_NEAR (after / before, 2.0 * (48.0 / 127.0) / 0.5, 0.02);
}

TEST (HostedPluginControl, CurrentValuesOfHostedPlugins)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    engine.setSong (hostedSong (0.25f));
    auto synth = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (0));
    auto fx = std::dynamic_pointer_cast<PluginEffect> (engine.slotEffect (0, 0));
    ASSERT_TRUE (synth && fx);

    // MIDI controls never sent read as a plugin fresh from its defaults takes them.
    const struct
    {
        int index;
        float value;
    } defaults[] = { { 4096 + 7, 100.0f / 127.0f }, { 4096 + 8, 64.0f / 127.0f }, { 4096 + 10, 64.0f / 127.0f },
                     { 4107, 1.0f },                { 4096 + 1, 0.0f },            { 4096 + 127, 0.0f },
                     { 4224, 0.0f },                { 4239, 0.0f },                { 4240, 0.5f },
                     { 4255, 0.5f } };
    for (const auto& d : defaults)
    {
        SCOPED_TRACE (d.index);
        EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::channelParam, 0, 0, d.index }), d.value);
        EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::effectParam, 0, 0, d.index }), d.value);
    }

    // Values sent are read back in their MIDI resolution.
    synth->setControlValue (4096 + 1, 0.5f);
    fx->setControlValue (4241, 0.25f);
    fx->setControlValue (4096 + 7, 0.0f);
    EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::channelParam, 0, 0, 4096 + 1 }), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::effectParam, 0, 0, 4241 }), 4096.0f / 16383.0f);
    EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::effectParam, 0, 0, 4096 + 7 }), 0.0f);
    EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::channelParam, 0, 0, 4240 }), 0.5f); // another MIDI channel

    // The plugin's own parameters; past its list, the song's value.
    EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::effectParam, 0, 0, 0 }), 0.25f);
    synth->setControlValue (0, 0.75f);
    EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::channelParam, 0, 0, 0 }), 0.75f);
    EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::channelParam, 0, 0, 3 }), 0.5f);
    EXPECT_LT (engine.currentValueOf ({ AutomationTarget::channelParam, 5, 0, 0 }), 0.0f);

    // A crashed plugin is not asked again.
    processorOf (*synth).throwOnProcess = true;
    renderLeft (engine, 0.05, 44100.0);
    ASSERT_TRUE (synth->isCrashed());
    EXPECT_FLOAT_EQ (engine.currentValueOf ({ AutomationTarget::channelParam, 0, 0, 0 }), 0.5f);
}

TEST (HostedPluginControl, PluginParametersFindTheirChannelOrSlot)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    auto song = hostedSong (0.5f);
    song.channels.insert (song.channels.begin(), ChannelDef());
    EffectSlot second;
    second.kind = 4;
    second.plugin = refTo ("Test Gain");
    song.mixer[2].effects = { EffectSlot(), second };
    engine.setSong (std::move (song));

    auto synth = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (1));
    auto master = std::dynamic_pointer_cast<PluginEffect> (engine.slotEffect (0, 0));
    auto fx = std::dynamic_pointer_cast<PluginEffect> (engine.slotEffect (2, 1));
    ASSERT_TRUE (synth && master && fx);
    EXPECT_EQ (engine.targetForPluginParameter (&synth->instance(), 7),
               std::optional<AutomationTarget> ({ AutomationTarget::channelParam, 1, 0, 7 }));
    EXPECT_EQ (engine.targetForPluginParameter (&master->instance(), 0),
               std::optional<AutomationTarget> ({ AutomationTarget::effectParam, 0, 0, 0 }));
    EXPECT_EQ (engine.targetForPluginParameter (&fx->instance(), 3),
               std::optional<AutomationTarget> ({ AutomationTarget::effectParam, 2, 1, 3 }));

    testplugins::TestProcessor stranger ("Test Gain", "Test", false);
    EXPECT_FALSE (engine.targetForPluginParameter (&stranger, 0));
    EXPECT_FALSE (engine.targetForPluginParameter (nullptr, 0));
    EXPECT_FALSE (AudioEngine (false).targetForPluginParameter (&synth->instance(), 0));
}

TEST (HostedPluginControl, MidiOutChannelControlsReachThePluginsOnItsPort)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    Song song;
    song.mixer = makeMixerInserts (2);
    ChannelDef midiOut;
    midiOut.instrument = 40;
    midiout::State state;
    state.port = 5;
    midiOut.pluginState = midiout::encodeState (state);
    song.channels = { midiOut, hostedChannel(), hostedChannel(), hostedChannel() };
    song.channels[1].plugin.midiInPort = 5;
    song.channels[2].plugin.midiInPort = 6;
    song.channels[3].plugin.midiInPort = 5;
    const AutomationTarget modWheel { AutomationTarget::channelParam, 0, 0, 4096 + 1 };
    const AutomationTarget patch { AutomationTarget::channelParam, 0, 0, 0 };
    song.midiLinks = { { 30, -1, modWheel.type, modWheel.a, modWheel.b, modWheel.c },
                       { 31, -1, patch.type, patch.a, patch.b, patch.c } };
    engine.setSong (std::move (song));

    moveController (engine, 30, 2, 100);
    moveController (engine, 31, 2, 127); // the song holds the patch: nothing to forward
    for (int ch : { 1, 2, 3 })
    {
        SCOPED_TRACE (ch);
        auto p = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (ch));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->controlValue (4096 + 1), ch == 2 ? -1 : 100);
        EXPECT_EQ (p->controlValue (4096), -1);
    }
    EXPECT_FLOAT_EQ (engine.currentValueOf (patch), 1.0f);

    // The controller goes out to the plugin in its next block.
    auto listener = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (1));
    renderLeft (engine, 0.05, 44100.0);
    const auto& received = processorOf (*listener);
    bool modWheelSeen = false;
    for (int i = 0; i < received.received; ++i)
        modWheelSeen = modWheelSeen
                       || (received.messages[i].isControllerOfType (1) && received.messages[i].getControllerValue() == 100);
    EXPECT_TRUE (modWheelSeen);
}

TEST (HostedPluginControl, MidiOutChannelSendsItsBankProgramAndControlsToItsPort)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    Song song;
    song.mixer = makeMixerInserts (2);
    ChannelDef midiOut;
    midiOut.instrument = 40;
    midiout::State state;
    state.port = 5;
    state.channel = 2;
    state.patch = 5;
    state.bankMsb = 3;
    state.controls[0] = { 74, true, 0, 0, 127 };
    state.values[0] = 90;
    midiOut.pluginState = midiout::encodeState (state);
    song.channels = { midiOut, hostedChannel(), hostedChannel() };
    song.channels[1].plugin.midiInPort = 5;
    song.channels[2].plugin.midiInPort = 6;
    engine.setSong (std::move (song));
    renderLeft (engine, 0.05, 48000.0);

    auto heard = [&] (int ch)
    {
        auto p = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (ch));
        std::vector<juce::MidiMessage> out;
        if (p == nullptr)
            return out;
        const auto& r = processorOf (*p);
        for (int i = 0; i < r.received; ++i)
            out.push_back (r.messages[i]);
        return out;
    };
    const auto listening = heard (1);
    auto find = [&] (auto&& match)
    { return std::find_if (listening.begin(), listening.end(), match) - listening.begin(); };
    const auto bank = find ([] (const juce::MidiMessage& m) { return m.isControllerOfType (0) && m.getControllerValue() == 3 && m.getChannel() == 3; });
    const auto program = find ([] (const juce::MidiMessage& m) { return m.isProgramChange() && m.getProgramChangeNumber() == 4 && m.getChannel() == 3; });
    const auto cutoff = find ([] (const juce::MidiMessage& m) { return m.isControllerOfType (74) && m.getControllerValue() == 90; });
    ASSERT_LT (program, (std::ptrdiff_t) listening.size());
    ASSERT_LT (cutoff, (std::ptrdiff_t) listening.size());
    EXPECT_LT (bank, program) << "bank select before the program change";
    for (const auto& m : heard (2))
        EXPECT_FALSE (m.isProgramChange() || m.isControllerOfType (74) || m.isControllerOfType (0)) << "a plugin on another port";
}

TEST (HostedPluginControl, InitialValuesReachHostedPlugins)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    auto song = hostedSong (0.5f);
    song.mode = 1;
    const AutomationTarget gain { AutomationTarget::effectParam, 0, 0, 0 };
    const AutomationTarget expression { AutomationTarget::channelParam, 0, 0, 4107 };
    const AutomationTarget missing { AutomationTarget::effectParam, 40, 0, 0 };
    song.initialValues = { { gain, 0.25f }, { expression, 64.0f / 127.0f }, { missing, 0.9f } };
    engine.setSong (std::move (song));
    auto synth = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (0));
    auto fx = std::dynamic_pointer_cast<PluginEffect> (engine.slotEffect (0, 0));
    ASSERT_TRUE (synth && fx);
    const bool undoBefore = engine.canUndo();

    engine.play();
    engine.stop();
    EXPECT_FLOAT_EQ (processorOf (*fx).value->get(), 0.25f);
    EXPECT_EQ (synth->controlValue (4107), 64);
    EXPECT_EQ (fx->controlValue (4096), -1);
    EXPECT_EQ (engine.canUndo(), undoBefore);

    // Values that hold already start no edit; a plugin moved away is put back.
    const auto generation = engine.rackGeneration;
    engine.play();
    engine.stop();
    EXPECT_EQ (engine.rackGeneration, generation);
    fx->setControlValue (0, 0.9f);
    engine.play();
    engine.stop();
    EXPECT_FLOAT_EQ (processorOf (*fx).value->get(), 0.25f);
}

TEST (HostedPluginControl, ANewPluginLatencyRepublishesWithinOneTick)
{
    AudioEngine engine (false);
    registerTestPlugins (engine);
    auto song = hostedSong (0.5f);
    song.channels.insert (song.channels.begin(), ChannelDef());
    engine.setSong (std::move (song));
    auto synth = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (1));
    ASSERT_NE (synth, nullptr);

    const int republishes = engine.latencyRepublishes();
    engine.timerTick();
    EXPECT_EQ (engine.latencyRepublishes(), republishes);

    processorOf (*synth).setLatencySamples (100);
    engine.timerTick();
    EXPECT_EQ (engine.latencyRepublishes(), republishes + 1);
    EXPECT_EQ (engine.latencyChangeNote(), "1: 0 -> 100");
    EXPECT_EQ (engine.totalDelayCompensation(), 100);
    engine.timerTick();
    EXPECT_EQ (engine.latencyRepublishes(), republishes + 1);
}
