// Zivez Uziv envelopes, factory slots and state blob.

#include "ClassicFxChecks.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic5/GozoBeatState.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kelv;
using namespace kelv::gozobeat;

namespace
{
using EP = EditPoint;

Slot slotOf (std::vector<EditPoint> points)
{
    Slot s;
    s.setPoints (points);
    return s;
}

/** Shape of a single segment from 0 to 1 ending in a point of the type and tension. */
double shapeAt (std::uint8_t type, float tension, double a)
{
    PointList points { { 0.0, 0.0f, 0.0f, 0 }, { 4.0, 1.0f, tension, type } };
    prepareCurves (points);
    return segmentShape (points[1], a);
}

void putU32 (Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

/** A payload with the given version word whose slots all hold the same record. */
Bytes payloadWith (std::uint32_t word, int headerValues, int optionBytes, std::int32_t tag = 3, std::int32_t format = 1,
                   std::uint32_t count = 2, const char* firstName = "")
{
    Bytes b;
    putU32 (b, word);
    for (int i = 0; i < headerValues; ++i)
        putU32 (b, (std::uint32_t) (i == 0 ? 7 : 100 + i));
    for (int i = 0; i < optionBytes; ++i)
        b.push_back (0);
    for (int s = 0; s < slotCount; ++s)
    {
        const std::string name = s == 4 ? firstName : "";
        b.push_back ((std::uint8_t) name.size());
        b.insert (b.end(), name.begin(), name.end());
        for (int k = 0; k < 3; ++k)
            putU32 (b, 1);
        b.push_back (0);
        b.push_back (0);
        b.push_back (0);
        putU32 (b, (std::uint32_t) tag);
        putU32 (b, (std::uint32_t) format);
        putU32 (b, count);
        for (std::uint32_t k = 0; k < std::min<std::uint32_t> (count, 2); ++k)
        {
            const float dx = k == 0 ? 0.0f : 4.0f, v = 0.5f, t = 0.0f;
            for (float f : { dx, v, t })
            {
                std::uint32_t bits;
                std::memcpy (&bits, &f, 4);
                putU32 (b, bits);
            }
            if (format == 1)
                putU32 (b, 2);
        }
        for (int k = 0; k < 5; ++k)
            putU32 (b, k == 0 ? 0u : 0xffffffffu);
    }
    return b;
}
} // namespace

TEST (GozoBeatEnvelope, NeutralOnlyWhenEveryValueIsExactlyOne)
{
    struct Case
    {
        std::vector<EditPoint> points;
        bool neutral;
    } cases[] = {
        { { { 0, 1.0f, 0, holdPoint }, { 4, 1.0f, 0, holdPoint } }, true },
        { { { 0, 1.0f, 0, holdPoint }, { 4, 0.999f, 0, holdPoint } }, false },
        { { { 0, 0.5f, 0, holdPoint }, { 4, 0.5f, 0, holdPoint } }, false },
        { {}, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slotOf (c.points).neutral, c.neutral);
}

TEST (GozoBeatEnvelope, HoldPointsStepAtTheirPosition)
{
    const auto s = slotOf ({ { 0, 1.0f, 0, holdPoint }, { 0.5, 0.9375f, 0, holdPoint }, { 4, 0.9375f, 0, holdPoint } });
    for (double x : { 0.0, 0.1, 0.49 })
        EXPECT_FLOAT_EQ (valueAt (s, x), 1.0f) << x;
    for (double x : { 0.5, 0.51, 2.0, 3.9 })
        EXPECT_FLOAT_EQ (valueAt (s, x), 0.9375f) << x;
    EXPECT_FLOAT_EQ (valueAt (s, -1.0), valueAt (s, 0.0));
    EXPECT_TRUE (renderSlot (s, 0).empty());
    const auto drawn = renderSlot (s, 8);
    ASSERT_EQ (drawn.size(), 8u);
    EXPECT_FLOAT_EQ (drawn[0], 1.0f);
    EXPECT_FLOAT_EQ (drawn[1], 0.9375f); // at 0.5 beat
}

TEST (GozoBeatEnvelope, CurveShapesOfTheTypes)
{
    for (double a : { 0.1, 0.37, 0.5, 0.8 })
    {
        EXPECT_DOUBLE_EQ (shapeAt (singleCurve, 0.0f, a), a);
        EXPECT_NEAR (shapeAt (singleCurve, -1.0f, a), (std::pow (1000001.0, a) - 1.0) / 1e6, 1e-6);
        EXPECT_NEAR (shapeAt (smooth, 0.7f, a), a, 0.0);
        EXPECT_EQ (shapeAt (holdPoint, 0.0f, a), 0.0);
        EXPECT_EQ (shapeAt (13, 0.0f, a), 0.0);
    }
    // Stairs: 1001 steps at tension 0, a single step in the middle at +1.
    EXPECT_NEAR (shapeAt (stairs, 0.0f, 0.5), 500.0 / 1001.0, 1e-6); // 500.5 rounds to even
    EXPECT_NEAR (shapeAt (stairs, 0.0f, 1.0 / 1002.0 + 1e-9), 1.0 / 1001.0, 1e-6);
    EXPECT_EQ (shapeAt (stairs, 1.0f, 0.49), 0.0);
    EXPECT_EQ (shapeAt (stairs, 1.0f, 0.51), 1.0);

    // Every continuous type starts at 0 and ends at 1, for either sign of tension.
    for (std::uint8_t type : { singleCurve, doubleCurve, smoothStairs, wave, singleCurve2, doubleCurve2, halfSine, singleCurve3, doubleCurve3 })
        for (float t : { -0.8f, -0.3f, 0.3f, 0.8f })
        {
            if (type == wave && t < 0.0f)
                continue; // the sine form of a wave starts at its trough
            EXPECT_NEAR (shapeAt (type, t, 0.0), 0.0, 1e-4) << pointTypeLabel (type) << " " << t;
            EXPECT_NEAR (shapeAt (type, t, 1.0 - 1e-9), 1.0, 1e-4) << pointTypeLabel (type) << " " << t;
        }
}

TEST (GozoBeatEnvelope, SetPointsClampsToTheBar)
{
    const auto s = slotOf ({ { 1.0, 0.2f, 0, 0 }, { 2.0, 0.4f, 0, 0 }, { 5.0, 0.6f, 0, 0 }, { 6.0, 2.0f, 3.0f, 0 } });
    const auto e = editPoints (s);
    ASSERT_EQ (e.size(), 4u);
    EXPECT_EQ (e[0].x, 0.0);
    EXPECT_EQ (e[1].x, 2.0);
    EXPECT_EQ (e[2].x, 4.0);
    EXPECT_EQ (e[3].x, 4.0); // two points at 4 make a zero-length jump
    EXPECT_EQ (e[3].value, 1.0f);
    EXPECT_EQ (e[3].tension, 1.0f);
    double sum = 0.0;
    for (const auto& p : s.points)
        sum += p.dx;
    EXPECT_EQ (sum, 4.0);
}

TEST (GozoBeatEnvelope, EditingOperations)
{
    std::vector<EditPoint> pts { { 0, 1, 0, 0 }, { 1, 0.5f, 0, 0 }, { 4, 1, 0, 0 } };
    struct InsertCase
    {
        double x;
        int index;
    } inserts[] = { { 1.0, 2 }, { 9.0, 2 }, { -2.0, 1 } };
    for (const auto& c : inserts)
    {
        auto copy = pts;
        EXPECT_EQ (insertPoint (copy, c.x, 2.0f, 0, 0.0f), c.index) << c.x;
        EXPECT_EQ (copy[(size_t) c.index].value, 1.0f);
        EXPECT_EQ (copy.back().x, 4.0);
    }
    std::vector<EditPoint> empty;
    EXPECT_EQ (insertPoint (empty, 1.0, 0.5f, 0, 0.0f), 0);
    EXPECT_EQ (insertPoint (empty, 1.0, 0.5f, 0, 0.0f), 1);

    auto copy = pts;
    EXPECT_FALSE (removePoint (copy, 0));
    EXPECT_FALSE (removePoint (copy, 2));
    EXPECT_TRUE (removePoint (copy, 1));
    EXPECT_FALSE (removePoint (copy, 1)); // two points stay

    copy = pts;
    movePoint (copy, 1, 7.0, -1.0f);
    EXPECT_EQ (copy[1].x, 4.0);
    EXPECT_EQ (copy[1].value, 0.0f);
    movePoint (copy, 0, 2.0, 0.5f);
    EXPECT_EQ (copy[0].x, 0.0);
    EXPECT_EQ (copy[0].value, 0.5f);
    movePoint (copy, 9, 2.0, 0.5f); // ignored
    EXPECT_EQ (gridStep (1), 1.0 / 16.0);
    EXPECT_EQ (gridStep (6), 1.0 / 3.0);
    EXPECT_EQ (gridStep (7), 0.0);
}

TEST (GozoBeatFactory, NamedSlotsAndTheirShapes)
{
    State s;
    factoryState (s);
    int named = 0;
    for (const auto& slot : s.slots)
        named += slot.name.empty() ? 0 : 1;
    EXPECT_EQ (named, 55);
    EXPECT_EQ (s.slots[1].name, "Repeat 1/2 beat");
    EXPECT_EQ (s.slots[25].name, "Half speed last beat");
    EXPECT_TRUE (s.slots[26].name.empty());
    EXPECT_EQ (s.slots[36 + 30].name, "Stutter gate 1/16");
    EXPECT_TRUE (s.slots[0].neutral);
    EXPECT_TRUE (s.slots[36].neutral);

    const auto halfSpeed = editPoints (s.slots[7]);
    ASSERT_EQ (halfSpeed.size(), 2u);
    EXPECT_NEAR (valueAt (s.slots[7], 2.0), 0.875f, 1e-6);

    const auto dotted = editPoints (s.slots[36 + 8]);
    ASSERT_GE (dotted.size(), 2u);
    EXPECT_EQ (dotted[dotted.size() - 2].x, 4.0);
    EXPECT_EQ (dotted[dotted.size() - 2].value, 0.0f);
    EXPECT_EQ (dotted.back().value, 1.0f);
    EXPECT_EQ (valueAt (s.slots[36 + 8], 3.8), 1.0f); // the last quarter beat is open

    const auto offBeat = editPoints (s.slots[36 + 6]);
    EXPECT_EQ (offBeat[0].value, 0.0f);
    EXPECT_EQ (valueAt (s.slots[36 + 6], 0.25), 0.0f);
    EXPECT_EQ (valueAt (s.slots[36 + 6], 0.75), 1.0f);

    const auto names = namesFromState ({}, false);
    ASSERT_EQ (names.size(), 36u);
    EXPECT_EQ (names[0], "");
    EXPECT_EQ (names[1], "Repeat 1/2 beat");
    EXPECT_EQ (namesFromState ({}, true)[1], "Gate 1 beat");
    EXPECT_TRUE (namesFromState ({ 1, 2, 3 }, true).empty());
}

TEST (GozoBeatState, WriteThenParseKeepsEveryValue)
{
    State s;
    factoryState (s);
    s.slots[3].returnToFirst = true;
    s.slots[5].linkVolume = true;
    s.slots[40].hold = 2;
    s.slots[40].setPoints ({ { 0, 0.3f, 0, 0 }, { 1.3, 0.7f, -0.35f, doubleCurve3 }, { 4, 0.1f, 0.9f, wave } });
    s.options[4] = 1;
    s.header[8] = 12345;
    const auto parsed = parseState (writeState (s));
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->version, 8);
    EXPECT_EQ (parsed->header, s.header);
    EXPECT_EQ (parsed->options, s.options);
    for (size_t i = 0; i < s.slots.size(); ++i)
    {
        const auto& a = s.slots[i];
        const auto& b = parsed->slots[i];
        EXPECT_EQ (a.name, b.name);
        EXPECT_EQ (a.trigSync, b.trigSync);
        EXPECT_EQ (a.hold, b.hold);
        EXPECT_EQ (a.linkVolume, b.linkVolume);
        EXPECT_EQ (a.returnToFirst, b.returnToFirst);
        EXPECT_EQ (a.neutral, b.neutral);
        ASSERT_EQ (a.points.size(), b.points.size()) << i;
        for (size_t k = 0; k < a.points.size(); ++k)
        {
            EXPECT_EQ (a.points[k].dx, b.points[k].dx);
            EXPECT_EQ (a.points[k].value, b.points[k].value);
            EXPECT_EQ (a.points[k].tension, b.points[k].tension);
            EXPECT_EQ (a.points[k].type, b.points[k].type);
        }
    }
}

TEST (GozoBeatState, VersionsAndRecordRules)
{
    // Version 1: eight header values, seven option bytes; the ninth value and options 7, 8 keep their defaults.
    auto v1 = parseState (payloadWith (1, 8, 7));
    ASSERT_TRUE (v1.has_value());
    EXPECT_EQ (v1->header[0], 7);
    EXPECT_EQ (v1->header[8], 65536);
    EXPECT_EQ (v1->options[7], 1);
    EXPECT_EQ (v1->options[8], 1);
    EXPECT_EQ (v1->slots[0].points.size(), 2u);
    EXPECT_EQ (v1->slots[0].points[0].type, holdPoint);

    auto v8 = parseState (payloadWith (0x80003, 9, 9));
    ASSERT_TRUE (v8.has_value());
    EXPECT_EQ (v8->header[8], 108);
    EXPECT_EQ (v8->version, 8);

    // "Slot N" names are the old default labels up to version 3.
    EXPECT_EQ (parseState (payloadWith (3, 9, 8, 3, 1, 2, "Slot 5"))->slots[4].name, "");
    EXPECT_EQ (parseState (payloadWith (0x80003, 9, 9, 3, 1, 2, "Slot 5"))->slots[4].name, "Slot 5");

    struct Bad
    {
        Bytes payload;
        const char* why;
    } bad[] = {
        { payloadWith (0x80003, 9, 9, 2), "tag 2" },
        { payloadWith (0x80003, 9, 9, 3, 4), "point format 4" },
        { payloadWith (0x80003, 9, 9, 3, 1, 100001), "100001 points" },
        { payloadWith (0x90004, 9, 9), "version word too new" },
        { Bytes (7, 0), "short" },
    };
    for (const auto& b : bad)
        EXPECT_FALSE (parseState (b.payload).has_value()) << b.why;

    // Names of 254 and 255 bytes take one and five length bytes.
    for (size_t length : { 254u, 255u })
    {
        State s;
        initState (s);
        s.slots[0].name = std::string (length, 'n');
        const auto bytes = writeState (s);
        EXPECT_EQ (bytes[4 + 36 + 9], length == 254 ? 254 : 255);
        EXPECT_EQ (parseState (bytes)->slots[0].name.size(), length);
    }
}

TEST (GozoBeatState, BlobHeaderAndTicks)
{
    State s;
    factoryState (s);
    const auto payload = writeState (s);

    const auto blob = makeStateBlob (payload, 480);
    EXPECT_EQ (std::memcmp (blob.data(), "KVZU", 4), 0);
    EXPECT_EQ (blob[4], 1);
    EXPECT_EQ (stateFromBlob (blob).ticksPerBeat, 480);
    EXPECT_EQ (stateFromBlob (makeStateBlob (payload, -5)).ticksPerBeat, 96);

    // A bare header is valid but its empty payload does not parse.
    const auto bare = makeStateBlob ({}, 480);
    EXPECT_TRUE (readStateBlob (bare).ok);
    EXPECT_EQ (stateFromBlob (bare).ticksPerBeat, 96);

    auto changed = blob;
    for (int v : { 0, -1 })
    {
        setStateValue (changed, v);
        EXPECT_EQ (changed, blob);
    }
    setStateValue (changed, 960);
    EXPECT_EQ (readStateBlob (changed).ticksPerBeat, 960);
    Bytes noMagic (20, 0);
    setStateValue (noMagic, 960);
    EXPECT_EQ (noMagic, Bytes (20, 0));

    EXPECT_EQ (readStateBlob (blobFromState (changed, s)).ticksPerBeat, 960);
    EXPECT_EQ (readStateBlob (blobFromState ({}, s)).ticksPerBeat, 96);

    EXPECT_EQ (initEffectSlot (EffectKind::gozoBeat).state, defaultStateBlob());
    EXPECT_EQ (stateFromBlob (defaultStateBlob()).state.slots[1].name, "Repeat 1/2 beat");
}

TEST (GozoBeatState, DrStateBecomesASlot)
{
    State s;
    factoryState (s);
    s.header = { 35, 17, 128, 0, 10000, 2500, -256, 1, 65536 };
    const auto dr = writeState (s);
    const auto slot = nativeSlotFromDrState ("Zivez Uziv", dr, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::gozoBeat);
    const float expected[] = { 1.0f, 17.0f / 35.0f, 0.5f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (slot->params[(size_t) i], expected[i]) << i;
        EXPECT_EQ (paramValue ((unsigned) i, slot->params[(size_t) i]), i == 7 ? 1 : s.header[(size_t) i]) << i;
    }
    EXPECT_EQ (slot->state, makeStateBlob (dr, 96));
    EXPECT_FALSE (slotFromDrState ({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 96).has_value());
}

TEST (GozoBeatState, ParamValuesAndTexts)
{
    EXPECT_EQ (paramValue (0, 1.0f), 35);
    EXPECT_EQ (paramValue (0, 0.5f), 18);
    EXPECT_EQ (paramValue (6, 0.0f), -256);
    EXPECT_EQ (paramValue (9, 1.0f), 0);
    EXPECT_EQ (paramFromValue (6, 0), 0.5f);
    EXPECT_EQ (paramFromValue (2, -3), 0.0f);
    EXPECT_EQ (paramFromValue (2, 999), 1.0f);
    EXPECT_EQ (paramFromValue (8, 1), 0.0f);
    fxtest::expectTexts ({
        { EffectKind::gozoBeat, 0, 1.0f, "slot 36" },
        { EffectKind::gozoBeat, 1, 0.0f, "slot 1" },
        { EffectKind::gozoBeat, 2, 0.5f, "50%" },
        { EffectKind::gozoBeat, 4, 1.0f, "500.0 ms" },
        { EffectKind::gozoBeat, 5, 1.0f, "1000.0 ms" },
        { EffectKind::gozoBeat, 6, 0.0f, "-100%" },
        { EffectKind::gozoBeat, 7, 1.0f, "on" },
        { EffectKind::gozoBeat, 7, 0.0f, "off" },
        { EffectKind::gozoBeat, 9, 1.0f, "off" },
    });
}

TEST (GozoBeatState, RandomTruncatedAndOversizedBytesNeverCrash)
{
    State s;
    factoryState (s);
    const auto good = writeState (s);
    unsigned seed = 45;
    for (int round = 0; round < 200; ++round)
    {
        auto bytes = fxtest::randomBytes ((size_t) (seed % 3000), seed);
        if (round % 3 == 0 && bytes.size() >= 4)
            bytes[0] = 3, bytes[1] = bytes[2] = bytes[3] = 0; // a plausible version word
        (void) parseState (bytes);
        const auto blob = makeStateBlob (bytes, (int) seed);
        (void) stateFromBlob (blob);
        (void) namesFromState (blob, round & 1);
        (void) slotFromDrState (bytes, 96);
    }
    for (size_t cut = 0; cut < good.size(); cut += 7)
    {
        const Bytes part (good.begin(), good.begin() + (std::ptrdiff_t) cut);
        EXPECT_FALSE (parseState (part).has_value()) << cut;
        EXPECT_EQ (stateFromBlob (makeStateBlob (part, 96)).state.slots[1].name, "Repeat 1/2 beat");
    }
    // Flipped bytes inside a good payload, and a huge claimed name length.
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = good;
        seed = seed * 1664525u + 1013904223u;
        bytes[(seed >> 8) % bytes.size()] = (std::uint8_t) (seed >> 24);
        if (const auto parsed = parseState (bytes))
            for (const auto& slot : parsed->slots)
            {
                ASSERT_FALSE (slot.points.empty());
                for (const auto& p : slot.points)
                    ASSERT_TRUE (p.value >= 0.0f && p.value <= 1.0f);
            }
    }
    auto huge = good;
    huge[4 + 36 + 9] = 255;
    huge.insert (huge.begin() + 4 + 36 + 9 + 1, { 0xff, 0xff, 0xff, 0xff });
    EXPECT_FALSE (parseState (huge).has_value());
}
