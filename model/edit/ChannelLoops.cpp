#include "model/edit/ChannelLoops.h"

#include <algorithm>
#include <map>

namespace kelv
{
namespace
{
    std::int64_t roundUpTo (std::int64_t span, std::int64_t unit)
    {
        return unit * (std::max<std::int64_t> (span, 0) / unit + 1);
    }

    std::int64_t unitForCode (int code, int beatsPerBar)
    {
        if (code == -1)
            return 240;
        if (code == -2)
            return 960;
        return (std::int64_t) std::max (beatsPerBar, 1) * 960;
    }

    bool isPlainStepNote (const Note& n)
    {
        return n.position % 240 == 0 && n.length <= 240 && n.key == 60 && ! n.slide && ! n.porta;
    }

    bool allPlainSteps (const Pattern& p, int channel)
    {
        return std::all_of (p.notes.begin(), p.notes.end(),
                            [channel] (const Note& n) { return n.channel != channel || isPlainStepNote (n); });
    }

    bool channelHasNotes (const Pattern& p, int channel)
    {
        return std::any_of (p.notes.begin(), p.notes.end(), [channel] (const Note& n) { return n.channel == channel; });
    }

    std::vector<int> distinctChannels (const Pattern& p)
    {
        std::vector<int> result;
        for (const auto& n : p.notes)
            result.push_back (n.channel);
        std::sort (result.begin(), result.end());
        result.erase (std::unique (result.begin(), result.end()), result.end());
        return result;
    }
} // namespace

std::string channelLoopLabel (int code)
{
    if (code == 0)
        return "...";
    if (code == -1)
        return "Step";
    if (code == -2)
        return "Beat";
    if (code < 0)
        return "Bar";
    return std::to_string (code);
}

int Pattern::channelLoopCode (int channel) const
{
    for (const auto& l : channelLoops)
        if (l.channel == channel)
            return l.length;
    return 0;
}

bool Pattern::hasChannelLoop (int channel) const
{
    return std::any_of (channelLoops.begin(), channelLoops.end(), [channel] (const ChannelLoop& l) { return l.channel == channel; });
}

void Pattern::setChannelLoop (int channel, int code)
{
    for (auto& l : channelLoops)
    {
        if (l.channel == channel)
        {
            l.length = code;
            return;
        }
    }

    channelLoops.push_back ({ channel, code });
}

int Pattern::channelLoop (int channel) const
{
    if (! loopOn)
        return 0;

    if (hasChannelLoop (channel))
        return channelLoopCode (channel);

    if (loopMode == 2)
        return -3;
    if (loopMode == 1)
        return allPlainSteps (*this, channel) ? -3 : 0;

    return 0;
}

std::int64_t Pattern::channelLastTick (int channel) const
{
    std::int64_t last = -1;

    for (const auto& n : notes)
        if (n.channel == channel && ! n.muted)
            last = std::max (last, n.position + std::max<std::int64_t> (n.length, 1) - 1);

    return last;
}

std::int64_t Pattern::channelLoopTicks (int channel, int code, std::int64_t patternLength, int beatsPerBar) const
{
    if (patternLength <= 0 || code == 0)
        return 0;

    const auto length = code > 0 ? (std::int64_t) code * 240
                                 : roundUpTo (channelLastTick (channel), unitForCode (code, beatsPerBar));

    return length > 0 && length < patternLength ? length : patternLength;
}

int Pattern::channelLoopSteps (int channel, int code, int beatsPerBar) const
{
    const auto unit = code <= -3 ? (std::int64_t) std::max (beatsPerBar, 1) * 960 : (std::int64_t) 960;
    return (int) (roundUpTo (channelLastTick (channel), unit) / 240);
}

std::vector<int> Pattern::channelLoopChoices (int beatsPerBar) const
{
    std::vector<int> result;
    if (! loopOn)
        return result;

    const auto p = lengthTicks (beatsPerBar);

    for (const auto c : distinctChannels (*this))
    {
        const auto code = channelLoop (c);
        if (code == 0 || p <= 0)
            continue;

        const auto l = channelLoopTicks (c, code, p, beatsPerBar);
        if (l > 0 && l < p)
            result.push_back (c);
    }

    return result;
}

void Pattern::repeatChannelNotes (int channel, std::int64_t loopLength, std::int64_t patternLength)
{
    const auto l = loopLength;
    const auto p = patternLength;
    if (! (l > 0 && l < p))
        return;

    std::vector<Note> kept, loopNotes;
    for (const auto& n : notes)
    {
        if (n.channel != channel)
            kept.push_back (n);
        else if (n.position < l)
        {
            kept.push_back (n);
            loopNotes.push_back (n);
        }
    }

    for (std::int64_t k = 1; k * l < p; ++k)
    {
        for (auto copy : loopNotes)
        {
            copy.position += k * l;
            if (copy.position >= p)
                continue;
            copy.length = std::min (copy.length, p - copy.position);
            kept.push_back (copy);
        }
    }

    notes = std::move (kept);
    sortNotes();
}

bool Pattern::burnChannelLoop (int channel, int beatsPerBar)
{
    if (! loopOn || ! channelHasNotes (*this, channel))
        return false;

    int code;
    if (hasChannelLoop (channel))
    {
        code = channelLoopCode (channel);
        if (code == 0)
            return false;
    }
    else if (loopMode == 2)
        code = -3;
    else if (loopMode == 1 && allPlainSteps (*this, channel))
        code = -3;
    else
        return false;

    const auto p = lengthTicks (beatsPerBar);
    const auto explicitLength = length;

    if (p > 0)
    {
        const auto l = code > 0 ? (std::int64_t) code * 240 : roundUpTo (channelLastTick (channel), unitForCode (code, beatsPerBar));
        if (l > 0 && l < p)
            repeatChannelNotes (channel, l, p);
    }

    setChannelLoop (channel, 0);

    if (explicitLength <= 0 && lengthTicks (beatsPerBar) != p)
        length = p;

    return true;
}

int Pattern::burnAllLoops (const std::vector<int>& channels, int beatsPerBar)
{
    const auto list = channels.empty() ? channelLoopChoices (beatsPerBar) : channels;
    int burnt = 0;

    for (const auto c : list)
        if (burnChannelLoop (c, beatsPerBar))
            ++burnt;

    return burnt;
}

void Pattern::unrollChannelLoops (int beatsPerBar)
{
    if (! loopOn)
        return;

    const auto p = lengthTicks (beatsPerBar);

    if (notes.empty())
    {
        loopOn = false;
        return;
    }

    std::map<int, std::int64_t> loopLengths;

    if (p > 0)
    {
        for (const auto c : distinctChannels (*this))
        {
            if (c < 0)
                continue;

            std::int64_t l = 0;
            if (hasChannelLoop (c) && channelLoopCode (c) != 0)
            {
                const auto code = channelLoopCode (c);
                l = code > 0 ? (std::int64_t) code * 240 : roundUpTo (channelLastTick (c), unitForCode (code, beatsPerBar));
            }
            else if (! hasChannelLoop (c))
            {
                if (loopMode == 2 || (loopMode == 1 && allPlainSteps (*this, c)))
                    l = roundUpTo (channelLastTick (c), (std::int64_t) std::max (beatsPerBar, 1) * 960);
            }

            if (l > 0 && l < p)
                loopLengths[c] = l;
        }
    }

    if (! loopLengths.empty())
    {
        std::vector<Note> rebuilt;

        for (const auto& n : notes)
        {
            const auto it = loopLengths.find (n.channel);
            if (it == loopLengths.end())
            {
                rebuilt.push_back (n);
                continue;
            }

            const auto l = it->second;
            if (n.position >= l || n.position >= p)
                continue;

            rebuilt.push_back (n);
            for (auto pos = n.position + l; pos < p; pos += l)
            {
                auto copy = n;
                copy.position = pos;
                copy.length = std::min (copy.length, p - pos);
                rebuilt.push_back (copy);
            }
        }

        notes = std::move (rebuilt);
        sortNotes();
    }

    if (length < 1)
        length = p;

    loopOn = false;
}

void Pattern::removeChannelFromLoops (int channel)
{
    channelLoops.erase (std::remove_if (channelLoops.begin(), channelLoops.end(),
                                        [channel] (const ChannelLoop& l) { return l.channel == channel; }),
                        channelLoops.end());

    for (auto& l : channelLoops)
        if (l.channel > channel)
            --l.channel;
}

void Pattern::remapChannelLoops (const std::vector<int>& map)
{
    for (auto& l : channelLoops)
        if (l.channel >= 0 && l.channel < (int) map.size())
            l.channel = map[(size_t) l.channel];
}

void Song::unrollChannelLoops()
{
    for (auto& p : patterns)
        p.unrollChannelLoops (beatsPerBar);
}
} // namespace kelv
