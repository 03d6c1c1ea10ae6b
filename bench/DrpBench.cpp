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
} // namespace
