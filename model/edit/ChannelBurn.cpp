#include "model/edit/ChannelBurn.h"

#include "model/Arpeggiator.h"
#include "model/NoteEcho.h"
#include "model/Scheduling.h"
#include "model/edit/EditHelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kelv::channelburn
{
using namespace edithelpers;

namespace
{
    constexpr int blockTicks = 480;
    constexpr int maxBlockInput = 512;

    bool arpOn (const ChannelDef& c)
    {
        return c.arp.direction > 0;
    }

    bool echoOn (const ChannelDef& c)
    {
        return c.misc.echo.echoes > 0 && c.misc.echo.feed > 0.0f;
    }

    struct TimedEvent
    {
        std::int64_t time = 0;
        RenderEvent event;
    };

    struct OpenNote
    {
        Note note;
        std::int32_t matchKey = 0;
    };

    RenderEvent eventOf (const Note& n, std::uint8_t kind)
    {
        RenderEvent e;
        e.kind = kind;
        e.channel = n.channel;
        e.key = n.key;
        e.velocity = n.velocity;
        e.pan = n.pan;
        e.finePitch = n.finePitch;
        e.porta = n.porta ? 1 : 0;
        e.modX = n.modX;
        e.modY = n.modY;
        e.releaseVelocity = n.releaseVelocity;
        e.midiChannel = (std::uint8_t) std::clamp (n.colourGroup, 0, 15);
        return e;
    }

    /** A heard note from a note-on or slide event: fine pitch beyond half a semitone moves the key. */
    Note noteFromEvent (const RenderEvent& e, std::int64_t tick, float gain)
    {
        const auto s = (int) std::lround (e.finePitch / 100.0f);
        Note n;
        n.position = tick;
        n.length = 240;
        n.channel = e.channel;
        n.key = std::clamp (e.key + s, 0, 127);
        n.finePitch = std::clamp (e.finePitch - 100.0f * (float) s, -120.0f, 120.0f);
        n.velocity = std::clamp (gain * e.velocity, 0.0f, 1.0f);
        n.pan = std::clamp (e.pan, -1.0f, 1.0f);
        n.porta = e.porta != 0;
        n.releaseVelocity = e.releaseVelocity;
        n.modX = e.modX;
        n.modY = e.modY;
        n.colourGroup = e.midiChannel;
        n.muted = false;
        n.slide = false;
        return n;
    }

    void stableSortByPosition (std::vector<Note>& notes)
    {
        std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.position < b.position; });
    }

    /** The processors and their buffers are large; they live on the heap for one render. */
    struct Processors
    {
        Arpeggiator arp;
        EchoState echo;
        std::array<RenderEvent, maxBlockInput> input {};
        std::array<RenderEvent, Arpeggiator::maxEvents> arpOut {};
        std::array<RenderEvent, EchoState::maxOutput> echoOut {};
        std::array<float, EchoState::maxOutput> gains {};
    };
} // namespace

Active activeEffects (const Song& song, int pattern, int channel)
{
    Active a;
    if (! validIndex (song.patterns, pattern) || ! validIndex (song.channels, channel))
        return a;

    const auto& c = song.channels[(size_t) channel];
    const auto& p = song.patterns[(size_t) pattern];

    a.arpeggiator = arpOn (c);
    a.echo = echoOn (c);
    a.swing = song.swing > 0.0f && c.swingMix > 0.0f;
    a.time = c.misc.shift > 0.0f || c.misc.gate > 0.0f;

    const auto l = p.lengthTicks (song.beatsPerBar);
    const auto e = p.channelLoopTicks (channel, p.channelLoop (channel), l, song.beatsPerBar);
    a.loop = e > 0 && e < l;
    return a;
}

std::vector<Note> renderNotes (const Song& song, int pattern, int channel)
{
    std::vector<Note> result;
    if (! validIndex (song.patterns, pattern) || ! validIndex (song.channels, channel))
        return result;

    const auto& def = song.channels[(size_t) channel];
    Pattern copy (song.patterns[(size_t) pattern]);
    const auto l = copy.lengthTicks (song.beatsPerBar);
    copy.unrollChannelLoops (song.beatsPerBar);

    std::vector<std::pair<Note, NoteTiming>> collected;
    for (const auto& n : copy.notes)
        if (n.channel == channel && ! n.muted && n.position < l)
        {
            auto span = noteTiming (n, song.swing, &def);
            span.length = std::max<std::int64_t> (span.length, 1);
            collected.push_back ({ n, span });
        }

    if (! arpOn (def) && ! echoOn (def))
    {
        for (const auto& [n, span] : collected)
        {
            if (span.start >= l)
                continue;
            auto heard = n;
            heard.position = span.start;
            heard.length = span.length;
            result.push_back (heard);
        }

        stableSortByPosition (result);
        return result;
    }

    std::vector<TimedEvent> events;
    std::int64_t lastOff = 0;

    for (const auto& [n, span] : collected)
    {
        if (n.slide)
        {
            auto heard = n;
            heard.position = span.start;
            heard.length = span.length;
            result.push_back (heard);
            continue;
        }

        events.push_back ({ span.start, eventOf (n, RenderEvent::noteOn) });
        events.push_back ({ span.start + span.length, eventOf (n, RenderEvent::noteOff) });
        lastOff = std::max (lastOff, span.start + span.length);
    }

    std::stable_sort (events.begin(), events.end(), [] (const TimedEvent& a, const TimedEvent& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return a.event.kind == RenderEvent::noteOff && b.event.kind == RenderEvent::noteOn;
    });

    auto processors = std::make_unique<Processors>();
    const bool arp = arpOn (def);
    const bool echo = echoOn (def);

    const auto& echoSettings = def.misc.echo;
    const auto echoRepeats = echoSettings.echoes < 0 ? 1 : std::min (echoSettings.echoes, 16) + 1;
    const auto echoTail = echo ? (std::int64_t) std::ceil ((double) echoRepeats * echoSettings.time * 960.0) : 0;
    const auto arpTail = arp ? (std::int64_t) std::ceil (2.0 * std::max (def.arp.gate, 1.0f) * def.arp.time * 960.0) : 0;
    const auto end = arpTail + echoTail + std::max (l, lastOff) + blockTicks;

    std::vector<OpenNote> open;
    auto closeNote = [&] (size_t i, std::int64_t tick) {
        auto n = open[i].note;
        n.length = std::max<std::int64_t> (tick - n.position, 1);
        result.push_back (n);
        open.erase (open.begin() + (std::ptrdiff_t) i);
    };

    size_t next = 0;
    for (std::int64_t b = 0; b < end; b += blockTicks)
    {
        int count = 0;
        while (next < events.size() && events[next].time < b + blockTicks)
        {
            if (count < maxBlockInput)
            {
                auto e = events[next].event;
                e.offset = (std::int32_t) std::max<std::int64_t> (events[next].time - b, 0);
                processors->input[(size_t) count++] = e;
            }
            ++next; // input beyond the block's capacity is dropped
        }

        const RenderEvent* current = processors->input.data();
        int currentCount = count;

        if (arp)
        {
            int outCount = 0;
            processors->arp.process (channel, current, currentCount, (double) b, 1.0, blockTicks, def.arp,
                                     processors->arpOut.data(), outCount);
            current = processors->arpOut.data();
            currentCount = std::clamp (outCount, 0, Arpeggiator::maxEvents);
        }

        const float* gains = nullptr;
        if (echo)
        {
            int outCount = 0;
            processNoteEcho (processors->echo, channel, current, currentCount, (double) b, 1.0, blockTicks, echoSettings,
                             processors->echoOut.data(), processors->gains.data(), outCount);
            current = processors->echoOut.data();
            currentCount = std::clamp (outCount, 0, EchoState::maxOutput);
            gains = processors->gains.data();
        }

        for (int i = 0; i < currentCount; ++i)
        {
            const auto& e = current[i];
            if (e.channel != channel)
                continue;

            const auto tick = b + e.offset;
            const float gain = gains != nullptr ? gains[i] : 1.0f;

            switch (e.kind)
            {
                case RenderEvent::noteOn:
                    open.push_back ({ noteFromEvent (e, tick, gain), e.key });
                    break;

                case RenderEvent::noteOff:
                    for (size_t k = 0; k < open.size(); ++k)
                    {
                        if (open[k].matchKey == e.key)
                        {
                            closeNote (k, tick);
                            break;
                        }
                    }
                    break;

                case RenderEvent::slide:
                {
                    auto n = noteFromEvent (e, tick, gain);
                    n.length = std::max<std::int64_t> (std::llround (e.slideSamples), 1);
                    n.slide = true;
                    result.push_back (n);
                    break;
                }

                case RenderEvent::releaseAll:
                    while (! open.empty())
                        closeNote (0, tick);
                    break;

                default:
                    break;
            }
        }
    }

    while (! open.empty())
        closeNote (0, end);

    result.erase (std::remove_if (result.begin(), result.end(), [l] (const Note& n) { return n.position < 0 || n.position >= l; }),
                  result.end());
    stableSortByPosition (result);
    return result;
}

bool burnChannel (Song& song, int channel, bool toNewPattern, const Reset& reset)
{
    const auto p = song.currentPattern;
    if (! validIndex (song.patterns, p) || ! validIndex (song.channels, channel))
        return false;

    const auto notes = renderNotes (song, p, channel);
    if (notes.empty())
        return false;

    const auto active = activeEffects (song, p, channel);
    const auto l = song.patterns[(size_t) p].lengthTicks (song.beatsPerBar);

    if (toNewPattern)
    {
        const auto name = song.patterns[(size_t) p].name + " - " + song.channels[(size_t) channel].name;
        const auto at = song.insertPattern (p + 1, name);
        auto& fresh = song.patterns[(size_t) at];
        fresh.notes = notes;
        fresh.length = l;
        fresh.sortNotes();
    }
    else
    {
        auto& pattern = song.patterns[(size_t) p];
        const auto explicitLength = pattern.length;

        pattern.notes.erase (std::remove_if (pattern.notes.begin(), pattern.notes.end(),
                                             [channel] (const Note& n) { return n.channel == channel; }),
                             pattern.notes.end());
        pattern.notes.insert (pattern.notes.end(), notes.begin(), notes.end());
        pattern.sortNotes();

        if (active.loop || pattern.hasChannelLoop (channel))
            pattern.setChannelLoop (channel, 0);

        if (explicitLength <= 0 && pattern.lengthTicks (song.beatsPerBar) != l)
            pattern.length = l;
    }

    auto& def = song.channels[(size_t) channel];
    if (reset.arpeggiator && active.arpeggiator)
        def.arp.direction = 0;
    if (reset.echo && active.echo)
        def.misc.echo.feed = 0.0f;
    if (reset.swingMix && active.swing)
        def.swingMix = 0.0f;
    if (reset.time && active.time)
    {
        def.misc.shift = 0.0f;
        def.misc.gate = 0.0f;
    }

    return true;
}
} // namespace kelv::channelburn
