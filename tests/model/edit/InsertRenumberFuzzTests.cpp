#include "model/edit/InsertOps.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
std::string nameAt (const Song& s, int index)
{
    return index <= 0 ? std::string ("Master") : s.mixer[(size_t) index].name;
}

/** Every insert reference, read back as the name of the insert it points at. */
struct Expected
{
    std::vector<std::string> channelTargets;
    std::map<std::string, std::set<std::string>> sends;
    std::string automationTarget;
};

Expected readBack (const Song& s)
{
    Expected e;
    for (const auto& c : s.channels)
        e.channelTargets.push_back (nameAt (s, c.mixer));
    for (size_t i = 1; i < s.mixer.size(); ++i)
        for (const auto& send : s.mixer[i].sends)
            e.sends[s.mixer[i].name].insert (nameAt (s, send.target));
    e.automationTarget = nameAt (s, s.automations[0].target.a);
    return e;
}
} // namespace

// Seeded random sequences of insert edits against a reference kept by insert names.
TEST (InsertRenumberFuzz, ReferencesFollowTheirInserts)
{
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        std::mt19937 random (seed);
        auto s = songWithInserts (8);
        for (int i = 1; i <= 8; ++i)
            s.mixer[(size_t) i].name = "I" + std::to_string (i);

        for (int c = 0; c < 6; ++c)
            s.channels.push_back (channel ("c" + std::to_string (c), (int) (random() % 9)));
        s.mixer[2].sends = { { 5, 1.0f } };
        s.mixer[7].sends = { { 3, 1.0f }, { 1, 0.5f } };
        Automation a;
        a.target = { AutomationTarget::mixerVolume, 6, 0, 0 };
        s.automations = { a };

        auto expected = readBack (s);
        int fresh = 0;

        for (int step = 0; step < 60; ++step)
        {
            const auto count = (int) s.mixer.size();
            switch (random() % 4)
            {
                case 0:
                    s.swapInserts (1 + (int) (random() % (unsigned) (count - 1)), 1 + (int) (random() % (unsigned) (count - 1)));
                    break;
                case 1:
                {
                    std::vector<int> selection { 1 + (int) (random() % (unsigned) (count - 1)), 1 + (int) (random() % (unsigned) (count - 1)) };
                    s.moveInserts (selection, random() % 2 == 0 ? -1 : 1);
                    break;
                }
                case 2:
                {
                    const auto position = 1 + (int) (random() % (unsigned) count);
                    const auto inserted = s.insertMixerInserts (position, 1 + (int) (random() % 2));
                    for (int k = 0; k < inserted; ++k)
                        s.mixer[(size_t) (position + k)].name = "N" + std::to_string (fresh++);
                    break;
                }
                default:
                {
                    if (count <= 2)
                        break;
                    const auto victim = 1 + (int) (random() % (unsigned) (count - 1));
                    const auto name = s.mixer[(size_t) victim].name;
                    s.deleteMixerInsert (victim);
                    for (auto& t : expected.channelTargets)
                        if (t == name)
                            t = "Master";
                    expected.sends.erase (name);
                    for (auto& [from, targets] : expected.sends)
                        targets.erase (name);
                    // the cleared record travels to the end, and a target that named it goes with it
                    s.mixer.back().name = "X" + std::to_string (fresh++);
                    if (expected.automationTarget == name)
                        expected.automationTarget = s.mixer.back().name;
                    break;
                }
            }

            const auto actual = readBack (s);
            ASSERT_EQ (actual.channelTargets, expected.channelTargets) << "seed " << seed << " step " << step;
            for (auto& [from, targets] : expected.sends)
            {
                if (! targets.empty())
                {
                    ASSERT_EQ (actual.sends.at (from), targets) << "seed " << seed << " step " << step;
                }
            }
            ASSERT_EQ (actual.automationTarget, expected.automationTarget) << "seed " << seed << " step " << step;
        }
    }
}
