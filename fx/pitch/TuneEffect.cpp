#include "fx/pitch/TuneEffect.h"

#include "fx/pitch/TuneParams.h"

#include <algorithm>
#include <cmath>

namespace kelv::kelvtune
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int dryHalf = 16384;
constexpr double brightShare = 0.18850222743702227; // +1.5 dB above about 3 kHz while correcting
constexpr double driveCurveAtBias = 0.3303993838145431;


double drive (double w, double gain, double makeup) noexcept
{
    const double z = w * gain + 0.341;
    return (z / std::pow (1.0 + std::pow (std::abs (z / 1.2707), 2.0545), 1.0 / 2.0545) - driveCurveAtBias) * makeup;
}
} // namespace

Tune::Tune() : shifter (std::make_unique<pitch::PsolaShifter>()), dryDelay (2 * dryHalf, 0.0f) { configure (1, false); }

void Tune::prepare (double rate) noexcept
{
    sampleRate = std::clamp (rate > 0.0 ? rate : 44100.0, 8000.0, 192000.0);
    configure (voiceRange, lowLatency);
}

void Tune::configure (int range, bool low) noexcept
{
    voiceRange = range;
    lowLatency = low;
    hop = (int) std::lround (sampleRate * 128.0 / 44100.0);
    if (hop < 17)
        hop = 16;
    const double lowHz = voiceRangeLowHz (range), highHz = voiceRangeHighHz (range);
    detector.configure (sampleRate, lowHz, highHz, hop);
    detector.octaveCheck = true;
    delay = std::min ((int) std::ceil ((low ? 0.5 : 2.0) * sampleRate / lowHz), 16379) + 4;
    shifter->configure (sampleRate, sampleRate / lowHz, delay);
    shifter->setAnalysisDelay (detector.latency);
    latency = delay;
    reset();
}

void Tune::reset() noexcept
{
    detector.reset();
    shifter->reset();
    correcting = brightPrevL = brightPrevR = brightL = brightR = candidateTime = 0.0;
    std::fill (dryDelay.begin(), dryDelay.end(), 0.0f);
    dryCount = 0;
    offsetSmoothed = offsetTarget = stableTime = 0.0;
    currentNote = -1;
    unvoicedTime = 1e9;
    detectedPitch = -1.0;
    pitchSmooth1 = pitchSmooth2 = vibratoTerm = vibratoTermSmoothed = noteTime = vibratoPhase = 0.0;
    candidateNote = -1;
    scaleOffset = 0;
    vibratoRateFactor = vibratoDepthFactor = vibratoRateTarget = vibratoDepthTarget = 1.0;
}

void Tune::process (float* left, float* right, int count, const float* params, double) noexcept
{
    if (count <= 0 || left == nullptr)
        return;
    readBlockSettings (params);
    const bool stereo = right != nullptr && right != left;
    const int channels = stereo ? 2 : 1;
    const double mix = unitValue (params[mixParam]);
    const double outputGain = std::pow (10.0, (48.0 * unitValue (params[outputParam]) - 24.0) / 20.0);
    const bool driveOn = params[driveStageParam] >= 0.5f;
    const double D = 10.0 * unitValue (params[driveParam]);
    const double driveGain = std::pow (10.0, (3.6529 * D - 2.646) / 20.0), driveMakeup = std::pow (10.0, (0.751 - 1.9875 * D) / 20.0);
    const double correctingRate = 1.0 - std::exp (-1.0 / (0.01 * sampleRate));
    const double brightPole = std::exp (-2.0 * pi * 3000.0 / sampleRate);
    double inPeak = 0.0, outPeak = 0.0;

    for (int i = 0; i < count; ++i)
    {
        float xL = left[i], xR = stereo ? right[i] : left[i];
        if (! std::isfinite (xL))
            xL = 0.0f;
        if (! std::isfinite (xR))
            xR = 0.0f;
        const double T = transposition();
        if (detector.push (stereo ? (xL + xR) * 0.5f : xL))
            frameUpdate();
        const auto s = sampleUpdate();
        shifter->normalisation = (float) std::clamp (correcting, 0.0, 1.0);
        const float in[2] = { xL, xR };
        float wet[2] = { 0.0f, 0.0f };
        shifter->processFrame (in, wet, channels);

        const auto at = (std::size_t) (dryCount % dryHalf);
        dryDelay[at] = xL;
        dryDelay[dryHalf + at] = xR;
        const auto from = (std::size_t) (((dryCount - delay) % dryHalf + dryHalf) % dryHalf);
        const double dL = dryDelay[from], dR = dryDelay[dryHalf + from];
        ++dryCount;

        const double target = unvoicedTime <= 0.0 ? std::min (std::abs (s.shift - T) / 0.05, 1.0) : 0.0;
        correcting += (target - correcting) * correctingRate;

        double wL = wet[0], wR = wet[1];
        brightL = brightPole * (brightL + wL - brightPrevL);
        brightPrevL = wL;
        wL += brightShare * correcting * brightL;
        brightR = brightPole * (brightR + wR - brightPrevR);
        brightPrevR = wR;
        wR += brightShare * correcting * brightR;
        if (s.va != 0.0)
        {
            wL *= 1.0 + s.va;
            wR *= 1.0 + s.va;
        }
        if (driveOn)
        {
            wL = drive (wL, driveGain, driveMakeup);
            wR = drive (wR, driveGain, driveMakeup);
        }
        left[i] = (float) (((wL - dL) * mix + dL) * outputGain);
        if (stereo)
            right[i] = (float) (((wR - dR) * mix + dR) * outputGain);
        inPeak = std::max ({ inPeak, (double) std::abs (xL), (double) std::abs (xR) });
        outPeak = std::max (outPeak, (double) std::abs (left[i]));
        if (stereo)
            outPeak = std::max (outPeak, (double) std::abs (right[i]));
    }
    addReferenceTone (left, right, count, stereo, params);
    readInputPeak = (float) std::min (inPeak, 1.0);
    readOutputPeak = (float) std::min (outPeak, 1.0);
    readPitch = (float) detectedPitch;
    readNote = (float) currentNote;
    readCorrection = (float) offsetSmoothed;
}

void Tune::addReferenceTone (float* left, float* right, int count, bool stereo, const float* params) noexcept
{
    double level = 0.0;
    if (params[referenceToneParam] >= 0.5f)
        level = 0.25 * std::pow (10.0, toneLevelDbFromParam (params[toneLevelParam]) / 20.0);
    else if (! toneActive)
        return;
    toneActive = false;
    const double step = 1.0 / (0.005 * sampleRate);
    const int channel = block.channel;
    for (int k = 0; k < 128; ++k)
    {
        const bool on = level > 0.0 && channel >= 0 && channel < noteInputCount && noteInput != nullptr && noteInput[channel].contains (k);
        if (! on && toneLevel[(size_t) k] <= 0.0)
            continue;
        const double f = std::exp2 ((k - 69) / 12.0) * block.reference;
        auto& env = toneLevel[(size_t) k];
        auto& phase = tonePhase[(size_t) k];
        for (int i = 0; i < count; ++i)
        {
            env = on ? std::min (env + step, 1.0) : std::max (env - step, 0.0);
            const double v = std::sin (2.0 * pi * phase) * env * level;
            phase += f / sampleRate;
            phase -= std::floor (phase);
            left[i] += (float) v;
            if (stereo)
                right[i] += (float) v;
        }
        toneActive = toneActive || env > 0.0;
    }
}

float Tune::readout (int index) const noexcept
{
    switch (index)
    {
        case 0: return std::max (readPitch, 0.0f) / 127.0f;
        case 1: return std::max (readNote, 0.0f) / 127.0f;
        case 2: return std::clamp (0.25f * readCorrection + 0.5f, 0.0f, 1.0f);
        case 3: return readInputPeak;
        case 4: return readOutputPeak;
        case 5: return readHeldMask;
        default: return 0.0f;
    }
}

std::unique_ptr<Effect> createTune() { return std::make_unique<Tune>(); }
} // namespace kelv::kelvtune
