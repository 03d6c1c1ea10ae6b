#pragma once

#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Readers of the saved states of five legacy DO Rodive effects and the maps of their integers
// onto the native slots. Run during project import, never on the audio thread.
namespace kelv::drlegacy
{
struct BassBoostState
{
    bool valid = false;
    std::int32_t frequency = 0, amount = 0;
};

struct Eq7State
{
    bool valid = false;
    std::array<std::int32_t, 7> gains {};
};

struct Delay1State
{
    bool valid = false;
    std::int32_t input = 0, feedback = 0, cutoff = 0, tempo = 0, time = 0, mode = 0;
};

std::optional<std::int32_t> parsePhaseInverterState (const std::vector<std::uint8_t>& state);
std::optional<std::int32_t> parseCenterState (const std::vector<std::uint8_t>& state);
BassBoostState parseBassBoostState (const std::vector<std::uint8_t>& state);
Eq7State parseEq7State (const std::vector<std::uint8_t>& state);
Delay1State parseDelay1State (const std::vector<std::uint8_t>& state);

void phaseInverterStateToParams (std::int32_t value, float* params);
void centerStateToParams (std::int32_t value, float* params);
void bassBoostStateToParams (const BassBoostState& state, float* params);
void eq7StateToParams (const Eq7State& state, float* params);
void delay1StateToParams (const Delay1State& state, float* params);

/** The slot of one of the five legacy effects when the name matches (ASCII case ignored) and its
    state reads; nothing otherwise. */
std::optional<EffectSlot> legacySlotFromDrState (const std::string& drName, const std::vector<std::uint8_t>& state);
} // namespace kelv::drlegacy
