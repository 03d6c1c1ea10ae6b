// Message-thread side of the RedIzivo instrument: building engines and handing settings over.
#include "instruments/redizivo/RedIzivoInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
RedIzivoInstrument::RedIzivoInstrument()
{
    finished.reserve (redizivo::numVoices);
    voiceOfKey.fill (-1);
    current = redizivo::Engine::create();
    current->init();
    current->prepare (44100.0);
}

RedIzivoInstrument::~RedIzivoInstrument()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

std::unique_ptr<redizivo::Engine> RedIzivoInstrument::buildEngine() const
{
    auto e = redizivo::Engine::create();
    e->init();
    if (patchValid)
        e->applyPatch (patch);
    e->prepare (sampleRate.load());
    return e;
}

void RedIzivoInstrument::prepare (double rate)
{
    delete pending.exchange (nullptr);
    sampleRate.store (rate > 0.0 ? rate : 44100.0);
    current = buildEngine();
    voiceOfKey.fill (-1);
}

void RedIzivoInstrument::configure (const ChannelDef& channel, double)
{
    delete retired.exchange (nullptr);
    mainPitch.store (channel.samplerSettings.pitch * 100.0f);
    const auto& next = channel.pluginState;
    if (next == lastState)
        return;

    const auto sameOutside = [&] {
        return next.size() == lastState.size() && std::memcmp (next.data() + 360, lastState.data() + 360, 76) == 0
               && std::equal (next.begin() + 512, next.end(), lastState.begin() + 512);
    };
    if (pending.load() == nullptr && redizivo::readState (next) && redizivo::readState (lastState) && sameOutside())
    {
        std::array<ParamChange, redizivo::numRows> changes;
        int count = 0;
        bool readable = true;
        for (unsigned row = 0; row < (unsigned) redizivo::numRows && readable; ++row)
        {
            const auto before = redizivo::stateRow (lastState, row), after = redizivo::stateRow (next, row);
            readable = before.has_value() && after.has_value();
            if (readable && *before != *after)
            {
                const bool coarse = row == 27 || row == 30 || row == 33;
                changes[(size_t) count++] = { (std::int32_t) row, coarse ? *after * 420 : *after };
            }
        }
        const auto w = writeIndex.load (std::memory_order_relaxed);
        const auto room = (readIndex.load (std::memory_order_acquire) - w - 1) % queue.size();
        if (readable && (size_t) count <= room)
        {
            for (int i = 0; i < count; ++i)
                queue[(w + (std::uint64_t) i) % queue.size()] = changes[(size_t) i];
            writeIndex.store (w + (std::uint64_t) count, std::memory_order_release);
            lastState = next;
            patchValid = redizivo::parsePatch (next, patch);
            return;
        }
    }

    lastState = next;
    patchValid = redizivo::parsePatch (next, patch);
    delete pending.exchange (buildEngine().release(), std::memory_order_acq_rel);
}

std::unique_ptr<Instrument> createRedIzivoInstrument() { return std::make_unique<RedIzivoInstrument>(); }
} // namespace kelv
