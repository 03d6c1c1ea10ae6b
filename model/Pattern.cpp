#include "model/Pattern.h"

#include <algorithm>

namespace kelv
{
std::int64_t barLengthTicks (int beatsPerBar) noexcept
{
    return (std::int64_t) std::max (beatsPerBar, 1) * 960;
}

std::int64_t roundUpToBars (std::int64_t ticks, int beatsPerBar) noexcept
{
    const auto bar = barLengthTicks (beatsPerBar);
    if (ticks <= bar)
        return bar;
    const auto bars = ticks / bar + (ticks % bar != 0 ? 1 : 0);
    return bars * bar;
}

void Pattern::sortNotes()
{
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& x, const Note& y) { return x.position < y.position; });
}

std::int64_t Pattern::lengthTicks (int beatsPerBar) const
{
    if (length > 0)
        return length;
    std::int64_t end = 0;
    for (auto& n : notes)
        end = std::max (end, n.position + std::max<std::int64_t> (n.length, 1));
    return roundUpToBars (end, beatsPerBar);
}

bool Pattern::hasStepNote (int channel, int step) const
{
    const std::int64_t t = (std::int64_t) step * 240;
    return std::any_of (notes.begin(), notes.end(),
                        [&] (const Note& n) { return n.channel == channel && n.position == t && ! n.muted; });
}

void Pattern::toggleStep (int channel, int step, bool muteRemovedSteps)
{
    const std::int64_t t = (std::int64_t) step * 240;
    auto atStep = [&] (const Note& n) { return n.channel == channel && n.position == t; };

    if (hasStepNote (channel, step))
    {
        if (muteRemovedSteps)
        {
            for (auto& n : notes)
                if (atStep (n))
                    n.muted = true;
        }
        else
        {
            notes.erase (std::remove_if (notes.begin(), notes.end(), atStep), notes.end());
        }
        return;
    }

    if (muteRemovedSteps && std::any_of (notes.begin(), notes.end(), atStep))
    {
        for (auto& n : notes)
            if (atStep (n))
                n.muted = false;
        return;
    }

    Note n;
    n.position = t;
    n.length = 240;
    n.channel = channel;
    n.key = 60;
    n.velocity = 0.78f;
    notes.push_back (n);
    sortNotes();
}
} // namespace kelv
