#include "model/edit/PatternOps.h"

#include "model/edit/EditHelpers.h"

#include <algorithm>
#include <cstdio>

namespace kelv
{
using namespace edithelpers;

namespace
{
    constexpr std::uint32_t colourTable[numColourChoices] = {
        0xffd94a4f, 0xffe07a3f, 0xffd9b23c, 0xff8fbf45, 0xff3fae6a, 0xff35a8a0,
        0xff3d8fd1, 0xff5b6ee0, 0xff8a5cd6, 0xffc25bb0, 0xffd9668c, 0xff7d8794,
    };

    /** Renumbers pattern references for count patterns inserted at index first. */
    void shiftPatternReferences (Song& song, int first, int count)
    {
        song.forEachClipList ([&] (std::vector<Clip>& clips) {
            for (auto& c : clips)
                if (c.kind == Clip::patternClip && c.pattern >= first)
                    c.pattern += count;
        });

        song.shiftPatternBlocks (first, count);

        for (auto& ch : song.channels)
            if (ch.loopSprouter.pattern != -1 && ch.loopSprouter.pattern >= first)
                ch.loopSprouter.pattern += count;
    }

    bool isNonStep (const Note& n)
    {
        return n.position % 240 != 0 || n.length > 240 || n.key != 60 || n.slide || n.porta;
    }

    Note defaultStepNote (int channel, int step)
    {
        Note n;
        n.position = (std::int64_t) step * 240;
        n.length = 240;
        n.channel = channel;
        n.key = 60;
        n.velocity = 0.78f;
        return n;
    }
} // namespace

const std::uint32_t* colourChoices()
{
    return colourTable;
}

std::uint32_t pickColourChoice (std::uint32_t current, std::uint32_t seed)
{
    std::uint32_t x = seed * 0x9e3779b1u + 0x9e3779b9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;

    const auto i = x % 12u;
    if (colourTable[i] != current)
        return colourTable[i];

    return colourTable[(i + 1u + ((x >> 8) % 11u)) % 12u];
}

int Song::patternStep (int delta) const
{
    if (patterns.empty())
        return 0;

    return std::clamp (currentPattern + delta, 0, (int) patterns.size() - 1);
}

int Song::stepPatternCreating (int delta)
{
    const auto n = (int) patterns.size();
    if (n == 0)
        return 0;

    const auto t = currentPattern + delta;
    if (delta <= 0 || t < n || patterns.back().notes.empty())
        return std::clamp (t, 0, n - 1);

    Pattern p;
    p.name = nextPatternName();
    patterns.push_back (std::move (p));
    return n;
}

bool Pattern::isEmpty() const
{
    return notes.empty();
}

int nextEmptyPatternAfter (const std::vector<Pattern>& patterns, int index)
{
    const auto n = (int) patterns.size();
    if (n <= 1)
        return -1;

    for (int k = 1; k < n; ++k)
    {
        const auto j = ((index + k) % n + n) % n;
        if (j != index && patterns[(size_t) j].notes.empty())
            return j;
    }

    return -1;
}

std::string Song::nextPatternName() const
{
    for (long long n = 1;; ++n)
    {
        const auto candidate = "Pattern " + std::to_string (n);
        const auto taken = std::any_of (patterns.begin(), patterns.end(), [&] (const Pattern& p) { return p.name == candidate; });

        if (! taken)
            return candidate;
    }
}

int Song::nextEmptyPattern()
{
    if (patterns.size() >= 2)
    {
        const auto j = nextEmptyPatternAfter (patterns, currentPattern);
        if (j >= 0)
        {
            currentPattern = j;
            return j;
        }
    }

    if (! patterns.empty() && validIndex (patterns, currentPattern) && patterns[(size_t) currentPattern].notes.empty())
        return currentPattern;

    Pattern p;
    p.name = nextPatternName();
    patterns.push_back (std::move (p));
    currentPattern = (int) patterns.size() - 1;
    return currentPattern;
}

int Song::selectEmptyPattern()
{
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        if (patterns[i].notes.empty())
        {
            currentPattern = (int) i;
            return currentPattern;
        }
    }

    Pattern p;
    p.name = nextPatternName();
    patterns.push_back (std::move (p));
    currentPattern = (int) patterns.size() - 1;
    return currentPattern;
}

int Song::insertPattern (int at, const std::string& name)
{
    at = std::clamp (at, 0, (int) patterns.size());
    shiftPatternReferences (*this, at, 1);

    Pattern p;
    p.name = name;
    patterns.insert (patterns.begin() + at, std::move (p));
    currentPattern = at;
    return at;
}

std::string uniqueCopyName (const std::string& base, const std::function<bool (const std::string&)>& taken)
{
    for (long long k = 2;; ++k)
    {
        auto candidate = base + " #" + std::to_string (k);
        if (! taken || ! taken (candidate))
            return candidate;
    }
}

int clonePattern (Song& song, int p)
{
    if (! validIndex (song.patterns, p))
        return -1;

    auto copy = song.patterns[(size_t) p];
    copy.name = uniqueCopyName (copy.name, [&song] (const std::string& s) {
        return std::any_of (song.patterns.begin(), song.patterns.end(), [&] (const Pattern& q) { return q.name == s; });
    });

    shiftPatternReferences (song, p + 1, 1);
    song.patterns.insert (song.patterns.begin() + p + 1, std::move (copy));
    song.currentPattern = p + 1;
    return p + 1;
}

int Song::splitPatternByChannel (int p)
{
    if (! validIndex (patterns, p))
        return 0;

    const auto source = patterns[(size_t) p];

    std::vector<int> channelValues;
    for (const auto& n : source.notes)
        channelValues.push_back (n.channel);
    sortSelection (channelValues);

    std::vector<Pattern> parts;
    for (const auto ch : channelValues)
    {
        Pattern part;
        const bool validChannel = validIndex (channels, ch);

        part.name = source.name + " - "
                    + (validChannel ? channels[(size_t) ch].name : "Channel " + std::to_string ((long long) ch + 1));
        part.length = source.length != 0 ? source.length : source.lengthTicks (beatsPerBar);
        part.colour = validChannel ? channels[(size_t) ch].colour : source.colour;

        for (const auto& n : source.notes)
            if (n.channel == ch)
                part.notes.push_back (n);

        part.loopOn = source.loopOn;
        part.loopMode = source.loopMode;

        for (const auto& loop : source.channelLoops)
            if (loop.channel == ch)
                part.channelLoops.push_back (loop);

        parts.push_back (std::move (part));
    }

    const auto h = (int) parts.size();
    if (h == 0)
        return 0;

    shiftPatternReferences (*this, p + 1, h);
    patterns.insert (patterns.begin() + p + 1, std::make_move_iterator (parts.begin()), std::make_move_iterator (parts.end()));

    if (currentPattern > p)
        currentPattern += h;

    return h;
}

void Song::swapPatternsInBlocks (int a, int b)
{
    const auto count = (int) patterns.size();

    auto swapIn = [&] (std::vector<PatternBlock>& list) {
        for (auto& block : list)
        {
            if (block.pattern == a)
                block.pattern = b;
            else if (block.pattern == b)
                block.pattern = a;
        }

        prunePatternBlocks (list, count);
    };

    forEachBlockList (swapIn);
}

void Song::swapPatternBlocks (int a, int b)
{
    swapPatternsInBlocks (a, b);
}

bool Song::movePattern (int p, int delta)
{
    if (p < 0 || delta == 0 || p >= (int) patterns.size())
        return false;

    const auto t = delta < 0 ? p - 1 : p + 1;
    if (! validIndex (patterns, t))
        return false;

    std::swap (patterns[(size_t) p], patterns[(size_t) t]);

    forEachClipList ([&] (std::vector<Clip>& clips) {
        for (auto& c : clips)
        {
            if (c.kind != Clip::patternClip)
                continue;

            if (c.pattern == p)
                c.pattern = t;
            else if (c.pattern == t)
                c.pattern = p;
        }
    });

    swapPatternBlocks (p, t);

    for (auto& ch : channels)
    {
        if (ch.loopSprouter.pattern == p)
            ch.loopSprouter.pattern = t;
        else if (ch.loopSprouter.pattern == t)
            ch.loopSprouter.pattern = p;
    }

    if (currentPattern == p)
        currentPattern = t;
    else if (currentPattern == t)
        currentPattern = p;

    return true;
}

int Song::patternSteps (const Pattern& pattern) const
{
    const auto steps = pattern.lengthTicks (beatsPerBar) / 240;
    return (int) std::clamp<std::int64_t> (steps, 16, 512);
}

bool Pattern::hasNonStepNotes (int channel) const
{
    return std::any_of (notes.begin(), notes.end(), [&] (const Note& n) { return n.channel == channel && isNonStep (n); });
}

bool Pattern::channelHasNonStepNotes (int channel, bool force) const
{
    return force || hasNonStepNotes (channel);
}

bool Pattern::anyNonStepNotes() const
{
    return std::any_of (notes.begin(), notes.end(), [] (const Note& n) {
        return n.position % 240 != 0 || n.length > 240 || n.key != 60;
    });
}

std::pair<int, int> Pattern::channelKeyRange (int channel) const
{
    int low = 128, high = -1;
    bool any = false;

    for (const auto& n : notes)
    {
        if (n.channel != channel)
            continue;

        any = true;
        low = std::min (low, (int) n.key);
        high = std::max (high, (int) n.key);
    }

    return any ? std::make_pair (low, high) : std::make_pair (60, 60);
}

std::int64_t Pattern::extendLengthToStep (std::int64_t length, int step, std::int64_t ticksPerStep, std::int64_t barTicks)
{
    const auto needed = ticksPerStep * ((std::int64_t) step + 1);
    if (length <= 0 || step < 0 || length >= needed || barTicks <= 0)
        return length;
    return (needed + barTicks - 1) / barTicks * barTicks;
}

std::vector<int> Pattern::notesOnStep (int channel, int step) const
{
    std::vector<int> result;
    const auto from = (std::int64_t) step * 240;

    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].channel == channel && notes[i].position >= from && notes[i].position <= from + 239)
            result.push_back ((int) i);

    return result;
}

void Pattern::fillChannelSteps (int channel, int every, int count, int first)
{
    const auto stride = every < 2 ? 1 : every;

    for (int s = std::max (first, 0); s < count; s += stride)
        if (! hasStepNote (channel, s))
            toggleStep (channel, s, false);
}

void Pattern::setChannelSteps (int channel, const std::vector<bool>& steps, int count)
{
    const auto span = (std::int64_t) count * 240;

    notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const Note& n) {
                     return n.channel == channel && n.position % 240 == 0 && n.position < span;
                 }),
                 notes.end());

    if (! steps.empty())
        for (int i = 0; i < count; ++i)
            if (steps[(size_t) i % steps.size()])
                notes.push_back (defaultStepNote (channel, i));

    sortNotes();
}

void Pattern::rotateChannelSteps (int channel, int shift, int count)
{
    if (count <= 0)
        return;

    const auto span = (std::int64_t) count * 240;

    for (auto& n : notes)
        if (n.channel == channel && n.position < span)
            n.position = (((std::int64_t) shift * 240 + n.position) % span + span) % span;

    sortNotes();
}

std::int64_t lengthToCoverStep (std::int64_t length, int step, std::int64_t stepTicks, std::int64_t barTicks)
{
    if (length <= 0 || step < 0)
        return length;

    const auto need = ((std::int64_t) step + 1) * stepTicks;
    if (need <= length || barTicks <= 0)
        return length;

    return ((need + barTicks - 1) / barTicks) * barTicks;
}

std::vector<bool> euclideanSteps (int hits, int steps, int rotation)
{
    if (steps <= 0)
        return {};

    const auto k = std::clamp (hits, 0, steps);
    std::vector<bool> bits ((size_t) steps, false);

    for (int i = 0; i < steps; ++i)
        bits[(size_t) i] = k > 0 && ((std::int64_t) i * k) % steps < k;

    const auto r = ((rotation % steps) + steps) % steps;
    std::vector<bool> result ((size_t) steps, false);

    for (int i = 0; i < steps; ++i)
        result[(size_t) ((i + r) % steps)] = bits[(size_t) i];

    return result;
}

std::string formatPosition (std::int64_t tick, int beatsPerBar)
{
    const auto t = std::max<std::int64_t> (tick, 0);
    const auto barTicks = (std::int64_t) std::max (beatsPerBar, 1) * 960;
    const auto r = t % barTicks;

    char text[64];
    std::snprintf (text, sizeof (text), "%lld:%02lld:%02lld", (long long) (t / barTicks + 1), (long long) (r / 240 + 1),
                   (long long) ((r % 240) / 10));
    return text;
}
} // namespace kelv
