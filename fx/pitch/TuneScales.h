#pragma once

#include <cstdint>

// Which notes pitch correction may aim at, and which of them a sung pitch goes to: scales rotated
// to their root, per-key states and overrides, steps within a scale and the key of a recording.
namespace kelv::kelvtune
{
enum KeyState : std::int32_t
{
    followClasses = 0, legalKey = 1, illegalNearest = 2, illegalUp = 3, illegalDown = 4, bypassedKey = 5
};

const char* scaleName (int index) noexcept;
/** The legal pitch classes (bit 0 = C) of a scale on its root; Chromatic and Custom are not rotated. */
std::uint16_t scaleMask (int scale, int root, std::uint16_t customMask) noexcept;
/** The legal note nearest a pitch, holding the current note within tolerance + 0.5 semitone; a
    mask of 0 allows every note. */
int nearestAllowedNote (double pitch, std::uint16_t mask, int currentNote, double tolerance) noexcept;
int nearestNoteWithDirections (double pitch, std::uint16_t mask, int currentNote, double tolerance, const int* directions) noexcept;

int keyOverride (const float* params, int key) noexcept;
/** Writes the key's digit into its "Key map" value and returns the value's new integer. */
int setKeyOverride (float* params, int key, int state) noexcept;
bool hasKeyOverrides (const float* params) noexcept;
void clearKeyOverrides (float* params) noexcept;
int keyState (const float* params, int key, std::uint16_t mask) noexcept;
int chooseNoteByKeyStates (double pitch, const float* params, std::uint16_t mask, int currentNote, double tolerance) noexcept;
int nextRemoveState (int state) noexcept;
int stepInScale (int note, std::uint16_t mask, int steps) noexcept;

struct DetectedKey
{
    std::int32_t root = -1, mode = 1; // mode 1 major, 2 minor
};
DetectedKey detectKey (const double* weights) noexcept;
} // namespace kelv::kelvtune
