#pragma once

#include "engine/samples/SampleData.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace kelv
{
/** Pages in the memory-mapped audio clips the song is about to play, up to four seconds ahead of
    the play position (also across the wrap to the song's start), on the "KELV prefetch" thread. */
class StreamPrefetcher : public juce::Thread
{
public:
    struct Entry
    {
        std::shared_ptr<const SampleData> sample;
        double start = 0.0, end = 0.0, offsetSeconds = 0.0;
    };

    explicit StreamPrefetcher (const std::atomic<double>& position);
    ~StreamPrefetcher() override;

    /** Rebuilds the list of streamed clips from the song (message thread). */
    void update (const Song& song, juce::AudioFormatManager& formats);

    /** One prefetch pass at the current position (the thread runs it every 100 ms). */
    void prefetchOnce();

    /** The window of one entry as (from, to) seconds pairs for a position; for tests and tools. */
    static std::vector<std::pair<double, double>> windowsOf (const Entry& e, double position, double songLength, double tempo);

    int entryCount() const;

    void run() override;

private:
    const std::atomic<double>& position;
    juce::CriticalSection lock;
    std::vector<Entry> entries;
    double songLength = 1.0, tempo = 120.0;
    bool songMode = false;
};
} // namespace kelv
