#include "live/PluginUse.h"
#include "live/StandIns.h"

#include "model/PatchNode.h"
#include "model/ValueLaws.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::sessionpack;

namespace
{
const auto allMissing = [] (const PluginRef&) { return true; };
const auto noneMissing = [] (const PluginRef&) { return false; };

PluginRef plugin (const std::string& id, const std::string& name)
{
    PluginRef r;
    r.id = id;
    r.name = name;
    return r;
}

StandIn render (std::uint64_t pattern, bool loop, const std::string& path, std::int64_t length)
{
    StandIn s;
    s.pattern = pattern;
    s.loop = loop;
    s.path = path;
    s.length = length;
    return s;
}

/** A plugin channel on insert 1 with notes in two patterns, and a hosted effect on insert 2. */
Song songWithPlugins()
{
    Song s;
    s.mode = 1;
    s.mixer = makeMixerInserts (3);
    ChannelDef synth;
    synth.name = "Lead";
    synth.instrument = 7;
    synth.plugin = plugin ("com.x.lead", "X Lead");
    synth.mixer = 1;
    synth.volume = 0.6f;
    s.channels.push_back (synth);
    ChannelDef drums;
    drums.name = "Drums";
    drums.instrument = 5;
    drums.mixer = 2;
    s.channels.push_back (drums);

    EffectSlot hosted;
    hosted.kind = 4;
    hosted.plugin = plugin ("com.y.verb", "Y Verb");
    s.mixer[2].effects = { hosted };
    s.mixer[1].sends.push_back ({ 2, 0.5f });

    for (int p = 0; p < 2; ++p)
    {
        Pattern pattern;
        pattern.uid = 100 + (std::uint64_t) p;
        for (int ch = 0; ch < 2; ++ch)
        {
            Note n;
            n.channel = ch;
            n.position = 480 * ch;
            pattern.notes.push_back (n);
        }
        pattern.channelLoops.push_back ({ 0, 3840 });
        s.patterns.push_back (pattern);
    }
    Clip a;
    a.pattern = 0;
    a.track = 2;
    a.start = 0;
    a.length = 3840;
    Clip b = a;
    b.start = 7680;
    Clip c = a;
    c.pattern = 1;
    c.start = 3840;
    s.playlist = { a, b, c };
    return s;
}
} // namespace

TEST (PluginUse, QueriesAndCollections)
{
    EffectSlot nameOnly;
    nameOnly.kind = 4;
    nameOnly.plugin = plugin ("", "Only A Name");
    EXPECT_FALSE (slotUsesPlugin (nameOnly));
    PluginList list;
    collectSlotPlugins (nameOnly, list);
    ASSERT_EQ (list.size(), 1u) << "collected although it does not count as using a plugin";

    // A plugin instrument inside a patcher channel inside a patcher effect.
    PatchNode inner;
    inner.kind = PatchNode::channelNode;
    inner.channel.instrument = 7;
    inner.channel.plugin = plugin ("com.deep", "Deep");
    PatchNode outer;
    outer.kind = PatchNode::channelNode;
    outer.channel.instrument = 41;
    outer.channel.patcher.nodes.push_back (inner);
    EffectSlot patcherSlot;
    patcherSlot.kind = 0;
    patcherSlot.patcher.nodes.push_back (outer);
    EXPECT_TRUE (slotUsesPlugin (patcherSlot));

    // The same id and name are listed once; the same id with another name twice.
    EffectSlot parallel;
    parallel.kind = 15;
    parallel.branches.resize (2);
    EffectSlot same;
    same.kind = 4;
    same.plugin = plugin ("com.deep", "Deep");
    EffectSlot renamed = same;
    renamed.plugin.name = "Deep 2";
    parallel.branches[0].chain = { same };
    parallel.branches[1].chain = { renamed, same };
    list.clear();
    collectSlotPlugins (patcherSlot, list);
    collectSlotPlugins (parallel, list);
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[1]->name, "Deep 2");
}

TEST (StandIns, NothingToReplaceGivesAPlainCopy)
{
    auto s = songWithPlugins();
    StandInsInUse used;
    used.channels = { 9 };
    EXPECT_FALSE (songHasStandIns (s));
    EXPECT_EQ (songWithStandIns (s, allMissing, &used), s);
    EXPECT_TRUE (used.channels.empty());

    s.channels[0].standIns.push_back (render (0, false, "/r/lead.wav", 20000));
    s.mixer[0].standIns.push_back (render (0, false, "/r/master.wav", 20000));
    EXPECT_TRUE (songHasStandIns (s));
    EXPECT_EQ (songWithStandIns (s, noneMissing, &used), s) << "every plugin available";
    EXPECT_EQ (songWithStandIns (s, {}, &used), s) << "no test of missing plugins";
    EXPECT_TRUE (used.channels.empty());
    EXPECT_TRUE (used.inserts.empty());
}

TEST (StandIns, InsertPlaysItsWholeSongRender)
{
    auto s = songWithPlugins();
    s.mixer[2].standIns.push_back (render (0, false, "/r/bus.wav", 100000));
    s.mixer[0].standIns.push_back (render (0, false, "/r/master.wav", 100000));
    s.mixer[0].effects = s.mixer[2].effects;
    StandInsInUse used;
    const auto r = songWithStandIns (s, allMissing, &used);

    EXPECT_EQ (used.inserts, std::vector<std::int32_t> { 2 }) << "never the master";
    EXPECT_FALSE (r.mixer[2].effects[0].on);
    EXPECT_TRUE (r.mixer[0].effects[0].on);
    EXPECT_TRUE (r.channels[1].muted) << "what fed the insert falls silent";
    EXPECT_TRUE (r.mixer[1].sends.empty());
    ASSERT_EQ (r.channels.size(), 3u);
    EXPECT_EQ (r.channels[2].name, s.mixer[2].name);
    EXPECT_EQ (r.channels[2].instrument, 6);
    EXPECT_EQ (r.channels[2].sample, "/r/bus.wav");
    EXPECT_EQ (r.channels[2].mixer, 2);
    ASSERT_EQ (r.playlist.size(), 4u);
    const auto& clip = r.playlist.back();
    EXPECT_EQ (clip.kind, Clip::audioClip);
    EXPECT_EQ (clip.track, 3) << "the row below every clip";
    EXPECT_EQ (clip.start, 0);
    EXPECT_EQ (clip.length, s.lengthTicks()) << "cut at the song length";
    EXPECT_EQ (clip.channel, 2);
    EXPECT_FLOAT_EQ (clip.gain, powerCurve11 (0.78125f));

    s.mode = 0;
    EXPECT_TRUE (songWithStandIns (s, allMissing, &used).mixer[2].effects[0].on) << "pattern mode replaces no insert";
    EXPECT_TRUE (used.inserts.empty());
}

TEST (StandIns, ChannelWithOnlyAWholeSongRenderPlaysItFromTheStart)
{
    auto s = songWithPlugins();
    s.channels[0].standIns = { render (0, false, "/r/lead.wav", 2000), render (100, true, "/r/loop.wav", 3840) };
    StandInsInUse used;
    const auto r = songWithStandIns (s, allMissing, &used);
    EXPECT_EQ (used.channels, std::vector<std::int32_t> { 0 });
    const auto& c = r.channels[0];
    EXPECT_EQ (c.instrument, 6);
    EXPECT_EQ (c.sample, "/r/lead.wav");
    EXPECT_EQ (c.name, "Lead");
    EXPECT_FLOAT_EQ (c.volume, 0.6f);
    EXPECT_TRUE (c.plugin.id.empty());
    EXPECT_EQ (c.standIns, s.channels[0].standIns);
    for (const auto& p : r.patterns)
    {
        EXPECT_EQ (p.notes.size(), 1u) << "the channel's notes are gone";
        EXPECT_TRUE (p.channelLoops.empty());
    }
    EXPECT_EQ (r.patterns[0].length, s.patternLengths()[0]) << "an automatic length stays what it was";
    ASSERT_EQ (r.playlist.size(), 4u);
    EXPECT_EQ (r.playlist.back().start, 0);
    EXPECT_EQ (r.playlist.back().length, 2000);
    EXPECT_EQ (r.playlist.back().channel, 0);
}

TEST (StandIns, OneShotRendersPlayAtThePatternClips)
{
    auto s = songWithPlugins();
    // Pattern 0 is 3840 ticks; its render has a 400-tick release tail.
    s.channels[0].standIns = { render (0, false, "/r/lead.wav", 20000), render (100, false, "/r/p0.wav", 4240) };
    Automation volume;
    volume.target.type = AutomationTarget::channelVolume;
    volume.target.a = 0;
    volume.uid = 77;
    s.automations.push_back (volume);
    Clip automationClip;
    automationClip.kind = Clip::automationClip;
    automationClip.automation = 0;
    automationClip.track = 5;
    s.playlist.push_back (automationClip);

    StandInsInUse used;
    const auto r = songWithStandIns (s, allMissing, &used);
    EXPECT_EQ (r.channels[0].sample, "") << "the channel itself plays nothing";
    ASSERT_EQ (r.channels.size(), 3u) << "clips of one pattern share a stand-in channel";
    EXPECT_EQ (r.channels[2].sample, "/r/p0.wav");
    EXPECT_EQ (r.channels[2].uid, 0u);
    EXPECT_TRUE (r.channels[2].standIns.empty());

    // Two stand-in clips for pattern 0 (pattern 1 has no render); each reaches the pattern's end,
    // so each keeps the tail, except that the second is cut at the song's end.
    std::vector<Clip> audio;
    for (const auto& c : r.playlist)
        if (c.kind == Clip::audioClip)
            audio.push_back (c);
    ASSERT_EQ (audio.size(), 2u);
    EXPECT_EQ (audio[0].start, 0);
    EXPECT_EQ (audio[0].length, 4240);
    EXPECT_EQ (audio[0].track, 2);
    EXPECT_EQ (audio[0].channel, 2);
    EXPECT_EQ (audio[1].start, 7680);
    EXPECT_EQ (audio[1].length, s.lengthTicks() - 7680);

    ASSERT_EQ (r.automations.size(), 2u) << "the volume automation follows onto the stand-in channel";
    EXPECT_EQ (r.automations[1].target.a, 2);
    EXPECT_EQ (r.automations[1].uid, 0u);
    EXPECT_EQ (r.playlist.back().kind, Clip::automationClip);
    EXPECT_EQ (r.playlist.back().automation, 1);
}

TEST (StandIns, ReplacedChannelOnAReplacedInsertStaysMuted)
{
    auto s = songWithPlugins();
    s.channels[0].mixer = 2;
    s.channels[0].standIns = { render (0, false, "/r/lead.wav", 2000) };
    s.mixer[2].standIns = { render (0, false, "/r/bus.wav", 2000) };
    StandInsInUse used;
    const auto r = songWithStandIns (s, allMissing, &used);
    EXPECT_EQ (used.inserts, std::vector<std::int32_t> { 2 });
    EXPECT_EQ (used.channels, std::vector<std::int32_t> { 0 });
    EXPECT_TRUE (r.channels[0].muted);
    EXPECT_EQ (r.channels[0].sample, "/r/lead.wav");
}

TEST (StandIns, PatternModePlaysTheLoopRenderOfTheCurrentPattern)
{
    auto s = songWithPlugins();
    s.mode = 0;
    s.currentPattern = 5; // limited to the last pattern
    s.channels[0].standIns = { render (101, true, "/r/loop1.wav", 3840), render (0, false, "/r/lead.wav", 2000) };
    StandInsInUse used;
    const auto r = songWithStandIns (s, allMissing, &used);
    EXPECT_EQ (used.channels, std::vector<std::int32_t> { 0 });
    EXPECT_EQ (r.channels[0].sample, "/r/loop1.wav");
    ASSERT_EQ (r.patterns[1].notes.size(), 2u);
    const auto& n = r.patterns[1].notes[0];
    EXPECT_EQ (n.key, 129);
    EXPECT_EQ (n.channel, 0);
    EXPECT_EQ (n.position, 0);
    EXPECT_EQ (n.length, s.patternLengths()[1]);
    EXPECT_FLOAT_EQ (n.velocity, powerCurve11 (0.78125f));
    EXPECT_EQ (r.patterns[0].notes.size(), 1u) << "only the current pattern gets the note";
    EXPECT_EQ (r.playlist, s.playlist);
}
