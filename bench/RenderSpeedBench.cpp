// Offline render speed of dense songs (chords every beat on every channel, an equaliser, a
// compressor and a reverb on each channel's insert) with one render thread and with every
// allowed processor, and the cost of building racks of many basic-synth channels.
#include "engine/AudioEngine.h"
#include "engine/rack/RackState.h"
#include "tests/support/DenseChordSong.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace kelv;

namespace
{
constexpr double renderSeconds = 8.0;

/** Renders the song offline with workers = "0" (one thread) or unset (every allowed processor). */
void renderDense (benchmark::State& state, int instrument, bool allCores)
{
    const char* saved = std::getenv ("KELV_WORKERS");
    const std::string savedValue = saved != nullptr ? saved : "";
    if (allCores)
        unsetenv ("KELV_WORKERS");
    else
        setenv ("KELV_WORKERS", "0", 1);
    {
        AudioEngine engine (false);
        engine.setSong (kelv::testing::denseChordSong ((int) state.range (0), [instrument] (int) { return instrument; }));
        AudioEngine::RenderOptions o;
        o.seconds = renderSeconds;
        o.sampleRate = 48000.0;
        o.warmUp = false;
        o.tailSeconds = 0.0;
        for (auto _ : state)
        {
            engine.setPosition (0.0);
            engine.getTransport().position.store (0.0);
            benchmark::DoNotOptimize (engine.renderOffline (o));
        }
        state.counters["realtime_x"] = benchmark::Counter (renderSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
        state.counters["processors"] = allowedProcessorCount();
        // Other work on the machine takes cores from the render: the figure means little without it.
        double load[1] {};
        if (getloadavg (load, 1) == 1)
            state.counters["load_average"] = load[0];
    }
    if (saved != nullptr)
        setenv ("KELV_WORKERS", savedValue.c_str(), 1);
    else
        unsetenv ("KELV_WORKERS");
}
} // namespace

static void RenderDenseThreeOscOneThread (benchmark::State& state) { renderDense (state, 26, false); }
static void RenderDenseThreeOscAllCores (benchmark::State& state) { renderDense (state, 26, true); }
static void RenderDenseSynthOneThread (benchmark::State& state) { renderDense (state, 4, false); }
static void RenderDenseSynthAllCores (benchmark::State& state) { renderDense (state, 4, true); }
BENCHMARK (RenderDenseThreeOscOneThread)->Arg (4)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (RenderDenseThreeOscAllCores)->Arg (4)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (RenderDenseSynthOneThread)->Arg (4)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (RenderDenseSynthAllCores)->Arg (4)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

/** Builds a rack of n basic-synth channels from scratch; with range(1) set, every oscillator
    plays one spectrum whose harmonics decay (the same on every channel). */
static void RackBuildSynthChannels (benchmark::State& state)
{
    Song s;
    s.mixer = makeMixerInserts (1);
    for (int c = 0; c < (int) state.range (0); ++c)
    {
        ChannelDef ch;
        ch.instrument = 4;
        if (state.range (1) != 0)
        {
            auto& synth = ch.synthSettings;
            for (auto& o : synth.osc)
                o.wave = 5;
            for (size_t h = 0; h < synth.spectrum.size(); ++h)
            {
                synth.spectrum[h] = 1.0f / (float) (h + 1);
                synth.spectrumDecay[h] = 0.5f + 0.01f * (float) h;
            }
        }
        s.channels.push_back (ch);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (buildRack (s, nullptr, 48000.0, {}));
}
BENCHMARK (RackBuildSynthChannels)->ArgsProduct ({ { 10, 100, 1000 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

/** The same through the engine: the song is published, its rack built and taken over. */
static void EngineSetSongSynthChannels (benchmark::State& state)
{
    AudioEngine engine (false);
    for (auto _ : state)
    {
        Song s;
        s.mixer = makeMixerInserts (1);
        for (int c = 0; c < (int) state.range (0); ++c)
        {
            ChannelDef ch;
            ch.instrument = 4;
            s.channels.push_back (ch);
        }
        engine.setSong (std::move (s));
    }
}
BENCHMARK (EngineSetSongSynthChannels)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
