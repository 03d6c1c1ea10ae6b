#include "instruments/vayler/VaylerEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::vayler
{
namespace
{
    struct PickChoice
    {
        int pick;
        float gain, step;
    };

    float stepSetS (int k) { return k <= 47 ? 0.9f : k <= 57 ? 1.125f : k <= 67 ? 1.5f : 1.95f; }

    /** The pick sample of a pick type (1..6) for a key; false leaves the previous settings. */
    bool choosePick (int type, int k, float heldVelocity, PickChoice& c)
    {
        switch (type)
        {
            case 1: c = { k < 50 ? 14 : k < 60 ? 15 : k < 70 ? 16 : k < 80 ? 17 : 18, 0.125f, 1.0f }; return true;
            case 2:
                if (k < 60)
                    c = { k < 50 ? 19 : 20, 0.0833f, 1.0f };
                else
                    c = { k < 70 ? 21 : 22, 0.125f, 1.0f };
                return true;
            case 3: c = { 1, 0.0416f, k <= 47 ? 0.78f : k <= 55 ? 0.975f : k <= 61 ? 1.3f : k <= 69 ? 1.69f : k <= 77 ? 2.21f : 2.86f }; return true;
            case 4:
                switch (truncInt (heldVelocity * 2.99f))
                {
                    case 2: c = { 28, 0.03125f, k <= 47 ? 1.8f : k <= 57 ? 2.25f : k <= 67 ? 3.0f : 3.9f }; return true;
                    case 1: c = { 26, 0.0625f, stepSetS (k) }; return true;
                    case 0: c = { 27, 0.0526f, stepSetS (k) }; return true;
                    default: return false;
                }
            case 5: c = { 7, 0.125f, stepSetS (k) }; return true;
            case 6: c = { 24, 0.0416f, stepSetS (k) }; return true;
            default: return false;
        }
    }

    float clampTo (float x, float limit) { return std::min (std::max (x, -limit), limit); }

    /** Moves towards the target by step without passing it. */
    float rampTowards (float value, float target, float step)
    {
        if (value < target)
            return std::min (target, value + step);
        if (value > target)
            return std::max (target, value - step);
        return value;
    }
} // namespace

void Engine::renderStrings (float* mono, int count) noexcept
{
    stringsActive = 0;
    invBaseRate = 1.0f / 44100.0f;
    invSampleRate = 1.0f / sampleRate;
    const int mode = truncInt (params[24] * 5.99f);
    if (mode != lastMode)
    {
        lastMode = mode;
        cutAllStrings();
        std::fill (std::begin (soloKeys), std::end (soloKeys), (std::int8_t) 0);
        soloCount = 0;
        soloMin = soloMax = 0;
        strumCount = 0;
    }
    if (holdFlags != lastHold)
    {
        lastHold = holdFlags;
        if (holdFlags == 0)
            for (auto& v : voices)
                if (v.keyDown == 0)
                    cutKey ((int) v.key);
    }
    for (auto& v : voices)
        if (v.gate != 0.0f && (v.sinceRelease >= 0.2f * sampleRate || silentBlocks >= 4))
        {
            cutKey ((int) v.key);
            if (holdFlags != 0)
                v.sinceRelease = 1e9f;
        }
    const float rampStep = 1.0f / (sampleRate * 0.005f);
    holdLevel = 0.0f;
    const std::uint32_t counter0 = sampleCounter;
    if (silentBlocks < 4)
    {
        // Every string's settings hold until the next control tick; the strings then run sample by
        // sample side by side, so the fret buzz they share does not depend on where blocks end.
        StringRun runs[6];
        int active = 0;
        for (int s = 0; s < 6; ++s)
            if (setUpString (s, mode, runs[active]))
                runs[active++].index = s;
        const float phaseStep = 44100.0f / sampleRate;
        for (int i = 0; i < count; ++i)
        {
            sampleCounter = counter0 + (std::uint32_t) i;
            double sum = 0.0;
            for (int r = 0; r < active; ++r)
            {
                auto& run = runs[r];
                auto& v = voices[(size_t) run.index];
                float ph = v.resamplePhase;
                if (ph >= 1.0f)
                {
                    float last = 0.0f;
                    while (ph >= 1.0f)
                    {
                        last = stringStep (run, rampStep);
                        ph -= 1.0f;
                    }
                    v.history[3] = v.history[2];
                    v.history[2] = v.history[1];
                    v.history[1] = v.history[0];
                    v.history[0] = last;
                }
                ph += phaseStep;
                v.resamplePhase = ph;
                const double h0 = v.history[0], h1 = v.history[1], h2 = v.history[2], h3 = v.history[3], t = ph;
                sum += h2 + t * (0.5 * (h1 - h3) + t * ((2.0 * h1 + h3 - 2.5 * h2 - 0.5 * h0) + t * 0.5 * (h0 + 3.0 * (h2 - h1) - h3)));
            }
            mono[i] = (float) (mono[i] + sum);
        }
        for (int r = 0; r < active; ++r)
        {
            auto& v = voices[(size_t) runs[r].index];
            if (! runs[r].pickRunning)
                v.envState = 0;
            v.pickPos = runs[r].pos;
        }
    }
    sampleCounter = counter0 + (std::uint32_t) count;
}

void Engine::advanceStringClocks() noexcept
{
    ++blockCounter;
    if (silentBlocks >= 4)
        return;
    const int mode = truncInt (params[24] * 5.99f);
    for (auto& v : voices)
    {
        ++v.age;
        if (v.startDelay != 0 || 0.2f * sampleRate <= v.sinceRelease)
            continue;
        float kL = v.key;
        if (mode >= 4)
        {
            const float g = (float) glideTargetKey, k = glideKey;
            if (k > g)
                kL = k - glideSpeed < g ? g : k - glideSpeed;
            else if (k < g)
                kL = k + glideSpeed > g ? g : k + glideSpeed;
            else
                kL = k;
        }
        glideKey = kL;
    }
}

bool Engine::setUpString (int s, int mode, StringRun& run) noexcept
{
    auto& v = voices[(size_t) s];
    if (v.startDelay != 0 || 0.2f * sampleRate <= v.sinceRelease)
        return false;
    stringsActive = 1;
    if (v.gate > 0.5f)
        holdLevel = 1.5f * v.velocity;
    if (holdLevel > 1.0f)
        holdLevel = 1.0f;
    run.type = truncInt (params[0] * 6.99f);
    run.target = run.type != 0 ? 1.0f : v.envOut;
    const double keyScale = 1.0 + ((double) v.key - 64.0) * 0.03125;
    const double vel = v.velocity, damp = params[7], velDamp = params[9];
    float kd = (float) (keyScale * (velDamp * (1.0 + 3.0 * (vel - 1.0) / (2.0 * (1.0 - vel) + 1.0)) + (1.0 - damp) * (1.0 - velDamp)));
    run.kd = kd < 0.03f ? 0.03f : std::min (kd, 0.999f);
    run.fret = params[5];
    if (pitchRatio != lastPitchRatio)
    {
        lastPitchRatio = pitchRatio;
        fretNoiseLevel = (float) ((double) v.velocity * run.fret * 0.08 + (1.0 - run.fret) * 0.05);
    }
    const float kL = mode >= 4 ? glideKey : v.key;
    const float P = (float) (44100.0 / (8.17575 * std::exp (0.0577622652 * (double) kL)) / pitchRatio / (1.0 + 0.1224 * (double) bend));
    const float L = (float) ((double) centTable[std::clamp ((int) v.stringOffset + 127, 0, 254)] * 2.0 * P);
    // Loops stay inside their lines whatever the bend (a number that is not one plays the shortest).
    run.lenA = std::isfinite (L) ? std::clamp ((float) (0.9992006421 * L), 2.0f, 32000.0f) : 2.0f;
    run.lenB = std::isfinite (L) ? std::clamp ((float) (1.0008 * L), 2.0f, 32000.0f) : 2.0f;
    if (v.gate > 0.5f)
        v.heldVelocity = v.velocity;
    const double hv = v.heldVelocity, vv = params[8];
    run.c2 = std::clamp ((float) (keyScale * (hv * hv * vv * vv + (1.0 - vv)) * 0.97), 0.03f, 1.0f);
    run.gv = (float) ((double) v.velocity * vv + 1.0 - vv);
    run.g = (float) ((1.0 - damp) * 0.01 + 0.99);
    const float t = (float) ((double) params[3] * 0.5 + 0.25);
    run.tone = t >= 0.5f ? (float) (1.0 + ((double) t - 0.5) * 6.0) : (float) (0.25 + 1.5 * (double) t);
    run.clip = (float) ((1.0 - 0.95 * params[4]) * (1.0 - 0.95 * params[4]));
    run.gb = (float) (1.0 / ((1.0 - 0.98 * params[4]) + 1e-18));
    run.bf = std::min ((float) (2.0 * std::sin (7.123787e-05 * (1000.0 + 6000.0 * params[6]))), 0.99f);
    const int keyIndex = std::clamp ((int) v.key, 0, 127);
    run.d1 = truncInt (pickupSpacing[keyIndex] * (params[2] + 0.05f) * 100.0f);
    run.d2 = 0;
    run.wNear = run.wFar = 0.0f;
    const int coils = truncInt (params[1] * 2.99f);
    if (coils != 0)
    {
        if (coils == 2)
            run.d1 = truncInt ((float) ((double) run.lenB * run.d1 * 0.002));
        run.d2 = 2 * run.d1;
        run.wNear = -1.0f;
        run.wFar = 1.0f;
    }
    PickChoice choice { v.pick, v.pickGain, v.pickStep };
    if (choosePick (run.type, keyIndex, v.heldVelocity, choice))
    {
        v.pick = (std::uint8_t) choice.pick;
        v.pickGain = choice.gain;
        v.pickStep = choice.step;
    }
    const double keyShare = (128.0 - v.key) / 128.0;
    run.A = (float) ((1.0 + 16.0 * keyShare * keyShare) * run.tone * run.gv);
    run.pos = v.pickPos;
    run.pickRunning = true;
    run.pick = run.type != 0 && tables != nullptr ? &tables->picks[v.pick % 29] : nullptr;
    run.feedback = (float) ((double) params[15] * params[15] * 0.001);
    pickRunning = 1;
    return true;
}

float Engine::stringStep (StringRun& run, float rampStep) noexcept
{
    auto& v = voices[(size_t) run.index];
    const int s = run.index;
    float e = 1e-18f;
    if (v.envState != 0)
    {
        v.excitationLevel = rampTowards (v.excitationLevel, run.target, rampStep);
        const float level = v.excitationLevel;
        if (run.type == 0)
        {
            noiseSeed = noiseSeed * 0x343FDu + 0x269EC3u;
            const int r = (int) ((noiseSeed >> 16) & 0x7FFF);
            e = (float) ((double) run.A * level * ((double) r * 3.051e-5 - 0.5) * 0.125);
        }
        else if (run.pick == nullptr || run.pick->empty() || (float) ((*run.pick)[0] - 1) <= run.pos)
            run.pickRunning = false;
        else
        {
            const auto& pick = *run.pick;
            const int j = (int) run.pos;
            const float f = run.pos - (float) j;
            const double s0 = pick[(size_t) j + 1], s1 = (size_t) j + 2 < pick.size() ? pick[(size_t) j + 2] : 0;
            e = (float) ((double) run.A * v.pickGain * level * (1.0 / 32768.0) * (f * s1 + (1.0 - f) * s0));
            run.pos = (float) ((double) run.pos + (double) v.pickStep * run.tone);
        }
    }
    if (fretNoiseLevel > 0.005f)
    {
        const float p0 = fretNoisePhase;
        const float next = p0 + 0.01f;
        fretNoisePhase = next - (float) (int) next;
        const float level0 = fretNoiseLevel;
        fretNoiseLevel *= 0.9997f;
        v.fretLowpass = (float) ((double) v.fretLowpass * (1.0 - run.c2) + (double) run.c2 * (e + (double) run.gv * level0 * (p0 - 0.5)));
        e = v.fretLowpass;
    }
    ++v.writeB;
    const int nB = (int) run.lenB;
    const float fB = run.lenB - (float) nB;
    const float tapB = (float) ((double) v.lineB[(v.writeB - (std::uint32_t) nB) & 0x7FFF] * (1.0 - fB)
                                + (double) v.lineB[(v.writeB - (std::uint32_t) nB - 1) & 0x7FFF] * fB);
    ++v.writeA;
    const int nA = (int) run.lenA;
    const float fA = run.lenA - (float) nA;
    const float tapA = (float) ((double) v.lineA[(v.writeA - (std::uint32_t) nA) & 0x7FFF] * (1.0 - fA)
                                + (double) v.lineA[(v.writeA - (std::uint32_t) nA - 1) & 0x7FFF] * fA);
    const float fb = run.feedback * feedbackRing[sampleCounter & 0x7FFF];
    const float cA = clampTo ((float) ((double) e + (double) run.g * tapA + fb), run.clip);
    const float cB = clampTo ((float) ((double) e + (double) run.g * tapB + fb), run.clip);
    v.lowpassA = (float) ((double) run.kd * cA + (double) v.lowpassA * (1.0 - run.kd));
    v.lineA[v.writeA & 0x7FFF] = v.lowpassA;
    v.lowpassB = (float) ((double) run.kd * cB + (double) v.lowpassB * (1.0 - run.kd));
    v.lineB[v.writeB & 0x7FFF] = v.lowpassB;
    double y = (double) run.fret * e + ((double) cA + 0.4 * cB) * 0.85;
    if (v.gate < 0.5f)
    {
        v.sinceRelease += run.tone;
        v.excitationLevel = std::max (0.0f, v.excitationLevel - rampStep);
        y = v.excitationLevel * y;
    }
    const float yc = clampTo ((float) y, run.clip);
    v.pickupLine[v.writeA & 0x7FFF] = yc;
    const float nearTap = v.pickupLine[(v.writeA - (std::uint32_t) run.d1) & 0x7FFF];
    const float farTap = v.pickupLine[(v.writeA - (std::uint32_t) run.d2) & 0x7FFF];
    const float u = (float) (((double) yc + (double) run.wFar * farTap + (double) run.wNear * nearTap + 1e-18) * 0.5);
    const float b = bodyBand[s];
    const float low = (float) ((double) bodyLow[s] + (double) run.bf * b);
    const float high = (float) (((double) u - low) - 0.5 * b);
    bodyLow[s] = low;
    bodyHigh[s] = high;
    bodyBand[s] = (float) ((double) b + (double) run.bf * high);
    return (float) ((double) low * run.gb);
}
} // namespace kelv::vayler
