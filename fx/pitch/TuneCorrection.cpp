// The correction control of the pitch-correction effect: block settings, the update at every
// detector frame, and the ratios handed to the shifter for every sample. Render-thread code.
#include "fx/pitch/TuneEffect.h"
#include "fx/pitch/TuneParams.h"
#include "fx/pitch/TuneScales.h"

#include <algorithm>
#include <cmath>

namespace kelv::kelvtune
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double newPhraseGap = 0.06;

bool on (float x) noexcept { return x >= 0.5f; }

std::uint16_t classesOn (const float* params, int first) noexcept
{
    std::uint16_t mask = 0;
    for (int i = 0; i < 12; ++i)
        if (on (params[first + i]))
            mask |= (std::uint16_t) (1u << i);
    return mask;
}

int pitchClassOf (int note) noexcept { return ((note % 12) + 12) % 12; }
} // namespace

void Tune::readBlockSettings (const float* p) noexcept
{
    auto& b = block;
    b.params = p;
    const int range = voiceRangeFromParam (p[rangeParam]);
    const bool low = on (p[lowLatencyParam]) || on (p[classicParam]);
    if (range != voiceRange || low != lowLatency)
        configure (range, low);
    detector.threshold = (float) (0.05 + 0.25 * unitValue (p[trackingParam]));

    const std::uint16_t enabled = classesOn (p, noteEnabledParam);
    b.allowed = scaleMask (effectiveScale (p[scaleParam], p[moreScalesParam]), rootFromParam (p[keyParam]), enabled) & enabled;
    b.bypassed = classesOn (p, noteBypassParam);
    b.anyDirection = false;
    for (int i = 0; i < 12; ++i)
    {
        b.directions[i] = directionFromParam (p[noteDirectionParam + i]);
        b.anyDirection = b.anyDirection || b.directions[i] != 0;
    }
    b.low = noteFromParam (p[rangeLowParam]);
    b.high = noteFromParam (p[rangeHighParam]);
    b.rangeActive = b.low != 0 || b.high != 127;
    b.keyStatesActive = ! on (p[groupOctavesParam]) && hasKeyOverrides (p);

    b.channel = midiChannelFromParam (p[midiParam]);
    std::uint16_t held = 0;
    if (b.channel >= 0 && noteInput != nullptr && b.channel < noteInputCount)
        for (int k = 0; k < 128; ++k)
            if (noteInput[b.channel].contains (k))
                held |= (std::uint16_t) (1u << (k % 12));
    readHeldMask = (float) held / 4096.0f;
    if (held != 0 && ! on (p[learnMidiParam]))
        b.allowed = held;

    b.tolerance = 0.4 * unitValue (p[toleranceCentsParam]) + 0.03;
    b.toleranceTime = 0.3 * unitValue (p[toleranceTimeParam]);
    b.onsetDelay = 1.5 * unitValue (p[onsetDelayParam]);
    b.onsetRate = 1.5 * unitValue (p[onsetRateParam]);
    b.retune = 400.0 * (double) p[retuneParam] * (double) p[retuneParam] / 1000.0;
    b.humanize = unitValue (p[humanizeParam]);
    b.flex = unitValue (p[flexTuneParam]);
    b.correction = unitValue (p[correctionParam]);
    b.transpose = transposeFromParam (p[transposeParam]);
    b.scaleSteps = scaleStepsFromParam (p[scaleTransposeParam]);
    b.inScale = on (p[transposeInScaleParam]);
    b.reference = referenceHzFromParam (p[referenceParam]);

    const double db = (unitValue (p[naturalVibratoParam]) - 0.5) * 24.0;
    const double g = std::max (std::pow (10.0, db / 34.0), db < 0.0 ? 0.66 : 0.0);
    const double keep = on (p[keepVibratoParam]) ? 2.0 * unitValue (p[vibratoAmountParam]) : 0.0;
    const double a = g * keep - 1.0;
    const double f = on (p[speedLinkParam]) ? 0.0 : std::min (0.001 / std::max (speedMsFromParam (p[speedParam]) / 1000.0, 0.0001), 1.0);
    b.vibratoGain = a * (1.0 - f) - f;
    b.vibratoActive = std::abs (a) > 1e-9 || ! on (p[speedLinkParam]);
    b.ignoreVibrato = on (p[ignoreVibratoParam]);

    b.shape = vibratoShapeFromParam (p[vibratoShapeParam]);
    b.rate = vibratoRateFromParam (p[vibratoRateParam]);
    b.depth = unitValue (p[vibratoDepthParam]);
    b.amplitude = std::min (30.0 * unitValue (p[vibratoAmplitudeParam]), 30.0) / 100.0;
    b.variation = unitValue (p[vibratoVariationParam]);
    b.vibratoFormant = unitValue (p[vibratoFormantParam]);

    b.retuneFollow = b.retune > 0.0 ? 1.0 - std::exp (-1.0 / (sampleRate * b.retune)) : 1.0;
    b.vibratoTermFollow = 1.0 - std::exp (-1.0 / (0.003 * sampleRate));
    b.vibratoFactorFollow = 1.0 - std::exp (-2.0 * b.rate / sampleRate);

    b.preserve = on (p[formantPreserveParam]);
    b.shiftRatio = std::exp2 (formantShiftSemitones (p[formantShiftParam], on (p[wideFormantParam])) / 12.0);
    const double throat = std::clamp (throatLengthFromParam (p[throatLengthParam]), 50.0, 180.0);
    b.throatRatio = std::pow (throat / 100.0, -(throat < 100.0 ? 1.08 : 0.93));
}

void Tune::frameUpdate() noexcept
{
    const auto& b = block;
    const double dt = (double) hop / sampleRate;
    const double gap = unvoicedTime;
    if (! detector.voiced || detector.frequency <= 0.0)
    {
        shifter->setPeriod (0.0, false);
        vibratoTerm = 0.0;
        unvoicedTime += dt;
        if (unvoicedTime > newPhraseGap)
            detectedPitch = -1.0;
        return;
    }
    shifter->setPeriod (detector.period, true);
    const double P = pitch::frequencyToNote (detector.frequency, b.reference);
    detectedPitch = P;
    jumpTime += dt;
    const bool newPhrase = gap > newPhraseGap;

    if (! newPhrase)
    {
        const double w = 1.0 - std::exp (-dt / 0.08);
        pitchSmooth1 += (P - pitchSmooth1) * w;
        pitchSmooth2 += (pitchSmooth1 - pitchSmooth2) * w;
    }
    else
        pitchSmooth1 = pitchSmooth2 = P;
    vibratoTerm = b.vibratoActive ? (P - pitchSmooth2) * b.vibratoGain : 0.0;

    if (! newPhrase)
    {
        if (std::abs (P - heldPitch) > 0.04)
        {
            heldPitch = P;
            if (jumpTime >= 0.03 && jumpTime < 0.15)
                stableTime = 0.0;
            jumpTime = 0.0;
        }
        else
        {
            heldPitch += (P - heldPitch) * (1.0 - std::exp (-dt / 0.05));
            stableTime += dt;
        }
    }
    else
    {
        heldPitch = P;
        stableTime = 0.0;
        jumpTime = 1.0;
        currentNote = -1;
        offsetSmoothed = 0.0;
    }

    const double u = b.ignoreVibrato ? pitchSmooth2 : P;
    int t;
    if (b.keyStatesActive)
        t = chooseNoteByKeyStates (u, b.params, b.allowed, currentNote, b.tolerance);
    else if (b.allowed != 0 && b.anyDirection)
        t = nearestNoteWithDirections (u, b.allowed, currentNote, b.tolerance, b.directions);
    else
        t = nearestAllowedNote (u, b.allowed, currentNote, b.tolerance);

    if (currentNote >= 0 && t != currentNote && b.toleranceTime > 0.0)
    {
        if (t == candidateNote)
            candidateTime += dt;
        else
        {
            candidateNote = t;
            candidateTime = dt;
        }
    }
    if (t == currentNote)
    {
        noteTime += dt;
        candidateNote = -1;
    }
    else if (b.toleranceTime <= 0.0 || currentNote < 0 || candidateTime >= b.toleranceTime)
    {
        currentNote = t;
        stableTime = 0.0;
        noteTime = 0.0;
        candidateNote = -1;
        candidateTime = 0.0;
    }
    else
    {
        noteTime += dt;
        t = currentNote;
    }
    if (newPhrase)
        noteTime = 0.0;

    offsetTarget = (double) t - (P + vibratoTerm);
    if (t >= 0)
        scaleOffset = b.scaleSteps != 0 && b.allowed != 0 ? stepInScale (t, b.allowed, b.scaleSteps) - t : 0;

    const bool bypassed = b.keyStatesActive ? keyState (b.params, t, b.allowed) == bypassedKey : ((b.bypassed >> pitchClassOf (t)) & 1) != 0;
    if (bypassed || (b.rangeActive && (P < b.low - 0.5 || P > b.high + 0.5)))
        offsetTarget = 0.0;

    if (b.flex > 0.0)
    {
        int e = 1;
        if (b.allowed != 0)
        {
            e = 12;
            for (int k = 1; k <= 11; ++k)
                if (const int n = P > currentNote ? currentNote + k : currentNote - k; ((b.allowed >> pitchClassOf (n)) & 1) != 0)
                {
                    e = k;
                    break;
                }
        }
        const double d = std::abs (offsetTarget) * 100.0 / e;
        if (d > 1e-6)
            offsetTarget *= std::clamp ((50.0 - d) * (1.0 - b.flex) / b.flex / d, 0.0, 1.0);
    }
    if (b.retune <= 0.0 && newPhrase)
        offsetSmoothed = offsetTarget;
    unvoicedTime = 0.0;
}

std::uint32_t Tune::nextRandom() noexcept
{
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return randomState;
}

Tune::SampleResult Tune::sampleUpdate() noexcept
{
    const auto& b = block;
    const double T = transposition();
    double k = b.retuneFollow;
    if (b.humanize > 0.0)
    {
        const double r = std::clamp ((stableTime - 0.275) / 0.1, 0.0, 1.0);
        if (const double tau = b.retune + b.humanize * 0.135 * r * r * (3.0 - 2.0 * r); tau != b.retune)
            k = tau > 0.0 ? 1.0 - std::exp (-1.0 / (sampleRate * tau)) : 1.0;
    }
    offsetSmoothed += (offsetTarget - offsetSmoothed) * k;
    double shift = offsetSmoothed + T;
    if (vibratoTermSmoothed != 0.0 || b.vibratoActive)
    {
        vibratoTermSmoothed += (vibratoTerm - vibratoTermSmoothed) * b.vibratoTermFollow;
        shift += vibratoTermSmoothed;
    }
    if (b.correction < 1.0)
        shift = (shift - T) * b.correction + T;

    double vp = 0.0, va = 0.0;
    if (b.shape != 0)
    {
        vibratoPhase += vibratoRateFactor * b.rate / sampleRate;
        if (vibratoPhase >= 1.0)
        {
            vibratoPhase -= std::floor (vibratoPhase);
            const auto u1 = nextRandom(), u2 = nextRandom();
            vibratoRateTarget = 1.0 + ((double) u1 / 2147483647.5 - 1.0) * 0.25 * b.variation;
            vibratoDepthTarget = 1.0 + ((double) u2 / 2147483647.5 - 1.0) * 0.5 * b.variation;
        }
        if (b.variation <= 0.0)
            vibratoRateTarget = vibratoDepthTarget = 1.0;
        const double w = b.vibratoFactorFollow;
        vibratoDepthFactor += (vibratoDepthTarget - vibratoDepthFactor) * w;
        vibratoRateFactor += (vibratoRateTarget - vibratoRateFactor) * w;
        if (unvoicedTime <= 0.0 && noteTime > b.onsetDelay)
        {
            const double envelope = b.onsetRate > 0.0 ? std::min ((noteTime - b.onsetDelay) / b.onsetRate, 1.0) : 1.0;
            const double wave = b.shape == 1 ? std::sin (2.0 * pi * vibratoPhase) : b.shape == 2 ? (vibratoPhase < 0.5 ? 1.0 : -1.0) : 2.0 * vibratoPhase - 1.0;
            vp = wave * envelope * vibratoDepthFactor * b.depth;
            va = wave * envelope * vibratoDepthFactor * b.amplitude;
        }
        shift += vp;
    }
    shift = std::clamp (shift, -24.0, 24.0);
    const double pitchRatio = std::exp2 (shift / 12.0);
    const double formantRatio = b.preserve ? (b.vibratoFormant > 0.0 ? std::exp2 (vp * b.vibratoFormant / 12.0) : 1.0) * b.throatRatio * b.shiftRatio
                                           : b.shiftRatio * pitchRatio;
    shifter->setRatios (pitchRatio, formantRatio);
    return { shift, va };
}
} // namespace kelv::kelvtune
