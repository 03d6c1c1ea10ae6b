// The audio thread's side of a Script channel: hands each block to the Python thread through the
// frame ring and collects the answers. Runs on the audio thread: no locks, no allocation, and a
// wait for the script that is bounded while rendering in real time.
#include "script/NoteFxMode.h"
#include "script/nfx/ScriptRuntime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace kelv::nfx::script
{
namespace
{
void collect (BlockFrame& f, EventBuffer& out, bool late) noexcept
{
    const int n = std::clamp (f.outputCount, 0, BlockFrame::outputCapacity);
    for (int i = 0; i < n; ++i)
    {
        auto e = f.output[(size_t) i];
        if (late)
            e.offset = 0; // the block it belonged to is gone
        out.add (e);
    }
    f.state.store (BlockFrame::free, std::memory_order_release);
}

/** How long a real-time block waits for the script: 30% of the block, within 0.2 .. 2 ms. */
std::chrono::nanoseconds waitLimit (int blockSamples, double sampleRate) noexcept
{
    const double x = 0.3 * blockSamples / std::max (sampleRate, 1.0);
    const double seconds = x < 0.0002 ? 0.0002 : std::min (x, 0.002);
    return std::chrono::nanoseconds ((long long) (seconds * 1.0e9));
}
} // namespace

void Runtime::process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept
{
    if (events == nullptr)
        count = 0;
    while (collected != written && frame (collected).state.load (std::memory_order_acquire) == BlockFrame::answered)
    {
        collect (frame (collected), out, true);
        ++collected;
    }

    if (collected == written && idle.load (std::memory_order_relaxed) != 0)
    {
        deferredCount = 0;
        return;
    }

    auto& f = frame (written);
    if (f.state.load (std::memory_order_acquire) != BlockFrame::free)
    {
        // Eight blocks are waiting for the script: keep the notes for a later frame.
        for (int i = 0; i < count; ++i)
            if (events[i].type != typeChange && deferredCount < deferCapacity)
            {
                auto e = events[i];
                e.offset = 0;
                deferred[(size_t) deferredCount++] = e;
            }
        return;
    }

    f.blockSamples = blockSamples;
    f.sampleRate = context.sampleRate;
    f.tempo = context.tempo;
    f.ticks = context.ticks;
    f.playing = context.playing && ! isRenderTail() ? 1 : 0;
    f.reset = resetRequested.exchange (0);
    f.inputCount = 0;
    for (int i = 0; i < deferredCount && f.inputCount < BlockFrame::inputCapacity; ++i)
        f.input[(size_t) f.inputCount++] = deferred[(size_t) i];
    deferredCount = 0;
    for (int i = 0; i < count && f.inputCount < BlockFrame::inputCapacity; ++i)
        f.input[(size_t) f.inputCount++] = events[i];
    f.outputCount = 0;
    f.state.store (BlockFrame::submitted, std::memory_order_release);
    ++written;
    python::post();

    if (written - 1 != collected)
        return; // earlier frames are still in flight: their answers come first, in a later block

    const bool realtime = isRealtimeMode();
    const auto limit = waitLimit (blockSamples, context.sampleRate);
    const auto started = std::chrono::steady_clock::now();
    for (int checks = 0;; ++checks)
    {
        if (f.state.load (std::memory_order_acquire) == BlockFrame::answered)
        {
            collect (f, out, false);
            ++collected;
            return;
        }
        if (checks >= 64)
        {
            if (realtime && std::chrono::steady_clock::now() - started > limit)
                return; // the answer is collected by a later block
            std::this_thread::yield();
        }
    }
}

void Runtime::setParameter (int index, float value) noexcept
{
    const Info* info = audioInfo.load();
    if (index < 0 || index >= maxControls || info == nullptr || index >= (int) info->controls.size())
        return;
    const auto& c = info->controls[(size_t) index];
    if (c.kind == ControlKind::text)
        return;
    controlValues[(size_t) index].store (fromNormalized (c, std::isfinite (value) ? std::clamp ((double) value, 0.0, 1.0) : 0.0));
}

ScriptProcessor::ScriptProcessor() : runtime (std::make_shared<Runtime>()) {}

void ScriptProcessor::releaseAll (EventBuffer&) noexcept
{
    runtime->resetRequested.store (1);
}

void ScriptProcessor::process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept
{
    runtime->process (events, count, blockSamples, context, out);
}

bool ScriptProcessor::hasActiveVoices() const noexcept
{
    return runtime->keepAlive.load() != 0 || runtime->voiceCount.load() > 0;
}

float ScriptProcessor::readout (int index) noexcept
{
    return index >= 0 && index < Runtime::maxOutputs ? runtime->outputValues[(size_t) index].load() : 0.0f;
}
} // namespace kelv::nfx::script
