#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelv::sfz
{
/** Opcode name (trimmed, lower case) to value text (trimmed, case kept). */
using OpcodeMap = std::map<std::string, std::string>;

/** The regions of an SFZ text, each merged over the scopes around it, and the control opcodes. */
struct ParsedFile
{
    std::vector<OpcodeMap> regions;
    OpcodeMap control;
};

/** The text of an "#include" target, or nothing when it cannot be read. */
using IncludeReader = std::function<std::optional<std::string> (const std::string&)>;

/** Defines in force, longest name first. */
using DefineTable = std::vector<std::pair<std::string, std::string>>;

ParsedFile parse (const std::string& text, const IncludeReader& readInclude);
std::string preprocess (const std::string& text, const IncludeReader& readInclude, DefineTable& defines, int depth);
std::string trim (const std::string& text);
/** A key value as a MIDI note number ("60", "c4", "D#4", "eb4"); -1 when the text is no key. */
int parseKey (const std::string& text);
} // namespace kelv::sfz
