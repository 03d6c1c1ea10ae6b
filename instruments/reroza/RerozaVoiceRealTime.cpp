// Audio thread: starting, releasing and rendering one string voice.
#include "instruments/reroza/RerozaVoice.h"

#include <algorithm>
#include <cmath>

namespace kelv::reroza
{
namespace
{
double clamp01 (double x) noexcept { return std::clamp (x, 0.0, 1.0); }
int clampLength (double x) noexcept { return (int) std::clamp (x, 1.0, (double) maxLineLength); }
} // namespace

double RerozaPatch::modulation (int target, const double* q) const noexcept
{
    double sum = 0.0;
    bool matched = false;
    for (size_t s = 0; s < 8; ++s)
    {
        if (modTarget[s] != target || modSource[s] == 0)
            continue;
        matched = true;
        const int source = modSource[s];
        sum += modAmount[s] * (source >= 0 && source <= 8 ? q[source] : 0.0);
    }
    if (! matched && (target == 0 || target == 1))
        return 1.0;
    return sum;
}

void RerozaHighPass::set (double w, double q) noexcept
{
    const double s = std::sin (w), c = std::cos (w);
    b0 = (1.0 + c) / (2.0 + s / q);
    a1 = -2.0 * q * c / (s + q);
    a2 = (q - s) / (s + q);
}

void RerozaHighPass::setLoCut (double x01, double q) noexcept
{
    const double fc = std::exp2 (5.0 + 9.3 * clamp01 (x01));
    set (2.0 * 3.14159265358979323846 * fc / internalRate, q);
}

void RerozaVoice::start (const RerozaPatch& patch, int newKey, float newVelocity) noexcept
{
    const auto& p = patch.p;
    const double f = 220.0 * std::exp2 ((newKey - 57) / 12.0) * patch.octaveFactor();
    const double periods = std::clamp (internalRate / f, 0.0, 1.0e8);
    int l1 = (int) periods;
    if (l1 < 2)
        l1 = 1;
    int l2 = l1;
    switch ((int) std::clamp (std::trunc ((double) p[111]), -1.0, 7.0))
    {
        case 0: l2 = l1 / 4; l1 = l1 / 4 * 4; break;
        case 1: l2 = l1 / 3; l1 = 3 * l2; break;
        case 2: l2 = l1 / 2; l1 = l1 / 2 * 2; break;
        case 4: l2 = 2 * std::min (l1, maxLineLength); break;
        case 5: l2 = 3 * std::min (l1, maxLineLength); break;
        case 6: l2 = 4 * std::min (l1, maxLineLength); break;
        default: break;
    }
    l1 = std::max (1, std::min (l1, maxLineLength));
    l2 = std::clamp (l2, 1, maxLineLength);
    lineLength[0] = lineLength[1] = l1;
    lineLength[2] = lineLength[3] = l2;
    combLength[0] = clampLength (std::trunc (p[19] * (double) l1));
    combLength[1] = clampLength (std::trunc (p[19] * (double) l2));

    targetHz = f;
    actualHz = internalRate / l1;
    for (int k = 0; k < 4; ++k)
    {
        lineCoef[k] = 1.0 / lineLength[k];
        std::fill_n (lines[(size_t) k].begin(), lineLength[k], 0.0f);
        linePos[k] = 0;
    }
    for (int c = 0; c < 2; ++c)
    {
        std::fill_n (combs[(size_t) c].begin(), combLength[c], 0.0f);
        combPos[c] = 0;
    }
    velocity = clamp01 (newVelocity);

    egAttackStep = (1.0 / internalRate) / std::max (0.001, patch.egAttack);
    egDecayStep = (1.0 / internalRate) / std::max (0.001, patch.egDecay);
    egReleaseStep = 1.0 / 48.0;
    egSustain = patch.egSustain;
    egStage = 0;
    egPhase = egValue = egStartLevel = egReleaseStart = 0.0;
    envSource = lfoSource = releaseSource = 0.0;

    noiseState = 0;
    heldNoise = 0.0;
    std::fill (std::begin (stage), std::end (stage), 0.0);
    std::fill (std::begin (tracker), std::end (tracker), 0.0);
    std::fill (std::begin (dampA), std::end (dampA), 0.0);
    std::fill (std::begin (dampB), std::end (dampB), 0.0);
    stepLeft = 0;
    hiCutEnv = tickFraction = prevLeft = prevRight = curLeft = curRight = 0.0;
    amp = 0.0;
    sinceOn = 0.0;
    sinceRelease = -1.0;
    loCut = {};
    loCut.setLoCut (p[24], patch.loCutQ);
    key = newKey;
    sounding = true;
}

void RerozaVoice::release (const RerozaPatch& patch) noexcept
{
    sinceRelease = 0.0;
    releaseSource = 1.0;
    if (egStage != 2)
    {
        egReleaseStep = 1.0 / (std::max (0.001, patch.egRelease) * internalRate);
        egReleaseStart = egValue;
        egStage = 2;
        egPhase = 0.0;
    }
}

void RerozaVoice::render (const RerozaPatch& patch, double lfoValue, double* mixLeft, double* mixRight, int count) noexcept
{
    const auto& p = patch.p;
    for (int from = 0; from < count && sounding;)
    {
        if (stepLeft > 0)
        {
            from = renderSamples (patch, mixLeft, mixRight, from, std::min (stepLeft, count - from));
            continue;
        }
        // Steps keep their 48-sample grid from the note's start across chunks, so the sound does
        // not depend on how the host splits its blocks.
        const int m = stepLength;
        stepLeft = m;

        if (glideLeft > 0.0f || bendPending != 0.0f)
        {
            glideOffset += bendPending;
            glideTarget += bendPending;
            bendPending = 0.0f;
            if (glideLeft > 0.0f)
            {
                if (glideLeft <= (float) m)
                {
                    glideOffset = glideTarget;
                    glideLeft = 0.0f;
                }
                else
                {
                    glideLeft -= (float) m;
                    glideOffset += (float) m * glideStep;
                }
            }
        }

        double q[9] = { 0.0, envSource, lfoSource, 0.0, 0.0, 0.0, velocity, key * 0.0125, releaseSource };
        const auto mod = [&] (int target) { return patch.modulation (target, q); };

        ratio = std::exp2 (mod (3) / 6.0 + patch.tuneSemitones / 12.0) * targetHz / actualHz;
        const double cents = (double) notePitch + (double) glideOffset;
        if (cents != 0.0)
            ratio *= std::exp2 (cents / 1200.0);
        // A pitch far beyond any string would only burn time: cap the ticks per sample.
        if (! (ratio < 64.0))
            ratio = 64.0;
        if (! (ratio > 0.0))
            ratio = 0.0;

        if (egStage == 0)
        {
            egPhase += egAttackStep * m;
            if (egPhase >= 1.0)
            {
                egStage = 1;
                egPhase = 0.0;
                egValue = 1.0;
            }
            else
            {
                egValue = egStartLevel + (1.0 - egStartLevel) * egPhase;
            }
        }
        else if (egStage == 1)
        {
            egPhase += egDecayStep * m;
            if (egPhase >= 1.0)
            {
                egPhase = 1.0;
                egValue = egSustain;
                if (egSustain == 0.0)
                    egStage = 2;
            }
            else
            {
                egValue = 1.0 + (egSustain - 1.0) * egPhase;
            }
        }
        else
        {
            egPhase += egReleaseStep * m;
            if (egPhase < 1.0)
                egValue = egReleaseStart * (1.0 - egPhase);
            else
            {
                egPhase = 1.0;
                egValue = 0.0;
            }
        }
        envSource = q[1] = (float) std::max (0.0, egValue);
        egValue = envSource;

        lfoSource = q[2] = mod (0) * lfoValue;

        noiseThreshold = 0.996 * std::pow (1.0 - clamp01 (p[32] + mod (14)), 0.25);
        hiCut = std::min (1.0, std::pow (p[29] + 0.5 * mod (5), 2.0));
        hiCutRes = std::max (-4.0, -10.0 * p[30] * (1.0 - hiCut));
        loCut.setLoCut (p[24] + 0.5 * mod (4), patch.loCutQ);

        const double d1 = clamp01 (p[9] + mod (11) + mod (13));
        const double d2 = clamp01 (p[14] + mod (12) + mod (13));
        const double g1 = std::pow (50.0, 2.57 - 0.8995 * d1 * d1 * d1) / 22050.0;
        const double g2 = std::pow (50.0, 2.57 - 0.8995 * d2 * d2 * d2) / 22050.0;
        damp[0] = std::min (1.0, g1);
        damp[1] = std::min (1.0, (1.0 - (double) p[8] * p[8]) * g1);
        damp[2] = std::min (1.0, g2);
        damp[3] = std::min (1.0, (1.0 - (double) p[13] * p[13]) * g2);
        for (int k = 0; k < 4; ++k)
            sharp[k] = (1.0 - damp[k]) * (k < 2 ? patch.sharp1 : patch.sharp2);

        const double e1 = std::pow (clamp01 (p[6] + mod (10) + mod (8)), 0.05) * (p[7] != 0.0f ? -1.0 : 1.0);
        const double e2 = std::pow (clamp01 (p[11] + mod (10) + mod (9)), 0.05) * (p[12] != 0.0f ? -1.0 : 1.0);
        decay[0] = decay[1] = e1;
        decay[2] = decay[3] = e2;

        const double pan = mod (2);
        const double a1 = clamp01 (p[18] + pan), a2 = clamp01 (1.0 + pan - p[18]);
        const double level = std::pow (10.0, 2.0 * mod (1));
        const double s1 = (1.0 - p[17]) * level * 0.05, s2 = p[17] * level * 0.05;
        gainLeft1 = s1 * (1.0 - a1);
        gainRight1 = s1 * a1;
        gainLeft2 = s2 * (1.0 - a2);
        gainRight2 = s2 * a2;

        if (sinceRelease >= 0.0)
        {
            hiCutEnvTarget = 0.0;
            hiCutEnvRate = 0.002;
            if (sinceRelease > patch.ampRelease)
            {
                sounding = false;
                return;
            }
            ampTarget = 0.0;
            ampRate = 8.82 / (patch.ampRelease * internalRate);
            sinceRelease += m / internalRate;
        }
        else
        {
            const double a = (float) (std::pow (clamp01 (p[26] + mod (6)), 2.0) * 0.5);
            if (sinceOn <= a)
            {
                hiCutEnvTarget = 1.0;
                hiCutEnvRate = a < 0.001 ? 1.0 : 0.0002 / a;
            }
            else
            {
                const double d = clamp01 (p[27] + mod (7));
                hiCutEnvTarget = (double) p[28] * p[28];
                hiCutEnvRate = 0.0002 / (3.0 * d * d * d + 0.001);
            }
            if (sinceOn < patch.ampAttack)
            {
                ampTarget = 5.0;
                ampRate = 4.658742368e-06 / patch.ampAttack;
            }
            else
            {
                ampTarget = patch.ampSustain;
                ampRate = 8.82 / (patch.ampDecay * internalRate);
            }
        }
        sinceOn += m / internalRate;
    }
}

int RerozaVoice::renderSamples (const RerozaPatch& patch, double* mixLeft, double* mixRight, int from, int m) noexcept
{
    const double combLevel = patch.combLevelGain, combFeedback = patch.combFeedbackGain;
    const double saturation = patch.saturation, drive = patch.hiCutDrive;
    for (int j = from; j < from + m; ++j)
    {
        const double u = noiseState * (1.0 / 4294967296.0);
        noiseState = noiseState * 2007447089u + 4143921812u;
        if (u > noiseThreshold)
            heldNoise = u;
        const double x = heldNoise * patch.noiseGain + patch.noiseOffset;
        const double y = loCut.process (x);

        hiCutEnv += (hiCutEnvTarget - hiCutEnv) * hiCutEnvRate;
        const double g = hiCutEnv * hiCut;
        stage[0] += g * (y + hiCutRes * stage[3] - stage[0]);
        stage[1] += g * (stage[0] - stage[1]);
        stage[2] += g * (stage[1] - stage[2]);
        stage[3] += g * (stage[2] - stage[3]);
        stage[3] = stage[3] / (stage[3] * stage[3] * drive + 1.0);
        const double e = stage[3];

        double v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = e - tracker[k];

        const double phase = tickFraction + ratio;
        const int ticks = (int) phase;
        tickFraction = phase - ticks;
        for (int t = 0; t < ticks; ++t)
        {
            prevLeft = curLeft;
            prevRight = curRight;
            double r[4];
            for (int k = 0; k < 4; ++k)
            {
                if (linePos[k] >= lineLength[k])
                    linePos[k] = 0;
                tracker[k] += lineCoef[k] * v[k];
                v[k] = e - tracker[k];
                auto& cell = lines[(size_t) k][(size_t) linePos[k]];
                r[k] = cell;
                dampA[k] += damp[k] * (sharp[k] * dampB[k] + r[k] - dampA[k]);
                dampB[k] += damp[k] * (dampA[k] - dampB[k]);
                dampB[k] = dampB[k] / (dampB[k] * dampB[k] * saturation + 1.0);
                cell = (float) (dampB[k] * decay[k] + v[k]);
                ++linePos[k];
            }
            for (int c = 0; c < 2; ++c)
                if (combPos[c] >= combLength[c])
                    combPos[c] = 0;
            auto& comb1 = combs[0][(size_t) combPos[0]];
            auto& comb2 = combs[1][(size_t) combPos[1]];
            const double w1 = combLevel * comb1 + r[0];
            const double w2 = combLevel * comb2 + r[2];
            curLeft = w2 * gainLeft2 + w1 * gainLeft1;
            curRight = w2 * gainRight2 + w1 * gainRight1;
            comb1 = (float) (comb1 * combFeedback + r[1]);
            comb2 = (float) (comb2 * combFeedback + r[3]);
            ++combPos[0];
            ++combPos[1];
        }

        amp = std::min (1.0, amp + (ampTarget - amp) * ampRate);
        mixLeft[j] += (prevLeft + (curLeft - prevLeft) * tickFraction) * amp;
        mixRight[j] += (prevRight + (curRight - prevRight) * tickFraction) * amp;
    }
    stepLeft -= m;
    return from + m;
}
} // namespace kelv::reroza
