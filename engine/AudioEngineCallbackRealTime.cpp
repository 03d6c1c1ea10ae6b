// The device callback: runs on the device's audio thread. No allocation, no waiting locks, no I/O.
#include "engine/AudioEngine.h"
#include "plugins/PluginHost.h"
#include "instruments/MidiSyncIo.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
void raiseTo (std::atomic<std::uint32_t>& v, std::uint32_t x) noexcept
{
    auto cur = v.load (std::memory_order_relaxed);
    while (cur < x && ! v.compare_exchange_weak (cur, x))
    {
    }
}
} // namespace

void AudioEngine::routeDeviceOutputs (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    const int master = deviceOutputs.masterOutput.load (std::memory_order_relaxed);
    const auto& map = deviceOutputs.outputMap;
    auto target = [&] (int channel) -> float*
    {
        if (channel < 0 || channel > 63)
            return nullptr;
        const int index = map[(size_t) channel];
        return index >= 0 && index < numOutputs ? outputs[index] : nullptr;
    };
    if (numSamples <= 8192 && numOutputs >= 1 && master != -2 && outputs[0] != nullptr)
    {
        float* l = outputs[0];
        float* r = numOutputs >= 2 && outputs[1] != nullptr ? outputs[1] : outputs[0];
        float* copyL = masterScratch.data();
        float* copyR = masterScratch.data() + 8192;
        std::copy (l, l + numSamples, copyL);
        std::copy (r, r + numSamples, copyR);
        std::fill (outputs[0], outputs[0] + numSamples, 0.0f);
        if (numOutputs >= 2 && outputs[1] != nullptr)
            std::fill (outputs[1], outputs[1] + numSamples, 0.0f);
        const int mode = deviceOutputs.masterMode.load (std::memory_order_relaxed);
        if (float* d = target (master))
        {
            for (int i = 0; i < numSamples; ++i)
            {
                switch (mode)
                {
                    case 1: d[i] += (copyL[i] + copyR[i]) * 0.5f; break;
                    case 2: d[i] += copyL[i]; break;
                    case 3: d[i] += copyR[i]; break;
                    default: d[i] += copyL[i]; break;
                }
            }
            if (mode == 0 && master < 63)
                if (float* e = target (master + 1))
                    for (int i = 0; i < numSamples; ++i)
                        e[i] += copyR[i];
        }
    }

    auto& direct = *directOutputs;
    if (direct.writtenMask != 0)
    {
        for (int k = 0; k < 64; ++k)
        {
            if ((direct.writtenMask & (1ull << k)) == 0)
                continue;
            if (float* d = target (k); d != nullptr && numSamples >= 1)
                for (int i = 0; i < std::min (numSamples, DirectOutputBlock::capacity); ++i)
                    d[i] += direct.outputs[k][i];
            std::fill (direct.outputs[k], direct.outputs[k] + DirectOutputBlock::capacity, 0.0f);
        }
        direct.writtenMask = 0;
    }
}

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    realtimeStats.lastStartMs.store (0.0);
    const double rate = device->getCurrentSampleRate();
    const int buffer = device->getCurrentBufferSizeSamples();
    transport.sampleRate.store (rate);
    const int outLatency = device->getOutputLatencyInSamples();
    midiSync->prepare (rate, buffer, outLatency);
    outputDelayMs.store ((outLatency < 1 ? buffer : buffer + outLatency) * 1000.0 / std::max (rate, 1.0));
    setPluginBlockSettings (buffer, rate);

    const auto ins = device->getActiveInputChannels();
    const auto outs = device->getActiveOutputChannels();
    int inCount = 0, outCount = 0;
    for (int i = 0; i < 64; ++i)
    {
        inputMap[(size_t) i] = ins[i] ? inCount++ : -1;
        deviceOutputs.outputMap[(size_t) i] = outs[i] ? outCount++ : -1;
    }
    if (directOutputs->writtenMask != 0)
        for (auto& channel : directOutputs->outputs)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
    directOutputs->writtenMask = 0;
    deviceOutputs.deviceRunning.store (true);
    player.audioDeviceAboutToStart (device);
}

void AudioEngine::audioDeviceStopped()
{
    deviceOutputs.deviceRunning.store (false);
    player.audioDeviceStopped();
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                    int numOutputs, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext& context)
{
    const juce::ScopedNoDenormals noDenormals;
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    auto& t = transport;

    if (offlineRendersInProgress.load() > 0 && ! t.recording.load())
    {
        if (t.playing.load())
        {
            waitingForFirstNote.exchange (false);
            t.countIn.exchange (0.0);
            t.playing.exchange (false);
        }
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                std::fill (outputs[c], outputs[c] + numSamples, 0.0f);
    }
    else
    {
        if (t.rewindRequested.exchange (false))
        {
            t.position.store (0.0);
            t.jumpCount.fetch_add (1);
            if (t.resetPluginsOnTransport.load())
                midiSync->notifyJump();
        }
        const double seek = t.pendingSeek.exchange (-1.0);
        if (seek >= 0.0)
        {
            t.position.store (seek);
            t.jumpCount.fetch_add (1);
            if (t.resetPluginsOnTransport.load())
                midiSync->notifyJump();
        }

        // Marker plan: copied once per publication; a publication in progress keeps the old copy.
        if (t.publishedPlan.getVersion() != markerPlanCopyVersion)
        {
            std::uint32_t version = 0;
            if (t.publishedPlan.tryLoad (markerPlanScratch, version))
            {
                markerPlanScratch.count = std::clamp (markerPlanScratch.count, 0, MarkerPlan::maxEntries);
                markerPlanCopy = markerPlanScratch;
                markerPlanCopyVersion = version;
            }
        }

        // An external clock may start or stop the transport, move it and set its tempo here.
        midiSync->beginBlock (t, startMs, numSamples);

        auto& in = inputCapture();
        if (numInputs >= 1 && numSamples >= 1 && inputs[0] != nullptr && in.source.load() == -2)
            in.write (inputs[0], numInputs > 1 && inputs[1] != nullptr ? inputs[1] : inputs[0], numSamples);

        const int numIn = std::min (numInputs, 64);
        const int numOut = std::min (numOutputs, 64);
        const float* inPtrs[64] {};
        float* outPtrs[64] {};

        int countInSamples = 0;
        const double countIn0 = t.countIn.load();
        double expectedCountIn = countIn0;
        bool countInActive = true;
        // The count-in covers every sample it reaches into (rounding up), so a remainder of less
        // than one sample can never hold the song back.
        if (countIn0 > 0.0 && ! t.playing.load())
            countInSamples = std::min (numSamples, std::max (1, (int) std::ceil (countIn0 / std::max (t.ticksPerSample(), 1e-9) - 1e-6)));

        int h = 0;
        while (h < numSamples)
        {
            int len = numSamples - h;
            if (h < countInSamples)
                len = std::min (len, countInSamples - h);
            const bool p = t.playing.load();
            const double r = t.ticksPerSample();

            const bool ignoreLoop = ignoreSongLoop.load();
            const double lsIn = ignoreLoop ? 0.0 : t.loopStart.load();
            const double leIn = ignoreLoop ? 0.0 : t.loopEnd.load();
            auto win = loopWindow (t.songMode.load(), lsIn, leIn, holdAtSongEnd.load() ? 0.0 : t.songEnd.load(),
                                   t.startMarker.load());
            if (ignoreLoop || leIn <= lsIn)
            {
                const double restart = (double) markerPlanCopy.restart;
                if (restart >= win.start)
                    win.start = std::min (restart, std::max (win.end - 1.0, win.start));
            }
            const bool looping = p && r > 0.0 && win.start < win.end;
            if (looping)
            {
                if (t.position.load() >= win.end - 1e-6)
                    t.position.store (win.start);
                if (len >= 2)
                {
                    const int n = (int) std::floor ((win.end - t.position.load() - 1e-6) / r);
                    if (n < len)
                        len = n < 2 ? 1 : n;
                }
            }

            MarkerPlan::Step adv;
            adv.samples = len;
            if (p && r > 0.0 && t.songMode.load())
            {
                adv = MarkerPlan::advance (markerPlanCopy, t.position.load(), len, r, t.jumpTrigger.load());
                len = adv.samples;
            }

            for (int c = 0; c < numIn; ++c)
                inPtrs[c] = inputs[c] != nullptr ? inputs[c] + h : nullptr;
            for (int c = 0; c < numOut; ++c)
                outPtrs[c] = outputs[c] != nullptr ? outputs[c] + h : nullptr;
            int inputCount = 0;
            for (int i = 0; i < 64; ++i)
            {
                const int a = inputMap[(size_t) i];
                deviceInputs[(size_t) i] = (a >= 0 && a < numIn) ? inPtrs[a] : nullptr;
                if (deviceInputs[(size_t) i] != nullptr)
                    inputCount = i + 1;
            }
            deviceInputCount.store (inputCount);

            // The renderer reads the device inputs and fills the taps of mixer-tap takes.
            auto& ib = *audioInputs;
            for (int i = 0; i < AudioInputBlock::maxInputs; ++i)
                ib.inputs[i] = deviceInputs[(size_t) i];
            ib.inputCount = inputCount;
            for (int i = 0; i < AudioInputBlock::numInserts; ++i)
                ib.armed[i] = armedFlags[(size_t) i].load (std::memory_order_relaxed);
            ib.recording = p && t.recording.load();
            ib.noWrap = holdAtSongEnd.load();
            ib.tapsActive = false;
            for (auto& tap : ib.taps)
                tap.insert = -1;
            const bool tapsFit = len <= InsertTap::capacity;

            // Takes: the callback never waits for the take table; a busy table skips this sub-block.
            if (p && t.recording.load())
            {
                int expected = 0;
                if (liveTakesLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
                {
                    const int count = liveTakeCount.load (std::memory_order_relaxed);
                    for (int k = 0; k < count; ++k)
                    {
                        auto* take = liveTakes[(size_t) k];
                        if (take == nullptr)
                            continue;
                        if (take->tapSlot >= 0)
                        {
                            // Filled after the render below; silence when the block cannot be tapped.
                            if (tapsFit && take->tapSlot < AudioInputBlock::numTaps)
                            {
                                auto& tap = ib.taps[take->tapSlot];
                                tap.insert = take->insert;
                                tap.point = (std::uint8_t) take->tapSource;
                                std::fill_n (tap.left, len, 0.0f);
                                std::fill_n (tap.right, len, 0.0f);
                                ib.tapsActive = true;
                            }
                            else
                                take->ring->pushSilence (len);
                            continue;
                        }
                        const int first = take->firstInput;
                        const int last = first + take->channels - 1;
                        const float* a = first >= 0 && first < inputCount ? deviceInputs[(size_t) first] : nullptr;
                        const float* b = last >= 0 && last < inputCount ? deviceInputs[(size_t) last] : nullptr;
                        if (a == nullptr || b == nullptr)
                            take->ring->pushSilence (len);
                        else
                        {
                            const float* chans[2] = { a, b };
                            take->ring->push (chans, len);
                        }
                    }
                    if (count > 0)
                    {
                        if (takeFirstTick.load (std::memory_order_relaxed) < 0.0)
                            takeFirstTick.store (t.position.load());
                        framesRecorded.fetch_add (len);
                        takeLengthTicks.store (takeLengthTicks.load (std::memory_order_relaxed) + len * r);
                    }
                    liveTakesLock.store (0, std::memory_order_release);
                }
            }

            midiSync->renderSubBlock (t.position.load(), r, len, h, p);
            player.audioDeviceIOCallbackWithContext (inPtrs, numIn, outPtrs, numOut, len, context);

            if (ib.tapsActive)
            {
                int expected = 0;
                if (liveTakesLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
                {
                    const int count = liveTakeCount.load (std::memory_order_relaxed);
                    for (int k = 0; k < count; ++k)
                    {
                        auto* take = liveTakes[(size_t) k];
                        if (take == nullptr || take->tapSlot < 0 || take->tapSlot >= AudioInputBlock::numTaps)
                            continue;
                        const auto& tap = ib.taps[take->tapSlot];
                        if (tap.insert != take->insert)
                            continue;
                        // The insert's own effect latency is dropped from the start so the take lines up.
                        const int skip = std::min (len, std::max (0, take->tapLatency - take->tapSkipped));
                        take->tapSkipped += skip;
                        const float* chans[2] = { tap.left + skip, tap.right + skip };
                        if (len > skip)
                            take->ring->push (chans, len - skip);
                    }
                    liveTakesLock.store (0, std::memory_order_release);
                }
                ib.tapsActive = false;
            }
            routeDeviceOutputs (outPtrs, numOut, len);

            for (int c = 0; c < numOut; ++c)
                if (auto* o = outPtrs[c])
                    for (int k = 0; k < len; ++k)
                    {
                        const float v = o[k];
                        o[k] = std::isnan (v) ? 0.0f : std::clamp (v, -1.0f, 1.0f);
                    }

            if (numOut >= 1 && outPtrs[0] != nullptr)
            {
                const float* o0 = outPtrs[0];
                const float* o1 = numOut > 1 && outPtrs[1] != nullptr ? outPtrs[1] : o0;
                auto w = outputScopeWrite.load (std::memory_order_relaxed);
                for (int k = 0; k < len; ++k)
                    outputScope[(size_t) (w++ & 2047u)] = (o0[k] + o1[k]) * 0.5f;
                outputScopeWrite.store (w, std::memory_order_relaxed);
            }

            if (p)
            {
                double next = t.position.load() + len * r;
                const double trigger = t.jumpTrigger.load();
                if (adv.pendingJump && next >= trigger - 1e-6)
                {
                    next = t.jumpDestination.load();
                    t.jumpTrigger.store (-1.0);
                    markerEvents.fetch_add (1);
                    t.jumpCount.fetch_add (1);
                }
                else if (adv.entry != nullptr && next >= (double) adv.entry->tick - 1e-6)
                {
                    markerEvents.fetch_add (1);
                    const auto& e = *adv.entry;
                    if (e.kind == 2)
                    {
                        t.playing.store (false);
                        next = (double) e.tick;
                    }
                    else
                    {
                        next = (double) e.target;
                    }
                    t.jumpCount.fetch_add (1);
                }
                else if (looping && next >= win.end - 1e-6)
                {
                    const int pc = passCount.load (std::memory_order_relaxed);
                    if (framesRecorded.load() > 0 && takeFirstTick.load() >= 0.0 && pc < 256)
                    {
                        passStarts[(size_t) pc].store (framesRecorded.load());
                        passCount.store (pc + 1);
                    }
                    next = win.start;
                }
                t.position.store (next);
            }

            const int oldH = h;
            h += len;
            if (oldH < countInSamples && countInActive)
            {
                const double d = countIn0 - h * r;
                const bool still = d > 1e-6 || h < countInSamples;
                const double v = (d > 0.0 && still) ? d : 0.0;
                if (t.countIn.compare_exchange_strong (expectedCountIn, v))
                {
                    expectedCountIn = v;
                    if (! still)
                        t.playing.store (true);
                }
                else
                {
                    countInActive = false;
                }
            }
        }

        // While a latency ping runs the device hears only its clicks.
        if (latencyProbe.isRunning())
        {
            for (int c = 0; c < numOut; ++c)
                if (outputs[c] != nullptr)
                    std::fill (outputs[c], outputs[c] + numSamples, 0.0f);
            const int in = pingInput.load (std::memory_order_relaxed);
            const int o1 = pingOutput.load (std::memory_order_relaxed);
            const int o2 = pingOutput2.load (std::memory_order_relaxed);
            float* pair[2] = { o1 >= 0 && o1 < numOut ? outputs[o1] : nullptr, o2 >= 0 && o2 < numOut ? outputs[o2] : nullptr };
            latencyProbe.process (in >= 0 && in < numIn ? inputs[in] : nullptr, pair, 2, numSamples);
        }

        if (workerPool != nullptr)
            workerPool->park();

        const bool playing = t.playing.load();
        const double ci = t.countIn.load();
        blockClock.tick.store (! playing && ci > 0.0 ? t.position.load() - ci : t.position.load());
        blockClock.ticksPerMs.store (t.ticksPerSample() * t.sampleRate.load() * 0.001);
        blockClock.running.store (playing || ci > 0.0);
        blockClock.timeMs.store (juce::Time::getMillisecondCounterHiRes());
    }

    // Load accounting.
    const double rate = t.sampleRate.load();
    if (rate > 0.0)
    {
        auto& s = realtimeStats;
        const double block = numSamples * 1000.0 / rate;
        const double busy = juce::Time::getMillisecondCounterHiRes() - startMs;
        s.callbacks.fetch_add (1);
        const double load = block > 0.0 ? busy / block : 0.0;
        const auto m = (std::uint32_t) std::min (std::max (1000.0 * load, 0.0), 100000.0);
        raiseTo (s.peakLoad, m);
        raiseTo (s.peakLoadSinceRead, m);
        s.busyMicros.fetch_add ((std::uint64_t) (busy * 1000.0));
        s.budgetMicros.fetch_add ((std::uint64_t) (block * 1000.0));
        s.loadHistogram[(size_t) std::min<std::uint32_t> (m / 100, 15)].fetch_add (1);
        if (load >= 1.0)
        {
            s.overDeadline.fetch_add (1);
            s.lastOverDeadlineMs.store (startMs);
        }
        else if (load >= 0.8)
        {
            s.nearDeadline.fetch_add (1);
        }
        const double old = s.lastStartMs.exchange (startMs);
        if (block > 0.0 && old > 0.0 && startMs - old > 1.9 * block + 2.0)
        {
            s.lateCalls.fetch_add (1);
            s.lastLateMs.store (startMs);
        }
    }
}
} // namespace kelv
