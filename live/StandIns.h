#pragma once

// Stand-ins at playback: channels and mixer inserts whose outside plugins are missing here play
// the audio rendered from them (their stand-in records) instead. Plain transformations of a song
// value; the edited song is never changed.

#include "model/Song.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv::sessionpack
{
/** The channels and inserts a song to play has replaced, each in the order handled. */
struct StandInsInUse
{
    std::vector<std::int32_t> channels;
    std::vector<std::int32_t> inserts;
};

/** Some channel or mixer insert (the master included) holds a stand-in record. */
bool songHasStandIns (const Song& song);

/** The song to play: every channel and insert whose plugins isMissing calls missing is replaced
    by audio-clip channels that play its renders where it played. A plain copy when nothing has
    stand-ins or isMissing is empty. used (may be null) receives what was replaced. */
Song songWithStandIns (const Song& song, const std::function<bool (const PluginRef&)>& isMissing, StandInsInUse* used);

/** A new default channel playing path as an audio clip, with the source channel's name, volume,
    pan, mute, insert, colour, group, solo lock, uid and stand-in records. */
ChannelDef standInChannel (const ChannelDef& channel, const std::string& path);

/** Removes the channel's notes and channel loops from every pattern; automatic pattern lengths
    are first fixed to the given lengths so that they do not shrink. */
void clearChannelNotes (Song& song, int channel, const std::vector<std::int64_t>& lengths);

/** The tempo or a parameter of the channel is automated by an automation clip of the working
    playlist or of another arrangement. */
bool hasAutomationClips (const Song& song, int channel);

/** The first record with that pattern id and loop flag. */
std::optional<StandIn> findStandIn (const std::vector<StandIn>& standIns, std::uint64_t patternId, bool loop);
} // namespace kelv::sessionpack
