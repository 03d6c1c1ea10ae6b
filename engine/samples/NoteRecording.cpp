#include "engine/samples/NoteRecording.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
bool hasLoop (const Song& song) { return song.loopStart < song.loopEnd; }

int64_t wrapLength (const Song& song)
{
    return hasLoop (song) ? song.loopEnd - song.loopStart : std::max<int64_t> (1, song.lengthTicks());
}

bool validPattern (const Song& song) { return song.currentPattern >= 0 && song.currentPattern < (int) song.patterns.size(); }

/** The last pattern clip of a pattern covering a tick, or null. */
const Clip* lastClipCovering (const Song& song, int pattern, int64_t tick)
{
    const Clip* found = nullptr;
    for (auto& c : song.playlist)
        if (c.kind == Clip::patternClip && c.pattern == pattern && c.start <= tick && tick < c.end())
            found = &c;
    return found;
}

int64_t rangeEnd (const BarSpan& span) { return span.start + std::max<int64_t> (1, span.length); }

Note makeNote (int64_t pos, int64_t length, int channel, int key, float velocity)
{
    Note n;
    n.position = pos;
    n.length = length;
    n.channel = channel;
    n.key = std::clamp (key, 0, 127);
    n.velocity = std::clamp (velocity, 0.0f, 1.0f);
    n.pan = 0.0f;
    n.finePitch = 0.0f;
    n.muted = n.slide = n.porta = false;
    n.releaseVelocity = 0.5f;
    n.modX = n.modY = 0.5f;
    n.colourGroup = 0;
    n.noteTag = 0;
    return n;
}

void quantiseNotes (std::vector<Note>& notes, const NoteQuantise& q)
{
    for (auto& n : notes)
    {
        if (q.toStepSequencer)
        {
            const int64_t p = (int64_t) std::floor ((double) (n.position + 120) / 240.0) * 240;
            n.position = p > 0 ? p : 0;
            n.length = 240;
            continue;
        }
        if (q.step < 2)
            continue;
        const int64_t m = n.position + q.step / 2;
        const int64_t oldPos = n.position;
        int64_t newPos = oldPos;
        if (q.quantiseStarts)
            newPos = std::max<int64_t> (0, m - ((m % q.step) + q.step) % q.step);
        const int64_t len = std::max<int64_t> (1, n.length);
        if (q.noteEnd == 0)
            n.length = std::max<int64_t> (1, oldPos + len - newPos);
        else if (q.noteEnd == 1)
        {
            const int64_t me = m + len;
            const int64_t e = me - ((me % q.step) + q.step) % q.step;
            n.length = std::max<int64_t> (e <= 0 ? -newPos : e - newPos, q.step);
        }
        n.position = newPos;
    }
}
} // namespace

int64_t NoteRecorder::songWrap (const Song& song, int64_t tick) const
{
    if (noSongWrap || hasLoop (song))
        return tick;
    const auto length = std::max<int64_t> (1, song.lengthTicks());
    return ((tick % length) + length) % length;
}

void NoteRecorder::reset (int64_t length)
{
    active = true;
    noSongWrap = false;
    startTick = -1.0;
    patternLength = std::max<int64_t> (1, length);
    clipOrigin = -1;
    recordedEnd = -1;
    inClip = false;
    held.clear();
}

void NoteRecorder::record (const Song& song, const RecordedNoteEvent& e)
{
    if (! active)
        return;
    const auto key = std::make_pair (e.channel, e.key);
    if (e.noteOn)
    {
        if (song.mode == 1 && clipOrigin < 0)
            clipOrigin = recordClipOrigin (song, songWrap (song, (int64_t) std::floor (std::max (e.tick, 0.0))), inClip);
        auto it = held.find (key);
        if (it != held.end())
        {
            const auto previous = it->second;
            held.erase (it);
            finishNote (song, e.channel, e.key, previous, e.tick);
        }
        held[key] = { e.tick, e.velocity };
        return;
    }
    auto it = held.find (key);
    if (it == held.end())
        return;
    const auto note = it->second;
    held.erase (it);
    finishNote (song, e.channel, e.key, note, e.tick);
}

void NoteRecorder::finishNote (const Song& song, int channel, int key, const Held& h, double endTick)
{
    int64_t pos = 0;
    const bool songMode = song.mode == 1;
    if (songMode)
    {
        const int64_t f = songWrap (song, (int64_t) std::floor (std::max (h.startTick, 0.0)));
        if (clipOrigin < 0)
            clipOrigin = recordClipOrigin (song, f, inClip);
        if (const auto* clip = lastClipCovering (song, song.currentPattern, f))
        {
            pos = song.clipLocalTick (*clip, f);
        }
        else
        {
            pos = f - std::max<int64_t> (clipOrigin, 0);
            if (pos < 0)
                pos += wrapLength (song);
            recordedEnd = std::max (recordedEnd, std::max<int64_t> (pos, 0) + clipOrigin);
        }
        pos = std::max<int64_t> (pos, 0);
    }
    else if (startTick >= 0.0)
    {
        pos = (int64_t) std::floor (std::max (h.startTick - startTick, 0.0));
    }
    else
    {
        pos = (int64_t) std::floor (std::max (h.startTick, 0.0)) % patternLength;
    }
    double length = endTick - h.startTick;
    if (songMode && length < 0.0)
        length += (double) wrapLength (song);
    const int64_t len = std::max<int64_t> (30, (int64_t) std::llround (length));
    notes.push_back (makeNote (pos, len, channel, key, h.velocity));
}

void NoteRecorder::flush (const Song& song, double endTick)
{
    auto all = std::move (held);
    held.clear();
    for (auto& [k, h] : all)
        finishNote (song, k.first, k.second, h, endTick);
    active = false;
}

std::vector<Note> NoteRecorder::takeNotes()
{
    auto out = std::move (notes);
    notes.clear();
    return out;
}

bool RecordingCatch::filter (RecordedNoteEvent& e)
{
    if (recordStart < 0)
        return true;
    auto it = std::find_if (moved.begin(), moved.end(), [&] (const Moved& m) { return m.channel == e.channel && m.key == e.key; });
    if (e.noteOn)
    {
        if (it != moved.end())
            moved.erase (it);
        if (e.tick >= (double) recordStart)
            return true;
        if (e.tick >= (double) (recordStart - std::max<int64_t> (window, 0)))
        {
            moved.push_back ({ e.channel, e.key, (double) recordStart - e.tick, false });
            e.tick = (double) recordStart;
            return true;
        }
        if (songMode)
            return e.tick >= 0.0;
        const auto s = (double) std::max<int64_t> (1, shift);
        moved.push_back ({ e.channel, e.key, s, true });
        e.tick += s;
        return true;
    }
    if (it != moved.end())
    {
        if (e.tick < (double) recordStart)
            e.tick += it->shift;
        else if (it->early)
            e.tick = (double) (recordStart + std::max<int64_t> (1, shift));
        moved.erase (it);
    }
    return true;
}

double RecordingClock::tickFor (double timeMs, double latencyMs) const noexcept
{
    if (valid && ticksPerMs > 0.0)
        return tick + (std::clamp (timeMs - time, -250.0, 250.0) - std::max (latencyMs, 0.0)) * ticksPerMs;
    return tick;
}

int64_t roundUpToMultiple (int64_t ticks, int64_t step)
{
    step = std::max<int64_t> (1, step);
    const int64_t t = std::max<int64_t> (ticks, 0);
    const int64_t m = ((t + step - 1) / step) * step;
    return std::max (m, step);
}

int64_t loopCountTicks (const Song& song, int count, int64_t tick)
{
    return (int64_t) std::max (count, 0) * std::max<int64_t> (1, song.loopRangeAt (std::max<int64_t> (tick, 0)).length);
}

int64_t recordClipOrigin (const Song& song, int64_t tick, bool& inClip)
{
    const int64_t t = std::max<int64_t> (tick, 0);
    if (const auto* clip = lastClipCovering (song, song.currentPattern, t))
    {
        inClip = true;
        return clip->start - clip->offset;
    }
    inClip = false;
    int64_t origin = song.loopRangeAt (t).start;
    if (hasLoop (song) && song.loopStart <= t && t < song.loopEnd)
        origin = std::min (origin, song.loopRangeAt (song.loopStart).start);
    return origin;
}

bool addPatternClipAt (Song& song, int pattern, int64_t tick)
{
    if (pattern < 0 || pattern >= (int) song.patterns.size())
        return false;
    const int64_t t = std::max<int64_t> (tick, 0);
    for (auto& c : song.playlist)
        if (c.kind == Clip::patternClip && c.pattern == pattern && c.start <= t && t < c.end())
            return false;
    const int64_t start = song.loopRangeAt (t).start;
    int track = 0;
    for (;; ++track)
    {
        bool busy = false;
        for (auto& c : song.playlist)
            if (c.track == track && c.end() >= start)
                busy = true;
        if (! busy)
            break;
    }
    Clip clip;
    clip.pattern = pattern;
    clip.track = track;
    clip.start = start;
    clip.length = song.patterns[(size_t) pattern].lengthTicks (song.beatsPerBar);
    clip.kind = Clip::patternClip;
    clip.channel = -1;
    clip.automation = -1;
    song.playlist.push_back (clip);
    return true;
}

bool extendForRecordedNotes (Song& song, int pattern, int64_t origin, int64_t recordedEnd, const std::vector<Note>& notes)
{
    if (pattern < 0 || pattern >= (int) song.patterns.size() || origin < 0 || notes.empty())
        return false;
    auto& p = song.patterns[(size_t) pattern];
    bool lengthened = false;
    int64_t largest = 0;
    for (auto& n : notes)
        largest = std::max (largest, n.position);
    if (p.length > 0 && largest >= p.length)
    {
        const int64_t bar = (int64_t) std::max (1, song.beatsPerBar) * 960;
        p.length = bar * (largest / bar + 1);
        lengthened = true;
    }
    if (recordedEnd >= origin)
    {
        for (auto& c : song.playlist)
            if (c.kind == Clip::patternClip && c.pattern == pattern && c.start <= recordedEnd && recordedEnd < c.end())
                return lengthened;
        Clip* best = nullptr;
        for (auto& c : song.playlist)
            if (c.kind == Clip::patternClip && c.pattern == pattern && c.start - c.offset == origin && c.start <= recordedEnd)
                if (best == nullptr || c.end() >= best->end())
                    best = &c;
        if (best != nullptr)
        {
            const int64_t newEnd = std::max (origin + p.lengthTicks (song.beatsPerBar), rangeEnd (song.loopRangeAt (recordedEnd)));
            if (newEnd > best->end())
            {
                best->length = newEnd - best->start;
                return true;
            }
        }
    }
    return lengthened;
}

void mergeRecordedNotes (Pattern& pattern, std::vector<Note> notes, bool replace, int64_t quantiseStep, std::vector<int>& replacedChannels)
{
    if (replace)
        for (auto& n : notes)
            if (std::find (replacedChannels.begin(), replacedChannels.end(), n.channel) == replacedChannels.end())
            {
                replacedChannels.push_back (n.channel);
                const int ch = n.channel;
                pattern.notes.erase (std::remove_if (pattern.notes.begin(), pattern.notes.end(), [ch] (const Note& x) { return x.channel == ch; }),
                                     pattern.notes.end());
            }
    if (quantiseStep > 1)
        for (auto& n : notes)
            n.position = std::max<int64_t> (0, (int64_t) std::floor ((double) n.position / (double) quantiseStep + 0.5) * quantiseStep);
    pattern.notes.insert (pattern.notes.end(), notes.begin(), notes.end());
    pattern.sortNotes();
}

void addRecordedNotes (Song& song, NoteRecorder& recorder, std::vector<Note> notes, bool replace, const NoteQuantise& quantise,
                       std::vector<int>& replacedChannels, bool addClips, bool allowClip)
{
    if (! validPattern (song) || notes.empty())
        return;
    quantiseNotes (notes, quantise);
    const bool songMode = song.mode == 1;
    auto& pattern = song.patterns[(size_t) song.currentPattern];
    if (songMode && recorder.inClip)
    {
        for (auto& c : song.playlist)
        {
            if (c.kind != Clip::patternClip || c.pattern != song.currentPattern || c.start - c.offset != recorder.clipOrigin)
                continue;
            const int64_t l = pattern.lengthTicks (song.beatsPerBar);
            if (stretchedClipsLoop.load (std::memory_order_relaxed) && l > 0 && l < c.length + c.offset)
                for (auto& n : notes)
                {
                    n.position = ((n.position % l) + l) % l;
                    n.length = std::max<int64_t> (1, std::min (n.length, l - n.position));
                }
            break;
        }
    }
    const auto copy = notes;
    mergeRecordedNotes (pattern, std::move (notes), replace, 0, replacedChannels);
    if (songMode && recorder.clipOrigin >= 0)
    {
        if (addClips && allowClip && ! recorder.inClip)
            addPatternClipAt (song, song.currentPattern, recorder.clipOrigin);
        extendForRecordedNotes (song, song.currentPattern, recorder.clipOrigin, recorder.recordedEnd, copy);
    }
}

std::vector<CapturedNote> selectPhrase (const Song& song, const std::vector<CapturedNote>& entries, const CaptureRequest& request)
{
    auto channelExists = [&] (int ch) { return ch >= 0 && ch < (int) song.channels.size(); };
    int newest = -1;
    for (int i = (int) entries.size() - 1; i >= 0; --i)
    {
        const auto& e = entries[(size_t) i];
        if (! e.recording && e.start > request.since && channelExists (e.channel))
        {
            newest = i;
            break;
        }
    }
    std::vector<CapturedNote> phrase;
    if (newest < 0)
        return phrase;
    const bool playing = entries[(size_t) newest].songTick >= 0.0;
    double earliest = entries[(size_t) newest].start;
    const double gap = std::max (request.maxGap, 0.0);
    for (int i = newest; i >= 0; --i)
    {
        const auto& e = entries[(size_t) i];
        if (e.recording || e.start <= request.since || (e.songTick >= 0.0) != playing)
            break;
        const double end = e.end >= 0.0 ? e.end : std::max (request.now, e.start);
        if (end < earliest - gap)
            break;
        if (! channelExists (e.channel))
            continue;
        phrase.push_back (e);
        earliest = std::min (earliest, e.start);
    }
    std::reverse (phrase.begin(), phrase.end());
    return phrase;
}

CaptureResult addCapturedNotes (Song& song, const std::vector<CapturedNote>& entries, const CaptureRequest& request)
{
    CaptureResult result;
    if (! validPattern (song))
        return result;
    const auto phrase = selectPhrase (song, entries, request);
    if (phrase.empty())
        return result;
    for (auto& e : phrase)
        result.latestOnTime = std::max (result.latestOnTime, e.start);
    result.wasPlaying = phrase.back().songTick >= 0.0;
    const double k = std::max (1.0, song.bpm) * 960.0 / 60000.0;
    const double firstOn = phrase.front().start;
    auto endOf = [&] (const CapturedNote& e) { return e.end >= 0.0 ? e.end : std::max (request.now, e.start); };
    const bool songMode = song.mode == 1;
    const int64_t patternLength = song.patterns[(size_t) song.currentPattern].lengthTicks (song.beatsPerBar);
    std::vector<int> replaced;

    if (result.wasPlaying || songMode)
    {
        std::vector<RecordedNoteEvent> events;
        const double base = (double) song.loopRangeAt (request.positionTick).start;
        for (auto& e : phrase)
        {
            const double t = result.wasPlaying ? e.songTick : (e.start - firstOn) * k + base;
            events.push_back ({ t, e.channel, e.key, e.velocity, true });
            events.push_back ({ t + (endOf (e) - e.start) * k, e.channel, e.key, e.velocity, false });
        }
        std::stable_sort (events.begin(), events.end(), [] (const RecordedNoteEvent& a, const RecordedNoteEvent& b) {
            if (a.tick != b.tick)
                return a.tick < b.tick;
            return ! a.noteOn && b.noteOn;
        });
        NoteRecorder recorder;
        recorder.reset (patternLength);
        recorder.noSongWrap = songMode;
        double last = 0.0;
        for (auto& ev : events)
        {
            recorder.record (song, ev);
            last = std::max (last, ev.tick);
        }
        recorder.flush (song, last);
        auto notes = recorder.takeNotes();
        result.noteCount = (int32_t) notes.size();
        addRecordedNotes (song, recorder, std::move (notes), request.replace, request.quantise, replaced, request.addClips, true);
        return result;
    }

    std::vector<Note> notes;
    for (auto& e : phrase)
        notes.push_back (makeNote ((int64_t) std::llround ((e.start - firstOn) * k),
                                   std::max<int64_t> (30, (int64_t) std::llround ((endOf (e) - e.start) * k)), e.channel, e.key, e.velocity));
    result.noteCount = (int32_t) notes.size();
    NoteRecorder inactive;
    addRecordedNotes (song, inactive, std::move (notes), request.replace, request.quantise, replaced, false, true);
    return result;
}
} // namespace kelv
