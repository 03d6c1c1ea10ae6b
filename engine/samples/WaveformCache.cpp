#include "engine/samples/WaveformCache.h"

#include "app/platform/Folders.h"
#include "engine/samples/AudioFormats.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>

namespace kelv::ui
{
JUCE_IMPLEMENT_SINGLETON (WaveformCache)

namespace
{
std::mutex& trimLock()
{
    static std::mutex m;
    return m;
}

std::atomic<uint64_t> diskWrites { 0 };

void trimFolder (const juce::File& folder)
{
    std::lock_guard<std::mutex> guard (trimLock());
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.kwv");
    if (files.size() <= 600)
        return;
    // Each time stamp is read once: a cache hit on another thread may touch a file mid-sort.
    std::vector<std::pair<juce::int64, juce::File>> sorted;
    sorted.reserve ((size_t) files.size());
    for (const auto& f : files)
        sorted.emplace_back (f.getLastAccessTime().toMilliseconds(), f);
    std::stable_sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i + 450 < sorted.size(); ++i)
        sorted[i].second.deleteFile();
}
} // namespace

class WaveformCache::Job : public juce::ThreadPoolJob
{
public:
    Job (WaveformCache& o, juce::String p, std::shared_ptr<const SampleData> s)
        : juce::ThreadPoolJob ("waveform"), owner (o), path (std::move (p)), samples (std::move (s))
    {
    }

    JobStatus runJob() override
    {
        juce::Thread::setCurrentThreadName ("KELV waveforms");
        auto summary = owner.compute (path, std::move (samples));
        owner.storeResult (path, std::move (summary));
        return jobHasFinished;
    }

private:
    WaveformCache& owner;
    juce::String path;
    std::shared_ptr<const SampleData> samples;
};

WaveformCache::WaveformCache()
{
    registerAudioFormats (formats);
}

WaveformCache::~WaveformCache()
{
    shuttingDown = true;
    pool.removeAllJobs (true, 10000);
    clearSingletonInstance();
}

juce::File WaveformCache::cacheFolder()
{
    return platform::cacheFile ("wavecache");
}

juce::String WaveformCache::cacheKey (const juce::File& file)
{
    auto key = file.getFullPathName() + "|" + juce::String (file.getSize()) + "|"
               + juce::String (file.getLastModificationTime().toMilliseconds()) + "|1";
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".mp3" || ext == ".mp2" || ext == ".mpga")
        key << "|" << mp3DecoderTag;
    return key;
}

juce::File WaveformCache::diskFileFor (const juce::File& file)
{
    const auto key = cacheKey (file);
    const auto hash = juce::SHA256 (key.toRawUTF8(), key.getNumBytesAsUTF8()).toHexString().substring (0, 40);
    return cacheFolder().getChildFile (hash + ".kwv");
}

std::shared_ptr<const wave::Summary> WaveformCache::get (const juce::String& path, SamplesProvider provider)
{
    if (path.isEmpty())
        return {};
    {
        std::lock_guard<std::mutex> guard (lock);
        auto it = ready.find (path);
        if (it != ready.end())
            return it->second;
        if (pending.count (path) > 0)
            return {};
        pending[path] = true;
    }
    std::shared_ptr<const SampleData> samples = provider ? provider() : nullptr;
    pool.addJob (new Job (*this, path, std::move (samples)), true);
    return {};
}

bool WaveformCache::isPending (const juce::String& path)
{
    std::lock_guard<std::mutex> guard (lock);
    auto it = pending.find (path);
    return it != pending.end() && it->second;
}

bool WaveformCache::hasFailed (const juce::String& path)
{
    std::lock_guard<std::mutex> guard (lock);
    auto it = pending.find (path);
    return it != pending.end() && ! it->second;
}

bool WaveformCache::waitUntilIdle (int timeoutMs)
{
    const auto t0 = juce::Time::getMillisecondCounter();
    while (pool.getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > t0 + (juce::uint32) timeoutMs)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

void WaveformCache::storeResult (const juce::String& path, std::shared_ptr<const wave::Summary> summary)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (summary != nullptr)
        {
            ready[path] = std::move (summary);
            pending.erase (path);
        }
        else
        {
            pending[path] = false;
        }
    }
    if (! shuttingDown)
        sendChangeMessage();
}

std::shared_ptr<const SampleData> WaveformCache::decode (const juce::File& file)
{
    auto reader = openSampleReader (formats, file);
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->lengthInSamples < 1
        || (double) reader->lengthInSamples / reader->sampleRate > 1200.0 || reader->lengthInSamples > 0x7fffffff)
        return {};
    const int channels = reader->numChannels >= 2 ? 2 : 1;
    auto frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (channels, frames);
    if (! reader->read (&buffer, 0, frames, 0, true, channels > 1))
        return {};
    frames = (int) std::min<juce::int64> (frames, reader->lengthInSamples); // the data may end early
    if (frames < 1)
        return {};
    auto data = std::make_shared<SampleData>();
    data->sampleRate = reader->sampleRate;
    data->left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + frames);
    if (channels == 2)
        data->right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + frames);
    return data;
}

std::shared_ptr<const wave::Summary> WaveformCache::compute (const juce::String& path, std::shared_ptr<const SampleData> samples)
{
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    const bool exists = file.existsAsFile();
    const auto folder = cacheFolder();
    juce::File diskFile;
    if (exists)
    {
        diskFile = diskFileFor (file);
        if (diskFile.existsAsFile())
        {
            juce::MemoryBlock bytes;
            wave::Summary loaded;
            if (diskFile.loadFileAsData (bytes) && wave::deserialise (bytes.getData(), bytes.getSize(), loaded))
            {
                diskFile.setLastAccessTime (juce::Time::getCurrentTime());
                return std::make_shared<const wave::Summary> (std::move (loaded));
            }
            diskFile.deleteFile();
        }
        if (samples == nullptr)
            samples = decode (file);
    }
    if (samples == nullptr || samples->frames() == 0 || shuttingDown)
        return {};

    auto summary = std::make_shared<wave::Summary> (wave::summarise (samples->channelData (0), samples->isStereo() ? samples->channelData (1) : nullptr,
                                                                     (uint64_t) samples->frames(), samples->sampleRate, &shuttingDown));
    samples.reset();
    if (summary->levels.empty())
        return {};

    if (exists && folder.createDirectory().wasOk())
    {
        const auto bytes = wave::serialise (*summary);
        const auto temp = diskFile.withFileExtension ("tmp");
        if (temp.replaceWithData (bytes.data(), bytes.size()))
        {
            diskFile.deleteFile();
            temp.moveFileTo (diskFile);
        }
        if (diskWrites.fetch_add (1) % 16 == 0)
            trimFolder (folder);
    }
    return summary;
}
} // namespace kelv::ui
