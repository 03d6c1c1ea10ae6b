#pragma once

#include <cstddef>
#include <string>

namespace kelv
{
/** SHA-256 of the bytes as 64 lower-case hex digits. */
std::string sha256Hex (const void* data, std::size_t size);
} // namespace kelv
