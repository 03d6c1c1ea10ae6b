#pragma once

#include "engine/samples/SampleData.h"

#include <cstdint>

namespace kelv
{
/** The pitch-keeping stretch of a sample file, kept in memory and in ".str" disk files.
    Empty when the source cannot be loaded. Thread-safe. */
SamplePtr stretchedSample (juce::AudioFormatManager& formats, const juce::String& path, double ratio, int method);

/** Queues the disk write of a stretched record on the cache thread (temporary file, then moved). */
void writeStretchedLater (const juce::File& target, SamplePtr record);

/** Fingerprint of the engine's output for a fixed test signal, per method (clamped to 0..2). */
uint64_t stretchFingerprint (int method);

/** Deletes stale temporaries and the oldest ".str" files over 1 GiB. */
void pruneStretchCache();

/** The memory key and the disk file name of a request (empty file when the disk cache is off
    or the path is no existing file). */
juce::String stretchMemoryKey (const juce::String& path, double ratio, int method);
juce::File stretchDiskFile (const juce::String& path, double ratio, int method);

/** Reads a ".str" file; empty when it fails the header check. */
SamplePtr readStretchFile (const juce::File& file);

/** Drops every stretched version of a path from memory. */
void forgetStretchedVersions (const juce::String& path);

/** True unless "KELV_STRETCH_DISK" starts with '0' (read once). */
bool stretchDiskCacheEnabled();
} // namespace kelv
