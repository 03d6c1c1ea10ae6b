#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::stateparams
{
/** The parameters an effect kind keeps inside its saved plugin state, by name in table order; an
    entry's position is its state-parameter index. */
struct Table
{
    std::vector<std::string> names;

    /** The first entry with exactly this name; -1 for a null name or none. */
    int find (const char* name) const noexcept;
    /** Entry i's name, or "" when i is out of range. */
    const char* name (int i) const noexcept;
    int size() const noexcept { return (int) names.size(); }
};

/** The table of a kind (only the low byte counts), or null for a kind without one. Built on first
    request and kept, with its texts, until the process ends. */
const Table* table (int kind);

/** "B", bank + 1, a blank and the text: "B1 On" for bank 0. */
std::string bandParamName (int bank, const char* text);
} // namespace kelv::stateparams
