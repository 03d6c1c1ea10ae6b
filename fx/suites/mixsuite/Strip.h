#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::mixsuite::ridge
{
/** "Dezodavu Zevuv": the console channel strip (classic, voicing, 4K, modern and vocal modes, and the drive stage). */
std::unique_ptr<Effect> createStrip();

/** The editor's equaliser graph: the response in dB at a frequency, from the slot's values. */
double stripEqCurve (const float* params, double sampleRate, double frequencyHz) noexcept;

/** The editor's compressor graph: the output level in dB for a steady input level. */
double stripCompressorCurve (const float* params, double inputDb) noexcept;
} // namespace kelv::mixsuite::ridge
