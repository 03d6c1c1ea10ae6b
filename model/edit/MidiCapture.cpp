#include "model/edit/MidiCapture.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
MidiCapture::MidiCapture (std::size_t capacity)
    : entries (std::max<std::size_t> (capacity, 1))
{
}

std::uint64_t MidiCapture::recordNoteOn (double time, std::int32_t channel, std::int32_t key, float velocity, double songTick,
                                         bool recording) noexcept
{
    const auto capacity = (std::uint64_t) entries.size();
    entries[(size_t) writeIndex] = CapturedNote { time, -1.0, channel, key, velocity, songTick, recording };
    writeIndex = (writeIndex + 1) % capacity;
    count = std::min (count + 1, capacity);
    return count;
}

void MidiCapture::recordNoteOff (double time, std::int32_t channel, std::int32_t key) noexcept
{
    if (count == 0)
        return;

    const auto capacity = (std::uint64_t) entries.size();
    const auto window = std::min<std::uint64_t> (count, 4096);

    for (std::uint64_t i = 1; i <= window; ++i)
    {
        auto& e = entries[(size_t) ((writeIndex + capacity - i) % capacity)];
        if (e.end < 0.0 && e.channel == channel && e.key == key)
        {
            e.end = std::max (e.start, time);
            return;
        }
    }
}

void MidiCapture::reset() noexcept
{
    writeIndex = 0;
    count = 0;
}

std::vector<CapturedNote> MidiCapture::notes() const
{
    const auto capacity = (std::uint64_t) entries.size();
    std::vector<CapturedNote> result;
    result.reserve ((size_t) count);

    for (std::uint64_t i = 0; i < count; ++i)
        result.push_back (entries[(size_t) ((capacity + writeIndex + i - count) % capacity)]);

    return result;
}

std::vector<Note> noteTrailNotes (const std::vector<CapturedNote>& captured, const NoteTrailOptions& options)
{
    const double ticksPerMs = std::max (options.bpm, 1.0) * 960.0 / 60000.0;

    std::vector<Note> notes;
    std::int64_t lastEnd = 0;
    bool any = false;

    for (const auto& c : captured)
    {
        if (! (c.end >= 0.0))
            continue;

        Note n;
        n.position = std::llround (c.start * ticksPerMs);
        n.length = std::max<std::int64_t> (std::llround (c.end * ticksPerMs) - n.position, options.minLength);
        n.channel = c.channel;
        n.key = std::clamp (c.key, 0, 127);
        n.velocity = std::clamp (c.velocity, 0.0f, 1.0f);
        notes.push_back (n);

        lastEnd = any ? std::max (lastEnd, n.position + n.length) : n.position + n.length;
        any = true;
    }

    if (notes.empty())
        return notes;

    const auto reach = std::llround (ticksPerMs * std::max (options.minutes, 0.0) * 60000.0);
    notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const Note& n) { return n.position < lastEnd - reach; }),
                 notes.end());

    std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.position < b.position; });

    if (notes.empty())
        return notes;

    const auto maxGap = (std::int64_t) std::max (options.beatsPerBar, 1) * 1920;
    const auto origin = notes.front().position;
    std::int64_t cut = origin;
    std::int64_t furthestEnd = notes.front().position + notes.front().length; // in played timing

    for (size_t i = 0; i < notes.size(); ++i)
    {
        auto& n = notes[i];
        const auto played = n.position;

        if (i > 0 && played - furthestEnd > maxGap)
            cut += played - furthestEnd - maxGap;

        furthestEnd = std::max (furthestEnd, played + n.length);
        n.position = played - cut;
    }

    return notes;
}
} // namespace kelv
