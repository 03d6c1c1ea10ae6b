// What DO Rodive cannot hold, rendered to audio before the project is written: the plan, the
// songs each render plays, and the changes that let the export's song play the renders instead.
#include "io/drp/DrpExportConverter.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "instruments/InstrumentKind.h"

#include <set>

namespace kelv::drpexport
{
namespace
{
    bool slotCounts (const Song& song, const EffectSlot& slot)
    {
        const bool substitute = ! slot.substituteFor.id.empty() || slot.substituteFor.foreign.format != 0;
        return slot.on && (! song.substitutesBypassed || ! substitute);
    }

    void clearTargets (Song& song, const std::function<bool (const AutomationTarget&)>& matches)
    {
        for (auto& a : song.automations)
            if (matches (a.target))
                a.target.type = AutomationTarget::none;
        for (auto& p : song.patterns)
            for (auto& lane : p.events)
                if (matches (lane.target))
                    lane.target.type = AutomationTarget::none;
    }

    int firstFreeTrack (const Song& song)
    {
        int highest = -1;
        for (const auto& c : song.playlist)
            highest = std::max (highest, c.track);
        for (int i = 0; i < (int) song.arrangements.size(); ++i)
            if (i != song.currentArrangement)
                for (const auto& c : song.arrangements[(size_t) i].clips)
                    highest = std::max (highest, c.track);
        return highest + 1;
    }
} // namespace

ExportPlan planExport (const Song& song, const Options& options)
{
    ExportPlan plan;
    if (options.kelvOnly != KelvOnly::render)
        return plan;

    for (int i = 0; i < (int) song.channels.size(); ++i)
    {
        const auto& c = song.channels[(size_t) i];
        if (c.plugin.foreign.format != 0)
            continue;
        const auto kind = (InstrumentKind) c.instrument;
        bool planned;
        if (kind == InstrumentKind::plugin)
            planned = ! options.foreignFor || ! options.foreignFor (c.plugin).has_value();
        else
        {
            const bool plainSampler = (kind == InstrumentKind::sampler || kind == InstrumentKind::audioClip) && c.zones.empty()
                                      && c.samplerSettings.slices.empty();
            planned = drPluginNameFor (c).empty() && ! plainSampler && kind != InstrumentKind::nfx && kind != InstrumentKind::controller;
        }
        if (planned)
            plan.channels.push_back (i);
    }

    const int n = (int) song.mixer.size();
    std::vector<int> order;
    for (auto i : computeInsertOrder (song))
        if (i >= 1 && i < n)
            order.push_back (i);
    std::set<int> planned;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        const int i = *it;
        const auto& insert = song.mixer[(size_t) i];
        for (const auto& slot : insert.effects)
        {
            if (! slotCounts (song, slot) || slotHasDrEquivalent (slot, options))
                continue;
            const bool feedsOnlyPlanned = ! insert.sends.empty() && ! insert.toMaster
                                          && std::all_of (insert.sends.begin(), insert.sends.end(),
                                                          [&] (const Send& s) { return planned.count (s.target) != 0; });
            if (! feedsOnlyPlanned)
            {
                plan.inserts.push_back (i);
                planned.insert (i);
            }
            break;
        }
    }
    return plan;
}

Song songForChannelRender (const Song& source, int channel)
{
    Song song = source;
    song.mode = 1;
    for (int i = 0; i < (int) song.channels.size(); ++i)
    {
        auto& c = song.channels[(size_t) i];
        c.muted = i != channel;
        if (i == channel)
            c.mixer = 0;
    }
    for (auto& insert : song.mixer)
        insert.solo = false;
    if (! song.mixer.empty())
    {
        auto& master = song.mixer[0];
        master.effects.clear();
        master.volume = 0.8f;
        master.pan = 0.0f;
        master.muted = false;
        master.stereo = 0.0f;
        master.invertPhase = false;
        master.swapChannels = false;
        master.eq = Insert {}.eq;
    }
    for (auto& a : song.automations)
    {
        const auto& t = a.target;
        const bool onMaster = t.a == 0
                              && (t.type == AutomationTarget::mixerVolume || t.type == AutomationTarget::mixerPan
                                  || t.type == AutomationTarget::effectParam || t.type == AutomationTarget::effectMix);
        if (onMaster)
            a.target.type = AutomationTarget::none;
    }
    return song;
}

Song songForInsertRender (const Song& source, int insert)
{
    Song song = songForInsertBounce (source, insert);
    const int n = (int) song.mixer.size();
    if (insert >= 1 && insert < n && n >= 2)
        for (int i = 1; i < n; ++i)
            if (i != insert)
                song.mixer[(size_t) i].toMaster = false;
    return song;
}

void replaceChannelWithAudio (Song& song, int channel, const std::string& wavPath, std::int64_t lengthTicks)
{
    auto& old = song.channels[(size_t) channel];
    ChannelDef audio;
    audio.instrument = (std::uint8_t) InstrumentKind::audioClip;
    audio.name = old.name + " (audio)";
    audio.sample = wavPath;
    audio.volume = 1.0f;
    audio.mixer = old.mixer;
    audio.colour = old.colour;
    audio.uid = old.uid;
    const auto trackName = audio.name;
    old = std::move (audio);

    for (auto& p : song.patterns)
    {
        p.notes.erase (std::remove_if (p.notes.begin(), p.notes.end(), [channel] (const Note& n) { return n.channel == channel; }), p.notes.end());
        p.channelLoops.erase (std::remove_if (p.channelLoops.begin(), p.channelLoops.end(),
                                              [channel] (const ChannelLoop& l) { return l.channel == channel; }),
                              p.channelLoops.end());
    }
    clearTargets (song, [channel] (const AutomationTarget& t) { return t.isChannelTarget() && t.a == channel; });

    const int track = firstFreeTrack (song);
    Clip clip;
    clip.kind = Clip::audioClip;
    clip.track = track;
    clip.start = 0;
    clip.length = lengthTicks;
    clip.offset = 0;
    clip.channel = channel;
    clip.automation = -1;
    song.playlist.push_back (clip);
    if ((int) song.playlistTracks.size() < track + 1)
        song.playlistTracks.resize ((size_t) track + 1);
    song.playlistTracks[(size_t) track].name = trackName;
}

void applyChannelRender (Song& song, int channel, const std::string& wavPath, std::int64_t lengthTicks, dorodive::Written& written)
{
    if (channel < 0 || channel >= (int) song.channels.size())
        return;
    const auto& c = song.channels[(size_t) channel];
    const auto what = c.instrument == (std::uint8_t) InstrumentKind::plugin ? "plugin '" + c.plugin.name + "'" : instrumentDisplayName (c.instrument);
    written.rendered.push_back (channelLabel (c, channel) + ": " + what + " \xe2\x86\x92 audio clip");
    replaceChannelWithAudio (song, channel, wavPath, lengthTicks);
}

int applyInsertRender (Song& song, int insert, const std::string& wavPath, std::int64_t lengthTicks, const Options& options,
                       dorodive::Written& written)
{
    if (insert <= 0 || insert >= (int) song.mixer.size())
        return -1;
    std::string names;
    auto& effects = song.mixer[(size_t) insert].effects;
    for (int s = 0; s < (int) effects.size(); ++s)
    {
        auto& slot = effects[(size_t) s];
        if (! slotCounts (song, slot) || slotHasDrEquivalent (slot, options))
            continue;
        const char* name = describeNativeEffect ((EffectKind) slot.kind).name;
        names += (names.empty() ? "" : ", ") + std::string (slot.kind == (std::uint8_t) EffectKind::plugin ? "Plugin" : name != nullptr ? name : "");
        slot.on = false;
        clearTargets (song, [insert, s] (const AutomationTarget& t)
                      { return (t.type == AutomationTarget::effectParam || t.type == AutomationTarget::effectMix) && t.a == insert && t.b == s; });
    }
    const auto insertName = song.mixer[(size_t) insert].name;
    const int added = song.placeInsertRender (insert, wavPath, lengthTicks);
    if (added < 0)
        return -1;
    written.rendered.push_back ("Insert " + std::to_string (insert) + " '" + insertName + "' (" + names + ") \xe2\x86\x92 audio clip on insert "
                                + std::to_string (added));
    return added;
}
} // namespace kelv::drpexport
