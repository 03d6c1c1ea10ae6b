#include "model/edit/ClipProperties.h"

#include "model/edit/EditHelpers.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kelv
{
using namespace edithelpers;

namespace
{
    int clipSourceIndex (const Clip& c)
    {
        switch (c.kind)
        {
            case Clip::patternClip: return c.pattern;
            case Clip::audioClip: return c.channel;
            case Clip::automationClip: return c.automation;
            default: return -1;
        }
    }

    std::int64_t largestEnd (const std::vector<Clip>& clips)
    {
        std::int64_t end = 0;
        for (const auto& c : clips)
            end = std::max (end, c.start + c.length);
        return end;
    }
} // namespace

bool Song::readClipProperties (std::int32_t clip, ClipProperties& r) const
{
    if (! validIndex (playlist, clip))
        return false;

    const auto& c = playlist[(size_t) clip];
    r = ClipProperties {};
    r.kind = c.kind;
    r.track = c.track;
    r.start = c.start;
    r.length = c.length;
    r.offset = c.offset;
    r.gain = c.gain;
    r.pan = c.pan;
    r.fadeIn = c.fadeIn;
    r.fadeOut = c.fadeOut;
    r.muted = c.muted;

    const auto source = clipSourceIndex (c);

    if (c.kind == Clip::patternClip && validIndex (patterns, source))
    {
        r.source = source;
        r.name = patterns[(size_t) source].name;
        r.colour = patterns[(size_t) source].colour;
    }
    else if (c.kind == Clip::audioClip && validIndex (channels, source))
    {
        const auto& ch = channels[(size_t) source];
        r.source = source;
        r.name = ch.name;
        r.colour = ch.colour;
        r.pitch = ch.samplerSettings.pitch;
        r.stretchBeats = ch.samplerSettings.stretchBeats;
        r.keepPitch = ch.samplerSettings.keepPitch;
    }
    else if (c.kind == Clip::automationClip && validIndex (automations, source))
    {
        r.source = source;
        r.name = automations[(size_t) source].name;
    }

    return true;
}

bool Song::applyClipProperties (std::int32_t clip, const ClipProperties& r)
{
    if (! validIndex (playlist, clip))
        return false;

    auto& c = playlist[(size_t) clip];

    if (r.kind == c.kind)
    {
        if (c.kind == Clip::patternClip && validIndex (patterns, r.source))
            c.pattern = r.source;
        else if (c.kind == Clip::audioClip && validIndex (channels, r.source) && channels[(size_t) r.source].instrument == 6)
            c.channel = r.source;
        else if (c.kind == Clip::automationClip && validIndex (automations, r.source))
            c.automation = r.source;
    }

    c.track = std::clamp (r.track, 0, 499);
    c.start = std::max<std::int64_t> (r.start, 0);
    c.length = r.length < 2 ? 1 : r.length;
    if (r.offset != c.offset)
        c.offsetFraction = 0.0f;
    c.offset = std::max<std::int64_t> (r.offset, 0);
    c.muted = r.muted;

    if (c.kind == Clip::patternClip && validIndex (patterns, c.pattern))
    {
        auto& p = patterns[(size_t) c.pattern];
        if (! r.name.empty())
            p.name = r.name;
        p.colour = r.colour;
    }
    else if (c.kind == Clip::automationClip && validIndex (automations, c.automation))
    {
        if (! r.name.empty())
            automations[(size_t) c.automation].name = r.name;
    }
    else if (c.kind == Clip::audioClip)
    {
        c.gain = std::clamp (r.gain, 0.0f, 4.0f);
        c.pan = std::clamp (r.pan, -1.0f, 1.0f);
        c.fadeIn = std::clamp<std::int64_t> (r.fadeIn, 0, c.length);
        c.fadeOut = std::clamp<std::int64_t> (r.fadeOut, 0, c.length - c.fadeIn);

        if (validIndex (channels, c.channel))
        {
            auto& ch = channels[(size_t) c.channel];
            if (! r.name.empty())
                ch.name = r.name;
            ch.colour = r.colour;
            ch.samplerSettings.pitch = std::clamp (r.pitch, -24.0f, 24.0f);
            ch.samplerSettings.stretchBeats = r.stretchBeats > 0.0f ? r.stretchBeats : 0.0f;
            ch.samplerSettings.keepPitch = r.keepPitch;
        }
    }

    return true;
}

void Song::setClipsMuted (const std::vector<std::int32_t>& clips, std::int32_t action)
{
    for (const auto i : clips)
    {
        if (! validIndex (playlist, i))
            continue;

        auto& c = playlist[(size_t) i];
        if (action == 1)
            c.muted = true;
        else if (action == 2)
            c.muted = false;
        else if (action == 3)
            c.muted = ! c.muted;
    }
}

void Song::setClipsGain (const std::vector<std::int32_t>& clips, float value, bool relative)
{
    for (const auto i : clips)
    {
        if (! validIndex (playlist, i) || playlist[(size_t) i].kind != Clip::audioClip)
            continue;

        auto& c = playlist[(size_t) i];
        c.gain = std::clamp (relative ? c.gain * value : value, 0.0f, 4.0f);
    }
}

std::vector<SourceChoice> Song::clipSourceChoices (std::uint8_t kind) const
{
    std::vector<SourceChoice> result;

    if (kind == 1)
    {
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].instrument == 6)
                result.push_back ({ (std::int32_t) i, channels[i].name });
    }
    else if (kind != 0)
    {
        for (size_t i = 0; i < automations.size(); ++i)
            result.push_back ({ (std::int32_t) i, automations[i].name });
    }
    else
    {
        for (size_t i = 0; i < patterns.size(); ++i)
            if (patterns[i].name != "(tail)")
                result.push_back ({ (std::int32_t) i, patterns[i].name });
    }

    return result;
}

std::string formatTicks (std::int64_t ticks, std::int32_t beatsPerBar, std::int32_t base)
{
    const auto t = std::max<std::int64_t> (ticks, 0);
    const auto barTicks = (std::int64_t) std::max (beatsPerBar, 1) * 960;

    char text[80];
    std::snprintf (text, sizeof (text), "%lld:%lld:%03lld", (long long) (t / barTicks + base),
                   (long long) ((t % barTicks) / 960 + base), (long long) (t % 960));
    return text;
}

std::string formatTickPosition (std::int64_t ticks, std::int32_t beatsPerBar)
{
    return formatTicks (ticks, beatsPerBar, 1);
}

std::string formatTickLength (std::int64_t ticks, std::int32_t beatsPerBar)
{
    return formatTicks (ticks, beatsPerBar, 0);
}

std::int64_t parseTicks (const std::string& text, std::int32_t beatsPerBar, std::int32_t base)
{
    std::int64_t fields[3] = { 0, base, 0 };
    int n = 0;
    std::string buffer;

    // Parses the buffer as a decimal number; false for anything but digits or for a value
    // that does not fit 64 bits.
    auto takeField = [&]() -> bool {
        if (buffer.empty() || n >= 3)
            return false;

        std::int64_t value = 0;
        for (const auto c : buffer)
        {
            if (c < '0' || c > '9')
                return false;
            if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
                return false;
            value = value * 10 + (c - '0');
        }

        fields[n++] = value;
        buffer.clear();
        return true;
    };

    for (const auto c : text)
    {
        if (c == ' ' || c == '\t')
            continue;

        if (c == '.' || c == ':')
        {
            if (! takeField())
                return -1;
        }
        else
        {
            buffer.push_back (c);
        }
    }

    if (! takeField())
        return -1;

    const std::int64_t bar = fields[0], beat = fields[1], tick = fields[2];
    const std::int64_t beats = std::max (beatsPerBar, 1);

    if (bar < base || beat < base || beat - base >= beats || tick >= 960)
        return -1;

    // Guard the multiplication: bars so large that the tick count overflows are malformed.
    const auto bars = bar - base;
    if (bars > (std::numeric_limits<std::int64_t>::max() / 960 - beats) / beats)
        return -1;

    return tick + ((beat - base) + bars * beats) * 960;
}

std::int64_t parseTickPosition (const std::string& text, std::int32_t beatsPerBar)
{
    return parseTicks (text, beatsPerBar, 1);
}

std::int64_t parseTickLength (const std::string& text, std::int32_t beatsPerBar)
{
    return parseTicks (text, beatsPerBar, 0);
}

const std::vector<Clip>& Song::arrangementClips (std::int32_t arrangement) const
{
    static const std::vector<Clip> none;

    if (arrangement == currentArrangement)
        return playlist;
    if (validIndex (arrangements, arrangement))
        return arrangements[(size_t) arrangement].clips;
    return none;
}

std::int64_t Song::arrangementEndTick (std::int32_t arrangement) const
{
    return largestEnd (arrangementClips (arrangement));
}

std::int64_t Song::mergePositionTick (std::int32_t positionKind, std::int64_t playbackTick) const
{
    if (positionKind == 1)
        return playbackTick > 0 ? playbackTick : 0;

    if (positionKind == 2)
    {
        if (playlist.empty())
            return 0;

        const auto bar = barTicks();
        const auto end = largestEnd (playlist);
        return (end + bar - 1) / bar * bar;
    }

    return 0;
}

void clearClipRange (std::vector<Clip>& clips, std::int64_t from, std::int64_t to)
{
    if (from >= to)
        return;

    std::vector<Clip> rebuilt;
    for (const auto& c : clips)
    {
        if (c.start >= to || c.start + c.length <= from)
        {
            rebuilt.push_back (c);
            continue;
        }

        if (c.start < from)
        {
            auto left = c;
            splitClip (left, from);
            rebuilt.push_back (left);
        }

        if (c.start + c.length > to)
        {
            auto whole = c;
            rebuilt.push_back (splitClip (whole, to));
        }
    }

    clips = std::move (rebuilt);
}

bool Song::mergeArrangement (std::int32_t source, std::int32_t mode, std::int64_t tick)
{
    if (source == currentArrangement || ! validIndex (arrangements, source))
        return false;

    const auto copies = arrangements[(size_t) source].clips;
    const auto h = std::max<std::int64_t> (tick, 0);
    const auto l = largestEnd (copies);

    if (mode == 0 && l > 0)
    {
        std::vector<Clip> rebuilt;
        for (const auto& c : playlist)
        {
            if (c.start >= h)
            {
                auto moved = c;
                moved.start += l;
                rebuilt.push_back (moved);
            }
            else if (c.start + c.length > h)
            {
                auto left = c;
                auto right = splitClip (left, h);
                right.start += l;
                rebuilt.push_back (left);
                rebuilt.push_back (right);
            }
            else
            {
                rebuilt.push_back (c);
            }
        }

        playlist = std::move (rebuilt);

        for (auto& m : editMarkers())
            if (m.tick >= h)
                m.tick += l;
    }
    else if (mode == 2)
    {
        clearClipRange (playlist, h, h + l);
    }

    for (auto c : copies)
    {
        c.start += h;
        playlist.push_back (c);
    }

    std::stable_sort (playlist.begin(), playlist.end(), [] (const Clip& a, const Clip& b) {
        return a.start != b.start ? a.start < b.start : a.track < b.track;
    });

    return true;
}

void Song::moveArrangement (std::int32_t from, std::int32_t to)
{
    const auto count = (int) arrangements.size();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;

    auto record = std::move (arrangements[(size_t) from]);
    arrangements.erase (arrangements.begin() + from);
    arrangements.insert (arrangements.begin() + to, std::move (record));

    if (currentArrangement == from)
        currentArrangement = to;
    else if (from < currentArrangement && currentArrangement <= to)
        --currentArrangement;
    else if (to <= currentArrangement && currentArrangement < from)
        ++currentArrangement;
}

void Song::renameArrangement (std::int32_t arrangement, const std::string& name)
{
    if (validIndex (arrangements, arrangement) && ! name.empty())
        arrangements[(size_t) arrangement].name = name;
}

std::int32_t Song::duplicateArrangement (std::int32_t n)
{
    if (! validIndex (arrangements, n))
        return -1;

    auto copy = arrangements[(size_t) n];
    if (n == currentArrangement)
    {
        copy.clips = playlist;
        copy.loopStart = loopStart;
        copy.loopEnd = loopEnd;
    }

    copy.name += " (copy)";
    arrangements.insert (arrangements.begin() + n + 1, std::move (copy));

    if (n < currentArrangement)
        ++currentArrangement;

    return n + 1;
}
} // namespace kelv
