#include "model/edit/EditHelpers.h"

#include <algorithm>

namespace kelv
{
using namespace edithelpers;

namespace
{
    bool validModeInsert (const Song& song, int insert)
    {
        return insert >= 1 && insert < (int) song.mixer.size();
    }
} // namespace

std::int32_t Song::freeInsertForTrack()
{
    const auto count = (int) mixer.size();

    for (int i = 1; i < count; ++i)
    {
        if (! mixer[(size_t) i].effects.empty())
            continue;

        const bool trackUses = std::any_of (playlistTracks.begin(), playlistTracks.end(),
                                            [i] (const PlaylistTrack& t) { return t.mode != 0 && t.insert == i; });
        if (trackUses)
            continue;

        const bool channelUses = std::any_of (channels.begin(), channels.end(), [i] (const ChannelDef& c) { return c.mixer == i; });
        if (channelUses)
            continue;

        bool fed = false;
        for (int j = 1; j < count && ! fed; ++j)
            if (j != i)
                for (const auto& s : mixer[(size_t) j].sends)
                    if (s.target == i)
                        fed = true;
        if (fed)
            continue;

        return i;
    }

    if (mixer.empty() || mixer.size() > 500)
        return -1;

    Insert fresh;
    fresh.name = "Insert " + std::to_string (count);
    mixer.push_back (std::move (fresh));
    return count;
}

bool Song::makeAudioTrack (std::uint32_t track)
{
    if (track > 499)
        return false;

    const auto t = (int) track;
    int insert;

    if (t < (int) playlistTracks.size() && playlistTracks[(size_t) t].mode == 1
        && validModeInsert (*this, playlistTracks[(size_t) t].insert))
        insert = playlistTracks[(size_t) t].insert;
    else
        insert = freeInsertForTrack();

    if (insert < 1)
        return false;

    growTracks (*this, t);
    auto& record = playlistTracks[(size_t) t];
    record.mode = 1;
    record.insert = insert;
    record.channel = -1;

    auto& m = mixer[(size_t) insert];
    m.name = record.name.empty() ? "Track " + std::to_string (t + 1) : record.name;
    if (record.colour != 0)
        m.colour = record.colour;

    std::vector<std::int32_t> clips;
    for (size_t i = 0; i < playlist.size(); ++i)
        if (playlist[i].track == t)
            clips.push_back ((std::int32_t) i);

    routeTrackAudioClips (clips, false);
    return true;
}

bool Song::makeInstrumentTrack (std::uint32_t track, std::int32_t ch)
{
    if (track >= 500 || ! validIndex (channels, ch))
        return false;

    const auto kind = channels[(size_t) ch].instrument;
    if (kind == 6 || kind == 8)
        return false;

    const auto t = (int) track;

    for (size_t i = 0; i < playlistTracks.size(); ++i)
    {
        auto& other = playlistTracks[i];
        if ((int) i != t && other.mode == 2 && other.channel == ch)
        {
            other.mode = 0;
            other.insert = -1;
            other.channel = -1;
        }
    }

    auto d = channels[(size_t) ch].mixer;
    bool usable = validModeInsert (*this, d);
    for (size_t i = 0; i < playlistTracks.size() && usable; ++i)
        if ((int) i != t && playlistTracks[i].mode != 0 && playlistTracks[i].insert == d)
            usable = false;

    if (! usable)
        d = freeInsertForTrack();

    if (d <= 0)
        return false;

    growTracks (*this, t);
    auto& record = playlistTracks[(size_t) t];
    record.mode = 2;
    record.insert = d;
    record.channel = ch;
    channels[(size_t) ch].mixer = d;

    if (record.name.empty())
        record.name = channels[(size_t) ch].name;

    return true;
}

void Song::unassignTrack (std::int32_t track)
{
    if (! validIndex (playlistTracks, track))
        return;

    auto& t = playlistTracks[(size_t) track];
    t.mode = 0;
    t.insert = -1;
    t.channel = -1;
}

std::int32_t Song::audioTrackInsert (std::int32_t track) const
{
    if (! validIndex (playlistTracks, track))
        return -1;

    const auto& t = playlistTracks[(size_t) track];
    return t.mode == 1 && validModeInsert (*this, t.insert) ? t.insert : -1;
}

namespace
{
    /** The insert of the audio track a clip lies on, when the clip passes the routing checks; -1 otherwise. */
    int routableInsert (const Song& song, const Clip& clip)
    {
        if (! validIndex (song.playlistTracks, clip.track))
            return -1;

        const auto& t = song.playlistTracks[(size_t) clip.track];
        if (t.mode != 1 || t.insert < 1 || clip.kind != Clip::audioClip || clip.channel < 0
            || t.insert >= (int) song.mixer.size())
            return -1;

        if (! validIndex (song.channels, clip.channel) || song.channels[(size_t) clip.channel].mixer == t.insert)
            return -1;

        return t.insert;
    }
} // namespace

bool Song::audioChannelSharedElsewhere (const Clip& clip, std::int32_t insert) const
{
    const auto count = (int) mixer.size();

    auto sharesIn = [&] (const std::vector<Clip>& clips, bool skipSelf) {
        for (const auto& other : clips)
        {
            if (skipSelf && &other == &clip)
                continue;
            if (other.kind != Clip::audioClip || other.channel != clip.channel)
                continue;
            if (! validIndex (playlistTracks, other.track))
                continue;

            const auto& t = playlistTracks[(size_t) other.track];
            if (t.mode == 1 && t.insert >= 1 && t.insert < count && t.insert != insert)
                return true;
        }
        return false;
    };

    if (sharesIn (playlist, true))
        return true;

    for (size_t i = 0; i < arrangements.size(); ++i)
        if ((int) i != currentArrangement && sharesIn (arrangements[i].clips, false))
            return true;

    return false;
}

std::int32_t Song::routeTrackAudioClips (const std::vector<std::int32_t>& clips, bool makeUnique)
{
    std::int32_t count = 0;
    std::vector<bool> handled (playlist.size(), false);

    for (const auto b : clips)
    {
        if (! validIndex (playlist, b) || handled[(size_t) b])
            continue;

        const auto ins = routableInsert (*this, playlist[(size_t) b]);
        if (ins < 0)
            continue;

        const auto ch = playlist[(size_t) b].channel;

        if (! audioChannelSharedElsewhere (playlist[(size_t) b], ins))
        {
            channels[(size_t) ch].mixer = ins;
            ++count;
            continue;
        }

        int h = -1;
        if (makeUnique)
        {
            auto copy = channels[(size_t) ch];
            copy.mixer = ins;
            channels.push_back (std::move (copy));
            h = (int) channels.size() - 1;
        }

        for (const auto f : clips)
        {
            if (! validIndex (playlist, f) || handled[(size_t) f])
                continue;

            auto& clip = playlist[(size_t) f];
            if (clip.kind != Clip::audioClip || clip.channel != ch)
                continue;

            handled[(size_t) f] = true;
            if (h >= 0)
            {
                clip.channel = h;
                ++count;
            }
        }
    }

    return count;
}

std::vector<std::int32_t> Song::sharedAudioChannels (const std::vector<std::int32_t>& clips) const
{
    std::vector<std::int32_t> result;

    for (const auto b : clips)
    {
        if (! validIndex (playlist, b))
            continue;

        const auto& clip = playlist[(size_t) b];
        const auto ins = routableInsert (*this, clip);
        if (ins < 0 || ! audioChannelSharedElsewhere (clip, ins))
            continue;

        if (std::find (result.begin(), result.end(), clip.channel) == result.end())
            result.push_back (clip.channel);
    }

    return result;
}

std::int32_t Song::instrumentTrackPattern (std::int32_t track)
{
    if (! validIndex (playlistTracks, track))
        return -1;

    const auto& t = playlistTracks[(size_t) track];
    if (t.mode != 2 || ! validIndex (channels, t.channel))
        return -1;

    const auto ch = t.channel;
    const auto& channel = channels[(size_t) ch];

    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const auto& p = patterns[i];
        if (p.name != channel.name)
            continue;

        if (std::all_of (p.notes.begin(), p.notes.end(), [ch] (const Note& n) { return n.channel == ch; }))
            return (std::int32_t) i;
    }

    Pattern fresh;
    fresh.name = channel.name;
    fresh.colour = channel.colour;
    patterns.push_back (std::move (fresh));
    return (std::int32_t) patterns.size() - 1;
}

std::string Song::trackModeLabel (std::int32_t track) const
{
    if (! validIndex (playlistTracks, track))
        return {};

    const auto& t = playlistTracks[(size_t) track];
    if (t.mode == 1)
        return "(Audio track, linked to mixer track " + std::to_string (t.insert) + ")";
    if (t.mode == 2)
        return "(Instrument track)";
    return {};
}
} // namespace kelv
