#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The saved settings of the additive morphing generator: four sounds of key zones and spectral
// frames, a morph path, four envelopes, a modulation matrix and 40 global parameters.
namespace kelv::morvane
{
using PartialTable = std::array<float, 128>;

struct MorvaneFrame
{
    std::int32_t length = 1;
    double level = 0.0;
    PartialTable partialLevels {}, partialPans {}, partialDetune {};
};

struct MorvaneZone
{
    std::int32_t keySpan = 1;
    double level = 0.0;
    std::vector<MorvaneFrame> frames;
    std::uint32_t loopStart = 0, loopEnd = 0, loopMode = 0;
    bool holdLoop = false, tempoSync = false;
    double speed = 0.0, keyToSpeed = 0.0, velocityToSpeed = 0.0;
    PartialTable partialVelocitySens {}, partialGain {};
};

struct MorvaneSound
{
    std::vector<MorvaneZone> zones;
    double tremoloRate = 0.0, tremoloMode = 0.0, phaseSpread = 0.0, detuneDepth = 0.0, panDepth = 0.0;
    bool freePhase = false;
};

struct MorphPoint
{
    double x = 0.0, y = 0.0, length = 1.0;
};

struct MorphSettings
{
    std::uint32_t loopStart = 0, loopEnd = 0, loopMode = 0, morphMode = 0;
    bool tempoSync = false;
    std::array<double, 4> soundLevel {}, soundPan {};
    double speed = 0.0, keyToSpeed = 0.0, velocityToSpeed = 0.0;
    std::array<bool, 4> soundMute {};
};

struct EnvelopePoint
{
    double level = 0.0, length = 1.0;
};

struct MorvaneEnvelope
{
    std::vector<EnvelopePoint> points;
    std::uint32_t loopStart = 0, loopEnd = 0, loopMode = 0;
    bool holdLoop = false, tempoSync = false, bipolar = false;
    double velocityToAmount = 0.0, speed = 0.0, velocityToSpeed = 0.0, keyToSpeed = 0.0;
};

struct MatrixRow
{
    std::uint32_t source = 0;
    std::int32_t destination = 0;
    double amount = 0.0;
};

constexpr int morvaneParamCount = 40;

struct MorvanePatch
{
    std::array<MorvaneSound, 4> sounds;
    std::vector<MorphPoint> morphPath;
    MorphSettings morph;
    std::vector<MorvaneEnvelope> envelopes;
    std::vector<MatrixRow> matrix;
    std::array<double, morvaneParamCount> params {};
    double noiseSpeed = 0.0, noiseLoopMode = 0.0, noiseFilterCutoff = 0.0, noiseFilterResonance = 0.0,
           noiseFilterKeyTracking = 0.0, noiseFilterType = 0.0, noiseMono = 0.0;
    std::string noiseSampleName, extraText;
    std::int32_t paramOffset = -1; // blob offset of parameter 0
};
} // namespace kelv::morvane

namespace kelv
{
/** The patch of a complete, consistent state; empty for anything else. Never throws. */
std::optional<morvane::MorvanePatch> parseMorvaneState (const std::vector<std::uint8_t>& state);

/** Whether the state reads as a whole. */
bool isMorvaneState (const std::vector<std::uint8_t>& state);

/** The noise sample the state names; empty when it names none or does not read. */
std::string morvaneNoiseSampleName (const std::vector<std::uint8_t>& state);

/** The blob offset of parameter `index` (little-endian f32), or -1 for an unreadable state or an
    index of 40 and above. A short parameter block may end before it: callers check that the four
    bytes lie inside the blob. */
int morvaneParamOffset (const std::vector<std::uint8_t>& state, unsigned index);
} // namespace kelv
