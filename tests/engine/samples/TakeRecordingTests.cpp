#include "engine/samples/TakeJournal.h"
#include "engine/samples/TakeRing.h"
#include "engine/samples/TakeWriter.h"
#include "tests/engine/samples/AllocationTrap.h"
#include "tests/engine/samples/SampleTestUtils.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kelv;

namespace
{
std::vector<float> ramp (int n, int start = 0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) ((start + i) % 1000) / 1000.0f;
    return v;
}

int popAll (TakeRing& ring, std::vector<float>& out)
{
    std::vector<float> block (300);
    float* ptr[] = { block.data() };
    int total = 0;
    while (int n = ring.pop (ptr, 300))
    {
        out.insert (out.end(), block.begin(), block.begin() + n);
        total += n;
    }
    return total;
}
} // namespace

TEST (TakeRing, CapacityAndOverflowBecomesSilenceOfTheSameLength)
{
    TakeRing ring;
    ring.reset (0, 0);
    EXPECT_EQ (ring.numChannels(), 1);
    EXPECT_EQ (ring.capacity(), 1024);
    ring.reset (2, 1025);
    EXPECT_EQ (ring.capacity(), 2048);

    ring.reset (1, 1024);
    const auto first = ramp (3000);
    const float* in[] = { first.data() };
    {
        test::AllocationTrap trap;
        ring.push (in, 3000);
        EXPECT_EQ (trap.count(), 0);
    }
    EXPECT_EQ (ring.framesDropped(), 1976);
    std::vector<float> out;
    EXPECT_EQ (popAll (ring, out), 1024);
    const auto second = ramp (100, 500);
    const float* in2[] = { second.data() };
    ring.push (in2, 100);
    EXPECT_EQ (popAll (ring, out), 1976 + 100);
    ASSERT_EQ (out.size(), 3100u);
    for (int i = 0; i < 1024; ++i)
        EXPECT_EQ (out[(size_t) i], first[(size_t) i]);
    for (int i = 1024; i < 3000; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (out[(size_t) (3000 + i)], second[(size_t) i]);
    EXPECT_EQ (ring.framesOffered(), 3100);
}

TEST (TakeRing, DroppedFramesAfterTheLastGapComeOutAfterFinish)
{
    TakeRing ring;
    ring.reset (1, 1024);
    const auto data = ramp (1500);
    const float* in[] = { data.data() };
    ring.push (in, 1500);
    ring.finish();
    std::vector<float> out;
    EXPECT_EQ (popAll (ring, out), 1500);
    EXPECT_EQ (out[1023], data[1023]);
    EXPECT_EQ (out[1499], 0.0f);
}

TEST (TakeRing, FullGapTableDropsWholePushesUntilARecordFits)
{
    // Each round frees one frame and pushes two: one gap record and one more dropped frame.
    TakeRing ring;
    ring.reset (1, 1024);
    const auto data = ramp (1024, 1);
    const float* in[] = { data.data() };
    ring.push (in, 1024);
    std::vector<float> out;
    float one = 0.0f;
    float* ptr[] = { &one };
    const std::vector<float> pair { 5.0f, 5.0f };
    const float* pairIn[] = { pair.data() };
    ring.push (pairIn, 2);
    for (int round = 0; round < 300; ++round)
    {
        ASSERT_EQ (ring.pop (ptr, 1), 1);
        out.push_back (one);
        ring.push (pairIn, 2);
    }
    // 256 records are outstanding: the later rounds were dropped whole.
    EXPECT_EQ (ring.framesDropped(), 2 + 300 * 2 - 256);
    ring.finish();
    const int rest = popAll (ring, out);
    EXPECT_EQ (rest + 300, 1024 + 2 + 300 * 2);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (out[(size_t) i], data[(size_t) i]) << i;
    int fives = 0;
    for (size_t i = 1024; i < out.size(); ++i)
    {
        ASSERT_TRUE (out[i] == 0.0f || out[i] == 5.0f) << i;
        fives += out[i] == 5.0f ? 1 : 0;
    }
    EXPECT_EQ (fives, 256);
}

TEST (TakeRing, ProducerAndConsumerThreadsKeepEveryFrame)
{
    TakeRing ring;
    ring.reset (2, 1 << 16);
    constexpr int blocks = 2000, blockSize = 64;
    std::thread producer ([&]
    {
        std::vector<float> l (blockSize), r (blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                l[(size_t) i] = (float) (b * blockSize + i);
                r[(size_t) i] = -l[(size_t) i];
            }
            const float* in[] = { l.data(), r.data() };
            ring.push (in, blockSize);
            if (b % 64 == 0)
                std::this_thread::yield();
        }
        ring.finish();
    });
    std::vector<float> got;
    std::vector<float> l (8192), r (8192);
    float* out[] = { l.data(), r.data() };
    while ((int) got.size() < blocks * blockSize)
    {
        const int n = ring.pop (out, 8192);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (r[(size_t) i], -l[(size_t) i]);
            got.push_back (l[(size_t) i]);
        }
    }
    producer.join();
    // Whatever did not fit came out as silence in its place: the take keeps length and alignment.
    EXPECT_EQ (got.size(), (size_t) blocks * blockSize);
    int64_t silent = 0;
    for (size_t i = 1; i < got.size(); ++i)
    {
        if (got[i] == 0.0f)
            ++silent;
        else
            ASSERT_EQ (got[i], (float) i);
    }
    EXPECT_EQ (silent, ring.framesDropped());
}

TEST (TakeWriter, PcmAndFloatEncodingHeaderAndCommitInterval)
{
    const auto folder = test::scratchFolder ("takes");
    const auto pcmPath = folder.getChildFile ("pcm.wav").getFullPathName().toStdString();
    TakeWriter writer;
    ASSERT_TRUE (writer.open (pcmPath, 44100.0, 1, false, 1.0));
    const float samples[] = { 1.5f, -1.5f, std::nanf (""), 0.5f };
    const float* in[] = { samples };
    ASSERT_TRUE (writer.write (in, 4));
    ASSERT_TRUE (writer.close());
    juce::MemoryBlock bytes;
    juce::File (pcmPath).loadFileAsData (bytes);
    ASSERT_EQ (bytes.getSize(), 44u + 12u);
    auto* p = static_cast<const uint8_t*> (bytes.getData()) + 44;
    const uint8_t expected[] = { 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80, 0, 0, 0, 0x00, 0x00, 0x40 };
    EXPECT_EQ (std::memcmp (p, expected, 12), 0);

    const auto emptyPath = folder.getChildFile ("empty.wav").getFullPathName().toStdString();
    ASSERT_TRUE (writer.open (emptyPath, 44100.0, 2, true, 1.0));
    EXPECT_EQ (writer.commitInterval(), 44100);
    ASSERT_TRUE (writer.close());
    EXPECT_EQ (juce::File (emptyPath).getSize(), 44);
    bytes.reset();
    juce::File (emptyPath).loadFileAsData (bytes);
    EXPECT_EQ (static_cast<const uint8_t*> (bytes.getData())[4], 36);
    ASSERT_TRUE (writer.open (emptyPath, 8000.0, 2, true, 0.1));
    EXPECT_EQ (writer.commitInterval(), 1024);
    writer.close();

    EXPECT_FALSE (writer.open (folder.getChildFile ("no/such/dir/x.wav").getFullPathName().toStdString(), 44100.0, 1, true, 1.0));
    EXPECT_EQ (writer.error(), "could not create the file");

    std::vector<std::vector<float>> back;
    double rate = 0;
    ASSERT_TRUE (takes::readWav (pcmPath, back, &rate));
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (back[0].size(), 4u);
    EXPECT_FLOAT_EQ (back[0][0], 1.0f);
    EXPECT_FLOAT_EQ (back[0][3], (float) (4194304.0 / 8388607.0));
}

TEST (TakeWriter, TakeSurvivesAnAbruptStopUpToTheLastCommit)
{
    const auto folder = test::scratchFolder ("crash");
    const auto wav = folder.getChildFile ("Vocals_Take1.wav").getFullPathName().toStdString();
    const auto journalPath = wav + ".kelvrec";
    constexpr int blockSize = 512, blocks = 250;
    constexpr double rate = 48000.0;

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        takes::Journal j;
        j.wav = wav;
        j.firstTick = 7680;
        j.ticksPerSample = 0.02;
        j.sampleRate = rate;
        j.insert = 2;
        if (std::FILE* f = std::fopen (journalPath.c_str(), "wb"))
        {
            const auto text = takes::formatJournal (j);
            std::fwrite (text.data(), 1, text.size(), f);
            std::fclose (f);
        }
        auto* writer = new TakeWriter(); // abandoned: never closed
        writer->open (wav, rate, 2, false, 1.0);
        std::vector<float> l (blockSize), r (blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                l[(size_t) i] = (float) std::sin ((b * blockSize + i) * 0.01);
                r[(size_t) i] = 0.5f * l[(size_t) i];
            }
            const float* in[] = { l.data(), r.data() };
            writer->write (in, blockSize);
        }
        _exit (0); // no flush, no close: like a crash
    }
    int status = 0;
    waitpid (child, &status, 0);

    juce::String text = juce::File (journalPath).loadFileAsString();
    takes::Journal journal;
    ASSERT_TRUE (takes::parseJournal (text.toStdString(), journal));
    EXPECT_EQ (journal.wav, wav);

    int64_t frames = 0;
    bool changed = false;
    ASSERT_TRUE (takes::repairWav (journal.wav, &frames, &changed));
    EXPECT_TRUE (changed);
    const int64_t committed = 2 * 48128; // the commits after 94 and 188 blocks
    EXPECT_GE (frames, committed);
    EXPECT_LE (frames, (int64_t) blocks * blockSize);

    std::vector<std::vector<float>> back;
    ASSERT_TRUE (takes::readWav (journal.wav, back, nullptr));
    ASSERT_EQ ((int64_t) back[0].size(), frames);
    for (int64_t i = 0; i < frames; ++i)
    {
        const auto expected = (float) std::sin ((double) i * 0.01);
        ASSERT_NEAR (back[0][(size_t) i], expected, 2e-7 + 1.0 / 8388607.0);
        ASSERT_NEAR (back[1][(size_t) i], 0.5f * expected, 2e-7 + 1.0 / 8388607.0);
    }
    bool again = true;
    ASSERT_TRUE (takes::repairWav (journal.wav, &frames, &again));
    EXPECT_FALSE (again);
}

TEST (TakeWriter, RepairIgnoresAPartialFrameAndReadersSurviveRandomBytes)
{
    const auto folder = test::scratchFolder ("repair");
    const auto path = folder.getChildFile ("cut.wav").getFullPathName().toStdString();
    {
        TakeWriter writer;
        writer.open (path, 48000.0, 2, false, 1.0);
        const auto l = ramp (100);
        const float* in[] = { l.data(), l.data() };
        writer.write (in, 100);
        writer.close();
    }
    juce::MemoryBlock bytes;
    juce::File (path).loadFileAsData (bytes);
    juce::File (path).replaceWithData (bytes.getData(), bytes.getSize() - 4); // inside frame 99
    int64_t frames = 0;
    ASSERT_TRUE (takes::repairWav (path, &frames, nullptr));
    EXPECT_EQ (frames, 99);

    std::mt19937 rng (5);
    const auto fuzz = folder.getChildFile ("fuzz.wav").getFullPathName().toStdString();
    for (int round = 0; round < 200; ++round)
    {
        std::vector<uint8_t> b (bytes.begin() == nullptr ? 0 : rng() % (bytes.getSize() + 1));
        std::memcpy (b.data(), bytes.getData(), b.size());
        for (int k = 0; k < 3 && ! b.empty(); ++k)
            b[rng() % b.size()] = (uint8_t) rng();
        juce::File (fuzz).replaceWithData (b.data(), b.size());
        std::vector<std::vector<float>> out;
        takes::readWav (fuzz, out, nullptr);
        takes::repairWav (fuzz, nullptr, nullptr);
    }
}

TEST (TakeJournal, FormatsAndParses)
{
    takes::Journal j;
    j.wav = "D:\\Takes\\a.wav";
    j.firstTick = 7680;
    j.ticksPerSample = 0.02;
    j.sampleRate = 48000;
    j.latency = 256;
    j.insert = 2;
    const auto text = takes::formatJournal (j);
    EXPECT_EQ (text, "kelvrec=1\nwav=D:\\Takes\\a.wav\nfirstTick=7680\nticksPerSample=0.02\nsampleRate=48000\n"
                     "latency=256\ninsert=2\nplaylistTrack=-1\nproject=\n");
    auto crlf = juce::String (text).replace ("\n", "\r\n").toStdString();
    for (auto& t : { text, crlf })
    {
        takes::Journal back;
        ASSERT_TRUE (takes::parseJournal (t, back));
        EXPECT_EQ (back.wav, j.wav);
        EXPECT_EQ (back.firstTick, 7680);
        EXPECT_EQ (back.ticksPerSample, 0.02);
        EXPECT_EQ (back.latency, 256);
        EXPECT_EQ (back.playlistTrack, -1);
    }
    struct Case
    {
        const char* text;
        bool ok;
    };
    for (auto c : { Case { "kelvrec=2\nwav=a\nticksPerSample=1\n", true }, Case { "wav=a\nticksPerSample=1\n", false },
                    Case { "kelvrec=1\nwav=a\nticksPerSample=0\n", false }, Case { "kelvrec=1\nwav=a\n", false },
                    Case { "kelvrec=1\nwav=a\nticksPerSample=1\nlatency=abc\n", false },
                    Case { "kelvrec=1\nwav=a\nticksPerSample=inf\n", false }, Case { "kelvrec=1\nwav=a\nticksPerSample=1\nfirstTick=nan\n", false },
                    Case { "\n\nother=5\nticksPerSample=1\nwav\nwav=x=y\nkelvrec=1\n", true } })
    {
        takes::Journal out;
        EXPECT_EQ (takes::parseJournal (c.text, out), c.ok) << c.text;
    }
    takes::Journal out;
    takes::parseJournal ("kelvrec=1\nwav=x=y\nticksPerSample=1\nlatency=12abc\n", out);
    EXPECT_EQ (out.latency, 12);
    EXPECT_EQ (out.wav, "x=y");
}

TEST (TakeJournal, RandomAndTruncatedTextNeverBreaksTheParser)
{
    takes::Journal j;
    j.wav = "/takes/a.wav";
    j.firstTick = 7680;
    j.ticksPerSample = 0.02;
    j.sampleRate = 48000;
    const auto text = takes::formatJournal (j);
    std::mt19937 rng (17);
    for (size_t cut = 0; cut <= text.size(); ++cut)
    {
        takes::Journal out;
        takes::parseJournal (text.substr (0, cut), out);
    }
    const char alphabet[] = "kelvrec=wavfirstTickticksPerSample0123456789.-e+\n\r \x01\xff";
    for (int round = 0; round < 2000; ++round)
    {
        std::string t = text;
        for (int k = 0; k < 4; ++k)
            t[(size_t) rng() % t.size()] = alphabet[rng() % (sizeof (alphabet) - 1)];
        takes::Journal out;
        if (takes::parseJournal (t, out))
        {
            EXPECT_GT (out.ticksPerSample, 0.0);
            EXPECT_TRUE (std::isfinite (out.ticksPerSample) && std::isfinite (out.firstTick));
        }
    }
}
