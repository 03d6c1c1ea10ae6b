// Numbering automations and pattern lanes and mapping them to their targets (message thread).
#include "engine/rack/RackSongQueries.h"
#include "engine/rack/RackState.h"

#include <algorithm>

namespace kelv
{
namespace
{
bool clipTrackMuted (const Song& song, const Clip& c)
{
    return c.track >= 0 && c.track < (int) song.playlistTracks.size() && song.playlistTracks[(size_t) c.track].muted;
}

void mapAutomationTarget (RackState& rack, int k, const AutomationTarget& t)
{
    const auto& song = rack.song;
    const bool channelOk = t.a >= 0 && t.a < (int) song.channels.size();
    const bool insertOk = t.a >= 0 && t.a < (int) song.mixer.size();
    switch (t.type)
    {
        case AutomationTarget::channelVolume:
            if (channelOk) { rack.channelVolumeAutomation[(size_t) t.a] = k; rack.hasAutomationMap = true; }
            break;
        case AutomationTarget::channelPan:
            if (channelOk) { rack.channelPanAutomation[(size_t) t.a] = k; rack.hasAutomationMap = true; }
            break;
        case AutomationTarget::channelParam:
            if (channelOk)
            {
                rack.paramAutomations.push_back ({ k, t.a, 0, 0, t.c });
                rack.hasAutomationMap = true;
            }
            break;
        case AutomationTarget::mixerVolume:
            if (insertOk) { rack.insertVolumeAutomation[(size_t) t.a] = k; rack.hasAutomationMap = true; }
            break;
        case AutomationTarget::mixerPan:
            if (insertOk) { rack.insertPanAutomation[(size_t) t.a] = k; rack.hasAutomationMap = true; }
            break;
        case AutomationTarget::effectParam:
            if (insertOk && t.b >= 0 && t.b < (int) song.mixer[(size_t) t.a].effects.size())
            {
                const auto& slot = song.mixer[(size_t) t.a].effects[(size_t) t.b];
                if (slot.kind == 91 || slot.kind == 4)
                {
                    rack.paramAutomations.push_back ({ k, -1, t.a, t.b, t.c });
                    rack.hasAutomationMap = true;
                }
                else if (slot.substituteFor.id.empty() && slot.substituteFor.foreign.format == 0 && t.c >= 0 && t.c <= 191)
                {
                    rack.slotParamAutomation[(size_t) t.a][(size_t) t.b][(size_t) t.c] = k;
                    rack.hasAutomationMap = true;
                }
            }
            break;
        case AutomationTarget::tempo:
            rack.tempoAutomation = k;
            rack.hasAutomationMap = true;
            break;
        case AutomationTarget::effectMix:
            if (insertOk && t.b >= 0 && t.b < (int) song.mixer[(size_t) t.a].effects.size())
            {
                rack.slotMixAutomation[(size_t) t.a][(size_t) t.b] = k;
                rack.hasAutomationMap = true;
            }
            break;
        case AutomationTarget::mixerSend:
            if (insertOk && song.insertRoutesTo (t.a, t.b))
            {
                auto it = std::find_if (rack.sendAutomations.begin(), rack.sendAutomations.end(),
                                        [&] (const RackState::SendAutomation& s) { return s.insert == t.a && s.target == t.b; });
                if (it != rack.sendAutomations.end())
                    it->automation = k;
                else
                    rack.sendAutomations.push_back ({ t.a, t.b, k });
                rack.hasAutomationMap = true;
            }
            break;
        default:
            break;
    }
}
} // namespace

void automationsForTarget (const Song& song, const AutomationTarget& target, std::vector<std::int32_t>& out)
{
    out.clear();
    if (target.type == AutomationTarget::none)
        return;
    const int a = (int) std::min<size_t> (song.automations.size(), 1024);
    for (int i = 0; i < a; ++i)
        if (song.automations[(size_t) i].target == target)
            out.push_back (i);
    int number = a;
    for (const auto& pattern : song.patterns)
        for (const auto& lane : pattern.events)
        {
            if (number >= 1024)
                return;
            if (lane.points.empty() || lane.target.type == AutomationTarget::tempo)
                continue;
            if (lane.target == target)
                out.push_back (number);
            ++number;
        }
}

void RackState::buildAutomationMap()
{
    const int a = (int) std::min<size_t> (song.automations.size(), 1024);
    automationClips.assign ((size_t) a, {});
    automationBeforeStart.assign ((size_t) a, 0);
    const auto s = song.startMarkerTick();
    for (int ci = 0; ci < (int) song.playlist.size(); ++ci)
    {
        const auto& c = song.playlist[(size_t) ci];
        if (c.kind != Clip::automationClip || c.automation < 0 || c.automation >= a || c.length <= 0 || c.muted || clipTrackMuted (song, c))
            continue;
        if (c.start < s)
            automationBeforeStart[(size_t) c.automation] = 1;
        else
            automationClips[(size_t) c.automation].push_back (ci);
    }
    const auto byStart = [this] (int x, int y) { return song.playlist[(size_t) x].start < song.playlist[(size_t) y].start; };
    for (auto& list : automationClips)
        std::sort (list.begin(), list.end(), byStart);

    sourcedAutomations.clear();
    for (int i = 0; i < a; ++i)
        if (song.automations[(size_t) i].source[0] >= 0 || song.automations[(size_t) i].source[3] >= 0)
            sourcedAutomations.push_back (i);

    channelVolumeAutomation.assign (song.channels.size(), -1);
    channelPanAutomation.assign (song.channels.size(), -1);
    insertVolumeAutomation.assign (song.mixer.size(), -1);
    insertPanAutomation.assign (song.mixer.size(), -1);
    slotParamAutomation.assign (song.mixer.size(), {});
    slotMixAutomation.assign (song.mixer.size(), {});
    for (size_t i = 0; i < song.mixer.size(); ++i)
    {
        slotParamAutomation[i].assign (song.mixer[i].effects.size(), std::vector<std::int32_t> (192, -1));
        slotMixAutomation[i].assign (song.mixer[i].effects.size(), -1);
    }
    sendAutomations.clear();
    paramAutomations.clear();
    hasAutomationMap = false;
    tempoAutomation = -1;

    for (int i = 0; i < a; ++i)
    {
        const auto& au = song.automations[(size_t) i];
        if (! automationClips[(size_t) i].empty() || au.source[0] >= 0 || au.source[3] >= 0 || automationBeforeStart[(size_t) i] != 0)
            mapAutomationTarget (*this, i, au.target);
    }

    laneAutomations.clear();
    patternClips.assign (song.patterns.size(), {});
    for (int ci = 0; ci < (int) song.playlist.size(); ++ci)
    {
        const auto& c = song.playlist[(size_t) ci];
        if (c.kind == Clip::patternClip && c.pattern >= 0 && c.pattern < (int) song.patterns.size() && c.length > 0 && ! c.muted
            && ! clipTrackMuted (song, c))
            patternClips[(size_t) c.pattern].push_back (ci);
    }
    for (auto& list : patternClips)
        std::sort (list.begin(), list.end(), byStart);

    int number = a;
    for (int p = 0; p < (int) song.patterns.size() && number < 1024; ++p)
    {
        const auto& lanes = song.patterns[(size_t) p].events;
        for (int l = 0; l < (int) lanes.size() && number < 1024; ++l)
        {
            if (lanes[(size_t) l].points.empty() || lanes[(size_t) l].target.type == AutomationTarget::tempo)
                continue;
            laneAutomations.push_back ({ p, l, number });
            mapAutomationTarget (*this, number, lanes[(size_t) l].target);
            ++number;
        }
    }
}
} // namespace kelv
