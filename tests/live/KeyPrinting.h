#pragma once

#include "live/Key.h"

#include <ostream>

namespace kelv::live
{
/** Keys in test messages by their text form. */
inline void PrintTo (const Key& key, std::ostream* out)
{
    *out << keyToString (key) << (key.kind == Key::none || key.kind > Key::row ? "(" + std::to_string (key.kind) + ")" : "");
}
} // namespace kelv::live
