#pragma once

#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** One file of a project skeleton export. */
struct ProjectSkeletonItem
{
    std::uint8_t kind = 0;   // 0 mixer track state, 1 effect preset, 2 score
    std::string folder;      // "Mixer", "Effects" or "Scores"
    std::string name;        // base name without extension, safe and unique in the export
    std::int32_t first = 0;  // insert (kinds 0, 1) or pattern (kind 2)
    std::int32_t second = -1; // -1, effect slot, or channel
};

/** Appends the item under a name not yet used in its folder ("name (2)", "name (3)", ...). */
void addProjectSkeletonItem (std::vector<ProjectSkeletonItem>& items, std::vector<std::string>& usedPaths,
                             ProjectSkeletonItem item);

/** A file name with the characters that files may not hold replaced by "_" and without leading or
    trailing dots and blanks; the fallback when nothing is left. */
std::string safeFileNameOr (const std::string& name, const std::string& fallback);
} // namespace kelv
