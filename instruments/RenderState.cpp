#include "instruments/RenderState.h"

#include <algorithm>

namespace kelv
{
namespace
{
std::atomic<std::uint8_t> highQualityRenderingFlag { 0 };
std::atomic<std::uint8_t> highQualityEffectsFlag { 0 };
thread_local ThreadRenderContext renderContext;
} // namespace

TransportState& transportState() noexcept
{
    if (renderContext.transport != nullptr)
        return *renderContext.transport;
    static TransportState outsideAnyRender;
    return outsideAnyRender;
}

ScopedTransportState::ScopedTransportState (TransportState& record) noexcept : previous (renderContext.transport)
{
    renderContext.transport = &record;
}

ScopedTransportState::~ScopedTransportState() { renderContext.transport = previous; }

void publishTransportState (double position, double loopStart, double loopEnd, double tempo,
                            double sampleRate, bool playing, int beatsPerBar) noexcept
{
    auto& t = transportState();
    t.position = std::max (0.0, position);
    t.tempo = tempo;
    t.sampleRate = sampleRate;
    t.beatsPerBar = std::max (1, beatsPerBar);
    t.playing = playing ? 1 : 0;
    t.looping = loopEnd > loopStart ? 1 : 0;
    t.loopStart = loopStart;
    t.loopEnd = loopEnd;
    t.ticksPerSample = playing && sampleRate > 0.0 ? tempo * 960.0 / (sampleRate * 60.0) : 0.0;
    t.blockCounter.fetch_add (1, std::memory_order_release);
}

void setHighQualityRendering (bool on) noexcept { highQualityRenderingFlag.exchange (on ? 1 : 0); }
bool highQualityRendering() noexcept { return (highQualityRenderingFlag.load() & 1) != 0; }
void setHighQualityEffects (bool on) noexcept { highQualityEffectsFlag.exchange (on ? 1 : 0); }
bool highQualityEffects() noexcept { return (highQualityEffectsFlag.load() & 1) != 0; }

ThreadRenderContext& threadRenderContext() noexcept { return renderContext; }

ThreadRenderContext& setThreadBlockOffset (int offset) noexcept
{
    renderContext.blockOffset = offset;
    return renderContext;
}

int threadBlockOffset() noexcept { return renderContext.blockOffset; }
} // namespace kelv
