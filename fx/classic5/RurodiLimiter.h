#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Rurodi Limiter: a look-ahead peak limiter with ceiling and soft saturation, an RMS
// compressor that can listen to a side-chain, and a noise gate, feeding one gain signal smoothed
// by cascades of one-pole envelopes. Parameters are handled as the plugin's integers.
namespace kelv::drdyn
{
constexpr int limiterParamCount = 19;

/** One one-pole envelope stage of a cascade. */
struct EnvelopeStage
{
    double riseCoef = 0.0;
    double fallCoef = 0.0;
    double output = 0.0;
    bool sameCoef = true;
};

/** Runs n samples in place through the first `count` stages: each stage follows the previous
    stage's output (rounded to float) with its rise or fall coefficient. A settled block (every
    stage at the first sample's value, all samples equal) is left alone. Real-time safe. */
void runCascade (EnvelopeStage* stages, int count, float* samples, int n) noexcept;

/** (clamp (value, min, max) - min) / (max - min); 0 when max <= min. */
float normaliseParam (int value, int min, int max) noexcept;
/** min + lround ((max - min) * clamp01 (p)). */
int paramFromNormalised (float p, int min, int max) noexcept;

/** The text of a gain curve in dB: "-inf dB" at or below 0, "+0.0 dB" at unity. base7 picks
    (7^x - 1) / 6, otherwise (3^x - 1) / 2, with x = v / 1000. */
std::string gainCurveText (int v, bool base7);

struct LimiterState
{
    std::int32_t version = 0;
    std::array<int, 18> values {};
    bool exactCeiling = false;
};

/** A saved DR limiter state; none for fewer than 4 bytes or a version 5+ state under 76 bytes. */
std::optional<LimiterState> parseLimiterState (const std::vector<std::uint8_t>& bytes);
std::array<float, limiterParamCount> limiterParamsFromState (const LimiterState& state);
/** The default integers of the 18 numeric parameters. */
LimiterState defaultLimiterState();

std::string limiterParamName (int index);
std::string formatLimiterParam (int index, float value);

std::unique_ptr<Effect> createRurodiLimiterEffect();
} // namespace kelv::drdyn
