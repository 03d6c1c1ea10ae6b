#include "fx/suites/mixsuite/ChannelBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::mixsuite::ridge
{
namespace
{
constexpr DriveModelPoint saturatePoints[] = { { -4, 1.7f, 0.9906f, 0.9f, 0, 0, 0, 0 } };
constexpr DriveModelPoint consoleEPoints[] = { { 26, 2, 0.9976f, 0.46f, 0, 0, -1.28f, -0.45f },
                                               { 18.5f, 2.4f, 0.996f, 0.59f, 0, 0, -1.28f, -0.45f },
                                               { 25, 1.8f, 0.9935f, 0.81f, 0, 0, -1.28f, -0.45f },
                                               { 17, 2.2f, 0.9895f, 1.16f, 0, 0, -1.28f, -0.45f },
                                               { 9, 3, 0.9834f, 1.72f, 0, 0, -1.28f, -0.45f } };
constexpr DriveModelPoint consoleGPoints[] = { { 26.5f, 2.2f, 0.9976f, 0.1f, 0, 0, -1.4f, -0.17f },
                                               { 29, 2, 0.996f, 0.23f, 0, 0, -1.4f, -0.17f },
                                               { 27.5f, 2, 0.9935f, 0.44f, 0, 0, -1.4f, -0.17f },
                                               { 29.5f, 1.8f, 0.9896f, 0.79f, 0, 0, -1.4f, -0.17f },
                                               { 12, 3.4f, 0.9836f, 1.35f, 0, 0, -1.4f, -0.17f } };
constexpr DriveModelPoint consoleAPoints[] = { { 29, 1.5f, 1, 0.423f, 0, 0.000438f, -0.42f, 0.22f },
                                               { 29, 1.5f, 1, 0.425f, 0, 0.000735f, -0.2f, 0.22f },
                                               { 29, 1.5f, 1, 0.43f, 0, 0.00123f, 0.3f, 0.22f },
                                               { 29, 1.5f, 1, 0.438f, 0, 0.00207f, 0.88f, 0.22f },
                                               { 29, 1.5f, 1, 0.452f, 0, 0.00347f, 1.64f, 0.22f } };
constexpr DriveModelPoint consoleNPoints[] = { { 12.68f, 2, 1, 0.077f, 0, 0.000075f, 5.45f, 0.23f },
                                               { 10.49f, 2, 1, 0.149f, 0, 0.000125f, 5.45f, 0.23f },
                                               { 8.31f, 2, 1, 0.268f, 0, 0.00021f, 5.45f, 0.23f },
                                               { 6.19f, 2, 1, 0.464f, 0, 0.00035f, 5.45f, 0.23f },
                                               { 4.11f, 2, 1, 0.783f, 0, 0.00057f, 5.45f, 0.23f } };
constexpr DriveModelPoint consoleYPoints[] = { { 29, 2, 0.99979f, 0.175f, 0, 0, -0.5f, 0.23f },
                                               { 29, 2, 0.99965f, 0.159f, 0, 0, -0.5f, 0.38f },
                                               { 29, 2, 0.99941f, 0.134f, 0, 0, -0.5f, 0.62f },
                                               { 29, 2, 0.99902f, 0.094f, 0, 0, -0.5f, 1.02f },
                                               { 29, 2, 0.99833f, 0.038f, 0, 0, -0.5f, 1.65f } };
constexpr DriveModelPoint tubePoints[] = { { 29, 0.9f, 1, -0.48f, 3, 0, 0.15f, 0.35f },
                                           { 12, 1.2f, 1, -0.23f, 3, 0, 0.15f, 0.35f },
                                           { 2, 1.5f, 1, 0.19f, 3, 0, 0.15f, 0.35f },
                                           { 0, 1.5f, 1, 0.84f, 3, 0, 0.15f, 0.35f },
                                           { -2, 1.5f, 1, 1.83f, 3, 0, 0.15f, 0.35f } };
constexpr DriveModelPoint guitarPoints[] = { { -2, 1.5f, 0.672f, -1.73f, 3, 0, 16.34f, -7.17f },
                                             { -15, 1.8f, 0.672f, 1.57f, 6, 0, 16.34f, -7.17f },
                                             { -27, 2.1f, 0.673f, 4.86f, 6, 0, 16.34f, -7.17f } };
constexpr DriveModelPoint bassPoints[] = { { -7, 2.1f, 0.713f, 6.23f, 3, 0, 7.5f, 16.98f },
                                           { -23, 2.1f, 0.714f, 12.62f, 3, 0, 9.08f, 12.42f },
                                           { -39, 2.1f, 0.735f, 18.71f, 3, 0, 10.04f, 10.29f } };

constexpr double pi = 3.14159265358979323846;

} // namespace

const DriveModel driveModels[9] = {
    { -24, 24, 1, saturatePoints, 1000, 0.7, 10000, 0, 0.707, 0, 0, 0.707, 1000, 0.7, 0, 0 },
    { 0, 18, 5, consoleEPoints, 10, 0.4, 6724, 0, 0.707, 0, 0, 0.707, 1000, 0.7, 0, 0 },
    { 0, 18, 5, consoleGPoints, 10, 0.72, 9010, 0, 0.707, 0, 0, 0.707, 1000, 0.7, 0, 0 },
    { 0, 18, 5, consoleAPoints, 23, 0.93, 1500, 0, 0.707, 0, 0, 0.707, 1000, 0.7, 0, 28.4 },
    { 0, 18, 5, consoleNPoints, 15.4, 0.41, 4592, 0, 0.707, 0, 0, 0.707, 1000, 0.7, 0, 63.8 },
    { 0, 18, 5, consoleYPoints, 19, 1.5, 2390, 0, 0.707, 0, 0, 0.707, 1000, 0.7, 0, 0 },
    { 0, 18, 5, tubePoints, 66, 1.0, 1705, 0, 0.707, 0, 0, 0.707, 1000, 0.7, 0, 0 },
    { 0, 11, 3, guitarPoints, 48.6, 0.19, 553, 2416, 1.1, 1, 47.8, 0.34, 4710, 0.49, 15, 0 },
    { 0, 11, 3, bassPoints, 55.5, 0.39, 1273, 5187, 0.99, 2, 30, 0.28, 1198, 1.51, 4.39, 0 },
};

DriveModelPoint interpolateDriveModel (int model, float amount) noexcept
{
    const auto& row = driveModels[std::clamp (model, 0, 8)];
    const float d = std::isnan (amount) ? 0.0f : std::clamp (amount, 0.0f, 1.0f);
    if (row.pointCount == 1)
    {
        auto p = row.points[0];
        p.clipDb = (float) (p.clipDb - (row.amountLow + d * (row.amountHigh - row.amountLow)));
        return p;
    }
    const float u = (float) (row.pointCount - 1) * d;
    const int k = std::min (row.pointCount - 2, (int) u);
    const float t = u - (float) k;
    const float* a = &row.points[k].clipDb;
    const float* b = &row.points[k + 1].clipDb;
    DriveModelPoint p;
    float* out = &p.clipDb;
    for (int i = 0; i < 8; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
    return p;
}

ChannelBlock::ChannelBlock() noexcept
{
    oversamplerLeft.setFactor (4);
    oversamplerRight.setFactor (4);
}

void ChannelBlock::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    dcCoefficient = std::exp (-4.0 * pi / sampleRate);
    oversamplerLeft.setFactor (4);
    oversamplerRight.setFactor (4);
    reset();
}

void ChannelBlock::reset() noexcept
{
    oversamplerLeft.reset();
    oversamplerRight.reset();
    designValid = false;
    for (auto* b : { &peak, &peak2, &shelf, &lowPass1, &lowPass2, &highPass, &allPass })
        b->clear();
    dcOut[0] = dcOut[1] = dcIn[0] = dcIn[1] = 0.0;
    std::memset (dryRing, 0, sizeof (dryRing));
    dryPosition = 0;
}

double ChannelBlock::shapeExact (double x) const noexcept
{
    const double limit = x >= 0.0 ? clipLevel : clipLevel * negativeClipRatio;
    double y = gain * x / std::pow (std::pow (std::abs (x / limit), knee) + 1.0, inverseKnee);
    if (y < 0.0)
        y *= negativeScale;
    return y + squareTerm * y * y;
}

float ChannelBlock::shapeLookup (float x) const noexcept
{
    const double u = ((double) x + 4.0) * 512.0;
    if (! (u > 0.0 && u < 4096.0))
        return (float) shapeExact (x);
    const int i = (int) u;
    return (float) (shapeTable[i] + (shapeTable[i + 1] - shapeTable[i]) * (u - i));
}

void ChannelBlock::design (int model, float amount) noexcept
{
    designedModel = model;
    designedAmount = amount;
    designValid = true;

    const auto p = interpolateDriveModel (model, amount);
    clipLevel = std::pow (10.0, p.clipDb / 20.0);
    knee = std::max ((double) p.knee, 0.3);
    inverseKnee = 1.0 / knee;
    gain = std::pow (10.0, p.gainDb / 20.0);
    negativeClipRatio = std::pow (10.0, p.negativeClipDb / 20.0);
    negativeScale = p.negativeScale;
    squareTerm = p.squareTerm;
    for (int i = 0; i <= 4096; ++i)
        shapeTable[i] = (float) shapeExact (i / 512.0 - 4.0);

    const auto& row = driveModels[model];
    const double fs = sampleRate;
    const auto limitFreq = [fs] (double f) { return std::min (f, 0.45 * fs); };
    peak.c = dsp::peaking (limitFreq (row.peakFreq), row.peakQ, p.peakGainDb, fs);
    {
        const double w = 2.0 * pi * limitFreq (row.shelfFreq) / fs;
        const double alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
        shelf.c = dsp::highShelfAlpha (std::pow (10.0, p.shelfGainDb / 40.0), std::cos (w), alpha);
    }
    peak2.c = dsp::peaking (limitFreq (row.peak2Freq), row.peak2Q, row.peak2GainDb, fs);
    peak2On = std::abs (row.peak2GainDb) > 0.000001;
    lowPassStages = row.lowPassFreq > 0.0 ? row.lowPassStages : 0;
    lowPass1.c = dsp::lowPass (limitFreq (row.lowPassFreq > 0.0 ? row.lowPassFreq : 20000.0), row.lowPassQ, fs);
    lowPass2 = lowPass1;
    highPassOn = row.highPassFreq > 0.0;
    highPass.c = dsp::highPass (limitFreq (std::max (row.highPassFreq, 1.0)), row.highPassQ, fs);
    allPassOn = row.allPassFreq > 0.0;
    if (allPassOn)
    {
        const double l = std::tan (pi * limitFreq (row.allPassFreq) / fs);
        allPass.c = { (1.0 - l) / (1.0 + l), -1.0, 0.0, (l - 1.0) / (l + 1.0), 0.0 };
    }

    const double w = 2.0 * pi * 1000.0 / fs;
    double m = sectionMagnitude (peak.c, w) * sectionMagnitude (shelf.c, w);
    if (peak2On)
        m *= sectionMagnitude (peak2.c, w);
    for (int i = 0; i < lowPassStages; ++i)
        m *= sectionMagnitude (lowPass1.c, w);
    if (highPassOn)
        m *= sectionMagnitude (highPass.c, w);
    outputNorm = (float) (1.0 / std::max (m, 0.000001));
}

void ChannelBlock::drive (float* left, float* right, int count, int model, float amount, float inputGain, float outputGain, float mix) noexcept
{
    model = std::clamp (model, 0, 8);
    if (! designValid || model != designedModel || ! (std::abs (amount - designedAmount) <= 0.0002f))
        design (model, amount);
    if (count < 1)
        return;

    float dry[2][chunkSize];
    float* channels[2] = { left, right };
    dsp::Oversampler* oversamplers[2] = { &oversamplerLeft, &oversamplerRight };
    const float wetGain = outputNorm * outputGain * mix;
    const float dryGain = 1.0f - mix;
    const auto shaper = [this] (float x) { return shapeLookup (x); };

    for (int start = 0; start < count; start += chunkSize)
    {
        const int n = std::min (chunkSize, count - start);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = channels[ch] + start;
            float* ring = dryRing[ch];
            for (int j = 0; j < n; ++j)
            {
                ring[(dryPosition + (std::uint32_t) j) & 1023u] = x[j];
                dry[ch][j] = ring[(dryPosition + (std::uint32_t) j - 55u) & 1023u];
                x[j] *= inputGain;
            }
        }
        dryPosition = (dryPosition + (std::uint32_t) n) & 1023u;

        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = channels[ch] + start;
            auto& os = *oversamplers[ch];
            for (int j = 0; j < n; ++j)
                x[j] = os.process (x[j], shaper);
            for (int j = 0; j < n; ++j)
            {
                const double in = x[j];
                const double y = in - dcIn[ch] + dcCoefficient * dcOut[ch];
                dcIn[ch] = in;
                dcOut[ch] = y;
                x[j] = (float) y;
            }
            const auto section = [&] (StereoBiquad& b) {
                for (int j = 0; j < n; ++j)
                    x[j] = (float) runChannel (b, x[j], ch);
            };
            section (peak);
            section (shelf);
            if (peak2On)
                section (peak2);
            if (lowPassStages >= 1)
                section (lowPass1);
            if (lowPassStages >= 2)
                section (lowPass2);
            if (highPassOn)
                section (highPass);
            if (allPassOn)
                section (allPass);
            for (int j = 0; j < n; ++j)
                x[j] = x[j] * wetGain + dry[ch][j] * dryGain;
        }
    }
}
} // namespace kelv::mixsuite::ridge
