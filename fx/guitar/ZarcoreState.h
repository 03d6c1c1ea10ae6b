#pragma once

// What the rest of the system sees of the guitar multi-effect without running it: parameter names
// and texts, the cabinet impulse chunk carried in the slot, the impulse WAV reader and the import
// of a DO Rodive state.

#include "fx/EffectDescriptors.h"
#include "fx/drmap/DrEffectConversion.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::zarcore
{
std::string parameterName (int index);
std::string formatParameter (int index, float value);
const char* pedalName (int kind) noexcept;
const EffectDescriptor& describe() noexcept;

/** Normalised slot value to the engine's raw value: the cabinet model 0..20, pedal kinds 0..11. */
float rawFromNormalised (int index, float value) noexcept;

/** The relative path of a cabinet model's impulse file (1..20); empty for other models. */
std::string impulsePath (int model);

struct ImpulseEntry
{
    int model = 0;
    std::vector<std::uint8_t> file;
};

std::vector<std::uint8_t> writeImpulseChunk (const std::vector<ImpulseEntry>& entries);
/** The entries of a chunk; a damaged chunk gives the entries before the damage. */
std::vector<ImpulseEntry> readImpulseChunk (const std::vector<std::uint8_t>& chunk);
bool hasImpulse (const std::vector<std::uint8_t>& state, int model);

struct ImpulseAudio
{
    std::vector<float> channel0, channel1;
    int channels = 0;
    float sampleRate = 0.0f;
    bool valid = false;
};

/** 16, 24 or 32-bit integer or 32-bit float WAV, mono or stereo; anything else is invalid. */
ImpulseAudio readImpulseWav (const std::vector<std::uint8_t>& file);

/** A kind-59 slot from DO Rodive's saved state, with the installation's impulses when a reader is
    given. Empty when the state does not parse. */
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& drState, const DrFileReader& reader);
} // namespace kelv::zarcore
