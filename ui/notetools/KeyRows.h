#pragma once

namespace kelv
{
/** The key rows an editor shows, from key 127 down: all 128, or only the keys of a scale. */
struct KeyRows
{
    int keyAtRow[128] {};
    int rowOfKey[128] {}; // -1 for a key folded away
    int rowCount = 0;

    /** With fold and a known scale above 0 only the keys of the scale get rows. */
    static KeyRows build (int root, int scale, bool fold);

    /** The key that many shown rows above (positive) or below (negative) the key; with rows 0 a
        folded-away key becomes the next shown key above it. */
    static int offsetKey (const KeyRows& rows, int key, int rowsUp);
};
} // namespace kelv
