#pragma once

#include <cstdint>
#include <string>

namespace kelv
{
/** Fader or send position 0..1 to linear gain: 0.8 is unity, 1 is about 1.9033. */
float faderToGain (float x) noexcept;
/** The inverse of faderToGain, clamped to 0..1; 0 for a gain <= 0. */
float gainToFader (float g) noexcept;
/** (11^x - 1) / 10: the level law of knobs. */
float powerCurve11 (float x) noexcept;
/** 0.1 at 0 to 100 at 1, exponentially. */
double expKnob01To100 (float x) noexcept;
/** 0.1 at 0 to 2 at 1, linearly. */
double linKnob01To2 (float x) noexcept;

/** The sampler knob table: attack, decay, sustain, release, cutoff, resonance, start, end. */
std::string synthParamName (int row);
float synthParamValue (int row, float x) noexcept;
float synthParamNormalized (int row, float v) noexcept;

/** Delay in ticks that the song swing gives a note at a tick (odd steps are pushed late). */
std::int64_t swingDelay (std::int64_t tick, float swing, float swingMix) noexcept;
} // namespace kelv
