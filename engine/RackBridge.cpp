#include "engine/RackBridge.h"

#include "engine/OutputCapture.h"
#include "engine/RackBridgeBox.h"

#include <cmath>

namespace kelv::rackbridge
{

void RackDeleter::operator() (const RackState* rack) const noexcept { destroy (rack); }
void RenderBoxDeleter::operator() (RenderBox* box) const noexcept { delete box; }

void destroy (const RackState* rack) noexcept { delete rack; }

RackPtr makeShadow (double sampleRate)
{
    RackPtr rack (new RackState());
    rack->sampleRate = sampleRate;
    return rack;
}

RackPtr build (Song song, const RackState& previous, double sampleRate, const RackState::Factories& factories)
{
    return RackPtr (buildRack (std::move (song), &previous, sampleRate, factories).release());
}

void updateShadow (RackState& shadow, const RackState& built, const Song& builtSong, double tempo)
{
    shadow.song.channels = builtSong.channels;
    shadow.song.mixer = builtSong.mixer;
    shadow.song.bpm = tempo;
    shadow.instruments = built.instruments;
    shadow.effects = built.effects;
    shadow.generation = built.generation;
    shadow.sampleRate = built.sampleRate;
    shadow.latencies = built.latencies;
    shadow.delayPlan = built.delayPlan;
    shadow.arpeggiators = built.arpeggiators;
    shadow.noteEchoes = built.noteEchoes;
}

bool latencyChanged (const RackState& rack, double deviceRate, juce::String& note)
{
    if (rack.instruments.empty() && rack.effects.empty())
        return false;
    if (std::abs (deviceRate - rack.sampleRate) > 0.5)
        return true;
    const auto now = RackState::instrumentLatencies (rack);
    if (now == rack.latencies)
        return false;
    for (size_t i = 0; i < std::min (now.size(), rack.latencies.size()); ++i)
        if (now[i] != rack.latencies[i])
        {
            note = juce::String ((int) i) + ": " + juce::String (rack.latencies[i]) + " -> " + juce::String (now[i]);
            break;
        }
    return true;
}

void prepareLiveObjects (const RackState& rack, double sampleRate) { RackState::prepareLiveObjects (rack, sampleRate); }

int totalDelay (const RackState* rack) noexcept
{
    return rack != nullptr ? std::max (0, rack->delayPlan.masterLatency) : 0;
}

int insertChainDelay (const RackState* rack, int insert) noexcept
{
    if (rack == nullptr || insert < 0)
        return 0;
    const auto& p = rack->delayPlan;
    if ((size_t) insert >= p.insertOutputLatency.size() || (size_t) insert >= p.insertInputLatency.size())
        return 0;
    return std::max (0, p.insertOutputLatency[(size_t) insert] - p.insertInputLatency[(size_t) insert]);
}

std::shared_ptr<LiveLevels> liveMixOf (const RackState& rack) { return rack.liveLevels; }

RenderBoxPtr makeRenderBox (WorkerPool* workerPool)
{
    RenderBoxPtr box (new RenderBox());
    box->renderer.pool = workerPool;
    box->devicePool = workerPool;
    return box;
}

void connectDirectOutputs (RenderBox& box, DirectOutputBlock* outputs) noexcept { box.renderer.directOutputs = outputs; }
void connectAudioInputs (RenderBox& box, AudioInputBlock* inputs) noexcept { box.renderer.audioInputs = inputs; }
void connectLaunchQueue (RenderBox& box, LaunchQueue* queue) noexcept { box.renderer.launchQueue = queue; }
void setSuspendedAutomations (RenderBox& box, const std::vector<std::uint32_t>& numbers) noexcept
{
    RackState::setSuspendedAutomations (box.renderer, numbers);
}

void connectLoadStats (RenderBox& box, RenderLoadStats* stats, bool enabled) noexcept
{
    box.renderer.loadStats = stats;
    box.renderer.statsEnabled = enabled;
}

LiveEventRing& liveEventsOf (RenderBox& box) noexcept { return box.liveEvents; }
LiveEventRing& midiEventsOf (RenderBox& box) noexcept { return box.midiEvents; }
RenderMeters* metersOf (RenderBox& box) noexcept { return &box.renderer.getMeters(); }
} // namespace kelv::rackbridge
