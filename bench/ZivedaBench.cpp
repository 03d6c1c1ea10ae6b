// FM engine tables and filters: the cost of building a band-limited copy of an operator table
// (done on the audio thread at a voice's first use of a pitch range) and of one filter unit per sample.
#include "instruments/ziveda/ZivedaFilters.h"
#include "instruments/ziveda/ZivedaOperatorWaveform.h"
#include "instruments/ziveda/ZivedaWaveCache.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
kelv::ziveda::Patch sawPatch()
{
    kelv::ziveda::Patch patch;
    std::vector<uint8_t> block (kelv::ziveda::OperatorShape::blockSize, 0);
    const float level = 1.0f;
    const int32_t shape = 256, bandLimit = 128;
    std::memcpy (block.data() + 12, &level, 4);
    std::memcpy (block.data() + 2060, &shape, 4);
    std::memcpy (block.data() + 2076, &bandLimit, 4);
    block[2087] = 1;
    patch.state.sections[0].shapeBlock = block;
    kelv::ziveda::buildOperatorWaveform (patch, 0);
    return patch;
}

/** One table built per iteration: every lookup asks for a new harmonic range. */
void BM_ZivedaBandLimitedTableBuild (benchmark::State& state)
{
    const auto patch = sawPatch();
    const bool highQuality = state.range (0) != 0;
    kelv::ziveda::WaveCache cache;
    cache.prepare();
    int step = 0;
    for (auto _ : state)
    {
        int length = 0, entry = -1;
        const double frequency = 60.0 + (step++ % 500) * 7.0;
        benchmark::DoNotOptimize (cache.bandLimitedTable (patch, 0, (float) (frequency / 48000.0), 48000.0, highQuality, length, entry));
        cache.release (entry);
    }
}
BENCHMARK (BM_ZivedaBandLimitedTableBuild)->Arg (0)->Arg (1)->ArgName ("highQuality");

void BM_ZivedaOperatorWaveform (benchmark::State& state)
{
    auto patch = sawPatch();
    for (auto _ : state)
    {
        kelv::ziveda::buildOperatorWaveform (patch, 0);
        benchmark::DoNotOptimize (patch.opWaveforms[0].data());
    }
}
BENCHMARK (BM_ZivedaOperatorWaveform)->Unit (benchmark::kMillisecond);

/** One unit of the given type and order over 256-sample segments; items are samples. */
void BM_ZivedaFilterUnit (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const int order = (int) state.range (1);
    kelv::ziveda::Section section;
    section.filterBlock.assign (48, 0);
    std::memcpy (section.filterBlock.data() + 44, &type, 4);
    section.values[0] = order;
    section.values[4] = 100;
    const auto setup = kelv::ziveda::makeFilterSetup (section, 48000.0);
    kelv::ziveda::FilterState unit;
    std::vector<float> buffer (256);
    int segment = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = (float) std::sin (0.05 * (double) i);
        kelv::ziveda::setFilterParameters (unit, setup, 0.4 + 0.01 * (segment++ % 8), 0.5, 0.5, 0.5, 0.5);
        kelv::ziveda::processFilterStages (unit, setup, buffer.data(), (int) buffer.size());
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) buffer.size());
}
BENCHMARK (BM_ZivedaFilterUnit)
    ->Args ({ 0, 1 })
    ->Args ({ 1, 1 })
    ->Args ({ 3, 1 })
    ->Args ({ 3, 5 })
    ->Args ({ 9, 2 })
    ->Args ({ 11, 1 })
    ->Args ({ 11, 3 })
    ->Args ({ 12, 5 })
    ->ArgNames ({ "type", "order" });
} // namespace
