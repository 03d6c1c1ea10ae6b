#include "live/StandIns.h"

#include "instruments/InstrumentKind.h"
#include "live/PluginUse.h"
#include "model/ValueLaws.h"

#include <algorithm>
#include <map>

namespace kelv::sessionpack
{
namespace
{
constexpr int audioClipChannel = (int) InstrumentKind::audioClip;
constexpr int pluginInstrument = (int) InstrumentKind::plugin;
constexpr int patcherChannel = (int) InstrumentKind::patcher;

Clip standInClip (int track, std::int64_t start, std::int64_t length, std::int64_t offset, int channel, bool muted)
{
    Clip c;
    c.kind = Clip::audioClip;
    c.pattern = 0;
    c.track = track;
    c.start = start;
    c.length = length;
    c.offset = offset;
    c.channel = channel;
    c.muted = muted;
    c.automation = -1;
    c.gain = powerCurve11 (0.78125f);
    return c;
}

bool anyMissing (const PluginList& list, const std::function<bool (const PluginRef&)>& isMissing)
{
    return std::any_of (list.begin(), list.end(), [&] (const PluginRef* r) { return isMissing (*r); });
}

/** One past the highest track of the working playlist and of the other arrangements (0 when empty). */
int freeRowOf (const Song& song)
{
    int highest = -1;
    for (const auto& c : song.playlist)
        highest = std::max (highest, (int) c.track);
    for (size_t a = 0; a < song.arrangements.size(); ++a)
        if ((int) a != song.currentArrangement)
            for (const auto& c : song.arrangements[a].clips)
                highest = std::max (highest, (int) c.track);
    return highest + 1;
}

std::int64_t wholeSongLength (const StandIn& render, std::int64_t songLength)
{
    return std::max<std::int64_t> (1, std::min (songLength, std::max<std::int64_t> (1, render.length)));
}

/** The insert plays its whole-song render on a channel of its own; what fed it falls silent. */
void replaceInsert (Song& r, int insert, const Insert& source, const StandIn& render, int freeRow, std::int64_t songLength)
{
    for (auto& slot : r.mixer[(size_t) insert].effects)
        slot.on = false;
    for (auto& ch : r.channels)
        if (ch.mixer == insert)
            ch.muted = true;
    for (auto& in : r.mixer)
    {
        in.sends.erase (std::remove_if (in.sends.begin(), in.sends.end(), [&] (const Send& s) { return s.target == insert; }),
                        in.sends.end());
        for (auto& slot : in.effects)
        {
            if (slot.sendTransient == insert)
                slot.sendTransient = 0;
            if (slot.sendSustain == insert)
                slot.sendSustain = 0;
        }
    }
    ChannelDef c;
    c.name = source.name;
    c.instrument = (std::uint8_t) audioClipChannel;
    c.sample = render.path;
    c.mixer = insert;
    c.volume = 1.0f;
    r.channels.push_back (c);
    r.playlist.push_back (standInClip (freeRow, 0, wholeSongLength (render, songLength), 0, (int) r.channels.size() - 1, false));
}

/** Song mode without a whole-song render to use: one stand-in channel per pattern that has a
    one-shot render, played where the channel's pattern clips play. */
void replaceChannelByPattern (Song& r, const Song& song, int c, bool keepMuted, const std::vector<std::int64_t>& lengths,
                              std::int64_t songLength)
{
    const auto& ch = song.channels[(size_t) c];
    r.channels[(size_t) c] = standInChannel (ch, {});
    std::map<int, int> channelOfPattern;
    for (const auto& clip : song.playlist)
    {
        if (clip.kind != Clip::patternClip || clip.pattern < 0 || clip.pattern >= (int) song.patterns.size())
            continue;
        const int p = clip.pattern;
        const auto id = song.patterns[(size_t) p].uid;
        const auto render = id != 0 ? findStandIn (ch.standIns, id, false) : std::nullopt;
        if (! render)
            continue;
        const auto off = clip.offset;
        if (render->length - off <= 0)
            continue;
        const auto patternLength = (size_t) p < lengths.size() ? lengths[(size_t) p] : 0;
        // A render longer than its pattern holds the release tail: clips that reach the pattern's end keep it.
        const auto tail = render->length - patternLength > 0 && off + clip.length >= patternLength ? render->length - patternLength : 0;
        const auto len = std::min (render->length - off, clip.length + tail);
        if (len <= 0)
            continue;
        if (channelOfPattern.count (p) == 0)
        {
            auto sc = standInChannel (ch, render->path);
            sc.uid = 0;
            sc.standIns.clear();
            if (keepMuted)
                sc.muted = true;
            r.channels.push_back (sc);
            channelOfPattern[p] = (int) r.channels.size() - 1;
        }
        r.playlist.push_back (standInClip (clip.track, clip.start, std::max<std::int64_t> (1, std::min (songLength - clip.start, len)), off,
                                           channelOfPattern[p], clip.muted));
    }
    if (channelOfPattern.empty())
        return;

    // The channel's volume and pan automation follows it onto its stand-in channels.
    for (size_t j = 0; j < song.automations.size(); ++j)
    {
        const auto& t = song.automations[j].target;
        if ((t.type != AutomationTarget::channelVolume && t.type != AutomationTarget::channelPan) || t.a != c)
            continue;
        for (const auto& [pattern, channel] : channelOfPattern)
        {
            auto copy = song.automations[j];
            copy.target.a = channel;
            copy.uid = 0;
            r.automations.push_back (copy);
            const int shown = (int) r.automations.size() - 1;
            for (const auto& clip : song.playlist)
                if (clip.kind == Clip::automationClip && clip.automation == (int) j)
                {
                    auto clipCopy = clip;
                    clipCopy.automation = shown;
                    clipCopy.uid = 0;
                    r.playlist.push_back (clipCopy);
                }
        }
    }
}
} // namespace

bool songHasStandIns (const Song& song)
{
    return std::any_of (song.channels.begin(), song.channels.end(), [] (const ChannelDef& c) { return ! c.standIns.empty(); })
           || std::any_of (song.mixer.begin(), song.mixer.end(), [] (const Insert& i) { return ! i.standIns.empty(); });
}

ChannelDef standInChannel (const ChannelDef& channel, const std::string& path)
{
    ChannelDef c;
    c.name = channel.name;
    c.volume = channel.volume;
    c.pan = channel.pan;
    c.muted = channel.muted;
    c.mixer = channel.mixer;
    c.colour = channel.colour;
    c.group = channel.group;
    c.soloLock = channel.soloLock;
    c.uid = channel.uid;
    c.standIns = channel.standIns;
    c.instrument = (std::uint8_t) audioClipChannel;
    c.sample = path;
    return c;
}

void clearChannelNotes (Song& song, int channel, const std::vector<std::int64_t>& lengths)
{
    for (size_t p = 0; p < song.patterns.size(); ++p)
    {
        auto& pattern = song.patterns[p];
        if (pattern.length < 1 && p < lengths.size())
            pattern.length = lengths[p];
        pattern.notes.erase (std::remove_if (pattern.notes.begin(), pattern.notes.end(), [&] (const Note& n) { return n.channel == channel; }),
                             pattern.notes.end());
        pattern.channelLoops.erase (std::remove_if (pattern.channelLoops.begin(), pattern.channelLoops.end(),
                                                    [&] (const ChannelLoop& l) { return l.channel == channel; }),
                                    pattern.channelLoops.end());
    }
}

bool hasAutomationClips (const Song& song, int channel)
{
    auto drivesChannel = [&] (const Clip& clip)
    {
        if (clip.kind != Clip::automationClip || clip.automation < 0 || clip.automation >= (int) song.automations.size())
            return false;
        const auto& t = song.automations[(size_t) clip.automation].target;
        return t.type == AutomationTarget::tempo || (t.type == AutomationTarget::channelParam && t.a == channel);
    };
    if (std::any_of (song.playlist.begin(), song.playlist.end(), drivesChannel))
        return true;
    for (size_t a = 0; a < song.arrangements.size(); ++a)
        if ((int) a != song.currentArrangement
            && std::any_of (song.arrangements[a].clips.begin(), song.arrangements[a].clips.end(), drivesChannel))
            return true;
    return false;
}

std::optional<StandIn> findStandIn (const std::vector<StandIn>& standIns, std::uint64_t patternId, bool loop)
{
    for (const auto& s : standIns)
        if (s.pattern == patternId && s.loop == loop)
            return s;
    return std::nullopt;
}

Song songWithStandIns (const Song& song, const std::function<bool (const PluginRef&)>& isMissing, StandInsInUse* used)
{
    if (used != nullptr)
    {
        used->channels.clear();
        used->inserts.clear();
    }
    if (! songHasStandIns (song) || ! isMissing)
        return song;

    Song r = song;
    const int freeRow = freeRowOf (song);
    const auto songLength = song.lengthTicks();
    const bool songMode = song.mode == 1;

    if (songMode && song.mixer.size() > 1)
    {
        for (size_t i = 1; i < song.mixer.size(); ++i)
        {
            const auto& in = song.mixer[i];
            const auto render = findStandIn (in.standIns, 0, false);
            if (! render || std::none_of (in.effects.begin(), in.effects.end(), [] (const EffectSlot& s) { return slotUsesPlugin (s); }))
                continue;
            PluginList plugins;
            for (const auto& slot : in.effects)
                collectSlotPlugins (slot, plugins);
            if (! anyMissing (plugins, isMissing))
                continue;
            replaceInsert (r, (int) i, in, *render, freeRow, songLength);
            if (used != nullptr)
                used->inserts.push_back ((std::int32_t) i);
        }
    }

    const auto lengths = song.patternLengths();
    for (size_t ci = 0; ci < song.channels.size(); ++ci)
    {
        const int c = (int) ci;
        const auto& ch = song.channels[ci];
        if (ch.standIns.empty())
            continue;
        PluginList plugins;
        if (ch.instrument == pluginInstrument && ! ch.plugin.id.empty())
            addPluginRef (ch.plugin, plugins);
        else if (ch.instrument == patcherChannel && patcherUsesPlugin (ch.patcher))
            collectPatcherPlugins (ch.patcher, plugins);
        else
            continue;
        if (! anyMissing (plugins, isMissing))
            continue;

        const bool keepMuted = ! ch.muted && r.channels[ci].muted;
        if (songMode)
        {
            const auto whole = findStandIn (ch.standIns, 0, false);
            const bool noOneShot = std::all_of (ch.standIns.begin(), ch.standIns.end(), [] (const StandIn& s) { return s.pattern == 0 || s.loop; });
            clearChannelNotes (r, c, lengths);
            if (whole && (noOneShot || hasAutomationClips (song, c)))
            {
                r.channels[ci] = standInChannel (ch, whole->path);
                r.playlist.push_back (standInClip (freeRow, 0, wholeSongLength (*whole, songLength), 0, c, false));
            }
            else
            {
                replaceChannelByPattern (r, song, c, keepMuted, lengths, songLength);
            }
        }
        else
        {
            std::optional<StandIn> loopRender;
            int p = 0;
            if (! song.patterns.empty())
            {
                p = std::clamp (song.currentPattern, 0, (int) song.patterns.size() - 1);
                loopRender = findStandIn (ch.standIns, song.patterns[(size_t) p].uid, true);
            }
            clearChannelNotes (r, c, lengths);
            r.channels[ci] = standInChannel (ch, loopRender ? loopRender->path : std::string());
            if (loopRender)
            {
                // One note over the whole pattern starts the loop render; its key lies above the MIDI range.
                Note n;
                n.position = 0;
                n.length = std::max<std::int64_t> (1, (size_t) p < lengths.size() ? lengths[(size_t) p] : 0);
                n.channel = c;
                n.key = 129;
                n.velocity = powerCurve11 (0.78125f);
                n.pan = 0.0f;
                n.finePitch = 0.0f;
                n.releaseVelocity = 0.5f;
                n.modX = n.modY = 0.5f;
                auto& notes = r.patterns[(size_t) p].notes;
                notes.insert (notes.begin(), n);
                r.patterns[(size_t) p].sortNotes();
            }
        }
        if (keepMuted)
            r.channels[ci].muted = true;
        if (used != nullptr)
            used->channels.push_back (c);
    }
    return r;
}
} // namespace kelv::sessionpack
