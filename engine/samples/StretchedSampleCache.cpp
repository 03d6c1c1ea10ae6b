#include "engine/samples/StretchedSampleCache.h"

#include "engine/rack/LoadTracker.h"
#include "engine/samples/PcmCache.h"
#include "engine/samples/SampleStretch.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace kelv
{
namespace
{
constexpr const char* strMagic = "KELVSTR1";

struct MemoryCache
{
    std::mutex lock;
    std::map<juce::String, SamplePtr> entries;
};

MemoryCache& memory()
{
    static MemoryCache instance;
    return instance;
}

juce::String ratioText (double ratio)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.10f", ratio);
    return buffer;
}
} // namespace

bool stretchDiskCacheEnabled()
{
    static const bool enabled = []
    {
        const char* value = std::getenv ("KELV_STRETCH_DISK");
        return value == nullptr || value[0] != '0';
    }();
    return enabled;
}

juce::String stretchMemoryKey (const juce::String& path, double ratio, int method)
{
    return path + "|" + ratioText (ratio) + "|" + juce::String (method);
}

juce::File stretchDiskFile (const juce::String& path, double ratio, int method)
{
    if (! stretchDiskCacheEnabled() || ! juce::File::isAbsolutePath (path))
        return {};
    const juce::File file (path);
    if (! file.existsAsFile())
        return {};
    const int clamped = std::clamp (method, 0, 2);
    const auto key = file.getFullPathName() + "|" + juce::String (file.getSize()) + "|"
                     + juce::String (file.getLastModificationTime().toMilliseconds()) + "|" + ratioText (ratio) + "|"
                     + juce::String (method) + "|" + juce::String::toHexString ((juce::int64) stretchFingerprint (clamped));
    return sampleCacheFolder().getChildFile (cacheKeyHash (key) + ".str");
}

SamplePtr readStretchFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || bytes.getSize() < 32)
        return {};
    auto* p = static_cast<const char*> (bytes.getData());
    double rate;
    int64_t frames;
    uint32_t channels;
    std::memcpy (&rate, p + 8, 8);
    std::memcpy (&frames, p + 16, 8);
    std::memcpy (&channels, p + 24, 4);
    if (std::memcmp (p, strMagic, 8) != 0 || frames <= 0 || (channels != 1 && channels != 2) || ! (rate > 0.0) || ! std::isfinite (rate)
        || frames > (int64_t) (bytes.getSize() / 4) || (int64_t) bytes.getSize() != 4 * frames * channels + 32)
        return {};
    auto record = std::make_shared<SampleData>();
    record->sampleRate = rate;
    const auto* samples = reinterpret_cast<const float*> (p + 32);
    record->left.assign (samples, samples + frames);
    if (channels == 2)
        record->right.assign (samples + frames, samples + 2 * frames);
    return record;
}

void forgetStretchedVersions (const juce::String& path)
{
    auto& m = memory();
    std::lock_guard<std::mutex> lock (m.lock);
    const auto prefix = path + "|";
    for (auto it = m.entries.begin(); it != m.entries.end();)
        it = it->first.startsWith (prefix) ? m.entries.erase (it) : std::next (it);
}

SamplePtr stretchedSample (juce::AudioFormatManager& formats, const juce::String& path, double ratio, int method)
{
    const auto key = stretchMemoryKey (path, ratio, method);
    auto& m = memory();
    {
        std::lock_guard<std::mutex> lock (m.lock);
        auto it = m.entries.find (key);
        if (it != m.entries.end())
            return it->second;
    }

    const auto diskFile = stretchDiskFile (path, ratio, method);
    SamplePtr result;
    {
        LoadTracker::ScopedPhase phase ("stretch_disk_read");
        if (diskFile != juce::File())
            if ((result = readStretchFile (diskFile)) != nullptr)
                diskFile.setLastModificationTime (juce::Time::getCurrentTime());
    }

    if (result == nullptr)
    {
        auto source = loadSample (formats, path);
        if (source == nullptr)
            return {};
        {
            LoadTracker::ScopedPhase phase ("stretch_compute");
            result = stretchSample (*source, ratio, method);
        }
        if (result != nullptr && diskFile != juce::File())
            writeStretchedLater (diskFile, result);
    }

    std::lock_guard<std::mutex> lock (m.lock);
    const auto prefix = path + "|";
    for (auto it = m.entries.begin(); it != m.entries.end();)
        it = (it->first.startsWith (prefix) && it->second.use_count() == 1) ? m.entries.erase (it) : std::next (it);
    m.entries[key] = result;
    return result;
}

void writeStretchedLater (const juce::File& target, SamplePtr record)
{
    cacheThreadPool().addJob ([target, record]
    {
        if (target == juce::File() || record == nullptr || record->isMapped() || record->left.empty()
            || (! record->right.empty() && record->right.size() != record->left.size()))
            return;
        static std::once_flag pruned;
        std::call_once (pruned, [] { pruneStretchCache(); });

        const auto temp = target.getSiblingFile (target.getFileName() + "."
                                                 + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
        bool ok = false;
        {
            juce::FileOutputStream out (temp, 16384);
            if (! out.openedOk())
                return;
            const auto frames = (int64_t) record->left.size();
            const uint32_t channels = record->right.empty() ? 1u : 2u;
            ok = out.write (strMagic, 8) && out.writeDouble (record->sampleRate) && out.writeInt64 (frames)
                 && out.writeInt ((int) channels) && out.writeInt (0);
            ok = ok && out.write (record->left.data(), (size_t) frames * sizeof (float));
            if (channels == 2)
                ok = ok && out.write (record->right.data(), (size_t) frames * sizeof (float));
            out.flush();
            ok = ok && out.getStatus().wasOk();
        }
        if (! ok || ! temp.moveFileTo (target))
            temp.deleteFile();
    });
}

uint64_t stretchFingerprint (int method)
{
    const int m = std::clamp (method, 0, 2);
    static std::array<uint64_t, 3> prints {};
    static std::array<std::once_flag, 3> once;
    std::call_once (once[(size_t) m], [m]
    {
        SampleData test;
        test.sampleRate = 44100.0;
        test.left.resize (6000);
        test.right.resize (6000);
        uint32_t s = 12345;
        for (int i = 0; i < 6000; ++i)
        {
            s = s * 1664525u + 1013904223u;
            const float noise = (float) (s >> 8) * (1.0f / 16777216.0f) - 0.5f;
            const double t = i / 44100.0;
            const auto a = (float) std::sin (1382.3007675795077 * t);
            const auto b = (float) std::sin (2079.7343366764408 * t);
            test.left[(size_t) i] = 0.1f * noise + a * 0.5f + (i % 1500 == 0 ? 0.8f : 0.0f);
            test.right[(size_t) i] = -0.1f * noise + b * 0.4f;
        }
        const auto stretched = stretchSample (test, 2.6, m);
        uint64_t h = 14695981039346656037ull;
        auto hash = [&h] (const std::vector<float>& v)
        {
            auto* bytes = reinterpret_cast<const uint8_t*> (v.data());
            for (size_t i = 0; i < v.size() * sizeof (float); ++i)
            {
                h ^= bytes[i];
                h *= 0x100000001b3ull;
            }
        };
        hash (stretched->left);
        hash (stretched->right);
        // The transform size follows the sample rate, so a change that shows only at the 48 kHz
        // family must change the fingerprint too.
        test.sampleRate = 48000.0;
        const auto stretched48 = stretchSample (test, 2.6, m);
        hash (stretched48->left);
        hash (stretched48->right);
        prints[(size_t) m] = h;
    });
    return prints[(size_t) m];
}

void pruneStretchCache()
{
    const auto folder = sampleCacheFolder();
    const auto hourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.str.*.tmp"))
        if (f.getLastModificationTime() < hourAgo)
            f.deleteFile();
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.str");
    std::vector<std::pair<int64_t, int64_t>> entries;
    for (auto& f : files)
        entries.emplace_back (f.getSize(), f.getLastModificationTime().toMilliseconds());
    for (auto index : chooseCacheEvictions (entries, (int64_t) 1073741824LL))
        files[(int) index].deleteFile();
}
} // namespace kelv
