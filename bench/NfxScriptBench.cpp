// Script note effects: notes per second through a script that copies each note (offline, every
// block waits for its answer), and the audio thread's cost per real-time block with a script
// channel present, blocks paced as a device paces them (the bounded wait for the Python thread
// included).
#include "instruments/NoteEffectProcessor.h"
#include "script/NoteFxMode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace kelv::nfx;

std::unique_ptr<Processor> scriptChannel (const std::string& source)
{
    auto text = defaultScriptPreset();
    setScriptSource (text, source);
    return createProcessor ({ scriptKind, 0, encodeScriptPayload (text), 0 });
}

std::vector<VoiceEvent> chord (std::uint8_t type)
{
    std::vector<VoiceEvent> events (16);
    for (int i = 0; i < 16; ++i)
    {
        auto& e = events[(size_t) i];
        e.type = type;
        e.key = 48 + i * 2;
        e.voiceId = e.key;
        e.offset = i * 8;
    }
    return events;
}

void BM_NfxScriptNotesThroughACopyScript (benchmark::State& state)
{
    setRealtimeMode (false);
    auto processor = scriptChannel ("import redaz as nfx\n"
                                    "held = {}\n"
                                    "def onTriggerVoice(v):\n"
                                    "    c = nfx.Voice(v)\n    c.note = v.note + 12\n    c.trigger()\n    held[v] = c\n"
                                    "def onReleaseVoice(v):\n"
                                    "    held.pop(v).release()\n");
    const auto starts = chord (typeStart), releases = chord (typeRelease);
    auto out = std::make_unique<EventBuffer>();
    const ProcessContext context { 48000.0, 120.0, 0.0, true };
    for (auto _ : state)
    {
        out->count = 0;
        processor->process (starts.data(), 16, 256, context, *out);
        processor->process (releases.data(), 16, 256, context, *out);
        benchmark::DoNotOptimize (out->count);
    }
    state.SetItemsProcessed (state.iterations() * 32); // note starts and releases
    setRealtimeMode (true);
}
BENCHMARK (BM_NfxScriptNotesThroughACopyScript)->UseRealTime();

void BM_NfxScriptAudioBlockCost (benchmark::State& state)
{
    setRealtimeMode (true);
    auto processor = scriptChannel (state.range (0) == 0 ? "import redaz as nfx\n"
                                                         : "import redaz as nfx\n"
                                                           "n = [0]\n"
                                                           "def onTick():\n    n[0] += 1\n");
    auto out = std::make_unique<EventBuffer>();
    double ticks = 0.0;
    for (auto _ : state)
    {
        // Blocks come at the device's pace, not back to back: the Python thread answers the last
        // one meanwhile, so each block pays its own bounded wait.
        state.PauseTiming();
        std::this_thread::sleep_for (std::chrono::microseconds (1000));
        state.ResumeTiming();
        out->count = 0;
        processor->process (nullptr, 0, 256, { 48000.0, 120.0, ticks, true }, *out);
        ticks += 256 * 0.04;
        benchmark::DoNotOptimize (out->count);
    }
    state.SetLabel (state.range (0) == 0 ? "no callbacks" : "onTick every 250 samples");
    state.SetItemsProcessed (state.iterations()); // blocks
}
BENCHMARK (BM_NfxScriptAudioBlockCost)->Arg (0)->Arg (1)->Iterations (2000)->UseRealTime();
} // namespace
