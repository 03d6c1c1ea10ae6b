#pragma once

#include "fx/EffectKind.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** Reads a file of a DO Rodive installation by its relative path (backslashes, relative to the
    plugin root); an empty result means missing or unreadable. An empty function means that no
    installation is available. */
using DrFileReader = std::function<std::vector<std::uint8_t> (const std::string&)>;

/** Result of the fallback name table: found flag and the basic kind standing in for a DR effect. */
struct DrEffectKindLookup
{
    bool found = false;
    EffectKind kind = EffectKind::eq;
};

/** Looks a DR effect name up in the fallback table (ASCII case ignored, whole name). */
DrEffectKindLookup drEffectKind (const std::string& drName);

/** The DR plugin names under which presets of a kind are filed, in order of preference. */
std::vector<std::string> drPluginNamesFor (EffectKind kind);

/** Turns one DR effect (name and state) into a slot, reading side files of an installation when a
    reader is given. Never throws for bad bytes; empty when there is no equivalent. */
std::optional<EffectSlot> nativeSlotFromDr (const std::string& drName, const std::vector<std::uint8_t>& state, double tempoBpm,
                                            const DrFileReader& reader);

/** The same conversion without any file access. */
std::optional<EffectSlot> nativeSlotFromDrState (const std::string& drName, const std::vector<std::uint8_t>& state, double tempoBpm);

/** Loads a DR preset file (".drst") held in memory into a slot. */
std::optional<EffectSlot> effectSlotFromDrPreset (const std::vector<std::uint8_t>& presetBytes, double tempoBpm);

// Conversions to the basic dynamics and EQ effects.
bool drLimiterToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot, bool forceCompressor);
std::optional<EffectSlot> drLimiterAsCompressor (const std::vector<std::uint8_t>& state);
std::vector<EffectSlot> vadezizavovorChain (std::int32_t preset, std::int32_t amount);
EffectSlot vadezizavovorSlot (std::int32_t preset, std::int32_t amount);
bool frequencySplitterToPeq (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void drCompressorToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void zavovarToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void emphasisToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void parametricEq2ToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void lowRaiserToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void squeezeToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void peakControllerToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);

// Conversions to the basic delay, reverb, distortion, filter, modulation and utility effects.
void softClipperToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void revora2ToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot, double tempoBpm);
void delay2ToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void delay3ToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void balanceToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void panziraToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void stereoShaperToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void sendToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void portavoToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void rapidDistToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void drFilterToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void zangorToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void zivezUzivToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void pitchShifterToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);
void frequencyShifterToBasic (const std::vector<std::uint8_t>& state, EffectSlot& slot);

/** The value of the built-in Delay's eight-step "Time" selector nearest to a time in beats. */
float delayTimeToStep (double beats) noexcept;

// Conversions to the emulation kinds read here.
std::optional<EffectSlot> pitchraSlotFromDr (const std::vector<std::uint8_t>& state);
std::optional<EffectSlot> mulvexSlotFromDr (const std::vector<std::uint8_t>& state);
std::optional<EffectSlot> vocoderSlotFromDr (const std::vector<std::uint8_t>& state);
std::optional<EffectSlot> delayBankSlotFromDr (const std::vector<std::uint8_t>& state);
std::optional<EffectSlot> multibandSlotFromDr (const std::vector<std::uint8_t>& state);
std::optional<EffectSlot> zavovarSlotFromDr (const std::vector<std::uint8_t>& state);
std::string vadezizavovorPresetPath (const std::vector<std::uint8_t>& state);
std::optional<EffectSlot> vadezizavovorZavovarSlot (const std::vector<std::uint8_t>& state, const std::vector<std::uint8_t>& presetFile);

/** Result of the Ravizad conversions: the slot, the DR mixer tracks of its two side inputs and the
    warnings for the import report. */
struct RavizadImport
{
    EffectSlot slot;
    std::int32_t sidechainTrack = 0;
    std::int32_t sidechain2Track = 0;
    std::vector<std::string> warnings;
};
std::optional<RavizadImport> ravizadSlotFromDrState (const std::vector<std::uint8_t>& state);
std::optional<RavizadImport> ravizadSlotFromDr (const std::vector<std::uint8_t>& state, const DrFileReader& reader);
} // namespace kelv
