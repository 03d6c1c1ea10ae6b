#pragma once

#include "fx/drmap/DrEffectConversion.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The Roderizizo's chain of up to four modules as read from a DO Rodive state, and the effect's "KVRD" chunk
// that carries that state together with the cabinet impulse files it needs.
namespace kelv::roderizizo
{
struct ModuleRecord
{
    std::int32_t recordVersion = 1;
    std::int32_t category = 0; // 0 Distortion, 1 Filter, 2 Chorus, 3 Amp/Cab
    std::int32_t distortionType = 0, oversampling = 0;
    bool lowCut = false, off = false;
    std::int32_t filterType = 0;
    bool filterFlag = false;
    std::int32_t impulse = 0;
    std::array<std::int32_t, 49> words {};
    std::int32_t chorusVariant = 0;
    std::vector<std::uint8_t> impulseData;
};

struct RoderizizoState
{
    std::int32_t version = 5;
    std::vector<ModuleRecord> modules;
    bool clipper = true;
    std::array<std::int32_t, 4> slots { 0, 1, 2, 3 };
    bool valid = false;
};

struct ImpulseRow
{
    const char* menuName; // headings start with '-'
    std::string fileName; // empty for headings
    float gain;
};

/** The 59 rows of cabinet impulses. */
const std::vector<ImpulseRow>& impulseTable();

RoderizizoState parseDrState (const std::vector<std::uint8_t>& bytes);

/** A "KVRD" chunk, or else a bare DR state. */
RoderizizoState readState (const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> writeStateChunk (const std::vector<std::uint8_t>& drState,
                                           const std::map<std::int32_t, std::vector<std::uint8_t>>& impulseFiles);

/** The impulse rows the Amp/Cab modules need, each once, headings left out. */
std::vector<std::int32_t> usedImpulses (const RoderizizoState& state);

/** Relative path of an impulse file in a DO Rodive installation; empty for a heading row. */
std::string impulsePath (std::int32_t index);

/** Slot parameters 0..12: each module's In, Mix and Out, then the clipper. */
std::array<float, 13> stateToParams (const RoderizizoState& state);

std::string categoryName (const ModuleRecord& record);

/** The slot of a DR "Roderizizo": its state with the impulse files the reader finds (none without a reader);
    nothing when the state is invalid. */
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& drState, const DrFileReader& reader);
} // namespace kelv::roderizizo
