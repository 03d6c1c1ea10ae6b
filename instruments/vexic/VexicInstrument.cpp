// Configuring side of the synth instrument: decoding the channel's state and handing it over.
#include "instruments/vexic/VexicInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

#include <cstring>

namespace kelv
{
namespace vexic
{
    VexicInstrument::VexicInstrument() : engine (VexicEngine::create())
    {
        paramSpecs(); // built here, not by the first automation on the audio thread
        active = makeSettingsBlock (defaultSettings(), loadBuiltinSpectra ({})).release();
        active->valid = false;
        engine->configure (44100.0, *active);
    }

    VexicInstrument::~VexicInstrument()
    {
        delete retiredSettings.exchange (nullptr);
        delete pendingSettings.exchange (nullptr);
        engine.reset();
        delete active;
    }

    void VexicInstrument::prepare (double rate)
    {
        applyPending();
        sampleRate = rate > 0.0 ? rate : 44100.0;
        engine->configure (sampleRate, *active);
    }

    void VexicInstrument::configure (const ChannelDef& channel, double tempoBpm)
    {
        delete retiredSettings.exchange (nullptr, std::memory_order_acq_rel);
        channelPitch.store (channel.samplerSettings.pitch * 100.0f);
        tempo.store (tempoBpm > 0.0 ? (float) tempoBpm : 125.0f);
        const auto& state = channel.pluginState;
        if (configured && state == stateCopy && channel.sample == spectraPath)
            return;

        // Only parameter words changed: they travel through the ring and the voices keep going.
        if (configured && ! fellBack && channel.sample == spectraPath && state.size() == stateCopy.size() && state.size() >= minimumStateSize
            && std::memcmp (state.data(), stateCopy.data(), paramsOffset) == 0
            && std::equal (state.begin() + (std::ptrdiff_t) linksOffset, state.end(), stateCopy.begin() + (std::ptrdiff_t) linksOffset)
            && readState (state).valid)
        {
            std::vector<ParamChange> changes;
            bool rebuild = false;
            for (int i = 0; i < paramCount && ! rebuild; ++i)
            {
                const auto at = paramsOffset + 4 * (size_t) i;
                if (std::memcmp (state.data() + at, stateCopy.data() + at, 4) == 0)
                    continue;
                rebuild = i == 294 || (i >= 306 && i <= 315);
                float value;
                std::memcpy (&value, state.data() + at, 4);
                changes.push_back ({ i, std::isfinite (value) ? value : 0.0f });
            }
            const auto write = queueWrite.load (std::memory_order_relaxed);
            const auto read = queueRead.load (std::memory_order_acquire);
            const auto room = ((read - write - 1) % queueSize + queueSize) % queueSize;
            if (! rebuild && room >= (std::int64_t) changes.size())
            {
                auto w = write;
                for (const auto& c : changes)
                {
                    paramQueue[(size_t) w] = c;
                    w = (w + 1) % queueSize;
                }
                queueWrite.store (w, std::memory_order_release);
                stateCopy = state;
                return;
            }
        }

        stateCopy = state;
        spectraPath = channel.sample;
        configured = true;
        auto spectra = loadBuiltinSpectra (spectraPath);
        auto settings = readState (state);
        fellBack = ! settings.valid || (settings.usesBuiltinSpectra() && ! spectra->loaded);
        if (fellBack)
            settings = defaultSettings();
        auto block = makeSettingsBlock (settings, std::move (spectra));
        block->valid = ! fellBack;
        delete pendingSettings.exchange (block.release(), std::memory_order_acq_rel);
    }
} // namespace vexic

std::unique_ptr<Instrument> createVexicInstrument() { return std::make_unique<vexic::VexicInstrument>(); }
} // namespace kelv
