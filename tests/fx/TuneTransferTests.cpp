// Sending the scale of one pitch-correction slot to the others of a song.
#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "fx/pitch/TuneParams.h"
#include "fx/pitch/TuneTransfer.h"
#include "model/Song.h"

#include <gtest/gtest.h>

#include <set>

namespace kelv
{
namespace
{
using namespace kelvtune;

EffectSlot tuneSlot (bool receive)
{
    auto slot = initEffectSlot (EffectKind::kelvTune);
    slot.params[receiveParam] = receive ? 1.0f : 0.0f;
    return slot;
}
} // namespace

TEST (TuneTransfer, SendReachesReceiversAtAnyDepthAndCarriesOnlyTheScale)
{
    clearLastSent();
    SharedRecord untouched {};
    untouched.fill (0.25f);
    EXPECT_FALSE (takeLastSent (untouched));
    EXPECT_EQ (untouched[0], 0.25f);

    const std::set<int> carried (sharedParamIndexes(), sharedParamIndexes() + sharedParamCount);
    EXPECT_EQ (carried.size(), 54u);
    EXPECT_EQ (carried.count (receiveParam), 0u);
    EXPECT_EQ (carried.count (retuneParam), 0u);

    Song song;
    song.mixer.resize (4);
    auto source = tuneSlot (true);
    source.params[keyParam] = 2.0f / 11.0f;
    source.params[scaleParam] = 2.0f / 13.0f;
    source.params[noteEnabledParam + 3] = 0.0f;
    source.params[keyMapParam] = 1.5f; // arrives limited to 1
    source.params[retuneParam] = 0.9f;
    source.params[mixParam] = 0.3f;
    song.mixer[1].effects = { initEffectSlot (EffectKind::delay), source };
    song.mixer[2].effects = { tuneSlot (true), tuneSlot (false) };
    auto parallel = initEffectSlot (EffectKind::parallel);
    parallel.branches.resize (1);
    parallel.branches[0].chain = { tuneSlot (true) };
    song.mixer[3].effects = { parallel };

    struct Bad
    {
        int insert, slot;
    };
    for (const auto b : { Bad { -1, 0 }, Bad { 9, 0 }, Bad { 1, 5 }, Bad { 1, 0 } })
    {
        const auto before = song.mixer[2].effects[0].params;
        EXPECT_EQ (sendToReceivers (song, b.insert, b.slot), 0);
        EXPECT_EQ (song.mixer[2].effects[0].params, before);
    }
    EXPECT_FALSE (takeLastSent (untouched));

    EXPECT_EQ (sendToReceivers (song, 1, 1), 2);
    const auto& receiver = song.mixer[2].effects[0].params;
    const auto& deep = song.mixer[3].effects[0].branches[0].chain[0].params;
    const auto& deaf = song.mixer[2].effects[1].params;
    for (const auto* p : { &receiver, &deep })
    {
        EXPECT_EQ ((*p)[keyParam], 2.0f / 11.0f);
        EXPECT_EQ ((*p)[scaleParam], 2.0f / 13.0f);
        EXPECT_EQ ((*p)[noteEnabledParam + 3], 0.0f);
        EXPECT_EQ ((*p)[keyMapParam], 1.0f);
        EXPECT_EQ ((*p)[retuneParam], tuneSlot (true).params[retuneParam]);
        EXPECT_EQ ((*p)[mixParam], 1.0f);
        EXPECT_EQ ((*p)[receiveParam], 1.0f);
    }
    EXPECT_EQ (deaf[keyParam], 0.0f);
    EXPECT_EQ (song.mixer[1].effects[1].params[keyMapParam], 1.5f); // the source itself is not rewritten

    SharedRecord last {};
    ASSERT_TRUE (takeLastSent (last));
    EXPECT_EQ (last[0], 2.0f / 11.0f);
    clearLastSent();
    EXPECT_FALSE (takeLastSent (last));

    // a lone Tune still stores what it sent
    Song alone;
    alone.mixer.resize (2);
    alone.mixer[1].effects = { tuneSlot (true) };
    EXPECT_EQ (sendToReceivers (alone, 1, 0), 0);
    EXPECT_TRUE (takeLastSent (last));
    clearLastSent();
}
} // namespace kelv
