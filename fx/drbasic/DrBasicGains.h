#pragma once

#include <cstdint>
#include <string>

// What the DR panner, balance and send share: the volume curve, the pan law, the four-gain stereo
// matrix with its rate-limited ramp, and the pan and level texts. Real-time safe except the texts.
namespace kelv::drbasic
{
/** (11^(n/256) - 1) / 10 in single precision; exactly 1 at n = 256. */
float volumeGain (int n) noexcept;

/** Output left = ll * L + rl * R, output right = lr * L + rr * R. */
struct GainMatrix
{
    float ll = 0.0f, rr = 0.0f, rl = 0.0f, lr = 0.0f;
};

/** The pan law for p in -1..1 at volume gain v: a full pan sends both channels at half gain to
    that side. */
GainMatrix panLaw (float p, float v) noexcept;

/** Ramps current towards target over len samples (each step at most maxStep) and applies the
    matrix to the channels in place; a still unity matrix leaves them untouched. */
void rampMatrixInPlace (float* left, float* right, int len, GainMatrix& current, const GainMatrix& target, float maxStep) noexcept;

/** The same ramp, with the matrix output added into sendLeft and sendRight. */
void rampMatrixInto (const float* left, const float* right, float* sendLeft, float* sendRight, int len, GainMatrix& current,
                     const GainMatrix& target, float maxStep) noexcept;

/** "Centre", or "%d%% L" / "%d%% R" of the distance from the centre on a 128 scale. */
std::string panText (int position, int centre);

/** "%+.1f dB", or "-inf dB" for a gain of 0 or less. */
std::string gainDbText (float gain);

/** The volume text of a 0..1 slot value (0..320 on the grid). */
std::string volumeText (float value);
} // namespace kelv::drbasic
