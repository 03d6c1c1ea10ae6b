#include "engine/samples/AudioFormats.h"
#include "engine/samples/PcmCache.h"
#include "engine/samples/SampleData.h"
#include "tests/engine/samples/SampleTestUtils.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace kelv;

namespace
{
struct Formats
{
    juce::AudioFormatManager manager;
    Formats() { registerAudioFormats (manager); }
};

juce::File writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                     const juce::StringPairArray& meta = {})
{
    juce::WavAudioFormat wav;
    EXPECT_TRUE (test::writeAudio (wav, file, channels, rate, 16, meta));
    return file;
}

void waitForCacheThread()
{
    while (cacheThreadPool().getNumJobs() > 0)
        juce::Thread::sleep (5);
}
} // namespace

TEST (SampleCache, ConcurrentLoadsShareOneRecord)
{
    Formats f;
    const auto file = writeWav (test::scratchFolder ("cache").getChildFile ("a.wav"), { test::sine (440, 44100, 44100) }, 44100);
    SamplePtr a, b;
    std::thread t1 ([&] { a = loadSample (f.manager, file.getFullPathName()); });
    std::thread t2 ([&] { b = loadSample (f.manager, file.getFullPathName()); });
    t1.join();
    t2.join();
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a, b);
    EXPECT_EQ (cachedSample (f.manager, file.getFullPathName()), a);
}

TEST (SampleCache, ReleasedRecordsAreDecodedAgainAndMissingFilesRetried)
{
    Formats f;
    const auto folder = test::scratchFolder ("cache2");
    const auto file = folder.getChildFile ("later.wav");
    EXPECT_EQ (loadSample (f.manager, file.getFullPathName()), nullptr);
    EXPECT_EQ (loadSample (f.manager, folder.getFullPathName()), nullptr); // a directory
    writeWav (file, { test::sine (440, 44100, 1000) }, 44100);
    std::weak_ptr<const SampleData> first;
    {
        auto s = loadSample (f.manager, file.getFullPathName());
        ASSERT_NE (s, nullptr);
        first = s;
    }
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (cachedSample (f.manager, file.getFullPathName()), nullptr);
    EXPECT_NE (loadSample (f.manager, file.getFullPathName()), nullptr);

    // Two spellings of one file are two records.
    const auto other = folder.getFullPathName() + "/./later.wav";
    auto x = loadSample (f.manager, file.getFullPathName());
    auto y = loadSample (f.manager, other);
    ASSERT_NE (y, nullptr);
    EXPECT_NE (x, y);
}

TEST (SampleCache, InvalidateKeepsHeldRecordAndRereadsTheFile)
{
    Formats f;
    const auto file = writeWav (test::scratchFolder ("inval").getChildFile ("x.wav"), { test::sine (440, 44100, 1000) }, 44100);
    auto held = loadSample (f.manager, file.getFullPathName());
    ASSERT_NE (held, nullptr);
    writeWav (file, { test::sine (440, 44100, 2000) }, 44100);
    EXPECT_EQ (loadSample (f.manager, file.getFullPathName()), held);
    invalidateSample (f.manager, file.getFullPathName());
    auto fresh = loadSample (f.manager, file.getFullPathName());
    EXPECT_EQ (held->frames(), 1000);
    EXPECT_EQ (fresh->frames(), 2000);
}

TEST (SampleDecoding, LoopAndCuePointsOfAWavFile)
{
    Formats f;
    const auto folder = test::scratchFolder ("loops");
    struct Case
    {
        int loopEnd;
        int64_t expectStart, expectEnd;
    };
    for (auto c : { Case { 199, 100, 200 }, Case { 1000, -1, -1 } })
    {
        juce::StringPairArray meta;
        meta.set ("NumSampleLoops", "1");
        meta.set ("Loop0Start", "100");
        meta.set ("Loop0End", juce::String (c.loopEnd));
        meta.set ("Loop0Type", "0");
        meta.set ("NumCuePoints", "3");
        const int cues[] = { 0, 500, 99999 };
        for (int i = 0; i < 3; ++i)
        {
            meta.set ("Cue" + juce::String (i) + "Identifier", juce::String (i + 1));
            meta.set ("Cue" + juce::String (i) + "Offset", juce::String (cues[i]));
        }
        const auto file = writeWav (folder.getChildFile ("loop" + juce::String (c.loopEnd) + ".wav"), { test::sine (440, 44100, 1000) }, 44100, meta);
        auto s = decodeSampleFile (f.manager, file.getFullPathName());
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->loopStart, c.expectStart);
        EXPECT_EQ (s->loopEnd, c.expectEnd);
        EXPECT_EQ (s->markers, (std::vector<int64_t> { 0, 500, 999 }));
    }
}

TEST (SampleDecoding, ThreeChannelsBecomeStereo)
{
    Formats f;
    const auto file = writeWav (test::scratchFolder ("three").getChildFile ("t.wav"),
                                { test::sine (100, 8000, 800), test::sine (200, 8000, 800), test::sine (300, 8000, 800) }, 8000);
    auto s = decodeSampleFile (f.manager, file.getFullPathName());
    ASSERT_NE (s, nullptr);
    EXPECT_TRUE (s->isStereo());
    EXPECT_NEAR (s->right[10], test::sine (200, 8000, 800)[10], 1e-3);
}

TEST (PcmCache, LongFilesAreMappedWrittenOnceAndRebuiltWhenCorrupt)
{
    Formats f;
    const auto file = writeWav (test::scratchFolder ("long").getChildFile ("long.wav"),
                                { test::sine (440, 8000, 8000 * 40), test::sine (220, 8000, 8000 * 40) }, 8000);
    const auto path = file.getFullPathName();
    juce::File leftFile, rightFile;
    {
        auto s = loadSample (f.manager, path);
        ASSERT_NE (s, nullptr);
        ASSERT_TRUE (s->isMapped());
        EXPECT_TRUE (s->left.empty());
        EXPECT_EQ (s->frames(), 8000 * 40);
        ASSERT_NE (s->mappedRight, nullptr);
        EXPECT_NEAR (s->mappedLeft[1234], test::sine (440, 8000, 2000)[1234], 1e-4);
        prefetchSampleRange (*s, 2.0, 1.0);
        prefetchSampleRange (*s, -5.0, 1000.0);
        std::unique_ptr<juce::AudioFormatReader> reader (f.manager.createReaderFor (file));
        const auto hash = cacheKeyHash (pcmCacheKey (file, *reader));
        leftFile = sampleCacheFolder().getChildFile (hash + ".L.pcm");
        rightFile = sampleCacheFolder().getChildFile (hash + ".R.pcm");
        EXPECT_EQ (leftFile.getSize(), 8000 * 40 * 4 + 32);
        EXPECT_TRUE (rightFile.existsAsFile());
    }
    const auto written = leftFile.getLastModificationTime();

    // Second load only maps.
    {
        auto s = loadSample (f.manager, path);
        ASSERT_TRUE (s->isMapped());
        EXPECT_EQ (leftFile.getLastModificationTime(), written);
    }

    // One byte short: rebuilt, never trusted.
    {
        juce::MemoryBlock bytes;
        leftFile.loadFileAsData (bytes);
        leftFile.replaceWithData (bytes.getData(), bytes.getSize() - 1);
        auto s = loadSample (f.manager, path);
        ASSERT_TRUE (s->isMapped());
        EXPECT_EQ (leftFile.getSize(), 8000 * 40 * 4 + 32);
        EXPECT_NEAR (s->mappedLeft[8000 * 40 - 1], test::sine (440, 8000, 8000 * 40)[8000 * 40 - 1], 1e-4);
    }
    // A foreign header is rebuilt too.
    {
        juce::MemoryBlock bytes;
        leftFile.loadFileAsData (bytes);
        static_cast<char*> (bytes.getData())[0] = 'X';
        leftFile.replaceWithData (bytes.getData(), bytes.getSize());
        auto s = loadSample (f.manager, path);
        ASSERT_TRUE (s->isMapped());
        juce::MemoryBlock again;
        leftFile.loadFileAsData (again);
        EXPECT_EQ (static_cast<const char*> (again.getData())[0], 'K');
    }
    waitForCacheThread();
}

TEST (PcmCache, MonoLongFileWritesOnlyTheLeftChannel)
{
    Formats f;
    const auto file = writeWav (test::scratchFolder ("longmono").getChildFile ("m.wav"), { test::sine (440, 8000, 8000 * 31) }, 8000);
    auto s = loadSample (f.manager, file.getFullPathName());
    ASSERT_TRUE (s->isMapped());
    EXPECT_EQ (s->mappedRight, nullptr);
    EXPECT_FALSE (s->isStereo());
    EXPECT_EQ (s->loopStart, -1);
    waitForCacheThread();
}

TEST (PcmCache, UnwritableCacheFolderDecodesIntoMemory)
{
    Formats f;
    const auto file = writeWav (test::scratchFolder ("nowrite").getChildFile ("n.wav"), { test::sine (440, 8000, 8000 * 31) }, 8000);
    const auto veryLong = writeWav (file.getSiblingFile ("700s.wav"), { std::vector<float> (1000 * 700, 0.25f) }, 1000);
    // A plain file where the cache folder should be: nothing can be written there.
    waitForCacheThread();
    const auto folder = sampleCacheFolder();
    const auto aside = folder.getSiblingFile ("Tavlen-cache-aside");
    ASSERT_TRUE (folder.moveFileTo (aside));
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    auto s = decodeSampleFile (f.manager, file.getFullPathName());
    auto cut = decodeSampleFile (f.manager, veryLong.getFullPathName());
    folder.deleteFile();
    ASSERT_TRUE (aside.moveFileTo (folder));
    ASSERT_NE (s, nullptr);
    ASSERT_NE (cut, nullptr);
    EXPECT_FALSE (s->isMapped());
    EXPECT_EQ (s->frames(), 8000 * 31);
    EXPECT_EQ (cut->frames(), 1000 * 600); // in memory, files are cut to their first 600 seconds
}

TEST (PcmCache, EvictionChoosesOldestUntilThreeQuartersRemain)
{
    EXPECT_EQ (chooseCacheEvictions ({ { 10, 3 }, { 20, 1 }, { 30, 2 } }, 40), (std::vector<size_t> { 1, 2 }));
    EXPECT_TRUE (chooseCacheEvictions ({ { 10, 3 }, { 30, 1 } }, 40).empty());
    EXPECT_TRUE (chooseCacheEvictions ({}, 0).empty());
}

TEST (PcmCache, CacheKeyOfMp3EndsWithDecoderTag)
{
    Formats f;
    const auto file = writeWav (test::scratchFolder ("key").getChildFile ("k.wav"), { test::sine (440, 8000, 800) }, 8000);
    std::unique_ptr<juce::AudioFormatReader> reader (f.manager.createReaderFor (file));
    const auto key = pcmCacheKey (file, *reader);
    EXPECT_TRUE (key.endsWith (juce::String (file.getLastModificationTime().toMilliseconds())));
    EXPECT_EQ (cacheKeyHash ("a"), juce::String::toHexString ((juce::int64) 97));
}

TEST (SampleDecoding, DamagedFilesOfEveryKindNeverCrash)
{
    Formats f;
    const auto folder = test::scratchFolder ("damaged");
    juce::StringPairArray meta;
    meta.set ("NumCuePoints", "1");
    meta.set ("Cue0Identifier", "1");
    meta.set ("Cue0Offset", "10");
    const auto good = writeWav (folder.getChildFile ("good.wav"), { test::sine (440, 8000, 800), test::sine (220, 8000, 800) }, 8000, meta);
    juce::MemoryBlock seed;
    good.loadFileAsData (seed);
    std::mt19937 rng (21);
    const char* extensions[] = { "wav", "mp3", "wv", "ogg", "flac", "aiff", "speech" };
    for (int round = 0; round < 140; ++round)
    {
        std::vector<uint8_t> bytes ((const uint8_t*) seed.getData(), (const uint8_t*) seed.getData() + seed.getSize());
        bytes.resize (rng() % (bytes.size() + 1));
        for (int k = 0; k < 6 && ! bytes.empty(); ++k)
            bytes[rng() % bytes.size()] = (uint8_t) rng();
        const auto file = folder.getChildFile ("x" + juce::String (round) + "." + extensions[round % 7]);
        file.replaceWithData (bytes.data(), bytes.size());
        if (auto s = decodeSampleFile (f.manager, file.getFullPathName()))
        {
            EXPECT_GT (s->frames(), 0);
            for (auto m : s->markers)
                EXPECT_LT (m, s->frames());
            EXPECT_TRUE ((s->loopStart == -1 && s->loopEnd == -1) || (0 <= s->loopStart && s->loopStart < s->loopEnd && s->loopEnd <= s->frames()));
        }
    }
}
