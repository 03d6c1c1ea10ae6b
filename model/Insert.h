#pragma once

#include "model/EffectSlot.h"
#include "model/PluginRef.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
enum class InputMonitor : std::uint8_t
{
    off = 0,
    whenArmed = 1,
    autoMonitor = 2,
    on = 3
};

enum class RecordSource : std::uint8_t
{
    externalOnly = 0,
    externalAndMixer = 1,
    postEffects = 2,
    postEq = 3,
    postLevelAndPanning = 4,
    postTrack = 5
};

/** A send from one insert to another; the master is fed through toMaster, never by a send. */
struct Send
{
    std::int32_t target = 0;
    float level = 0.8f;

    bool operator== (const Send&) const = default;
};

/** One mixer insert; index 0 of the song's mixer is the master. */
struct Insert
{
    static constexpr int maxEffects = 10;

    std::string name;
    float volume = 0.8f; // fader position, 0.8 = unity
    float pan = 0.0f;
    bool muted = false;
    bool solo = false;
    bool soloSources = true;
    std::vector<EffectSlot> effects;
    bool toMaster = true;
    float masterLevel = 1.0f;
    float stereo = 0.0f;
    std::uint32_t colour = 0;
    bool invertPhase = false;
    bool swapChannels = false;
    std::vector<Send> sends;
    // band gains in dB, band frequencies in Hz, band widths
    std::array<float, 9> eq { 0.0f, 0.0f, 0.0f, 90.0f, 1500.0f, 8000.0f, 0.267f, 0.267f, 0.267f };
    std::int32_t inputChannel = -1;
    bool inputStereo = true;
    std::uint8_t monitor = 2;      // InputMonitor
    bool recordSafe = false;
    std::string recordTo;
    std::uint8_t recordSource = 3; // RecordSource
    bool recordDryToo = false;
    std::int32_t drInput = -1;
    std::int32_t outputChannel = -2; // -2 default, -1 none, else first device channel
    std::uint8_t outputMode = 0;
    bool threaded = true;
    bool separator = false;
    std::uint8_t dock = 1;
    float latencyMs = 0.0f;
    std::uint8_t latencyBypass = 0;
    bool compensateMasterLatency = true;
    std::vector<StandIn> standIns;
    std::int32_t icon = 0;

    bool operator== (const Insert&) const = default;
};

/** The default name of insert n: "Master" for 0, else "Insert n". */
std::string defaultInsertName (int index);

/** A new mixer: the master and n inserts (n clamped to 0..500), named by default. */
std::vector<Insert> makeMixerInserts (int n);
} // namespace kelv
