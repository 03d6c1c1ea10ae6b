// Message-thread side of the DazOvuv instrument: building engines and queueing parameter changes.
#include "instruments/drgen/dazovuv/DazOvuvInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "instruments/drgen/dazovuv/DazOvuvState.h"
#include "model/ChannelDef.h"

#include <cmath>
#include <cstring>

namespace kelv
{
DazOvuvInstrument::DazOvuvInstrument() : coarsePitch (std::nanf ("")), finePitch (std::nanf (""))
{
    dazOvuvParamSpecs(); // built here, so that setParameter never builds it on the audio thread
}

DazOvuvInstrument::~DazOvuvInstrument()
{
    delete pendingEngine.exchange (nullptr);
    delete retiredEngine.exchange (nullptr);
}

void DazOvuvInstrument::prepare (double rate)
{
    delete retiredEngine.exchange (nullptr, std::memory_order_acq_rel);
    applyPending();
    sampleRate.store (rate > 0.0 ? rate : 44100.0);
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (! state.empty() && sampleRate.load() != engineRate)
            rebuildEngine (sampleRate.load());
    }
    delete retiredEngine.exchange (nullptr, std::memory_order_acq_rel);
    applyPending();
    lastPosition = -1.0;
}

void DazOvuvInstrument::rebuildEngine (double rate)
{
    engineRate = rate;
    if (! isDazOvuvState (state))
    {
        dropEngine.store (true);
        return;
    }
    try
    {
        auto next = DazOvuvEngine::create();
        next->loadState (state, rate, monoChannel.load() ? 1 : 0);
        delete pendingEngine.exchange (next.release(), std::memory_order_acq_rel);
    }
    catch (const std::bad_alloc&)
    {
        // The engine playing now stays.
    }
}

bool DazOvuvInstrument::push (const Change& change) noexcept
{
    const auto w = writeIndex.load (std::memory_order_relaxed);
    if ((w + 1) % 1024 == readIndex.load (std::memory_order_acquire) % 1024)
        return false;
    changes[(size_t) (w % 1024)] = change;
    writeIndex.store (w + 1, std::memory_order_release);
    return true;
}

void DazOvuvInstrument::configure (const ChannelDef& channel, double bpm)
{
    delete retiredEngine.exchange (nullptr, std::memory_order_acq_rel);
    transposeCents.store (channel.samplerSettings.pitch * 100.0f);
    tempo.store (bpm > 0.0 ? bpm : 120.0);
    std::lock_guard<std::mutex> lock (mutex);

    const auto [wheel, bend] = dazOvuvModControls (channel);
    if (wheel != modWheel.load() || bend != pitchBend.load())
    {
        modWheel.store (wheel);
        pitchBend.store (bend);
        push ({ dazOvuvModWheelParam, wheel });
        push ({ dazOvuvPitchBendParam, bend });
    }

    const auto& next = channel.pluginState;
    const bool mono = channel.maxPolyphony == 1;
    const double rate = sampleRate.load();
    if (next == state && engineRate == rate && mono == monoChannel.load())
        return;

    // Values alone changed: queue them, unless an engine built from older bytes still waits to be
    // taken (taking it empties the queue, so the changes would be lost).
    if (mono == monoChannel.load() && engineRate == rate && pendingEngine.load() == nullptr && isDazOvuvState (next) && isDazOvuvState (state)
        && next.size() == state.size() && std::memcmp (next.data(), state.data(), 12) == 0)
    {
        const int n = dazOvuvStoredCount (next);
        const size_t areaEnd = 12 + 4 * (size_t) n;
        if (std::equal (next.begin() + (std::ptrdiff_t) areaEnd, next.end(), state.begin() + (std::ptrdiff_t) areaEnd))
        {
            std::array<Change, dazOvuvStoredParams> found;
            int count = 0;
            for (int i = 0; i < n; ++i)
                if (std::memcmp (next.data() + 12 + 4 * i, state.data() + 12 + 4 * i, 4) != 0)
                    found[(size_t) count++] = { i, *dazOvuvParam (next, i) };
            const auto room = (readIndex.load (std::memory_order_acquire) - writeIndex.load (std::memory_order_relaxed) - 1) & 1023;
            if (count <= room)
            {
                for (int i = 0; i < count; ++i)
                    push (found[(size_t) i]);
                state = next;
                return;
            }
        }
    }

    state = next;
    monoChannel.store (mono);
    rebuildEngine (rate);
}

std::unique_ptr<Instrument> createDazOvuvInstrument() { return std::make_unique<DazOvuvInstrument>(); }
} // namespace kelv
