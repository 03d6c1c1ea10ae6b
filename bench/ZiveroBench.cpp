// Zivero cost per voice per output sample at 48 kHz: the classic model at its defaults, and the
// extended model with both oscillators, cross modulation, modulation slots and every effect on.
#include "instruments/drgen/zivero/ZiveroInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/ZiveroFixtures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void BM_ZiveroVoices (benchmark::State& state)
{
    const bool costliest = state.range (0) != 0;
    const auto& files = kelv::test::ZiveroEngineFiles::get();
    kelv::ChannelDef c;
    c.sample = costliest ? files.oxu : files.zivero;
    c.pluginState = costliest ? kelv::test::ziveroOxuState ({ { 12, 1.0f }, { 27, 1.0f }, { 28, 0.3f }, { 29, 0.2f }, { 41, 0.2f },
                                                              { 69, 0.34f }, { 70, 0.5f }, { 71, 1.0f }, { 100, 1.0f }, { 104, 0.8f },
                                                              { 110, 1.0f }, { 119, 0.5f }, { 121, 1.0f }, { 134, 1.0f }, { 152, 1.0f },
                                                              { 137, 1.0f }, { 144, 1.0f } },
                                                            4, { { 0, 37 }, { 2, 41 }, { 1, 72 }, { 21, 13 } }, true)
                                : kelv::test::ziveroClassicState();
    kelv::ZiveroInstrument inst;
    inst.prepare (48000.0);
    inst.configure (c, 120.0);
    constexpr int blockSize = 512, voices = 8;
    std::vector<float> l (blockSize), r (blockSize);
    for (int k = 0; k < voices; ++k)
        inst.noteOn (48 + 3 * k, 0.8f);
    for (auto _ : state)
    {
        inst.render (l.data(), r.data(), blockSize, 0.7f, 0.7f);
        benchmark::DoNotOptimize (l.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize * voices);
    state.counters["ns/voice/sample"] = benchmark::Counter ((double) state.iterations() * blockSize * voices,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ZiveroVoices)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace

namespace
{
/** Building an engine on the configuring thread: construction, preset and preparation. */
void BM_ZiveroEngineBuild (benchmark::State& state)
{
    const bool oxu = state.range (0) != 0;
    const auto& files = kelv::test::ZiveroEngineFiles::get();
    const auto preset = kelv::readZiveroState (oxu ? kelv::test::ziveroOxuState() : kelv::test::ziveroClassicState());
    const auto tables = oxu ? files.oxuTables : files.ziveroTables;
    for (auto _ : state)
    {
        kelv::ZiveroEngine engine;
        kelv::applyZiveroPreset (engine, preset, tables, 48000.0);
        benchmark::DoNotOptimize (&engine);
    }
}
BENCHMARK (BM_ZiveroEngineBuild)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
