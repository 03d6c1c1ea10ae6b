#include "model/edit/ChannelOps.h"
#include "model/edit/PatternOps.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
/** Every channel and pattern reference of the song, keyed by a stable holder and read back as
    the name of the record it points at. */
using References = std::map<std::string, std::string>;

std::string channelName (const Song& s, int index)
{
    return index >= 0 && index < (int) s.channels.size() ? "ch:" + s.channels[(size_t) index].name : "-1";
}

std::string patternName (const Song& s, int index)
{
    return index >= 0 && index < (int) s.patterns.size() ? "pat:" + s.patterns[(size_t) index].name : "-1";
}

std::string targetName (const Song& s, const AutomationTarget& t)
{
    if (t.isChannelTarget())
        return channelName (s, t.a);
    return t.type == AutomationTarget::none ? "none" : "other";
}

References readBack (const Song& s)
{
    References r;
    for (const auto& p : s.patterns)
    {
        for (const auto& n : p.notes)
            r["note:" + p.name + ":" + std::to_string (n.key)] = channelName (s, n.channel);
        for (size_t i = 0; i < p.events.size(); ++i)
            r["lane:" + p.name + ":" + std::to_string (i)] = targetName (s, p.events[i].target);
    }

    auto clips = [&] (const std::string& list, const std::vector<Clip>& v)
    {
        for (const auto& c : v)
            r[list + (c.kind == Clip::audioClip ? ":aclip:" : ":pclip:") + std::to_string (c.start)]
                = c.kind == Clip::audioClip ? channelName (s, c.channel) : patternName (s, c.pattern);
    };
    auto blocks = [&] (const std::string& list, const std::vector<PatternBlock>& v)
    {
        for (const auto& b : v)
            r[list + ":block:" + std::to_string (b.tick)] = patternName (s, b.pattern);
    };
    clips ("work", s.playlist);
    blocks ("work", s.blocks);
    for (size_t a = 0; a < s.arrangements.size(); ++a)
        if ((int) a != s.currentArrangement)
        {
            clips ("arr" + std::to_string (a), s.arrangements[a].clips);
            blocks ("arr" + std::to_string (a), s.arrangements[a].blocks);
        }

    for (size_t i = 0; i < s.automations.size(); ++i)
    {
        r["auto:" + std::to_string (i)] = targetName (s, s.automations[i].target);
        r["autosrc:" + std::to_string (i)] = channelName (s, s.automations[i].source[3]);
    }
    for (const auto& l : s.midiLinks)
        r["link:" + std::to_string (l.controller)] = targetName (s, l.target());
    for (const auto& v : s.initialValues)
        r["init:" + std::to_string (v.value)] = targetName (s, v.target);
    for (size_t i = 0; i < s.playlistTracks.size(); ++i)
        r["track:" + std::to_string (i)] = channelName (s, s.playlistTracks[i].channel);
    for (const auto& c : s.channels)
    {
        std::vector<std::string> children;
        for (auto child : c.layer.children)
            children.push_back (channelName (s, child));
        std::sort (children.begin(), children.end());
        std::string joined;
        for (auto& x : children)
            joined += x + ",";
        r["layer:" + c.name] = joined;
        r["sprout:" + c.name] = patternName (s, c.loopSprouter.pattern);
    }
    return r;
}

bool startsWith (const std::string& s, const std::string& prefix) { return s.rfind (prefix, 0) == 0; }

/** What the references should read after channel `name` is removed. */
void expectChannelRemoved (References& r, const std::string& name)
{
    const std::string ch = "ch:" + name;
    // a controller link dies with its controller channel
    for (auto& [key, value] : r)
        if (startsWith (key, "autosrc:") && value == ch)
            r["auto:" + key.substr (8)] = "none";
    for (auto it = r.begin(); it != r.end();)
    {
        const auto& key = it->first;
        auto& value = it->second;
        const bool dies = (startsWith (key, "note:") || key.find (":aclip:") != std::string::npos || startsWith (key, "link:")
                           || startsWith (key, "init:"))
                          && value == ch;
        if (dies || key == "layer:" + name || key == "sprout:" + name)
        {
            it = r.erase (it);
            continue;
        }
        if (value == ch)
            value = startsWith (key, "auto:") || startsWith (key, "lane:") ? "none" : "-1";
        if (startsWith (key, "layer:"))
        {
            std::string kept;
            size_t from = 0;
            for (size_t comma; (comma = value.find (',', from)) != std::string::npos; from = comma + 1)
                if (value.substr (from, comma - from) != ch)
                    kept += value.substr (from, comma - from) + ",";
            value = kept;
        }
        ++it;
    }
}

void expectPatternRemoved (References& r, const std::string& name)
{
    const std::string pat = "pat:" + name;
    for (auto it = r.begin(); it != r.end();)
    {
        const auto& key = it->first;
        if (startsWith (key, "note:" + name + ":") || startsWith (key, "lane:" + name + ":")
            || ((key.find (":pclip:") != std::string::npos || key.find (":block:") != std::string::npos) && it->second == pat))
        {
            it = r.erase (it);
            continue;
        }
        if (it->second == pat)
            it->second = "-1";
        ++it;
    }
}

/** Copies the references held by pattern `from` (its notes and lanes) over to pattern `to`. */
void expectPatternCopied (References& r, const std::string& from, const std::string& to)
{
    References added;
    for (auto& [key, value] : r)
        for (const std::string kind : { "note:", "lane:" })
            if (startsWith (key, kind + from + ":"))
                added[kind + to + key.substr (kind.size() + from.size())] = value;
    r.insert (added.begin(), added.end());
}

Song fuzzSong (std::mt19937& random)
{
    Song s;
    for (int c = 0; c < 6; ++c)
        s.channels.push_back (channel ("c" + std::to_string (c)));
    s.channels[0].layer.children = { 2, 4 };
    s.channels[5].layer.children = { 1 };
    s.channels[1].loopSprouter.pattern = 2;
    s.channels[3].loopSprouter.pattern = 0;

    for (int p = 0; p < 4; ++p)
    {
        auto pat = pattern ("p" + std::to_string (p));
        for (int k = 0; k < 5; ++k)
            pat.notes.push_back (note ((int) (random() % 6), k * 240, 40 + k));
        PatternEvents lane;
        lane.target = { AutomationTarget::channelPan, (int) (random() % 6), 0, 0 };
        pat.events.push_back (lane);
        s.patterns.push_back (pat);
    }

    s.arrangements.resize (2);
    for (int i = 0; i < 8; ++i)
    {
        s.playlist.push_back (patternClip (i % 4, i % 3, i * 4000));
        s.playlist.push_back (audioClip (i % 6, 3, i * 4000 + 1));
        s.blocks.push_back ({ i % 4, i * 3840 });
        s.arrangements[1].clips.push_back (patternClip ((i + 1) % 4, 0, i * 5000));
        s.arrangements[1].clips.push_back (audioClip ((i + 2) % 6, 1, i * 5000 + 7));
        s.arrangements[1].blocks.push_back ({ (i + 3) % 4, i * 7680 });
    }

    for (int i = 0; i < 3; ++i)
    {
        Automation a;
        a.target = { AutomationTarget::channelVolume, i * 2, 0, 0 };
        s.automations.push_back (a);
    }
    Automation controlled;
    controlled.target = { AutomationTarget::mixerVolume, 1, 0, 0 };
    controlled.source[3] = 4;
    s.automations.push_back (controlled);

    for (int i = 0; i < 4; ++i)
    {
        MidiLink l;
        l.controller = 10 + i;
        l.setTarget ({ AutomationTarget::channelParam, i + 1, 0, 3 });
        s.midiLinks.push_back (l);
        s.initialValues.push_back ({ { AutomationTarget::channelVolume, 5 - i, 0, 0 }, 0.1f * (float) (i + 1) });
    }

    s.playlistTracks.resize (4);
    for (int t = 0; t < 4; ++t)
        s.playlistTracks[(size_t) t].channel = t + 1;
    return s;
}
} // namespace

// Seeded random sequences of channel and pattern edits against a reference kept by names.
TEST (ChannelPatternRenumberFuzz, ReferencesFollowTheirRecords)
{
    for (unsigned seed = 1; seed <= 25; ++seed)
    {
        std::mt19937 random (seed);
        auto s = fuzzSong (random);
        auto expected = readBack (s);
        int fresh = 0;

        for (int step = 0; step < 80; ++step)
        {
            const auto n = (int) s.channels.size();
            const auto m = (int) s.patterns.size();
            const auto pick = [&random] (int count) { return (int) (random() % (unsigned) count); };
            std::string what;

            switch (random() % 10)
            {
                case 0:
                {
                    const auto name = "n" + std::to_string (fresh++);
                    ChannelDef c = channel (name);
                    c.layer.children = { pick (n) };
                    expected["layer:" + name] = channelName (s, c.layer.children[0]) + ",";
                    expected["sprout:" + name] = "-1";
                    what = "insert channel";
                    s.insertChannel (pick (n + 1), std::move (c));
                    break;
                }
                case 1:
                {
                    const int ch = pick (n);
                    const auto source = s.channels[(size_t) ch].name;
                    what = "clone channel " + source;
                    const int copy = s.cloneChannel (ch);
                    ASSERT_EQ (copy, ch + 1);
                    const auto& name = s.channels[(size_t) copy].name;
                    expected["layer:" + name] = expected["layer:" + source];
                    expected["sprout:" + name] = expected["sprout:" + source];
                    break;
                }
                case 2:
                {
                    if (n <= 2)
                        break;
                    const int ch = pick (n);
                    what = "remove channel " + s.channels[(size_t) ch].name;
                    expectChannelRemoved (expected, s.channels[(size_t) ch].name);
                    std::vector<int> list { ch };
                    EXPECT_EQ (s.removeChannels (list), 1);
                    break;
                }
                case 3:
                {
                    std::vector<int> selection { pick (n), pick (n) };
                    what = "move channels";
                    s.moveChannels (selection, random() % 2 == 0 ? -1 : 1);
                    break;
                }
                case 4:
                {
                    std::vector<int> order ((size_t) n);
                    std::iota (order.begin(), order.end(), 0);
                    std::shuffle (order.begin(), order.end(), random);
                    what = "reorder channels";
                    s.reorderChannels (order);
                    break;
                }
                case 5:
                    what = "insert pattern";
                    s.insertPattern (pick (m + 1), "q" + std::to_string (fresh++));
                    break;
                case 6:
                {
                    const int p = pick (m);
                    const auto source = s.patterns[(size_t) p].name;
                    what = "clone pattern " + source;
                    const int copy = clonePattern (s, p);
                    ASSERT_EQ (copy, p + 1);
                    expectPatternCopied (expected, source, s.patterns[(size_t) copy].name);
                    break;
                }
                case 7:
                    what = "move pattern";
                    s.movePattern (pick (m), random() % 2 == 0 ? -1 : 1);
                    break;
                case 8:
                {
                    if (m <= 2)
                        break;
                    const int p = pick (m);
                    what = "remove pattern " + s.patterns[(size_t) p].name;
                    expectPatternRemoved (expected, s.patterns[(size_t) p].name);
                    s.removePattern (p);
                    break;
                }
                default:
                {
                    auto& pat = s.patterns[(size_t) pick (m)];
                    const int key = (int) (random() % 128);
                    if (std::any_of (pat.notes.begin(), pat.notes.end(), [key] (const Note& x) { return x.key == key; }))
                        break;
                    const int ch = pick (n);
                    what = "add note";
                    pat.notes.push_back (note (ch, pick (16) * 240, key));
                    pat.sortNotes();
                    expected["note:" + pat.name + ":" + std::to_string (key)] = channelName (s, ch);
                    break;
                }
            }

            ASSERT_EQ (readBack (s), expected) << "seed " << seed << " step " << step << " after " << what;
        }
    }
}
