// Offline render: runs on the caller's thread, block after block, faster than real time.
#include "engine/AudioEngine.h"
#include "engine/ChannelDeckProcessor.h"
#include "engine/TpdfDither.h"
#include "instruments/RenderState.h"
#include "script/NoteFxMode.h"

#include <cmath>

namespace kelv
{
namespace
{
struct Handshake
{
    juce::WaitableEvent done;
    std::atomic<bool> abandoned { false };
};
} // namespace

WorkerPool* AudioEngine::offlinePool()
{
    const std::lock_guard<std::mutex> lock (offlineWorkerPoolLock);
    if (offlineWorkerPool == nullptr)
    {
        const int count = offlineRenderWorkerCount (std::getenv ("KELV_WORKERS"), allowedProcessorCount());
        if (count < 1)
            return nullptr;
        try
        {
            // Normal priority: a long render must not starve the device callback or the interface.
            offlineWorkerPool = std::make_unique<WorkerPool> (count);
            // Blocks follow each other with little work between them: workers that slept
            // between blocks would cost a wake-up each per block.
            offlineWorkerPool->setIdleSpinNanoseconds (WorkerPool::offlineIdleSpinNs);
        }
        catch (const std::system_error&)
        {
            return nullptr;
        }
    }
    return offlineWorkerPool.get();
}

void AudioEngine::prepareGraphForRender (double rate)
{
    // A rack built at another rate keeps the delay plan of that rate's latencies, and the latency
    // watch may not run before the render starts. Its live objects are prepared for the render's
    // rate first (no device callback runs the graph during a render), so that the rebuilt rack
    // takes them over ready and plans its delays with their latencies at this rate.
    if (shadowRack != nullptr && std::abs (shadowRack->sampleRate - rate) > 0.5)
    {
        rackbridge::prepareLiveObjects (*shadowRack, rate);
        publishSong();
    }
    graph.setPlayConfigDetails (0, 2, rate, 512);
    graph.prepareToPlay (rate, 512);
}

void AudioEngine::renderStoppedBlock()
{
    // The renderer learns of a stop only from a block: without one, the next render would find
    // the transport still running and carry this render's notes, tails and tempo into its start.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    graph.processBlock (buffer, midi);
}

float AudioEngine::renderOffline (const RenderOptions& options)
{
    ++offlineRendersInProgress;
    setHighQualityRendering (options.highQuality);
    setHighQualityEffects (options.highQuality);
    setPluginsRenderMode (true);
    struct Done
    {
        AudioEngine& e;
        ~Done()
        {
            e.stop();
            e.renderStoppedBlock();
            nfx::setRenderTail (false);
            e.setPluginsRenderMode (false);
            setHighQualityRendering (false);
            setHighQualityEffects (false);
            if (e.offlineWorkerPool != nullptr)
                e.offlineWorkerPool->park();
            if (e.rackProcessor != nullptr)
            {
                e.rackProcessor->offlinePool.store (nullptr, std::memory_order_release);
                e.rackProcessor->capturesEnabled.store (true);
                e.rackProcessor->metronomeEnabled.store (true);
            }
            e.graph.releaseResources();
            e.directOutputs->enabled = e.realtime;
            --offlineRendersInProgress;
        }
    } done { *this };

    TpdfDither dither;

    const double rate = options.sampleRate > 0.0 ? options.sampleRate : 44100.0;
    transport.sampleRate.store (rate);

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        prepareGraphForRender (rate);
    }
    else
    {
        auto handshake = std::make_shared<Handshake>();
        juce::MessageManager::callAsync ([this, rate, handshake]
                                         {
                                             if (handshake->abandoned.load())
                                                 return;
                                             prepareGraphForRender (rate);
                                             handshake->done.signal();
                                         });
        if (! handshake->done.wait (10000))
        {
            handshake->abandoned.store (true);
            prepareGraphForRender (rate);
        }
    }

    // An offline render has no device: hardware inserts play their dry signal.
    directOutputs->enabled = false;
    if (rackProcessor != nullptr)
    {
        rackProcessor->capturesEnabled.store (false);
        rackProcessor->metronomeEnabled.store (options.metronome);
        rackProcessor->offlinePool.store (offlinePool(), std::memory_order_release);
    }
    renderStats = {};
    resetToInitialValues();
    int pdc = totalDelayCompensation();
    if (options.warmUp)
        renderStats.warmUpResult = warmUpPlugins (options.warmUpSettings, rate, 512, options.progress, pdc);
    const bool warmUpCancelled = renderStats.warmUpResult.cancelled;

    play();
    // Requests posted by play() apply here at once: the render has no device callback.
    const double seek = transport.pendingSeek.exchange (-1.0);
    if (seek >= 0.0)
        transport.position.store (seek);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::int64_t skip = (std::int64_t) options.skipSamples + (options.trimPdc ? pdc : 0);
    if (skip < 1)
        skip = 0;
    renderStats.pdcTrimSamples = (std::int32_t) skip;

    const std::int64_t songEnd = (std::int64_t) (options.seconds * rate) + skip;
    const std::int64_t total = songEnd + (std::int64_t) (std::max (options.tailSeconds, 0.0) * rate);
    const std::int64_t silenceLimit = (std::int64_t) (rate * 0.5);
    nfx::setRenderTail (false);

    bool cancelled = false;
    float peak = 0.0f;
    std::int64_t silentRun = 0;
    for (std::int64_t w = 0; w < total && ! warmUpCancelled; w += 512)
    {
        const int n = (int) std::min<std::int64_t> (512, total - w);
        if (w >= songEnd)
            nfx::setRenderTail (true);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        const double g0 = juce::Time::getMillisecondCounterHiRes();
        graph.processBlock (buffer, midi);
        renderStats.graphMs += juce::Time::getMillisecondCounterHiRes() - g0;

        if (! options.unclipped)
            for (int c = 0; c < 2; ++c)
            {
                auto* d = buffer.getWritePointer (c);
                for (int i = 0; i < n; ++i)
                    d[i] = std::isnan (d[i]) ? 0.0f : std::clamp (d[i], -1.0f, 1.0f);
            }

        float blockPeak = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c), n);
            blockPeak = std::max ({ blockPeak, std::abs (range.getStart()), std::abs (range.getEnd()) });
        }

        if (options.ditherBits > 0)
            for (int c = 0; c < 2; ++c)
                dither.process (buffer.getWritePointer (c), n, c, options.ditherBits, options.noiseShaping);

        if ((options.writer != nullptr || options.onBlock) && skip < w + n)
        {
            const int start = (int) std::max<std::int64_t> (0, skip - w);
            const double d0 = juce::Time::getMillisecondCounterHiRes();
            if (options.writer != nullptr)
                options.writer->writeFromAudioSampleBuffer (buffer, start, n - start);
            if (options.onBlock)
                options.onBlock (buffer.getReadPointer (0) + start, buffer.getReadPointer (1) + start, n - start);
            renderStats.writeMs += juce::Time::getMillisecondCounterHiRes() - d0;
        }

        transport.position.store (transport.position.load() + transport.ticksPerSample() * n);
        peak = std::max (peak, blockPeak);

        if (songEnd < w + n)
        {
            silentRun = blockPeak >= 3e-5f ? 0 : silentRun + n;
            if (silentRun > silenceLimit)
                break;
        }
        if (options.progress && w % 16384 == 0 && ! options.progress ((double) w / (double) total))
        {
            cancelled = true;
            break;
        }
    }
    return (cancelled || warmUpCancelled) ? -1.0f : peak;
}
} // namespace kelv
