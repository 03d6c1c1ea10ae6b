#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "fx/EffectKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kelv;

TEST (EffectKinds, NamesRoundTripAndFallBackToEq)
{
    EXPECT_STREQ (effectKindName (EffectKind::compressor), "compressor");
    EXPECT_STREQ (effectKindName (EffectKind::kilnChannel), "kilnChannel");
    EXPECT_STREQ (effectKindName (EffectKind::eq), "eq");
    EXPECT_STREQ (effectKindName (toEffectKind (200)), "eq");
    for (int k = 1; k <= lastEffectKind; ++k)
        EXPECT_EQ (toInt (*effectKindFromName (effectKindName (toEffectKind ((std::uint8_t) k)))), k);
    EXPECT_EQ (effectKindFromName ("eq"), EffectKind::eq);
    EXPECT_FALSE (effectKindFromName ("nonsense").has_value());
}

TEST (EffectDescriptors, TableOfNamesAndCounts)
{
    struct Case
    {
        int kind;
        const char* name;
        size_t count;
    };
    const Case cases[] = {
        { 0, "EQ", 5 }, { 116, "EQ", 5 }, { 255, "EQ", 5 }, { 1, "Compressor", 19 }, { 4, "Plugin", 0 },
        { 9, "Parametric EQ", 36 }, { 11, "Volume gate", 35 }, { 15, "Patcher (parallel)", 0 },
        { 19, "Rhythmic envelope", 39 }, { 20, "Auto-pan", 43 }, { 22, "Pitch correction", 42 }, { 25, "Ravizad", 0 },
        { 51, "DiraRizi", 68 }, { 63, "Tonovo", 1 }, { 65, "Rezuz ER", 116 }, { 71, "Deduv Saturator", 160 },
        { 86, "Dorazi Multiband", 156 }, { 91, "Patcher", 0 }, { 103, "X-Y Controller", 10 },
        { 104, "X-Y-Z Controller", 17 }, { 105, "Control Surface", 192 }, { 110, "Rurodi HTML Notebook", 0 },
        { 115, "Rara Channel", 11 },
    };
    for (const auto& c : cases)
    {
        const auto& d = describeNativeEffect (toEffectKind ((std::uint8_t) c.kind));
        EXPECT_STREQ (d.name, c.name) << c.kind;
        EXPECT_EQ (d.params.size(), c.count) << c.kind;
    }
}

TEST (EffectDescriptors, GeneratedListsAndDefaults)
{
    const auto& gate = describeNativeEffect (EffectKind::volumeGate);
    EXPECT_STREQ (gate.params[0].name, "Step 1");
    EXPECT_STREQ (gate.params[31].name, "Step 32");
    EXPECT_EQ (gate.params[3].defaultValue, 1.0f);
    EXPECT_EQ (gate.params[4].defaultValue, 0.0f);
    EXPECT_EQ (gate.params[8].defaultValue, 1.0f);
    EXPECT_STREQ (gate.params[33].name, "Attack");

    const auto& rhythm = describeNativeEffect (EffectKind::rhythmGain);
    EXPECT_STREQ (rhythm.params[2].name, "P1 pos");
    EXPECT_STREQ (rhythm.params[37].name, "P12 tension");
    EXPECT_STREQ (rhythm.params[38].name, "Control only");

    const auto& surface = describeNativeEffect (EffectKind::controlSurface);
    EXPECT_STREQ (surface.params[191].name, "Control 192");

    const auto& peq = describeNativeEffect (EffectKind::peq);
    EXPECT_FLOAT_EQ (peq.params[3].defaultValue, 0.4434054f);
    EXPECT_STREQ (describeNativeEffect (EffectKind::facetEq).params[106].name, "1 Spectral Tilt");
    EXPECT_STREQ (describeNativeEffect (EffectKind::tonovo).params[0].name, "Slave to host playback");

    // Rows written once for a group of numbered or named units.
    struct Row
    {
        EffectKind kind;
        size_t index;
        const char* name;
        float defaultValue;
    };
    const Row rows[] = {
        { EffectKind::peq, 24, "B7 type", 0.42857143f },           { EffectKind::peq, 35, "B7 slope", 0.0f },
        { EffectKind::pitchCorrect, 15, "A#", 1.0f },              { EffectKind::pitchCorrect, 28, "B off", 0.0f },
        { EffectKind::vizoFildor, 8, "Unit 1 cutoff", 0.5f },      { EffectKind::vizoFildor, 47, "Unit 8 volume", 0.8f },
        { EffectKind::facetEq, 36, "8 Freq", 0.9134255f },         { EffectKind::facetEq, 113, "8 Spectral Tilt", 0.0f },
        { EffectKind::ember, 120, "B6 dynamics", 0.5f },           { EffectKind::ember, 156, "Mod 4 amount", 0.5f },
        { EffectKind::prismMultiband, 117, "B6 SC high", 1.0f },   { EffectKind::geminiDoubler, 33, "V3 on", 0.0f },
        { EffectKind::geminiDoubler, 48, "V4 detune", 0.44f },     { EffectKind::xyzController, 6, "Y max", 1.0f },
        { EffectKind::xyzController, 11, "Z tension", 0.5f },
    };
    for (const auto& row : rows)
    {
        const auto& params = describeNativeEffect (row.kind).params;
        ASSERT_LT (row.index, params.size()) << row.name;
        EXPECT_STREQ (params[row.index].name, row.name);
        EXPECT_EQ (params[row.index].defaultValue, row.defaultValue) << row.name;
    }

    // The same reference every time, whichever kind is asked first.
    EXPECT_EQ (&describeNativeEffect (EffectKind::xyzController), &describeNativeEffect (EffectKind::xyzController));
}

TEST (EffectSlotRules, InitFillsDefaultsAndIds)
{
    auto a = initEffectSlot (EffectKind::delay);
    auto b = initEffectSlot (EffectKind::delay);
    EXPECT_EQ (b.id, a.id + 1);
    auto copy = a;
    EXPECT_EQ (copy.id, a.id);
    EXPECT_TRUE (a.on);
    EXPECT_EQ (a.mix, 1.0f);
    EXPECT_EQ (a.sidechain, -1);
    EXPECT_EQ (a.row, -1);
    EXPECT_FLOAT_EQ (a.params[0], 0.3f);
    EXPECT_EQ (a.params[5], 0.0f);

    const auto eq = initEffectSlot (toEffectKind (200));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (eq.params[(size_t) i], 0.5f);

    for (int kind : { 4, 15, 25, 26, 91, 110 })
    {
        const auto s = initEffectSlot (toEffectKind ((std::uint8_t) kind));
        for (float v : s.params)
            EXPECT_EQ (v, 0.0f) << kind;
    }

    const auto patcher = initEffectSlot (EffectKind::patcher);
    ASSERT_EQ (patcher.patcher.wires.size(), 1u);
    EXPECT_EQ (patcher.patcher.wires[0].from, -1);
    EXPECT_EQ (patcher.patcher.wires[0].to, -2);
    EXPECT_EQ (patcher.patcher.wires[0].gain, 1.0f);
}

TEST (EffectSlotRules, StoredParamCount)
{
    auto filter = initEffectSlot (EffectKind::peakController); // 12 entries
    EXPECT_EQ (filter.storedParamCount(), 12u);
    filter.params[40] = 0.3f;
    EXPECT_EQ (filter.storedParamCount(), 41u);
    filter.params[40] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (filter.storedParamCount(), 41u);

    auto peq = initEffectSlot (EffectKind::peq);
    EXPECT_EQ (peq.storedParamCount(), 36u);
    peq.params[36] = 0.5f;
    EXPECT_EQ (peq.storedParamCount(), 37u);

    auto plugin = initEffectSlot (EffectKind::plugin);
    plugin.params[3] = 1.0f;
    EXPECT_EQ (plugin.storedParamCount(), 0u);
    EXPECT_GE (initEffectSlot (EffectKind::diraRizi).storedParamCount(), 68u);
}

TEST (EffectSlotRules, FillMissingParamsUpgradesOldSlots)
{
    auto fresh = initEffectSlot (EffectKind::compressor);
    EXPECT_EQ (fresh.params[18], 1.0f);
    auto old = fresh;
    old.fillMissingParams (18);
    EXPECT_EQ (old.params[18], 0.0f);
    auto current = fresh;
    current.fillMissingParams (19);
    EXPECT_EQ (current.params[18], 1.0f);

    auto pan = initEffectSlot (EffectKind::autoPan);
    pan.fillMissingParams (35);
    EXPECT_EQ (pan.params[35], 0.0f);
    auto delay = initEffectSlot (EffectKind::delay);
    const auto before = delay.params;
    delay.fillMissingParams (0);
    EXPECT_EQ (delay.params, before);
}

TEST (EffectSlotRules, ShortestFloatText)
{
    EXPECT_EQ (shortestFloatText (0.5f), 0.5);
    EXPECT_EQ (shortestFloatText (0.1765f), 0.1765);
    EXPECT_EQ (shortestFloatText (0.015625f), 0.015625);
    EXPECT_EQ (shortestFloatText (1.0f / 3.0f), 0.33333334);
    // Never a value that reads back as another float.
    unsigned x = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        x = x * 1664525u + 1013904223u;
        float f;
        const std::uint32_t bits = (x & 0x3fffffffu);
        std::memcpy (&f, &bits, 4);
        EXPECT_EQ ((float) shortestFloatText (f), f);
    }
}

TEST (EffectFactory, ChorusInstanceFromState)
{
    EXPECT_EQ (chorusInstanceFromState ({ 7, 0, 0, 0 }), 7);
    EXPECT_EQ (chorusInstanceFromState ({ 7, 0, 0 }), 0);
    EXPECT_EQ (chorusInstanceFromState ({ 7, 0, 0, 0, 0 }), 0);
    EXPECT_EQ (chorusInstanceFromState ({ 0xfb, 0xff, 0xff, 0xff }), 0); // -5
    EXPECT_EQ (chorusInstanceFromState ({ 0x80, 0x84, 0x1e, 0x00 }), 1048576); // 2000000
}
