#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The saved settings of the spectral generator (and its Magic Dust variant): reading them into a
// ZareState, the import's upgrade of old layouts and single parameter reads and writes.
namespace kelv
{
struct ZareCurvePoint
{
    double time = 0.0, value = 0.0, tension = 0.0;
    std::uint32_t shape = 0;
};

struct ZareCurve
{
    std::int32_t header = 0, format = 0;
    std::vector<ZareCurvePoint> points;
    std::int32_t flags = 0, enabled = 0, decayPoint = -1, loopStart = -1, sustainPoint = -1;
    std::uint32_t readerFlags = 0;
    double defaultValue = 0.0;
};

struct ZareTarget
{
    double base = 0.0, amount = 0.0, third = 0.0;
    ZareCurve envelope;
    std::int32_t envAttackScale = 0, envDecayScale = 0, envSustainOffset = 0, envReleaseScale = 0;
    ZareCurve lfo;
    std::int32_t lfoSpeed = 0, lfoTension = 0, lfoSkew = 0, lfoPulse = 0, lfoPhase = 0;
    ZareCurve keyCurve, velocityCurve, modXCurve, modYCurve;
    std::int32_t bipolar = 0;
};

struct ZareState
{
    int version = 0;
    std::vector<std::uint8_t> data; // the inflated body, upgraded to the 256-byte block layout
    std::array<std::int32_t, 64> params {};
    std::uint8_t delayTempoSync = 0, delayOn = 0, unusedHeaderByte = 0;
    std::array<std::int32_t, 3> eqBandType {};
    std::array<ZareTarget, 13> targets;
    std::array<ZareCurve, 4> spectrumCurves;
    int mode = 0; // 0 Zare, 1 Dodarar
};

/** Curve default value and combine rule of each modulation target. */
extern const double zareTargetDefault[13];
extern const std::int32_t zareTargetBipolar[13];

/** The state read in mode 0 (Zare) or 1 (Dodarar), or nothing when any part of it is missing. */
std::optional<ZareState> parseZareState (const std::vector<std::uint8_t>& state, int mode);
bool isZareState (const std::vector<std::uint8_t>& state);
bool isDodararState (const std::vector<std::uint8_t>& state);

/** What the import keeps of a Zare state: layouts older than 14 rewritten as version 14 with
    stored blocks, everything else copied. */
std::vector<std::uint8_t> normalizeZareState (const std::vector<std::uint8_t>& state);

/** Parameter 0..65 of a stored state (64/65 the delay bytes, 53 the reverb switch). */
std::optional<std::uint32_t> zareParam (const std::vector<std::uint8_t>& state, unsigned index);
/** Writes parameter 0..65 in place; false (state unchanged) when the state does not read. */
bool setZareParam (std::vector<std::uint8_t>& state, unsigned index, int value);
} // namespace kelv
