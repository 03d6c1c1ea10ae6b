#pragma once

#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Vizo Fildor's settings as read from a DO Rodive state: eight filter units with their modulation, the DR
// parameter numbering and the map between it and the 48 slot parameters.
namespace kelv::fildor
{
struct CurvePoint
{
    float length = 0.0f, value = 0.0f, tension = 0.0f;
    std::uint8_t shape = 0;
};

struct Curve
{
    std::int32_t kind = 0, format = 0;
    std::vector<CurvePoint> points;
    std::uint32_t flags = 0;
    std::int32_t enabled = 0, spare = 0, loopStart = -1, loopEnd = -1;
};

struct Articulator
{
    float base = 0.0f, depth = 0.0f, spare = 0.0f;
    std::array<Curve, 10> patterns;
    Curve lfoCurve;
    std::int32_t lfoSpeed = 40000, lfoTension = 0, lfoSkew = 128, lfoPulse = 0;
    std::uint32_t lfoPhase = 0;
    Curve mapX, mapY, mapFollower;
};

struct Unit
{
    std::array<std::int32_t, 12> param {};
    std::int32_t stages = 0, filterType = 0;
    bool variant = false, enabled = false, shaperOn = false;
    Curve shaperCurve;
    std::int32_t shaperBipolar = 0;
    std::array<Articulator, 8> articulators; // pan, volume, cutoff, resonance, low-, band-, high-pass level, shaper mix
};

struct State
{
    std::int32_t version = 1;
    std::array<std::int32_t, 8> global { 128, 128, 128, 4096, 8192, 1, 512, 512 };
    std::int32_t soloUnit = -1, controlRate = 0, oversampling = 1;
    bool smoothXY = true, dcFilter = false, keepPosition = true, interpolateShaper = false;
    std::int32_t followerSource = 0;
    std::array<Unit, 8> units;
};

constexpr int drParamCount = 359;
constexpr int slotParamCount = 48;

/** Empty when the bytes are not a readable Vizo Fildor state. */
std::shared_ptr<const State> parseState (const std::vector<std::uint8_t>& bytes);

void drParamRange (int index, std::int32_t& min, std::int32_t& max) noexcept;
std::int32_t rawDrParam (const State& state, int index) noexcept;
int drParamFromNative (int slotIndex) noexcept;
/** -1 for DR indexes without a slot parameter. */
int nativeParamFromDr (int drIndex) noexcept;

/** Slot value 0..1 of a raw DR value, and back. */
float slotValueFromRaw (int drIndex, std::int32_t raw) noexcept;
std::int32_t rawFromSlotValue (int drIndex, float value) noexcept;

/** The DR volume law of a level (a stored integer / 128), and its signed form. */
float volumeLaw (float e) noexcept;
float signedVolumeLaw (float e) noexcept;

std::string formatParam (int index, float value);

/** A slot of kind 62 keeping the DR bytes, with its 48 parameters from the state; nothing when the bytes do not
    read. */
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes);
} // namespace kelv::fildor
