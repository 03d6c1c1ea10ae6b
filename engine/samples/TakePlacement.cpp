#include "engine/samples/TakePlacement.h"

#include "engine/rack/RackState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
PunchRanges PunchRanges::fromMarkers (const std::vector<Marker>& markers)
{
    std::vector<Marker> punch;
    for (auto& m : markers)
        if (m.action == 9 || m.action == 10)
            punch.push_back (m);
    std::stable_sort (punch.begin(), punch.end(), [] (const Marker& a, const Marker& b) { return a.tick < b.tick; });

    PunchRanges result;
    size_t i = 0;
    if (! punch.empty() && punch[0].action == 10)
    {
        if (punch[0].tick > 0)
            result.ranges.push_back ({ 0, punch[0].tick });
        i = 1;
    }
    bool open = false;
    int64_t openedAt = 0;
    for (; i < punch.size(); ++i)
    {
        if (punch[i].action == 9 && ! open)
        {
            open = true;
            openedAt = punch[i].tick;
        }
        else if (punch[i].action == 10 && open)
        {
            if (punch[i].tick > openedAt)
                result.ranges.push_back ({ openedAt, punch[i].tick });
            open = false;
        }
    }
    if (open)
        result.ranges.push_back ({ openedAt, (int64_t) 2305843009213693951LL });
    if (! punch.empty() && result.ranges.empty())
        result.ranges.push_back ({ 0, 0 });
    return result;
}

bool PunchRanges::contains (double tick) const noexcept
{
    if (ranges.empty())
        return true;
    for (auto& r : ranges)
        if ((double) r.start <= tick && tick < (double) r.end)
            return true;
    return false;
}

namespace takes
{
namespace
{
int64_t roundHalfAway (double x) { return (int64_t) std::llround (x); }

bool overlaps (const std::vector<ClipSpan>& spans)
{
    for (size_t a = 0; a < spans.size(); ++a)
        for (size_t b = a + 1; b < spans.size(); ++b)
            if (spans[a].start < spans[b].start + spans[b].length && spans[b].start < spans[a].start + spans[a].length)
                return true;
    return false;
}

Clip audioClip (const ClipSpan& span, int track, int channel, bool muted)
{
    Clip c;
    c.pattern = 0;
    c.track = track;
    c.start = span.start;
    c.length = span.length;
    c.offset = span.contentOffset;
    c.offsetFraction = span.offsetFraction;
    c.kind = Clip::audioClip;
    c.channel = channel;
    c.automation = -1;
    c.fadeIn = c.fadeOut = 0;
    c.gain = 1.0f;
    c.muted = muted;
    c.pitch = 0.0f;
    c.speed = 1.0;
    c.uid = 0;
    return c;
}
} // namespace

TakeRegion takeRegion (double firstTick, double lengthTicks, double ticksPerSample, int latency)
{
    TakeRegion r;
    if (! (lengthTicks > 0.0 && ticksPerSample > 0.0) || ! std::isfinite (firstTick))
        return r;
    // Recovered journals may carry any numbers: a take must end within the song's tick range.
    constexpr double lastTick = 2305843009213693951.0;
    if (std::abs (firstTick) >= lastTick || lengthTicks >= lastTick || ticksPerSample >= lastTick
        || std::abs (firstTick) + lengthTicks + std::abs (latency * ticksPerSample) >= lastTick)
        return r;
    r.latencyTicks = latency * ticksPerSample;
    r.takeStart = firstTick - r.latencyTicks;
    r.takeLength = lengthTicks;
    const auto start = (int64_t) std::max (0.0, std::ceil (r.takeStart - 1e-7));
    const auto end = (int64_t) std::floor (r.takeStart + lengthTicks + 1e-7);
    if (end - start <= 0)
        return r;
    const double off = (double) start - r.takeStart;
    if (off < -1e-6)
        return r;
    r.contentOffset = roundHalfAway (off);
    r.offsetFraction = (float) (off - (double) r.contentOffset);
    r.clipStart = start;
    r.clipLength = end - start;
    return r;
}

std::vector<ClipSpan> clipsInRanges (const TakeRegion& region, const PunchRanges& ranges)
{
    std::vector<ClipSpan> spans;
    if (region.clipLength <= 0)
        return spans;
    if (ranges.ranges.empty())
    {
        spans.push_back ({ region.clipStart, region.clipLength, region.contentOffset, region.offsetFraction });
        return spans;
    }
    for (auto& r : ranges.ranges)
    {
        const int64_t s = std::max (r.start, region.clipStart), e = std::min (r.end, region.clipStart + region.clipLength);
        if (s < e)
            spans.push_back ({ s, e - s, region.contentOffset + s - region.clipStart, region.offsetFraction });
    }
    return spans;
}

std::vector<ClipSpan> passClips (const TakeRegion& region, int64_t loopStart, int64_t loopEnd, int64_t minLength,
                                 std::vector<double>& wraps)
{
    if (loopStart >= loopEnd || region.takeLength <= 0.0)
        return clipsInRanges (region, {});
    const double f = region.takeStart + region.latencyTicks;
    const double e = region.takeStart + region.takeLength;
    const double loopLength = (double) (loopEnd - loopStart);
    if (wraps.empty() && region.takeLength > (double) loopEnd - f)
        for (double g = (double) loopEnd - f; g < region.takeLength; g += loopLength)
            if (g > 0.0)
                wraps.push_back (g);

    std::vector<ClipSpan> spans;
    auto add = [&] (int64_t start, int64_t stop, double off)
    {
        if (start < stop && off >= -1e-6)
        {
            const auto rounded = roundHalfAway (off);
            spans.push_back ({ start, stop - start, rounded, (float) (off - (double) rounded) });
        }
    };
    {
        const double a = std::max (region.takeStart, (double) loopStart);
        const double b = std::min (e, wraps.empty() ? e : wraps[0] + f);
        if (a < b)
        {
            const auto start = (int64_t) std::max (0.0, std::ceil (a - 1e-7));
            const auto stop = (int64_t) std::floor (b + 1e-7);
            add (start, stop, (double) start - region.takeStart);
        }
    }
    for (size_t i = 1; i <= wraps.size(); ++i)
    {
        const double t = wraps[i - 1] + f;
        const double u = std::min (e, i < wraps.size() ? wraps[i] + f : e);
        if (u > t)
        {
            const auto start = (int64_t) std::max (0.0, std::ceil ((double) loopStart - 1e-7));
            const auto stop = (int64_t) std::floor (u - t + (double) loopStart + 1e-7);
            add (start, stop, t - region.takeStart + (double) (start - loopStart));
        }
    }
    if (minLength > 0 && spans.size() >= 2)
        spans.erase (std::remove_if (spans.begin(), spans.end(), [minLength] (const ClipSpan& s) { return s.length < minLength; }),
                     spans.end());
    return spans;
}

int trackForTake (const Song& song, int insert, int64_t start, int64_t end)
{
    const auto& tracks = song.playlistTracks;
    if (insert > 0)
        for (size_t t = 0; t < tracks.size(); ++t)
        {
            if (tracks[t].mode != 1 || tracks[t].insert != insert)
                continue;
            bool busy = false;
            for (auto& c : song.playlist)
                if (c.track == (int) t && c.start < end && start < c.end())
                    busy = true;
            if (! busy)
                return (int) t;
        }
    int d = 0;
    for (auto& c : song.playlist)
        d = std::max (d, c.track + 1);
    if (d >= (int) tracks.size())
        return d;
    for (int t = d; t < (int) tracks.size(); ++t)
        if (tracks[(size_t) t].mode == 0)
            return t;
    return (int) tracks.size();
}

void claimTrackForTake (Song& song, int track, int insert)
{
    if (track < 0 || insert < 1 || insert >= (int) song.mixer.size())
        return;
    if ((int) song.playlistTracks.size() < track + 1)
        song.playlistTracks.resize ((size_t) track + 1);
    auto& t = song.playlistTracks[(size_t) track];
    if (t.mode != 0)
        return;
    t.mode = 1;
    t.insert = insert;
    if (t.name.empty())
    {
        const auto& name = song.mixer[(size_t) insert].name;
        t.name = name.empty() ? "Insert " + std::to_string (insert) : name;
    }
}

int compTrackOf (const Song& song, int track)
{
    const auto& tracks = song.playlistTracks;
    if (track <= 0 || track >= (int) tracks.size() || ! tracks[(size_t) track].grouped)
        return -1;
    for (int t = track - 1; t >= 0; --t)
        if (! tracks[(size_t) t].grouped)
            return t;
    return -1;
}

bool promoteTake (Song& song, int clipIndex, int compTrack, int64_t rangeStart, int64_t rangeEnd)
{
    if (clipIndex < 0 || compTrack < 0 || clipIndex >= (int) song.playlist.size())
        return false;
    const Clip source = song.playlist[(size_t) clipIndex];
    if (source.kind != Clip::audioClip)
        return false;
    const int64_t a = std::max (rangeStart, source.start), b = std::min (rangeEnd, source.end());
    if (a >= b)
        return false;

    std::vector<Clip> rebuilt;
    for (auto& c : song.playlist)
    {
        if (c.track != compTrack || ! (c.start < b && a < c.end()))
        {
            rebuilt.push_back (c);
            continue;
        }
        const bool audio = c.kind == Clip::audioClip;
        if (c.start < a)
        {
            Clip before = c;
            before.length = a - c.start;
            before.fadeOut = audio ? 8 : 0;
            rebuilt.push_back (before);
        }
        if (c.end() > b)
        {
            Clip after = c;
            after.start = b;
            after.length = c.end() - b;
            after.offset = c.offset + (b - c.start);
            after.fadeIn = audio ? 8 : 0;
            rebuilt.push_back (after);
        }
    }
    Clip promoted = source;
    promoted.track = compTrack;
    promoted.start = a;
    promoted.length = b - a;
    promoted.offset = source.offset + (a - source.start);
    promoted.fadeIn = a > source.start ? 8 : source.fadeIn;
    promoted.fadeOut = b < source.end() ? 8 : source.fadeOut;
    promoted.muted = false;
    rebuilt.push_back (promoted);
    song.playlist = std::move (rebuilt);
    return true;
}

void addToSong (Song& song, const std::vector<FinishedTake>& takes, const std::vector<ClipSpan>& spans)
{
    if (spans.empty())
        return;
    const bool lanes = overlaps (spans);
    for (auto& take : takes)
    {
        ChannelDef channel;
        channel.name = take.name;
        channel.instrument = 6; // audio clip
        channel.sample = take.path;
        const int insert = (take.insert >= 1 && take.insert < (int) song.mixer.size()) ? take.insert : song.claimFreeInsert();
        channel.mixer = insert;
        song.channels.push_back (channel);
        const int source = (int) song.channels.size() - 1;

        if (! lanes)
        {
            int64_t lo = spans[0].start, hi = spans[0].start + spans[0].length;
            for (auto& s : spans)
            {
                lo = std::min (lo, s.start);
                hi = std::max (hi, s.start + s.length);
            }
            const int track = trackForTake (song, insert, lo, hi);
            for (auto& s : spans)
                song.playlist.push_back (audioClip (s, track, source, false));
            claimTrackForTake (song, track, insert);
            continue;
        }

        const auto& last = spans.back();
        const int comp = trackForTake (song, insert, last.start, last.start + last.length);
        song.playlist.push_back (audioClip (last, comp, source, false));
        claimTrackForTake (song, comp, insert);

        bool contiguous = true;
        int previous = comp;
        std::vector<int> laneTracks;
        for (int i = (int) spans.size() - 2; i >= 0; --i)
        {
            int used = -1;
            for (auto& c : song.playlist)
                used = std::max (used, c.track);
            int track = used + 1;
            while (track < (int) song.playlistTracks.size() && song.playlistTracks[(size_t) track].mode != 0)
                ++track;
            song.playlist.push_back (audioClip (spans[(size_t) i], track, source, true));
            contiguous = contiguous && track == previous + 1;
            previous = track;
            laneTracks.push_back (track);
        }
        if (contiguous && ! laneTracks.empty())
        {
            const int maxTrack = std::max (comp, laneTracks.back());
            if ((int) song.playlistTracks.size() < maxTrack + 1)
                song.playlistTracks.resize ((size_t) maxTrack + 1);
            auto& head = song.playlistTracks[(size_t) comp];
            head.grouped = false;
            head.collapsed = true;
            const int passes = (int) spans.size();
            for (size_t k = 0; k < laneTracks.size(); ++k)
            {
                auto& lane = song.playlistTracks[(size_t) laneTracks[k]];
                lane.grouped = true;
                if (lane.name.empty())
                    lane.name = head.name + " (take " + std::to_string (passes - 1 - (int) k) + ")";
            }
        }
    }
}

std::string sanitizeName (const std::string& name, int number)
{
    std::string s = name;
    for (auto& c : s)
        if ((unsigned char) c < 0x20 || std::string ("<>:\"/\\|?*").find (c) != std::string::npos)
            c = '_';
    while (! s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
    size_t lead = 0;
    while (lead < s.size() && s[lead] == ' ')
        ++lead;
    s.erase (0, lead);
    if (s.empty())
        s = "Audio";
    return s + "_Take" + std::to_string (std::max (1, number));
}

double minutesLeft (int64_t freeBytes, double sampleRate, int totalChannels, bool isFloat)
{
    const double d = std::max (1, totalChannels) * sampleRate * (isFloat ? 4.0 : 3.0);
    if (d <= 0.0)
        return 0.0;
    return (double) std::max<int64_t> (0, freeBytes) / d / 60.0;
}

int insertLatencySamples (const Insert& insert, double sampleRate)
{
    const double ms = std::clamp ((double) insert.latencyMs, -5000.0, 5000.0);
    if (sampleRate <= 0.0 || ms == 0.0)
        return 0;
    return (int) std::lround (ms * sampleRate / 1000.0);
}

int takeCompensation (const DelayPlan& plan, const std::vector<Insert>& inserts, int insert, double sampleRate)
{
    if (insert < 0 || insert >= (int) plan.insertOutputLatency.size() || insert >= (int) plan.insertInputLatency.size()
        || insert >= (int) inserts.size())
        return 0;
    const int value = plan.insertOutputLatency[(size_t) insert] - plan.insertInputLatency[(size_t) insert]
                      - insertLatencySamples (inserts[(size_t) insert], sampleRate);
    return std::max (0, value);
}
} // namespace takes
} // namespace kelv
