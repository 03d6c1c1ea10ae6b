// Publication plays the rendered stand-ins of channels whose plugins cannot play here.
#include "engine/AudioEngine.h"
#include "instruments/SamplerInstrument.h"

#include "tests/engine/samples/SampleTestUtils.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
/** A song-mode song whose only channel is a hosted plugin on insert 1. */
Song pluginSong (const juce::String& standInPath)
{
    Song s;
    s.mode = 1;
    s.mixer = makeMixerInserts (2);
    ChannelDef c;
    c.name = "Lead";
    c.instrument = 7;
    c.plugin.id = "com.example.lead";
    c.plugin.name = "Example Lead";
    c.mixer = 1;
    if (standInPath.isNotEmpty())
    {
        StandIn r;
        r.path = standInPath.toStdString();
        r.length = 3840;
        c.standIns.push_back (r);
    }
    s.channels.push_back (c);
    s.patterns.emplace_back();
    return s;
}
} // namespace

TEST (StandInPublication, MissingPluginPlaysItsRender)
{
    const auto wav = test::scratchFolder ("stand-ins").getChildFile ("lead.wav");
    juce::WavAudioFormat format;
    const auto tone = test::sine (440.0, 44100.0, 44100, 0.5f);
    ASSERT_TRUE (test::writeAudio (format, wav, { tone, tone }, 44100.0));

    AudioEngine engine (false);
    engine.setSong (pluginSong (wav.getFullPathName()));
    EXPECT_EQ (engine.getStandInChannels(), std::vector<int> { 0 });
    EXPECT_TRUE (engine.getStandInInserts().empty());
    EXPECT_EQ (engine.getSong().channels[0].instrument, 7) << "the edited song keeps its plugin channel";

    // The rack plays the render as an audio clip from the song start.
    const auto* rack = engine.getShadowRack();
    ASSERT_NE (rack, nullptr);
    ASSERT_EQ (rack->song.channels.size(), 1u);
    EXPECT_EQ (rack->song.channels[0].instrument, 6);
    auto* clipPlayer = dynamic_cast<SamplerInstrument*> (engine.channelInstrument (0).get());
    ASSERT_NE (clipPlayer, nullptr);
    EXPECT_TRUE (clipPlayer->isAudioClip());

    // Mixing changes cannot reach a stand-in rack in place: they publish again.
    const auto generation = engine.rackGeneration;
    engine.editMerged ([] (Song& s) { s.mixer[1].volume = 0.5f; }, false);
    EXPECT_EQ (engine.rackGeneration, generation + 1);

    // A song without stand-ins clears the lists and mixes live again.
    engine.setSong (pluginSong ({}));
    EXPECT_TRUE (engine.getStandInChannels().empty());
    EXPECT_EQ (engine.getShadowRack()->song.channels[0].instrument, 7);
    const auto plain = engine.rackGeneration;
    engine.editMerged ([] (Song& s) { s.mixer[1].volume = 0.5f; }, false);
    EXPECT_EQ (engine.rackGeneration, plain);
}
