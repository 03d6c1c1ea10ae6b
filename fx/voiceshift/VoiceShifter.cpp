#include "fx/voiceshift/VoiceShifter.h"

#include "fx/pitch/TuneScales.h"
#include "fx/voiceshift/VoiceShiftParams.h"

#include <algorithm>
#include <cmath>

namespace kelv::voiceshift
{
namespace
{
constexpr double lowestHz = 70.0, highestHz = 1000.0;
constexpr double unvoicedHold = 0.06; // seconds without a voiced analysis before the note is dropped
constexpr std::uint16_t allPitchClasses = 0x0fff;

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

float noteReadout (double note) noexcept { return (float) std::clamp (note / 127.0, 0.0, 1.0); }
} // namespace

int highestHeldKey (const KeySet& keys) noexcept
{
    for (int key = 127; key >= 0; --key)
        if (keys.contains (key))
            return key;
    return -1;
}

Shifter::Shifter() : shifter (std::make_unique<pitch::PsolaShifter>()), dryLeft (dryRingSize, 0.0f), dryRight (dryRingSize, 0.0f)
{
    prepare (44100.0);
}

void Shifter::prepare (double rate) noexcept
{
    sampleRate = std::clamp (rate > 0.0 ? rate : 44100.0, 8000.0, 192000.0);
    hop = std::max ((int) std::lround (128.0 * sampleRate / 44100.0), 16);
    detector.configure (sampleRate, lowestHz, highestHz, hop);
    detector.threshold = 0.15f;
    latency = std::min ((int) std::ceil (2.0 * sampleRate / lowestHz), dryRingSize - 5) + 4;
    shifter->configure (sampleRate, sampleRate / lowestHz, latency);
    shifter->setAnalysisDelay (detector.latency);
    dcCoefficient = (float) std::exp (-62.83185307179586 / sampleRate);
    reset();
}

void Shifter::reset() noexcept
{
    detector.reset();
    shifter->reset();
    std::fill (dryLeft.begin(), dryLeft.end(), 0.0f);
    std::fill (dryRight.begin(), dryRight.end(), 0.0f);
    counter = 0;
    detectedNote = -1.0;
    correction = smoothedCorrection = 0.0;
    unvoicedTime = 1.0e9;
    targetNote = -1;
    lastShaped[0] = lastShaped[1] = lastOutput[0] = lastOutput[1] = 0.0f;
}

void Shifter::setNoteInput (const KeySet* keys, int count) noexcept
{
    noteSets = keys;
    noteSetCount = keys != nullptr ? std::max (count, 0) : 0;
}

float Shifter::readout (int index) const noexcept
{
    if (index == 0)
        return noteReadout (detectedReadout);
    if (index == 2)
        return noteReadout (keyReadout);
    return noteReadout (outputReadout);
}

void Shifter::process (float* left, float* right, int numSamples, const float* params, double) noexcept
{
    if (numSamples <= 0 || left == nullptr || params == nullptr)
        return;

    const int source = paramToMidiChannel (params[midiParam]);
    const int heldKey = source >= 0 && noteSets != nullptr && source < noteSetCount ? highestHeldKey (noteSets[source]) : -1;
    keyReadout = heldKey > 0 ? (float) heldKey : 0.0f;
    const int robotTarget = heldKey >= 0 ? heldKey : 60;

    const int mode = paramToMode (params[modeParam]);
    double offset = paramToPitch (params[pitchParam]);
    if (heldKey >= 0)
        offset = mode == robotMode ? 0.0 : std::clamp (heldKey - 60, -24, 24);

    const double smoothing = mode == transposeMode ? 1.0 : 1.0 - std::exp (-1.0 / (sampleRate * 0.002));
    const double formantBase = std::pow (2.0, paramToFormant (params[formantParam]) / 12.0);
    const bool link = params[linkParam] >= 0.5f;
    const double drive = paramToDrive (params[driveParam]);
    const DriveGains gains = driveGains (drive);
    const float mix = std::clamp (params[mixParam], 0.0f, 1.0f);
    const bool stereo = right != nullptr && right != left;
    const int channels = stereo ? 2 : 1;
    const double hopSeconds = hop / sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = finiteOrZero (left[i]);
        const float r = stereo ? finiteOrZero (right[i]) : l;

        if (detector.push (stereo ? (l + r) * 0.5f : l))
        {
            if (detector.voiced && detector.frequency > 0.0)
            {
                shifter->setPeriod (detector.period, true);
                detectedNote = 12.0 * std::log2 (detector.frequency / 440.0) + 69.0;
                unvoicedTime = 0.0;
                if (mode == robotMode)
                {
                    targetNote = robotTarget;
                    correction = targetNote - detectedNote;
                }
                else if (mode == quantizeMode)
                {
                    targetNote = kelvtune::nearestAllowedNote (detectedNote, allPitchClasses, targetNote, 0.03);
                    correction = targetNote - detectedNote;
                }
                else
                {
                    targetNote = -1;
                    correction = 0.0;
                }
            }
            else
            {
                shifter->setPeriod (0.0, false);
                unvoicedTime += hopSeconds;
                if (unvoicedTime > unvoicedHold)
                {
                    detectedNote = -1.0;
                    targetNote = -1;
                }
            }
        }

        smoothedCorrection += (correction - smoothedCorrection) * smoothing;
        const double semitones = std::clamp (smoothedCorrection + offset, -24.0, 24.0);
        const double pitchRatio = std::exp2 (semitones / 12.0);
        shifter->setRatios (pitchRatio, link ? formantBase * pitchRatio : formantBase);

        const float input[2] = { l, r };
        float wet[2] = { 0.0f, 0.0f };
        shifter->processFrame (input, wet, channels);

        if (drive > 0.0)
            for (int c = 0; c < channels; ++c)
            {
                const float h = driveSample (wet[c], gains);
                const float y = dcCoefficient * lastOutput[c] + (h - lastShaped[c]);
                lastShaped[c] = h;
                lastOutput[c] = y;
                wet[c] = y;
            }

        const auto write = (std::size_t) (counter & (dryRingSize - 1));
        const auto read = (std::size_t) ((counter - (std::uint64_t) latency) & (dryRingSize - 1));
        dryLeft[write] = l;
        dryRight[write] = r;
        const float dl = dryLeft[read], dr = dryRight[read];
        ++counter;

        left[i] = dl + (wet[0] - dl) * mix;
        if (stereo)
            right[i] = dr + (wet[1] - dr) * mix;
    }

    detectedReadout = (float) detectedNote;
    outputReadout = detectedNote > 0.0 ? (float) (offset + detectedNote + smoothedCorrection) : -1.0f;
}

std::unique_ptr<Effect> createShifter() { return std::make_unique<Shifter>(); }
} // namespace kelv::voiceshift
