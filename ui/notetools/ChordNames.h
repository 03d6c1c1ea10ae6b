#pragma once

#include <string>
#include <vector>

namespace kelv::notetools
{
struct DetectedChord
{
    int root = -1; // the lowest key of the root's pitch class
    int bass = -1; // the lowest key
    std::string text; // root letters, quality, and "/" with the bass when it is not the root
    bool found = false;
};

/** Names the chord the keys make (keys outside 0..127 are ignored): a known quality over one of
    its pitch classes, the bass's own first. Fewer than two pitch classes, or no known quality,
    finds nothing. */
DetectedChord detectChord (std::vector<int> keys, bool flats);
} // namespace kelv::notetools
