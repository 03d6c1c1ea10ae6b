#include "model/edit/MixerRouting.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;
using mixerops::RouteKind;

namespace
{
EffectSlot slotOfKind (int kind, int sidechain = -1)
{
    EffectSlot s;
    s.kind = (std::uint8_t) kind;
    s.sidechain = sidechain;
    return s;
}
} // namespace

TEST (MixerRouting, RouteKinds)
{
    auto s = songWithInserts (6);
    s.mixer[3].sends = { { 4, 0.5f } };
    s.mixer[3].toMaster = false;

    EXPECT_TRUE (s.routeInsert (3, 0, RouteKind::RouteOnly));
    EXPECT_TRUE (s.mixer[3].sends.empty());
    EXPECT_TRUE (s.mixer[3].toMaster);

    const auto before = s;
    EXPECT_FALSE (s.routeInsert (3, 0, RouteKind::Sidechain));
    EXPECT_FALSE (s.routeInsert (0, 3, RouteKind::Route));
    EXPECT_EQ (s, before);

    s.mixer[5].effects = { slotOfKind (1), slotOfKind (21, 2), slotOfKind (7) };
    EXPECT_EQ (s.sidechainInsertTo (2, 5), 2);
    ASSERT_EQ (s.mixer[2].sends.size(), 1u);
    EXPECT_EQ (s.mixer[2].sends[0].level, 0.0f);
    EXPECT_EQ (s.mixer[5].effects[0].sidechain, 2);
    EXPECT_EQ (s.mixer[5].effects[2].sidechain, -1);

    auto only = songWithInserts (6);
    only.mixer[2].sends = { { 3, 1.0f } };
    EXPECT_TRUE (only.routeInsert (2, 5, RouteKind::SidechainOnly));
    ASSERT_EQ (only.mixer[2].sends.size(), 1u);
    EXPECT_EQ (only.mixer[2].sends[0].target, 5);
    EXPECT_FALSE (only.mixer[2].toMaster);
}

TEST (MixerRouting, CyclesAreRefused)
{
    auto s = songWithInserts (6);
    s.mixer[3].sends = { { 5, 1.0f } };
    const auto before = s;

    EXPECT_FALSE (s.routeInsert (5, 3, RouteKind::RouteOnly));
    EXPECT_EQ (s.routeSelectedTo ({ 5 }, 3, RouteKind::Route), 0);
    EXPECT_EQ (s.routeInsertsTo ({ 5 }, 3, true), 0);
    EXPECT_EQ (s.createSubmix ({ 5 }, 3, "Sub"), 0);
    EXPECT_EQ (s.sidechainInsertTo (5, 3), 0);
    EXPECT_EQ (s, before);
}

TEST (MixerRouting, ToSelectedNeverLeavesAnInsertSilent)
{
    auto s = songWithInserts (4);
    EXPECT_EQ (s.routeInsertToSelected (2, { 2 }, RouteKind::RouteOnly), 0);
    EXPECT_TRUE (s.mixer[2].toMaster);

    EXPECT_EQ (s.routeInsertToSelected (2, { 1, 3 }, RouteKind::RouteOnly), 2);
    EXPECT_FALSE (s.mixer[2].toMaster);
    EXPECT_EQ (s.insertRouteTargets (2), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (s.insertsRoutedTo (3), (std::vector<int> { 2 }));

    EXPECT_EQ (s.routeInsertsTo ({ 1, 2 }, 3, true), 1); // 2 already routes to 3
    EXPECT_EQ (s.routeInsertsTo ({ 1 }, 3, false), 1);
}

TEST (MixerRouting, SidechainSenders)
{
    auto s = songWithInserts (6);
    s.mixer[2].sends = { { 5, 0.0f } };
    s.mixer[3].sends = { { 5, 0.0f } };
    s.mixer[5].effects = { slotOfKind (27) };
    EXPECT_EQ (s.soleSidechainSender (5), -1);
    EXPECT_FALSE (s.autoAssignSidechain (5, 0));

    s.mixer[3].sends.clear();
    EXPECT_EQ (s.soleSidechainSender (5), 2);
    EXPECT_TRUE (s.autoAssignSidechain (5, 0));
    EXPECT_EQ (s.mixer[5].effects[0].sidechain, 2);
    EXPECT_FALSE (s.autoAssignSidechain (5, 0)); // already assigned
}

TEST (MixerRouting, Submix)
{
    auto s = songWithInserts (7);
    s.mixer[5].name = "Own";
    s.mixer[7].colour = 0xffaa0000;

    EXPECT_EQ (s.createSubmix ({ 4, 5, 6 }, 7, "Drums"), 3);
    EXPECT_EQ (s.mixer[4].name, "Drums");
    EXPECT_EQ (s.mixer[5].name, "Own");
    EXPECT_EQ (s.mixer[6].colour, 0xffaa0000u);
    EXPECT_EQ (s.mixer[7].name, "Drums master");
    EXPECT_EQ (s.insertRouteTargets (4), std::vector<int> { 7 });
    EXPECT_TRUE (s.mixer[4].separator);
    EXPECT_FALSE (s.mixer[7].separator);
    EXPECT_FALSE (s.mixer[5].separator);
    EXPECT_FALSE (s.mixer[3].separator); // 7 is the last strip: nothing after it to mark

    auto t = songWithInserts (9);
    t.createSubmix ({ 4, 5, 6 }, 7, "");
    EXPECT_TRUE (t.mixer[4].separator);
    EXPECT_TRUE (t.mixer[8].separator);
    EXPECT_EQ (t.mixer[7].name, "Insert 7");
}

TEST (MixerRouting, SoloToggles)
{
    auto s = songWithInserts (5);
    s.mixer[1].sends = { { 2, 1.0f } };
    s.mixer[4].solo = true;

    s.soloInserts ({ 2, 3 }, false);
    EXPECT_TRUE (s.mixer[2].solo);
    EXPECT_TRUE (s.mixer[3].solo);
    EXPECT_FALSE (s.mixer[4].solo);
    EXPECT_FALSE (s.mixer[2].soloSources);

    s.soloInserts ({ 2, 3 }, true); // the alt form re-applies with sources
    EXPECT_TRUE (s.mixer[2].solo);
    EXPECT_TRUE (s.mixer[2].soloSources);

    s.soloInserts ({ 2, 3 }, false); // plain on an alt solo with sources re-applies too
    EXPECT_TRUE (s.mixer[2].solo);
    EXPECT_FALSE (s.mixer[2].soloSources);

    s.soloInserts ({ 2, 3 }, false);
    EXPECT_FALSE (s.mixer[2].solo);
    EXPECT_FALSE (s.mixer[3].solo);
    EXPECT_FALSE (s.mixer[0].solo);
}

TEST (MixerRouting, ResetAndUnroute)
{
    auto s = songWithInserts (4);
    s.mixer[1].sends = { { 2, 0.5f } };
    s.mixer[2].toMaster = true;
    s.mixer[3].sends = { { 2, 0.5f } };
    s.mixer[3].toMaster = false;

    EXPECT_EQ (s.unrouteFromSelected ({ 0 }), 1); // only insert 1 has sends and the master route
    EXPECT_FALSE (s.mixer[1].toMaster);
    EXPECT_TRUE (s.mixer[2].toMaster);

    EXPECT_EQ (s.unrouteFromSelected ({ 2 }), 2);
    EXPECT_TRUE (s.mixer[1].toMaster); // nothing left: back to the master
    EXPECT_TRUE (s.mixer[3].toMaster);

    s.mixer[2].sends = { { 3, 0.4f } };
    s.mixer[2].masterLevel = 0.5f;
    s.resetInsertRouting ({ 2, 0, 99 });
    EXPECT_TRUE (s.mixer[2].sends.empty());
    EXPECT_EQ (s.mixer[2].masterLevel, 1.0f);
}
