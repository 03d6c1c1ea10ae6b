#include "instruments/ControllerInstrument.h"
#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"
#include "instruments/nfx/NoteEffectState.h"
#include "model/ChannelDef.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv::nfx
{
namespace
{
std::vector<std::uint8_t> blob (const char* magic, std::uint32_t kind, std::int32_t port, std::uint32_t tag, std::vector<std::uint8_t> payload = {})
{
    std::vector<std::uint8_t> b (magic, magic + 4);
    for (std::uint32_t v : { kind, (std::uint32_t) port, tag })
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) (v >> (8 * i)));
    b.insert (b.end(), payload.begin(), payload.end());
    return b;
}

const std::string bom = "\xEF\xBB\xBF";

TEST (NoteEffectState, BlobsDecodeOnlyWhenWhole)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        bool decodes;
        int kind, port;
    };
    auto fifteen = blob ("KWFX", 4, 0, 0);
    fifteen.pop_back();
    const Case cases[] = {
        { blob ("KWFX", 4, 0, 0), true, 4, 0 },
        { blob ("KWFX", 6, -5, 0, { 1, 2 }), true, 6, 0 },
        { blob ("KWFX", 0, 300, 0), true, 0, 255 },
        { blob ("KWFX", 7, 0, 0), false, 0, 0 },
        { blob ("kwfx", 1, 0, 0), false, 0, 0 },
        { blob ("XFWK", 1, 0, 0), false, 0, 0 },
        { fifteen, false, 0, 0 },
        { {}, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto s = decodeState (c.bytes);
        ASSERT_EQ (s.has_value(), c.decodes) << c.bytes.size();
        if (! s)
            continue;
        EXPECT_EQ ((int) s->kind, c.kind);
        EXPECT_EQ (s->port, c.port);
    }
    EXPECT_TRUE (decodeState (blob ("KWFX", 4, 0, 0))->payload.empty());

    const auto valid = blob ("KWFX", 3, 17, 0xdeadbeef, { 9, 8, 7 });
    EXPECT_EQ (encodeState (*decodeState (valid)), valid);
    State wide { keyMapper, 300, {}, 0 };
    EXPECT_EQ (decodeState (encodeState (wide))->port, 255);
}

TEST (NoteEffectState, RandomBytesNeverBreakTheReaders)
{
    std::mt19937 rng (7);
    for (int i = 0; i < 3000; ++i)
    {
        std::vector<std::uint8_t> bytes (rng() % 200);
        for (auto& b : bytes)
            b = (std::uint8_t) rng();
        if (i % 2 == 0 && bytes.size() >= 16)
            std::copy_n ("KWFX", 4, bytes.begin());
        (void) decodeState (bytes);
        (void) decodeKeyMapper (bytes);
        (void) decodeColorMapper (bytes);
        (void) decodeLevelScaler (bytes);
        (void) decodeScriptPayload (bytes);
        const std::string text (bytes.begin(), bytes.end());
        (void) scriptSource (text);
        (void) scriptParameters (text);
    }
    // Truncations of every valid payload.
    for (auto kind : { keyMapper, colorMapper, levelScaler, scriptKind })
    {
        const auto full = defaultPayload (kind);
        for (size_t n = 0; n < full.size(); ++n)
        {
            const std::vector<std::uint8_t> cut (full.begin(), full.begin() + (std::ptrdiff_t) n);
            (void) decodeKeyMapper (cut);
            (void) decodeColorMapper (cut);
            (void) decodeLevelScaler (cut);
        }
    }
}

TEST (NoteEffectState, ChannelsKindsAndOutputs)
{
    ChannelDef ch;
    initChannel (ch, levelScaler);
    EXPECT_EQ (ch.instrument, 46);
    EXPECT_EQ (ch.name, "NFX Level Scaler");
    EXPECT_EQ (channelKind (ch), levelScaler);
    EXPECT_EQ (decodeLevelScaler (decodeState (ch.pluginState)->payload)->properties[2].center, 4096);

    initChannel (ch, (Kind) 9);
    EXPECT_EQ (ch.name, "NFX");
    EXPECT_FALSE (channelKind (ch).has_value()); // kind 9 does not survive decoding

    initChannel (ch, colorMapper);
    ch.pluginState.resize (10);
    EXPECT_FALSE (channelKind (ch).has_value());
    initChannel (ch, colorMapper);
    ch.instrument = 7;
    EXPECT_FALSE (channelKind (ch).has_value());

    EXPECT_EQ (outputName (keyboardSplitter, 0), "Zone 1");
    EXPECT_EQ (outputName (scriptKind, 15), "Voice output 16");
    EXPECT_EQ (outputName (keyMapper, 5), "Voice output");
    EXPECT_EQ (outputName (colorMapper, 2), "Voice 3");
    EXPECT_EQ (outputCount (scriptKind), 16);
    EXPECT_EQ (shownOutputCount (scriptKind), 1);
    EXPECT_EQ (shownOutputCount (keyboardSplitter), 4);
    EXPECT_EQ (outputCount ((Kind) 9), 1);
    EXPECT_STREQ (kindName (sequencer), "NFX Sequencer");
}

TEST (NoteEffectState, ScriptPayloadAndPresetText)
{
    EXPECT_EQ (defaultScriptPreset().size(), 41u);
    auto payload = defaultPayload (scriptKind);
    EXPECT_EQ (decodeScriptPayload (payload), defaultScriptPreset());
    payload[0] -= 1;
    EXPECT_FALSE (decodeScriptPayload (payload).has_value());

    const auto text = bom + "Source=outside\r\n[Script]\r\nSource=one<linebreak>two\r\n";
    EXPECT_EQ (scriptSource (text), "one\ntwo");
    EXPECT_EQ (scriptSource (bom + "Source=outside\r\n"), "");

    std::string empty;
    setScriptSource (empty, "a\r\nb");
    EXPECT_EQ (empty, bom + "[Script]\r\nSource=a<linebreak>b\r\n");

    std::string kept = "[Other]\nx=1\n[Script]\r\nSource=old\r\ntail";
    setScriptSource (kept, "new");
    EXPECT_EQ (kept, "[Other]\nx=1\n[Script]\r\nSource=new\r\ntail");

    std::string withSurface = bom + "[Script]\r\nSource=x\r\n[Parameters]\r\nA=1\r\nB=2\r\n[Surface]\r\nS=3";
    EXPECT_EQ (scriptParameters (withSurface), (std::vector<std::pair<std::string, std::string>> { { "A", "1" }, { "B", "2" } }));
    setScriptParameters (withSurface, {});
    EXPECT_EQ (withSurface, bom + "[Script]\r\nSource=x\r\n[Parameters]\r\n[Surface]\r\nS=3\r\n");
    EXPECT_TRUE (findSurfaceSection (withSurface).has_value());

    std::string noSurface = "[Script]\nSource=x";
    setScriptParameters (noSurface, { { "Gain", "0.5" } });
    EXPECT_EQ (noSurface, "[Script]\nSource=x\r\n[Parameters]\r\nGain=0.5\r\n");
    EXPECT_EQ (scriptParameters (noSurface).front().second, "0.5");
    EXPECT_FALSE (findSurfaceSection ("[Surface]\r\n").has_value());
}

TEST (NoteEffectSettings, CodecsRoundTripAndClamp)
{
    auto k = defaultKeyMapper();
    k.baseKey = 2;
    k.offset = -3;
    k.multimode = 4;
    k.slide = 96;
    k.rows[4] = { 4, 7, -11 };
    k.rows[5] = {};
    k.tail = { 1, 2, 3 };
    const auto back = decodeKeyMapper (encodeKeyMapper (k));
    ASSERT_TRUE (back);
    EXPECT_EQ (back->rows, k.rows);
    EXPECT_EQ (back->tail, k.tail);
    EXPECT_EQ (back->slide, 96);
    auto bad = encodeKeyMapper (k);
    bad[0] = 17;
    EXPECT_FALSE (decodeKeyMapper (bad));

    auto colours = encodeColorMapper (defaultColorMapper());
    colours[4 + 3 * 4] = 20;                  // output of colour 3
    colours[4 + 4 * 4] = 0xff, colours[4 + 4 * 4 + 1] = 0xff, colours[4 + 4 * 4 + 2] = 0xff, colours[4 + 4 * 4 + 3] = 0xff; // -1
    const auto c = decodeColorMapper (colours);
    EXPECT_EQ (c->voice[3], 15);
    EXPECT_EQ (c->voice[4], 0);
    colours.resize (131);
    EXPECT_FALSE (decodeColorMapper (colours));

    auto l = defaultLevelScaler();
    l.selected = 3;
    l.properties[1].multiply = -5000;
    l.properties[5].mode = 2;
    const auto lb = decodeLevelScaler (encodeLevelScaler (l));
    EXPECT_EQ (lb->selected, 3);
    EXPECT_EQ (lb->properties[1].multiply, -5000);
    EXPECT_EQ (lb->properties[5].mode, 2);
    auto cut = encodeLevelScaler (l);
    cut.resize (cut.size() - 1);
    EXPECT_FALSE (decodeLevelScaler (cut));
    EXPECT_EQ (decodeLevelScaler ({ 2, 0, 0, 0 })->properties[3].center, 4096); // a later format: defaults
}

TEST (NoteEffectSettings, LevelCurve)
{
    auto s = defaultLevelScaler();
    EXPECT_DOUBLE_EQ (levelScale (s, 0, 0.37, 0.0, 1.0, 0.9), 0.37);
    s.properties[0].multiply = 6144;
    EXPECT_NEAR (levelScale (s, 0, 0.8, 0.0, 1.0, 0.0), 0.6, 1e-9);
    s.properties[0].offset = 8192;
    EXPECT_DOUBLE_EQ (levelScale (s, 0, 0.8, 0.0, 1.0, 0.0), 1.0);
    EXPECT_DOUBLE_EQ (levelScale (s, 0, 0.8, 1.0, 1.0, 0.0), 0.8); // empty range
    s = {};
    s.properties[3].humanize = 16384;
    s.properties[3].mode = 1;
    EXPECT_NEAR (levelScale (s, 3, 0.0, -1.0, 1.0, 0.0), -1.0, 1e-9);
    EXPECT_NEAR (levelScale (s, 3, 0.0, -1.0, 1.0, 1.0), 1.0, 1e-9);
    s.properties[3].mode = 2;
    EXPECT_NEAR (levelScale (s, 3, 0.0, -1.0, 1.0, 0.0), 0.0, 1e-9);
    s = {};
    s.properties[0].tension = 8192;
    EXPECT_GT (levelScale (s, 0, 0.25, 0.0, 1.0, 0.0), 0.25); // positive tension rises fast
}

TEST (NfxInstrument, ConfigureCreatesThenUpdatesOnlyOnChange)
{
    NfxInstrument n;
    n.prepare (48000.0);
    ChannelDef ch;
    initChannel (ch, colorMapper);
    n.configure (ch, 120.0);
    ASSERT_NE (n.noteProcessor(), nullptr);
    EXPECT_EQ (n.noteProcessor()->kind(), colorMapper);
    EXPECT_EQ (n.noteProcessor()->getSampleRate(), 48000.0);
    auto* first = n.noteProcessor();

    initChannel (ch, keyMapper); // another kind: nothing happens
    n.configure (ch, 120.0);
    EXPECT_EQ (n.noteProcessor(), first);
    EXPECT_EQ (n.noteProcessor()->kind(), colorMapper);

    ch.pluginState.resize (5); // undecodable: nothing happens
    n.configure (ch, 120.0);
    EXPECT_EQ (n.noteProcessor(), first);

    // A changed payload reaches the running processor from its next block; the voice it
    // holds keeps the output it started on.
    const auto outputOf = [&] (int colour, int type)
    {
        VoiceEvent e;
        e.type = (std::uint8_t) type;
        e.colour = colour;
        e.voiceId = 60 + 128 * colour;
        EventBuffer out;
        n.noteProcessor()->process (&e, 1, 64, {}, out);
        return out.count == 1 ? out.events[0].output : -1;
    };
    EXPECT_EQ (outputOf (2, typeStart), 2);
    auto moved = defaultColorMapper();
    moved.voice[2] = 9;
    ch.pluginState = encodeState ({ colorMapper, 0, encodeColorMapper (moved), 7 });
    n.configure (ch, 120.0);
    EXPECT_EQ (n.noteProcessor(), first);
    EXPECT_EQ (outputOf (2, typeRelease), 2);
    EXPECT_EQ (outputOf (2, typeStart), 9);
}
} // namespace
} // namespace kelv::nfx
