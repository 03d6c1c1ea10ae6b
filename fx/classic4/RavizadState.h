#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Ravizad's settings: the DR Ravizad state (thirteen curves and a parameter tail) and the slot
// state that carries it with the VDZ preset and the carrier patch as tagged records behind it.
// Plain data and pure functions; every read is bounds-checked.
namespace kelv::ravizad
{
struct Curve
{
    std::vector<double> x, y;
};

struct RavizadState
{
    std::int32_t version = 0;
    std::array<Curve, 13> curves;
    std::int32_t wet = 1000, vdz = 150, modLevel = 12800, modHp = 55000, carLevel = 0, carLp = 28000, noise = 0, noiseHp = 55000,
                 hold = 1666, attack = 1115, attackCurve = 0, release = 3500, releaseCurve = 0, freeze = 0, bandWidth = 349,
                 flatness = 100, modBandWidth = 2000, modPitch = 0, unisonPitch = 250, unisonPan = 128;
    bool holdRms = false;
    std::int32_t order = 2, unison = 0, bands = 47;
    std::int32_t draftStored = 1, modInput = 1, carInput = 0;
    bool lrEncoding = false, minTimes = true, toMod = true, threaded = true, subtractiveGate = true, toNoise = true, fromCar = false,
         fromConsonants = true;
    std::array<std::uint8_t, 13> curveAxis {};
    std::string carrierPreset;
    std::vector<std::int32_t> carrierNotes;
    std::uint64_t tailOffset = 0;

    bool draft() const noexcept { return draftStored == 0; }
};

/** The split slot state: the DR state and the two optional records. */
struct SlotState
{
    std::vector<std::uint8_t> drState, vdzPreset, carrierPatch;
};

/** Versions 5..8 (the version word's high half when it is 0x10000 or more); empty on any fault. */
std::optional<RavizadState> parseState (const std::vector<std::uint8_t>& bytes);

/** Splits a slot state; a missing or damaged trailer leaves everything as the DR state. */
SlotState readSlotState (const std::vector<std::uint8_t>& bytes);

/** The DR state, then the records (tag 1 the VDZ preset, tag 2 the carrier patch, each when not
    empty), their total length and "KVRZDATA"; without records the DR state unchanged. */
std::vector<std::uint8_t> writeSlotState (const std::vector<std::uint8_t>& drState, const SlotState& records);
} // namespace kelv::ravizad
