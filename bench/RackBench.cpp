// Offline render of a dense song through the rack renderer: 64 channels with notes, 32 inserts
// with three effects each and sends, with one render thread and with all cores.
#include "engine/platform/ProcessorCount.h"
#include "engine/rack/RackRenderer.h"
#include "engine/rack/RackState.h"
#include "engine/rack/WorkerPool.h"

#include "fx/EffectFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

kelv::Song denseBenchSong()
{
    kelv::Song song;
    song.mixer.resize (33);
    for (int c = 0; c < 64; ++c)
    {
        kelv::ChannelDef ch;
        ch.instrument = 4; // built-in synth
        ch.mixer = 1 + c % 32;
        song.channels.push_back (ch);
    }
    const std::uint8_t kinds[3] = { 1, 0, 2 }; // compressor, equaliser, delay
    for (int i = 1; i <= 32; ++i)
    {
        for (auto kind : kinds)
            song.mixer[(size_t) i].effects.push_back (kelv::initEffectSlot ((kelv::EffectKind) kind));
        if (i % 4 == 0 && i < 32)
            song.mixer[(size_t) i].sends.push_back ({ i + 1, 0.3f });
    }
    return song;
}

void renderDense (benchmark::State& state, int threads)
{
    const auto rack = kelv::buildRack (denseBenchSong(), nullptr, benchRate, {});
    kelv::WorkerPool pool (threads);
    pool.setIdleSpinNanoseconds (kelv::WorkerPool::offlineIdleSpinNs);
    kelv::RackRenderer renderer;
    renderer.pool = &pool;
    renderer.prepare (benchRate, benchBlock);
    kelv::LiveEventRing live;
    std::vector<float> left (benchBlock), right (benchBlock);
    int key = 0;
    double position = 0.0;
    for (auto _ : state)
    {
        for (int c = 0; c < 64; c += 8)
        {
            kelv::RenderEvent e;
            e.kind = (key & 1) ? 1 : 0;
            e.channel = (c + key) % 64;
            e.key = 48 + (key * 7) % 24;
            e.velocity = 0.7f;
            live.push (e);
        }
        ++key;
        renderer.renderBlock (rack.get(), true, position, benchBlock, left.data(), right.data(), &live, nullptr, nullptr);
        position += benchBlock * 130.0 * 960.0 / (60.0 * benchRate);
        benchmark::DoNotOptimize (left.data());
    }
    const double audioSeconds = (double) state.iterations() * benchBlock / benchRate;
    state.counters["xRealtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}
} // namespace

static void RackDenseOneWorker (benchmark::State& state) { renderDense (state, 0); }
static void RackDenseAllCores (benchmark::State& state)
{
    renderDense (state, kelv::offlineRenderWorkerCount (nullptr, kelv::allowedProcessorCount()));
}
BENCHMARK (RackDenseOneWorker)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (RackDenseAllCores)->Unit (benchmark::kMillisecond)->UseRealTime();

namespace
{
/** A fixed amount of arithmetic, the same on every thread, so that jobs have a length without a clock. */
void busyWork (int units) noexcept
{
    volatile double x = 0.0;
    for (int i = 0; i < units * 1000; ++i)
        x = x + (double) i * 0.5;
}

struct HandOver
{
    int units;
};
} // namespace

/** The hand-over cost per block: every thread (range(0) workers and the caller) takes one job of
    range(1) thousand steps, then the caller does a tenth of that alone, as between render blocks. */
static void PoolBlockHandOver (benchmark::State& state)
{
    kelv::WorkerPool pool ((int) state.range (0));
    pool.setIdleSpinNanoseconds (kelv::WorkerPool::offlineIdleSpinNs);
    HandOver work { (int) state.range (1) };
    for (auto _ : state)
    {
        pool.run ((int) state.range (0) + 1, &work, [] (void* d, int) { busyWork (static_cast<HandOver*> (d)->units); });
        busyWork (std::max (1, work.units / 10));
    }
    state.counters["wakeups_per_block"] = benchmark::Counter ((double) pool.getWakeups() / (double) state.iterations());
}
BENCHMARK (PoolBlockHandOver)->ArgsProduct ({ { 3, 15 }, { 10, 100 } })->UseRealTime();
