#include "model/Song.h"

#include <algorithm>

namespace kelv
{
namespace
{
    template <typename T, typename Pred>
    void eraseIf (std::vector<T>& v, Pred&& pred)
    {
        v.erase (std::remove_if (v.begin(), v.end(), pred), v.end());
    }
} // namespace

void Song::removePattern (int n)
{
    if (n < 0 || n >= (int) patterns.size())
        return;
    patterns.erase (patterns.begin() + n);

    forEachClipList ([n] (std::vector<Clip>& clips)
    {
        eraseIf (clips, [n] (const Clip& c) { return c.kind == Clip::patternClip && c.pattern == n; });
        for (auto& c : clips)
            if (c.kind == Clip::patternClip && c.pattern > n)
                --c.pattern;
    });
    removePatternBlocksOf (n);

    for (auto& ch : channels)
    {
        if (ch.loopSprouter.pattern == n)
            ch.loopSprouter.pattern = -1;
        else if (ch.loopSprouter.pattern > n)
            --ch.loopSprouter.pattern;
    }

    if (patterns.empty())
    {
        Pattern p;
        p.name = "Pattern 1";
        patterns.push_back (std::move (p));
    }
    if (n < currentPattern)
        --currentPattern;
    currentPattern = std::clamp (currentPattern, 0, (int) patterns.size() - 1);
}

void Song::removeChannel (int n)
{
    if (n < 0 || n >= (int) channels.size())
        return;
    channels.erase (channels.begin() + n);

    for (auto& p : patterns)
    {
        eraseIf (p.notes, [n] (const Note& note) { return note.channel == n; });
        for (auto& note : p.notes)
            if (note.channel > n)
                --note.channel;
        eraseIf (p.channelLoops, [n] (const ChannelLoop& l) { return l.channel == n; });
        for (auto& l : p.channelLoops)
            if (l.channel > n)
                --l.channel;
    }

    forEachClipList ([n] (std::vector<Clip>& clips)
    {
        eraseIf (clips, [n] (const Clip& c) { return c.kind == Clip::audioClip && c.channel == n; });
        for (auto& c : clips)
            if (c.kind == Clip::audioClip && c.channel > n)
                --c.channel;
    });

    auto fixTarget = [n] (AutomationTarget& t)
    {
        if (! t.isChannelTarget())
            return;
        if (t.a == n)
            t.type = AutomationTarget::none;
        else if (t.a > n)
            --t.a;
    };
    for (auto& a : automations)
        fixTarget (a.target);
    for (auto& link : midiLinks)
    {
        auto t = link.target();
        fixTarget (t);
        link.setTarget (t);
    }
    for (auto& v : initialValues)
        fixTarget (v.target);
    for (auto& p : patterns)
        for (auto& lane : p.events)
            fixTarget (lane.target);

    for (auto& track : playlistTracks)
    {
        if (track.channel == n)
        {
            track.channel = -1;
            if (track.mode == 2)
            {
                track.mode = 0;
                track.insert = -1;
            }
        }
        else if (track.channel > n)
        {
            --track.channel;
        }
    }

    for (auto& a : automations)
    {
        if (a.source[3] == n)
        {
            a.source[3] = -1;
            a.target.type = AutomationTarget::none;
        }
        else if (a.source[3] > n)
        {
            --a.source[3];
        }
    }

    for (auto& ch : channels)
    {
        eraseIf (ch.layer.children, [n] (int c) { return c == n; });
        for (auto& c : ch.layer.children)
            if (c > n)
                --c;
    }
    removeUntargetedLinks();
}

void Song::removeUntargetedLinks()
{
    eraseIf (midiLinks, [] (const MidiLink& l) { return l.type == AutomationTarget::none; });
    eraseIf (initialValues, [] (const InitialValue& v) { return v.target.type == AutomationTarget::none; });
}

std::vector<MidiLink> mergeMidiLinks (const std::vector<MidiLink>& primary, const std::vector<MidiLink>& extra)
{
    std::vector<MidiLink> result = primary;
    for (auto& l : extra)
    {
        if (l.type == AutomationTarget::none)
            continue;
        const bool clash = std::any_of (primary.begin(), primary.end(), [&] (const MidiLink& p)
        {
            if (p.target() == l.target())
                return true;
            return p.controller == l.controller && (p.channel < 0 || l.channel < 0 || p.channel == l.channel);
        });
        if (! clash)
            result.push_back (l);
    }
    return result;
}
} // namespace kelv

namespace kelv
{
void Song::setLayerChildren (int layer, std::vector<std::int32_t> children)
{
    if (layer < 0 || layer >= (int) channels.size())
        return;
    std::sort (children.begin(), children.end());
    children.erase (std::unique (children.begin(), children.end()), children.end());
    children.erase (std::remove_if (children.begin(), children.end(),
                                    [this, layer] (std::int32_t c) {
                                        return c < 0 || c == layer || c >= (int) channels.size() || channels[(size_t) c].instrument == 43;
                                    }),
                    children.end());
    channels[(size_t) layer].layer.children = std::move (children);
}
} // namespace kelv
