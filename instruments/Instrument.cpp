#include "instruments/Instrument.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void Instrument::setPitchBend (float semitones)
{
    pitchBendCents = std::isfinite (semitones) ? semitones * 100.0f : 0.0f;
}

double noteVelocityLevel (float velocity) noexcept
{
    // Written so that a NaN velocity counts as 0: a NaN level would poison every effect state
    // downstream of the voice.
    const float v = velocity > 0.0f ? std::min (velocity, 1.0f) : 0.0f;
    return (std::pow (11.0, 1.28 * v) - 1.0) / 10.0;
}

VoiceLevel voiceLevelOfGains (float leftGain, float rightGain) noexcept
{
    VoiceLevel level;
    level.volume = std::sqrt ((leftGain * (double) leftGain + rightGain * (double) rightGain) / 2.0);
    level.pan = level.volume > 0.0 ? std::atan2 ((double) rightGain, (double) leftGain) * 1.2732395447351628 - 1.0 : 0.0;
    if (std::abs (level.pan) < 1.0e-9)
        level.pan = 0.0;
    return level;
}
} // namespace kelv
