#pragma once

// The engine's one door to the rack renderer: building racks and keeping the shadow rack on the
// message thread, and rendering a block on the audio thread (the functions marked real-time).

#include "engine/rack/RackState.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace kelv
{
struct OutputCapture;
class WorkerPool;

namespace rackbridge
{
struct RackDeleter
{
    void operator() (const RackState* rack) const noexcept;
};
using RackPtr = std::unique_ptr<RackState, RackDeleter>;

/** Deletes a rack (message thread). */
void destroy (const RackState* rack) noexcept;

/** A rack holding a default song and the given rate: the first previous rack of a build. */
RackPtr makeShadow (double sampleRate);

/** Builds a rack from a song copy, reusing the previous rack's live objects. */
RackPtr build (Song song, const RackState& previous, double sampleRate, const RackState::Factories& factories);

/** Brings the shadow rack up to the rack just built: its live objects, rate, latencies and delay
    plan; its song keeps only channels, inserts and tempo of the edited song. */
void updateShadow (RackState& shadow, const RackState& built, const Song& builtSong, double tempo);

/** True when the device rate moved more than 0.5 Hz from the rack's, or an instrument or effect
    latency differs from the one the rack was built with (the first difference goes to note). */
bool latencyChanged (const RackState& rack, double deviceRate, juce::String& note);

/** Prepares every instrument and effect of a rack for a rate. Only while no thread renders them
    (an offline render owns its graph). */
void prepareLiveObjects (const RackState& rack, double sampleRate);

/** Total delay compensation of a rack in samples (0 without a rack). */
int totalDelay (const RackState* rack) noexcept;

/** The latency of an insert's own effect chain, 0 when unknown. */
int insertChainDelay (const RackState* rack, int insert) noexcept;

/** The rack's live mixing state, shared with the running rack (may be empty). */
std::shared_ptr<LiveLevels> liveMixOf (const RackState& rack);

/** Per-processor block state of the renderer; survives rack swaps. */
struct RenderBox;
struct RenderBoxDeleter
{
    void operator() (RenderBox* box) const noexcept;
};
using RenderBoxPtr = std::unique_ptr<RenderBox, RenderBoxDeleter>;
RenderBoxPtr makeRenderBox (WorkerPool* workerPool);

struct BlockInputs
{
    double tempoOverride = 0.0;
    const float* metronomeLeft = nullptr;
    const float* metronomeRight = nullptr;
    int metronomeTrack = 0;
    bool playTruncated = true;
    bool resetPlugins = false;
    int jumpCount = 0;
    WorkerPool* offlinePool = nullptr; // an offline render's pool, which splits every rack it can
};

/** Real-time: resets the block state for a rate and block size. */
void prepareRealTime (RenderBox& box, double sampleRate, int blockSize) noexcept;

/** Real-time: renders one block of the rack (or silence without one) into left and right. */
void renderRealTime (RenderBox& box, const RackState* rack, const BlockInputs& in, bool playing, double position,
                     int n, float* left, float* right, OutputCapture* captures) noexcept;

/** Real-time: the tempo the last block played when the rack follows tempo automation, else 0. */
double automatedTempoRealTime (const RenderBox& box, const RackState* rack) noexcept;

/** The queues of live events the next block plays: keys from the interface, and MIDI input. */
LiveEventRing& liveEventsOf (RenderBox& box) noexcept;
LiveEventRing& midiEventsOf (RenderBox& box) noexcept;

/** Hands the renderer the engine's direct-output buffers. */
void connectDirectOutputs (RenderBox& box, DirectOutputBlock* outputs) noexcept;
/** The device inputs and recording taps the renderer reads and fills (null: none). */
void connectAudioInputs (RenderBox& box, AudioInputBlock* inputs) noexcept;
/** The launcher's commands, track status and recorded launches (null: none). */
void connectLaunchQueue (RenderBox& box, LaunchQueue* queue) noexcept;
/** Automations the renderer leaves alone while their controls are touched (message thread). */
void setSuspendedAutomations (RenderBox& box, const std::vector<std::uint32_t>& numbers) noexcept;

/** Hands the renderer the engine's timing record and switches timing on or off. */
void connectLoadStats (RenderBox& box, RenderLoadStats* stats, bool enabled) noexcept;

/** Per-slot readouts and levels editors draw, or null. */
RenderMeters* metersOf (RenderBox& box) noexcept;
} // namespace rackbridge
} // namespace kelv
