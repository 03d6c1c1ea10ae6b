#include "instruments/vayler/VaylerState.h"

#include <cmath>
#include <cstring>

namespace kelv::vayler
{
namespace
{
    constexpr int ranges[parameterCount] = { 6,     2,     65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 3, 65535, 65535,
                                             65535, 65535, 65535, 65535, 3,     15,    65535, 65535, 65535, 5,     65535, 1,     1, 127 };
    constexpr const char* names[parameterCount] = { "Strings",  "Coils",    "Pickup",  "Tone",     "Slap",    "Fret",     "Harmonic", "Damp",
                                                    "Vel volume", "Vel damp", "",        "",         "Amp type", "Drive",  "Presence", "Feedback",
                                                    "EQ low",   "EQ mid",   "EQ high", "Cabinet",  "Effect",  "FX par 1", "FX par 2", "",
                                                    "Mode",     "Timing",   "Latch",   "Glissando", "Pitchbend 2" };

    std::uint32_t wordAt (const std::vector<std::uint8_t>& b, size_t at)
    {
        return (std::uint32_t) b[at] | (std::uint32_t) b[at + 1] << 8 | (std::uint32_t) b[at + 2] << 16 | (std::uint32_t) b[at + 3] << 24;
    }

    bool holdsParameter (const std::vector<std::uint8_t>& blob, int index)
    {
        return index >= 0 && index < parameterCount && isValidState (blob) && blob.size() >= 4 + 4 * ((size_t) index + 1);
    }
} // namespace

bool isValidState (const std::vector<std::uint8_t>& blob)
{
    if (blob.size() < 4)
        return false;
    const auto version = wordAt (blob, 0);
    if (version > 1)
        return false;
    return blob.size() >= 4 + 4 * (size_t) (version == 0 ? 28 : 29);
}

std::vector<std::int32_t> stateParameters (const std::vector<std::uint8_t>& blob)
{
    if (! isValidState (blob))
        return {};
    const int count = wordAt (blob, 0) == 0 ? 28 : 29;
    std::vector<std::int32_t> values ((size_t) parameterCount, 0);
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = (std::int32_t) wordAt (blob, 4 + 4 * (size_t) i);
    return values;
}

int parameterRange (int index) { return index >= 0 && index < parameterCount ? ranges[index] : 1; }

const char* parameterName (int index) { return index >= 0 && index < parameterCount ? names[index] : ""; }

std::optional<float> readParameter (const std::vector<std::uint8_t>& blob, int index)
{
    if (! holdsParameter (blob, index))
        return std::nullopt;
    return (float) (std::int32_t) wordAt (blob, 4 + 4 * (size_t) index);
}

bool writeParameter (std::vector<std::uint8_t>& blob, int index, float value)
{
    if (! holdsParameter (blob, index) || ! std::isfinite (value))
        return false;
    const double r = std::round ((double) value);
    const auto raw = (std::uint32_t) (std::int32_t) (r > 2147483647.0 ? 2147483647.0 : (r < -2147483648.0 ? -2147483648.0 : r));
    for (int k = 0; k < 4; ++k)
        blob[4 + 4 * (size_t) index + (size_t) k] = (std::uint8_t) (raw >> (8 * k));
    return true;
}
} // namespace kelv::vayler
