#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct SampleData;

namespace dw
{
/** One LFO of a program or a zone. The two bytes are kept as stored. */
struct LfoSettings
{
    std::uint8_t shape = 0; // 0 sine, 1 rectified sine, 2 triangle, 3 square, 4 ramp up, 5 ramp down, 6 sample and hold, 7 smooth random
    std::uint8_t tempoSync = 0;
    float rate = 0.0f;
    float retriggerPhase = 0.0f; // below 1: the LFO restarts at this fraction of a cycle
    float fadeIn = 0.0f;

    bool operator== (const LfoSettings&) const = default;
};

struct EnvelopeSettings
{
    float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;

    bool operator== (const EnvelopeSettings&) const = default;
};

struct ZoneFilter
{
    std::uint8_t type = 0; // 0 off, 1 low-pass, 2 high-pass, 3 band-pass, 4 notch, 5 all-pass, 6 ladder, 7 formant
    float cutoff = 0.0f, resonance = 0.0f, clip = 0.0f;

    bool operator== (const ZoneFilter&) const = default;
};

struct ModSlot
{
    std::uint16_t source = 0, destination = 0;
    float amount = 0.5f; // 0.5: no effect

    bool operator== (const ModSlot&) const = default;
};

struct ProgramSettings
{
    std::int32_t voiceMode = 0; // 0 poly, 1 mono, 2 legato
    bool glideLegatoOnly = false;
    float masterGain = 1.0f;
    float glideTime = 0.0f;
    bool driveOn = false, foldOn = false;
    float drive = 0.0f, fold = 0.0f;
    bool delayOn = false, delayPingPong = false;
    float delayTime = 0.0f, delayFeedback = 0.0f, delayLowCut = 0.0f, delayHighCut = 0.0f;
    bool reverbOn = false;
    float reverbSize = 0.0f, reverbTone = 0.0f, reverbDiffusion = 0.0f, reverbDecay = 0.0f;
    bool chorusOn = false;
    float chorusDelay = 0.0f, chorusDepth = 0.0f, chorusRate = 0.0f, chorusFeedback = 0.0f;
    std::array<LfoSettings, 2> lfos {};
    std::array<float, 4> macros {};

    bool operator== (const ProgramSettings&) const = default;
};

/** A selection group of zones. */
struct ZoneGroup
{
    std::int32_t selectionMode = 0; // 0 all, 1 cycle, 2 random, 3 random without immediate repeat
    float chance = 1.0f;
    float velocitySpread = 0.0f;

    bool operator== (const ZoneGroup&) const = default;
};

struct Zone
{
    std::int32_t root = 60;
    std::int32_t lowKey = 0, highKey = 127;
    std::int32_t lowVelocity = 0, highVelocity = 127;
    std::int32_t chokeGroup = 0;
    bool parallelFilters = false;
    float zoneGain = 1.0f;
    float zonePan = 0.5f;
    std::int32_t groupIndex = 0;
    std::int64_t frameCount = 0;
    std::int32_t channelCount = 1;
    std::int32_t sliceCount = 0;
    std::int32_t bitsPerSample = 16;
    std::int32_t playMode = 0;
    std::int32_t loopStart = 0, loopEnd = 0;
    std::int32_t sampleStart = 0;
    float sampleRate = 44100.0f;
    float pitch = 0.5f;
    std::int32_t coarseTune = 0;
    std::int32_t fineTune = 0;
    std::int32_t keyTracking = 100;
    std::int32_t sampleOff = 0;
    float delaySend = 0.0f, chorusSend = 0.0f, reverbSend = 0.0f, dryLevel = 1.0f;
    std::array<ZoneFilter, 2> filters {};
    bool sliceByKey = false;
    float ampAttack = 0.0f, ampDecay = 0.0f, ampSustain = 1.0f, ampRelease = 0.0f;
    std::array<std::uint8_t, 4> effectOn {};             // ring modulator, decimator, bit crusher, phaser
    std::array<std::array<float, 2>, 4> effectParams {}; // their two values each
    std::array<EnvelopeSettings, 2> modEnvelopes {};
    std::array<LfoSettings, 2> lfos {};
    std::array<ModSlot, 16> modSlots {};
    std::string samplePath;
    std::vector<std::uint8_t> embeddedData;

    bool operator== (const Zone&) const = default;
};

struct Program
{
    std::string name;
    ProgramSettings settings;
    std::array<ZoneGroup, 100> groups {};
    std::vector<Zone> zones;

    bool operator== (const Program&) const = default;
};

struct State
{
    std::uint32_t optionBits = 0; // bit 0 clamps velocity on volume, bit 1 the square-law volume
    std::vector<Program> programs;

    const Program* firstProgramWithZones() const noexcept;
};

/** Reads a stored VeroWave state; empty for another version, a short blob or no zone at all.
    Never reads past the blob. */
std::optional<State> parseState (const std::vector<std::uint8_t>& blob);

/** The decoded sample of one zone: each channel vector holds 256 zeros, the frames, 256 zeros,
    so the renderer's interpolation may read around the ends without tests. */
struct ZoneSamples
{
    std::int32_t bitsPerSample = 32;
    std::int64_t frameCount = 0;
    std::int32_t channelCount = 1;
    std::vector<std::vector<std::int16_t>> int16Channels;
    std::vector<std::vector<float>> floatChannels;
};

/** Null when the data holds no frames. */
std::shared_ptr<const ZoneSamples> makeZoneSamples (const SampleData& data, bool asInt16);

/** The zone format flags kept in a channel's model values: [1, count, flag...]. */
std::vector<float> encodeZoneFormats (const std::vector<bool>& flags);
std::vector<bool> decodeZoneFormats (const std::vector<float>& values);
} // namespace dw
} // namespace kelv
