#pragma once

#include "model/Pattern.h"

#include <vector>

// Selection rules over a scope of note indexes. Each rule first keeps only the valid indexes of the
// scope (sorted, without repeats) and returns its result sorted ascending. None changes the pattern.
namespace kelv::notetools
{
std::vector<int> validNoteIndexes (const Pattern& pattern, std::vector<int> scope);
/** Sorted unique entries of a that are not in b. */
std::vector<int> without (std::vector<int> a, std::vector<int> b);
/** The valid scope in time order: stable-sorted by (start, key). */
std::vector<int> notesInTimeOrder (const Pattern& pattern, const std::vector<int>& scope);
/** The 1st, 3rd, 5th ... notes in time order. */
std::vector<int> everyOtherNote (const Pattern& pattern, const std::vector<int>& scope);
std::vector<int> mutedNotes (const Pattern& pattern, const std::vector<int>& scope);
/** Notes that start before an earlier note of the same key has ended (the first of a run is kept out). */
std::vector<int> overlappingNotes (const Pattern& pattern, const std::vector<int>& scope);
/** Notes covered whole by another note of the same key; of two identical notes only the later one. */
std::vector<int> stackedNotes (const Pattern& pattern, const std::vector<int>& scope);
std::vector<int> selectByColour (const Pattern& pattern, const std::vector<int>& scope, int group);
/** Velocities within [low, high], with a tolerance of 1e-6 on both sides. */
std::vector<int> selectByVelocity (const Pattern& pattern, const std::vector<int>& scope, float low, float high);
/** Each note taken independently with the probability, reproducibly from the seed. */
std::vector<int> selectRandomShare (const Pattern& pattern, const std::vector<int>& scope, float probability, int seed);
/** The loudest (or quietest) share of the notes, at least one. */
std::vector<int> selectVelocityShare (const Pattern& pattern, const std::vector<int>& scope, float share, bool loudest);
} // namespace kelv::notetools
