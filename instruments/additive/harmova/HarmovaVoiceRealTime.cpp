// Zadodezo voices on the audio thread: start, the oscillator bank, the amplitude envelope and the
// output stage.
#include "instruments/additive/harmova/HarmovaInstrument.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double ln100 = 4.605170185988091;
constexpr double twoPi = 6.283185307179586;

std::uint32_t hashSeed (std::uint32_t s) noexcept
{
    const std::uint32_t t = (s ^ (s >> ((s >> 28) + 4))) * 277803737u;
    return t ^ (t >> 22);
}

double fadeCoefficient (double length) noexcept { return length > 0 ? std::exp (-ln100 / std::max (1.0, length)) : 0.0; }
} // namespace

void HarmovaInstrument::startVoice (HarmovaVoice& v, const HarmovaNote& n, int j, int order) noexcept
{
    const auto& p = patch.p;
    randomState = 747796405u * randomState + 2891336453u;
    const std::uint32_t first = randomState;
    randomState = 747796405u * randomState + 2891336453u;
    const std::uint32_t second = randomState;
    v.seed1 = v.seed2 = hashSeed (first);
    v.randomValue = hashSeed (second) * (1.0 / 4294967296.0);
    if (p[87] > 0 && j > 0 && n.voiceCount > 0)
        v.randomValue = voices[(size_t) n.voices[0]].randomValue;

    v.velocity = n.velocity;
    v.pitch = n.pitch;
    v.volume = n.volume;
    v.pan = n.pan;
    v.velocityCurve = n.velocityCurve;
    v.notePan = n.notePan;

    if (order == 1)
    {
        v.unisonPhase = 0.5;
        v.unisonPan = v.detune = v.lfoPhaseOffset = 0.0;
        v.attackFactor = 1.0;
    }
    else
    {
        static constexpr float spreads[3][9] = { { 0.877f, 1.069f, 0.929f, 1.181f, 1.031f, 1.129f, 0.887f, 1.117f, 0.977f },
                                                 { 1, 1, 1, 1, 1, 1, 1, 1, 1 },
                                                 { 0.89047194f, 1.0764263f, 0.91157705f, 1.1025358f, 1.0341262f, 1.1668612f, 0.85397094f, 1.2062726f, 1.0f } };
        const float O = (float) (2.0f * (float) ((double) j / (order - 1)) - 1.0f);
        v.unisonPan = (float) (p[66] * (float) (O / 128.0f));
        float S = std::abs (O);
        if ((j & 1) != 0)
            S = -S;
        if ((order & 1) != 0 && 2 * j > order)
            S = -S;
        const int type = std::clamp (p[70], 0, 2);
        v.detune = (float) ((float) (spreads[type][j] * S) * patch.unisonThickness);
        const double spread = patch.unisonPhaseSpread;
        double M = (float) (spread * (float) ((double) j / order));
        if (type == 2)
        {
            const double s4 = spread * spread * spread * spread;
            M = (float) (s4 * (std::pow (2.0, v.detune / 1200.0) * 100000.0 * s4));
        }
        v.unisonPhase = (float) (M + 0.5 - std::nearbyint (M));
        v.attackFactor = (float) std::pow (2.0, 3.0 * p[69] / 128.0 * (std::abs (O) - 1.0));
        v.lfoPhaseOffset = (float) (S * p[69]) / 256.0;
    }

    // Amplitude envelope.
    double m = v.attackFactor * patch.attackLength;
    if (p[29] > 0)
        m *= 1.0 - std::min (1.125 * v.velocity, 1.0);
    v.quickFadeLength = std::llround (0.03 * sampleRate);
    const double O = std::min ((double) v.quickFadeLength, m);
    v.envSmoothing = O > 0 ? std::exp (-ln100 / std::max (1.0, O)) : 0.0;
    double K = 0.2 * sampleRate;
    double e = 1.0;
    if (m < K)
        e = std::nearbyint (K * std::pow (1.0 - m / K, 2.0)) + 1.0;
    else
        K = m;
    v.envStage = 1;
    v.envPosition = (std::int64_t) e;
    v.envLength = std::llround (O + K) + 1;
    v.envStep = 1.0 / (K + 1.0);
    v.envLevel = m <= 0 ? 1.0 : 0.0;
    v.envLastRaw = (float) (e * v.envStep);
    v.envRaw = v.envLastRaw;
    v.envDecay = 0.0;
    v.envLastOut = 1.0;

    // Spectrum.
    v.activeCount = 8;
    v.current.fill (0.0);
    v.target.fill (0.0);
    v.bandGain.fill (1.0);
    v.phase.fill (0.0);
    v.increment.fill (0.0);
    v.builtFor.fill (-1.0);
    v.frequency.fill (0.0f);
    v.log2Frequency.fill (0.0f);
    v.seededCount = 0;
    v.sinceReseed = 0;
    v.countdown = 0;
    v.freshStart = true;
    v.lastPitch = 2147483648.0;
    v.filterPhase = 0.0;
    v.filterRate = (float) (patch.attackIncrement * patch.blockLength);
    v.filterStage = 0;
    v.lfoPhase = 0.0;
    v.age = 0;
    v.lfoFade = patch.lfoAttackRate;
    v.vibratoFade = patch.vibratoFadeRate;
    v.lfoBipolar = 0.0;
    v.lfoUnipolar = 0.5;
    v.glidePan = v.glideVolume = v.glidePitch = v.glideVelocity = 0.0;
    v.stepPan = v.stepVolume = v.stepPitch = v.stepVelocity = 0.0;
    v.glideBlocks = 0;
    v.filterEnv = 0.0;
    v.portamentoFactor = p[46] > 0 ? (float) std::pow (1.0 - 0.85 * v.velocity, 2.0) : 1.0;
    v.pluckActive = p[35] <= 0 && patch.pluckDecayTime >= 0.0;
    v.pluckCounter = std::min<std::int64_t> (-std::llround (patch.attackLength / patch.blockLength), patch.pluckStartDelay);
    v.pluckGain.fill (0.0f);
    v.pluckGain[1] = 1.0f;
    v.pluckDecay.fill (1.0f);
    v.pluckedCount = 0;
    v.pluckRecompute = true;
    v.tremoloFade = patch.tremoloFadeLength;
    v.gapPhase = 0.0;
    v.log2F0 = v.f0 = v.log2Cutoff = v.phaseReference = v.phaserPhase = v.gainL = v.gainR = 0.0;
    v.cutoffReady = v.trackingReady = v.gainsReady = false;
    v.finished = false;
}

void HarmovaInstrument::quickFade (HarmovaVoice& v) noexcept
{
    v.envStage = 9;
    v.envPosition = 0;
    v.envLength = v.quickFadeLength;
    v.envSmoothing = fadeCoefficient ((double) v.quickFadeLength);
    v.envDecay = 0.0;
}

void HarmovaInstrument::startRelease (HarmovaVoice& v) noexcept
{
    if (v.envStage <= 5)
    {
        v.envStage = 6;
        v.envLength = -1;
    }
    if (patch.pluckDecayTime >= 0.0)
    {
        v.pluckActive = true;
        v.pluckCounter = std::max<std::int64_t> (v.pluckCounter, 0);
    }
    if (v.filterRate > 0.0)
        filterEnvelopeAtRelease (v);
}

void HarmovaInstrument::renderPartials (HarmovaVoice& v, double* out, int n) noexcept
{
    const double k = patch.amplitudeSmoothing;
    if (k != powersFor)
    {
        smoothingPowers[0] = 1.0;
        for (size_t i = 1; i < smoothingPowers.size(); ++i)
            smoothingPowers[i] = smoothingPowers[i - 1] * k;
        powersFor = k;
    }
    int rendered = 0;
    for (int e = v.activeCount - 1; e >= 0; --e)
        if (v.current[(size_t) e] != 0.0 || v.target[(size_t) e] != 0.0)
        {
            rendered = std::min (harmovaPartials, (e + 8) / 8 * 8);
            break;
        }

    const bool reseed = v.sinceReseed + n >= 8193;
    if (reseed)
        v.sinceReseed = 0;
    const bool phaserNine = patch.phaserType == 9 && patch.phaserMix != 0.0;
    const bool recurrence = patch.grit == 0.0 && ! phaserNine && rendered >= 5;
    double c4 = 0, s4 = 0, cStep = 0, sStep = 0, c = 0, s = 0;
    if (recurrence)
    {
        const double w4 = twoPi * v.increment[4];
        c4 = std::cos (w4), s4 = std::sin (w4);
        const double step = twoPi * v.increment[4] * patch.stretch;
        cStep = std::cos (step), sStep = std::sin (step);
        c = c4, s = s4;
    }
    for (int e = 0; e < rendered; ++e)
    {
        double cw, sw;
        if (recurrence && e >= 4)
        {
            cw = c, sw = s;
            const double nc = c * cStep - s * sStep;
            s = s * cStep + c * sStep;
            c = nc;
        }
        else
        {
            const double w = twoPi * v.increment[(size_t) e];
            cw = std::cos (w), sw = std::sin (w);
        }
        const auto i = (size_t) e;
        if (v.increment[i] == v.builtFor[i] && ! reseed)
            continue;
        if (! reseed && e < v.seededCount && std::abs (v.sinW[i]) > 0.001)
        {
            const double oldCos = v.twoCos[i] * 0.5;
            v.s0[i] = v.s1[i] * cw - sw * ((v.s1[i] * oldCos - v.s0[i]) / v.sinW[i]);
        }
        else
        {
            v.s1[i] = std::sin (twoPi * v.phase[i]);
            v.s0[i] = std::sin (twoPi * (v.phase[i] - v.increment[i]));
        }
        v.twoCos[i] = 2.0 * cw;
        v.sinW[i] = sw;
        v.builtFor[i] = v.increment[i];
    }

    const double* powers = smoothingPowers.data();
    for (int e = 0; e < rendered; ++e)
    {
        const auto i = (size_t) e;
        const double target = v.target[i], span = v.current[i] - target, twoCos = v.twoCos[i];
        double s1 = v.s1[i], s0 = v.s0[i];
        if (target != 0.0 || span != 0.0)
            for (int t = 0; t < n; ++t)
            {
                out[t] += (target + span * powers[t]) * s1;
                const double next = twoCos * s1 - s0;
                s0 = s1;
                s1 = next;
            }
        else
            for (int t = 0; t < n; ++t)
            {
                const double next = twoCos * s1 - s0;
                s0 = s1;
                s1 = next;
            }
        v.s1[i] = s1;
        v.s0[i] = s0;
        double current = target + powers[n] * span;
        if (target == 0.0 && std::abs (current) < 1.0e-30)
            current = 0.0;
        v.current[i] = current;
    }
    for (int e = 0; e < v.activeCount; ++e)
        v.phase[(size_t) e] += n * v.increment[(size_t) e];
    v.sinceReseed += n;
    v.seededCount = rendered;
}

void HarmovaInstrument::runEnvelope (HarmovaVoice& v, int length) noexcept
{
    constexpr double floor24 = 1.0 / 16777216.0;
    int done = 0;
    while (done < length)
    {
        if (v.envPosition >= v.envLength)
        {
            if (v.envLength == -1)
            {
                v.envSmoothing = fadeCoefficient ((double) v.quickFadeLength);
                const double R = patch.releaseLength;
                v.envDecay = R > 0 ? std::exp (-ln100 / std::max (1.0, R)) : 0.0;
            }
            else if (v.envStage >= 9)
                v.envStage = 10;
            else
            {
                v.envSmoothing = std::exp (-ln100 / std::max (1.0, 0.08 * sampleRate));
                const double d = patch.decayLength;
                v.envDecay = d < 0 ? 1.0 : (d == 0 ? 0.0 : std::exp (-ln100 / std::max (1.0, d)));
                v.envStage = std::max (v.envStage, 3);
            }
            v.envRaw = v.envLastRaw;
            v.envLength = 2147483647;
        }
        const int n = (int) std::min<std::int64_t> (v.envLength - v.envPosition, length - done);
        double raw = v.envRaw;
        double level = std::abs (v.envLevel) < floor24 ? 0.0 : v.envLevel;
        const double smoothing = v.envSmoothing;
        if (v.envStage >= 3)
        {
            const double decay = v.envDecay;
            for (int i = 0; i < n; ++i)
            {
                raw *= decay;
                level = (float) (raw + (level - raw) * smoothing);
                envelope[(size_t) (done + i)] = level;
            }
            if (std::abs (raw) < floor24)
                raw = 0.0;
        }
        else
        {
            const float start = (float) (v.envPosition * v.envStep), step = (float) v.envStep;
            for (int i = 0; i < n; ++i)
            {
                raw = std::min (1.0, (double) start + (double) step * i);
                level = (float) (raw + (level - raw) * smoothing);
                envelope[(size_t) (done + i)] = level;
            }
        }
        v.envRaw = raw;
        v.envLastRaw = raw;
        v.envLevel = level;
        v.envPosition += n;
        done += n;
    }
    v.envLastOut = envelope[(size_t) (length - 1)];
}

void HarmovaInstrument::renderVoiceChunk (HarmovaVoice& v, int length) noexcept
{
    v.volume = v.velocityCurve * channelVolume;
    v.pan = v.notePan + channelPan;
    if (! v.cutoffReady)
    {
        v.smoothedCutoff = patch.cutoffBase;
        v.cutoffReady = true;
    }

    // The modulation phases and fades the control update reads are taken from the sample
    // position and the voice's age, so they do not depend on how the blocks are split.
    std::fill_n (voiceOut.begin(), length, 0.0);
    for (int done = 0; done < length;)
    {
        if (v.countdown < 1)
        {
            const double position = (double) (sampleCounter + done);
            const double vibrato = position * patch.vibratoRate;
            v.vibratoPhase = (float) (vibrato - std::floor (vibrato));
            v.phaserPhase = (float) (phaserPhase + done * patch.phaserSpeed);
            if (patch.globalLfo)
                v.lfoPhase = lfoPhase + done * patch.lfoSpeed;
            v.lfoFade = std::min (1.0, (double) (float) (patch.lfoAttackRate * (1.0 + (double) v.age)));
            v.vibratoFade = std::min (1.0, (double) (float) (patch.vibratoFadeRate * (1.0 + (double) v.age)));
            controlUpdate (v);
            v.countdown = patch.blockLength;
        }
        const int n = std::min ({ length - done, v.countdown, 1024 });
        renderPartials (v, voiceOut.data() + done, n);
        if (! patch.globalLfo)
            v.lfoPhase += n * patch.lfoSpeed;
        v.age += n;
        v.countdown -= n;
        done += n;
    }

    runEnvelope (v, length);
    for (int i = 0; i < length; ++i)
        voiceOut[(size_t) i] = (float) (voiceOut[(size_t) i] * envelope[(size_t) i]);

    // Output stage.
    const double w = (float) ((float) (v.pan + v.glidePan) + v.unisonPan);
    const double angle = w < -1.0 ? 0.0 : (1.0 + std::min (w, 1.0)) * 3.141592653589793 / 4.0;
    const double vol = (float) ((float) (v.volume + v.glideVolume) * patch.unisonGain) * patch.masterGain;
    const double targetL = (float) (std::cos (angle) * vol), targetR = (float) (std::sin (angle) * vol);
    if (! v.gainsReady)
    {
        v.gainL = targetL;
        v.gainR = targetR;
        v.gainsReady = true;
    }
    const auto ramp = [&] (double previous, double target, double& end) {
        if (target == previous)
        {
            end = target;
            return 0.0;
        }
        double step = (float) ((target - previous) / length);
        if (std::abs (step) > patch.gainSlewLimit)
        {
            step = step > 0 ? patch.gainSlewLimit : -patch.gainSlewLimit;
            end = (float) (previous + length * step);
        }
        else
            end = target;
        return step;
    };
    double endL, endR;
    const double stepL = ramp (v.gainL, targetL, endL), stepR = ramp (v.gainR, targetR, endR);
    const double startL = v.gainL, startR = v.gainR;
    if (tremoloOn)
    {
        const double F = (double) v.tremoloFade, N = (double) patch.tremoloFadeLength;
        for (int i = 0; i < length; ++i)
        {
            double tl = tremoloL[(size_t) i], tr = tremoloR[(size_t) i];
            if (F >= 1.0)
            {
                const double mix = std::min (1.0, 1.0 - (F - i) / (N + 1.0));
                tl = mix * tl + (1.0 - mix);
                tr = mix * tr + (1.0 - mix);
            }
            mixL[(size_t) i] += voiceOut[(size_t) i] * (startL + stepL * i) * tl;
            mixR[(size_t) i] += voiceOut[(size_t) i] * (startR + stepR * i) * tr;
        }
        v.tremoloFade -= length;
    }
    else
        for (int i = 0; i < length; ++i)
        {
            mixL[(size_t) i] += voiceOut[(size_t) i] * (startL + stepL * i);
            mixR[(size_t) i] += voiceOut[(size_t) i] * (startR + stepR * i);
        }
    v.gainL = endL;
    v.gainR = endR;

    if (v.envStage == 10)
        v.finished = true;
    else if (v.envStage >= 3 && v.envStage <= 8 && v.note != currentNote && v.envLastOut < 1.0e-4)
        quickFade (v);
}
} // namespace kelv
