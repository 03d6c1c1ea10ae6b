#pragma once

#include <vector>

namespace kelv
{
struct MasteringTarget
{
    double lufs = -14.0;
    double ceilingDb = -1.0;
};

struct MasteringResult
{
    double inputLufs = -120.0;
    double outputLufs = -120.0;
    double truePeakDb = -120.0;
    double gainDb = 0.0;
};

/** The loudness targets offered for mastering, in LUFS. */
const std::vector<double>& loudnessTargets();

/** Integrated loudness (K-weighted, gated) of a stereo signal in LUFS; -120 for silence. */
double integratedLoudness (const std::vector<float>& left, const std::vector<float>& right, double sampleRate);
/** The largest peak between samples (4x oversampled) in dBTP; -120 for silence. */
double truePeakDb (const std::vector<float>& left, const std::vector<float>& right);

/** Brings the audio to the target loudness through a look-ahead limiter with the target's
    ceiling, in a few measured passes. Message or worker thread. */
MasteringResult masterToLoudness (std::vector<float>& left, std::vector<float>& right, double sampleRate,
                                  const MasteringTarget& target);
} // namespace kelv
