#pragma once

#include <cstdint>
#include <vector>

namespace kelv
{
/** One point of a DR envelope: time since the previous point, value, tension and curve type. */
struct VizoFildorEnvelopePoint
{
    double delta = 0.0;
    double value = 0.0;
    float tension = 0.0f;
    std::uint32_t curveType = 0;
};

/** A volume curve: points whose x are deltas (positions are running sums). */
struct VizoFildorCurve
{
    struct Point
    {
        double x = 0.0;
        double y = 1.0;
    };
    std::vector<Point> points;

    /** 1 for an empty curve; the first y before the first position, the last after the last,
        linear in between (a span shorter than 1e-12 counts as 1e-12). */
    double valueAt (double x) const noexcept;
};

/** A modulation source of a unit (cutoff or resonance). */
struct VizoFildorArticulator
{
    float envelopeAmount = 0.0f;
    float modulationScale = 1.0f;
    bool envelopeOn = false, envelopeUsable = false;
    std::vector<VizoFildorEnvelopePoint> envelope;
    bool lfoOn = false, lfoSecond = false, lfoThird = false;
    float lfoDepth = 0.0f;
    std::int32_t lfoRate = 0;
    std::uint32_t lfoPhase = 0;
};

struct VizoFildorUnit
{
    std::int32_t cutoffEnvelopeDepth = 0;
    std::int32_t cutoff = 128, resonance = 0;
    std::int32_t lowPassLevel = 128, bandPassLevel = 0, highPassLevel = 0;
    std::int32_t pan = 0, level = 128, signedLevel = 128;
    std::int32_t chainToNext = 0;
    std::int32_t stages = 1, filterType = 0;
    bool filterFlag = false, enabled = false;
    float panLfoDepthScale = 1.0f;
    bool panLfoOn = false, panLfoSecond = false, panLfoThird = false;
    float panLfoDepth = 0.0f;
    std::int32_t panLfoRate = 0, panLfoTension = 0;
    std::int32_t panLfoShape[2] {};
    std::uint32_t panLfoPhase = 0;
    float volumeLevel = 1.0f;
    float volumeEnvelopeAmount = 1.0f;
    VizoFildorCurve volumeA, volumeB;
    bool volumeEnvelopeOn = false, volumeEnvelopeUsable = false;
    std::vector<VizoFildorEnvelopePoint> volumeEnvelope;
    VizoFildorArticulator cutoffArticulator, resonanceArticulator;
};

struct VizoFildorState
{
    bool ok = false;
    std::int32_t masterLevel = 128;
    double masterA = 0.0, masterB = 0.0;
    std::int32_t soloUnit = -1;
    VizoFildorUnit units[8];
};

/** Reads a DR "Rurodi Vizo Fildor" state: a version word (1..12, high 16 bits when 0x10000 or
    more) and a compressed body. The body's layout is not supported by this build; such states
    report ok = false, and only the version is checked. */
VizoFildorState parseVizoFildorState (const std::vector<std::uint8_t>& state);
} // namespace kelv
