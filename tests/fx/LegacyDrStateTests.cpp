// Saved states of the five legacy DO Rodive effects become native slots through the import.

#include "ClassicFxChecks.h"
#include "ClassicOneChecks.h"

#include "fx/classic1/LegacyStates.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{

struct LegacyCase
{
    const char* name;
    std::vector<std::uint8_t> state;
    EffectKind kind;
    std::vector<float> params; // empty: no legacy slot
};
} // namespace

TEST (LegacyDrStates, StatesBecomeSlotsOfTheirKinds)
{
    const LegacyCase cases[] = {
        { "Rurodi Phase Inverter", fxtest::classicOneInts ({ 1, 512 }), EffectKind::drPhaseInverter, { 0.5f } },
        { "Rurodi Phase Inverter", fxtest::classicOneInts ({ 0, 2048 }), EffectKind::drPhaseInverter, { 1.0f } },
        { "Rurodi Phase Inverter", fxtest::classicOneInts ({ -3, -5 }), EffectKind::drPhaseInverter, { 0.0f } },
        { "Rurodi Phase Inverter", fxtest::classicOneInts ({ 2, 512 }), EffectKind::drPhaseInverter, {} },
        { "Rurodi Phase Inverter", fxtest::classicOneInts ({ 1 }, 7), EffectKind::drPhaseInverter, {} },
        { "Rurodi Center", fxtest::classicOneInts ({ 1, -1 }), EffectKind::drCenter, { 1.0f } },
        { "RURODI CENTER", fxtest::classicOneInts ({ 1, 0 }), EffectKind::drCenter, { 0.0f } },
        { "Rurodi Bass Boost", fxtest::classicOneInts ({ 1, 256, 1024 }), EffectKind::drBassBoost, { 0.25f, 1.0f } },
        { "Rurodi Bass Boost", fxtest::classicOneInts ({ 1, 256 }, 11), EffectKind::drBassBoost, {} },
        { "Rurodi 7 Band EQ", fxtest::classicOneInts ({ 1, -1800, 0, 1800, -2000, 3000, 900, -900 }), EffectKind::dr7BandEq,
          { 0.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.75f, 0.25f } },
        { "Rurodi 7 Band EQ", fxtest::classicOneInts ({ 1, 0, 0, 0, 0, 0, 0, 0 }, 31), EffectKind::dr7BandEq, {} },
        { "Rurodi Delay", fxtest::classicOneInts ({ 1, 512, 256, 1024, 0, 16, 0 }), EffectKind::drDelay1, { 0.5f, 0.25f, 1.0f, 0.0f, 1.0f, 0.0f } },
        { "Rurodi Delay", fxtest::classicOneInts ({ 1, 512, 256, 1024, 0, 1, 2048 }, 40), EffectKind::drDelay1, { 0.5f, 0.25f, 1.0f, 0.0f, 0.0f, 1.0f } },
        { "Rurodi Delay", fxtest::classicOneInts ({ 1, 0, 0, 0, 0, 0 }), EffectKind::drDelay1, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto direct = drlegacy::legacySlotFromDrState (c.name, c.state);
        ASSERT_EQ (direct.has_value(), ! c.params.empty());
        if (c.params.empty())
            continue;
        EXPECT_EQ (direct->kind, static_cast<std::int32_t> (c.kind));
        const auto defaults = initEffectSlot (c.kind);
        for (size_t i = 0; i < defaults.params.size(); ++i)
            EXPECT_FLOAT_EQ (direct->params[i], i < c.params.size() ? c.params[i] : defaults.params[i]) << i;

        // The import reaches the same slot.
        const auto imported = nativeSlotFromDrState (c.name, c.state, 120.0);
        ASSERT_TRUE (imported.has_value());
        EXPECT_EQ (imported->kind, direct->kind);
        EXPECT_EQ (imported->params, direct->params);
    }
}

TEST (LegacyDrStates, OtherNamesDoNotMatch)
{
    const auto state = fxtest::classicOneInts ({ 1, 512, 256, 1024, 0, 16, 0 });
    EXPECT_FALSE (drlegacy::legacySlotFromDrState ("Rurodi Delay 2", state));
    EXPECT_FALSE (drlegacy::legacySlotFromDrState ("Rurodi Delay ", state));
    EXPECT_TRUE (drlegacy::legacySlotFromDrState ("rurodi delay", state));
}

TEST (LegacyDrStates, RandomAndTruncatedStatesNeverReadPastTheEnd)
{
    unsigned seed = 96;
    const char* names[] = { "Rurodi Phase Inverter", "Rurodi Center", "Rurodi Bass Boost", "Rurodi 7 Band EQ", "Rurodi Delay" };
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = fxtest::randomBytes ((size_t) (round % 70), seed);
        if (round % 2 == 0 && bytes.size() >= 4)
            bytes[0] = 1, bytes[1] = bytes[2] = bytes[3] = 0;
        for (const char* name : names)
            if (const auto slot = drlegacy::legacySlotFromDrState (name, bytes))
                for (float p : slot->params)
                    ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
    }
}
