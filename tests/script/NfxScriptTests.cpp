#include "instruments/InstrumentFactory.h"
#include "instruments/SilentInstrument.h"
#include "instruments/patcher/PatcherDevices.h"
#include "script/nfx/NfxScript.h"
#include "script/nfx/ScriptRuntime.h"
#include "tests/script/ScriptChannel.h"
#include "tests/support/PatchWires.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace kelv::nfx::script
{
namespace
{
using test::noteEvent;
using test::Timed;

struct Channel
{
    explicit Channel (const std::string& source, std::uint32_t tagNumber = 0, const std::vector<std::pair<std::string, std::string>>& parameters = {})
        : processor (createProcessor ({ scriptKind, 0, test::scriptPayload (source, parameters), 0 }))
    {
        static std::uint32_t nextTag = 1000;
        tag = tagNumber != 0 ? tagNumber : ++nextTag;
        processor->setTag (tag);
        monitor = findMonitor (tag);
    }

    std::vector<VoiceEvent> block (const std::vector<VoiceEvent>& in = {}, int samples = 256, bool playing = false)
    {
        return test::passNotes (*processor, in, samples, { 48000.0, 120.0, 0.0, playing }, out);
    }

    /** Runs empty real-time blocks until the status says the script stopped (or gives up). */
    bool runUntilStopped()
    {
        for (int i = 0; i < 4000; ++i)
        {
            block();
            if (monitor->status().rfind ("Stopped: ", 0) == 0)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return false;
    }

    std::unique_ptr<Processor> processor;
    std::uint32_t tag = 0;
    std::shared_ptr<Monitor> monitor;
    EventBuffer out;
};

const char* const copyScript = R"(import redaz as nfx
held = {}
def onTriggerVoice(v):
    c = nfx.Voice(v)
    c.note = v.note + 12
    c.velocity = v.velocity * 0.5
    c.output = 3
    c.trigger()
    held[v] = c
def onReleaseVoice(v):
    c = held.pop(v)
    c.releaseVelocity = v.releaseVelocity
    c.release()
)";

TEST (NfxScript, CopiesOfIncomingNotesLeaveOnTheChosenOutputAtTheirSamples)
{
    test::RenderingMode offline (true);
    for (double rate : { 44100.0, 96000.0 })
        for (int block : { 32, 256, 1000 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, block " + std::to_string (block));
            Channel ch (copyScript);
            ASSERT_EQ (ch.monitor->status(), "");
            const std::vector<Timed> in = { { 100, noteEvent (typeStart, 60, 0) },
                                            { 700, noteEvent (typeStart, 64, 0, 0.5f, 2) },
                                            { 1500, noteEvent (typeRelease, 60, 0) },
                                            { 2100, noteEvent (typeRelease, 64, 0, 0.0f, 2) } };
            const auto out = test::runTimeline (*ch.processor, in, 3000, block, { rate, 120.0, 0.0, true });
            ASSERT_EQ (out.size(), 4u);
            const int types[] = { typeStart, typeStart, typeRelease, typeRelease };
            const long long at[] = { 100, 700, 1500, 2100 };
            const int keys[] = { 72, 76, 72, 76 }, ids[] = { 1, 2, 1, 2 }, colours[] = { 0, 2, 0, 2 };
            for (size_t i = 0; i < 4; ++i)
            {
                const auto& e = out[i].event;
                EXPECT_EQ (e.type, types[i]) << i;
                EXPECT_EQ (out[i].at, at[i]) << i;
                EXPECT_EQ (e.key, keys[i]) << i;
                EXPECT_EQ (e.output, 3) << i;
                EXPECT_EQ (e.voiceId, ids[i]) << i;
                EXPECT_EQ (e.colour, colours[i]) << i;
                EXPECT_FLOAT_EQ (e.finePitch, 0.0f);
                EXPECT_FLOAT_EQ (e.modX, 0.5f);
            }
            EXPECT_FLOAT_EQ (out[0].event.velocity, 0.4f);
            EXPECT_FLOAT_EQ (out[1].event.velocity, 0.25f);
            EXPECT_FLOAT_EQ (out[2].event.releaseVelocity, 0.25f);
            EXPECT_FALSE (ch.processor->hasActiveVoices());
        }
}

TEST (NfxScript, AScriptWithoutCallbacksLetsNothingThrough)
{
    test::RenderingMode offline (true);
    Channel ch ("import redaz as nfx\nx = 1\n");
    EXPECT_TRUE (ch.block ({ noteEvent (typeStart, 60, 5) }).empty());
    EXPECT_TRUE (ch.block ({ noteEvent (typeRelease, 60, 5) }).empty());
    EXPECT_FALSE (ch.processor->hasActiveVoices());
}

TEST (NfxScript, TicksFallOnTheSongsTimeAndVoicesEndByLength)
{
    // Every 24th tick while playing, a voice of 12 ticks; the song starts at beat 4 (tick 384 of 96).
    const char* source = R"(import redaz as nfx
def onTick():
    if nfx.context.isPlaying and nfx.context.ticks % 24 == 0:
        v = nfx.Voice()
        v.note = 60 + (nfx.context.ticks // 24) % 12
        v.length = 12
        v.trigger()
)";
    test::RenderingMode offline (true);
    for (double rate : { 48000.0, 96000.0 })
        for (int block : { 64, 512, 1000 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, block " + std::to_string (block));
            Channel ch (source);
            EXPECT_TRUE (ch.processor->hasActiveVoices()); // a script with onTick always runs
            const long long samplesPerTick = (long long) rate * 60 / (120 * 96);
            auto out = test::runTimeline (*ch.processor, {}, 120 * samplesPerTick, block, { rate, 120.0, 3840.0, true });
            std::erase_if (out, [&] (const Timed& e) { return e.at >= 120 * samplesPerTick; }); // the last block runs on
            ASSERT_EQ (out.size(), 10u);
            for (int k = 0; k < 5; ++k)
            {
                const auto& on = out[(size_t) (2 * k)];
                const auto& off = out[(size_t) (2 * k + 1)];
                EXPECT_EQ (on.event.type, typeStart);
                EXPECT_EQ (on.at, 24 * k * samplesPerTick);
                EXPECT_EQ (on.event.key, 60 + (16 + k) % 12);
                EXPECT_EQ (off.event.type, typeRelease);
                EXPECT_EQ (off.at, (24 * k + 12) * samplesPerTick);
                EXPECT_EQ (off.event.voiceId, on.event.voiceId);
            }
        }
}

TEST (NfxScript, AFreshScriptTicksOnceStoppedBeforeItsFirstBlock)
{
    const char* source = R"(import redaz as nfx
seen = []
def onTick():
    if len(seen) < 2:
        seen.append(1)
        print(nfx.context.ticks, nfx.context.isPlaying)
)";
    test::RenderingMode offline (true);
    Channel ch (source);
    ch.processor->process (nullptr, 0, 256, { 48000.0, 120.0, 3840.0, true }, ch.out);
    EXPECT_EQ (ch.monitor->log(), "0 False\n384 True\n");
}

TEST (NfxScript, TheStoppedTransportKeepsATickClock)
{
    const char* source = R"(import redaz as nfx
calls = [0]
nfx.addOutputController('calls', 0)
def onTick():
    calls[0] += 1
    nfx.setOutputController('calls', calls[0] / 1000.0)
)";
    test::RenderingMode offline (true);
    Channel ch (source);
    EXPECT_FLOAT_EQ (ch.processor->readout (0), 0.0f);
    for (int i = 0; i < 10; ++i)
        ch.block ({}, 512, false);
    // One call before the first block, then one every 250 samples (120 BPM at 48 kHz) of 5120.
    EXPECT_FLOAT_EQ (ch.processor->readout (0), 0.022f);
    ASSERT_EQ (ch.monitor->outputs().size(), 1u);
    EXPECT_EQ (ch.processor->readout (64), 0.0f);
}

TEST (NfxScript, HostFunctionsRoundClampAndRoute)
{
    const char* source = R"(import redaz as nfx
def onTriggerVoice(v):
    a = nfx.Voice(); a.note = 60.5; a.trigger()
    b = nfx.Voice(); b.note = 59.5; b.trigger()
    c = nfx.Voice(); c.note = 60; c.trigger(); c.note = 62.25
    for out, vel, note in ((16, 0.8, 60), (-1, 0.8, 60), (0, 0, 60), (0, 0.8, 128)):
        d = nfx.Voice(); d.output = out; d.velocity = vel; d.note = note; d.trigger()
    nfx._host.ctl(64, 0.5)
    nfx._host.ctl(3, 2.0)
    nfx._host.setextra('Speed', 1.7)
    print(nfx._host.extra('Speed'), nfx._host.extra('none'))
    nfx._host.off(9999, 0.5)
)";
    test::RenderingMode offline (true);
    Channel ch (source);
    const auto out = ch.block ({ noteEvent (typeStart, 40, 17) });
    ASSERT_EQ (out.size(), 4u) << ch.monitor->log();
    EXPECT_EQ (out[0].key, 61);
    EXPECT_FLOAT_EQ (out[0].finePitch, -50.0f);
    EXPECT_EQ (out[1].key, 60);
    EXPECT_FLOAT_EQ (out[1].finePitch, -50.0f);
    EXPECT_EQ (out[2].key, 60);
    EXPECT_FLOAT_EQ (out[2].finePitch, 0.0f);
    EXPECT_EQ (out[3].type, typeChange);
    EXPECT_EQ (out[3].property, finePitchProperty);
    EXPECT_FLOAT_EQ (out[3].value, 225.0f);
    for (const auto& e : out)
        EXPECT_EQ (e.offset, 17);
    EXPECT_TRUE (ch.processor->hasActiveVoices()); // the silent voices are held all the same
    const auto outputs = ch.monitor->outputs();
    ASSERT_EQ (outputs.size(), 4u);
    EXPECT_EQ (outputs[3], 1.0f);
    EXPECT_EQ (ch.monitor->log(), "1.0 0.0\n");

    EventBuffer none;
    ch.processor->releaseAll (none);
    EXPECT_EQ (none.count, 0); // the releases come with the next answer
    const auto released = ch.block();
    ASSERT_EQ (released.size(), 3u); // only the routed voices make events
    for (const auto& e : released)
        EXPECT_EQ (e.type, typeRelease);
    EXPECT_FALSE (ch.processor->hasActiveVoices());
}

TEST (NfxScript, VoiceIdsWrapAfterTheirLimit)
{
    test::RenderingMode offline (true);
    Channel ch ("import redaz as nfx\ndef onTriggerVoice(v):\n    nfx.Voice(v).trigger()\n");
    auto& runtime = *static_cast<ScriptProcessor&> (*ch.processor).runtime;
    python::runSync ([&] { runtime.nextId = 1048573; });
    const auto out = ch.block ({ noteEvent (typeStart, 60, 0), noteEvent (typeStart, 61, 1), noteEvent (typeStart, 62, 2) });
    ASSERT_EQ (out.size(), 3u);
    EXPECT_EQ (out[0].voiceId, 1048574);
    EXPECT_EQ (out[1].voiceId, 1);
    EXPECT_EQ (out[2].voiceId, 2);
}

TEST (NfxScript, ErrorsInCallbacksAreLoggedOnceAndTheScriptRunsOn)
{
    const char* source = R"(import redaz as nfx
def onTriggerVoice(v):
    nfx.Voice(v).trigger()
    raise ValueError('boom')
)";
    test::RenderingMode offline (true);
    Channel ch (source);
    std::vector<VoiceEvent> notes;
    for (int k = 0; k < 5; ++k)
        notes.push_back (noteEvent (typeStart, 60 + k, k));
    EXPECT_EQ (ch.block (notes).size(), 5u); // every copy started before its callback failed
    const auto log = ch.monitor->log();
    EXPECT_NE (log.find ("ValueError: boom\n"), std::string::npos) << log;
    EXPECT_EQ (log.find ("ValueError: boom"), log.rfind ("ValueError: boom")) << log;
    EXPECT_NE (log.find ("(the same error again: 2 times)\n"), std::string::npos) << log;
    EXPECT_EQ (log.find ("3 times"), std::string::npos);
    EXPECT_EQ (ch.monitor->status(), "");

    const auto before = ch.monitor->version();
    ch.monitor->clearLog();
    EXPECT_EQ (ch.monitor->log(), "");
    EXPECT_GT (ch.monitor->version(), before);
}

TEST (NfxScript, HostileScriptsAreStoppedWhileTheAudioGoesOn)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* status; // what the status begins with
    };
    const Case cases[] = {
        { "endless loop", "import redaz as nfx\ndef onTriggerVoice(v):\n    while True: pass\n",
          "Stopped: the script took too long (it must answer within the audio block).\n" },
        { "endless loop that catches", "import redaz as nfx\ndef onTick():\n    while True:\n        try:\n            while True: pass\n        except BaseException:\n            pass\n",
          "Stopped: the script took too long (it must answer within the audio block).\n" },
        { "huge allocation", "import redaz as nfx\ndef onTriggerVoice(v):\n    x = bytearray(1600 << 20)\n",
          "Stopped: the script used more than 768 MB of memory (Restart runs it again)." },
    };
    const test::RenderingMode realtime (false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Channel ch (c.source);
        ch.block ({ noteEvent (typeStart, 60, 0) });
        ASSERT_TRUE (ch.runUntilStopped()) << ch.monitor->status();
        EXPECT_EQ (ch.monitor->status().rfind (c.status, 0), 0u) << ch.monitor->status();
        EXPECT_NE (ch.monitor->log().find (c.status), std::string::npos);
        // Stopped: no more calls, the notes are dropped.
        ch.block ({ noteEvent (typeStart, 61, 0) });
        EXPECT_TRUE (ch.block ({ noteEvent (typeStart, 62, 0) }).empty());
    }

    // The import guard turns a hostile script away before it runs; the channel stays silent.
    for (const char* source : { "import os\n", "import subprocess\nsubprocess.run(['true'])\n", "open('/etc/hostname')\n" })
    {
        Channel ch (source);
        EXPECT_NE (ch.monitor->status(), "");
        EXPECT_NE (ch.monitor->log().find (ch.monitor->status()), std::string::npos);
        EXPECT_TRUE (ch.block ({ noteEvent (typeStart, 60, 0) }).empty());
        EXPECT_TRUE (ch.block().empty());
    }
    Channel os ("import os\n");
    EXPECT_NE (os.monitor->status().find ("import of 'os' is not allowed"), std::string::npos);
}

TEST (NfxScript, RestartRunsAStoppedScriptAgain)
{
    const char* source = "import redaz as nfx\ndef onTriggerVoice(v):\n    if v.note == 60:\n        while True: pass\n    nfx.Voice(v).trigger()\n";
    const test::RenderingMode realtime (false);
    Channel ch (source);
    ch.block ({ noteEvent (typeStart, 60, 0) });
    ASSERT_TRUE (ch.runUntilStopped());
    ch.monitor->restart();
    EXPECT_EQ (ch.monitor->status(), "");
    test::RenderingMode offline (true);
    EXPECT_EQ (ch.block ({ noteEvent (typeStart, 64, 3) }).size(), 1u);
}

TEST (NfxScript, ASlowAnswerArrivesInALaterBlockAtItsStart)
{
    const char* source = "import redaz as nfx\ndef onTriggerVoice(v):\n    for i in range(200000): pass\n    nfx.Voice(v).trigger()\n";
    const test::RenderingMode realtime (false);
    Channel ch (source);
    EXPECT_TRUE (ch.block ({ noteEvent (typeStart, 60, 100) }).empty()); // the block does not wait for it
    std::vector<VoiceEvent> late;
    for (int i = 0; i < 4000 && late.empty(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        late = ch.block();
    }
    ASSERT_EQ (late.size(), 1u);
    EXPECT_EQ (late[0].key, 60);
    EXPECT_EQ (late[0].offset, 0);
}

TEST (NfxScript, TheSixteenthScriptFindsNoSlotAndTheOthersRun)
{
    test::RenderingMode offline (true);
    std::vector<std::unique_ptr<Channel>> channels;
    for (int i = 0; i < 16; ++i)
        channels.push_back (std::make_unique<Channel> ("import redaz as nfx\ndef onTriggerVoice(v):\n    nfx.Voice(v).trigger()\n"));
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (channels[(size_t) i]->monitor->status(), "");
    EXPECT_EQ (channels[15]->monitor->status(), "Too many NFX Scripts are running (Tavlen runs 15 at most).");
    EXPECT_EQ (channels[15]->monitor->log(), "Too many NFX Scripts are running (Tavlen runs 15 at most).\n");
    EXPECT_TRUE (channels[15]->block ({ noteEvent (typeStart, 60, 0) }).empty());
    EXPECT_EQ (channels[3]->block ({ noteEvent (typeStart, 60, 0) }).size(), 1u);

    // A slot given back serves the next script.
    channels.erase (channels.begin());
    Channel later ("import redaz as nfx\n");
    EXPECT_EQ (later.monitor->status(), "");
}

TEST (NfxScript, ControlValuesFollowPresetEditsAutomationAndTheScript)
{
    const char* source = R"(import redaz as nfx
def createDialog():
    d = nfx.ZivDialog('Gate', 'Opens and closes')
    d.addInputKnob('Gain', 5, 0, 10)
    d.addInputKnobInt('Steps', 2, 1, 8)
    d.addInputText('Name', 'abc')
    d.addInputCombo('Mode', 'a,b,c', 1)
    return d
nfx.addOutputController('gain', 0)
nfx.addOutputController('steps', 0)
def onTick():
    f = nfx.context.form
    nfx.setOutputController('gain', f.getInputValue('Gain') / 10.0)
    nfx.setOutputController('steps', f.getInputValue('Steps') / 8.0)
    if f.getInputValue('Name') == 'go':
        f.setNormalizedValue('Mode', 1.0)
)";
    test::RenderingMode offline (true);
    std::string preset = defaultScriptPreset();
    setScriptSource (preset, source);
    setScriptParameters (preset, { { "Gain", "65536" }, { "Steps", "3" }, { "Unknown", "7" } });
    auto processor = createProcessor ({ scriptKind, 0, encodeScriptPayload (preset), 0 });
    processor->setTag (77);
    auto monitor = findMonitor (77);
    ASSERT_NE (monitor, nullptr);
    EXPECT_EQ (monitor->status(), "");
    auto v = monitor->values();
    ASSERT_EQ (v.values.size(), 4u);
    EXPECT_DOUBLE_EQ (v.values[0], 2.5);
    EXPECT_DOUBLE_EQ (v.values[1], 3.0);
    EXPECT_EQ (v.texts[2], "abc");
    EXPECT_DOUBLE_EQ (v.values[3], 1.0);

    EventBuffer out;
    test::passNotes (*processor, {}, 256, { 48000.0, 120.0, 0.0, false }, out);
    EXPECT_FLOAT_EQ (processor->readout (0), 0.25f);
    EXPECT_FLOAT_EQ (processor->readout (1), 3.0f / 8.0f);

    // Automation, on the audio thread.
    processor->setParameter (0, 0.75f);
    processor->setParameter (2, 1.0f);   // a text control: ignored
    processor->setParameter (256, 1.0f); // no such control
    processor->setParameter (1, NAN);
    v = monitor->values();
    EXPECT_DOUBLE_EQ (v.values[0], 7.5);
    EXPECT_DOUBLE_EQ (v.values[1], 1.0);
    EXPECT_EQ (v.texts[2], "abc");

    // A preset edit of the same source takes over only the values whose saved text changed.
    setScriptParameters (preset, { { "Gain", "65536" }, { "Steps", "3" }, { "Name", "go" }, { "Unknown", "7" } });
    EXPECT_TRUE (processor->update (encodeScriptPayload (preset)));
    v = monitor->values();
    EXPECT_DOUBLE_EQ (v.values[0], 7.5); // unchanged in the preset, so the automation's value stays
    EXPECT_EQ (v.texts[2], "go");
    test::passNotes (*processor, {}, 256, { 48000.0, 120.0, 0.0, false }, out);
    EXPECT_DOUBLE_EQ (monitor->values().values[3], 2.0); // the script set it
    setScriptParameters (preset, { { "Gain", "0" }, { "Steps", "3" }, { "Name", "go" } });
    EXPECT_TRUE (processor->update (encodeScriptPayload (preset)));
    v = monitor->values();
    EXPECT_DOUBLE_EQ (v.values[0], 0.0);
    EXPECT_DOUBLE_EQ (v.values[3], 2.0); // the script's own value survives

    // A restart keeps the current values; a new source takes the preset's.
    monitor->restart();
    EXPECT_DOUBLE_EQ (monitor->values().values[3], 2.0);
    setScriptSource (preset, std::string (source) + "\n# edited\n");
    EXPECT_TRUE (processor->update (encodeScriptPayload (preset)));
    EXPECT_DOUBLE_EQ (monitor->values().values[3], 1.0);
    EXPECT_FALSE (processor->update ({ 1, 2, 3 }));
    EXPECT_EQ (findMonitor (78), nullptr);
    processor.reset();
    monitor.reset();
    EXPECT_EQ (findMonitor (77), nullptr);
}

TEST (NfxScript, TheLogKeepsItsNewestHalfWhenItGrowsTooLong)
{
    test::RenderingMode offline (true);
    Channel ch ("import redaz as nfx\nprint('a' * 40000, end='')\nprint('b' * 25537, end='')\n");
    const auto log = ch.monitor->log();
    ASSERT_EQ (log.size(), 32768u); // 65537 bytes printed, cut to the last 32768
    EXPECT_EQ (log, std::string (32768 - 25537, 'a') + std::string (25537, 'b'));
}

TEST (NfxScript, RandomPayloadsNeverHurtTheProcessor)
{
    test::RenderingMode offline (true);
    Channel ch (copyScript);
    std::uint32_t seed = 0x1234567u;
    auto next = [&] { seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5; return seed; };
    auto good = test::scriptPayload (copyScript, { { "A", "1" } });
    for (int round = 0; round < 200; ++round)
    {
        auto bytes = good;
        bytes.resize (next() % (good.size() + 8));
        for (int k = 0; k < 3 && ! bytes.empty(); ++k)
            bytes[next() % bytes.size()] = (std::uint8_t) next();
        ch.processor->update (bytes);
    }
    ch.processor->update (good);
    EXPECT_EQ (ch.block ({ noteEvent (typeStart, 60, 0) }).size(), 1u);
}
} // namespace
} // namespace kelv::nfx::script

namespace kelv::nfx::script
{
namespace
{
/** Notes the samples at which notes reach it. */
struct ScriptNodeTarget : SilentInstrument
{
    struct Heard
    {
        int key, at;
        float velocity; // 0: a release
    };
    std::vector<Heard> heard;
    int rendered = 0;
    void noteOn (int key, float velocity) override { heard.push_back ({ key, rendered, velocity }); }
    void noteOff (int key) override { heard.push_back ({ key, rendered, 0.0f }); }
    void render (float*, float*, int n, float, float) override { rendered += n; }
};
} // namespace

TEST (NfxScript, AScriptNodeInAPatcherTransformsTheNotesOnTheirWay)
{
    test::RenderingMode offline (true);
    for (int block : { 64, 300 })
    {
        SCOPED_TRACE (block);
        auto target = std::make_shared<ScriptNodeTarget>();
        patcher::NodeFactories factories;
        factories.makeInstrument = [target] (const ChannelDef& c) -> std::shared_ptr<Instrument>
        {
            if (c.instrument != 46)
                return target;
            std::shared_ptr<Instrument> made (createInstrument (InstrumentKind::nfx, nullptr));
            made->prepare (48000.0);
            made->configure (c, 120.0);
            return made;
        };
        ChannelDef ch;
        ch.instrument = 41;
        PatchNode script;
        script.kind = PatchNode::channelNode;
        initChannel (script.channel, scriptKind);
        auto preset = defaultScriptPreset();
        setScriptSource (preset, std::string (copyScript));
        script.channel.pluginState = encodeState ({ scriptKind, 0, encodeScriptPayload (preset), 0 });
        ch.patcher.addNode (script);
        PatchNode listener;
        listener.kind = PatchNode::channelNode;
        listener.channel.instrument = 4;
        ch.patcher.addNode (listener);
        ch.patcher.wires = { kelv::test::patchWire (1, -1, 0, 0, 0), kelv::test::patchWire (1, 0, 3, 1, 0) };
        auto inst = patcher::makePatcherInstrument (ch, 48000.0, factories, nullptr);
        inst->prepare (48000.0);

        inst->graph.scheduleNote (0, 60, 0.8f, -1, 100);
        inst->graph.scheduleNote (0, 60, 0.0f, -1, 500);
        std::vector<float> l (1200), r (1200);
        for (int pos = 0; pos < 1200; pos += block)
            inst->render (l.data() + pos, r.data() + pos, std::min (block, 1200 - pos), 1.0f, 1.0f);

        ASSERT_EQ (target->heard.size(), 2u);
        EXPECT_EQ (target->heard[0].key, 72);
        EXPECT_EQ (target->heard[0].at, 100);
        EXPECT_FLOAT_EQ (target->heard[0].velocity, 0.4f);
        EXPECT_EQ (target->heard[1].key, 72);
        EXPECT_EQ (target->heard[1].at, 500);
        EXPECT_EQ (target->heard[1].velocity, 0.0f);
    }
}
} // namespace kelv::nfx::script
