#pragma once

#include <cstdint>
#include <string>

namespace kelv
{
/** The text of a 64-bit id: exactly 16 lower-case hex digits, most significant first. */
std::string hex64 (std::uint64_t value);

/** The value of 1 to 16 hex digits (either case); 0 for anything else, so 0 also means invalid. */
std::uint64_t parseHex64 (const std::string& text);
} // namespace kelv
