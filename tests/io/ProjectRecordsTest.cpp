#include "io/ForeignPluginText.h"
#include "io/JsonReader.h"
#include "io/ProjectFile.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::ProjectFile;

namespace
{
juce::var js (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (json::parse (text, v).wasOk()) << text;
    return v;
}

juce::StringArray keysOf (const juce::var& v)
{
    juce::StringArray keys;
    if (auto* o = v.getDynamicObject())
        for (auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}

ChannelDef readChannel (const juce::String& text, int groups = 0)
{
    Song song;
    song.channelGroups.resize ((size_t) groups);
    return channelFromJson (js (text), song);
}
} // namespace

TEST (ChannelRecord, DefaultsAndOmission)
{
    EXPECT_EQ (keysOf (channelToJson (ChannelDef {})), juce::StringArray ({ "name", "instrument", "volume", "pan", "muted", "mixer" }));

    auto c = readChannel ("{}");
    EXPECT_EQ (c.volume, 0.8f);
    EXPECT_EQ (c.instrument, 4);
    c = readChannel (R"({"volume":1.7,"pan":-3,"instrument":"Sampler"})");
    EXPECT_EQ (c.volume, 1.0f);
    EXPECT_EQ (c.pan, -1.0f);
    EXPECT_EQ (c.instrument, 4);
    EXPECT_EQ (readChannel (R"({"instrument":"waverover"})").instrument, 49);

    ChannelDef big;
    big.instrument = 200;
    EXPECT_EQ (channelToJson (big)["instrument"].toString(), "synth");
}

TEST (ChannelRecord, EncodedValues)
{
    auto c = readChannel (R"({"modelParams":"0.5  1","pluginState":"AAE=","controllerState":"AAE"})");
    EXPECT_EQ (c.modelParams, (std::vector<float> { 0.5f, 0.0f, 1.0f }));
    EXPECT_EQ (c.pluginState, (std::vector<std::uint8_t> { 0, 1 }));
    EXPECT_TRUE (c.controllerState.empty());
    EXPECT_TRUE (readChannel (R"({"pluginState":"#"})").pluginState.empty());

    ChannelDef w;
    w.modelParams = { 0.5f, 0.1f };
    w.pluginState = { 0, 1 };
    const auto v = channelToJson (w);
    EXPECT_EQ (v["modelParams"].toString(), "0.5000000 0.1000000");
    EXPECT_EQ (v["pluginState"].toString(), "AAE=");

    juce::String many;
    for (int i = 0; i < 10000; ++i)
        many << (i ? " " : "") << "1";
    EXPECT_EQ (readChannel ("{\"modelParams\":\"" + many + "\"}").modelParams.size(), 8192u);
}

TEST (ChannelRecord, ShapesAndClamps)
{
    auto c = readChannel (R"({"zones":[["a",200,0,1,2,3,60,9],["b",1,2,3,4,5,6],["c",1,2,3,4,5,0,1,-5,10,7],["d",1,2,3,4,5,0,1,9223372036854775807,1e300,1]],
        "group":2,"keyLabels":{"60":"Kick ","61":"   ","200":"x","abc":"Zero"},
        "arp":[9,0,0,9,40],"arpDr":{"chord":[-60,7,60]},"keyRegion":[100,20],"cut":[-5,1000],
        "loopSprouter":[-1,"a","b",true],"misc":{"echo":[1,0,0,0,0,4,0.75,true]}})", 2);
    ASSERT_EQ (c.zones.size(), 3u);
    EXPECT_EQ (c.zones[0].rootKey, 127);
    EXPECT_EQ (c.zones[0].tune, 48.0f);
    EXPECT_EQ (c.zones[0].gain, 4.0f);
    EXPECT_EQ (c.zones[0].end, 0);
    EXPECT_EQ (c.zones[1].start, 0);
    EXPECT_EQ (c.zones[1].end, 10);
    EXPECT_EQ (c.zones[1].loop, 2);
    // Loop points beyond any sample stay where a sampler can add to them.
    EXPECT_EQ (c.zones[2].start, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ (c.zones[2].end, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ (c.group, -1);
    EXPECT_EQ (c.keyLabels, (std::map<std::int32_t, std::string> { { 0, "Zero" }, { 60, "Kick" } }));
    EXPECT_EQ (c.arp.direction, 5);
    EXPECT_EQ (c.arp.range, 1);
    EXPECT_EQ (c.arp.time, 1.0f / 192.0f);
    EXPECT_EQ (c.arp.gate, 8.0f / 3.0f);
    EXPECT_EQ (c.arp.repeat, 16);
    EXPECT_EQ (c.arp.chord, (std::vector<std::int32_t> { -48, 7, 48 }));
    EXPECT_EQ (c.keyRegionLow, 100);
    EXPECT_EQ (c.keyRegionHigh, 100);
    EXPECT_EQ (c.cut, -5);
    EXPECT_EQ (c.cutBy, 1000);
    EXPECT_EQ (c.loopSprouter.pattern, -1);
    EXPECT_EQ (c.misc.echo.echoes, 4);
    EXPECT_EQ (c.misc.echo.feed, 0.0f);

    EXPECT_EQ (readChannel (R"({"group":1})", 2).group, 1);
    EXPECT_EQ (readChannel (R"({"arp":[1,2,0.5,0.5]})").arp.direction, 0);
}

TEST (ChannelRecord, MigratesMonoAndPortaOfOlderFiles)
{
    auto c = readChannel (R"({"instrument":"sampler","samplerSettings":{"porta":true,"portaTime":0.5}})");
    EXPECT_TRUE (c.misc.porta);
    EXPECT_EQ (c.misc.portaTime, 0.5f);
    EXPECT_FALSE (c.misc.mono);
    c = readChannel (R"({"instrument":"plucked","maxPolyphony":1,"synthSettings":{"mono":true}})");
    EXPECT_FALSE (c.misc.mono);
    c = readChannel (R"({"instrument":"plucked","synthSettings":{"mono":true}})");
    EXPECT_TRUE (c.misc.mono);
    c = readChannel (R"({"instrument":"synth","synthSettings":{"mono":true,"porta":true}})");
    EXPECT_FALSE (c.misc.mono);
    EXPECT_FALSE (c.misc.porta);
}

TEST (InstrumentBlocks, ReadingRules)
{
    SamplerSettings s;
    samplerSettingsFromJson (js (R"({"pitch":30,"slices":[-1,2],"region":[0.2],"drChannel":[1,2],
        "precomputed":{"cutoff":5,"reverbType":7},"filter":[5,9]})"), s);
    EXPECT_EQ (s.pitch, 24.0f);
    EXPECT_TRUE (s.useLoopPoints);
    EXPECT_EQ (s.sustain, 1.0f);
    EXPECT_EQ (s.slices, (std::vector<float> { 0.0f, 1.0f }));
    EXPECT_EQ (s.regionEnd, 1.0f);
    EXPECT_TRUE (s.drChannel.empty());
    EXPECT_EQ (s.precomputed.cutoff, 16);
    EXPECT_EQ (s.precomputed.reverbType, 1);
    EXPECT_EQ (s.cutoff, 20.0f);
    EXPECT_EQ (s.resonance, 1.0f);

    // A ring frequency or reverb type set while their effects are off is kept as well.
    for (int field = 0; field < 2; ++field)
    {
        SamplerSettings idle;
        (field == 0 ? idle.precomputed.ringFreq : idle.precomputed.reverbType) = field == 0 ? 64 : 0;
        SamplerSettings back;
        samplerSettingsFromJson (samplerSettingsToJson (idle), back);
        EXPECT_TRUE (back == idle) << field;
    }

    SamplerSettings sliced;
    sliced.slices = { 0.123456789f };
    EXPECT_EQ ((double) samplerSettingsToJson (sliced)["slices"][0], 0.12346);

    SynthSettings y;
    synthSettingsFromJson (js (R"({"osc":[[9,9,500,9]],"ladder":true,"bands":"9 0.5 1",
        "filterEnv":[1,25,0,0,0.5,0,1],"pitchEnv":[1,25,0,0,0.5,0],"lfo":[[4,1,1,false,0,0,0,false],[2,100,0,false,5,0,0]]})"), y);
    EXPECT_EQ (y.osc[0].wave, 5);
    EXPECT_EQ (y.osc[0].octave, 3);
    EXPECT_EQ (y.osc[0].cents, 100.0f);
    EXPECT_EQ (y.osc[0].level, 4.0f);
    EXPECT_EQ (y.osc[1], SynthSettings {}.osc[1]);
    EXPECT_FALSE (y.ladder); // only read together with "filter"
    EXPECT_EQ (y.bands, (std::array<float, 3> { 4.0f, 0.5f, 1.0f }));
    EXPECT_EQ (y.filterEnv.time1, 25.0f);
    EXPECT_EQ (y.pitchEnv.time1, 20.0f);
    EXPECT_EQ (y.lfos[2].amount, 48.0f);
    EXPECT_EQ (y.lfos[2].period, 0.005f);
    EXPECT_EQ (y.lfos[2].shape, 2);
    EXPECT_EQ (y.lfos[0].amount, 0.0f);

    SynthSettings spectrumOnly;
    spectrumOnly.spectrum[0] = 0.25f;
    const auto v = synthSettingsToJson (spectrumOnly);
    EXPECT_EQ (v["spectrum"].toString().upToFirstOccurrenceOf (" ", false, false), "0.250000");
    EXPECT_TRUE (v.hasProperty ("spectrumPhase"));
    EXPECT_FALSE (v.hasProperty ("spectrumDecay"));
}

TEST (InsertRecord, DefaultsShapesAndLimits)
{
    Insert plain;
    plain.name = "A";
    EXPECT_EQ (keysOf (insertToJson (plain)), juce::StringArray ({ "name", "volume", "pan", "muted", "solo" }));

    auto in = insertFromJson (js (R"({"dock":"centre","eq":[0,0,0,0,0,0,0,0],"inputMono":true,"output":300,
        "outputMode":"left","latencyBypass":"sometimes","sends":[[3],[3,2.5]],"colour":"zz1zz2"})"));
    EXPECT_EQ (in.dock, 1);
    EXPECT_EQ (in.eq, Insert {}.eq);
    EXPECT_EQ (in.inputChannel, -1);
    EXPECT_FALSE (in.inputStereo);
    EXPECT_EQ (in.outputChannel, 255);
    EXPECT_EQ (in.outputMode, 2);
    EXPECT_EQ (in.latencyBypass, 0);
    ASSERT_EQ (in.sends.size(), 1u);
    EXPECT_EQ (in.sends[0].level, 1.9031f);
    EXPECT_EQ (in.colour, 0xff000012u);
    EXPECT_EQ (insertFromJson (js (R"({"output":-5})")).outputChannel, -2);
    EXPECT_EQ (insertFromJson (js (R"({"output":-1})")).outputChannel, -1);
    EXPECT_EQ (insertFromJson (js (R"({"eq":[30,0,0,5,1500,8000,0.267,0.267,0.267]})")).eq[0], 18.0f);

    juce::String twelve;
    for (int i = 0; i < 12; ++i)
        twelve << (i ? "," : "") << (i == 1 ? R"({"kind":"Compressor"})" : R"({"kind":"delay"})");
    EXPECT_EQ (insertFromJson (js ("{\"effects\":[" + twelve + "]}")).effects.size(), 10u);
}

TEST (EffectSlotRecord, KindsParamsAndLinks)
{
    EffectSlot odd;
    odd.kind = 200;
    auto back = effectSlotFromJson (effectSlotToJson (odd));
    ASSERT_TRUE (back);
    EXPECT_EQ (back->kind, 0);
    EXPECT_FALSE (effectSlotFromJson (js (R"({"kind":"Compressor"})")));
    EXPECT_FALSE (effectSlotFromJson (js (R"({"on":true})")));

    // parameters trimmed to the descriptor, extended for a late non-zero value
    auto comp = initEffectSlot (EffectKind::compressor);
    const auto m = describeNativeEffect (EffectKind::compressor).params.size();
    EXPECT_EQ ((size_t) effectSlotToJson (comp)["params"].size(), std::min<size_t> (m, 192));
    comp.params[150] = 0.5f;
    EXPECT_EQ (effectSlotToJson (comp)["params"].size(), 151);

    EffectSlot hosted;
    hosted.kind = 4;
    hosted.substituteFor.id = "x";
    const auto hv = effectSlotToJson (hosted);
    EXPECT_EQ (hv["params"].size(), 0);
    EXPECT_TRUE (hv.hasProperty ("plugin"));
    EXPECT_FALSE (hv.hasProperty ("substituteFor"));

    auto numbers = initEffectSlot (EffectKind::delay);
    numbers.params[0] = 0.25f;
    numbers.params[1] = 0.1f;
    const auto nv = effectSlotToJson (numbers);
    EXPECT_EQ ((double) nv["params"][0], 0.25);
    EXPECT_EQ ((double) nv["params"][1], 0.1);

    // missing parameters of a compressor
    auto c18 = effectSlotFromJson (js (R"({"kind":"compressor","params":[]})"));
    ASSERT_TRUE (c18);
    EXPECT_EQ (c18->params[18], 0.0f);
    EXPECT_EQ (c18->params[0], initEffectSlot (EffectKind::compressor).params[0]);

    // Send target without a span is on the 127 scale
    auto send = effectSlotFromJson (js (R"({"kind":"rurodiSend","params":[0,0,0,1]})"));
    ASSERT_TRUE (send);
    EXPECT_FLOAT_EQ (send->params[3], 127.0f / 500.0f);
    send = effectSlotFromJson (js (R"({"kind":"rurodiSend","params":[0,0,0,1],"sendSpan":500})"));
    EXPECT_EQ (send->params[3], 1.0f);

    // links: branch out of range or a one-point curve are dropped
    auto par = effectSlotFromJson (js (R"({"kind":"parallel","branches":[{"gain":9,"chain":[{"kind":"delay"},{"kind":"nope"}]},{}],
        "links":[{"branch":2,"curve":[0,1]},{"branch":0,"curve":[0.5]},{"branch":1,"param":500,"curve":[0,2]}]})"));
    ASSERT_TRUE (par);
    ASSERT_EQ (par->branches.size(), 2u);
    EXPECT_EQ (par->branches[0].gain, 4.0f);
    EXPECT_EQ (par->branches[0].chain.size(), 1u);
    ASSERT_EQ (par->links.size(), 1u);
    EXPECT_EQ (par->links[0].param, 191);
    EXPECT_EQ (par->links[0].curve[1], 1.0f);

    auto empty = initEffectSlot (EffectKind::parallel);
    empty.branches.clear();
    const auto ev = effectSlotToJson (empty);
    EXPECT_EQ (ev["branches"].size(), 0);
    EXPECT_FALSE (ev.hasProperty ("links"));

    auto bad = effectSlotFromJson (js (R"({"kind":"compressor","state":"!!"})"));
    EXPECT_TRUE (bad->state.empty());
}

TEST (PluginReference, OptionsAndForeignPart)
{
    EXPECT_EQ (keysOf (pluginRefToJson (PluginRef {})), juce::StringArray ({ "id", "name", "state" }));
    auto r = pluginRefFromJson (js (R"({"latencyMs":-3,"bendRange":0,"midiOutPort":300,"foreign":"S09GMQ=="})"));
    EXPECT_EQ (r.latencyMs, 0.0f);
    EXPECT_EQ (r.bendRange, 1);
    EXPECT_EQ (r.midiOutPort, 255);
    EXPECT_EQ (pluginRefFromJson (js (R"({"latencyMs":5000,"bendRange":100})")).latencyMs, 2000.0f);
    EXPECT_EQ (pluginRefFromJson (js (R"({"bendRange":100})")).bendRange, 48);
    EXPECT_EQ (pluginRefFromJson (juce::var()).latencyMs, -1.0f);

    for (const char* bad : { "WFhYWA==", "***", "S09GMQUAAAA=" }) // wrong mark, not base64, format 5
    {
        auto ref = pluginRefFromJson (js (juce::String (R"({"id":"keep","foreign":")") + bad + "\"}"));
        EXPECT_EQ (ref.foreign.format, 0) << bad;
        EXPECT_EQ (ref.id, "keep");
    }

    ForeignPlugin p;
    p.format = 3;
    p.name = "n";
    p.state = { 1, 2, 3 };
    p.midiOutPort = 7;
    ForeignPlugin q;
    ASSERT_TRUE (decodeForeignPlugin (encodeForeignPlugin (p), q));
    EXPECT_EQ (p, q);

    DrOrigin o { "DR", { 1 }, 0xab };
    EXPECT_EQ (drOriginToJson (o)["print"].toString(), "ab");
    EXPECT_EQ (drOriginFromJson (js (R"({"print":"AB"})")).print, 0xabu);
    EXPECT_EQ (drOriginFromJson (juce::var (5)), DrOrigin {});
}

TEST (ClipRecords, TailsValidationAndBlocks)
{
    Clip plain;
    plain.length = 960;
    EXPECT_EQ (clipsToJson ({ plain })[0].size(), 7);
    Clip tiny = plain;
    tiny.pitch = 0.0004f;
    EXPECT_EQ (clipsToJson ({ tiny })[0].size(), 7);
    Clip pitched = plain;
    pitched.pitch = 2.0f;
    const auto pv = clipsToJson ({ pitched })[0];
    EXPECT_EQ (pv.size(), 14);
    EXPECT_EQ ((double) pv[9], 1.0);
    Clip withUid = plain;
    withUid.uid = 5;
    EXPECT_EQ (clipsToJson ({ withUid })[0].size(), 17);

    Clip g = plain;
    for (auto [gain, expected] : std::vector<std::pair<float, double>> { { 0.7071068f, 0.707107 }, { 12.3456789f, 12.3457 }, { -1.0f, 0.0 } })
    {
        g.gain = gain;
        EXPECT_EQ ((double) clipsToJson ({ g })[0][9], expected);
    }

    Song song;
    song.patterns.resize (5);
    song.channels.resize (2);
    auto clips = clipsFromJson (js (R"([[0,0,0,960,0,0,-1,960,0],[1,-3,0,960,0,7],[0,0,0,960,0,1,2],[0,0,0,0,0],[0,0,0,960,0,1,1]])"), song);
    ASSERT_EQ (clips.size(), 3u);
    EXPECT_EQ (clips[0].fadeIn, 0);
    EXPECT_EQ (clips[1].track, 0);
    EXPECT_EQ (clips[1].kind, Clip::patternClip);
    EXPECT_EQ (clips[2].kind, Clip::audioClip);
    EXPECT_EQ (clips[2].channel, 1);

    auto blocks = blocksFromJson (js ("[[2,960],[1,0],[2,960],[7,0],[1,-5],[3]]"), song);
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (blocks[0], (PatternBlock { 1, 0 }));
    EXPECT_EQ (blocks[1], (PatternBlock { 2, 960 }));

    auto standIns = standInsFromJson (js (R"([{"path":"","hash":"h","length":5},{"path":"p","length":-5},7])"));
    ASSERT_EQ (standIns.size(), 1u);
    EXPECT_EQ (standIns[0].length, 0);
}

TEST (PatcherRecord, WritingAndReadingRules)
{
    EXPECT_EQ (keysOf (patcherToVar (PatcherDoc {})), juce::StringArray ({ "nodes", "wires", "io" }));

    PatcherDoc moved;
    moved.surfaceAt = { 5.0f, 5.0f };
    EXPECT_FALSE (patcherToVar (moved).hasProperty ("surfaceAt"));

    PatcherDoc withNode;
    PatchNode node;
    node.effect = initEffectSlot (EffectKind::delay);
    for (auto [x, written] : std::vector<std::pair<float, double>> { { 12.34f, 12.3 }, { 0.25f, 0.2 }, { 0.35f, 0.4 }, { 0.05f, 0.0 } })
    {
        node.x = x;
        withNode.nodes = { node };
        EXPECT_EQ ((double) patcherToVar (withNode)["nodes"][0]["x"], written) << x;
    }

    const Song context;
    auto doc = patcherFromVar (js (R"({"nodes":[{"effect":{"kind":"nope"},"busHeads":[{"bus":0,"gain":-1},{"bus":100}],
            "paramIns":[5,3,5,-1,2000000]},{},{}],
        "wires":[[0,-2,0,0,0,1,true],[1,0,0,-1,0,1,true],[0,-3,0,0,0,1,true],[2,-3,1,0,0,1,true],[0,0,0,9,0,40,true],
                 [2,-9,0,0,0,1,true],[0,-9,0,0,0,1,true],[0,0,0,0,0,1]],
        "fromMidiPorts":[9,3,9,256],"outputTracks":[999,-7],
        "surface":[[4,"xy",0.5,0.5,0,0],[0,"k",0,0,0,0,1,4,1,2,3]]})"), context);
    ASSERT_EQ (doc.nodes.size(), 3u);
    EXPECT_EQ (doc.nodes[0].effect.kind, 10);
    ASSERT_EQ (doc.nodes[0].busHeads.size(), 2u);
    EXPECT_EQ (doc.nodes[0].busHeads[0].bus, 1);
    EXPECT_EQ (doc.nodes[0].busHeads[0].gain, 0.0f);
    EXPECT_EQ (doc.nodes[0].busHeads[1].bus, 64);
    EXPECT_EQ (doc.nodes[0].paramIns, (std::vector<std::int32_t> { 3, 5 }));
    EXPECT_EQ (doc.fromMidiPorts, (std::vector<std::int32_t> { 3, 9 }));
    EXPECT_EQ (doc.outputTracks, (std::vector<std::int32_t> { 500, -1 }));
    // kept: the control wire from the XY pad's second output, the audio wire clamped to node 2 with gain 16,
    // and the control wire from node -9 taken as the Surface node
    ASSERT_EQ (doc.wires.size(), 3u);
    EXPECT_EQ (doc.wires[0].from, -3);
    EXPECT_EQ (doc.wires[0].fromPin, 1);
    EXPECT_EQ (doc.wires[1].to, 2);
    EXPECT_EQ (doc.wires[1].gain, 16.0f);
    EXPECT_EQ (doc.wires[2].from, -3);

    // a knob has only one output: a wire from port 1 is dropped
    auto knobOnly = patcherFromVar (js (R"({"surface":[[0,"k",0,0,0,0]],"wires":[[2,-3,1,-2,0,1,true]]})"), context);
    EXPECT_TRUE (knobOnly.wires.empty());
}

TEST (PatcherRecord, SurfaceControlsKeepTheirLayoutAndMidi)
{
    PatcherDoc doc;
    SurfaceControl plain;
    plain.name = "Cutoff";
    plain.value = 0.25f;
    plain.x = 120.5f;
    plain.y = 64.0f;
    SurfaceControl sized = plain;
    sized.size = 2.0f;
    SurfaceControl midi;
    midi.kind = SurfaceControl::xyPad;
    midi.value2 = 0.75f;
    midi.midiType = 2;
    midi.midiNumber = 300;
    midi.midiLow = 10;
    midi.midiHigh = 16383;
    doc.surface = { plain, sized, midi };

    const auto written = patcherToVar (doc);
    EXPECT_EQ (written["surface"][0].size(), 6) << "defaults leave size and MIDI out";
    EXPECT_EQ (written["surface"][1].size(), 7);
    EXPECT_EQ (written["surface"][2].size(), 11);

    const Song context;
    const auto back = patcherFromVar (written, context);
    ASSERT_EQ (back.surface.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& a = doc.surface[i];
        const auto& b = back.surface[i];
        EXPECT_EQ (b.kind, a.kind);
        EXPECT_EQ (b.name, a.name);
        EXPECT_EQ (b.x, a.x);
        EXPECT_EQ (b.y, a.y);
        EXPECT_EQ (b.size, a.size);
        EXPECT_EQ (b.midiType, a.midiType);
        EXPECT_EQ (b.midiNumber, a.midiNumber);
        EXPECT_EQ (b.midiLow, a.midiLow);
        EXPECT_EQ (b.midiHigh, a.midiHigh);
        EXPECT_EQ (b.value2, a.value2);
    }

    // An unused MIDI type reads as "sends none" with the default range; sizes and numbers clamp.
    const auto odd = patcherFromVar (js (R"({"surface":[[0,"k",0,0,1,2,9,4,1,2,3],[1,"s",0,0,0,0,0.1,5,99999,-4,20]]})"), context);
    ASSERT_EQ (odd.surface.size(), 2u);
    EXPECT_EQ (odd.surface[0].midiType, SurfaceControl::noMidi);
    EXPECT_EQ (odd.surface[0].midiHigh, 127);
    EXPECT_EQ (odd.surface[0].size, 3.0f);
    EXPECT_EQ (odd.surface[1].size, 0.5f);
    EXPECT_EQ (odd.surface[1].midiType, 5);
    EXPECT_EQ (odd.surface[1].midiNumber, 16383);
    EXPECT_EQ (odd.surface[1].midiLow, 0);
}
