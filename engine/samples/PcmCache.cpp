#include "engine/samples/PcmCache.h"

#include "app/platform/Folders.h"
#include "engine/samples/AudioFormats.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>

namespace kelv
{
namespace
{
constexpr const char* pcmMagic = "KELVPCM1";
constexpr int64_t headerBytes = 32;

std::mutex& rebuildLock()
{
    static std::mutex m;
    return m;
}

bool writeHeader (juce::OutputStream& out, double rate, int64_t frames)
{
    out.write (pcmMagic, 8);
    out.writeDouble (rate);
    out.writeInt64 (frames);
    out.writeInt64 (0);
    return out.getPosition() == headerBytes;
}
} // namespace

MappedPcm::~MappedPcm()
{
    right.reset();
    left.reset();
}

juce::File sampleCacheFolder()
{
    // "<profile>/cache/Tavlen-cache" with a profile override, else in the system's temporary
    // folder: everything here can be rebuilt.
    const auto profile = platform::profileOverride();
    auto folder = profile != juce::File() ? platform::cacheFile ("Tavlen-cache")
                                          : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tavlen-cache");
    folder.createDirectory();
    return folder;
}

juce::String cacheKeyHash (const juce::String& key)
{
    return juce::String::toHexString (key.hashCode64());
}

juce::String pcmCacheKey (const juce::File& file, const juce::AudioFormatReader& reader)
{
    auto key = file.getFullPathName() + "|" + juce::String (file.getSize()) + "|"
               + juce::String (file.getLastModificationTime().toMilliseconds());
    if (reader.getFormatName() == mp3FormatName)
        key << "|" << mp3DecoderTag;
    return key;
}

std::unique_ptr<juce::MemoryMappedFile> mapPcmFile (const juce::File& file, double rate, int64_t frames)
{
    const int64_t expected = 4 * frames + headerBytes;
    if (file.getSize() != expected)
        return {};
    auto mapped = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly, false);
    if (mapped->getData() == nullptr || (int64_t) mapped->getSize() != expected)
        return {};
    auto* p = static_cast<const char*> (mapped->getData());
    double storedRate;
    int64_t storedFrames;
    std::memcpy (&storedRate, p + 8, 8);
    std::memcpy (&storedFrames, p + 16, 8);
    if (std::memcmp (p, pcmMagic, 8) != 0 || storedRate != rate || storedFrames != frames)
        return {};
    return mapped;
}

SamplePtr mapCachedPcm (const juce::File& file, juce::AudioFormatReader& reader)
{
    auto frames = (int64_t) reader.lengthInSamples;
    const bool mono = reader.numChannels < 2;
    const double rate = reader.sampleRate;
    if (frames <= 0 || reader.numChannels < 1)
        return {};

    const auto hash = cacheKeyHash (pcmCacheKey (file, reader));
    const auto folder = sampleCacheFolder();
    const auto leftFile = folder.getChildFile (hash + ".L.pcm");
    const auto rightFile = folder.getChildFile (hash + ".R.pcm");

    prunePcmCacheLater();
    if (leftFile.existsAsFile())
    {
        touchCacheFile (leftFile);
        if (! mono)
            touchCacheFile (rightFile);
    }

    auto mapping = std::make_shared<MappedPcm>();
    auto mapBoth = [&]
    {
        mapping->left = mapPcmFile (leftFile, rate, frames);
        mapping->right = mono ? nullptr : mapPcmFile (rightFile, rate, frames);
        return mapping->left != nullptr && (mono || mapping->right != nullptr);
    };

    // Rebuilds of a key are serialised so nobody maps a half-written file.
    std::lock_guard<std::mutex> guard (rebuildLock());
    if (! mapBoth())
    {
        mapping->left.reset();
        mapping->right.reset();
        leftFile.deleteFile();
        rightFile.deleteFile();
        {
            std::unique_ptr<juce::FileOutputStream> outL (leftFile.createOutputStream (16384));
            std::unique_ptr<juce::FileOutputStream> outR (mono ? nullptr : rightFile.createOutputStream (16384));
            if (outL == nullptr || outL->failedToOpen() || (! mono && (outR == nullptr || outR->failedToOpen())))
                return {};
            if (! writeHeader (*outL, rate, frames) || (! mono && ! writeHeader (*outR, rate, frames)))
                return {};

            // Only what was decoded is written: a reader lowers its length when the data ends
            // before its header said, and the files then take the real length.
            constexpr int chunk = 65536;
            juce::AudioBuffer<float> buffer (mono ? 1 : 2, chunk);
            int64_t written = 0;
            while (written < reader.lengthInSamples)
            {
                buffer.clear();
                reader.read (&buffer, 0, (int) std::min<int64_t> (chunk, frames - written), written, true, ! mono);
                const int n = (int) std::min<int64_t> (chunk, (int64_t) reader.lengthInSamples - written);
                if (n <= 0)
                    break;
                outL->write (buffer.getReadPointer (0), (size_t) n * sizeof (float));
                if (! mono)
                    outR->write (buffer.getReadPointer (1), (size_t) n * sizeof (float));
                written += n;
            }
            if (written != frames)
            {
                frames = written;
                if (! outL->setPosition (0) || ! writeHeader (*outL, rate, frames) || (! mono && (! outR->setPosition (0) || ! writeHeader (*outR, rate, frames))))
                    return {};
            }
            outL->flush();
            if (outR != nullptr)
                outR->flush();
        }
        if (frames <= 0 || ! mapBoth())
        {
            leftFile.deleteFile();
            rightFile.deleteFile();
            return {};
        }
    }

    auto record = std::make_shared<SampleData>();
    record->sampleRate = rate;
    record->mappedFrames = frames;
    record->mappedLeft = reinterpret_cast<const float*> (static_cast<const char*> (mapping->left->getData()) + headerBytes);
    record->mappedRight = mono ? nullptr
                               : reinterpret_cast<const float*> (static_cast<const char*> (mapping->right->getData()) + headerBytes);
    record->mapping = mapping;

    // Prefault the first three seconds.
    const int64_t count = std::min<int64_t> ((int64_t) (3 * rate), frames);
    float sum = 0.0f;
    for (int64_t i = 0; i < count; i += 1024)
        sum += record->mappedLeft[i];
    const float* second = record->mappedRight != nullptr ? record->mappedRight : record->mappedLeft;
    for (int64_t i = 0; i < count; i += 1024)
        sum += second[i];
    volatile float sink = sum;
    (void) sink;
    return record;
}

bool touchCacheFile (const juce::File& file)
{
    const auto now = juce::Time::getCurrentTime();
    if (file.getLastModificationTime() < now - juce::RelativeTime::hours (1))
        return file.setLastModificationTime (now);
    return false;
}

std::vector<size_t> chooseCacheEvictions (const std::vector<std::pair<int64_t, int64_t>>& files, int64_t limit)
{
    int64_t total = 0;
    for (auto& f : files)
        total += f.first;
    std::vector<size_t> chosen;
    if (total <= limit)
        return chosen;
    std::vector<size_t> order (files.size());
    std::iota (order.begin(), order.end(), (size_t) 0);
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return files[a].second < files[b].second; });
    const int64_t target = (limit / 4) * 3;
    for (auto index : order)
    {
        if (total <= target)
            break;
        chosen.push_back (index);
        total -= files[index].first;
    }
    return chosen;
}

int64_t prunePcmCache (int64_t limit)
{
    const auto files = sampleCacheFolder().findChildFiles (juce::File::findFiles, false, "*.pcm");
    std::vector<std::pair<int64_t, int64_t>> entries;
    int64_t total = 0;
    for (auto& f : files)
    {
        entries.emplace_back (f.getSize(), f.getLastModificationTime().toMilliseconds());
        total += entries.back().first;
    }
    for (auto index : chooseCacheEvictions (entries, limit))
        if (files[(int) index].deleteFile())
            total -= entries[index].first;
    return total;
}

void prunePcmCacheLater()
{
    static std::once_flag once;
    std::call_once (once, [] { cacheThreadPool().addJob ([] { prunePcmCache ((int64_t) 2147483648LL); }); });
}

juce::ThreadPool& cacheThreadPool()
{
    static juce::ThreadPool pool (1, 0, juce::Thread::Priority::background);
    static std::once_flag named;
    std::call_once (named, [] { pool.addJob ([] { juce::Thread::getCurrentThread()->setCurrentThreadName ("KELV stretch cache"); }); });
    return pool;
}
} // namespace kelv
