// The instrument's message-thread slots: they build patches and publish them to the audio thread.
#include "instruments/vozude/VozudeInstrument.h"

#include "model/ChannelDef.h"

#include <algorithm>

namespace kelv::vozude
{
VozudeInstrument::~VozudeInstrument() = default;

std::vector<std::uint8_t> VozudeInstrument::presetBytesOf (const std::vector<float>& modelParams)
{
    if (modelParams.empty())
        return {};
    const float first = std::isfinite (modelParams[0]) ? std::clamp (modelParams[0], 0.0f, 1.0e9f) : 0.0f;
    const auto n = (std::size_t) first;
    if (n == 0 || modelParams.size() < n + 1)
        return {};
    std::vector<std::uint8_t> bytes (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const float v = modelParams[i + 1];
        bytes[i] = (std::uint8_t) (std::isfinite (v) ? std::clamp (std::trunc (v), 0.0f, 255.0f) : 0.0f);
    }
    return bytes;
}

std::shared_ptr<Patch> VozudeInstrument::compile() const
{
    try
    {
        const auto state = readVozudeState (stateCopy);
        if (! state.valid)
            return {};
        return buildVozudePatch (state, sampleRate.load(), tempo, presetBytes);
    }
    catch (...)
    {
        return {};
    }
}

void VozudeInstrument::prepare (double rate)
{
    preparedRate = rate;
    sampleRate.store (rate);
    {
        const std::lock_guard<std::mutex> lock (patchMutex);
        if (patchPending.exchange (false))
        {
            current = std::move (pending);
            pending.reset();
        }
        if (current != nullptr && current->sampleRate != rate && ! stateCopy.empty())
            if (auto rebuilt = compile())
                current = std::move (rebuilt);
        retired.reset();
    }
    engine.setPatch (current.get());
}

void VozudeInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    channelPitch.store (channel.samplerSettings.pitch * 100.0f);
    const std::lock_guard<std::mutex> lock (patchMutex);
    retired.reset();
    auto bytes = presetBytesOf (channel.modelParams);
    const double t = tempoBpm > 0.0 ? tempoBpm : 120.0;
    if (channel.pluginState == stateCopy && t == tempo && bytes == presetBytes)
        return;
    stateCopy = channel.pluginState;
    presetBytes = std::move (bytes);
    tempo = t;
    pending = compile();
    patchPending.store (true);
}

} // namespace kelv::vozude
