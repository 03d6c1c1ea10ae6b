#include "model/edit/EffectSlotGrid.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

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

// Seeded random grid edits: the list order always follows the rows, every slot keeps the row the
// edit gives it, and every automation, link, start value and lane stays on its slot.
TEST (EffectSlotGrid, RandomEditsKeepRowsAndReferences)
{
    auto nameOf = [] (const Song& s, int slot)
    {
        const auto& fx = s.mixer[1].effects;
        return slot >= 0 && slot < (int) fx.size() ? fx[(size_t) slot].preset : std::string ("?");
    };
    auto targetName = [&] (const Song& s, const AutomationTarget& t)
    {
        if (t.type == AutomationTarget::none)
            return std::string ("none");
        return t.a == 1 ? nameOf (s, t.b) : std::string ("other");
    };
    using References = std::map<std::string, std::string>;
    auto readBack = [&] (const Song& s)
    {
        References r;
        for (size_t i = 0; i < s.automations.size(); ++i)
        {
            const auto& a = s.automations[i];
            r["auto" + std::to_string (i)] = targetName (s, a.target);
            r["source" + std::to_string (i)] = a.source[0] == 1 ? nameOf (s, a.source[1]) : "-1";
        }
        for (auto& l : s.midiLinks)
            r["link" + std::to_string (l.controller)] = targetName (s, l.target());
        for (auto& v : s.initialValues)
            r["init" + std::to_string (v.value)] = targetName (s, v.target);
        for (size_t i = 0; i < s.patterns[0].events.size(); ++i)
            r["lane" + std::to_string (i)] = targetName (s, s.patterns[0].events[i].target);
        return r;
    };

    for (unsigned seed = 1; seed <= 30; ++seed)
    {
        std::mt19937 random (seed);
        auto s = songWithInserts (3);
        s.patterns.resize (1);
        int fresh = 0;
        std::map<std::string, int> rowOf; // expected row of each slot by name
        for (const int row : { 0, 2, 3, 7 })
        {
            EffectSlot slot;
            slot.preset = "s" + std::to_string (fresh++);
            slot.row = row;
            rowOf[slot.preset] = row;
            s.mixer[1].effects.push_back (slot);
        }
        s.mixer[2].effects.resize (1);
        for (int k = 0; k < 4; ++k)
        {
            Automation a;
            a.target = { AutomationTarget::effectParam, 1, k, 5 };
            s.automations.push_back (a);
            Automation controller;
            controller.target = { AutomationTarget::mixerVolume, 2, 0, 0 };
            controller.source = { 1, 3 - k, 0, -1 };
            s.automations.push_back (controller);
            MidiLink link;
            link.controller = k;
            link.setTarget ({ AutomationTarget::effectMix, 1, (k + 1) % 4, 0 });
            s.midiLinks.push_back (link);
            s.initialValues.push_back ({ { AutomationTarget::effectParam, 1, (k + 2) % 4, 1 }, 0.25f * (float) k });
            PatternEvents lane;
            lane.target = { AutomationTarget::effectParam, 1, k, 7 };
            s.patterns[0].events.push_back (lane);
        }
        s.midiLinks.push_back ({ 9, -1, AutomationTarget::effectParam, 2, 0, 0 }); // another insert's slot
        auto expected = readBack (s);

        for (int step = 0; step < 80; ++step)
        {
            const int n = (int) s.mixer[1].effects.size();
            const int slot = n > 0 ? (int) (random() % (unsigned) n) : 0;
            const int row = (int) (random() % 10);
            std::string what;
            switch (random() % 5)
            {
                case 0:
                {
                    if (n == 0)
                        break;
                    what = "set row";
                    const auto rows = effectSlotRows (s.mixer[1].effects);
                    const auto moved = nameOf (s, slot);
                    for (auto& [name, r] : rowOf)
                        if (r == row && name != moved)
                            r = rows[(size_t) slot];
                    rowOf[moved] = row;
                    s.setSlotRow (1, slot, row);
                    break;
                }
                case 1:
                {
                    if (n == 0)
                        break;
                    what = "step row";
                    const int delta = random() % 2 == 0 ? -1 : 1;
                    const auto rows = effectSlotRows (s.mixer[1].effects);
                    const int target = ((rows[(size_t) slot] + delta) % 10 + 10) % 10;
                    const auto moved = nameOf (s, slot);
                    for (auto& [name, r] : rowOf)
                        if (r == target && name != moved)
                            r = rows[(size_t) slot];
                    rowOf[moved] = target;
                    const int at = s.moveSlotRow (1, slot, delta);
                    ASSERT_EQ (nameOf (s, at), moved);
                    break;
                }
                case 2:
                {
                    if (n < 2)
                        break;
                    const int to = (int) (random() % (unsigned) n);
                    what = "move to " + std::to_string (to);
                    const auto rows = effectSlotRows (s.mixer[1].effects);
                    std::vector<std::string> order;
                    for (int i = 0; i < n; ++i)
                        order.push_back (nameOf (s, i));
                    const auto moved = order[(size_t) slot];
                    order.erase (order.begin() + slot);
                    order.insert (order.begin() + to, moved);
                    for (int i = 0; i < n; ++i)
                        rowOf[order[(size_t) i]] = rows[(size_t) i];
                    s.moveEffectSlotTo (1, slot, to);
                    break;
                }
                case 3:
                {
                    EffectSlot added;
                    added.preset = "s" + std::to_string (fresh++);
                    what = "add on row " + std::to_string (row);
                    const bool free = slotIndexAtRow (s.mixer[1].effects, row) < 0 && n < 10;
                    const int at = s.addEffectSlot (1, added, row);
                    ASSERT_EQ (at >= 0, free);
                    if (free)
                    {
                        ASSERT_EQ (nameOf (s, at), added.preset);
                        rowOf[added.preset] = row;
                    }
                    break;
                }
                default:
                {
                    if (n == 0)
                        break;
                    const auto victim = nameOf (s, slot);
                    what = "delete " + victim;
                    rowOf.erase (victim);
                    for (auto it = expected.begin(); it != expected.end();)
                    {
                        const bool dropped = it->second == victim && (it->first.rfind ("link", 0) == 0 || it->first.rfind ("init", 0) == 0);
                        if (dropped)
                        {
                            it = expected.erase (it);
                            continue;
                        }
                        if (it->second == victim)
                        {
                            it->second = it->first.rfind ("source", 0) == 0 ? "-1" : "none";
                            if (it->first.rfind ("source", 0) == 0)
                                expected["auto" + it->first.substr (6)] = "none"; // a controller link dies with its slot
                        }
                        ++it;
                    }
                    s.deleteEffectSlot (1, slot);
                    break;
                }
            }

            const auto& fx = s.mixer[1].effects;
            const auto rows = effectSlotRows (fx);
            ASSERT_EQ (fx.size(), rowOf.size()) << "seed " << seed << " step " << step << " " << what;
            for (size_t i = 0; i < fx.size(); ++i)
            {
                ASSERT_EQ (rows[i], rowOf.at (fx[i].preset)) << "seed " << seed << " step " << step << " " << what;
                if (i > 0)
                {
                    ASSERT_LT (rows[i - 1], rows[i]);
                }
            }
            ASSERT_EQ (readBack (s), expected) << "seed " << seed << " step " << step << " " << what;
        }
    }
}
