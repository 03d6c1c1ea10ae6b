#pragma once

#include "model/Pattern.h"

#include <vector>

namespace kelv
{
/** Every note of the note's channel that shares its non-zero group number, else just the note;
    empty for an invalid index. The group number is the note's tag. */
std::vector<int> noteGroupOf (const Pattern& pattern, int note);

/** Gives the listed notes fresh group numbers: each old group among them becomes a new one above
    every number in use, so copies are grouped like their originals but apart from them. */
void regroupNotes (Pattern& pattern, const std::vector<int>& indexes);

namespace notetools
{
/** Colour group clamp(group, 0, 15) for each valid index. */
void setColourGroup (Pattern& pattern, const std::vector<int>& indexes, int group);
/** With more than one valid index, all get one new group number above every number in use. */
void groupNotes (Pattern& pattern, const std::vector<int>& indexes);
/** Group number 0 for each valid index. */
void ungroupNotes (Pattern& pattern, const std::vector<int>& indexes);
} // namespace notetools
} // namespace kelv
