#include "instruments/Instrument.h"

#include <cmath>

namespace kelv
{
void Instrument::setPitchBend (float semitones)
{
    pitchBendCents = std::isfinite (semitones) ? semitones * 100.0f : 0.0f;
}
} // namespace kelv
