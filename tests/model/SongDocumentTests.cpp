#include "model/Song.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
kelv::SurfaceControl surfaceControl (std::uint8_t kind, float value, float value2 = 0.0f)
{
    kelv::SurfaceControl c;
    c.kind = kind;
    c.value = value;
    c.value2 = value2;
    return c;
}
} // namespace


using namespace kelv;

TEST (SongDocument, DefaultSong)
{
    Song s;
    EXPECT_EQ (s.bpm, 130.0);
    EXPECT_EQ (s.beatsPerBar, 4);
    EXPECT_TRUE (s.channels.empty());
    EXPECT_TRUE (s.patterns.empty());
    EXPECT_TRUE (s.mixer.empty());
    ASSERT_EQ (s.arrangements.size(), 1u);
    EXPECT_EQ (s.arrangements[0].name, "Arrangement 1");
    EXPECT_TRUE (s.arrangements[0].clips.empty());
    EXPECT_EQ (s.currentArrangement, 0);
    EXPECT_EQ (s.scaleRoot, -2);
    EXPECT_TRUE (s.autoPdc);
    EXPECT_TRUE (s.compensateAutomations);
    EXPECT_EQ (s.session.me, 1);
    EXPECT_TRUE (s.info.isEmpty());
}

TEST (SongDocument, CopyIsIndependent)
{
    Song a;
    a.mixer = makeMixerInserts (4);
    a.channels.resize (2);
    a.patterns.resize (1);
    a.patterns[0].notes.push_back (Note { 0, 240, 0, 60, 0.8f });
    a.arrangements.emplace_back().name = "Second";
    a.arrangements[1].clips.push_back (Clip {});
    a.playlist.push_back (Clip {});
    a.playlist[0].autoFadeIn = 30;
    a.mixer[1].effects.push_back (EffectSlot {});

    Song b = a;
    EXPECT_TRUE (a == b);
    EXPECT_EQ (b.playlist[0].autoFadeIn, 30);
    EXPECT_EQ (b.channels[0].instanceId, a.channels[0].instanceId);

    b.patterns[0].notes[0].key = 61;
    b.arrangements[1].clips[0].start = 960;
    b.mixer[1].effects[0].params[5] = 0.5f;
    b.channels[1].name = "x";
    EXPECT_EQ (a.patterns[0].notes[0].key, 60);
    EXPECT_EQ (a.arrangements[1].clips[0].start, 0);
    EXPECT_EQ (a.mixer[1].effects[0].params[5], 0.0f);
    EXPECT_TRUE (a.channels[1].name.empty());
    EXPECT_FALSE (a == b);

    Song moved = std::move (b);
    EXPECT_EQ (moved.patterns[0].notes[0].key, 61);
    b = a; // a moved-from song can be assigned to
    EXPECT_TRUE (a == b);
    b = b;
    EXPECT_TRUE (a == b);
}

TEST (SongDocument, ClipKindsAreToldApartByKindOnly)
{
    Clip p, au;
    au.kind = Clip::audioClip;
    au.pattern = p.pattern;
    EXPECT_FALSE (p == au);
    au.kind = Clip::patternClip;
    EXPECT_TRUE (p == au);
}

TEST (SongDocument, AssignEntityIds)
{
    Song s;
    s.session.me = 3;
    s.channels.resize (2);
    s.patterns.resize (2);
    s.playlist.resize (1);
    s.arrangements.emplace_back().name = "B";
    s.arrangements[1].clips.resize (1);
    const std::uint64_t existing = (std::uint64_t (3) << 40) | 41;
    s.patterns[0].uid = existing;
    s.patterns[1].uid = existing; // duplicate

    EXPECT_TRUE (s.assignEntityIds());
    EXPECT_FALSE (s.projectId.empty());
    EXPECT_EQ (s.patterns[0].uid, existing);
    EXPECT_NE (s.patterns[1].uid, existing);
    EXPECT_EQ (s.patterns[1].uid >> 40, 3u);
    EXPECT_GT (s.patterns[1].uid & 0xffffffffffull, 41u);
    EXPECT_NE (s.channels[0].uid, 0u);
    EXPECT_NE (s.channels[0].uid, s.channels[1].uid);
    EXPECT_NE (s.arrangements[1].clips[0].uid, 0u);
    EXPECT_NE (s.playlist[0].uid, 0u);
    EXPECT_EQ (s.nextUid & 0xffffffffffull, s.nextUid);

    EXPECT_FALSE (s.assignEntityIds()); // nothing left to assign
}

TEST (ChannelDefinition, Defaults)
{
    ChannelDef c;
    EXPECT_EQ (c.instrument, 4);
    EXPECT_FLOAT_EQ (c.volume, 0.78f);
    EXPECT_EQ (c.mixer, 0);
    EXPECT_EQ (c.group, -1);
    EXPECT_EQ (c.keyRegionLow, 0);
    EXPECT_EQ (c.keyRegionHigh, 127);
    EXPECT_EQ (c.misc.rootNote, 60);
    EXPECT_EQ (c.misc.pitchRange, 2);
    EXPECT_TRUE (c.misc.mainPitch);
    EXPECT_TRUE (c.misc.fullPorta);
    EXPECT_FLOAT_EQ (c.misc.portaTime, 0.125f);
    EXPECT_FLOAT_EQ (c.synthSettings.portaTime, 0.125f);
    EXPECT_FLOAT_EQ (c.samplerSettings.portaTime, 0.125f);
    EXPECT_EQ (c.synthSettings.osc[0].wave, 2);
    EXPECT_FLOAT_EQ (c.synthSettings.osc[0].level, 1.0f);
    EXPECT_EQ (c.synthSettings.osc[1].level, 0.0f);
    EXPECT_EQ (c.synthSettings.osc[2].level, 0.0f);
    EXPECT_FLOAT_EQ (c.synthSettings.attack, 0.005f);
    EXPECT_FLOAT_EQ (c.synthSettings.decay, 0.3f);
    EXPECT_FLOAT_EQ (c.synthSettings.sustain, 1.0f);
    EXPECT_FLOAT_EQ (c.synthSettings.release, 0.25f);
    EXPECT_FLOAT_EQ (c.synthSettings.cutoff, 2500.0f);
    EXPECT_EQ (c.arp.direction, 0);
    EXPECT_EQ (c.arp.range, 1);
    EXPECT_FLOAT_EQ (c.arp.time, 0.25f);
    EXPECT_FLOAT_EQ (c.arp.gate, 0.5f);
    EXPECT_EQ (c.arp.repeat, 1);
    EXPECT_TRUE (c.arp.chordSustain);
    EXPECT_EQ (c.misc.echo.echoes, 4);
    EXPECT_FLOAT_EQ (c.misc.echo.time, 0.75f);
    EXPECT_EQ (c.misc.echo.feed, 0.0f);
    EXPECT_EQ (c.misc.velocityTracking.mid, 100);
    EXPECT_EQ (c.misc.keyTracking.mid, 60);
    EXPECT_EQ (c.loopSprouter.pattern, -1);
}

TEST (ChannelDefinition, InstanceIdsAndEquality)
{
    ChannelDef a, b;
    EXPECT_NE (a.instanceId, b.instanceId);
    EXPECT_TRUE (a == b);
    ChannelDef c = a;
    EXPECT_EQ (c.instanceId, a.instanceId);

    b.volume = std::numeric_limits<float>::quiet_NaN();
    ChannelDef d = b;
    EXPECT_FALSE (b == d); // NaN never equal
    b.volume = -0.0f;
    a.volume = 0.0f;
    EXPECT_TRUE (a == b);

    a.synthSettings.spectrumTarget[255] = 1.0f;
    EXPECT_FALSE (a == b);
    b.synthSettings.spectrumTarget[255] = 1.0f;
    a.keyLabels[5] = "Kick";
    EXPECT_FALSE (a == b);
    b.keyLabels[5] = "Kick";
    EXPECT_TRUE (a == b);
    a.drOrigin.print = 7;
    EXPECT_FALSE (a == b);
}

TEST (ChannelDefinition, VoiceSettingAccessors)
{
    ChannelDef sampler;
    sampler.instrument = 5;
    sampler.samplerSettings.portaTime = 2.0f;
    EXPECT_FLOAT_EQ (sampler.portaTime(), 2.0f);

    ChannelDef midiOut;
    midiOut.instrument = 40;
    midiOut.misc.porta = true;
    midiOut.misc.portaTime = 3.0f;
    EXPECT_FALSE (midiOut.portaEnabled());
    EXPECT_FALSE (midiOut.monoAvailable());
    EXPECT_FLOAT_EQ (midiOut.portaTime(), 3.0f);

    ChannelDef synth;
    synth.setPorta (true, 6.0f);
    EXPECT_FLOAT_EQ (synth.synthSettings.portaTime, 4.0f);
    EXPECT_FLOAT_EQ (synth.samplerSettings.portaTime, 4.0f);
    EXPECT_FLOAT_EQ (synth.misc.portaTime, 4.0f);
    EXPECT_TRUE (synth.portaEnabled());
    synth.setMono (true);
    EXPECT_TRUE (synth.monoEnabled());
    EXPECT_TRUE (synth.misc.mono);

    ChannelDef kind48;
    kind48.instrument = 48;
    EXPECT_TRUE (kind48.monoAvailable());
}

TEST (ChannelDefinition, CutSelf)
{
    ChannelDef c;
    EXPECT_FALSE (c.cutsItself());
    c.samplerSettings.cut = true;
    EXPECT_TRUE (c.cutsItself()); // falls back to the sampler flag
    c.samplerSettings.cut = false;
    EXPECT_EQ (c.setCutsItself (3, true), 1003);
    EXPECT_EQ (c.cut, 1003);
    EXPECT_EQ (c.cutBy, 1003);
    EXPECT_TRUE (c.cutsItself());
    EXPECT_EQ (cutGroupLabel (1003, 3), "self");
    EXPECT_EQ (cutGroupLabel (1003, 4), "1003");
    EXPECT_EQ (cutGroupLabel (0, 4), "--");
    EXPECT_EQ (c.setCutsItself (3, false), 0);
    EXPECT_FALSE (c.cutsItself());
}

TEST (EffectSlotEquality, Rules)
{
    EffectSlot a;
    EffectSlot b = a;
    EXPECT_EQ (a.id, b.id);
    EffectSlot fresh;
    EXPECT_EQ (fresh.id, a.id + 1);
    EXPECT_TRUE (a == fresh); // runtime id not compared

    b.idleBypass = false;
    EXPECT_TRUE (a == b);
    b.params[191] = 0.1f;
    EXPECT_FALSE (a == b);

    EffectSlot n;
    n.params[3] = std::numeric_limits<float>::quiet_NaN();
    EffectSlot nCopy = n;
    EXPECT_FALSE (n == nCopy);

    EffectSlot par1, par2;
    par1.kind = par2.kind = 15;
    par1.branches.push_back ({ { EffectSlot {} }, 1.0f });
    par2.branches.push_back ({ { EffectSlot {} }, 1.0f });
    EXPECT_TRUE (par1 == par2);
    par2.branches[0].chain[0].mix = 0.5f;
    EXPECT_FALSE (par1 == par2);
    par2.branches[0].chain[0].mix = 1.0f;
    par2.links.push_back ({});
    EXPECT_FALSE (par1 == par2);

    EffectSlot p1, p2;
    p1.plugin.name = "shown";
    EXPECT_TRUE (p1 == p2); // the display name is not compared
    p1.plugin.foreign.format = 2;
    EXPECT_FALSE (p1 == p2);
}

TEST (PatcherEquality, NodesHeadsAndOrder)
{
    PatchBusHead h1, h2;
    h1.head.kind = 3;
    EXPECT_TRUE (h1 == h2); // absent heads are not compared
    h1.hasHead = h2.hasHead = true;
    EXPECT_FALSE (h1 == h2);

    PatchNode channelNode, effectNode;
    channelNode.kind = PatchNode::channelNode;
    EXPECT_FALSE (channelNode == effectNode);

    PatchNode c1 = channelNode, c2 = channelNode;
    c2.channel.patcher.fromNotesHidden = true;
    EXPECT_FALSE (c1 == c2);

    PatcherDoc d1, d2;
    PatchNode n1, n2;
    n1.label = "a";
    n2.label = "b";
    d1.nodes = { n1, n2 };
    d2.nodes = { n2, n1 };
    EXPECT_FALSE (d1 == d2);
    d2.nodes = { n1, n2 };
    EXPECT_TRUE (d1 == d2);

    PatcherDoc def;
    EXPECT_EQ (def.io[2], 560.0f);
    EXPECT_EQ (def.surfaceAt[1], 30.0f);
    SurfaceControl s1 = surfaceControl (1, 0.5f, 0.2f), s2 = surfaceControl (1, 0.5f, 0.7f);
    EXPECT_TRUE (s1 == s2);
    s1.kind = s2.kind = SurfaceControl::xyPad;
    EXPECT_FALSE (s1 == s2);

    // name, place, size and MIDI output count too
    const SurfaceControl base = surfaceControl (0, 0.5f);
    for (auto change : { +[] (SurfaceControl& c) { c.name = "x"; }, +[] (SurfaceControl& c) { c.x = 41.0f; },
                         +[] (SurfaceControl& c) { c.y = 41.0f; }, +[] (SurfaceControl& c) { c.size = 1.5f; },
                         +[] (SurfaceControl& c) { c.midiType = 0; }, +[] (SurfaceControl& c) { c.midiNumber = 1; },
                         +[] (SurfaceControl& c) { c.midiLow = 1; }, +[] (SurfaceControl& c) { c.midiHigh = 126; } })
    {
        auto other = base;
        change (other);
        EXPECT_FALSE (other == base);
    }
}
