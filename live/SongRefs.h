#pragma once

#include "model/Song.h"

#include <algorithm>

// Visitors over the fields that refer to a channel, a pattern or an automation clip by list
// position. A map has channel (int32&), pattern (int32&) and automation (int32&), each free to
// rewrite the value; the live keys use them to compare records of different songs by the
// entities they name and to carry a record from one song into another.
namespace kelv::live::refs
{
template <typename Map>
void visit (AutomationTarget& target, Map& map)
{
    if (target.isChannelTarget())
        map.channel (target.a);
}

template <typename Map>
void visit (ChannelDef& channel, Map& map)
{
    for (auto& child : channel.layer.children)
        map.channel (child);
    if (channel.loopSprouter.pattern >= 0)
        map.pattern (channel.loopSprouter.pattern);
}

/** The pattern's own references: event lanes and channel loops, not its notes. */
template <typename Map>
void visitWithoutNotes (Pattern& pattern, Map& map)
{
    for (auto& lane : pattern.events)
        visit (lane.target, map);
    for (auto& loop : pattern.channelLoops)
        map.channel (loop.channel);
}

template <typename Map>
void visit (Note& note, Map& map)
{
    map.channel (note.channel);
}

/** The pattern's own references and those of its notes. */
template <typename Map>
void visit (Pattern& pattern, Map& map)
{
    visitWithoutNotes (pattern, map);
    for (auto& note : pattern.notes)
        visit (note, map);
}

template <typename Map>
void visit (Clip& clip, Map& map)
{
    if (clip.kind == Clip::patternClip)
        map.pattern (clip.pattern);
    else if (clip.kind == Clip::audioClip)
        map.channel (clip.channel);
    else if (clip.kind == Clip::automationClip)
        map.automation (clip.automation);
}

template <typename Map>
void visit (PatternBlock& block, Map& map)
{
    map.pattern (block.pattern);
}

template <typename Map>
void visit (Automation& automation, Map& map)
{
    visit (automation.target, map);
    map.channel (automation.source[3]);
}

template <typename Map>
void visit (PlaylistTrack& track, Map& map)
{
    map.channel (track.channel);
}

template <typename Map>
void visit (MidiLink& link, Map& map)
{
    auto target = link.target();
    visit (target, map);
    link.setTarget (target);
}

template <typename Map>
void visit (InitialValue& value, Map& map)
{
    visit (value.target, map);
}

/** The arrangement's blocks and clips (a song's current arrangement holds stale copies). */
template <typename Map>
void visit (Arrangement& arrangement, Map& map)
{
    for (auto& block : arrangement.blocks)
        visit (block, map);
    for (auto& clip : arrangement.clips)
        visit (clip, map);
}

/** Every reference of the song, except the current pattern and the current arrangement's stale
    copies. */
template <typename Map>
void visitSong (Song& song, Map& map)
{
    for (auto& channel : song.channels)
        visit (channel, map);
    for (auto& pattern : song.patterns)
        visit (pattern, map);
    song.forEachClipList ([&map] (std::vector<Clip>& clips)
    {
        for (auto& clip : clips)
            visit (clip, map);
    });
    song.forEachBlockList ([&map] (std::vector<PatternBlock>& blocks)
    {
        for (auto& block : blocks)
            visit (block, map);
    });
    for (auto& automation : song.automations)
        visit (automation, map);
    for (auto& track : song.playlistTracks)
        visit (track, map);
    for (auto& link : song.midiLinks)
        visit (link, map);
    for (auto& value : song.initialValues)
        visit (value, map);
}
} // namespace kelv::live::refs
