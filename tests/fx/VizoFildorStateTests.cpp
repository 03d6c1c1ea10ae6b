// Vizo Fildor's DR state reader on synthetic states, its parameter numbering and texts.

#include "fx/EffectKind.h"
#include "fx/ParamText.h"
#include "fx/vizofildor/FildorState.h"
#include "io/codecs/Inflate.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>

using namespace kelv;
using namespace kelv::fildor;

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct Writer
{
    Bytes b;
    template <typename T>
    void put (T v)
    {
        std::uint8_t raw[sizeof (T)];
        std::memcpy (raw, &v, sizeof (T));
        b.insert (b.end(), raw, raw + sizeof (T));
    }
    void zeros (size_t n) { b.insert (b.end(), n, 0); }

    /** A curve of two points in the layout of its kind and format. */
    void curve (std::int32_t kind, std::int32_t format, float value = 0.25f)
    {
        put (kind);
        put (format);
        put<std::int32_t> (2);
        for (int i = 0; i < 2; ++i)
        {
            if (format > 1)
                put (0.5), put ((double) value);
            else if (kind == 6)
                put (0.5), put (value);
            else
                put (0.5f), put (value);
            put (0.1f); // tension
            if (format > 0)
                put<std::uint8_t> (3), zeros (3);
        }
        put<std::uint32_t> (1);
        put<std::int32_t> (1);
        put<std::int32_t> (0);
        put<std::int32_t> (-1);
        put<std::int32_t> (-1);
    }
};

/** The inflated body of a state: globals with pattern `pattern`, unit u's param[m] = 10u + m, curves of format
    `format` (LFO curves of format `lfoFormat`). */
Bytes body (int version, std::int32_t pattern = 3, int format = 1, int lfoFormat = 3, bool trailing = true)
{
    Writer w;
    for (std::int32_t g : { 100, -64, 128, 4096, 8192, pattern, 256, 768 })
        w.put (g);
    w.zeros (8);
    w.put<std::int32_t> (-1); // solo
    w.put<std::int32_t> (1);  // control rate
    w.put<std::int32_t> (2);  // oversampling
    w.put<std::uint8_t> (0), w.put<std::uint8_t> (1), w.put<std::uint8_t> (0);
    w.zeros (version < 10 ? 0 : (version == 10 ? 1 : 2));
    if (version == 1)
        w.put<std::int32_t> (3), w.zeros (3);
    else
    {
        w.put<std::uint8_t> (1); // follower source
        w.zeros (4);
        if (version <= 5)
            w.put<std::int32_t> (2), w.zeros (2);
        else
            w.put<std::uint8_t> (3), w.zeros (6); // three UTF-16 units
    }
    for (int u = 0; u < 8; ++u)
    {
        for (int m = 0; m < 12; ++m)
            w.put<std::int32_t> (10 * u + m);
        w.put<std::int32_t> (2);
        w.put<std::int32_t> (u);
        w.put<std::uint8_t> (0), w.put<std::uint8_t> (1), w.put<std::uint8_t> (u % 2);
        w.curve (0, format);
        w.put<std::uint8_t> (1);
        for (int a = 0; a < 8; ++a)
        {
            w.zeros (4);
            w.put (0.5f), w.put (0.25f), w.put (0.0f);
            w.curve (6, format);
            for (int i = 1; i <= 10; ++i)
            {
                w.zeros (16);
                w.curve (i == 10 ? 0 : 6, i == 10 ? lfoFormat : format);
            }
            w.put<std::int32_t> (40000), w.put<std::int32_t> (5), w.put<std::int32_t> (128), w.put<std::int32_t> (-7);
            if (lfoFormat >= 3)
                w.put<std::uint32_t> (0x40000000u);
            w.curve (0, format), w.curve (0, format), w.curve (0, format);
        }
    }
    if (version == 12 && trailing)
        w.put<std::uint8_t> (1);
    return w.b;
}

Bytes pack (std::int32_t versionWord, const Bytes& inflated)
{
    uLongf size = compressBound ((uLong) inflated.size());
    Bytes out (4 + size);
    std::memcpy (out.data(), &versionWord, 4);
    compress2 (out.data() + 4, &size, inflated.data(), (uLong) inflated.size(), 6);
    out.resize (4 + size);
    return out;
}
} // namespace

TEST (VizoFildorState, VersionWordAndStreamRules)
{
    EXPECT_NE (parseState (pack (5 << 16, body (5))), nullptr);
    EXPECT_EQ (parseState (pack (5 << 16, body (5)))->version, 5);
    EXPECT_EQ (parseState (pack ((12 << 16) + 4, body (12))), nullptr);
    EXPECT_EQ (parseState (pack (0, body (1))), nullptr);
    EXPECT_EQ (parseState (pack (13, body (12))), nullptr);
    EXPECT_EQ (parseState (Bytes (7)), nullptr);
    auto notZlib = pack (3, body (3));
    notZlib[4] ^= 0xff;
    EXPECT_EQ (parseState (notZlib), nullptr);

    // Version 12 needs its last byte; the same bytes read as version 11.
    const auto noTail = body (12, 3, 1, 3, false);
    EXPECT_EQ (parseState (pack (12, noTail)), nullptr);
    Bytes as11 = noTail;
    EXPECT_NE (parseState (pack (11, as11)), nullptr);
    EXPECT_TRUE (parseState (pack (12, body (12)))->interpolateShaper);

    // Every version's own layout reads; one byte short of the last field does not.
    for (int version : { 1, 2, 5, 6, 9, 10, 11, 12 })
    {
        auto b = body (version);
        EXPECT_NE (parseState (pack (version, b)), nullptr) << version;
        b.pop_back();
        EXPECT_EQ (parseState (pack (version, b)), nullptr) << version;
    }
}

TEST (VizoFildorState, FieldsAndCurves)
{
    const auto s = parseState (pack (9, body (9, 0, 2, 1)));
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->global[5], 1); // 0 reads as 1
    EXPECT_EQ (parseState (pack (9, body (9, 37)))->global[5], 10);
    EXPECT_EQ (s->global[1], -64);
    EXPECT_EQ (s->controlRate, 1);
    EXPECT_EQ (s->oversampling, 2);
    EXPECT_FALSE (s->smoothXY);
    EXPECT_TRUE (s->dcFilter);
    EXPECT_EQ (s->followerSource, 1);
    EXPECT_EQ (s->units[3].param[11], 41);
    EXPECT_EQ (s->units[7].filterType, 7);
    EXPECT_TRUE (s->units[1].shaperOn);
    const auto& a = s->units[2].articulators[5];
    EXPECT_EQ (a.base, 0.5f);
    EXPECT_EQ (a.lfoSpeed, 40000);
    EXPECT_EQ (a.lfoPulse, -7);
    EXPECT_EQ (a.lfoPhase, 0u); // LFO curve of format 1: no phase word
    ASSERT_EQ (a.patterns[9].points.size(), 2u);
    EXPECT_EQ (a.patterns[9].points[1].value, 0.25f);
    EXPECT_EQ (a.patterns[9].points[1].shape, 3);
    EXPECT_EQ (a.lfoCurve.flags, 1u);
    EXPECT_EQ (a.mapFollower.loopEnd, -1);
    EXPECT_EQ (parseState (pack (9, body (9, 3, 0, 3)))->units[0].articulators[0].lfoPhase, 0x40000000u);
}

TEST (VizoFildorState, ParameterNumberingAndSlotValues)
{
    EXPECT_EQ (nativeParamFromDr (8 + 44 * 7 + 9), 47);
    EXPECT_EQ (nativeParamFromDr (8 + 3), -1);
    EXPECT_EQ (nativeParamFromDr (-1), -1);
    EXPECT_EQ (nativeParamFromDr (5), 5);
    EXPECT_EQ (nativeParamFromDr (8 + 44 * 8), -1);
    for (int i = 0; i < slotParamCount; ++i)
        EXPECT_EQ (nativeParamFromDr (drParamFromNative (i)), i);
    EXPECT_EQ (rawFromSlotValue (5, 0.5f), 6); // 1 + lround(4.5)

    const auto bytes = pack (7, body (7));
    const auto slot = slotFromDrState (bytes);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::vizoFildor));
    EXPECT_EQ (slot->state, bytes);
    EXPECT_FLOAT_EQ (slot->params[0], 100.0f / 160.0f);
    EXPECT_FLOAT_EQ (slot->params[1], 64.0f / 256.0f);
    EXPECT_FLOAT_EQ (slot->params[8 + 5 * 2 + 0], 21.0f / 256.0f);            // unit 3 cutoff = param[1]
    EXPECT_FLOAT_EQ (slot->params[8 + 5 * 2 + 3], (28.0f + 128.0f) / 256.0f); // unit 3 pan = param[8]
    EXPECT_FALSE (slotFromDrState (Bytes (20)).has_value());
}

TEST (VizoFildorState, ParameterTexts)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 0, 0.8f, "0.0 dB" }, { 0, 0.0f, "-120.0 dB" }, { 1, 1.0f, "100%" },       { 5, 0.5f, "pattern 6" },
        { 6, 0.5f, "50%" },    { 21, 0.5f, "centred" },  { 21, 0.0f, "100% left" }, { 21, 1.0f, "100% right" },
        { 8, 1.0f, "100%" },   { 12, 0.8f, "0.0 dB" },   { 48, 0.5f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatNativeParam (EffectKind::vizoFildor, (std::uint32_t) c.index, c.value, 120.0), c.text) << c.index;
    EXPECT_EQ (formatNativeParam (EffectKind::vizoFildor, 3, 0.0f, 120.0), "0.0 ms");
}

TEST (VizoFildorState, RandomTruncatedAndOversizedInputNeverCrashes)
{
    std::mt19937 random (17);
    const auto good = body (12);
    for (int round = 0; round < 300; ++round)
    {
        auto inflated = good;
        for (int k = 0; k < 6; ++k)
            inflated[random() % inflated.size()] = (std::uint8_t) random();
        inflated.resize (random() % (inflated.size() + 100));
        parseState (pack ((std::int32_t) (1 + random() % 12), inflated));
        Bytes raw ((size_t) (random() % 200));
        for (auto& x : raw)
            x = (std::uint8_t) random();
        parseState (raw);
    }
    // A stream that inflates past 16 MiB is refused.
    EXPECT_FALSE (
        inflate (pack (0, Bytes (17u << 20, 0)).data() + 4, pack (0, Bytes (17u << 20, 0)).size() - 4, false, 16777216).has_value());
    Writer w;
    w.put<std::int32_t> (2000000000); // a point count far too large
    EXPECT_EQ (parseState (pack (3, w.b)), nullptr);
}
