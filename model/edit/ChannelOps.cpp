#include "model/edit/ChannelOps.h"

#include "model/edit/EditHelpers.h"
#include "model/edit/PatternOps.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kelv
{
using namespace edithelpers;

namespace
{
    std::string lowerAscii (std::string s)
    {
        for (auto& c : s)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');
        return s;
    }

    double colourKey (std::uint32_t colour)
    {
        if (colour == 0)
            return 1000.0;

        const double r = ((colour >> 16) & 0xff) / 255.0;
        const double g = ((colour >> 8) & 0xff) / 255.0;
        const double b = (colour & 0xff) / 255.0;
        const double v = std::max ({ r, g, b });
        const double d = v - std::min ({ r, g, b });

        if (d <= 1e-9)
            return 400.0 + v;

        double h;
        if (r == v)
            h = std::fmod ((g - b) / d, 6.0);
        else if (g == v)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;

        auto hue = h < 0 ? 360.0 + 60.0 * h : 60.0 * h;
        if (hue >= 345.0)
            hue -= 360.0;

        return hue;
    }

    std::int64_t insertKey (const ChannelDef& c)
    {
        return c.mixer > 0 ? c.mixer : 1048576;
    }

    bool namesTaken (const Song& song, const std::string& s)
    {
        return std::any_of (song.channels.begin(), song.channels.end(), [&] (const ChannelDef& c) { return c.name == s; });
    }
} // namespace

std::vector<int> channelSortOrder (const Song& song, ChannelSort sort)
{
    std::vector<int> order (song.channels.size());
    std::iota (order.begin(), order.end(), 0);

    const auto& ch = song.channels;

    switch (sort)
    {
        case ChannelSort::byName:
        {
            std::vector<std::string> keys;
            for (const auto& c : ch)
                keys.push_back (lowerAscii (c.name));
            std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return keys[(size_t) a] < keys[(size_t) b]; });
            break;
        }
        case ChannelSort::byColour:
            std::stable_sort (order.begin(), order.end(), [&] (int a, int b) {
                return colourKey (ch[(size_t) a].colour) < colourKey (ch[(size_t) b].colour);
            });
            break;
        case ChannelSort::byInsert:
            std::stable_sort (order.begin(), order.end(), [&] (int a, int b) {
                return insertKey (ch[(size_t) a]) < insertKey (ch[(size_t) b]);
            });
            break;
        case ChannelSort::byType:
            std::stable_sort (order.begin(), order.end(), [&] (int a, int b) {
                return ch[(size_t) a].instrument < ch[(size_t) b].instrument;
            });
            break;
        default:
            break;
    }

    return order;
}

void Song::reorderChannels (const std::vector<int>& order)
{
    const auto n = (int) channels.size();
    if ((int) order.size() != n)
        return;

    std::vector<int> newIndex ((size_t) n, -1);
    for (int i = 0; i < n; ++i)
    {
        const auto old = order[(size_t) i];
        if (old < 0 || old >= n || newIndex[(size_t) old] >= 0)
            return;
        newIndex[(size_t) old] = i;
    }

    std::vector<ChannelDef> moved;
    moved.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
        moved.push_back (std::move (channels[(size_t) order[(size_t) i]]));
    channels = std::move (moved);

    auto remap = [&] (auto& v) {
        if (v >= 0 && v < n)
            v = newIndex[(size_t) v];
    };
    auto remapTarget = [&] (AutomationTarget& t) {
        if (t.isChannelTarget())
            remap (t.a);
    };

    for (auto& p : patterns)
    {
        for (auto& note : p.notes)
            remap (note.channel);

        p.remapChannelLoops (newIndex);

        for (auto& lane : p.events)
            remapTarget (lane.target);
    }

    forEachClipList ([&] (std::vector<Clip>& clips) {
        for (auto& c : clips)
            if (c.kind == Clip::audioClip)
                remap (c.channel);
    });

    for (auto& a : automations)
    {
        remapTarget (a.target);
        if (a.source[3] >= 0)
            remap (a.source[3]);
    }

    for (auto& link : midiLinks)
        if (link.type >= AutomationTarget::channelVolume && link.type <= AutomationTarget::channelParam)
            remap (link.a);

    for (auto& iv : initialValues)
        remapTarget (iv.target);

    for (auto& c : channels)
        for (auto& child : c.layer.children)
            remap (child);

    for (auto& t : playlistTracks)
        remap (t.channel);

    for (auto& p : patterns)
        p.sortNotes();
}

bool Song::moveChannels (std::vector<int>& selection, int delta)
{
    const auto n = (int) channels.size();
    sortSelection (selection);
    selection.erase (std::remove_if (selection.begin(), selection.end(), [n] (int i) { return i < 0 || i >= n; }),
                     selection.end());

    if (delta == 0 || selection.empty() || (delta < 0 && selection.front() == 0) || (delta > 0 && selection.back() == n - 1))
        return false;

    std::vector<int> order ((size_t) n);
    std::iota (order.begin(), order.end(), 0);
    std::vector<bool> flag ((size_t) n, false);
    for (auto i : selection)
        flag[(size_t) i] = true;

    if (delta < 0)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            if (flag[(size_t) i + 1] && ! flag[(size_t) i])
            {
                std::swap (order[(size_t) i], order[(size_t) i + 1]);
                flag[(size_t) i] = true;
                flag[(size_t) i + 1] = false;
            }
        }
    }
    else
    {
        for (int i = n - 1; i >= 1; --i)
        {
            if (flag[(size_t) i - 1] && ! flag[(size_t) i])
            {
                std::swap (order[(size_t) i - 1], order[(size_t) i]);
                flag[(size_t) i] = true;
                flag[(size_t) i - 1] = false;
            }
        }
    }

    reorderChannels (order);

    selection.clear();
    for (int i = 0; i < n; ++i)
        if (flag[(size_t) i])
            selection.push_back (i);

    return true;
}

int Song::insertChannel (int at, ChannelDef&& channel)
{
    const auto n = (int) channels.size();
    at = std::clamp (at, 0, n);
    channels.push_back (std::move (channel));

    std::vector<int> order;
    order.reserve ((size_t) n + 1);
    for (int i = 0; i < at; ++i)
        order.push_back (i);
    order.push_back (n);
    for (int i = at; i < n; ++i)
        order.push_back (i);

    reorderChannels (order);
    return at;
}

int addChannelRouted (Song& song, ChannelDef channel, int insert)
{
    if (insert < 0 || insert >= (int) song.mixer.size())
    {
        insert = song.claimFreeInsert();
    }
    else
    {
        if (! channel.name.empty() && namesTaken (song, channel.name))
            channel.name = uniqueCopyName (channel.name, [&song] (const std::string& s) { return namesTaken (song, s); });

        if (! channel.name.empty())
        {
            auto& target = song.mixer[(size_t) insert];
            const auto defaultName = insert == 0 ? std::string ("Master") : "Insert " + std::to_string (insert);

            if (target.name.empty() || target.name == defaultName)
                target.name = channel.name;
        }
    }

    channel.mixer = insert;
    song.channels.push_back (std::move (channel));
    return (int) song.channels.size() - 1;
}

int Song::cloneChannel (int ch)
{
    if (! validIndex (channels, ch))
        return -1;

    auto copy = channels[(size_t) ch];
    copy.name = uniqueCopyName (copy.name, [this] (const std::string& s) { return namesTaken (*this, s); });
    return insertChannel (ch + 1, std::move (copy));
}

int Song::removeChannels (std::vector<int>& list)
{
    sortSelection (list);
    int removed = 0;

    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        if (validIndex (channels, *it))
        {
            removeChannel (*it);
            ++removed;
        }
    }

    return removed;
}

std::vector<int> Song::unusedChannels() const
{
    const auto n = (int) channels.size();
    std::vector<bool> used ((size_t) n, false);
    auto mark = [&] (int i) {
        if (i >= 0 && i < n)
            used[(size_t) i] = true;
    };

    for (const auto& p : patterns)
        for (const auto& note : p.notes)
            mark (note.channel);

    auto markClips = [&] (const std::vector<Clip>& clips) {
        for (const auto& c : clips)
            if (c.kind == Clip::audioClip)
                mark (c.channel);
    };
    markClips (playlist);
    for (const auto& a : arrangements)
        markClips (a.clips);

    for (const auto& a : automations)
        mark (a.source[3]);

    for (int i = 0; i < n; ++i)
        if (used[(size_t) i] && channels[(size_t) i].instrument == 43)
            for (auto child : channels[(size_t) i].layer.children)
                mark (child);

    std::vector<int> result;
    for (int i = 0; i < n; ++i)
        if (! used[(size_t) i])
            result.push_back (i);

    return result;
}

bool ChannelSelection::contains (int index) const
{
    return std::binary_search (items.begin(), items.end(), index);
}

void ChannelSelection::selectOnly (int index)
{
    items = { index };
    anchor = index;
}

void ChannelSelection::toggle (int index)
{
    const auto it = std::lower_bound (items.begin(), items.end(), index);

    if (it == items.end() || *it != index)
        items.insert (it, index);
    else if (items.size() > 1)
        items.erase (it);

    anchor = index;
}

void ChannelSelection::extendTo (int index)
{
    items.clear();
    for (int i = std::min (anchor, index); i <= std::max (anchor, index); ++i)
        items.push_back (i);
}

void ChannelSelection::selectAll (int count)
{
    items.clear();
    for (int i = 0; i < count; ++i)
        items.push_back (i);
}

void ChannelSelection::clampTo (int count)
{
    items.erase (std::remove_if (items.begin(), items.end(), [count] (int i) { return i < 0 || i >= count; }), items.end());

    if (count > 0 && items.empty())
        items = { std::clamp (anchor, 0, count - 1) };

    anchor = std::clamp (anchor, 0, std::max (count - 1, 0));
}

bool Song::insertIsFree (int i) const
{
    const auto count = (int) mixer.size();
    if (i <= 0 || i >= count)
        return false;

    for (const auto& c : channels)
        if (c.mixer == i)
            return false;

    if (! mixer[(size_t) i].effects.empty())
        return false;

    for (int j = 1; j < count; ++j)
        if (j != i && insertRoutesTo (j, i))
            return false;

    return true;
}

std::vector<int> Song::routeChannelsToFreeInserts (const std::vector<int>& list)
{
    if (mixer.empty())
        mixer = makeMixerInserts (0);

    std::vector<int> result;

    for (const auto ch : list)
    {
        if (! validIndex (channels, ch))
        {
            result.push_back (0);
            continue;
        }

        int chosen = 0;
        for (int i = 1; i < (int) mixer.size(); ++i)
        {
            if (insertIsFree (i))
            {
                chosen = i;
                break;
            }
        }

        if (chosen == 0)
        {
            if (mixer.size() > 500)
            {
                result.push_back (0);
                continue;
            }

            Insert fresh;
            fresh.name.clear();
            mixer.push_back (std::move (fresh));
            chosen = (int) mixer.size() - 1;
        }

        auto& channel = channels[(size_t) ch];
        channel.mixer = chosen;
        mixer[(size_t) chosen].name = channel.name;
        mixer[(size_t) chosen].colour = channel.colour;
        result.push_back (chosen);
    }

    return result;
}

bool Song::carryChannelSettings (int ch, ChannelDef& replacement)
{
    if (! validIndex (channels, ch))
        return false;

    const auto& old = channels[(size_t) ch];
    replacement.mixer = old.mixer;
    replacement.volume = old.volume;
    replacement.pan = old.pan;
    replacement.muted = old.muted;
    replacement.group = old.group;
    replacement.swingMix = old.swingMix;

    if (old.colour != 0)
        replacement.colour = old.colour;

    channels[(size_t) ch] = std::move (replacement);
    return true;
}

namespace
{
    int firstListed (const std::vector<int>& channels, int n)
    {
        int first = -1;
        for (auto c : channels)
            if (c >= 0 && c < n && (first < 0 || c < first))
                first = c;
        return first;
    }
} // namespace

std::vector<ChannelNotesCopy> Pattern::copyChannelNotes (const std::vector<int>& list, int n) const
{
    const auto first = firstListed (list, n);
    if (first < 0)
        return {};

    std::vector<ChannelNotesCopy> result ((size_t) (n - first));
    for (auto c : list)
        if (c >= first && c < n)
            result[(size_t) (c - first)].copied = true;

    for (const auto& note : notes)
    {
        if (note.channel < first || note.channel >= n)
            continue;

        auto& entry = result[(size_t) (note.channel - first)];
        if (entry.copied)
        {
            auto copy = note;
            copy.channel = 0;
            entry.notes.push_back (copy);
        }
    }

    for (const auto& loop : channelLoops)
    {
        if (loop.channel < first || loop.channel >= n)
            continue;

        auto& entry = result[(size_t) (loop.channel - first)];
        if (entry.copied)
        {
            entry.hasLoop = true;
            entry.loopLength = loop.length;
        }
    }

    return result;
}

bool Pattern::removeChannelNotes (const std::vector<int>& list)
{
    const auto before = notes.size();
    notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const Note& note) {
                     return std::find (list.begin(), list.end(), note.channel) != list.end();
                 }),
                 notes.end());
    return notes.size() != before;
}

bool Pattern::pasteChannelNotes (const std::vector<ChannelNotesCopy>& clip, const std::vector<int>& list, int n)
{
    const auto first = firstListed (list, n);
    if (first < 0 || clip.empty())
        return false;

    std::vector<int> targets;
    const auto limit = std::min ((int) clip.size(), n - first);
    for (int k = 0; k < limit; ++k)
        if (clip[(size_t) k].copied)
            targets.push_back (first + k);

    removeChannelNotes (targets);

    for (auto t : targets)
    {
        const auto& entry = clip[(size_t) (t - first)];
        for (auto note : entry.notes)
        {
            note.channel = t;
            notes.push_back (note);
        }

        channelLoops.erase (std::remove_if (channelLoops.begin(), channelLoops.end(),
                                            [t] (const ChannelLoop& l) { return l.channel == t; }),
                            channelLoops.end());

        if (entry.hasLoop)
            channelLoops.push_back ({ t, entry.loopLength });
    }

    sortNotes();
    return true;
}
} // namespace kelv
