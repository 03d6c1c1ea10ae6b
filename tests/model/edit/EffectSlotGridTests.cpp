#include "model/edit/EffectSlotGrid.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
std::vector<EffectSlot> slotsWithRows (std::initializer_list<int> rows)
{
    std::vector<EffectSlot> slots;
    std::uint8_t kind = 1;
    for (auto r : rows)
    {
        EffectSlot s;
        s.kind = kind++;
        s.row = r;
        slots.push_back (s);
    }
    return slots;
}

Song songWithSlots (std::initializer_list<int> rows)
{
    auto s = songWithInserts (2);
    s.mixer[1].effects = slotsWithRows (rows);
    return s;
}

std::vector<int> kinds (const Song& s)
{
    std::vector<int> k;
    for (const auto& slot : s.mixer[1].effects)
        k.push_back (slot.kind);
    return k;
}

std::vector<int> storedRows (const Song& s)
{
    std::vector<int> r;
    for (const auto& slot : s.mixer[1].effects)
        r.push_back (slot.row);
    return r;
}
} // namespace

TEST (EffectSlotGrid, RowsOfStoredValues)
{
    EXPECT_EQ (effectSlotRows (slotsWithRows ({ -1, -1, -1 })), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (effectSlotRows (slotsWithRows ({ 8, 9, -1 })), (std::vector<int> { 7, 8, 9 }));
    EXPECT_EQ (effectSlotRows (slotsWithRows ({ 2, 1, 5 })), (std::vector<int> { 2, 3, 5 }));
    EXPECT_EQ (slotIndexAtRow (slotsWithRows ({ 2, 1, 5 }), 3), 1);
    EXPECT_EQ (slotIndexAtRow (slotsWithRows ({ 2, 1, 5 }), 4), -1);
}

TEST (EffectSlotGrid, SetRowMovesAndExchanges)
{
    auto s = songWithSlots ({ -1, -1, -1 });
    EXPECT_TRUE (s.setSlotRow (1, 0, 5));
    EXPECT_EQ (kinds (s), (std::vector<int> { 2, 3, 1 }));
    EXPECT_EQ (storedRows (s), (std::vector<int> { 1, 2, 5 }));

    auto t = songWithSlots ({ -1, -1, -1 });
    EXPECT_TRUE (t.setSlotRow (1, 0, 1));
    EXPECT_EQ (kinds (t), (std::vector<int> { 2, 1, 3 }));
    EXPECT_EQ (storedRows (t), (std::vector<int> { -1, -1, -1 }));

    EXPECT_FALSE (t.setSlotRow (1, 0, 0));
    EXPECT_FALSE (t.setSlotRow (1, 0, 10));
    EXPECT_FALSE (t.setSlotRow (5, 0, 3));
}

TEST (EffectSlotGrid, StepWrapsAround)
{
    auto s = songWithSlots ({ 0, 1, 9 });
    EXPECT_EQ (s.moveSlotRow (1, 2, 1), 0);
    EXPECT_EQ (kinds (s), (std::vector<int> { 3, 2, 1 }));
    EXPECT_EQ (effectSlotRows (s.mixer[1].effects), (std::vector<int> { 0, 1, 9 }));
    EXPECT_EQ (s.moveSlotRow (1, 0, 0), -1);
}

TEST (EffectSlotGrid, AddMoveAndDelete)
{
    auto s = songWithSlots ({ -1, -1, -1 });
    EffectSlot fresh;
    fresh.kind = 40;
    EXPECT_EQ (s.addEffectSlot (1, fresh, 1), -1);
    EXPECT_EQ (s.addEffectSlot (1, fresh, 4), 3);
    EXPECT_EQ (storedRows (s), (std::vector<int> { 0, 1, 2, 4 }));

    auto full = songWithSlots ({ -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 });
    EXPECT_EQ (full.addEffectSlot (1, fresh, 9), -1);

    auto d = songWithSlots ({ -1, -1, -1 });
    d.deleteEffectSlot (1, 1);
    EXPECT_EQ (effectSlotRows (d.mixer[1].effects), (std::vector<int> { 0, 2 }));

    auto m = songWithSlots ({ 0, 3, 6 });
    EXPECT_TRUE (m.moveEffectSlotTo (1, 0, 2));
    EXPECT_EQ (kinds (m), (std::vector<int> { 2, 3, 1 }));
    EXPECT_EQ (storedRows (m), (std::vector<int> { 0, 3, 6 }));
    EXPECT_FALSE (m.moveEffectSlotTo (1, 1, 1));
}

TEST (EffectSlotGrid, AutomationFollowsItsSlot)
{
    auto s = songWithSlots ({ -1, -1, -1 });
    Automation a;
    a.target = { AutomationTarget::effectParam, 1, 0, 3 };
    s.automations = { a };

    s.setSlotRow (1, 0, 5); // slot 0 travels to the end of the list
    EXPECT_EQ (s.automations[0].target.b, 2);
}

TEST (EffectSlotGrid, SwitchAllEffects)
{
    auto s = songWithSlots ({ -1, -1 });
    s.mixer[0].effects = slotsWithRows ({ -1 });
    s.setInsertEffectsOn (0, false);
    EXPECT_FALSE (s.mixer[0].effects[0].on);
    EXPECT_FALSE (s.anyInsertEffectOn (0));
    EXPECT_TRUE (s.anyInsertEffectOn (1));
    EXPECT_FALSE (s.anyInsertEffectOn (7));
}
