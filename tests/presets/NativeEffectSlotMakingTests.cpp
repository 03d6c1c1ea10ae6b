#include "fx/EffectSlotRules.h"
#include "fx/guitar/ZarcoreState.h"
#include "presets/natives/NativeEffectSlots.h"
#include "tests/presets/NativeFakeAccess.h"
#include "tests/support/DrpFixture.h"

#include "tests/fx/ZavovarTestStates.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelv
{
namespace
{
using EK = EffectKind;

TEST (NativeEffectSlotMaking, WithoutAnInstallation)
{
    const auto access = test::noInstallation();
    for (const auto& row : natives::effects())
    {
        const auto slot = natives::makeSlot (row.kind, access, 120.0);
        EXPECT_EQ (slot.has_value(), row.needsDrData == 0) << row.drPluginName;
        if (slot)
            EXPECT_EQ (slot->kind, (std::uint8_t) row.kind);
        EXPECT_EQ (natives::makeEffectSlot (row.kind, access, 120.0).has_value(), slot.has_value());
    }
    EXPECT_FALSE (natives::makeSlot (EK::compressor, access, 120.0).has_value());
    const auto compressor = natives::makeEffectSlot (EK::compressor, access, 120.0);
    ASSERT_TRUE (compressor.has_value());
    EXPECT_EQ (compressor->params, initEffectSlot (EK::compressor).params);
    EXPECT_FALSE (natives::makeEffectSlot (EK::plugin, access, 120.0).has_value());
    EXPECT_FALSE (natives::makeEffectSlot (EK::parallel, access, 120.0).has_value());
    EXPECT_FALSE (natives::makeEffectSlot ((EK) 250, access, 120.0).has_value());
}

TEST (NativeEffectSlotMaking, EmberStartsVoiced)
{
    const auto slot = natives::makeEffectSlot (EK::ember, test::noInstallation(), 120.0);
    ASSERT_TRUE (slot.has_value());
    auto expected = initEffectSlot (EK::ember).params;
    expected[72] = 1.0f;
    EXPECT_EQ (slot->params, expected);
}

TEST (NativeEffectSlotMaking, UnusablePresetsFallBack)
{
    test::FakeDrInstallation dr;
    const std::string effects = "/dr/Data/Patches/Plugin presets/Effects/";
    test::DrpFile emptyState;
    emptyState.channels.push_back ({ .number = 0, .type = 2, .name = "x", .pluginName = "Zavovar" });
    dr.files[effects + "Zavovar/Default.drst"] = test::drpBytes (emptyState);
    dr.files[effects + "Rozevor Everaz/Default.drst"] = { 'n', 'o', 't' };
    EXPECT_FALSE (natives::makeSlot (EK::zavovar, dr.access(), 120.0).has_value());
    const auto chorus = natives::makeSlot (EK::rozevorEveraz, dr.access(), 120.0);
    ASSERT_TRUE (chorus.has_value());
    EXPECT_EQ (chorus->params, initEffectSlot (EK::rozevorEveraz).params);
}

TEST (NativeEffectSlotMaking, CabinetSlotsTakeTheImpulsesThatExist)
{
    test::FakeDrInstallation dr;
    const auto place = [] (int model)
    {
        auto path = "/dr/" + zarcore::impulsePath (model);
        std::replace (path.begin(), path.end(), '\\', '/');
        return path;
    };
    dr.files[place (3)] = { 1, 2, 3 };
    dr.files[place (7)] = { 4, 5 };
    const auto slot = natives::makeEffectSlot (EK::zarcore, dr.access(), 120.0);
    ASSERT_TRUE (slot.has_value());
    const auto impulses = zarcore::readImpulseChunk (slot->state);
    ASSERT_EQ (impulses.size(), 2u);
    EXPECT_EQ (impulses[0].model, 3);
    EXPECT_EQ (impulses[0].file, (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_EQ (impulses[1].model, 7);
    // Without an installation the slot is the plain one.
    EXPECT_EQ (natives::makeEffectSlot (EK::zarcore, test::noInstallation(), 120.0)->state, initEffectSlot (EK::zarcore).state);
}

TEST (NativeEffectSlotMaking, PitchEditingKinds)
{
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ (isTonovoKind ((EK) k), k == 63 || k == 64) << k;
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (NativeEffectSlotMaking, ZadodezoCompressionFollowsItsParameter)
{
    test::FakeDrInstallation dr;
    const auto zavovar = zavovartest::buildState ({}); // a state the compressor can read
    test::DrpFile preset;
    preset.channels.push_back ({ .number = 0, .type = 2, .name = "c", .pluginName = "Zavovar", .pluginState = zavovar });
    dr.files["/dr/Plugins/Rurodi/Generators/Zadodezo/Data/Compression/2.drst"] = test::drpBytes (preset);

    ChannelDef channel;
    channel.instrument = (std::uint8_t) InstrumentKind::harmova;
    channel.modelParams.assign (1156, 0.0f);
    channel.modelParams[103] = 2.0f;

    // Other parameters and other kinds change nothing.
    auto other = channel;
    other.instrument = (std::uint8_t) InstrumentKind::zare;
    natives::refreshHarmovaCompression (other, 103, dr.access());
    EXPECT_EQ (other.modelParams.size(), 1156u);
    natives::refreshHarmovaCompression (channel, 102, dr.access());
    EXPECT_EQ (channel.modelParams.size(), 1156u);

    natives::refreshHarmovaCompression (channel, 103, dr.access());
    ASSERT_EQ (channel.modelParams.size(), 1156u + 1 + zavovar.size());
    EXPECT_EQ (channel.modelParams[1156], (float) zavovar.size());
    EXPECT_EQ (channel.modelParams[1156 + 1 + 13], (float) zavovar[13]);
    natives::refreshHarmovaCompression (channel, 103, dr.access()); // again: replaced, not added twice
    EXPECT_EQ (channel.modelParams.size(), 1156u + 1 + zavovar.size());

    for (float type : { 0.0f, 3.0f, NAN })
    {
        auto changed = channel;
        changed.modelParams[103] = type;
        natives::refreshHarmovaCompression (changed, 103, dr.access());
        EXPECT_EQ (changed.modelParams.size(), 1156u) << type;
    }
    auto fewer = channel;
    fewer.modelParams.resize (1000);
    natives::refreshHarmovaCompression (fewer, 103, dr.access());
    EXPECT_EQ (fewer.modelParams.size(), 1000u);
}
} // namespace
} // namespace kelv
