#include "io/drp/DrpImport.h"
#include "tests/support/DrpFixture.h"

#include <benchmark/benchmark.h>

namespace
{
/** 300 channels (samples and wrapped plugins) and 127 inserts with four slots each. */
const kelv::test::DrpBytes& largeProject()
{
    static const auto bytes = []
    {
        using namespace kelv::test;
        DrpFile f;
        const auto wrapper = drWrapperState ({ .name = "Synth", .format = 2, .state = DrpBytes (4096, 7) });
        for (int c = 0; c < 300; ++c)
        {
            DrpChannel ch { .number = c, .type = c % 2 == 0 ? 0 : 2, .name = "Channel " + std::to_string (c) };
            if (c % 2 == 0)
                ch.samplePath = "C:\\Samples\\s" + std::to_string (c) + ".wav";
            else
                ch.pluginName = "Rurodi Wrapper", ch.pluginState = wrapper;
            ch.insert = c % 126;
            f.channels.push_back (ch);
        }
        for (int i = 0; i < 127; ++i)
        {
            DrpInsert insert { .index = i, .name = "Insert " + std::to_string (i) };
            for (int s = 0; s < 4; ++s)
                insert.slots.push_back ({ .index = s, .pluginName = s == 0 ? "Rurodi Wrapper" : "Rurodi Balance",
                                          .state = s == 0 ? wrapper : DrpBytes (64, 0) });
            f.inserts.push_back (insert);
        }
        return drpBytes (f);
    }();
    return bytes;
}

/** One event for each of 60,000 channel numbers: the worst case of channel lookups. */
const kelv::test::DrpBytes& channelFlood()
{
    static const auto bytes = []
    {
        kelv::test::DrpEvents e;
        for (int c = 0; c < 60000; ++c)
            e.word (64, (std::uint16_t) c).byteEvent (21, 0);
        return e.bytes();
    }();
    return bytes;
}

/** 300 channels with their parameter blocks, 100 patterns of 1,000 notes each (100,000 notes),
    a playlist of the given number of items on 50 tracks and 127 inserts with routing. */
kelv::test::DrpBytes noteHeavyBytes (std::uint32_t itemCount)
{
    using namespace kelv::test;
    DrpEvents e;
    e.version ("24.2.99");
    e.word (66, 130).dword (156, 128000);
    for (int c = 0; c < 300; ++c)
    {
        e.word (64, (std::uint16_t) c).byteEvent (21, 0).text (203, "Channel " + std::to_string (c)).word (104, (std::uint16_t) (c % 126));
        e.data (215, DrpBytes (152, 1)).data (219, DrpBytes (24, 2)).data (221, DrpBytes (9, 0)).data (209, DrpBytes (20, 3));
        for (int env = 0; env < 5; ++env)
            e.data (218, DrpBytes (68, 4));
    }
    for (int p = 1; p <= 100; ++p)
    {
        e.word (65, (std::uint16_t) p).text (193, "Pattern " + std::to_string (p));
        DrpBytes notes;
        for (std::uint32_t n = 0; n < 1000; ++n)
        {
            const std::uint32_t position = (n * 7919u) % 38400u; // out of order, as after editing
            putLe (notes, position, 4);
            putLe (notes, 0x4000, 2);
            putLe (notes, n % 300, 2);
            putLe (notes, 24, 4);
            putLe (notes, 36 + n % 48, 2);
            putLe (notes, 0, 2);
            for (std::uint8_t b : { 120, 0, 64, 0, 64, 100, 128, 128 })
                notes.push_back (b);
        }
        e.data (224, notes);
    }
    e.word (99, 0);
    DrpBytes items;
    for (std::uint32_t i = 0; i < itemCount; ++i)
    {
        DrpBytes item (80, 0);
        const auto position = i * 96u;
        for (int b = 0; b < 4; ++b)
            item[(size_t) b] = (std::uint8_t) (position >> (8 * b));
        item[8] = 96; // one beat long
        item[12] = (std::uint8_t) (499 - i % 50);
        item[13] = 1; // stored track 499 - k, read back as track k
        item[6] = (std::uint8_t) (i % 100 + 1);
        item[7] = 0x50; // 20480 + pattern number
        items.insert (items.end(), item.begin(), item.end());
    }
    e.data (233, items);
    for (int i = 0; i < 127; ++i)
    {
        e.text (204, "Insert " + std::to_string (i)).data (236, DrpBytes (8, 0));
        e.text (201, "Rurodi Balance").data (212, DrpBytes (18, 0)).data (213, DrpBytes (64, 0)).word (98, 0);
        e.data (235, DrpBytes (127, 0));
    }
    return e.bytes();
}

const kelv::test::DrpBytes& noteHeavyProject()
{
    static const auto bytes = noteHeavyBytes (2000);
    return bytes;
}

void BM_DrpReadNoteHeavyProject (benchmark::State& state)
{
    const auto& bytes = noteHeavyProject();
    for (auto _ : state)
        benchmark::DoNotOptimize (drp::readProject (bytes, 0));
    state.SetBytesProcessed ((std::int64_t) (state.iterations() * bytes.size()));
}
BENCHMARK (BM_DrpReadNoteHeavyProject)->Unit (benchmark::kMillisecond);

void BM_DrpReadLargeProject (benchmark::State& state)
{
    const auto& bytes = largeProject();
    for (auto _ : state)
        benchmark::DoNotOptimize (drp::readProject (bytes, 0));
    state.SetBytesProcessed ((std::int64_t) (state.iterations() * bytes.size()));
}
BENCHMARK (BM_DrpReadLargeProject);

void BM_DrpReadChannelFlood (benchmark::State& state)
{
    const auto& bytes = channelFlood();
    for (auto _ : state)
        benchmark::DoNotOptimize (drp::readProject (bytes, 0));
}
BENCHMARK (BM_DrpReadChannelFlood);

void BM_DrpImportLargeProject (benchmark::State& state)
{
    const auto project = drp::readProject (largeProject(), 0);
    kelv::DrpImportOptions options;
    options.fileExists = [] (const std::string&) { return true; };
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::importDrp (project, options));
}
BENCHMARK (BM_DrpImportLargeProject);
/** The whole conversion of a project with 300 channels, 100,000 notes and 5,000 playlist clips. */
void BM_DrpImportTimelineProject (benchmark::State& state)
{
    const auto project = drp::readProject (noteHeavyBytes (5000), 0);
    kelv::DrpImportOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::importDrp (project, options));
}
BENCHMARK (BM_DrpImportTimelineProject)->Unit (benchmark::kMillisecond);
} // namespace
