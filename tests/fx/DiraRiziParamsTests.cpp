// DiraRizi's parameter table, texts and the reader of the DO Rodive state.

#include "ClassicFxChecks.h"

#include "fx/EffectDescriptors.h"
#include "fx/dirarizi/DiraRiziParams.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
std::vector<std::uint8_t> drState (std::uint32_t version, size_t size, std::int32_t firstValue = 0)
{
    std::vector<std::uint8_t> b (size, 0);
    std::memcpy (b.data(), &version, 4);
    if (size >= 17)
        std::memcpy (b.data() + 13, &firstValue, 4);
    return b;
}
} // namespace

TEST (DiraRiziParams, DefaultsAndTexts)
{
    const auto defaults = defaultDiraRiziParams().toNormalized();
    const auto& d = describeNativeEffect (EffectKind::diraRizi);
    ASSERT_EQ (d.params.size(), 68u);
    for (size_t i = 0; i < 53; ++i)
        EXPECT_NEAR (d.params[i].defaultValue, defaults[i], 1e-6) << i;

    const auto text = [&] (int i) { return formatNativeParam (EffectKind::diraRizi, (std::uint32_t) i, d.params[(size_t) i].defaultValue, 120.0); };
    EXPECT_NEAR (diraRiziParamValue (0, 746), 0.04, 0.01);
    const std::pair<int, const char*> atDefaults[] = {
        { 0, "0.0 dB" }, { 1, "15000 Hz" }, { 4, "7.00 s" }, { 5, "0.0 ms" }, { 6, "3.98 / 16" }, { 9, "20 m" }, { 13, "normal" },
        { 28, "env \xE2\x86\x92 wet" }, { 39, "feedback" }, { 34, "5971 Hz" }, { 36, "2.00" }, { 55, "2.50 s" }, { 67, "4.0 kHz" },
    };
    for (auto [index, expected] : atDefaults)
        EXPECT_EQ (text (index), expected) << index;
    expectTexts ({
        { EffectKind::diraRizi, 54, 0.25f, "Vintage" }, { EffectKind::diraRizi, 54, 0.75f, "Plate" },
        { EffectKind::diraRizi, 53, 0.5f, "Space" },    { EffectKind::diraRizi, 53, 0.49999f, "DiraRizi" },
        { EffectKind::diraRizi, 65, 1.0f, "2000 Hz" },  { EffectKind::diraRizi, 49, 0.5f, "on" },
        { EffectKind::diraRizi, 68, 0.5f, "" },
    });
}

TEST (DiraRiziParams, DrStateVersionsAndSizes)
{
    EXPECT_FALSE (diraRiziSlotFromDrState (drState (8, 168)));
    const auto v8 = diraRiziSlotFromDrState (drState (8, 169, 1500));
    ASSERT_TRUE (v8);
    EXPECT_EQ (v8->kind, (std::uint8_t) EffectKind::diraRizi);
    EXPECT_EQ (v8->params[0], 1.0f);
    EXPECT_EQ (v8->params[41], 1.0f) << "24 semitones";
    EXPECT_EQ (v8->params[43], 1.0f) << "1719 clamps to the top";
    EXPECT_EQ (v8->params[53], 0.0f) << "an imported state uses the DiraRizi engine";
    EXPECT_FLOAT_EQ (v8->params[67], 0.5637f);

    auto v9 = drState (9, 211);
    v9[8] = 1;
    v9[210] = 1;
    const auto nine = diraRiziSlotFromDrState (v9);
    ASSERT_TRUE (nine);
    EXPECT_EQ (nine->params[49], 1.0f);
    EXPECT_EQ (nine->params[50], 0.0f);
    EXPECT_EQ (nine->params[52], 1.0f);
    EXPECT_FALSE (diraRiziSlotFromDrState (drState (9, 210)));
    EXPECT_FALSE (diraRiziSlotFromDrState (drState (7, 164)));
    EXPECT_TRUE (diraRiziSlotFromDrState (drState (7, 165)));
    EXPECT_FALSE (diraRiziSlotFromDrState (drState (10, 300)));

    unsigned seed = 5;
    for (int round = 0; round < 500; ++round)
    {
        auto bytes = randomBytes ((size_t) (round % 230), seed);
        if (bytes.size() >= 4)
            bytes[0] = (std::uint8_t) (7 + round % 3), bytes[1] = bytes[2] = bytes[3] = 0;
        const auto slot = diraRiziSlotFromDrState (bytes);
        for (size_t i = 0; slot && i < 68; ++i)
            ASSERT_TRUE (slot->params[i] >= 0.0f && slot->params[i] <= 1.0f);
    }
}
