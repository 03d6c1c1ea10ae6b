#include "engine/SongAccess.h"

#include <algorithm>
#include <cmath>

namespace kelv::songaccess
{
namespace
{
// Each helper below uses the model's own function when the model offers it (found through the
// song's namespace), and the plain rule otherwise.

template <typename S>
std::int64_t patternLength (const S& song, const Pattern& p)
{
    if constexpr (requires { p.lengthTicks (song.beatsPerBar); })
        return p.lengthTicks (song.beatsPerBar);
    else
        return song.barTicks();
}

template <typename S>
std::vector<std::int64_t> lengthsOf (const S& song)
{
    if constexpr (requires { { song.patternLengths() } -> std::convertible_to<std::vector<std::int64_t>>; })
        return song.patternLengths();
    else
    {
        std::vector<std::int64_t> out;
        out.reserve (song.patterns.size());
        for (const auto& p : song.patterns)
            out.push_back (patternLength (song, p));
        return out;
    }
}

template <typename S>
void follow (const std::vector<std::int64_t>& old, S& song)
{
    if constexpr (requires { followPatternLengths (old, song); })
        followPatternLengths (old, song);
    else
    {
        if (old.empty() || old.size() != song.patterns.size())
            return;
        const auto now = lengthsOf (song);
        auto apply = [&] (std::vector<Clip>& clips)
        {
            for (auto& c : clips)
                if (c.kind == Clip::patternClip && c.offset == 0 && c.pattern >= 0 && (size_t) c.pattern < old.size())
                {
                    const auto o = old[(size_t) c.pattern];
                    const auto n = now[(size_t) c.pattern];
                    if (o > 0 && o != n && c.length == o)
                        c.length = n;
                }
        };
        apply (song.playlist);
        for (size_t i = 0; i < song.arrangements.size(); ++i)
            if ((int) i != song.currentArrangement)
                apply (song.arrangements[i].clips);
    }
}

template <typename S>
std::int64_t lengthOf (const S& song)
{
    if constexpr (requires { { song.lengthTicks() } -> std::convertible_to<std::int64_t>; })
        return song.lengthTicks();
    else
    {
        std::int64_t end = 0;
        for (const auto& c : song.playlist)
            end = std::max (end, c.start + c.length);
        for (const auto& b : song.blocks)
            if (b.pattern >= 0 && (size_t) b.pattern < song.patterns.size())
                end = std::max (end, b.tick + patternLength (song, song.patterns[(size_t) b.pattern]));
        if (song.playlist.empty() && song.blocks.empty() && ! song.patterns.empty())
        {
            const auto cp = std::clamp (song.currentPattern, 0, (int) song.patterns.size() - 1);
            end = patternLength (song, song.patterns[(size_t) cp]);
        }
        const auto bar = song.barTicks();
        return std::max<std::int64_t> (bar, (end + bar - 1) / bar * bar);
    }
}

template <typename S>
std::vector<Marker>& markersOf (S& song)
{
    if constexpr (requires { { song.editMarkers() } -> std::same_as<std::vector<Marker>&>; })
        return song.editMarkers();
    else
    {
        if (song.arrangements.empty())
            song.arrangements.push_back (Arrangement { "Arrangement 1" });
        const auto i = std::clamp (song.currentArrangement, 0, (int) song.arrangements.size() - 1);
        return song.arrangements[(size_t) i].markers;
    }
}

const std::vector<Marker>* constMarkersOf (const Song& song)
{
    if (song.arrangements.empty())
        return nullptr;
    const auto i = std::clamp (song.currentArrangement, 0, (int) song.arrangements.size() - 1);
    return &song.arrangements[(size_t) i].markers;
}

template <typename S>
void renewIds (S& song)
{
    if constexpr (requires { song.renewDuplicateInstanceIds(); })
        song.renewDuplicateInstanceIds();
}
} // namespace

Song defaultSong()
{
    // The starter song: a mixer of 16 inserts and the four sampler channels of a new project.
    Song s;
    s.mixer = makeMixerInserts (16);
    for (const char* name : { "Kick", "Clap", "Hat", "Snare" })
    {
        ChannelDef c;
        c.name = name;
        c.instrument = 5;
        s.channels.push_back (c);
    }
    if (s.patterns.empty())
        s.patterns.emplace_back();
    return s;
}

std::vector<std::int64_t> patternLengths (const Song& song) { return lengthsOf (song); }
void followPatternLengths (const std::vector<std::int64_t>& old, Song& song) { follow (old, song); }
std::int64_t lengthTicks (const Song& song) { return lengthOf (song); }
std::vector<Marker>& editMarkers (Song& song) { return markersOf (song); }
void renewDuplicateInstanceIds (Song& song) { renewIds (song); }

std::int64_t startMarkerTick (const Song& song)
{
    if (! song.performanceMode)
        return 0;
    if (const auto* markers = constMarkersOf (song))
        for (const auto& m : *markers)
            if (m.action == 5)
                return std::max<std::int64_t> (m.tick, 0);
    return 0;
}

std::int64_t loopRangeLength (const Song& song, std::int64_t)
{
    return song.barTicks();
}

std::int64_t jumpTarget (const Song& song, double position, int mode)
{
    const auto t = (std::int64_t) std::floor (std::max (position, 0.0));
    if (mode <= 0)
        return t;
    if (mode == 1)
        return (t / 960) * 960 + 960;
    const auto bar = song.barTicks();
    auto end = (t / bar) * bar + bar;
    if (mode == 2)
        return end;
    const std::int64_t mask = mode == 3 ? 1 : mode == 4 ? 3 : 7;
    for (int i = 0; i < 63 && ((end / bar) & mask) != 0; ++i)
        end += bar;
    return end;
}

void buildMarkerPlan (const Song& song, Plan& plan)
{
    plan = Plan {};
    plan.songLength = lengthOf (song);
    const auto* markers = constMarkersOf (song);
    if (markers == nullptr)
        return;

    std::vector<PlanEntry> entries;
    std::int64_t lastLoop = -1;
    auto nextAfter = [&] (std::int64_t t)
    {
        std::int64_t best = -1;
        for (const auto& m : *markers)
            if (m.tick > t && (best < 0 || m.tick < best))
                best = m.tick;
        return best < 0 ? plan.songLength : best;
    };
    for (const auto& m : *markers)
    {
        switch (m.action)
        {
            case 1:
            {
                const auto end = nextAfter (m.tick);
                if (end > m.tick)
                    entries.push_back ({ end, 1, m.tick });
                break;
            }
            case 2:
            {
                const auto target = nextAfter (m.tick);
                if (target != m.tick)
                    entries.push_back ({ m.tick, 1, target });
                break;
            }
            case 3:
                if (m.tick > 0)
                    entries.push_back ({ m.tick, 2, 0 });
                break;
            case 4: lastLoop = m.tick; break;
            case 5:
                if (plan.firstStart < 0)
                    plan.firstStart = m.tick;
                break;
            default: break;
        }
    }
    if (entries.size() > 64)
        entries.resize (64);
    std::stable_sort (entries.begin(), entries.end(), [] (auto& a, auto& b) { return a.tick < b.tick; });
    plan.count = (std::int32_t) entries.size();
    std::copy (entries.begin(), entries.end(), plan.entries);
    plan.restartTick = lastLoop >= 0 ? lastLoop : (plan.firstStart > 0 ? plan.firstStart : 0);
}

Advance advancePlan (const Plan& plan, double x, int n, double s, double pending) noexcept
{
    Advance r { n, -1, false };
    if (n <= 0 || s <= 0.0)
        return r;
    const double e = x + n * s;
    int entry = -1;
    for (int i = 0; i < std::min (plan.count, 64); ++i)
    {
        const double t = (double) plan.entries[i].tick;
        if (t > e)
            break;
        if (t > x)
        {
            entry = i;
            break;
        }
    }
    double stop = -1.0;
    if (pending >= 0.0 && pending <= e && (entry < 0 || (double) plan.entries[entry].tick >= pending))
    {
        r.jump = true;
        stop = pending;
    }
    else if (entry >= 0)
    {
        r.entry = entry;
        stop = (double) plan.entries[entry].tick;
    }
    if (stop >= 0.0)
        r.samples = n == 1 ? 1 : std::clamp ((int) std::ceil ((stop - x - 1e-6) / s), 1, n);
    return r;
}
} // namespace kelv::songaccess
