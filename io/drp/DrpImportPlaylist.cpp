// DR arrangements into the song's arrangements and playlist clips, then the playlist tracks of
// the current one and the play mode.
#include "instruments/InstrumentKind.h"
#include "io/drp/DrMarkersAndSidechains.h"
#include "io/drp/DrpImportPhases.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::drpimport
{
namespace
{
    constexpr std::int32_t drDefaultTrackColour = 0x485156;
    constexpr int maxTracks = 500;

    /** Halves away from zero; values far outside the song's range stay finite. */
    std::int64_t roundTicks (double t)
    {
        if (! std::isfinite (t))
            return 0;
        return std::llround (std::clamp (t, -1.0e15, 1.0e15));
    }

    bool positiveFinite (double v) noexcept { return std::isfinite (v) && v > 0.0; }

    Clip newClip()
    {
        Clip c;
        c.length = 0;
        return c;
    }

    /** The content offset (and its fraction) of an audio clip from DR's start and end offsets,
        which DR stores in beats or in milliseconds. */
    void audioOffset (const drp::PlaylistItem& item, double lengthBeats, double bpm, bool stretched, Clip& clip)
    {
        const double s = item.startOffset, e = item.endOffset;
        if (! positiveFinite (s))
            return;
        const double d = e - s;
        const double l = lengthBeats;
        auto fromMilliseconds = [&] (double ms)
        {
            const double t = 960.0 * (bpm * (ms / 1000.0) / 60.0);
            clip.offset = roundTicks (t);
            clip.offsetFraction = (float) (t - (double) clip.offset);
        };
        if (std::abs (d - l) < 0.02 * std::max (l, 1.0))
        {
            clip.offset = roundTicks ((double) std::round ((float) (s * 960.0)));
            return;
        }
        const double m = l * 60000.0 / bpm;
        if (0.02 * std::max (d, 1.0) > std::abs (d - m))
        {
            fromMilliseconds (s);
            return;
        }
        if (stretched && d > 0.0 && l > 0.0)
        {
            const double r = d / m;
            if (r > 0.25 && r < 4.0)
                fromMilliseconds (s / r);
        }
    }

    std::int64_t fadeTicks (double ms, double bpm, std::int64_t length)
    {
        const auto t = roundTicks (960.0 * (ms / 1000.0 * bpm / 60.0));
        return std::clamp<std::int64_t> (t, 0, std::max<std::int64_t> (length, 0));
    }

    bool audioClipFromDr (const DrpImportContext& context, const drp::PlaylistItem& item, Clip& clip)
    {
        const auto it = context.channelIndexByDrId.find (item.number);
        const auto& channels = context.song.channels;
        if (it == context.channelIndexByDrId.end() || it->second < 0 || it->second >= (int) channels.size())
            return false;
        const auto& channel = channels[(size_t) it->second];
        if (channel.instrument != (std::uint8_t) InstrumentKind::audioClip)
            return false;
        const double bpm = context.song.bpm;
        clip.kind = Clip::audioClip;
        clip.channel = it->second;
        const double lengthBeats = (double) (std::uint32_t) item.length / (double) context.ppq();
        audioOffset (item, lengthBeats, bpm, channel.samplerSettings.stretchBeats > 0.0f, clip);

        if (! (item.speed == 1.0))
        {
            clip.length = roundTicks (item.speed * (double) clip.length);
            const double t = item.speed * ((double) clip.offset + clip.offsetFraction);
            clip.offset = roundTicks (t);
            clip.offsetFraction = (float) (t - (double) clip.offset);
        }
        clip.fadeIn = fadeTicks (item.fadeIn, bpm, clip.length);
        clip.fadeOut = fadeTicks (item.fadeOut, bpm, clip.length);
        clip.gain = item.gain;
        clip.pitch = item.pitch;
        clip.speed = item.speed;
        clip.reversed = item.itemFlag;
        return true;
    }

    std::vector<Clip> clipsFromDr (const DrpImportContext& context, const drp::Arrangement& dr)
    {
        std::vector<Clip> clips;
        clips.reserve (dr.items.size());
        for (const auto& item : dr.items)
        {
            if (item.length == 0)
                continue;
            auto clip = newClip();
            clip.start = context.ticks ((std::uint32_t) item.position);
            clip.length = context.ticks ((std::uint32_t) item.length);
            clip.track = item.track;
            if (item.isChannelItem != 1)
            {
                const auto it = context.patternIndexByDrId.find (item.number);
                if (it == context.patternIndexByDrId.end())
                    continue;
                clip.kind = Clip::patternClip;
                clip.pattern = it->second;
                // The same stored bytes hold the pattern start offset as an integer.
                std::int32_t patternOffset;
                static_assert (sizeof (patternOffset) == sizeof (item.startOffset));
                std::memcpy (&patternOffset, &item.startOffset, sizeof (patternOffset));
                clip.offset = patternOffset >= 1 ? context.ticks ((std::uint32_t) patternOffset) : 0;
            }
            else if (const auto a = context.automationIndexByDrChannel.find (item.number); a != context.automationIndexByDrChannel.end())
            {
                clip.kind = Clip::automationClip;
                clip.pattern = 0;
                clip.automation = a->second;
                clip.offset = positiveFinite (item.startOffset) ? roundTicks (item.startOffset * 960.0) : 0;
            }
            else if (! audioClipFromDr (context, item, clip))
            {
                continue;
            }
            clips.push_back (clip);
        }
        std::stable_sort (clips.begin(), clips.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
        return clips;
    }

    bool isDefaultTrack (const drp::Track& t)
    {
        return t.name.empty() && (t.colour & 0xFFFFFF) == drDefaultTrackColour && t.enabled && ! t.grouped
               && std::abs (t.height - 1.0f) <= 0.01f && t.groupExpanded && t.trackMode == 0 && std::clamp (t.press, 0, 3) == 0
               && std::clamp (t.positionSync, 0, 6) == 0 && t.tolerant && ! t.queued && std::clamp (t.motion, 0, 6) == 0
               && std::clamp (t.triggerSync, 0, 6) == 5 && ! t.contentLocked && t.lockedHeight < 1 && t.icon == 0;
    }

    PlaylistTrack trackFromDr (const DrpImportContext& context, const drp::Track& dr)
    {
        const auto& song = context.song;
        const int inserts = (int) song.mixer.size();
        PlaylistTrack t;
        t.name = dr.name;
        t.muted = ! dr.enabled;
        t.height = std::abs (dr.height - 1.0f) <= 0.01f ? 0 : (std::int32_t) std::clamp<std::int64_t> (roundTicks (38.0 * dr.height), 20, 160);
        const auto rgb = (std::uint32_t) dr.colour & 0xFFFFFFu;
        t.colour = rgb == (std::uint32_t) drDefaultTrackColour ? 0u : 0xFF000000u | rgb;
        t.grouped = dr.index >= 1 && dr.grouped;
        t.collapsed = ! dr.groupExpanded;
        t.performance.trackMode = (std::uint8_t) std::clamp (dr.press, 0, 3);
        t.performance.motion = (std::uint8_t) std::clamp (dr.motion, 0, 6);
        t.performance.triggerSync = (std::uint8_t) std::clamp (dr.triggerSync, 0, 6);
        t.performance.queue = dr.queued;
        t.performance.tolerant = dr.tolerant;
        t.performance.positionSync = (std::uint8_t) std::clamp (dr.positionSync, 0, 6);
        t.locked = dr.contentLocked;
        t.lockValue = dr.lockedHeight < 1 ? -1 : std::clamp (dr.lockedHeight, 20, 160);
        t.icon = std::clamp (dr.icon, 0, 65535);

        const bool insertInRange = dr.trackInsert >= 1 && dr.trackInsert < inserts;
        if (dr.trackMode == 1 && insertInRange)
        {
            t.mode = 1;
            t.insert = dr.trackInsert;
        }
        else if (dr.trackMode == 3)
        {
            const auto it = context.channelIndexByDrId.find (dr.trackChannel);
            if (it != context.channelIndexByDrId.end() && it->second >= 0 && it->second < (int) song.channels.size())
            {
                t.mode = 2;
                t.channel = it->second;
                t.insert = insertInRange ? dr.trackInsert : (std::int32_t) song.channels[(size_t) it->second].mixer;
            }
        }
        return t;
    }
} // namespace

const std::vector<drp::Track>* importArrangements (DrpImportContext& context)
{
    const auto& project = context.project;
    auto& song = context.song;
    if (project.arrangements.empty())
        return nullptr;

    song.arrangements.clear();
    song.playlist.clear();
    song.currentArrangement = 0;
    for (const auto& dr : project.arrangements)
    {
        Arrangement a (dr.name.empty() ? "Arrangement " + std::to_string (song.arrangements.size() + 1) : dr.name);
        for (const auto& m : dr.markers)
            a.markers.push_back (markerFromDr ((std::int64_t) context.ppq(), m));
        std::stable_sort (a.markers.begin(), a.markers.end(), [] (const Marker& x, const Marker& y) { return x.tick < y.tick; });
        auto clips = clipsFromDr (context, dr);
        if (song.arrangements.empty())
            song.playlist = std::move (clips);
        else
            a.clips = std::move (clips);
        song.arrangements.push_back (std::move (a));
    }

    const auto wanted = project.currentArrangement;
    int chosen = -1;
    if (wanted >= 0)
        for (size_t i = 0; i < project.arrangements.size(); ++i)
            if (project.arrangements[i].number == wanted)
                chosen = (int) i;
    if (chosen < 0)
    {
        chosen = 0;
        if (wanted == -1 && song.arrangements.size() >= 2)
        {
            size_t most = song.playlist.size();
            for (size_t i = 1; i < song.arrangements.size(); ++i)
                if (song.arrangements[i].clips.size() > most)
                {
                    most = song.arrangements[i].clips.size();
                    chosen = (int) i;
                }
        }
    }
    song.switchArrangement (chosen);
    return &project.arrangements[(size_t) chosen].tracks;
}

void importPlaylistTracks (DrpImportContext& context, const std::vector<drp::Track>* tracks)
{
    auto& song = context.song;
    if (tracks != nullptr)
    {
        for (const auto& dr : *tracks)
        {
            if (dr.index < 0 || dr.index >= maxTracks || isDefaultTrack (dr))
                continue;
            if ((int) song.playlistTracks.size() < dr.index + 1)
                song.playlistTracks.resize ((size_t) dr.index + 1);
            song.playlistTracks[(size_t) dr.index] = trackFromDr (context, dr);
        }
    }

    const auto playMode = context.project.loopActive;
    if (playMode < 0)
    {
        if (! song.playlist.empty())
            song.mode = 1;
    }
    else
    {
        song.mode = playMode == 1 ? 1 : 0;
    }
}
} // namespace kelv::drpimport
