#include "engine/StreamPrefetcher.h"

#include <cmath>

namespace kelv
{
StreamPrefetcher::StreamPrefetcher (const std::atomic<double>& pos) : juce::Thread ("KELV prefetch"), position (pos)
{
    startThread (juce::Thread::Priority::high);
}

StreamPrefetcher::~StreamPrefetcher()
{
    stopThread (2000);
    const juce::ScopedLock sl (lock);
    entries.clear();
}

void StreamPrefetcher::update (const Song& song, juce::AudioFormatManager& formats)
{
    std::vector<Entry> list;
    for (const auto& clip : song.playlist)
    {
        if (clip.kind != Clip::audioClip || clip.channel < 0 || clip.channel >= (int) song.channels.size())
            continue;
        auto sample = cachedSample (formats, juce::String::fromUTF8 (song.channels[(size_t) clip.channel].sample.c_str()));
        if (sample == nullptr || ! sample->isMapped())
            continue;
        list.push_back ({ std::move (sample), (double) clip.start, (double) (clip.start + clip.length),
                          (double) clip.offset * 60.0 / (std::max (song.bpm, 1.0) * 960.0) });
    }
    const juce::ScopedLock sl (lock);
    entries.swap (list);
    songLength = (double) std::max<std::int64_t> (song.lengthTicks(), 1);
    tempo = song.bpm;
    songMode = song.mode == 1;
}

int StreamPrefetcher::entryCount() const
{
    const juce::ScopedLock sl (lock);
    return (int) entries.size();
}

std::vector<std::pair<double, double>> StreamPrefetcher::windowsOf (const Entry& e, double pos, double length, double bpm)
{
    std::vector<std::pair<double, double>> out;
    const double p = std::fmod (std::max (pos, 0.0), length);
    const double g = std::max (bpm, 1.0) * 960.0 / 60.0;
    const double h = p + 4.0 * g;
    const double from = std::max (e.start, p), to = std::min (h, e.end);
    if (to > from)
        out.emplace_back ((from - e.start) / g + e.offsetSeconds, (to - e.start) / g + e.offsetSeconds);
    const double from2 = std::max (p, e.start + length), to2 = std::min (h, e.end + length);
    if (to2 > from2)
        out.emplace_back ((from2 - e.start - length) / g + e.offsetSeconds, (to2 - e.start - length) / g + e.offsetSeconds);
    return out;
}

void StreamPrefetcher::prefetchOnce()
{
    const juce::ScopedLock sl (lock);
    if (! songMode || entries.empty())
        return;
    for (const auto& e : entries)
        for (const auto& [from, to] : windowsOf (e, position.load (std::memory_order_relaxed), songLength, tempo))
            prefetchSampleRange (*e.sample, from, to);
}

void StreamPrefetcher::run()
{
    while (! threadShouldExit())
    {
        prefetchOnce();
        wait (100);
    }
}
} // namespace kelv
