#pragma once

#include "fx/classic5/GozoBeatEnvelope.h"

#include "model/EffectSlot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Zivez Uziv state blob: a 12-byte "KVZU" header (version 1, the ticks per beat of the song
// positions) followed by the payload in the plugin's own state layout, so an imported DR state is
// kept unchanged. Message-thread code; readers never read past the end of their input.
namespace kelv::gozobeat
{
using Bytes = std::vector<std::uint8_t>;

constexpr int defaultTicksPerBeat = 96;
constexpr std::size_t blobHeaderSize = 12;

std::optional<State> parseState (const Bytes& payload);
Bytes writeState (const State& state);

Bytes makeStateBlob (const Bytes& payload, int ticksPerBeat);

struct BlobContent
{
    bool ok = false;
    Bytes payload;
    int ticksPerBeat = defaultTicksPerBeat;
};
BlobContent readStateBlob (const Bytes& blob);

struct StateAndTicks
{
    State state;
    int ticksPerBeat = defaultTicksPerBeat;
};
/** The blob's State and ticks per beat; the factory State and 96 for anything unreadable. */
StateAndTicks stateFromBlob (const Bytes& blob);

/** The State written back into a blob that keeps the previous blob's ticks per beat. */
Bytes blobFromState (const Bytes& previousBlob, const State& state);

/** Sets the ticks-per-beat field of a blob with the magic; values <= 0 change nothing. */
void setStateValue (Bytes& blob, int value);

/** The factory State as a blob at 96 ticks per beat, built once. */
Bytes defaultStateBlob();

/** The 36 slot names of the time or volume group; empty for unreadable bytes. */
std::vector<std::string> namesFromState (const Bytes& blob, bool volume);

/** A Zivez Uziv slot from a DR Zivez Uziv state; empty when it does not parse. */
std::optional<EffectSlot> slotFromDrState (const Bytes& drState, int ticksPerBeat);

/** The integer value of slot parameter index for p (0..1); 0 above index 7. */
int paramValue (unsigned index, float p) noexcept;
/** The slot value (0..1) of an integer parameter value; 0 above index 7. */
float paramFromValue (unsigned index, int v) noexcept;
/** Display text of a slot parameter. */
std::string formatParam (unsigned index, float p);
} // namespace kelv::gozobeat
