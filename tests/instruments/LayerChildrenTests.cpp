// Which children of a Layer channel play a note, with what gain, and the edits of a child list.
#include "instruments/LayerChildren.h"
#include "model/Song.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
/** Channel 0 is the layer; 1..count are synth children with the whole keyboard. */
std::vector<ChannelDef> layerWith (int count, std::vector<std::int32_t> children)
{
    std::vector<ChannelDef> channels ((size_t) count + 1);
    channels[0].instrument = 43;
    channels[0].layer.children = std::move (children);
    return channels;
}

std::vector<layer::ChildGain> pick (const std::vector<ChannelDef>& channels, int key, std::uint32_t& state, std::int32_t& counter, int* result = nullptr)
{
    layer::ChildGain picks[64];
    for (auto& p : picks)
        p = { 0, 1.0f };
    const int n = layer::pickChildren (0, key, channels, state, counter, picks, 64);
    if (result != nullptr)
        *result = n;
    return { picks, picks + std::max (n, 0) };
}
} // namespace

TEST (LayerChildren, InvalidEntriesNeverPlay)
{
    auto channels = layerWith (3, { 0, 2, -1, 7, 1, 3 });
    channels[3].instrument = 43; // another layer
    std::uint32_t state = 0;
    std::int32_t counter = 0;
    const auto picked = pick (channels, 60, state, counter);
    ASSERT_EQ (picked.size(), 2u);
    EXPECT_EQ (picked[0].channel, 2);
    EXPECT_EQ (picked[1].channel, 1);
    EXPECT_EQ (layer::validChildren (channels, 0), (std::vector<int> { 2, 1 }));
    EXPECT_TRUE (layer::validChildren (channels, 9).empty());
}

TEST (LayerChildren, CrossfadeGainsByListPosition)
{
    auto channels = layerWith (3, { 1, 2, 3 });
    channels[0].layer.crossfade = true;
    std::uint32_t state = 0;
    std::int32_t counter = 0;
    channels[0].layer.fade = 0.5f;
    auto picked = pick (channels, 60, state, counter);
    ASSERT_EQ (picked.size(), 1u); // gains 0, 1, 0: only the middle one plays
    EXPECT_EQ (picked[0].channel, 2);
    EXPECT_FLOAT_EQ (picked[0].gain, 1.0f);
    channels[0].layer.fade = 0.25f;
    picked = pick (channels, 60, state, counter);
    ASSERT_EQ (picked.size(), 2u);
    EXPECT_FLOAT_EQ (picked[0].gain, 0.5f);
    EXPECT_FLOAT_EQ (picked[1].gain, 0.5f);
    EXPECT_FLOAT_EQ (layer::crossfadeGain (0, 1, 0.3f), 0.3f);

    // One entry: the gain is the fade itself; at 0 nothing plays, and a random pick reports 0.
    auto single = layerWith (1, { 1 });
    single[0].layer.crossfade = true;
    single[0].layer.fade = 0.0f;
    EXPECT_TRUE (pick (single, 60, state, counter).empty());
    single[0].layer.random = true;
    int result = -1;
    pick (single, 60, state, counter, &result);
    EXPECT_EQ (result, 0);
}

TEST (LayerChildren, SequentialCyclesAndRandomPicksFromTheState)
{
    auto channels = layerWith (4, { 1, 2, 3, 4 });
    channels[3].keyRegionLow = 70; // does not play key 60
    channels[0].layer.sequential = true;
    std::uint32_t state = 0;
    std::int32_t counter = 0;
    std::vector<int> order;
    for (int i = 0; i < 4; ++i)
        order.push_back (pick (channels, 60, state, counter)[0].channel);
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 4, 1 }));
    counter = -5; // a negative counter still lands in range
    EXPECT_EQ (pick (channels, 60, state, counter).size(), 1u);

    auto five = layerWith (5, { 1, 2, 3, 4, 5 });
    five[0].layer.random = true;
    five[0].layer.sequential = true; // random wins
    state = 0;
    EXPECT_EQ (pick (five, 60, state, counter)[0].channel, 2); // pick 1 of 5
    EXPECT_EQ (state, 1013904223u);
    auto three = layerWith (3, { 1, 2, 3 });
    three[0].layer.random = true;
    state = 0;
    EXPECT_EQ (pick (three, 60, state, counter)[0].channel, 1); // pick 0 of 3
}

TEST (LayerChildren, ListEditsRootNotesAndGains)
{
    Song song;
    song.channels.resize (6);
    song.channels[0].instrument = 43;
    song.setLayerChildren (0, { 5, 3, 5, -1, 0 });
    EXPECT_EQ (song.channels[0].layer.children, (std::vector<std::int32_t> { 3, 5 }));
    song.setLayerChildren (9, { 1 }); // not a channel: nothing
    EXPECT_EQ (layer::layersContaining (song.channels, 5), (std::vector<int> { 0 }));
    EXPECT_TRUE (layer::layersContaining (song.channels, 4).empty());

    ChannelDef sampler;
    sampler.instrument = 5;
    EXPECT_EQ (sampler.moveRootNote (72), -12);
    EXPECT_EQ (sampler.samplerSettings.pitch, -12.0f);
    EXPECT_EQ (sampler.misc.rootNote, 72);
    ChannelDef low;
    low.instrument = 5;
    low.moveRootNote (20);
    EXPECT_EQ (low.samplerSettings.pitch, 24.0f);
    EXPECT_EQ (low.misc.rootNote, 36);
    ChannelDef synth;
    EXPECT_EQ (synth.moveRootNote (200), 127);

    song.channels[0].misc.rootNote = 48;
    song.channels[3].instrument = 5;
    layer::splitChildren (song.channels, 0);
    EXPECT_EQ (song.channels[3].keyRegionLow, 48);
    EXPECT_EQ (song.channels[5].keyRegionHigh, 49);
    EXPECT_TRUE (song.channels[5].misc.addToKey);
    EXPECT_FALSE (song.channels[3].misc.addToKey); // samplers keep their flag
    layer::resetChildren (song.channels, 0);
    EXPECT_EQ (song.channels[5].keyRegionLow, 0);
    EXPECT_EQ (song.channels[5].misc.rootNote, 60);
    EXPECT_FALSE (song.channels[5].misc.addToKey);

    ChannelDef gain;
    gain.volume = 0.0f;
    EXPECT_EQ (gain.volumeGain(), 0.0f);
    gain.volume = 1.0f;
    EXPECT_FLOAT_EQ (gain.volumeGain(), 1.0f);
    gain.volume = 0.78f;
    EXPECT_NEAR (gain.volumeGain(), 0.549f, 0.001f);
    gain.samplerSettings.pitch = 2.0f;
    gain.misc.rootNote = 62;
    EXPECT_FLOAT_EQ (gain.pitchOffsetCents(), 0.0f);
}

TEST (LayerChildren, EditorCommandsOnTheSong)
{
    Song song;
    song.channels.resize (8);
    song.channels[3].instrument = 43;
    song.channels[7].instrument = 43;
    song.setLayerChildren (3, { 2, 3, 5, 7 });
    EXPECT_EQ (song.channels[3].layer.children, (std::vector<std::int32_t> { 2, 5 }));
    song.setLayerChildren (3, { 3 });
    EXPECT_TRUE (song.channels[3].layer.children.empty());

    // A child listed twice leaves both times; a channel that is gone changes nothing.
    song.channels[3].layer.children = { 2, 5, 2, 6 };
    layer::removeChild (song.channels, 3, 2);
    EXPECT_EQ (song.channels[3].layer.children, (std::vector<std::int32_t> { 5, 6 }));
    layer::removeChild (song.channels, 3, 12);
    EXPECT_EQ (song.channels[3].layer.children, (std::vector<std::int32_t> { 5, 6 }));

    // Split from a root near the top clamps the keys; an audio clip keeps its add-to-key flag on reset.
    song.channels[3].misc.rootNote = 126;
    song.channels[3].layer.children = { 4, 5, 6 };
    song.channels[6].instrument = 6;
    song.channels[6].misc.addToKey = true;
    layer::splitChildren (song.channels, 3);
    for (auto [channel, key] : { std::pair { 4, 126 }, { 5, 127 }, { 6, 127 } })
    {
        EXPECT_EQ (song.channels[(size_t) channel].keyRegionLow, key) << channel;
        EXPECT_EQ (song.channels[(size_t) channel].keyRegionHigh, key) << channel;
    }
    layer::resetChildren (layer::childChannels (song.channels, 3));
    EXPECT_EQ (song.channels[6].keyRegionLow, 0);
    EXPECT_EQ (song.channels[6].keyRegionHigh, 127);
    EXPECT_EQ (song.channels[6].misc.rootNote, 60);
    EXPECT_TRUE (song.channels[6].misc.addToKey);

    song.channels[5].keyRegionLow = song.channels[5].keyRegionHigh = 40;
    layer::wholeKeyboardFor (layer::childChannels (song.channels, 3), 7); // past the end: nothing
    EXPECT_EQ (song.channels[5].keyRegionLow, 40);
    layer::wholeKeyboardFor (layer::childChannels (song.channels, 3), 1);
    EXPECT_EQ (song.channels[5].keyRegionLow, 0);
    EXPECT_EQ (song.channels[5].keyRegionHigh, 127);

    // Group names match byte for byte; a new name is appended.
    song.channelGroups = { "Drums", "Pads" };
    layer::groupChildren (song, 3, "pads");
    EXPECT_EQ (song.channelGroups, (std::vector<std::string> { "Drums", "Pads", "pads" }));
    EXPECT_EQ (song.channels[4].group, 2);
    EXPECT_EQ (song.channels[3].group, 2);
    layer::groupChildren (song, 3, "Drums");
    EXPECT_EQ (song.channels[6].group, 0);
    EXPECT_EQ (song.channelGroups.size(), 3u);
}

TEST (LayerChildren, DeletingChildrenRemovesHighestFirst)
{
    Song song;
    song.channels.resize (9);
    for (int i = 0; i < 9; ++i)
        song.channels[(size_t) i].name = "c" + std::to_string (i);
    song.channels[5].instrument = 43;
    song.channels[5].layer.children = { 3, 7 };
    layer::deleteChildren (song, layer::validChildren (song.channels, 5));
    ASSERT_EQ (song.channels.size(), 7u);
    EXPECT_EQ (song.channels[4].name, "c5");
    EXPECT_EQ (song.channels[4].instrument, 43);
    EXPECT_TRUE (song.channels[4].layer.children.empty());
    EXPECT_EQ (song.channels[5].name, "c6");
    EXPECT_EQ (song.channels[6].name, "c8");
}
} // namespace kelv
