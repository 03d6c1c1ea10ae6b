#pragma once

#include "engine/samples/SampleData.h"
#include "engine/samples/WaveSummary.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <mutex>

namespace kelv::ui
{
/** Hands over samples its owner already holds, so the cache need not decode the file. */
using SamplesProvider = std::function<std::shared_ptr<const SampleData>()>;

/** Turns audio file paths into waveform summaries on two background threads, keeps them in
    memory for the run and in ".kwv" files across runs. Message thread for get and the queries;
    displays listen for the change message sent after each finished job. */
class WaveformCache : public juce::ChangeBroadcaster, public juce::DeletedAtShutdown
{
public:
    WaveformCache();
    ~WaveformCache() override;

    /** The summary when ready; otherwise queues one job for the path and returns empty. */
    std::shared_ptr<const wave::Summary> get (const juce::String& path, SamplesProvider provider = {});
    bool isPending (const juce::String& path);
    bool hasFailed (const juce::String& path);
    bool waitUntilIdle (int timeoutMs);
    static juce::File cacheFolder();
    /** The disk file of a path (key text hashed with SHA-256, 40 hex digits, ".kwv"). */
    static juce::File diskFileFor (const juce::File& file);
    static juce::String cacheKey (const juce::File& file);

    void storeResult (const juce::String& path, std::shared_ptr<const wave::Summary> summary);

    /** Reusable ARGB image of the spectral drawing; message thread only. */
    juce::Image& scratchImage() { return scratch; }

    class Job;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED (WaveformCache, true)

private:
    std::shared_ptr<const wave::Summary> compute (const juce::String& path, std::shared_ptr<const SampleData> samples);
    std::shared_ptr<const SampleData> decode (const juce::File& file);

    std::mutex lock;
    std::map<juce::String, std::shared_ptr<const wave::Summary>> ready;
    std::map<juce::String, bool> pending;
    std::atomic<bool> shuttingDown { false };
    juce::AudioFormatManager formats;
    juce::Image scratch;
    juce::ThreadPool pool { 2 };
};
} // namespace kelv::ui
