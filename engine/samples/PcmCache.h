#pragma once

#include "engine/samples/SampleData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kelv
{
/** The two read-only mapped channel files of a long sample (right absent for mono). */
struct MappedPcm
{
    std::unique_ptr<juce::MemoryMappedFile> left;
    std::unique_ptr<juce::MemoryMappedFile> right;
    ~MappedPcm();
};

/** "Tavlen-cache" in the profile override's "cache" folder, else in the system's temporary folder; created on each call. */
juce::File sampleCacheFolder();

/** The cache key text of a sample file ("path|size|mtime", plus "|minimp3-fl-1" for MP3 readers). */
juce::String pcmCacheKey (const juce::File& file, const juce::AudioFormatReader& reader);

/** A key text hashed with JUCE's 64-bit string hash, in lowercase hexadecimal. */
juce::String cacheKeyHash (const juce::String& key);

/** The mapped record of a long file from the decoded-PCM cache, writing the cache files when
    they are missing or do not match; empty when the cache cannot be written. */
SamplePtr mapCachedPcm (const juce::File& file, juce::AudioFormatReader& reader);

/** Maps one ".pcm" file when its size, magic, rate and frame count match exactly. */
std::unique_ptr<juce::MemoryMappedFile> mapPcmFile (const juce::File& file, double rate, int64_t frames);

/** Sets the modification time to now when it is more than an hour old. */
bool touchCacheFile (const juce::File& file);

/** Least-recently-used choice of both disk caches: oldest first until 3/4 of the limit remain. */
std::vector<size_t> chooseCacheEvictions (const std::vector<std::pair<int64_t, int64_t>>& sizeAndTime, int64_t limit);

/** Deletes the oldest ".pcm" files over the limit; returns the bytes remaining. */
int64_t prunePcmCache (int64_t limit);

/** Queues the 2 GiB PCM pruning on the cache thread, once a process. */
void prunePcmCacheLater();

/** The one background thread "KELV stretch cache" of both disk caches. */
juce::ThreadPool& cacheThreadPool();
} // namespace kelv
