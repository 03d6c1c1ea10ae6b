#pragma once

// The scale catalogue that the piano roll, the note tools and the engine's keyboard mapping share:
// 0 "No scale", 1 Major, 2 Natural minor, 3 Harmonic minor, 4 Major pentatonic, 5 Minor
// pentatonic, 6 Blues, 7 Dorian, 8 Phrygian. Pure functions without allocation, safe on any thread
// (the MIDI input thread snaps incoming keys with them).

namespace kelv
{
/** True when no scale is chosen (scale 0, negative or past the catalogue), else when the key's
    pitch class above the root belongs to the scale. Negative roots count by pitch class. */
bool isInScale (int key, int root, int scale) noexcept;

/** The key clamped to 0..127, moved to the nearest key of the scale within 11 semitones; at equal
    distance the lower key wins. With no scale, the clamped key. */
int snapToScale (int key, int root, int scale) noexcept;

/** The next key up (direction > 0) or down whose pitch class belongs to the scale; the key itself
    when none lies within 0..127. Without a scale, simply one key up or down inside 0..127. */
int stepInScale (int key, int direction, int root, int scale) noexcept;

/** Number of catalogue entries, "No scale" included. */
int scaleCount() noexcept;
/** The catalogue name of a scale ("" outside the catalogue). */
const char* scaleName (int scale) noexcept;
} // namespace kelv
