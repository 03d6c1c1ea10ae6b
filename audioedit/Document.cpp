#include "audioedit/Document.h"

#include <algorithm>
#include <cmath>

namespace kelv::audioedit
{
void sortRegions (Document& document)
{
    std::stable_sort (document.regions.begin(), document.regions.end(), [] (const Region& a, const Region& b) { return a.start < b.start; });
}

void replaceRange (Document& document, Range r, const Audio& material, bool dropInside)
{
    const auto a = r.start, b = r.end;
    const auto n = material.length();
    const int m = (int) material.channels.size();
    for (size_t i = 0; i < document.audio.channels.size(); ++i)
    {
        auto& c = document.audio.channels[i];
        const auto from = std::min<std::int64_t> (a, (std::int64_t) c.size()), to = std::min<std::int64_t> (b, (std::int64_t) c.size());
        c.erase (c.begin() + from, c.begin() + to);
        if (m > 0)
        {
            const auto& source = material.channels[(size_t) std::min ((int) i, m - 1)];
            c.insert (c.begin() + from, source.begin(), source.end());
        }
    }
    const auto shift = n - (b - a);
    auto map = [&] (std::int64_t p)
    {
        if (p <= a)
            return p;
        if (p >= b)
            return p + shift;
        return a + (std::int64_t) std::llround ((double) (p - a) * (double) n / (double) (b - a));
    };
    std::vector<Region> kept;
    kept.reserve (document.regions.size());
    for (auto region : document.regions)
    {
        if (region.start < region.end)
        {
            region.start = map (region.start);
            region.end = map (region.end);
            if (region.end <= region.start)
                continue;
        }
        else
        {
            if (dropInside && a < region.start && region.start < b)
                continue;
            region.start = region.end = map (region.start);
        }
        kept.push_back (std::move (region));
    }
    document.regions = std::move (kept);
    if (document.loopStart >= 0 && document.loopEnd > document.loopStart)
    {
        document.loopStart = map (document.loopStart);
        document.loopEnd = map (document.loopEnd);
        if (document.loopEnd <= document.loopStart)
            document.loopStart = document.loopEnd = -1;
    }
}

void deleteRange (Document& document, Range& r)
{
    clampToAudio (document.audio, r);
    if (r.end <= r.start)
        return;
    Audio nothing;
    nothing.sampleRate = document.audio.sampleRate;
    nothing.channels.resize (std::max<size_t> (1, document.audio.channels.size()));
    replaceRange (document, r, nothing, true);
}

void insertAudio (Document& document, std::int64_t position, const Audio& a)
{
    if (a.channels.empty() || a.length() == 0)
        return;
    if (document.audio.channels.empty())
    {
        document.audio = a;
        return;
    }
    const auto converted = convertChannels (a, (int) document.audio.channels.size(), document.audio.sampleRate);
    const auto at = std::clamp<std::int64_t> (position, 0, document.audio.length());
    replaceRange (document, { at, at }, converted, false);
}

void replaceWith (Document& document, Range& r, const Audio& a)
{
    if (document.audio.channels.empty())
    {
        document.audio = a;
        r = {};
        return;
    }
    clampToAudio (document.audio, r);
    const auto converted = convertChannels (a, (int) document.audio.channels.size(), document.audio.sampleRate);
    replaceRange (document, r, converted, r.start < r.end);
}

void mixAt (Audio& destination, std::int64_t position, const Audio& a)
{
    if (a.channels.empty() || a.length() == 0)
        return;
    if (destination.channels.empty())
    {
        destination = a;
        return;
    }
    const auto converted = convertChannels (a, (int) destination.channels.size(), destination.sampleRate);
    const auto at = std::clamp<std::int64_t> (position, 0, destination.length());
    const auto n = converted.length();
    for (size_t i = 0; i < destination.channels.size(); ++i)
    {
        auto& c = destination.channels[i];
        if ((std::int64_t) c.size() < at + n)
            c.resize ((size_t) (at + n), 0.0f);
        const auto& source = converted.channels[i];
        for (std::int64_t k = 0; k < (std::int64_t) source.size(); ++k)
            c[(size_t) (at + k)] += source[(size_t) k];
    }
}

void trimToRange (Document& document, Range& r)
{
    clampToAudio (document.audio, r);
    if (r.end <= r.start)
        return;
    Range after { r.end, document.audio.length() };
    deleteRange (document, after);
    Range before { 0, r.start };
    deleteRange (document, before);
}

void silenceRange (Document& document, const Range& r)
{
    auto copy = r;
    const auto range = clampedRange (document.audio, copy);
    for (auto& c : document.audio.channels)
        std::fill (c.begin() + std::min<std::int64_t> (range.start, (std::int64_t) c.size()),
                   c.begin() + std::min<std::int64_t> (range.end, (std::int64_t) c.size()), 0.0f);
}

void insertSilence (Document& document, std::int64_t position, std::int64_t count)
{
    if (count > 0)
        insertAudio (document, position, silentAudio ((int) document.audio.channels.size(), document.audio.sampleRate, count));
}

void resample (Document& document, double rate)
{
    const double current = document.audio.sampleRate;
    if (! (rate > 0.0) || current <= 0.0 || std::abs (rate - current) < 1e-6)
        return;
    const double ratio = rate / current;
    const auto newLength = std::llround ((double) document.audio.length() * ratio);
    for (auto& c : document.audio.channels)
        c = resampleSamples (c, newLength);
    document.audio.sampleRate = rate;
    for (auto& region : document.regions)
    {
        region.start = std::llround ((double) region.start * ratio);
        region.end = std::llround ((double) region.end * ratio);
    }
    if (document.loopStart >= 0 && document.loopEnd > document.loopStart)
    {
        document.loopStart = std::llround ((double) document.loopStart * ratio);
        document.loopEnd = std::llround ((double) document.loopEnd * ratio);
    }
}

float peakLevel (const Audio& audio, Range& r)
{
    const auto length = audio.length();
    r.start = std::clamp<std::int64_t> (r.start, 0, length);
    r.end = std::clamp<std::int64_t> (r.end, 0, length);
    float peak = 0.0f;
    for (const auto& c : audio.channels)
        for (auto i = r.start; i < r.end && i < (std::int64_t) c.size(); ++i)
            peak = std::max (peak, std::abs (c[(size_t) i]));
    return peak;
}

namespace
{
template <typename Action>
void forRange (Document& document, const Range& range, Action&& action)
{
    for (size_t ch = 0; ch < document.audio.channels.size(); ++ch)
    {
        auto& c = document.audio.channels[ch];
        const auto end = std::min<std::int64_t> (range.end, (std::int64_t) c.size());
        if (end > range.start)
            action (ch, c.begin() + range.start, c.begin() + end);
    }
}
} // namespace

void applyGain (Document& document, Range r, float gain, float pan)
{
    const auto range = clampedRange (document.audio, r);
    const float p = std::clamp (pan, -1.0f, 1.0f);
    const bool stereo = document.audio.channels.size() == 2;
    forRange (document, range, [&] (size_t ch, auto from, auto to)
    {
        const float g = ! stereo ? gain : gain * (ch == 0 ? std::min (1.0f, 1.0f - p) : std::min (1.0f, 1.0f + p));
        for (auto it = from; it != to; ++it)
            *it *= g;
    });
}

void reverseRange (Document& document, Range& r)
{
    const auto range = clampedRange (document.audio, r);
    r = range;
    forRange (document, range, [] (size_t, auto from, auto to) { std::reverse (from, to); });
    bool moved = false;
    for (auto& region : document.regions)
        if (region.start >= range.start && region.end <= range.end)
        {
            const auto s = region.start, e = region.end;
            region.start = range.start + range.end - e;
            region.end = range.start + range.end - s;
            if (e <= s)
                region.end = region.start; // a marker stays a marker
            moved = true;
        }
    if (moved)
        sortRegions (document);
}

void invertPolarity (Document& document, const Range& r)
{
    auto copy = r;
    forRange (document, clampedRange (document.audio, copy), [] (size_t, auto from, auto to)
    {
        for (auto it = from; it != to; ++it)
            *it = -*it;
    });
}

void removeDcOffset (Document& document, Range& r)
{
    const auto range = clampedRange (document.audio, r);
    r = range;
    forRange (document, range, [] (size_t, auto from, auto to)
    {
        double sum = 0.0;
        for (auto it = from; it != to; ++it)
            sum += *it;
        const auto mean = (float) (sum / (double) (to - from));
        for (auto it = from; it != to; ++it)
            *it -= mean;
    });
}

void makeMono (Audio& audio, int mode)
{
    if (audio.channels.size() < 2)
        return;
    auto& left = audio.channels[0];
    const auto& right = audio.channels[1];
    if (mode == 2)
        left = right;
    else if (mode == 0)
        for (size_t i = 0; i < left.size() && i < right.size(); ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
    audio.channels.resize (1);
}

void makeStereo (Audio& audio)
{
    if (audio.channels.size() == 1)
        audio.channels.push_back (audio.channels[0]);
}

void swapChannels (Audio& audio)
{
    if (audio.channels.size() == 2)
        std::swap (audio.channels[0], audio.channels[1]);
}
} // namespace kelv::audioedit
