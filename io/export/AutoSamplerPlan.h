#pragma once

#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** What the auto sampler plays and how it turns the recording into samples. */
struct AutoSamplerSettings
{
    std::int32_t lowNote = 36;
    std::int32_t highNote = 83;
    std::int32_t keysPerZone = 4;
    std::int32_t rootOffset = 2;     // the played key's distance from the zone's lowest key
    std::int32_t velocityLayers = 1;
    std::int32_t maxVelocity = 127;
    double releaseSeconds = 2.0;     // how long each key is held
    double maxSecondsAfterRelease = 4.0;
    bool stopOnSilence = true;       // else every sample runs to the longest length
    std::int32_t channelMode = 0;    // 0 stereo, 1 mono merged, 2 left only, 3 right only
    bool floatSamples = false;
    bool declickIn = false;
    bool declickOut = true;
    bool normalize = false;
    bool insertEffects = false;
    bool masterEffects = false;

    bool operator== (const AutoSamplerSettings&) const = default;
};

/** One played note and the zone it becomes. */
struct PlannedSample
{
    std::int32_t rootKey = 60;
    std::int32_t velocity = 127;
    std::int32_t lowKey = 0, highKey = 127;
    std::int32_t lowVelocity = 0, highVelocity = 127;
    std::int64_t tick = 0;
};

/** The notes to play, one slot apart, in playing order. */
struct SamplePlan
{
    std::vector<PlannedSample> entries;
    std::int64_t slotTicks = 240;
    std::int64_t holdTicks = 1;
    double bpm = 130.0;
};

/** One cut sample; right is empty in the mono channel modes. */
struct SampleSlice
{
    std::vector<float> left, right;
};

/** Every value brought to its range (a value outside it becomes the nearest bound). */
AutoSamplerSettings clampAutoSamplerSettings (AutoSamplerSettings settings);

/** Zones of keysPerZone keys from lowNote to highNote, each played at every velocity layer. */
SamplePlan planSamples (const AutoSamplerSettings& settings, double songBpm);

/** The song the sampler renders: only the source channel heard, playing the plan's notes in a new
    current pattern "Auto-sampler", without automation. The plain copy for an unknown channel. */
Song makeSamplingSong (const Song& song, int channel, const SamplePlan& plan, const AutoSamplerSettings& settings);

/** One slice per plan entry, cut from the recording at the notes' starts; right may be null for
    a mono recording. Fades, the end on silence and the common normalising gain as the settings say. */
std::vector<SampleSlice> sliceRecording (const float* left, const float* right, int frames, double sampleRate,
                                         const SamplePlan& plan, const AutoSamplerSettings& settings);

/** "Name D3 v127.wav": the channel's name made safe for a file, the root key's name and the velocity. */
std::string sampleFileName (const std::string& channelName, const PlannedSample& entry);

/** The zones of the written files, one per plan entry while both last. */
std::vector<SampleZone> zonesFromSamples (const SamplePlan& plan, const std::vector<std::string>& files);

/** The new Sampler channel "Name (sampled)" that plays the zones. */
ChannelDef makeSampledChannel (const ChannelDef& source, std::vector<SampleZone> zones, const AutoSamplerSettings& settings);

/** "C0" for key 0, "C5" for key 60, "G10" for key 127. */
std::string autoSamplerKeyName (int key);
} // namespace kelv
