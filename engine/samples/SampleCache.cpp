#include "engine/samples/SampleData.h"

#include "engine/samples/StretchedSampleCache.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace kelv
{
namespace
{
struct SampleCache
{
    std::mutex lock;
    std::condition_variable loaded;
    std::map<juce::String, std::weak_ptr<const SampleData>> byPath;
    std::set<juce::String> loading;
};

SampleCache& cache()
{
    static SampleCache instance;
    return instance;
}
} // namespace

SamplePtr loadSample (juce::AudioFormatManager& formats, const juce::String& path)
{
    auto& c = cache();
    {
        std::unique_lock<std::mutex> lock (c.lock);
        for (;;)
        {
            auto it = c.byPath.find (path);
            if (it != c.byPath.end())
                if (auto alive = it->second.lock())
                    return alive;
            if (c.loading.count (path) == 0)
                break;
            c.loaded.wait (lock);
        }
        c.loading.insert (path);
    }

    SamplePtr result;
    try
    {
        result = decodeSampleFile (formats, path);
    }
    catch (...)
    {
        {
            std::lock_guard<std::mutex> lock (c.lock);
            c.loading.erase (path);
        }
        c.loaded.notify_all();
        throw;
    }

    {
        std::lock_guard<std::mutex> lock (c.lock);
        c.loading.erase (path);
        if (result != nullptr)
            c.byPath[path] = result;
    }
    c.loaded.notify_all();
    return result;
}

SamplePtr cachedSample (juce::AudioFormatManager&, const juce::String& path)
{
    auto& c = cache();
    std::lock_guard<std::mutex> lock (c.lock);
    auto it = c.byPath.find (path);
    return it != c.byPath.end() ? it->second.lock() : nullptr;
}

void invalidateSample (juce::AudioFormatManager&, const juce::String& path)
{
    {
        auto& c = cache();
        std::lock_guard<std::mutex> lock (c.lock);
        c.byPath.erase (path);
    }
    forgetStretchedVersions (path);
}

void prefetchSampleRange (const SampleData& sample, double startSeconds, double endSeconds)
{
    if (sample.mappedLeft == nullptr)
        return;
    auto toFrame = [&] (double seconds)
    {
        const double f = seconds * sample.sampleRate;
        if (! (f > 0.0))
            return (int64_t) 0;
        return (int64_t) std::min (f, (double) sample.mappedFrames);
    };
    const auto first = toFrame (startSeconds);
    const auto last = toFrame (endSeconds);
    float sum = 0.0f;
    for (int64_t i = first; i < last; i += 1024)
    {
        sum += sample.mappedLeft[i];
        if (sample.mappedRight != nullptr)
            sum += sample.mappedRight[i];
    }
    volatile float sink = sum;
    (void) sink;
}
} // namespace kelv
