#include "fx/blocks/ParamMaps.h"

#include <algorithm>
#include <cmath>

namespace kelv::dsp
{
namespace
{
double unit (double v) noexcept { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
float unitFloat (double v) noexcept { return (float) unit (v); }

constexpr double ln250 = 5.521460917862246;
} // namespace

double linParam (double v, double lo, double span) noexcept { return lo + span * unit (v); }
float linParamInverse (double x, double lo, double span) noexcept { return unitFloat ((x - lo) / span); }
double expParam (double v, double lo, double ratio) noexcept { return lo * std::pow (ratio, unit (v)); }
float expParamInverse (double x, double lo, double logRatio) noexcept { return unitFloat (std::log (std::max (x, 1e-9) / lo) / logRatio); }
double ratioParam (double v) noexcept { return 1.0 + (std::pow (250.0, unit (v)) - 1.0) * 49.0 / 249.0; }
float ratioParamInverse (double x) noexcept { return unitFloat (std::log ((std::max (x, 1.0) - 1.0) * 249.0 / 49.0 + 1.0) / ln250); }
int choiceParam (double v, int count) noexcept { return std::clamp ((int) std::lround ((float) unit (v) * (float) (count - 1)), 0, count - 1); }
double decadeParam (double v) noexcept { return 0.01 * std::pow (1000.0, unit (v)); }
float decadeParamInverse (double x) noexcept { return unitFloat (std::log10 (std::max (x, 1e-6) / 0.01) / 3.0); }
double octaveParam (double v) noexcept { return std::exp2 (10.0 * unit (v) - 4.0); }
float octaveParamInverse (double x) noexcept { return unitFloat ((std::log2 (std::max (x, 1e-6)) + 4.0) / 10.0); }
int choiceFromParam5 (double v) noexcept { return choiceParam (v, 5); }
} // namespace kelv::dsp

namespace kelv::mixsuite
{
double tenFromParam (double v) noexcept { return dsp::linParam (v, 0.0, 10.0); }
double dbFromParamPm12 (double v) noexcept { return dsp::linParam (v, -12.0, 24.0); }
double freqFromParam20To1k (double v) noexcept { return dsp::expParam (v, 20.0, 50.0); }
double freqFromParam1kTo20k (double v) noexcept { return dsp::expParam (v, 1000.0, 20.0); }
double dbFromParamMinus24 (double v) noexcept { return dsp::linParam (v, -24.0, 24.0); }

float trimBalance (float a, float b, float c) noexcept
{
    const auto clamp01 = [] (float v) { return std::clamp (v, 0.0f, 1.0f); };
    a = clamp01 (a);
    b = clamp01 (b);
    c = clamp01 (c);
    return clamp01 ((24.0f * a - 24.0f + 10.0f * (b - c) * 1.6f + 24.0f) / 24.0f);
}
} // namespace kelv::mixsuite

namespace kelv::mixsuite::ridgeimport
{
namespace
{
constexpr double ln20 = 2.995732273553991, ln12_5 = 2.5257286443082556, ln10 = 2.302585092994046, ln50 = 3.912023005428146;
} // namespace

double highFreqFromParam (double v) noexcept { return dsp::expParam (v, 1000.0, 20.0); }
float paramFromHighFreq (double hz) noexcept { return dsp::expParamInverse (hz, 1000.0, ln20); }
double lowFreqFromParam (double v) noexcept { return dsp::expParam (v, 20.0, 12.5); }
float paramFromLowFreq (double hz) noexcept { return dsp::expParamInverse (hz, 20.0, ln12_5); }
double rangeFromParam48 (double v) noexcept { return dsp::linParam (v, -48.0, 48.0); }
float paramFromRange48 (double x) noexcept { return dsp::linParamInverse (x, -48.0, 48.0); }
double freq30FromParam (double v) noexcept { return dsp::expParam (v, 30.0, 10.0); }
float paramFromFreq30 (double x) noexcept { return dsp::expParamInverse (x, 30.0, ln10); }
double midFreqFromParam (double v) noexcept { return dsp::expParam (v, 200.0, 50.0); }
float paramFromMidFreq (double hz) noexcept { return dsp::expParamInverse (hz, 200.0, ln50); }
double thresholdFromParam (double v) noexcept { return dsp::linParam (v, -36.0, 48.0); }
float paramFromThreshold (double db) noexcept { return dsp::linParamInverse (db, -36.0, 48.0); }
double highFreqFromParam2 (double v) noexcept { return dsp::expParam (v, 1000.0, 20.0); }
float paramFromHighFreq2 (double hz) noexcept { return dsp::expParamInverse (hz, 1000.0, ln20); }
double gainFromParam12 (double v) noexcept { return dsp::linParam (v, -12.0, 24.0); }
float paramFromGain12 (double db) noexcept { return dsp::linParamInverse (db, -12.0, 24.0); }
double floorFromParam96 (double v) noexcept { return dsp::linParam (v, -96.0, 96.0); }
float paramFromFloor96 (double db) noexcept { return dsp::linParamInverse (db, -96.0, 96.0); }
double attackFromParam (double v) noexcept { return dsp::linParam (v, 0.1, 99.9); }
float paramFromAttack (double ms) noexcept { return dsp::linParamInverse (ms, 0.1, 99.9); }
double releaseFromParam (double v) noexcept { return dsp::linParam (v, 0.5, 1999.5); }
float paramFromRelease (double ms) noexcept { return dsp::linParamInverse (ms, 0.5, 1999.5); }
double ratioFromParam (double v) noexcept { return dsp::ratioParam (v); }
float paramFromRatio (double ratio) noexcept { return dsp::ratioParamInverse (ratio); }
double depthFromParam48 (double v) noexcept { return dsp::linParam (v, 0.0, 48.0); }
float paramFromDepth48 (double db) noexcept { return dsp::linParamInverse (db, 0.0, 48.0); }
double thresholdFromParam2 (double v) noexcept { return dsp::linParam (v, -36.0, 48.0); }
float paramFromThreshold2 (double db) noexcept { return dsp::linParamInverse (db, -36.0, 48.0); }
int orderFromParam (double v) noexcept { return dsp::choiceParam (v, 24); }
} // namespace kelv::mixsuite::ridgeimport

namespace kelv
{
double autoPanRateHzFromParam (double v) noexcept { return dsp::decadeParam (v); }
float autoPanParamFromRateHz (double hz) noexcept { return dsp::decadeParamInverse (hz); }
double autoPanBeatsFromParam (double v) noexcept { return dsp::octaveParam (v); }
float autoPanParamFromBeats (double beats) noexcept { return dsp::octaveParamInverse (beats); }
} // namespace kelv
