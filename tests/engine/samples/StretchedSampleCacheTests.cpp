#include "engine/samples/AudioFormats.h"
#include "engine/samples/PcmCache.h"
#include "engine/samples/SampleStretch.h"
#include "engine/samples/StretchedSampleCache.h"
#include "tests/engine/samples/SampleTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace kelv;

namespace
{
void waitForCacheThread()
{
    while (cacheThreadPool().getNumJobs() > 0)
        juce::Thread::sleep (5);
}
} // namespace

TEST (StretchedSampleCache, KeysAndFingerprints)
{
    EXPECT_EQ (stretchMemoryKey ("/a.wav", 1.25, 0), "/a.wav|1.2500000000|0");
    EXPECT_EQ (stretchMemoryKey ("/a.wav", 1.25, 0), stretchMemoryKey ("/a.wav", 1.2500000000001, 0));
    EXPECT_EQ (stretchFingerprint (1), stretchFingerprint (1));
    EXPECT_EQ (stretchFingerprint (-4), stretchFingerprint (0));
    EXPECT_EQ (stretchFingerprint (7), stretchFingerprint (2));
    EXPECT_NE (stretchFingerprint (0), stretchFingerprint (1));
    EXPECT_TRUE (stretchDiskCacheEnabled());
}

TEST (StretchedSampleCache, DiskFilesAreReusedAndCorruptOnesRebuilt)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    juce::WavAudioFormat wav;
    const auto file = test::scratchFolder ("str").getChildFile ("s.wav");
    ASSERT_TRUE (test::writeAudio (wav, file, { test::sine (440, 22050, 22050), test::sine (330, 22050, 22050) }, 22050.0, 24));
    const auto path = file.getFullPathName();

    auto first = stretchedSample (formats, path, 1.5, 0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->left.size(), 33075u);
    EXPECT_EQ (stretchedSample (formats, path, 1.5, 0), first); // memory hit
    waitForCacheThread();
    const auto disk = stretchDiskFile (path, 1.5, 0);
    ASSERT_TRUE (disk.existsAsFile());
    EXPECT_EQ (disk.getSize(), 4 * 33075 * 2 + 32);
    auto fromDisk = readStretchFile (disk);
    ASSERT_NE (fromDisk, nullptr);
    EXPECT_EQ (fromDisk->left, first->left);
    EXPECT_EQ (fromDisk->right, first->right);

    // Corrupt files are ignored and replaced by a fresh stretch.
    for (int damage = 0; damage < 3; ++damage)
    {
        juce::MemoryBlock bytes;
        disk.loadFileAsData (bytes);
        if (damage == 0)
            bytes.setSize (bytes.getSize() - 1);
        else if (damage == 1)
            static_cast<char*> (bytes.getData())[24] = 3; // channel field
        else
        {
            const double infinite = HUGE_VAL; // rate field
            std::memcpy (static_cast<char*> (bytes.getData()) + 8, &infinite, 8);
        }
        disk.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_EQ (readStretchFile (disk), nullptr);
        forgetStretchedVersions (path);
        auto again = stretchedSample (formats, path, 1.5, 0);
        EXPECT_EQ (again->left, first->left);
        waitForCacheThread();
        EXPECT_EQ (disk.getSize(), 4 * 33075 * 2 + 32);
    }

    // A second ratio drops an unused first ratio from memory.
    first.reset();
    auto other = stretchedSample (formats, path, 0.8, 0);
    EXPECT_EQ (other->left.size(), 17640u);
    waitForCacheThread();
}

TEST (StretchedSampleCache, ReaderSurvivesRandomBytes)
{
    const auto file = test::scratchFolder ("strfuzz").getChildFile ("x.str");
    std::mt19937 rng (11);
    for (int round = 0; round < 100; ++round)
    {
        std::vector<char> bytes (rng() % 200);
        for (auto& b : bytes)
            b = (char) rng();
        if (bytes.size() >= 8 && round % 2 == 0)
            std::memcpy (bytes.data(), "KELVSTR1", 8);
        file.replaceWithData (bytes.data(), bytes.size());
        auto r = readStretchFile (file);
        if (r != nullptr)
        {
            EXPECT_EQ ((size_t) file.getSize(), 32 + 4 * r->left.size() * (r->right.empty() ? 1 : 2));
        }
    }
}

TEST (StretchedSampleCache, PruneSweepsOnlyStaleTemporaries)
{
    // A temporary younger than an hour may belong to a write in progress.
    const auto folder = sampleCacheFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto stale = folder.getChildFile ("prunetest.str.1a2b.tmp");
    const auto young = folder.getChildFile ("prunetest.str.3c4d.tmp");
    const auto kept = folder.getChildFile ("prunetest.str");
    for (auto& f : { stale, young, kept })
        ASSERT_TRUE (f.replaceWithText ("x"));
    ASSERT_TRUE (stale.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (61)));
    ASSERT_TRUE (young.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (59)));
    pruneStretchCache();
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (young.exists());
    EXPECT_TRUE (kept.exists());
    young.deleteFile();
    kept.deleteFile();
}
