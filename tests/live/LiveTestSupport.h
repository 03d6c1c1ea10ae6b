#pragma once

#include "live/Key.h"
#include "live/SongParts.h"

#include <ostream>
#include <vector>

namespace kelv::live
{
/** Keys in test messages by their text form. */
inline void PrintTo (const Key& key, std::ostream* out)
{
    *out << keyToString (key) << (key.kind == Key::none || key.kind > Key::row ? "(" + std::to_string (key.kind) + ")" : "");
}

/** The keys at which two songs hold different values. */
inline std::vector<Key> differingKeys (const Song& a, const Song& b)
{
    const auto ua = parts::unfold (a), ub = parts::unfold (b);
    parts::RefSpace space;
    auto keys = parts::keysOf (ua);
    keys.merge (parts::keysOf (ub));
    std::vector<Key> differing;
    for (const auto& key : keys)
        if (! parts::sameAt (ua, ub, key, space))
            differing.push_back (key);
    return differing;
}
} // namespace kelv::live
