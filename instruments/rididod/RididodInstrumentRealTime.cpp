// Audio thread: hits, parameter changes and the 38 kHz drum model of the Rididod instrument.
#include "instruments/rididod/RididodInstrument.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
double clip01 (double x) noexcept { return std::clamp (x, 0.0, 1.0); }

/** A normalised value times 2^32, in single precision, kept to its low 32 bits. */
std::uint32_t seedOf (double value) noexcept
{
    const double scaled = (double) ((float) value * 4294967296.0f);
    if (! std::isfinite (scaled))
        return 0;
    double wrapped = std::fmod (std::trunc (scaled), 4294967296.0);
    if (wrapped < 0.0)
        wrapped += 4294967296.0;
    return (std::uint32_t) wrapped;
}

/** The bell coefficients both the high shelf and the mid peak use: w held below 3 rad. */
struct BellShape
{
    double cosW, alpha;
};
BellShape bellShape (double hz, double res) noexcept
{
    const double w = std::min (6.283185 * hz / RididodInstrument::internalRate, 3.0);
    const double sinW = std::sin (w);
    return { std::cos (w), sinW * std::sinh (0.3465736 * std::max (res, 0.0001) * w / sinW) };
}
} // namespace

void RididodInstrument::applyPending() noexcept
{
    if (! paramLock.tryOnce())
        return;
    if (pendingChanged)
        params = pendingParams;
    pendingChanged = false;
    paramLock.release();
}

void RididodInstrument::setParameter (int index, float value)
{
    applyPending();
    if (index < 0 || index >= rididodParamCount || ! std::isfinite (value))
        return;
    const double v = clip01 (value);
    if (index == 0)
        params[0] = (float) std::round (v);
    else if (index >= 30 && index <= 33)
        params[(size_t) index] = (float) std::round (v * 28.0);
    else
        params[(size_t) index] = (float) v;
}

void RididodInstrument::slideTo (int toKey, float cents, float lengthSamples)
{
    if (! active || key < 0 || ! std::isfinite (cents))
        return;
    slideTarget = (float) (toKey - key) * 100.0f + channelPitch.load() + cents - basePitch;
    slideTime = std::isfinite (lengthSamples) ? std::max (lengthSamples, 1.0f) : 1.0f;
    slideStep = (slideTarget - slideOffset) / slideTime;
}

void RididodInstrument::noteOn (int newKey, float velocity)
{
    key = newKey;
    basePitch = channelPitch.load() + nextNotePitch;
    nextNotePitch = 0.0f;
    slideOffset = slideTarget = slideTime = slideStep = 0.0f;
    auto& context = threadRenderContext();
    if (context.glideSamples > 0.0f)
    {
        slideTarget = -context.glideCents;
        slideTime = std::max (context.glideSamples, 1.0f);
        slideStep = slideTarget / slideTime;
        context.glideTaken = 1;
    }
    applyPending();
    deriveHit (std::isfinite (velocity) ? velocity : 0.0f);
}

void RididodInstrument::deriveHit (float velocity) noexcept
{
    const double v = std::sqrt (clip01 (velocity));
    std::array<double, rididodParamCount> e {};
    for (int p = 2; p <= 29; ++p)
    {
        double t = params[(size_t) p];
        for (int j = 0; j < 4; ++j)
            if (std::round (params[(size_t) (30 + j)]) + 1.0 == (double) p)
                t = params[(size_t) (34 + j)];
        e[(size_t) p] = (double) params[(size_t) p] * (1.0 - v) + t * v;
    }
    const auto c = [&e] (int p) { return clip01 (e[(size_t) p]); };

    loopCutoff = c (7) * c (7);
    loopFeedback = -std::pow (c (6), 0.3);
    malletAmp = std::pow (10.0, -4.0 * (1.0 - c (2)));
    malletDecay = (std::pow (1.0 - c (3), 4.0) * 500.0 + 1.0) * 0.0001;
    noiseAmount = c (4);
    noiseSeed = seedOf (e[5]);
    malletRetrig = params[0] != 0.0f;
    midRetrigs = (int) std::clamp (std::trunc ((double) params[1] * 3.0), 0.0, 3.0);
    sizeIndex = std::min ((int) std::trunc (clip01 (1.0 - e[11]) * 512.0), 511);
    shapeCount = (int) std::clamp (std::trunc (e[12] * 128.0), 1.0, 128.0);
    lofiLevels = c (27) >= 0.01 ? (int) std::trunc (std::pow (1.0 - c (27), 5.0) * 65536.0 + 4.0) : 0;
    holdTime = std::pow (c (28), 3.0) * 3.0 + 0.001;
    pitchFactor = std::exp2 (2.0 * c (29) - 1.0);
    lowOn = e[13] != 0.0;
    lowFreq = std::exp2 (c (13) * 11.0 + 2.0);
    lowRes = c (14) * 8.0 + 1.0;
    highFreq = std::exp2 (c (24) * 4.1 + 8.0);
    highRes = (1.0 - c (26)) * 2.0 + 0.5;
    highGainDb = (c (25) - 0.5) * 36.0;
    highOn = std::abs (highGainDb) > 0.01;
    midFreq = std::exp2 (c (18) * 9.0 + 5.0);
    midRes = (1.0 - c (20)) * 4.0 + 0.5;
    midLevelDb = (c (19) - 0.5) * 32.0;
    midLevelOn = e[19] != 0.5;
    midFreqMod = (c (21) - 0.5) * 32.0;
    midLevelModDb = (c (22) - 0.5) * 48.0;
    midModOn = e[22] != 0.5;
    midAttack = (std::pow (1.0 - c (23), 4.0) * 1000.0 + 1.0) * 0.00001;
    sofOn = e[17] != 0.0;
    sofLevel = (float) (std::pow (c (17), 8.0) * 0.5);
    sofDecay = (float) ((std::pow (c (16), 4.0) * 0.25 * 250.0 + 1.0) * 0.00001);
    sofFreq = (float) c (15);
    sofF = (float) std::clamp (std::exp2 ((c (15) * 0.5 + 0.1) * 9.3 + 5.0) * 0.00015789474, 0.0, 1.0);
    sofQ = sofF * 333.33334f;

    // Line weights: a folded phase ramp over the lines of the membrane's size and shape.
    combWeight.fill (0.0);
    const double m = c (10);
    double k = 1.0 + 20.0 * std::pow (2.0 * m - 1.0, 4.0);
    if (m < 0.5)
        k = 1.0 / k;
    double x = c (9);
    const double tensionStep = std::pow (c (8), 4.0) / 2.0;
    const int top = std::min (sizeIndex + shapeCount, lineCount - 1);
    for (int r = lineCount - 1; r >= 0; --r)
    {
        if (r >= sizeIndex && r <= top)
        {
            double y = 2.0 * x - 1.0;
            if (y > 0.5)
                y = 1.0 - y;
            if (y < -0.5)
                y = -1.0 - y;
            y *= 2.0;
            combWeight[(size_t) r] = (y > 0.0 ? 1.0 : (y < 0.0 ? -1.0 : 0.0)) * std::pow (std::abs (y), k);
        }
        x += tensionStep;
        if (x > 1.0)
            x -= 1.0;
    }
    // The groups run up to and including the one of the top weighted line, so no weighted line
    // is left silent when the range ends on a group's first line.
    firstGroup = std::min (sizeIndex / 4, groupCount - 1);
    groups = std::max (0, std::min (top / 4 + 1, groupCount) - firstGroup);

    // A new hit restarts the envelopes and filters; the membrane keeps ringing underneath.
    mallet = malletAmp;
    if (malletRetrig)
        noiseState = noiseSeed;
    lowCut.clear();
    highShelf.clear();
    midPeak.clear();
    midEnvelope = 1.0;
    midCounter = 0;
    retrigsLeft = midRetrigs;
    sofA = 1.0f;
    s1 = s2 = s3 = s4 = 0.0f;
    holdEnvelope = 1.0;
    holdClock = 0.0;
    active = true;

    const double w = 2.0 * dsp::pi * lowFreq / internalRate;
    const double sinW = std::sin (w), cosW = std::cos (w);
    const double b0 = (1.0 + cosW) / (2.0 + sinW / lowRes);
    lowCut.c = { b0, -2.0 * b0, b0, -2.0 * lowRes * cosW / (lowRes + sinW), (lowRes - sinW) / (lowRes + sinW) };

    const auto [cw, alpha] = bellShape (highFreq, highRes);
    highShelf.c = dsp::highShelfAlpha (std::pow (10.0, 0.05 * highGainDb), cw, alpha);
}

void RididodInstrument::setMidPeak (double envelope) noexcept
{
    const double u = (1.0 - envelope) * midFreqMod;
    double f = midFreqMod >= 0.0 ? (u + 1.0) * midFreq : midFreq / (1.0 - u);
    f = std::clamp (f, 32.0, 12000.0);
    const auto [cw, alpha] = bellShape (f, midRes);
    midPeak.c = dsp::peakingAlpha (std::pow (10.0, 0.05 * (midLevelDb + (1.0 - envelope) * midLevelModDb)), cw, alpha);
}

float RididodInstrument::internalSample() noexcept
{
    previousOut = currentOut;
    mallet += (1e-7 - mallet) * malletDecay;
    const std::uint32_t r = noiseState;
    noiseState = noiseState * 0x0BB38435u + 0x3619636Bu;

    double s = 0.0;
    if (groups >= 1)
    {
        const double x = mallet * (((double) r * 2.3283064365386963e-10 - 0.5) * noiseAmount + 1.0 - noiseAmount);
        // Four running sums, one a lane, keep the additions from waiting on each other.
        double lanes[4] = { 0.0, 0.0, 0.0, 0.0 };
        const double cutoff = loopCutoff, feedback = loopFeedback;
        for (int k = firstGroup; k < firstGroup + groups; ++k)
        {
            // Lane j reads the frame j ahead of the common write position: a delay of L - j.
            const int L = combLength[(size_t) k], p = combPos[(size_t) k];
            double* frames = combStore.data() + combStart[(size_t) k];
            double d[4];
            if (p + 3 < L)
                for (int j = 0; j < 4; ++j)
                    d[j] = frames[4 * (p + j) + j];
            else
                for (int j = 0; j < 4; ++j)
                    d[j] = frames[4 * (p + j < L ? p + j : p + j - L) + j];
            double* __restrict damp = combDamp.data() + 4 * k;
            const double* __restrict weight = combWeight.data() + 4 * k;
            double* __restrict written = frames + 4 * p;
            for (int j = 0; j < 4; ++j)
            {
                const double smoothed = damp[j] + (d[j] - damp[j]) * cutoff;
                damp[j] = smoothed;
                written[j] = smoothed * feedback + x;
                lanes[j] += weight[j] * d[j];
            }
            combPos[(size_t) k] = p + 1 < L ? p + 1 : 0;
        }
        s = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    if (sofOn)
    {
        float sf = (float) s;
        const float in = sf - 100000.0f * s4;
        const float shaped = in / (0.005f * std::abs (in) + 1.0f);
        sf += sofLevel * s4;
        const float g = sofF / (1.0f + sofQ - sofA * sofQ);
        sofA -= sofA * sofDecay;
        s1 += g * (shaped - s1);
        s2 += (s1 - s2) * g;
        s3 += (s2 - s3) * g;
        s4 += (s3 - s4) * g;
        s = sf;
    }
    double y = s;
    if (lowOn)
        y = lowCut.run (y);
    if (highOn)
        y = highShelf.run (y);
    if (midLevelOn || midModOn)
    {
        if (midCounter == 0)
            setMidPeak (midEnvelope);
        midCounter = (midCounter + 1) % 6;
        midEnvelope -= midAttack * midEnvelope;
        if (retrigsLeft > 0 && midEnvelope < 0.01)
        {
            midEnvelope = 1.0;
            --retrigsLeft;
        }
        y = midPeak.run (y);
    }
    holdEnvelope += holdClock >= holdTime ? -0.001 * holdEnvelope : 0.1 * (1.0 - holdEnvelope);
    holdClock += 2.6315789e-05;
    y = std::clamp (y, -1.0, 1.0) * holdEnvelope;
    if (lofiLevels != 0)
        y = std::trunc (y * lofiLevels) / lofiLevels;
    return currentOut = (float) y;
}

void RididodInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    if (! active || numSamples <= 0)
        return;
    if (slideTime > 0.0f)
    {
        if (slideTime <= (float) numSamples)
        {
            slideOffset = slideTarget;
            slideTime = 0.0f;
        }
        else
        {
            slideOffset += slideStep * (float) numSamples;
            slideTime -= (float) numSamples;
        }
    }
    double p = ((double) basePitch + slideOffset) / 100.0;
    p = std::isfinite (p) ? std::clamp (p, -12.0, 12.0) : 0.0;
    const double step = internalRate * pitchFactor * std::exp2 (p / 12.0) / hostRate;
    const float lg = leftGain * 0.70710677f, rg = rightGain * 0.70710677f;
    for (int i = 0; i < numSamples; ++i)
    {
        while (fraction >= 1.0)
        {
            internalSample();
            fraction -= 1.0;
        }
        const float out = previousOut + (currentOut - previousOut) * (float) fraction;
        left[i] += out * lg;
        right[i] += out * rg;
        fraction += step;
    }
    if (holdEnvelope < 1e-5 && std::abs (currentOut) < 1e-6f)
        active = false;
}
} // namespace kelv
