#pragma once

#include "instruments/ziveda/ZivedaPatch.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv::ziveda
{
/** A parsed and prepared sound (every used operator's table built), or empty when the bytes are
    not a readable saved state. Builds the operators on one thread each and waits for them. */
std::shared_ptr<Patch> parsePatch (const std::vector<uint8_t>& state);

/** Whether the bytes read as a saved state (the derived tables are not built). */
bool canParse (const std::vector<uint8_t>& state);

/** Reads a saved state into out (default fields); false when the bytes do not read. */
bool readState (const std::vector<uint8_t>& state, StateFields& out);

/** The state's inflated stream when it reads and is longer than 970 bytes. */
std::optional<std::vector<uint8_t>> inflateState (const std::vector<uint8_t>& state);

/** Reads one stored curve from a stream at offset; false when rejected or cut short. */
bool readCurve (const uint8_t* data, size_t size, size_t& offset, Curve& out);

/** Whether operator j takes part in the sound: it reaches an output, modulates or is a string. */
bool operatorUsed (const StateFields& fields, int j) noexcept;

struct ParamInfo
{
    const char* name = "";
    int32_t index = 0; // i32 slot of the parameter block; -1 is the portamento byte
    int32_t min = 0, max = 0;
};

/** The editable parameters: 25 fixed ones, then the FM and RM matrix cells. */
const std::vector<ParamInfo>& paramList();

/** The stored value of parameter i. */
std::optional<int> stateParam (const std::vector<uint8_t>& state, int i);

/** Stores parameter i (clamped to its range) into the state, re-encoded as stored blocks. */
bool setStateParam (std::vector<uint8_t>& state, int i, int value);
} // namespace kelv::ziveda
