#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The three classic filters re-created from DO Rodive: Fast LP (resonant two-pole low-pass), Free Filter (one
// cookbook biquad of seven types) and Filter (state-variable filter with an optional second stage), with their
// parameter texts and the readers of their DR states.
namespace kelv::drfilter
{
std::unique_ptr<Effect> createFastLPEffect();
std::unique_ptr<Effect> createFreeFilterEffect();
std::unique_ptr<Effect> createFilterEffect();

std::string formatFastLPParam (int index, float value);
std::string formatFreeFilterParam (int index, float value);
std::string formatFilterParam (int index, float value);

/** Saved DR states; the integers are on the plugin's own grids (mostly 0..1024). */
struct FastLPState
{
    std::int32_t version = 0, cutoff = 1024, resonance = 0;
};
struct FreeFilterState
{
    std::int32_t version = 0, type = 100, frequency = 512, q = 169, gain = 676;
    bool center = false;
};
struct FilterState
{
    std::int32_t version = 0, cutoff = 1024, resonance = 205, lowPass = 1024, bandPass = 0, highPass = 512;
    bool x2 = false, center = false;
};

/** Each reader gives nothing when the size or version does not fit. */
std::optional<FastLPState> parseFastLPState (const std::vector<std::uint8_t>& bytes);
std::optional<FreeFilterState> parseFreeFilterState (const std::vector<std::uint8_t>& bytes);
std::optional<FilterState> parseFilterState (const std::vector<std::uint8_t>& bytes);

std::array<float, 2> fastLPParams (const FastLPState& state);
std::array<float, 5> freeFilterParams (const FreeFilterState& state);
std::array<float, 7> filterParams (const FilterState& state);

/** A slot of the matching kind for the DR names "Rurodi Fast LP", "Rurodi Free Filter" and "Rurodi Filter" when
    their state reads; nothing for other names or unreadable states. */
std::optional<EffectSlot> slotFromDrState (const std::string& drName, const std::vector<std::uint8_t>& bytes);
} // namespace kelv::drfilter
