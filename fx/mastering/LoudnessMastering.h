#pragma once

#include <vector>

namespace kelv::apex
{
struct MasteringSettings
{
    double targetLufs = -14.0;
    double ceilingDb = -1.0; // true peak
};

struct MasteringResult
{
    double inputLufs = -120.0;
    double outputLufs = -120.0;
    double truePeakDb = -120.0;
    double gainDb = 0.0;
};

/** The loudness targets the export offers, in LUFS. */
const std::vector<double>& masteringTargets();

/** Integrated loudness (into result.inputLufs) and the largest true peak in dB (-120 for silence)
    of the common length of both channels. */
void measureLoudness (const std::vector<float>& left, const std::vector<float>& right, double rate, MasteringResult& result,
                      double& truePeakDb);

/** Brings the audio in place to the target loudness under the true-peak ceiling by running the
    mastering limiter offline, in up to eight measured passes. Worker thread; keeps nothing. */
MasteringResult masterToLoudness (std::vector<float>& left, std::vector<float>& right, double rate, const MasteringSettings& settings);
} // namespace kelv::apex

namespace kelv
{
using apex::MasteringResult;
using MasteringTarget = apex::MasteringSettings;
using apex::masterToLoudness;

inline const std::vector<double>& loudnessTargets() { return apex::masteringTargets(); }

/** Integrated loudness of a stereo signal in LUFS; -120 for silence. */
double integratedLoudness (const std::vector<float>& left, const std::vector<float>& right, double sampleRate);
} // namespace kelv
