// Audio thread: note start and release, the modulation of the voices and their oscillators,
// filters and gains into the bus.
#include "instruments/zare/ZareEngine.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sqrt2 = 1.4142135623730951;
constexpr float tiny24 = 5.9604644775390625e-08f;
constexpr double unisonDetune[9] = { 0.877, 1.069, 0.929, 1.181, 1.031, 1.129, 0.887, 1.117, 0.977 };

double combine (bool bipolar, double a, double b) noexcept { return bipolar ? a + b : a * b; }

int tableIndex (double offset, double position) noexcept
{
    const double v = std::nearbyint (offset * 256.0 + position);
    return v < 1.0 ? 0 : (int) std::min (v, 512.0);
}

double sumTimesToDecay (const ZareShape& s) noexcept
{
    double t = 0.0;
    for (int i = 0; i <= s.decayPoint && i < s.pointCount(); ++i)
        t += s.times[(size_t) i];
    return t;
}

/** Six-point fifth-order Lagrange read around i (y0 at i). */
float lagrangeRead (const float* t, int mask, int i, float f) noexcept
{
    const double ym2 = t[(i - 2) & mask], ym1 = t[(i - 1) & mask], y0 = t[i & mask], y1 = t[(i + 1) & mask], y2 = t[(i + 2) & mask],
                 y3 = t[(i + 3) & mask];
    const double c1 = 2.0 / 3.0 * (y1 - ym1) + 1.0 / 12.0 * (ym2 - y2);
    const double c2 = 1.5 * y1 + 13.0 / 12.0 * ym1 - 25.0 / 12.0 * y0 - 11.0 / 24.0 * y2 + 1.0 / 12.0 * y3 - 0.125 * ym2;
    const double c3 = 7.0 / 24.0 * y2 + 5.0 / 12.0 * y0 - 7.0 / 12.0 * y1 - 1.0 / 24.0 * (ym2 + ym1 + y3);
    const double c4 = 13.0 / 12.0 * y0 + 0.125 * ym2 - 7.0 / 12.0 * ym1 - y1 + 11.0 / 24.0 * y2 - 1.0 / 12.0 * y3;
    const double c5 = 5.0 / 12.0 * (y1 - y0) + 5.0 / 24.0 * (ym1 - y2) + 1.0 / 24.0 * (y3 - ym2);
    const double x = f;
    return (float) (y0 + x * (c1 + x * (c2 + x * (c3 + x * (c4 + x * c5)))));
}

/** The window's cosine terms cos(pi k / 32) and sin(pi k / 32) for k = -31..32. */
struct SincWindow
{
    double cosK[64], sinK[64];
    SincWindow() noexcept
    {
        for (int j = 0; j < 64; ++j)
        {
            cosK[j] = std::cos (pi * (j - 31) / 32.0);
            sinK[j] = std::sin (pi * (j - 31) / 32.0);
        }
    }
};
const SincWindow sincWindow;

/** The 64 weights of the windowed sinc at fraction f for the oscillator's cached cutoff. */
void sincWeights (const ZareUnison& u, double f, double* weights) noexcept
{
    const double w = u.sincCutoff;
    const double sf = std::sin (w * f), cf = std::cos (w * f);
    const double sw = std::sin (pi * f / 32.0), cw = std::cos (pi * f / 32.0);
    for (int j = 0; j < 64; ++j)
    {
        const double d = f - (j - 31);
        const double s = sf * u.cosK[j] - cf * u.sinK[j];         // sin (w (f - k))
        const double c = cw * sincWindow.cosK[j] + sw * sincWindow.sinK[j]; // cos (pi (f - k) / 32)
        weights[j] = s / (pi * d) * 0.5 * (0.36 + c + 0.64 * c * c);
    }
}
} // namespace

void ZareEngine::cut (ZareVoice& v) noexcept
{
    v.stage = 9;
    for (int k = 0; k < 5; ++k)
    {
        v.envelopes[k].finish();
        v.lfos[k].amplitude.finish();
    }
}

void ZareEngine::computePhaseIncrement (ZareVoice& v) noexcept
{
    // Past half the table the band limit leaves nothing to play: hold the read step there.
    const double inc = std::exp2 (v.pitch / 1200.0) * p.tableRate / p.internalRate;
    v.phaseIncrement = std::isfinite (inc) ? std::min (inc, 0.5 * p.tableSize) : 0.0;
}

std::uint64_t ZareEngine::noteOn (int key, double velocity, double level, double pan, double pitchOffsetCents, double x, double y,
                                  double releaseVelocity, int noteKey, double notePan) noexcept
{
    if (polyphonyLimit > 0 && activeCount >= polyphonyLimit)
    {
        int sounding = 0;
        ZareVoice* last = nullptr;
        for (auto* a : active)
            if (a->stage < 9)
            {
                ++sounding;
                last = a;
            }
        if (sounding >= polyphonyLimit && last != nullptr)
            cut (*last);
    }
    const double pitchOfNote = 100.0 * key - 6000.0 + pitchOffsetCents;
    if (p.sameKeyCut())
    {
        const long rk = std::lround (std::max (0.0, pitchOfNote * 0.01 + 60.0));
        for (auto* a : active)
            if (a->roundedKey == rk && a->stage <= 8)
                cut (*a);
    }

    ZareVoice* v = nullptr;
    for (auto& candidate : pool)
        if (! candidate->inUse)
        {
            v = candidate.get();
            break;
        }
    if (v == nullptr)
    {
        if (active.empty())
            return ~std::uint64_t { 0 };
        v = active.front();
        active.erase (active.begin());
        --activeCount;
    }

    v->inUse = true;
    v->removed = false;
    v->level = level;
    v->pan = pan;
    v->x = x;
    v->y = y;
    v->releaseVelocity = releaseVelocity;
    v->notePitch = pitchOfNote;
    v->glideCurrent = v->glideTarget = v->glideRemaining = v->glideStep = 0.0f;
    v->startPitchOffset = pitchOffset;
    v->bendApplied = v->pendingOffset = 0.0f;
    auto& context = threadRenderContext();
    if (context.glideSamples > 0.0f)
    {
        const float length = std::max (context.glideSamples, 1.0f);
        v->glideTarget = -context.glideCents;
        v->glideRemaining = length;
        v->glideStep = -context.glideCents / length;
        context.glideTaken = 1;
    }

    v->keyPosition = std::max (0.0, (double) (float) (pitchOfNote * 0.01 + 60.0));
    v->roundedKey = (int) std::lround (v->keyPosition);
    v->velocity = velocity;
    v->stage = 1;
    v->countdown = -p.controlBlock;
    v->firstBlock = true;

    v->posX = p.values[3];
    v->posY = p.values[4];
    v->indexX = tableIndex (x, v->posX);
    v->indexY = tableIndex (y, v->posY);

    const bool glide = p.glideFromPrevious() && hasPreviousNote;
    for (int j = 0; j < 13; ++j)
    {
        if (j == 8)
            continue;
        const auto& r = p.runtime[(size_t) j];
        const bool bipolar = r.bipolar != 0;
        const double kv = r.keyCurve.valueAt (v->keyPosition / 120.0), vv = r.velocityCurve.valueAt (velocity);
        double h = (double) (float) combine (bipolar, kv, vv);
        if (j >= 5)
        {
            v->fixed[j] = combine (bipolar, combine (bipolar, h, r.modXTable[(size_t) v->indexX]), r.modYTable[(size_t) v->indexY]);
            continue;
        }
        if (j == 3)
        {
            h *= 4.0;
            if (! p.keyAddsPitch())
                h -= pitchOfNote / 1200.0;
            v->pitch = (double) (float) (h * 1200.0 + pitchOfNote + p.pitchCents);
        }
        v->fixed[j] = h;
        const std::int32_t words[4] = { r.envAttackScale, r.envDecayScale, r.envSustainOffset, r.envReleaseScale };
        auto& env = v->envelopes[j];
        zare::initEnvelope (env, r.envelope, p.twoBlockSeconds, p.beatsPerBlock, words);
        v->lfoRunning[j] = r.lfo.enabled != 0;
        if (v->lfoRunning[j])
            zare::initLfo (v->lfos[j], r.lfo, p.twoBlockSeconds, p.beatsPerBlock, r.lfoSpeed, r.lfoTension, r.lfoSkew, r.lfoPulse, r.lfoPhase);
        else
            v->lfos[j].amplitude.finish();
        const bool envelopeOn = r.envelope.enabled != 0 && ! env.finished();
        v->modulated[j] = envelopeOn || v->lfoRunning[j];
        const int retrigger = p.retriggerFlags();
        if (envelopeOn && retrigger != 0 && ! (j == 3 && glide))
        {
            if ((retrigger & 1) != 0)
            {
                env.multipliers[0] *= 2.0 - 2.0 * velocity;
                const double length = r.envelope.times.empty() ? 0.0 : r.envelope.times[0] * env.multipliers[0];
                if (env.point == 0 && length > 0.0)
                    env.rate = env.timeScale / length;
            }
            if ((retrigger & 2) != 0 && env.timeScale > 0.0)
                zare::stepEnvelope (env, velocity * sumTimesToDecay (r.envelope) * env.multipliers[0] / env.timeScale);
        }
        v->live[j] = h;
    }

    if (glide && v->envelopes[3].shape != nullptr && ! v->envelopes[3].finished())
    {
        double d = lastNotePitch - v->pitch;
        const int mode = p.glideMode();
        if (mode == 1)
            while (std::abs (d) > 1250.0)
                d -= std::copysign (1200.0, d);
        else if (mode >= 2 && mode <= 6)
            d = std::copysign (std::min (std::abs (d), (6.0 - mode) * 100.0), d);
        if (d != 0.0)
        {
            zare::placeEnvelope (v->envelopes[3], d / 1200.0);
            if (p.glideScalesPitchEnvelope())
            {
                auto& env = v->envelopes[3];
                env.multipliers[0] *= std::abs (d) / 1200.0;
                const double length = env.shape->times.empty() ? 0.0 : env.shape->times[0] * env.multipliers[0];
                if (env.point == 0 && length > 0.0)
                    env.rate = env.timeScale / length;
            }
        }
    }

    v->decaySamples = p.decayTime < 0.0 ? -1.0
                                         : (double) (float) (((std::pow (21.0, p.decayTime) - 1.0) * 997.5 * v->fixed[7] + 50.0) * 0.001 * p.internalRate);
    v->preDecay = p.preDecay * v->fixed[6];
    const double f = std::clamp (2.0 * v->fixed[9] + p.fullness, -1.0, 1.0);
    v->fullnessShape = f == 0.0 ? 0.0 : -std::copysign ((double) (float) ((std::pow (10.0, 7.0 * std::abs (f)) - 1.0) * 0.01), f);
    v->morph = p.morph * v->fixed[10];
    const int H = std::max (1, p.harmonicCount);
    v->harmonicShift = (int) std::lround (std::clamp (v->fixed[12], -0.5, 0.5) * H);
    v->harmonicRotation = (int) ((((std::int64_t) std::llround (H * 256.0 + v->fixed[11] * H) % H) + H) % H);
    v->twoSpectra = p.secondSpectrum;

    v->seed1 = p.seed1PerKey() ? zare::mixSeed ((std::uint32_t) (p.values[10] + v->roundedKey) + 20u, 173u) : p.seed1;
    if (p.seed2 >= 0)
        v->seed2 = p.seed2;
    else
        v->seed2 = zare::mixSeed (seed2Counter++ + 20u, 307u);

    computePhaseIncrement (*v);

    const int n = std::clamp (p.values[12], 1, 9);
    v->unisonCount = n;
    const double u0 = p.values[12] < 3 ? 1.0 : (double) (float) (1.0 / std::sqrt ((double) n));
    v->unisonAmount = p.values[15] * v->live[4];
    const double s = (double) (float) (std::pow (11.0, v->unisonAmount / 256.0) - 1.0) * 5.0;
    const double spread = std::pow (1.0 - (std::pow (101.0, 1.0 - p.values[16] / 128.0 * v->fixed[5]) - 1.0) * 0.01, p.richness);
    const double b = p.values[14] / 128.0;
    for (int i = 0; i < n; ++i)
    {
        auto& o = v->unison[i];
        o = ZareUnison {};
        if (n == 1)
        {
            o.panLeft = o.panRight = (double) 0.3f;
            continue;
        }
        const double t = (double) (float) ((double) i / (n - 1)) * 2.0 - 1.0;
        const double w = p.values[12] == 2 ? 0.3 : (double) (float) (((1.0 - std::abs (t)) * 2.0 * u0 * (1.0 - b) + u0 * b) * 0.3);
        const double angle = ((double) (float) (p.values[13] * t / 128.0) + 1.0) * pi / 4.0;
        o.panLeft = (double) (float) (std::cos (angle) * w);
        o.panRight = (double) (float) (std::sin (angle) * w);
        double detune = std::abs (t) * unisonDetune[i];
        if ((i & 1) != 0)
            detune = -detune;
        if ((n & 1) != 0 && 2 * i > n)
            detune = -detune;
        o.detune = detune;
        o.ratio = std::exp2 (s * detune / 1200.0);
        o.startFraction = ((double) i / n - (double) (n - 1) / n * 0.5) * spread;
    }

    for (int i = 0; i < 4; ++i)
        v->gainStart[i] = v->gainStep[i] = v->lastTarget[i] = 0.0f;
    for (auto& section : v->filterSections)
        section = {};
    v->smoothRemaining = 0;
    if (p.startSmoothing())
    {
        const int N = (int) std::lround (p.rateSquareFactor);
        v->smoothRemaining = N;
        v->smoothCoefficient = 0.0;
        v->smoothStep = 1.0 / std::max (N, 1);
        v->smoothed[0] = v->smoothed[1] = 0.0;
    }
    const auto& volumeEnvelope = p.runtime[0].envelope;
    v->releaseAtDecay = p.releaseSpectrumAtDecay() && volumeEnvelope.enabled != 0 && volumeEnvelope.decayPoint >= 0;
    v->releaseDone = false;
    v->released = false;

    v->samplesRendered = 0;
    v->nextUpdate = p.tableUpdateSamples;
    v->sinceUpdate = 0;
    v->silentRemaining = std::llround (p.internalRate * 0.1);
    v->threshold = (double) 0.0001f;
    v->staticSpectrum = 0;
    v->sustainCoefficient = 1.0;
    v->started = false;

    lastNotePitch = v->pitch;
    hasPreviousNote = true;

    v->serial = ++serialCounter;
    v->noteKey = noteKey;
    v->notePan = notePan;
    active.push_back (v);
    ++activeCount;
    return v->serial;
}

void ZareEngine::release (ZareVoice& v) noexcept
{
    if (v.stage < 5)
        v.stage = 5;
    if (! v.releaseAtDecay)
        startRelease (v, v.releaseVelocity);
    for (int k = 0; k < 5; ++k)
    {
        zare::releaseEnvelope (v.envelopes[k]);
        if (v.lfoRunning[k])
            zare::releaseEnvelope (v.lfos[k].amplitude);
    }
}

void ZareEngine::restartCrossfade (ZareVoice& v) noexcept
{
    const float U = (float) p.tableUpdateSamples;
    for (int i = 0; i < v.unisonCount; ++i)
    {
        auto& o = v.unison[i];
        const float l = (float) o.panLeft, r = (float) o.panRight;
        o.gains[0] = o.gains[1] = 0.0f;
        o.steps[0] = l / U;
        o.steps[1] = r / U;
        o.gains[2] = l;
        o.gains[3] = r;
        o.steps[2] = -l / U;
        o.steps[3] = -r / U;
    }
}

void ZareEngine::controlBoundary (ZareVoice& v) noexcept
{
    v.countdown = p.controlBlock;
    v.lowestStage = 9;
    const double s = v.firstBlock ? 0.0 : 1.0;

    const double targetX = p.values[3], targetY = p.values[4];
    if (p.smoothModXY() && ! v.firstBlock)
    {
        v.posX = (double) (float) (targetX + (v.posX - targetX) * p.smoothing);
        v.posY = (double) (float) (targetY + (v.posY - targetY) * p.smoothing);
    }
    else
    {
        v.posX = targetX;
        v.posY = targetY;
    }
    v.indexX = tableIndex (v.x, v.posX);
    v.indexY = tableIndex (v.y, v.posY);

    for (int k = 0; k < 5; ++k)
    {
        const auto& r = p.runtime[(size_t) k];
        const bool bipolar = r.bipolar != 0;
        double t = combine (bipolar, combine (bipolar, v.fixed[k], r.modXTable[(size_t) v.indexX]), r.modYTable[(size_t) v.indexY]);
        if (v.modulated[k])
        {
            if (r.envelope.enabled != 0)
            {
                const double e = zare::stepEnvelope (v.envelopes[k], s);
                t = bipolar ? t + e * r.amount : t * e * r.amount;
                v.lowestStage = std::min (v.lowestStage, (int) v.envelopes[k].stage);
            }
            if (v.lfoRunning[k])
            {
                const double l = zare::stepLfo (v.lfos[k], s) * r.third;
                t = bipolar ? t + l : t * (2.0 * l + 1.0);
                v.lowestStage = std::min (v.lowestStage, (int) v.lfos[k].amplitude.stage);
            }
        }
        v.live[k] = t;
    }

    float targets[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    if (v.stage <= 8)
    {
        const double g = (double) (float) (v.level * p.masterGain) * v.live[0];
        const double pn = std::clamp (v.pan, -1.0, 1.0);
        if (g != 0.0)
        {
            if (pn == 0.0)
                targets[0] = targets[1] = (float) g;
            else
            {
                const double angle = (pn + 1.0) * pi / 4.0;
                const double L = (double) (float) (g * sqrt2 * std::cos (angle)), R = (double) (float) (g * sqrt2 * std::sin (angle));
                const double cL = pn < 0.0 ? 1.0 - sqrt2 * std::sin (angle) : 0.0;
                const double cR = pn > 0.0 ? 1.0 - sqrt2 * std::cos (angle) : 0.0;
                targets[0] = (float) ((1.0 - cL / 2.0) * L);
                targets[1] = (float) ((1.0 - cR / 2.0) * R);
                targets[2] = (float) (cL / 2.0 * L);
                targets[3] = (float) (cR / 2.0 * R);
            }
        }
    }
    const float count = (float) v.countdown;
    const float limit = (float) p.gainStep;
    for (int i = 0; i < 4; ++i)
    {
        if (v.firstBlock)
        {
            v.gainStart[i] = v.lastTarget[i] = targets[i];
            v.gainStep[i] = 0.0f;
            continue;
        }
        v.gainStart[i] = v.lastTarget[i];
        float step = (targets[i] - v.lastTarget[i]) / count;
        float end = targets[i];
        if (std::abs (step) > limit)
        {
            step = std::copysign (limit, step);
            end = v.lastTarget[i] + step * count;
        }
        if (std::abs (end) < tiny24)
        {
            end = 0.0f;
            step = -v.lastTarget[i] / count;
        }
        v.gainStep[i] = step;
        v.lastTarget[i] = end;
    }

    if (v.releaseAtDecay && v.envelopes[0].stage > 2)
        startRelease (v, 0.5);

    const double newPitch = (double) (float) (v.live[3] * 1200.0 + p.pitchCents + v.notePitch);
    if (newPitch != v.pitch)
    {
        v.pitch = newPitch;
        computePhaseIncrement (v);
    }
    const double u = (double) (float) (p.values[15] * v.live[4]);
    if (u != v.unisonAmount)
    {
        v.unisonAmount = u;
        const double s2 = (double) (float) ((std::pow (11.0, u / 256.0) - 1.0) * 5.0);
        for (int i = 0; i < v.unisonCount; ++i)
            v.unison[i].ratio = std::exp2 (s2 * v.unison[i].detune / 1200.0);
    }
}

void ZareEngine::renderOscillators (ZareVoice& v, int offset, int count) noexcept
{
    const int mask = p.tableSize - 1;
    float* outL = v.oscLeft.data() + offset;
    float* outR = v.oscRight.data() + offset;
    const float* newest = v.newest;
    const float* previous = v.previous;
    // The crossfade gains are taken from the distance to the last table update, so any split of
    // the block gives the same samples.
    const float since = (float) v.sinceUpdate;
    for (int o = 0; o < v.unisonCount; ++o)
    {
        auto& u = v.unison[o];
        const double step = v.phaseIncrement * u.ratio;
        const double inc = std::isfinite (step) ? std::clamp (step, -0.5 * p.tableSize, 0.5 * p.tableSize) : 0.0;
        const double base = u.phase;
        if (p.interpolation == 6)
        {
            const double cutoff = std::abs (inc) > 1.0 ? pi / std::abs (inc) : pi;
            if (cutoff != u.sincCutoff)
            {
                u.sincCutoff = cutoff;
                for (int j = 0; j < 64; ++j)
                {
                    u.sinK[j] = std::sin (cutoff * (j - 31));
                    u.cosK[j] = std::cos (cutoff * (j - 31));
                }
            }
        }
        for (int j = 0; j < count; ++j)
        {
            const double x = base + j * inc;
            const double fl = std::floor (x);
            const int i = (int) ((std::int64_t) fl & mask);
            float a, b;
            if (p.interpolation == 1)
            {
                const float f = (float) (x - fl);
                a = newest[i] + (newest[(i + 1) & mask] - newest[i]) * f;
                b = previous[i] + (previous[(i + 1) & mask] - previous[i]) * f;
            }
            else if (p.interpolation == 6)
            {
                double weights[64];
                sincWeights (u, std::max (1e-25, x - fl), weights);
                if (wide)
                    zare::sincReadWide (newest, previous, mask, i - 31, weights, a, b);
                else
                {
                    double sa = 0.0, sb = 0.0;
                    for (int k = 0; k < 64; ++k)
                    {
                        const int at = (i - 31 + k) & mask;
                        sa += newest[at] * weights[k];
                        sb += previous[at] * weights[k];
                    }
                    a = (float) sa;
                    b = (float) sb;
                }
            }
            else
            {
                const float f = (float) (x - fl);
                a = lagrangeRead (newest, mask, i, f);
                b = lagrangeRead (previous, mask, i, f);
            }
            const float at = since + (float) j;
            const float gl = u.gains[0] + u.steps[0] * at, gr = u.gains[1] + u.steps[1] * at;
            const float pl = u.gains[2] + u.steps[2] * at, pr = u.gains[3] + u.steps[3] * at;
            const float l = a * gl + b * pl, r = a * gr + b * pr;
            if (o == 0)
            {
                outL[j] = l;
                outR[j] = r;
            }
            else
            {
                outL[j] += l;
                outR[j] += r;
            }
        }
        u.phase = std::fmod (base + count * inc, (double) p.tableSize);
    }
}

void ZareEngine::filterVoice (ZareVoice& v, int count) noexcept
{
    const double f = p.filterFrequency + v.live[1];
    double r = p.filterResonance + v.live[2];
    if (p.filterOption != 0)
        r = (f + 1.0) * r * 0.5;
    double scale = 2.0 * pi * 44100.0 / p.internalRate;
    if (p.belowDoubleRate)
        scale *= 0.5;
    const int type = p.filterType;
    const int stages = p.filterStages;
    double w0, alpha;
    if (type == 1 || type == 2)
    {
        const double factor = f <= 0.0 ? 0.0001 : std::min (1.0001, (std::pow (1501.0, f) - 1.0) * 0.00039993334) + 0.0001;
        const double B = r <= 0.0 ? 0.01 : r >= 1.0 ? 12.0 : (std::pow (101.0, r) - 1.0) * 0.1199 + 0.01;
        w0 = std::clamp (scale * factor, 0.0, 2.849517146113191);
        const double m = type == 1 ? stages : 1.0 / stages;
        const double sw = std::max (std::sin (w0), 1e-12);
        alpha = sw * std::sinh (std::log (2.0) / 2.0 * B * m * w0 / sw);
    }
    else
    {
        double factor;
        if (type == 0)
            factor = f <= 0.0 ? 0.003 : (std::pow (1501.0, f) - 1.0) * 0.00066466664 + 0.003;
        else
            factor = f <= 0.0 ? 0.0001 : std::min (0.6001, (std::pow (1501.0, f) - 1.0) * 0.00039993334) + 0.0001;
        double Q = r <= 0.0 ? 0.1 : r >= 1.0 ? 50.0 : (std::pow (2001.0, r) - 1.0) * 0.02495 + 0.1;
        if (stages > 1)
            Q = std::pow (Q, 1.0 / stages);
        w0 = std::clamp (scale * factor, 0.0, 2.849517146113191);
        alpha = std::sin (w0) / (2.0 * Q);
    }
    const double cw = std::cos (w0), a0 = 1.0 + alpha;
    double c[5];
    c[3] = -2.0 * cw / a0;
    c[4] = (1.0 - alpha) / a0;
    switch (type)
    {
        case 0: c[0] = c[2] = (1.0 - cw) / 2.0 / a0; c[1] = (1.0 - cw) / a0; break;
        case 1: c[0] = alpha / a0; c[1] = 0.0; c[2] = -alpha / a0; break;
        case 2: c[0] = c[2] = 1.0 / a0; c[1] = -2.0 * cw / a0; break;
        default: c[0] = c[2] = (1.0 + cw) / 2.0 / a0; c[1] = -(1.0 + cw) / a0; break;
    }
    float* L = v.oscLeft.data();
    float* R = v.oscRight.data();
    if (p.belowDoubleRate)
    {
        float* dl = v.filterLeft.data();
        float* dr = v.filterRight.data();
        for (int i = 0; i < count; ++i)
        {
            dl[2 * i] = dl[2 * i + 1] = L[i];
            dr[2 * i] = dr[2 * i + 1] = R[i];
        }
        for (int s = 0; s < stages; ++s)
            zare::biquadStereo (c, v.filterSections[(size_t) s], dl, dr, 2 * count);
        for (int i = 0; i < count; ++i)
        {
            L[i] = (dl[2 * i] + dl[2 * i + 1]) * 0.5f;
            R[i] = (dr[2 * i] + dr[2 * i + 1]) * 0.5f;
        }
    }
    else
        for (int s = 0; s < stages; ++s)
            zare::biquadStereo (c, v.filterSections[(size_t) s], L, R, count);
}

void ZareEngine::renderVoice (ZareVoice& v, int samples) noexcept
{
    int done = 0;
    while (done < samples)
    {
        if (v.countdown <= 0)
            controlBoundary (v);
        const int b = std::min (samples - done, v.countdown);
        if (! v.started)
            startVoice (v);
        int o = 0;
        while (o < b)
        {
            const int chunk = (int) std::min<std::int64_t> (b - o, v.nextUpdate - v.samplesRendered);
            if (chunk > 0)
            {
                renderOscillators (v, o, chunk);
                o += chunk;
                v.samplesRendered += chunk;
                v.sinceUpdate += chunk;
            }
            if (v.samplesRendered >= v.nextUpdate)
            {
                renderTable (v);
                v.nextUpdate += p.tableUpdateSamples;
                v.sinceUpdate = 0;
                restartCrossfade (v);
            }
        }

        float* L = v.oscLeft.data();
        float* R = v.oscRight.data();
        bool quiet = true;
        const float threshold = (float) v.threshold;
        for (int i = 0; i < b && quiet; ++i)
            quiet = std::abs (L[i]) <= threshold && std::abs (R[i]) <= threshold;
        if (quiet)
            v.silentRemaining -= b;
        else
            v.silentRemaining = std::llround (p.internalRate * 0.1);
        if (v.silentRemaining < 1 && v.stage <= 8)
            v.stage = 9;

        if (v.smoothRemaining > 0)
        {
            for (int i = 0; i < b; ++i)
            {
                v.smoothed[0] += (L[i] - v.smoothed[0]) * v.smoothCoefficient;
                v.smoothed[1] += (R[i] - v.smoothed[1]) * v.smoothCoefficient;
                L[i] = (float) v.smoothed[0];
                R[i] = (float) v.smoothed[1];
                v.smoothCoefficient = std::min (1.0, v.smoothCoefficient + v.smoothStep);
            }
            v.smoothRemaining -= b;
        }

        if (p.filterStages > 0)
            filterVoice (v, b);

        float* busL = busLeft.data() + done;
        float* busR = busRight.data() + done;
        // Gains ramp from the control block's start, whatever the split of the block.
        const float elapsed = (float) (p.controlBlock - v.countdown);
        for (int i = 0; i < b; ++i)
        {
            const float at = elapsed + (float) i;
            const float gLL = v.gainStart[0] + v.gainStep[0] * at, gRR = v.gainStart[1] + v.gainStep[1] * at;
            const float gRL = v.gainStart[2] + v.gainStep[2] * at, gLR = v.gainStart[3] + v.gainStep[3] * at;
            busL[i] += gLL * L[i] + gRL * R[i];
            busR[i] += gLR * L[i] + gRR * R[i];
        }
        v.firstBlock = false;
        v.countdown -= b;
        done += b;
    }
}

void ZareEngine::render (float* left, float* right, int frames) noexcept
{
    frames = std::clamp (frames, 0, 512);
    if (frames == 0)
        return;
    const int n = p.oversampling * frames;
    if (activeCount < 1)
    {
        if (tailCountdown > 0)
            tailCountdown -= n;
    }
    else
        tailCountdown = p.tailSamples;

    // Glides and bends move every voice's note pitch before any voice renders.
    for (auto* v : active)
    {
        if (v->pendingOffset != 0.0f)
        {
            v->glideCurrent += v->pendingOffset;
            v->glideTarget += v->pendingOffset;
            v->notePitch += v->pendingOffset;
            v->pendingOffset = 0.0f;
        }
        if (v->glideRemaining > 0.0f)
        {
            const float before = v->glideCurrent;
            if (v->glideRemaining <= (float) frames)
            {
                v->glideCurrent = v->glideTarget;
                v->glideRemaining = 0.0f;
            }
            else
            {
                v->glideCurrent += v->glideStep * (float) frames;
                v->glideRemaining -= (float) frames;
            }
            v->notePitch += v->glideCurrent - before;
        }
    }

    std::fill (busLeft.begin(), busLeft.begin() + n, 0.0f);
    std::fill (busRight.begin(), busRight.begin() + n, 0.0f);
    for (auto* v : active)
        renderVoice (*v, n);

    for (size_t i = 0; i < active.size();)
    {
        auto* v = active[i];
        bool silent = true;
        for (int g = 0; g < 4; ++g)
            silent = silent && v->gainStart[g] == 0.0f && v->gainStep[g] == 0.0f;
        if (v->stage > 9 || v->removed || (silent && (v->stage == 9 || v->lowestStage == 9)))
        {
            v->stage = 10;
            v->inUse = false;
            active.erase (active.begin() + (std::ptrdiff_t) i);
            --activeCount;
        }
        else
            ++i;
    }

    runBus (frames);
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        left[i] += busLeft[(size_t) i];
        right[i] += busRight[(size_t) i];
        peak = std::max (peak, std::max (std::abs (busLeft[(size_t) i]), std::abs (busRight[(size_t) i])));
    }
    if (active.empty() && peak <= 1.0e-7f)
        silentCount += frames;
    else
        silentCount = 0;
}
} // namespace kelv
