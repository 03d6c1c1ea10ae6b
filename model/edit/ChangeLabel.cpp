#include "model/edit/ChangeLabel.h"

namespace kelv
{
namespace
{
    bool sameMarkers (const std::vector<Marker>& a, const std::vector<Marker>& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
        {
            const auto& x = a[i];
            const auto& y = b[i];

            if (x.tick != y.tick || x.name != y.name || x.numerator != y.numerator
                || x.denominator != y.denominator || x.action != y.action)
                return false;
        }

        return true;
    }

    bool sameClip (const Clip& a, const Clip& b)
    {
        return a.pattern == b.pattern && a.track == b.track && a.start == b.start && a.length == b.length
               && a.offset == b.offset && a.offsetFraction == b.offsetFraction && a.kind == b.kind
               && a.channel == b.channel && a.automation == b.automation && a.fadeIn == b.fadeIn
               && a.fadeOut == b.fadeOut && a.gain == b.gain && a.pan == b.pan && a.muted == b.muted
               && a.pitch == b.pitch && a.reversed == b.reversed && a.speed == b.speed;
    }

    ChangeLabel label (const char* text, std::string argument = {})
    {
        return ChangeLabel { text, std::move (argument) };
    }
} // namespace

bool sameEventLanes (const std::vector<PatternEvents>& a, const std::vector<PatternEvents>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
    {
        if (! (a[i].target == b[i].target) || a[i].points.size() != b[i].points.size())
            return false;

        for (size_t p = 0; p < a[i].points.size(); ++p)
            if (a[i].points[p].tick != b[i].points[p].tick || a[i].points[p].value != b[i].points[p].value)
                return false;
    }

    return true;
}

bool sameChannelForLabel (const ChannelDef& a, const ChannelDef& b)
{
    return a.name == b.name && a.instrument == b.instrument && a.volume == b.volume && a.pan == b.pan
           && a.muted == b.muted && a.sample == b.sample && a.zones == b.zones && a.mixer == b.mixer
           && a.plugin == b.plugin && a.controllerState == b.controllerState && a.modelParams == b.modelParams
           && a.pluginState == b.pluginState && a.samplerSettings == b.samplerSettings
           && a.synthSettings == b.synthSettings && a.swingMix == b.swingMix && a.arp == b.arp && a.cut == b.cut
           && a.cutBy == b.cutBy && a.colour == b.colour && a.soloLock == b.soloLock;
}

bool sameEffectSlots (const std::vector<EffectSlot>& a, const std::vector<EffectSlot>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto& x = a[i];
        const auto& y = b[i];

        if (x.kind != y.kind || x.on != y.on || x.params != y.params || x.mix != y.mix || ! (x.plugin == y.plugin)
            || x.sidechain != y.sidechain || x.sidechain2 != y.sidechain2 || x.sendTransient != y.sendTransient
            || x.sendSustain != y.sendSustain || x.branches.size() != y.branches.size() || x.state != y.state
            || x.preset != y.preset || x.abOther != y.abOther || x.abB != y.abB)
            return false;
    }

    return true;
}

bool sameInsertRouting (const Insert& a, const Insert& b)
{
    if (a.sends.size() != b.sends.size())
        return false;

    for (size_t i = 0; i < a.sends.size(); ++i)
        if (a.sends[i].target != b.sends[i].target || a.sends[i].level != b.sends[i].level)
            return false;

    return a.toMaster == b.toMaster && a.masterLevel == b.masterLevel;
}

bool sameInsertEq (const std::array<float, 9>& a, const std::array<float, 9>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;

    return true;
}

bool sameInsertForLabel (const Insert& a, const Insert& b)
{
    return a.name == b.name && a.volume == b.volume && a.pan == b.pan && a.muted == b.muted && a.solo == b.solo
           && a.soloSources == b.soloSources && sameEffectSlots (a.effects, b.effects) && sameInsertRouting (a, b)
           && a.stereo == b.stereo && a.colour == b.colour && a.invertPhase == b.invertPhase
           && a.swapChannels == b.swapChannels && sameInsertEq (a.eq, b.eq) && a.inputChannel == b.inputChannel
           && a.inputStereo == b.inputStereo && a.monitor == b.monitor && a.recordSafe == b.recordSafe
           && a.recordTo == b.recordTo && a.recordSource == b.recordSource && a.recordDryToo == b.recordDryToo
           && a.outputChannel == b.outputChannel && a.outputMode == b.outputMode && a.latencyMs == b.latencyMs
           && a.latencyBypass == b.latencyBypass && a.compensateMasterLatency == b.compensateMasterLatency;
}

bool sameClips (const std::vector<Clip>& a, const std::vector<Clip>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (! sameClip (a[i], b[i]))
            return false;

    return true;
}

bool sameAutomation (const Automation& a, const Automation& b)
{
    if (a.name != b.name || ! (a.target == b.target) || a.points.size() != b.points.size())
        return false;

    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].tick != b.points[i].tick || a.points[i].value != b.points[i].value
            || a.points[i].tension != b.points[i].tension)
            return false;

    return true;
}

bool samePatternBlocks (const std::vector<PatternBlock>& a, const std::vector<PatternBlock>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].pattern != b[i].pattern || a[i].tick != b[i].tick)
            return false;

    return true;
}

ChangeLabel describeSongChange (const Song& before, const Song& after)
{
    // Patterns
    if (after.patterns.size() > before.patterns.size())
        return label ("Add pattern");
    if (after.patterns.size() < before.patterns.size())
        return label ("Delete pattern");

    for (size_t i = 0; i < after.patterns.size(); ++i)
    {
        const auto& p = before.patterns[i];
        const auto& q = after.patterns[i];

        if (q.notes.size() > p.notes.size())
            return label ("Add notes: {0}", q.name);
        if (q.notes.size() < p.notes.size())
            return label ("Delete notes: {0}", q.name);
        if (q.notes != p.notes)
            return label ("Edit notes: {0}", q.name);
        if (q.name != p.name || q.colour != p.colour)
            return label ("Rename pattern: {0}", q.name);
        if (q.length != p.length)
            return label ("Pattern length: {0}", q.name);
        if (q.loopOn != p.loopOn || q.loopMode != p.loopMode || q.channelLoops != p.channelLoops)
            return label ("Channel looping: {0}", q.name);
        if (! sameMarkers (p.markers, q.markers))
            return label ("Pattern markers: {0}", q.name);
        if (! sameEventLanes (p.events, q.events))
            return label ("Edit events: {0}", q.name);
    }

    // Channels
    if (after.channels.size() > before.channels.size())
        return label ("Add channel");
    if (after.channels.size() < before.channels.size())
        return label ("Delete channel");

    for (size_t i = 0; i < after.channels.size(); ++i)
    {
        const auto& c = before.channels[i];
        const auto& d = after.channels[i];

        if (sameChannelForLabel (c, d))
            continue;

        if (c.name != d.name)
            for (const auto& other : before.channels)
                if (other.name == d.name)
                    return label ("Move channels");

        auto muteOnly = c;
        muteOnly.muted = d.muted;
        if (sameChannelForLabel (muteOnly, d))
            return label ("Mute: {0}", d.name);

        auto levelOnly = c;
        levelOnly.volume = d.volume;
        levelOnly.pan = d.pan;
        if (sameChannelForLabel (levelOnly, d))
            return label ("Channel level: {0}", d.name);

        return label ("Channel: {0}", d.name);
    }

    // Mixer inserts
    if (after.mixer.size() > before.mixer.size())
        return label ("Add insert");
    if (after.mixer.size() < before.mixer.size())
        return label ("Remove insert");

    for (size_t i = 0; i < after.mixer.size(); ++i)
    {
        const auto& a = before.mixer[i];
        const auto& b = after.mixer[i];

        if (sameInsertForLabel (a, b))
            continue;

        if (a.name != b.name)
            for (const auto& other : before.mixer)
                if (other.name == b.name)
                    return label ("Move inserts");

        if (! sameEffectSlots (a.effects, b.effects))
            return label ("Effects: {0}", b.name);
        if (! sameInsertRouting (a, b))
            return label ("Routing: {0}", b.name);
        if (a.volume != b.volume || a.pan != b.pan)
            return label ("Mixer level: {0}", b.name);
        if (a.latencyMs != b.latencyMs || a.latencyBypass != b.latencyBypass
            || a.compensateMasterLatency != b.compensateMasterLatency)
            return label ("Track latency: {0}", b.name);

        return label ("Mixer: {0}", b.name);
    }

    // Pattern blocks
    if (before.patternBlocks != after.patternBlocks)
        return label ("Pattern blocks");

    if (! samePatternBlocks (before.blocks, after.blocks))
    {
        if (after.blocks.empty() && after.playlist.size() > before.playlist.size())
            return label ("Turn pattern blocks into clips");
        if (after.blocks.size() > before.blocks.size())
            return label ("Paint pattern blocks");
        if (after.blocks.size() < before.blocks.size())
            return label ("Erase pattern blocks");
        return label ("Edit pattern blocks");
    }

    // Clips
    if (! sameClips (before.playlist, after.playlist))
    {
        if (after.playlist.size() > before.playlist.size())
            return label ("Add clips");
        if (after.playlist.size() < before.playlist.size())
            return label ("Delete clips");
        return label ("Edit clips");
    }

    if (before.automations.size() != after.automations.size())
        return label ("Automation");
    for (size_t i = 0; i < after.automations.size(); ++i)
        if (! sameAutomation (before.automations[i], after.automations[i]))
            return label ("Automation");

    if (before.bpm != after.bpm)
        return label ("Tempo");
    if (before.swing != after.swing)
        return label ("Swing");
    if (before.beatsPerBar != after.beatsPerBar)
        return label ("Time signature");
    if (! (before.info == after.info))
        return label ("Project info");
    if (before.masterPitch != after.masterPitch)
        return label ("Master pitch");
    if (before.loopStart != after.loopStart || before.loopEnd != after.loopEnd)
        return label ("Time selection");
    if (! sameMarkers (before.markers(), after.markers()))
        return label ("Markers");
    if (before.arrangements.size() != after.arrangements.size()
        || before.currentArrangement != after.currentArrangement)
        return label ("Arrangements");

    if (before.playlistTracks.size() != after.playlistTracks.size())
        return label ("Playlist tracks");
    for (size_t i = 0; i < after.playlistTracks.size(); ++i)
    {
        const auto& s = before.playlistTracks[i];
        const auto& t = after.playlistTracks[i];

        if (s.name != t.name || s.muted != t.muted || s.colour != t.colour || s.grouped != t.grouped
            || s.collapsed != t.collapsed || s.locked != t.locked)
            return label ("Playlist tracks");
    }
    for (size_t i = 0; i < after.playlistTracks.size(); ++i)
        if (before.playlistTracks[i].height != after.playlistTracks[i].height
            || before.playlistTracks[i].lockValue != after.playlistTracks[i].lockValue)
            return label ("Track height");

    if (before.mode != after.mode)
        return label ("Pattern / song mode");
    if (before.currentPattern != after.currentPattern)
        return label ("Select pattern");

    return label ("Edit");
}
} // namespace kelv
