// Chorus instance numbering and the DR chorus states.

#include "Classic5TestHelpers.h"

#include "fx/EffectFactory.h"
#include "fx/EffectSlotRules.h"
#include "fx/classic5/ChorusInstances.h"
#include "model/Song.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (ChorusInstances, NumberedInInsertSlotAndChainOrder)
{
    Song song;
    song.mixer.resize (4);
    const auto vorix = initEffectSlot (EffectKind::vorixChorus);
    auto vintage = initEffectSlot (EffectKind::vintageChorus);
    vintage.state = std::vector<std::uint8_t> (10, 7); // other data is replaced
    auto parallel = initEffectSlot (EffectKind::parallel);
    parallel.branches.resize (1);
    parallel.branches[0].chain = { vorix, vintage };
    song.mixer[3].effects = { vorix };
    song.mixer[1].effects = { vorix, parallel, vorix, vintage };
    song.mixer[0].effects = { initEffectSlot (EffectKind::rurodiChorus) };

    numberChorusInstances (song);

    EXPECT_EQ (chorusInstanceFromState (song.mixer[1].effects[0].state), 0);
    EXPECT_EQ (chorusInstanceFromState (song.mixer[1].effects[1].branches[0].chain[0].state), 1);
    EXPECT_EQ (chorusInstanceFromState (song.mixer[1].effects[1].branches[0].chain[1].state), 0);
    EXPECT_EQ (chorusInstanceFromState (song.mixer[1].effects[2].state), 2);
    EXPECT_EQ (chorusInstanceFromState (song.mixer[1].effects[3].state), 1);
    EXPECT_EQ (chorusInstanceFromState (song.mixer[3].effects[0].state), 3);
    EXPECT_TRUE (song.mixer[0].effects[0].state.empty());
    EXPECT_TRUE (song.mixer[1].effects[1].state.empty());

    struct Case
    {
        std::vector<std::uint8_t> state;
        int instance;
    } cases[] = { { {}, 0 }, { { 1, 2, 3 }, 0 }, { { 1, 0, 0, 0, 0 }, 0 }, { chorusInstanceState (-7), 0 }, { chorusInstanceState (2000000), 1048576 },
                  { chorusInstanceState (42), 42 } };
    for (const auto& c : cases)
        EXPECT_EQ (chorusInstanceFromState (c.state), c.instance);
}

TEST (ChorusInstances, DrChorusStatesMatchTheirNamesExactly)
{
    std::vector<std::uint8_t> vorix (48, 0);
    fxtest::classic5PutI32 (vorix, 0, 2);
    EXPECT_TRUE (chorusSlotFromDrState ("Vorix Chorus", vorix).has_value());
    EXPECT_FALSE (chorusSlotFromDrState ("vorix chorus", vorix).has_value());
    EXPECT_FALSE (chorusSlotFromDrState ("Vorix Chorus ", vorix).has_value());
    fxtest::classic5PutI32 (vorix, 0, 3);
    EXPECT_FALSE (chorusSlotFromDrState ("Vorix Chorus", vorix).has_value());
    EXPECT_TRUE (chorusSlotFromDrState ("Rurodi Chorus", std::vector<std::uint8_t> (52, 0)).has_value());
    EXPECT_TRUE (chorusSlotFromDrState ("Vintage Chorus", std::vector<std::uint8_t> (72, 0)).has_value());
    EXPECT_FALSE (chorusSlotFromDrState ("Vintage Chorus", std::vector<std::uint8_t> (71, 0)).has_value());
    EXPECT_TRUE (chorusSlotFromDrState ("Vintage Chorus", std::vector<std::uint8_t> (72, 0))->state.empty());
}
