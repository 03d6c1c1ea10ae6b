// Audio-thread code: the song scheduler, the sounding-note list. No allocation, no locks.
#include "model/Scheduling.h"

#include "model/Song.h"
#include "model/ValueLaws.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv
{
namespace
{
    /** Nearest integer; a fraction within 1e-6 of one half goes to the even neighbour. */
    double roundTick (double x) noexcept
    {
        const double f = std::floor (x);
        const double frac = x - f;
        if (std::abs (frac - 0.5) <= 1e-6)
            return std::fmod (f, 2.0) == 0.0 ? f : f + 1.0;
        return frac < 0.5 ? f : f + 1.0;
    }

    /** The block's sample window in ticks, opened one sample early. */
    struct BlockWindow
    {
        double blockStart;
        double blockEnd;
        int samples;
        double ticksPerSample;

        /** Pushes the event at tick t when it falls inside the block. */
        void place (double t, const RenderEvent& e, RenderEvents& out) const noexcept
        {
            if (t < blockStart - ticksPerSample || t >= blockEnd)
                return;
            const double offset = roundTick (t / ticksPerSample) - std::nearbyint (blockStart / ticksPerSample);
            if (offset < 0.0 || offset >= (double) samples)
                return;
            RenderEvent placed = e;
            placed.offset = (std::int32_t) offset;
            out.push (placed);
        }

        /** Places t + k * period for every k that lands inside the window. */
        void placeWrapped (double t, double period, const RenderEvent& e, RenderEvents& out) const noexcept
        {
            if (period <= 0.0)
            {
                place (t, e, out);
                return;
            }
            const double lo = blockStart - ticksPerSample;
            for (double x = std::ceil ((lo - t) / period) * period + t; x < blockEnd; x += period)
                place (x, e, out);
        }

        void pushAtStart (const RenderEvent& e, RenderEvents& out) const noexcept
        {
            RenderEvent placed = e;
            placed.offset = 0;
            out.push (placed);
        }
    };

    bool channelPortaFlag (const ChannelDef& c) noexcept
    {
        if (c.instrument == 4)
            return c.synthSettings.porta;
        if (c.instrument == 5)
            return c.samplerSettings.porta;
        return c.misc.porta;
    }

    RenderEvent noteEvent (const Note& n) noexcept
    {
        RenderEvent e;
        e.kind = RenderEvent::noteOn;
        e.channel = n.channel;
        e.key = n.key;
        e.velocity = n.velocity;
        e.pan = n.pan;
        e.finePitch = n.finePitch;
        e.porta = n.porta ? 1 : 0;
        e.modX = n.modX;
        e.modY = n.modY;
        e.releaseVelocity = n.releaseVelocity;
        e.midiChannel = (std::uint8_t) (n.colourGroup & 15);
        return e;
    }

    const ChannelDef* channelOf (const std::vector<ChannelDef>* channels, int index) noexcept
    {
        if (channels == nullptr || index < 0 || index >= (int) channels->size())
            return nullptr;
        return &(*channels)[(size_t) index];
    }
} // namespace

//==============================================================================
void RenderEvents::sort() noexcept
{
    for (int i = 1; i < count; ++i)
    {
        const RenderEvent e = events[(size_t) i];
        int j = i - 1;
        while (j >= 0
               && (events[(size_t) j].offset > e.offset
                   || (events[(size_t) j].offset == e.offset && events[(size_t) j].kind == RenderEvent::noteOn
                       && e.kind != RenderEvent::noteOn)))
        {
            events[(size_t) j + 1] = events[(size_t) j];
            --j;
        }
        events[(size_t) j + 1] = e;
    }
}

NoteTiming noteTiming (const Note& note, float swing, const ChannelDef* channel) noexcept
{
    const float mix = channel != nullptr ? channel->swingMix : 1.0f;
    NoteTiming t { note.position + swingDelay (note.position, swing, mix), std::max<std::int64_t> (note.length, 1) };
    if (channel == nullptr)
        return t;
    if (channel->misc.shift > 0.0f)
        t.start += (std::int64_t) std::llround ((double) channel->misc.shift * 960.0);
    if (channel->misc.gate > 0.0f)
    {
        const bool exempt = channel->misc.fullPorta && note.porta != channelPortaFlag (*channel);
        if (! exempt)
            t.length = std::min (std::max<std::int64_t> (std::llround ((double) channel->misc.gate * 960.0), 1),
                                 std::max<std::int64_t> (note.length, 1));
    }
    return t;
}

//==============================================================================
void PatternEmitter::emit (double patternTick, const RenderEvent& e) const noexcept
{
    const BlockWindow w { blockStart, blockEnd, samples, ticksPerSample };
    if (anchorTick >= 0.0)
        w.place (anchorTick + patternTick, e, out);
    else
        w.placeWrapped (patternTick, (double) period, e, out);
}

void schedulePatternNotes (const Pattern& pattern, std::int64_t patternLength, double blockStart, int samples,
                           double ticksPerSample, RenderEvents& out, float swing,
                           const std::vector<ChannelDef>* channels, bool resumeNotes, double anchorTick) noexcept
{
    if (patternLength < 1 || samples < 1 || ticksPerSample <= 0.0)
        return;
    const bool anchored = anchorTick >= 0.0;
    const double blockEnd = blockStart + samples * ticksPerSample;
    const PatternEmitter emitter { out, blockStart, blockEnd, samples, ticksPerSample, patternLength, anchorTick };
    const double position = anchored ? blockStart - anchorTick : std::fmod (blockStart, (double) patternLength);

    for (auto& note : pattern.notes)
    {
        if (note.muted || (! anchored && note.position >= patternLength))
            continue;
        RenderEvent e = noteEvent (note);
        const auto timing = noteTiming (note, swing, channelOf (channels, note.channel));
        const double start = (double) timing.start;

        if (note.slide)
        {
            e.kind = RenderEvent::slide;
            e.slideSamples = (float) ((double) std::max<std::int64_t> (note.length, 1) / ticksPerSample);
            emitter.emit (start, e);
            continue;
        }

        e.lengthTicks = (float) timing.length;
        emitter.emit (start, e);
        const double end = start + (double) timing.length;
        if (resumeNotes && start + ticksPerSample <= position && position < end)
        {
            RenderEvent resumed = e;
            resumed.lengthTicks = (float) (end - position);
            resumed.offset = 0;
            out.push (resumed);
        }
        RenderEvent off = e;
        off.kind = RenderEvent::noteOff;
        off.velocity = 0.0f;
        emitter.emit (end, off);
    }
    out.sort();
}

//==============================================================================
/** The notes of one repetition of a pattern inside a pattern clip. */
struct ClipNotePass
{
    const Song& song;
    const Clip& clip;
    const Pattern& pattern;
    const SongTiming* timing;
    const BlockWindow& window;
    RenderEvents& out;
    double period;
    double startInPeriod;
    double endInPeriod;
    std::int64_t patternLength;
    bool repeats;
    bool prune;
    bool resumeNotes;

    void run (std::int64_t base) const noexcept
    {
        const auto& notes = pattern.notes;
        auto first = notes.begin();
        auto last = notes.end();
        const std::int64_t clipEnd = clip.start + clip.length;

        if (prune)
        {
            const double rel = (double) (clip.offset - (clip.start + base));
            const double hi = endInPeriod + rel + 1.0;
            if (hi < 0.0)
                return;
            const double margin = (double) (timing->maxShift + timing->longestNote[(size_t) clip.pattern] + 240);
            const double lo = startInPeriod + rel - margin - 1.0;
            if (repeats && (double) patternLength <= lo)
                return;
            first = std::lower_bound (notes.begin(), notes.end(), lo,
                                      [] (const Note& n, double v) { return (double) n.position < v; });
            last = std::upper_bound (first, notes.end(), hi,
                                     [] (double v, const Note& n) { return v < (double) n.position; });
        }

        for (auto it = first; it != last; ++it)
        {
            const Note& note = *it;
            if ((repeats && note.position >= patternLength) || note.muted
                || note.position + base >= clip.offset + clip.length)
                continue;

            const auto t = noteTiming (note, song.swing, channelOf (&song.channels, note.channel));
            std::int64_t noteStart = std::min (clip.start - clip.offset + base + t.start, clipEnd - 1);
            std::int64_t noteEnd = std::min (noteStart + t.length, clipEnd);
            if (note.position + base < clip.offset)
            {
                const std::int64_t rest = note.position + base - clip.offset + t.length;
                if (! song.playTruncatedNotes || rest < 1)
                    continue;
                noteStart = clip.start;
                noteEnd = std::min (clip.start + rest, clipEnd);
            }

            RenderEvent e = noteEvent (note);
            if (note.slide)
            {
                e.kind = RenderEvent::slide;
                e.slideSamples = (float) ((double) (noteEnd - noteStart) / window.ticksPerSample);
                e.lengthTicks = 0.0f;
                window.placeWrapped ((double) noteStart, period, e, out);
                continue;
            }

            e.lengthTicks = (float) (noteEnd - noteStart);
            window.placeWrapped ((double) noteStart, period, e, out);
            if (resumeNotes && (double) noteStart + window.ticksPerSample <= startInPeriod
                && startInPeriod < (double) noteEnd)
            {
                RenderEvent resumed = e;
                resumed.lengthTicks = (float) ((double) noteEnd - startInPeriod);
                window.pushAtStart (resumed, out);
            }
            RenderEvent off = e;
            off.kind = RenderEvent::noteOff;
            off.velocity = 0.0f;
            window.placeWrapped ((double) noteEnd, period, off, out);
        }
    }
};

void Song::scheduleClip (const Clip& clip, int clipIndex, double blockStart, double blockEnd, int samples,
                         double ticksPerSample, std::int64_t period, double startInPeriod, double endInPeriod,
                         bool restart, const SongTiming* timing, RenderEvents& out, bool resumeNotes) const noexcept
{
    const double p = (double) period;
    const bool crossesEnd = endInPeriod > p;
    const bool overlaps = ((double) clip.start < endInPeriod && startInPeriod < (double) (clip.start + clip.length + 1))
                          || (crossesEnd && (double) clip.start < endInPeriod - p);
    const BlockWindow window { blockStart, blockEnd, samples, ticksPerSample };

    if (clip.kind == Clip::patternClip)
    {
        if (clip.pattern < 0 || clip.pattern >= (int) patterns.size() || clip.length < 1 || ! overlaps)
            return;
        const auto& pattern = patterns[(size_t) clip.pattern];
        const bool timingCovers = timing != nullptr && clip.pattern < (int) timing->patternLength.size()
                                  && clip.pattern < (int) timing->longestNote.size();
        const std::int64_t length = std::max<std::int64_t> (
            timingCovers ? timing->patternLength[(size_t) clip.pattern] : pattern.lengthTicks (beatsPerBar), 1);
        const bool repeats = stretchedClipsLoop.load (std::memory_order_relaxed) && length < clip.offset + clip.length;
        const bool prune = timingCovers && ! crossesEnd;

        ClipNotePass pass { *this, clip, pattern, timing, window, out, p, startInPeriod, endInPeriod, length, repeats, prune, resumeNotes };
        if (! repeats)
        {
            pass.run (0);
            return;
        }
        std::int64_t kFirst = clip.offset / length;
        std::int64_t kLast = (clip.offset + clip.length - 1) / length;
        if (prune)
        {
            const double margin = (double) (timing->longestNote[(size_t) clip.pattern] + timing->maxShift + 240 + 1);
            kFirst = std::max (kFirst, (std::int64_t) std::floor ((startInPeriod - margin - (double) clip.start + (double) clip.offset) / (double) length));
            kLast = std::min (kLast, (std::int64_t) std::floor ((endInPeriod + 1.0 - (double) clip.start + (double) clip.offset) / (double) length));
        }
        for (std::int64_t k = kFirst; k <= kLast; ++k)
            pass.run (k * length);
        return;
    }

    if (clip.kind != Clip::audioClip)
        return;
    if (clip.channel < 0 || clip.channel >= (int) channels.size() || clip.length < 1)
        return;

    const double secondsPerTick = 60.0 / (std::max (bpm, 1.0) * 960.0);
    RenderEvent e;
    e.kind = RenderEvent::noteOn;
    e.channel = clip.channel;
    e.key = 128 + (clipIndex % 1000000);
    e.velocity = clip.gain;
    e.pan = clip.pan;
    e.fadeInSamples = (float) ((double) (clip.autoFadeIn > 0 ? clip.autoFadeIn : clip.fadeIn) / ticksPerSample);
    e.fadeOutSamples = (float) ((double) (clip.autoFadeOut > 0 ? clip.autoFadeOut : clip.fadeOut) / ticksPerSample);
    e.clipFlags = (std::uint8_t) ((clip.autoFadeIn > 0 ? 1 : 0) | (clip.autoFadeOut > 0 ? 2 : 0) | (clip.reversed ? 4 : 0));
    e.pitch = clip.pitch;
    e.speed = (float) clip.speed;

    const double clipEnd = (double) (clip.start + clip.length);
    if (restart && (double) clip.start < startInPeriod && startInPeriod < clipEnd)
    {
        RenderEvent mid = e;
        mid.startSeconds = (startInPeriod + (double) clip.offset + (double) clip.offsetFraction - (double) clip.start) * secondsPerTick;
        mid.elapsedSamples = (float) ((startInPeriod - (double) clip.start) / ticksPerSample);
        mid.lengthSamples = (float) ((clipEnd - startInPeriod) / ticksPerSample);
        window.pushAtStart (mid, out);
    }
    if (! overlaps)
        return;
    RenderEvent on = e;
    on.startSeconds = std::max (0.0, ((double) clip.offset + (double) clip.offsetFraction) * secondsPerTick);
    on.lengthSamples = (float) ((double) clip.length / ticksPerSample);
    window.placeWrapped ((double) clip.start, p, on, out);
    RenderEvent off = e;
    off.kind = RenderEvent::noteOff;
    off.startSeconds = 0.0;
    window.placeWrapped (clipEnd, p, off, out);
}

void Song::scheduleSongClips (double blockStart, int samples, double ticksPerSample, RenderEvents& out, bool restart,
                              const SongTiming* timing, bool wrapAtSongEnd, bool resumeNotes) const noexcept
{
    if (samples < 1 || ticksPerSample <= 0.0 || playlist.empty())
        return;
    const double blockEnd = blockStart + samples * ticksPerSample;
    std::int64_t period = timing != nullptr ? timing->songLength : lengthTicks();
    if (! wrapAtSongEnd)
        period = 2 * std::max ((std::int64_t) std::ceil (blockEnd) + 1, period);
    if (period <= 0)
        period = 1;
    const double startInPeriod = std::fmod (blockStart, (double) period);
    const double endInPeriod = startInPeriod + (blockEnd - blockStart);
    const auto startMarker = startMarkerTick();

    for (int i = 0; i < (int) playlist.size(); ++i)
    {
        const auto& clip = playlist[(size_t) i];
        if (clip.muted || clip.start < startMarker)
            continue;
        if (clip.track >= 0 && clip.track < (int) playlistTracks.size() && playlistTracks[(size_t) clip.track].muted)
            continue;
        scheduleClip (clip, i, blockStart, blockEnd, samples, ticksPerSample, period, startInPeriod, endInPeriod,
                      restart, timing, out, resumeNotes);
    }
    out.sort();
}

//==============================================================================
void NoteHoldList::filter (RenderEvents& events, int samples, double ticksPerSample) noexcept
{
    if (samples < 1 || ticksPerSample <= 0.0)
        return;
    int n = count.load (std::memory_order_relaxed);
    constexpr double infinite = std::numeric_limits<double>::infinity();
    const double tolerance = 3.0 * ticksPerSample;

    int write = 0;
    for (int i = 0; i < events.count; ++i)
    {
        const RenderEvent& e = events.events[(size_t) i];
        bool keep = true;
        const bool noteEvent = e.key < 128 && e.channel >= 0;
        const double t = e.offset * ticksPerSample + clock;
        if (noteEvent && e.kind == RenderEvent::noteOn)
        {
            if (n < capacity)
                entries[(size_t) n++] = { e.channel, e.key, e.lengthTicks > 0.0f ? t + (double) e.lengthTicks : infinite };
            else
                overflowed = 1;
        }
        else if (noteEvent && e.kind == RenderEvent::noteOff)
        {
            int match = -1;
            for (int j = 0; j < n; ++j)
            {
                const auto& entry = entries[(size_t) j];
                if (entry.channel == e.channel && entry.key == e.key
                    && (std::isinf (entry.endTick) || std::abs (entry.endTick - t) <= tolerance))
                {
                    match = j;
                    break;
                }
            }
            if (match >= 0)
                entries[(size_t) match] = entries[(size_t) --n];
            else
                keep = overflowed != 0;
        }
        if (keep)
            events.events[(size_t) write++] = e;
    }
    events.count = write;

    bool added = false;
    for (int j = 0; j < n;)
    {
        const auto& entry = entries[(size_t) j];
        const double d = (entry.endTick - clock) / ticksPerSample + 2.0;
        if (d < (double) samples)
        {
            RenderEvent off;
            off.kind = RenderEvent::noteOff;
            off.channel = entry.channel;
            off.key = entry.key;
            off.offset = (std::int32_t) std::clamp (std::ceil (d - 1e-6), 0.0, (double) (samples - 1));
            events.push (off);
            added = true;
            entries[(size_t) j] = entries[(size_t) --n];
        }
        else
        {
            ++j;
        }
    }
    count.store (n, std::memory_order_relaxed);
    if (added && events.count > 1)
        events.sort();
    clock += samples * ticksPerSample;
}

void NoteHoldList::remapChannels (const std::vector<std::int32_t>& oldIndexOfNewChannel) noexcept
{
    int n = count.load (std::memory_order_relaxed);
    int write = 0;
    for (int i = 0; i < n; ++i)
    {
        auto entry = entries[(size_t) i];
        int newIndex = -1;
        for (int j = 0; j < (int) oldIndexOfNewChannel.size(); ++j)
            if (oldIndexOfNewChannel[(size_t) j] == entry.channel)
            {
                newIndex = j;
                break;
            }
        if (newIndex < 0)
            continue;
        entry.channel = newIndex;
        entries[(size_t) write++] = entry;
    }
    count.store (write, std::memory_order_release);
}
} // namespace kelv
