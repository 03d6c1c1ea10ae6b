#include "engine/PluginLoadStats.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
/** Channels "Kick" (built-in) and "Keys" (hosted "Alpha"), and the master with a hosted "Beta"
    and a built-in slot; insert 2 named "Drums" with one slot. */
Song monitoredSong()
{
    Song s;
    ChannelDef kick;
    kick.name = "Kick";
    ChannelDef keys;
    keys.name = "Keys";
    keys.instrument = 7;
    keys.plugin.name = "Alpha";
    s.channels = { kick, keys };
    s.mixer = makeMixerInserts (3);
    for (auto& insert : s.mixer)
        insert.effects.clear();
    auto hosted = initEffectSlot ((EffectKind) 4);
    hosted.plugin.name = "Beta";
    s.mixer[0].name.clear();
    s.mixer[0].effects = { hosted, initEffectSlot ((EffectKind) 10) };
    s.mixer[2].name = "Drums";
    s.mixer[2].effects = { initEffectSlot ((EffectKind) 10) };
    return s;
}

std::vector<std::uint64_t> counters (std::initializer_list<std::pair<int, std::uint64_t>> values)
{
    std::vector<std::uint64_t> c (PluginLoadStats::keyCount, 0);
    for (const auto& [key, value] : values)
        c[(size_t) key] = value;
    return c;
}

const PluginLoadRow* rowFor (const std::vector<PluginLoadRow>& rows, int key)
{
    for (const auto& r : rows)
        if (r.instance.key == key)
            return &r;
    return nullptr;
}
} // namespace

TEST (PluginLoadStats, InstancesAreListedWithKeysNamesAndPlaces)
{
    const auto song = monitoredSong();
    const auto list = listPluginInstances (song, [] (const ChannelDef& c) { return "Synth of " + c.name; });
    ASSERT_EQ (list.size(), 5u);
    EXPECT_EQ (list[0].key, 0);
    EXPECT_EQ (list[0].name, "Synth of Kick");
    EXPECT_EQ (list[0].place, "Channel 1: Kick");
    EXPECT_FALSE (list[0].hosted);
    EXPECT_EQ (list[1].name, "Alpha");
    EXPECT_TRUE (list[1].hosted);
    EXPECT_EQ (list[2].key, 1024);
    EXPECT_EQ (list[2].name, "Beta");
    EXPECT_EQ (list[2].place, "Master > slot 1");
    EXPECT_EQ (list[3].key, 1025);
    EXPECT_EQ (list[3].name, describeNativeEffect ((EffectKind) 10).name);
    EXPECT_EQ (list[4].key, 1044);
    EXPECT_EQ (list[4].place, "Insert 2 (Drums) > slot 1");
    EXPECT_EQ (list[4].insert, 2);
    EXPECT_EQ (list[4].slot, 0);
    EXPECT_EQ (list[4].channel, -1);
    EXPECT_EQ (listPluginInstances (song)[0].name, "Kick");

    // Only the first 1024 channels, 501 inserts and 10 slots per insert.
    Song big;
    big.channels.resize (1030);
    big.mixer = makeMixerInserts (505);
    for (auto& insert : big.mixer)
        insert.effects.assign (12, initEffectSlot ((EffectKind) 10));
    const auto many = listPluginInstances (big);
    EXPECT_EQ (many.size(), 1024u + 501u * 10u);
    EXPECT_EQ (many.back().key, 6033);
}

TEST (PluginLoadStats, LoadsAreSmoothedSharedAndPeaked)
{
    const auto song = monitoredSong();
    const auto list = listPluginInstances (song);
    PluginLoadStats stats;
    stats.update (list, counters ({ { 0, 1000 } }), 1000, 500);
    auto rows = stats.rows ("", 0);
    ASSERT_EQ (rows.size(), 5u);
    for (const auto& r : rows)
        EXPECT_EQ (r.average, 0.0);
    EXPECT_EQ (stats.overallAverage, 0.0);

    stats.update (list, counters ({ { 0, 1025 } }), 1250, 550);
    rows = stats.rows ("", 0);
    EXPECT_DOUBLE_EQ (rowFor (rows, 0)->average, 5.0);
    EXPECT_DOUBLE_EQ (rowFor (rows, 0)->peak, 10.0);
    EXPECT_DOUBLE_EQ (rowFor (rows, 0)->share, 10.0);
    EXPECT_DOUBLE_EQ (stats.overallAverage, 10.0);
    EXPECT_DOUBLE_EQ (stats.overallPeak, 20.0);
    EXPECT_EQ (rows[0].instance.key, 0) << "the highest average first";

    stats.update (list, counters ({ { 0, 1050 } }), 1500, 550);
    EXPECT_DOUBLE_EQ (rowFor (stats.rows ("", 0), 0)->average, 7.5);
    EXPECT_DOUBLE_EQ (rowFor (stats.rows ("", 0), 0)->peak, 10.0);

    // A counter that went back re-primes without a sample.
    stats.update (list, counters ({ { 0, 10 } }), 1750, 550);
    EXPECT_DOUBLE_EQ (rowFor (stats.rows ("", 0), 0)->average, 7.5);

    stats.resetTotals();
    rows = stats.rows ("", 0);
    EXPECT_EQ (rowFor (rows, 0)->peak, 0.0);
    EXPECT_EQ (rowFor (rows, 0)->share, 0.0);
    EXPECT_DOUBLE_EQ (rowFor (rows, 0)->average, 7.5);
    EXPECT_EQ (stats.overallPeak, 0.0);
}

TEST (PluginLoadStats, ReplacedPluginsRestartAndRenamedChannelsKeepTheirFigures)
{
    auto song = monitoredSong();
    PluginLoadStats stats;
    stats.update (listPluginInstances (song), counters ({ { 1, 0 }, { 1024, 0 } }), 0, 0);
    stats.update (listPluginInstances (song), counters ({ { 1, 50 }, { 1024, 50 } }), 100, 0);
    song.channels[1].name = "Piano";            // same plugin in the same place
    song.mixer[0].effects[0].plugin.name = "Gamma"; // another plugin in the slot
    stats.update (listPluginInstances (song), counters ({ { 1, 100 }, { 1024, 100 } }), 200, 0);
    const auto rows = stats.rows ("", 0);
    EXPECT_DOUBLE_EQ (rowFor (rows, 1)->average, 37.5);
    EXPECT_EQ (rowFor (rows, 1)->instance.place, "Channel 2: Piano");
    EXPECT_EQ (rowFor (rows, 1024)->average, 0.0);
    EXPECT_EQ (rowFor (rows, 1024)->instance.name, "Gamma");

    // Instances that are gone drop out.
    song.mixer[2].effects.clear();
    stats.update (listPluginInstances (song), counters ({}), 300, 0);
    EXPECT_EQ (rowFor (stats.rows ("", 0), 1044), nullptr);
}

TEST (PluginLoadStats, RowsFilterAndSort)
{
    Song s;
    for (const char* name : { "gamma", "Beta", "alpha", "alphabet" })
    {
        ChannelDef c;
        c.name = name;
        s.channels.push_back (c);
    }
    s.mixer = makeMixerInserts (1);
    s.mixer[0].effects = { initEffectSlot ((EffectKind) 0) }; // "EQ"
    const auto list = listPluginInstances (s);
    PluginLoadStats stats;
    stats.update (list, counters ({}), 0, 0);
    stats.update (list, counters ({ { 0, 10 }, { 1, 30 }, { 2, 20 }, { 1024, 5 } }), 100, 0);
    stats.update (list, counters ({ { 0, 60 }, { 1, 30 }, { 2, 20 }, { 1024, 5 } }), 200, 0);

    const auto keys = [&] (const std::string& filter, int mode) {
        std::vector<int> k;
        for (const auto& r : stats.rows (filter, mode))
            k.push_back (r.instance.key);
        return k;
    };
    EXPECT_EQ (keys ("", 3), (std::vector<int> { 2, 3, 1, 1024, 0 }));   // alpha, alphabet, Beta, EQ, gamma
    EXPECT_EQ (keys ("", 0), (std::vector<int> { 0, 1, 2, 1024, 3 }));   // averages 27.5, 7.5, 5, 1.25, 0
    EXPECT_EQ (keys ("", 1), (std::vector<int> { 0, 1, 2, 1024, 3 }));   // shares 30, 15, 10, 2.5, 0
    EXPECT_EQ (keys ("", 2), (std::vector<int> { 0, 1, 2, 1024, 3 }));   // peaks 50, 30, 20, 5, 0
    EXPECT_EQ (keys ("", 7), keys ("", 0));
    EXPECT_EQ (keys ("eq MASTER", 0), (std::vector<int> { 1024 }));
    EXPECT_EQ (keys ("  ALPHA  channel ", 3), (std::vector<int> { 2, 3 }));
    EXPECT_TRUE (keys ("nothing", 0).empty());
}
