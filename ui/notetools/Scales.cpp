#include "ui/notetools/Scales.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelv
{
namespace
{
// Pitch classes above the root, bit n for n semitones, in catalogue order.
constexpr std::uint16_t bits (std::initializer_list<int> pitchClasses)
{
    std::uint16_t mask = 0;
    for (int pc : pitchClasses)
        mask = (std::uint16_t) (mask | (1u << pc));
    return mask;
}

constexpr std::array<std::uint16_t, 9> scaleMasks {
    0,                                  // No scale
    bits ({ 0, 2, 4, 5, 7, 9, 11 }),    // Major
    bits ({ 0, 2, 3, 5, 7, 8, 10 }),    // Natural minor
    bits ({ 0, 2, 3, 5, 7, 8, 11 }),    // Harmonic minor
    bits ({ 0, 2, 4, 7, 9 }),           // Major pentatonic
    bits ({ 0, 3, 5, 7, 10 }),          // Minor pentatonic
    bits ({ 0, 3, 5, 6, 7, 10 }),       // Blues
    bits ({ 0, 2, 3, 5, 7, 9, 10 }),    // Dorian
    bits ({ 0, 1, 3, 5, 7, 8, 10 }),    // Phrygian
};

bool chosen (int scale) noexcept { return scale > 0 && scale < (int) scaleMasks.size(); }

constexpr std::array<const char*, 9> scaleNames { "No scale", "Major", "Natural minor", "Harmonic minor",
                                                  "Major pentatonic", "Minor pentatonic", "Blues", "Dorian", "Phrygian" };
} // namespace

int scaleCount() noexcept { return (int) scaleMasks.size(); }

const char* scaleName (int scale) noexcept
{
    return scale >= 0 && scale < (int) scaleNames.size() ? scaleNames[(size_t) scale] : "";
}

bool isInScale (int key, int root, int scale) noexcept
{
    if (! chosen (scale))
        return true;
    const auto pitchClass = (int) ((((std::int64_t) key - root) % 12 + 12) % 12);
    return (scaleMasks[(size_t) scale] & (1u << pitchClass)) != 0;
}

int stepInScale (int key, int direction, int root, int scale) noexcept
{
    const int d = direction > 0 ? 1 : -1;
    for (int k = key + d; k >= 0 && k <= 127; k += d)
        if (isInScale (k, root, scale))
            return k;
    return key;
}

int snapToScale (int key, int root, int scale) noexcept
{
    const int k = std::clamp (key, 0, 127);
    if (! chosen (scale))
        return k;
    for (int d = 0; d < 12; ++d)
    {
        if (k - d >= 0 && isInScale (k - d, root, scale))
            return k - d;
        if (k + d <= 127 && isInScale (k + d, root, scale))
            return k + d;
    }
    return k;
}
} // namespace kelv
