#include "model/PluginStateBlobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <type_traits>

using namespace kelv;

namespace
{
using Bytes = std::vector<std::uint8_t>;

template <typename T>
void put (Bytes& b, T v)
{
    std::uint64_t bits = 0;
    if constexpr (std::is_same_v<T, float>)
    {
        std::uint32_t f;
        std::memcpy (&f, &v, 4);
        bits = f;
    }
    else
    {
        bits = (std::uint64_t) v;
    }
    for (size_t i = 0; i < sizeof (T); ++i)
        b.push_back ((std::uint8_t) (bits >> (8 * i)));
}

void record (Bytes& b, std::int32_t id, const Bytes& payload)
{
    put<std::int32_t> (b, id);
    put<std::int64_t> (b, (std::int64_t) payload.size());
    b.insert (b.end(), payload.begin(), payload.end());
}

Bytes u32 (std::uint32_t v)
{
    Bytes b;
    put (b, v);
    return b;
}

Bytes wrapper (std::uint32_t version, std::uint32_t type, const std::string& name = "Synth")
{
    Bytes b;
    put (b, version);
    record (b, 50, u32 (type));
    record (b, 54, Bytes (name.begin(), name.end()));
    Bytes ports;
    put<std::int32_t> (ports, 2);
    put<std::int32_t> (ports, 3);
    put<std::int32_t> (ports, 24);
    record (b, 1, ports);
    record (b, 51, u32 (0x1234));
    Bytes cls (16, 0);
    cls[5] = 9;
    record (b, 52, cls);
    record (b, 53, { 1, 2, 3 });
    return b;
}

Bytes flagsRecord (std::uint32_t flags, std::uint32_t flags2, bool withFlags3, std::uint32_t flags3 = 0)
{
    Bytes p (9, 0);
    put (p, flags);
    put (p, flags2);
    if (withFlags3)
    {
        put<std::uint32_t> (p, 0);
        put (p, flags3);
    }
    return p;
}
} // namespace

TEST (WrapperState, Versions)
{
    ForeignPlugin out;
    out.name = "keep";
    Bytes v4 = wrapper (4, 0);
    EXPECT_FALSE (parseDrWrapperState (v4, out));
    EXPECT_EQ (out.name, "keep");
    EXPECT_FALSE (parseDrWrapperState (wrapper (13, 0), out));
    EXPECT_EQ (out.name, "keep");
    EXPECT_FALSE (parseDrWrapperState (u32 (5), out));
    EXPECT_EQ (out.name, "");
    EXPECT_EQ (out.wrapperVersion, 5u);

    ASSERT_TRUE (parseDrWrapperState (wrapper (9, 8), out));
    EXPECT_EQ (out.format, 2);
    EXPECT_EQ (out.name, "Synth");
    EXPECT_EQ (out.midiInPort, 2);
    EXPECT_EQ (out.bendRange, 24);
    EXPECT_EQ (out.uniqueId, 0x1234);
    EXPECT_TRUE (out.hasClassId);
    EXPECT_EQ (out.state, (Bytes { 1, 2, 3 }));
    ASSERT_TRUE (parseDrWrapperState (wrapper (9, 99), out));
    EXPECT_EQ (out.format, 4);
    ASSERT_TRUE (parseDrWrapperState (wrapper (9, 12), out));
    EXPECT_EQ (out.format, 3);

    Bytes noType;
    put<std::uint32_t> (noType, 9);
    record (noType, 54, { 'a' });
    EXPECT_FALSE (parseDrWrapperState (noType, out));
    EXPECT_EQ (out.name, "a");
}

TEST (WrapperState, TextAndFlags)
{
    ForeignPlugin out;
    ASSERT_TRUE (parseDrWrapperState (wrapper (8, 0, std::string ("Caf\xE9")), out));
    EXPECT_EQ (out.name, std::string ("Caf\xC3\xA9"));
    ASSERT_TRUE (parseDrWrapperState (wrapper (9, 0, std::string ("Caf\xC3\xA9")), out));
    EXPECT_EQ (out.name, std::string ("Caf\xC3\xA9"));
    // From version 9 the texts are UTF-8; a byte that is not becomes U+FFFD, since the name
    // goes on to JUCE's string functions (a lone 0xFF once overran a buffer there).
    ASSERT_TRUE (parseDrWrapperState (wrapper (9, 0, std::string ("Caf\xE9 \xFF")), out));
    EXPECT_EQ (out.name, std::string ("Caf\xEF\xBF\xBD \xEF\xBF\xBD"));

    Bytes b = wrapper (10, 0);
    record (b, 2, flagsRecord (0x2, 0x1, false));
    ASSERT_TRUE (parseDrWrapperState (b, out));
    EXPECT_TRUE (out.hasFlags);
    EXPECT_FALSE (out.hasFlags3);
    EXPECT_EQ (out.flags, 2u);

    PluginRef ref;
    DrWrapperState::applyTo (out, ref);
    EXPECT_TRUE (ref.fixedBuffers);
    EXPECT_TRUE (ref.maxSizeBuffers);
    EXPECT_FALSE (ref.notifyRender);
    EXPECT_FALSE (ref.threaded);
    EXPECT_FALSE (ref.allowIdleBypass);
    EXPECT_EQ (ref.bendRange, 24);

    PluginRef untouched;
    ForeignPlugin off = out;
    off.flags |= 1u << 22;
    DrWrapperState::applyTo (off, untouched);
    EXPECT_EQ (untouched, PluginRef {});
    EXPECT_EQ (untouched.bendRange, 12);

    ForeignPlugin old = out;
    old.wrapperVersion = 6;
    old.bendRange = 49;
    PluginRef six;
    DrWrapperState::applyTo (old, six);
    EXPECT_TRUE (six.threaded); // not read before version 7
    EXPECT_TRUE (six.allowIdleBypass);
    EXPECT_EQ (six.bendRange, 12);
}

TEST (Vst3Container, SplitAndSlotIds)
{
    Bytes comp, ctrl;
    Bytes v2 = u32 (2);
    record (v2, 3, { 1 });
    EXPECT_FALSE (splitPluginState (v2, comp, ctrl));
    EXPECT_TRUE (comp.empty());

    Bytes onlyController = u32 (1);
    record (onlyController, 2, { 5, 6 });
    EXPECT_TRUE (splitPluginState (onlyController, comp, ctrl));
    EXPECT_TRUE (comp.empty());
    EXPECT_EQ (ctrl, (Bytes { 5, 6 }));

    Bytes ids = u32 (0);
    Bytes good = u32 (2);
    put<std::int32_t> (good, 7);
    put<std::int32_t> (good, 8);
    record (ids, 4, good);
    Bytes bad = u32 (5);
    put<std::int32_t> (bad, 1);
    record (ids, 4, bad);
    EXPECT_EQ (stateIntRecord (ids), (std::vector<std::int32_t> { 7, 8 }));
    EXPECT_TRUE (stateIntRecord (u32 (2)).empty());

    EXPECT_EQ (wrapperParameterOrder ({ 7, 5, 7 }, { 5, 7, 9, 7 }), (std::vector<std::int32_t> { 1, 0, 3, 2 }));
    EXPECT_EQ (wrapperParameterOrder ({ -1, 3 }, { 3 }), (std::vector<std::int32_t> { -1, 0 }));
}

TEST (Vst2Stream, RoundTrips)
{
    Vst2State s;
    s.flags = 1;
    s.program = 3;
    s.params = { 0.25f, 0.5f };
    auto bytes = serializeVst2State (s);
    EXPECT_EQ (bytes.back(), 0); // name flag 0 ends the stream
    Vst2State back;
    ASSERT_TRUE (parseVst2State (bytes, back));
    EXPECT_EQ (back.flags, 1);
    EXPECT_EQ (back.program, 3);
    EXPECT_EQ (back.params, s.params);
    EXPECT_TRUE (back.programNames.empty());

    s.programNames = { std::string (30, 'x') };
    bytes = serializeVst2State (s);
    ASSERT_TRUE (parseVst2State (bytes, back));
    ASSERT_EQ (back.programNames.size(), 1u);
    EXPECT_EQ (back.programNames[0], std::string (24, 'x'));

    Vst2State c;
    c.chunk = { 9, 8, 7 };
    c.params = { 1.0f };
    ASSERT_TRUE (parseVst2State (serializeVst2State (c), back));
    EXPECT_EQ (back.chunk, c.chunk);
    EXPECT_TRUE (back.params.empty());

    EXPECT_FALSE (parseVst2State ({ 1, 0, 0, 0 }, back));
    EXPECT_FALSE (parseVst2State ({ 0xF7 }, back));
}

TEST (Vst2Stream, OlderLayouts)
{
    Bytes b;
    put<std::int32_t> (b, -4);
    put<std::int32_t> (b, 6); // program
    put<std::int32_t> (b, 2); // size
    b.push_back (0xAA);
    b.push_back (0xBB);
    put<std::int32_t> (b, 2); // two names
    Bytes name (25, 0);
    name[0] = 'A';
    name[1] = 0xE9;
    b.insert (b.end(), name.begin(), name.end());
    name[0] = 'B';
    b.insert (b.end(), name.begin(), name.end());
    Vst2State out;
    ASSERT_TRUE (parseVst2State (b, out));
    EXPECT_EQ (out.tag, -4);
    EXPECT_EQ (out.program, 6);
    EXPECT_EQ (out.chunk.size(), 2u);
    ASSERT_EQ (out.programNames.size(), 2u);
    EXPECT_EQ (out.programNames[0], std::string ("A\xC3\xA9"));

    Bytes tooBig;
    put<std::int32_t> (tooBig, -3);
    put<std::int32_t> (tooBig, 100);
    EXPECT_FALSE (parseVst2State (tooBig, out));

    Bytes seven;
    put<std::int32_t> (seven, -7);
    seven.push_back (0);
    put<std::int32_t> (seven, 0);
    put<std::int32_t> (seven, 0); // skipped
    put<std::int32_t> (seven, 4); // program
    put<std::int32_t> (seven, 1);
    put<float> (seven, 0.75f);
    ASSERT_TRUE (parseVst2State (seven, out));
    EXPECT_EQ (out.program, 4);
    EXPECT_EQ (out.params, (std::vector<float> { 0.75f }));
}

TEST (PluginBlobs, RandomAndTruncatedInput)
{
    // Damaged states are refused or read within their bytes: nothing a reader returns can be
    // longer than what it was given, and a refused container gives no chunks.
    std::mt19937 rng (1234);
    const Bytes seeds[] = { wrapper (9, 8), serializeVst2State (Vst2State { -9, 0, 1, {}, { 0.5f }, { "p" } }) };
    int wrapperRead = 0, vst2Read = 0, refused = 0;
    for (int round = 0; round < 3000; ++round)
    {
        Bytes b;
        if (round % 3 == 0)
        {
            b.resize (rng() % 80);
            for (auto& x : b)
                x = (std::uint8_t) rng();
        }
        else
        {
            b = seeds[round % 2];
            b.resize (rng() % (b.size() + 1));
            if (! b.empty() && round % 2 == 0)
                b[rng() % b.size()] = (std::uint8_t) rng();
        }
        if (b.size() >= 4 && round % 5 == 0)
        {
            b[0] = (std::uint8_t) (5 + rng() % 8); // a valid wrapper version
            b[1] = b[2] = b[3] = 0;
        }
        ForeignPlugin f;
        if (parseDrWrapperState (b, f))
        {
            ++wrapperRead;
            ASSERT_LE (f.name.size() + f.vendor.size() + f.file.size() + f.state.size(), b.size()) << round;
        }
        Bytes c1 { 1 }, c2 { 2 };
        if (splitPluginState (b, c1, c2))
            ASSERT_LE (c1.size() + c2.size(), b.size()) << round;
        else
            ASSERT_TRUE (c1.empty() && c2.empty()) << round;
        ASSERT_LE (stateIntRecord (b).size() * 4, b.size()) << round;
        Vst2State v;
        if (b.size() >= 4 && round % 7 == 0)
        {
            b[0] = (std::uint8_t) (0xF7 + rng() % 9);
            b[1] = b[2] = b[3] = 0xFF;
        }
        if (parseVst2State (b, v))
        {
            ++vst2Read;
            ASSERT_LE (v.chunk.size() + v.params.size() * 4 + v.programNames.size(), b.size()) << round;
        }
        else
        {
            ++refused;
        }
    }
    // The damage reaches both outcomes of the readers.
    EXPECT_GT (wrapperRead, 0);
    EXPECT_GT (vst2Read, 0);
    EXPECT_GT (refused, 0);
}

TEST (PluginBlobs, SettingsTable)
{
    const auto& defs = wrapperSettingDefs();
    ASSERT_EQ (defs.size(), 13u);
    EXPECT_EQ (defs[2].label, "Make bridged");
    EXPECT_TRUE (defs[2].recreatesPlugin);
    EXPECT_EQ (defs[12].option, &PluginRef::hostMaxBuffer);
    EXPECT_TRUE (defs[12].needsFixedBuffers);
    PluginRef ref;
    ref.*(defs[0].option) = false;
    EXPECT_FALSE (ref.notifyRender);
}
