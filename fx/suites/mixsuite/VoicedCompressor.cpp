#include "fx/suites/mixsuite/VoicedCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::mixsuite
{
namespace
{
constexpr double correctionRatios[11] = { 1.05, 1.1, 1.2, 1.5, 2, 2.95, 4, 6, 10.46, 20, 50 };
constexpr double correctionTable[11][16] = {
    { 0, 0.004, 0.03, 0.044, 0.011, 0.004, 0.023, 0.068, 0.093, 0.134, 0.196, 0.282, 0.391, 0.521, 0.666, 0.823 },
    { 0, 0.007, 0.038, 0.051, 0.057, 0.051, 0.039, 0.041, 0.084, 0.162, 0.28, 0.446, 0.656, 0.902, 1.178, 1.474 },
    { 0, 0.012, -0.016, -0.045, -0.093, -0.162, -0.23, -0.253, -0.182, -0.034, 0.194, 0.506, 0.896, 1.348, 1.848, 2.385 },
    { 0, -0.027, -0.098, -0.166, -0.267, -0.409, -0.561, -0.654, -0.604, -0.44, -0.14, 0.32, 0.939, 1.698, 2.569, 3.527 },
    { 0, -0.029, -0.086, -0.114, -0.167, -0.272, -0.414, -0.533, -0.54, -0.485, -0.324, 0.019, 0.581, 1.367, 2.356, 3.519 },
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.282, 0.782, 1.539, 2.552 },
    { 0, -0.025, -0.027, 0.061, 0.17, 0.252, 0.296, 0.333, 0.422, 0.426, 0.36, 0.322, 0.394, 0.64, 1.11, 1.834 },
    { 0, -0.022, 0, 0.135, 0.313, 0.481, 0.624, 0.768, 0.958, 0.965, 0.972, 0.875, 0.807, 0.825, 0.979, 1.314 },
    { 0, -0.019, 0.023, 0.201, 0.441, 0.689, 0.927, 1.176, 1.478, 1.639, 1.641, 1.553, 1.433, 1.321, 1.251, 1.253 },
    { 0, -0.017, 0.039, 0.245, 0.526, 0.828, 1.131, 1.455, 1.839, 2.077, 2.141, 2.096, 1.99, 1.856, 1.709, 1.566 },
    { 0, -0.016, 0.051, 0.275, 0.585, 0.926, 1.277, 1.659, 2.11, 2.418, 2.551, 2.575, 2.539, 2.474, 2.399, 2.323 },
};

double rowAt (int row, int j, double fraction) noexcept
{
    return correctionTable[row][j] + fraction * (correctionTable[row][j + 1] - correctionTable[row][j]);
}
} // namespace

double vintageCorrection (double ratio, double overDb) noexcept
{
    if (! (ratio > 1.0) || overDb <= -15.0)
        return 0.0;
    const double b = std::min ((overDb + 15.0) / 3.0, 15.0);
    const int j = std::min ((int) b, 14);
    const double fb = b - j;
    const double q = std::log (ratio);
    if (q <= std::log (correctionRatios[0]))
        return q / std::log (correctionRatios[0]) * rowAt (0, j, fb);
    if (q > std::log (correctionRatios[10]))
        return rowAt (10, j, fb);
    int row = 0;
    while (row < 9 && q > std::log (correctionRatios[row + 1]))
        ++row;
    const double lo = std::log (correctionRatios[row]), hi = std::log (correctionRatios[row + 1]);
    const double t = (q - lo) / (hi - lo);
    return rowAt (row, j, fb) + t * (rowAt (row + 1, j, fb) - rowAt (row, j, fb));
}

void VoicedCompressor::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    lookahead = (int) std::lround (sampleRate * 64.0 / 48000.0);
    lookahead = lookahead >= 1024 ? 1023 : (lookahead < 2 ? 1 : lookahead);
    reset();
}

void VoicedCompressor::reset() noexcept
{
    writePosition = 0;
    std::memset (delayLeft, 0, sizeof (delayLeft));
    std::memset (delayRight, 0, sizeof (delayRight));
    envelope = reduction = held = 0.0;
    blockMaxReduction = blockExtreme = 0.0f;
}

void VoicedCompressor::process (float* left, float* right, int count, const VoicedCompressorSettings& s) noexcept
{
    const double fs = sampleRate;
    const double kneeFactor = (s.vintageCurve || ! s.character) ? 1.3191 : 1.0;
    const double effectiveRatio = (std::max (s.ratio, 1.0) - 1.0) * kneeFactor + 1.0;
    const double attack = 1.0 - std::exp (-1000.0 / (2.1395 * std::max (s.attackMs, 0.01) * fs));
    const double release = 1.0 - std::exp (-1000.0 / ((s.manualRelease ? std::max (s.releaseMs, 1.0) : 24.5151) * fs));
    const double decay = std::exp (-1000.0 / (9.2761 * fs));
    const double holdRise = 1.0 - std::exp (-1000.0 / (222.5718 * fs));
    const double outputGain = std::pow (10.0, s.outputDb / 20.0);
    const bool expanding = s.ratio < 0.999;
    double expansionSlope = 0.0;
    if (expanding)
    {
        static constexpr double zs[4] = { 0.625, 0.68, 0.75, 1.0 }, ks[4] = { 0.0, 0.179, 0.403, 0.902 };
        const double z = 0.625 - 0.375 * std::log (std::max (s.ratio, 0.5)) / std::log (2.0);
        int i = 0;
        while (i < 2 && z > zs[i + 1])
            ++i;
        const double f = std::clamp ((z - zs[i]) / (zs[i + 1] - zs[i]), 0.0, 1.0);
        expansionSlope = ks[i] + f * (ks[i + 1] - ks[i]);
    }
    const bool correcting = ! expanding && s.vintageCurve && s.ratio > 1.0;
    const double shift = s.releaseCurve ? 1.1528 : -1.1528;
    double largest = 0.0, extreme = 0.0;

    for (int i = 0; i < count; ++i)
    {
        const double peak = std::max (std::abs (left[i]), std::abs (right[i]));
        envelope = peak > envelope ? peak : envelope + (peak - envelope) * (1.0 - decay);
        const double level = 20.0 * std::log10 (std::max (envelope, 1e-12));
        double m;
        if (expanding)
        {
            const double e = level - (s.thresholdDb - 2.28);
            const double g = 2.0 * e < -4.55 ? 0.0 : (2.0 * std::abs (e) <= 4.55 ? expansionSlope * (e + 2.275) * (e + 2.275) / 9.1 : expansionSlope * e);
            const double target = -g;
            reduction += (target - reduction) * (target < reduction ? attack : release);
            held = 0.0;
            m = reduction;
        }
        else
        {
            const double knee = s.thresholdDb - 2.8056;
            const double e = level - knee;
            double y;
            if (2.0 * e < -21.7431)
                y = level;
            else if (2.0 * std::abs (e) <= 21.7431)
                y = level + (1.0 / effectiveRatio - 1.0) * (e + 10.87155) * (e + 10.87155) / 43.4862;
            else
                y = e / effectiveRatio + knee;
            const double wanted = std::max (0.0, level - y - (correcting ? vintageCorrection (s.ratio, level - s.thresholdDb) : 0.0));
            reduction += (wanted - reduction) * (wanted > reduction ? attack : release);
            if (s.manualRelease)
                held = 0.0;
            else if (reduction > held)
                held += (reduction - held) * holdRise;
            else
            {
                double x = std::pow (10.0, -held / 20.0);
                x += (160.0 / std::max (s.releaseMs, 1.0)) * 3.8413 * ((1.0 - x) * shift + 1.0) / fs;
                const double y2 = x < 1.0 ? -20.0 * std::log10 (std::max (x, 1e-12)) : 0.0;
                held = std::max (reduction, y2);
            }
            m = std::max (reduction, held);
        }
        const double gain = (std::pow (10.0, (s.makeupDb - m) / 20.0) * s.mix + (1.0 - s.mix)) * outputGain;
        delayLeft[writePosition] = left[i];
        delayRight[writePosition] = right[i];
        const int read = (writePosition - lookahead + 1024) & 1023;
        left[i] = (float) (delayLeft[read] * gain);
        right[i] = (float) (delayRight[read] * gain);
        writePosition = (writePosition + 1) & 1023;
        largest = std::max (largest, m);
        if (std::abs (m) > std::abs (extreme))
            extreme = m;
    }
    blockMaxReduction = (float) largest;
    blockExtreme = (float) -extreme;
}
} // namespace kelv::mixsuite
