#include "model/edit/PatternClipMerge.h"

#include "model/edit/EditHelpers.h"
#include "model/edit/PatternOps.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kelv
{
using namespace edithelpers;

namespace pltracks
{
    std::vector<int> clipsOrAll (const Song& song, const std::vector<int>& clips)
    {
        if (! clips.empty())
            return clips;

        std::vector<int> all (song.playlist.size());
        std::iota (all.begin(), all.end(), 0);
        return all;
    }

    int mergePatternClips (Song& song, const std::vector<int>& listed, int* newClip)
    {
        std::vector<int> indexes;
        for (const auto i : listed)
            if (validIndex (song.playlist, i))
                indexes.push_back (i);
        sortSelection (indexes);

        for (const auto i : indexes)
            if (song.playlist[(size_t) i].kind != Clip::patternClip)
                return 2;

        if (indexes.size() < 2)
            return 1;

        auto ordered = indexes;
        std::stable_sort (ordered.begin(), ordered.end(), [&] (int a, int b) {
            const auto& x = song.playlist[(size_t) a];
            const auto& y = song.playlist[(size_t) b];
            return x.start != y.start ? x.start < y.start : x.track < y.track;
        });

        const auto patternCount = (int) song.patterns.size();
        const auto& firstClip = song.playlist[(size_t) ordered.front()];
        const auto s = firstClip.start;
        const auto track = firstClip.track;
        const auto p0 = firstClip.pattern;

        std::int64_t e = s;
        int pmin = patternCount;
        for (const auto i : ordered)
        {
            const auto& c = song.playlist[(size_t) i];
            e = std::max (e, c.start + c.length);
            pmin = std::min (pmin, c.pattern);
        }
        pmin = std::min (pmin, patternCount);

        Pattern merged;

        for (const auto i : ordered)
        {
            const auto& c = song.playlist[(size_t) i];
            if (! validIndex (song.patterns, c.pattern))
                continue;

            const auto& p = song.patterns[(size_t) c.pattern];
            const auto len = std::max<std::int64_t> (p.lengthTicks (song.beatsPerBar), 1);
            const auto o = c.offset;
            const auto w = o + c.length;
            const auto shift = c.start - o - s;
            const auto rem = ((o % len) + len) % len;

            for (auto base = o - rem; base < w; base += len)
            {
                for (const auto& n : p.notes)
                {
                    const auto at = n.position + base;
                    if (at >= o && at < w)
                    {
                        auto copy = n;
                        copy.position = at + shift;
                        merged.notes.push_back (copy);
                    }
                }

                for (const auto& lane : p.events)
                {
                    auto it = std::find_if (merged.events.begin(), merged.events.end(),
                                            [&] (const PatternEvents& m) { return m.target == lane.target; });
                    if (it == merged.events.end())
                    {
                        merged.events.push_back ({ lane.target, {} });
                        it = merged.events.end() - 1;
                    }

                    for (const auto& point : lane.points)
                    {
                        const auto at = point.tick + base;
                        if (at >= o && at < w)
                            it->points.push_back ({ at + shift, point.value });
                    }
                }
            }
        }

        merged.sortNotes();
        for (auto& lane : merged.events)
        {
            std::stable_sort (lane.points.begin(), lane.points.end(),
                              [] (const EventPoint& a, const EventPoint& b) { return a.tick < b.tick; });
            lane.points.erase (std::unique (lane.points.begin(), lane.points.end(),
                                            [] (const EventPoint& a, const EventPoint& b) { return a.tick == b.tick; }),
                               lane.points.end());
        }

        if (patternCount > 0)
        {
            const auto& q = song.patterns[(size_t) std::clamp (p0, 0, patternCount - 1)];
            merged.colour = q.colour;
            merged.name = uniqueCopyName (q.name, [&song] (const std::string& name) {
                return std::any_of (song.patterns.begin(), song.patterns.end(), [&] (const Pattern& x) { return x.name == name; });
            });
        }

        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
            song.playlist.erase (song.playlist.begin() + *it);

        // insertPattern clamps the index (a clip may name a negative pattern) and returns it
        const auto name = merged.name;
        const auto at = song.insertPattern (std::min (pmin + 1, patternCount), name);
        song.patterns[(size_t) at] = std::move (merged);

        Clip clip;
        clip.pattern = at;
        clip.track = track;
        clip.start = s;
        clip.length = std::max<std::int64_t> (e - s, 1);
        clip.offset = 0;
        clip.offsetFraction = 0.0f;
        clip.kind = Clip::patternClip;
        clip.channel = -1;
        clip.automation = -1;
        clip.uid = 0;
        song.playlist.push_back (clip);

        if (newClip != nullptr)
            *newClip = (int) song.playlist.size() - 1;

        song.currentPattern = at;
        return 0;
    }
} // namespace pltracks

std::vector<int> Song::unusedAudioChannels() const
{
    const auto n = (int) channels.size();
    std::vector<bool> used ((size_t) n, false);
    auto mark = [&] (int i) {
        if (i >= 0 && i < n)
            used[(size_t) i] = true;
    };

    edithelpers::forEachClipList (*this, [&] (const std::vector<Clip>& clips) {
        for (const auto& c : clips)
            if (c.kind == Clip::audioClip)
                mark (c.channel);
    });

    for (const auto& p : patterns)
        for (const auto& note : p.notes)
            mark (note.channel);

    std::vector<int> result;
    for (int i = 0; i < n; ++i)
        if (channels[(size_t) i].instrument == 6 && ! used[(size_t) i])
            result.push_back (i);

    return result;
}

int Song::purgeUnusedAudioChannels()
{
    auto unused = unusedAudioChannels();
    return removeChannels (unused);
}

int Song::audioClipCount (int channel) const
{
    int count = 0;
    edithelpers::forEachClipList (*this, [&] (const std::vector<Clip>& clips) {
        for (const auto& c : clips)
            if (c.kind == Clip::audioClip && c.channel == channel)
                ++count;
    });
    return count;
}

bool Clip::audioAltered() const
{
    return kind == audioClip && (! (pitch == 0.0f) || speed != 1.0 || reversed);
}

void Song::stretchAudioClip (const std::vector<Clip>& before, int e, std::int64_t start, std::int64_t length, bool createVariants)
{
    if (! validIndex (before, e) || ! validIndex (playlist, e) || before[(size_t) e].kind != Clip::audioClip)
        return;

    const auto& source = before[(size_t) e];
    const auto newLength = std::max<std::int64_t> (length, 1);
    const double ratio = (double) newLength / (double) std::max<std::int64_t> (source.length, 1);

    const auto shared = std::count_if (before.begin(), before.end(), [&] (const Clip& c) {
        return c.kind == Clip::audioClip && c.channel == source.channel;
    });
    const bool follow = ! (createVariants && shared > 1) && ! source.audioAltered();

    for (size_t i = 0; i < before.size() && i < playlist.size(); ++i)
    {
        const auto& old = before[i];
        auto& clip = playlist[i];

        if ((int) i == e)
        {
            clip.start = start < 1 ? 0 : start;
            clip.length = newLength;
        }
        else if (follow && old.kind == Clip::audioClip && old.channel == source.channel)
        {
            clip.start = old.start;
            clip.length = std::max<std::int64_t> (std::llround ((double) old.length * ratio), 1);
        }
        else
        {
            continue;
        }

        const auto n = clip.length;
        clip.speed = std::clamp (old.speed * ratio, 0.01, 100.0);
        const auto x = ((double) old.offset + (double) old.offsetFraction) * ratio;
        clip.offset = (std::int64_t) std::floor (x);
        clip.offsetFraction = (float) (x - std::floor (x));
        clip.fadeIn = std::min (old.fadeIn, n);
        clip.fadeOut = std::min (old.fadeOut, n - clip.fadeIn);
    }
}
} // namespace kelv
