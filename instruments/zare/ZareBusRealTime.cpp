// Audio thread: the bus effects after the voices (equaliser, chorus, delay, reverb, the 2:1
// decimator and Magic Dust) and the parameter changes that re-derive them.
#include "instruments/zare/ZareEngine.h"

#include "fx/blocks/ZavovarEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kelv
{
namespace
{
constexpr float tiny24 = 5.9604644775390625e-08f;

float flushed (float v) noexcept { return std::abs (v) < tiny24 ? 0.0f : v; }
double flushedF32 (double v) noexcept { return (double) flushed ((float) v); }

constexpr double branchA[3] = { 0.1473771136010466, 0.48246854276970014, 0.8830050257693731 };
constexpr double branchB[3] = { 0.039151597734460045, 0.3026468483284934, 0.6746159185469639 };
} // namespace

namespace zare
{
void biquadStereo (const double c[5], BiquadState& s, float* left, float* right, int n) noexcept
{
    float* channels[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        double x1 = s.x1[ch], x2 = s.x2[ch], y1 = s.y1[ch], y2 = s.y2[ch];
        float* x = channels[ch];
        for (int i = 0; i < n; ++i)
        {
            const double in = x[i];
            const double y = c[0] * in + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = (double) (float) y;
            x[i] = (float) y;
        }
        s.x1[ch] = flushedF32 (x1);
        s.x2[ch] = flushedF32 (x2);
        s.y1[ch] = flushedF32 (y1);
        s.y2[ch] = flushedF32 (y2);
    }
}

namespace
{
std::atomic<bool> wideAllowed { true };
}

bool processorHasAvx() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = __builtin_cpu_supports ("avx");
    return avx && wideAllowed.load (std::memory_order_relaxed);
#else
    return false;
#endif
}

void allowWidePaths (bool allowed) noexcept { wideAllowed.store (allowed, std::memory_order_relaxed); }
} // namespace zare

void ZareEngine::setupReverb() noexcept
{
    const int F = (int) std::trunc (p.internalRate);
    const int room = std::clamp (p.values[34], 1, 100);
    tank.setRoom (F, room);
    tank.setDiffusion (F, std::max (0, p.values[35]));
    static constexpr double colours[5] = { 0.2, 0.6, 1.0, 1.5, 3.0 };
    const int colour = p.values[38];
    tank.setDecay ((double) F * std::max (1, p.values[36]) / 10.0, colour >= 0 && colour <= 4 ? colours[colour] : 1.0, 500.0, F);
    tank.dp = p.reverb.damping;
    if (room != reverbRoom)
    {
        tank.zeroLines();
        tank.clearStates();
        reverbRoom = room;
    }
    predelayLength = std::clamp (p.reverbPredelay, 1, std::max (1, (int) predelayLine.size()));
    predelayIndex %= predelayLength;
}

void ZareEngine::runBus (int frames) noexcept
{
    const int n = p.oversampling * frames;
    float* L = busLeft.data();
    float* R = busRight.data();
    for (int b = 0; b < 3; ++b)
        if (p.eq[(size_t) b].on)
        {
            const auto& e = p.eq[(size_t) b];
            const double c[5] = { e.b0, e.b1, e.b2, e.a1, e.a2 };
            zare::biquadStereo (c, eqStates[b], L, R, n);
        }
    if (p.chorusOn)
        runChorus (n);
    if (p.delayActive && ! delayLine.empty())
        runDelay (n);
    if (p.reverbActive && ! predelayLine.empty())
        runReverb (n);
    if (p.oversampling == 2)
        decimate (frames);
    if (magicDust != nullptr && p.magicDustAmount > 0)
        hlfx::processZavovar (magicDust, L, R, frames);
}

void ZareEngine::runChorus (int n) noexcept
{
    const auto taps = (int) p.chorusTaps.size();
    if (tailCountdown <= 0)
    {
        for (int t = 0; t < taps; ++t)
            tapCounters[(size_t) t] = (std::int32_t) ((std::uint32_t) tapCounters[(size_t) t] + (std::uint32_t) p.chorusTaps[(size_t) t].phaseStep * (std::uint32_t) n);
        return;
    }
    float* L = busLeft.data();
    float* R = busRight.data();
    const std::uint32_t w0 = chorusWrite;
    for (int i = 0; i < n; ++i)
    {
        chorusLeft[(w0 + (std::uint32_t) i) & chorusMask] = L[i];
        chorusRight[(w0 + (std::uint32_t) i) & chorusMask] = R[i];
    }
    chorusWrite = (w0 + (std::uint32_t) n) & chorusMask;
    for (int i = 0; i < n; ++i)
    {
        float wl = 0.0f, wr = 0.0f;
        for (int t = 0; t < taps; ++t)
        {
            const auto& tap = p.chorusTaps[(size_t) t];
            const auto phase = (std::int32_t) ((std::uint32_t) tap.phaseStep * (std::uint32_t) i + (std::uint32_t) tapCounters[(size_t) t]);
            const double x = std::abs (phase * tap.sweepScaled) - tap.halfSweep;
            const double d = tap.centerDelay + (tap.sweep - std::abs (x)) * x;
            const auto k = (std::int64_t) d;
            const auto q = (std::uint32_t) ((std::int64_t) i + w0 - k);
            const auto& line = tap.isRight != 0 ? chorusRight : chorusLeft;
            const float a = line[q & chorusMask], b = line[(q - 1u) & chorusMask];
            const float s = a + (b - a) * (float) (d - (double) k);
            wl += s * tap.gainLeft;
            wr += s * tap.gainRight;
        }
        if (p.chorusDry == 1.0f)
        {
            L[i] += wl;
            R[i] += wr;
        }
        else
        {
            L[i] = L[i] * p.chorusDry + wl;
            R[i] = R[i] * p.chorusDry + wr;
        }
    }
    for (int t = 0; t < taps; ++t)
        tapCounters[(size_t) t] = (std::int32_t) ((std::uint32_t) tapCounters[(size_t) t] + (std::uint32_t) p.chorusTaps[(size_t) t].phaseStep * (std::uint32_t) n);
}

void ZareEngine::runDelay (int n) noexcept
{
    const int len = std::max (1, p.delayLineLength);
    float* L = busLeft.data();
    float* R = busRight.data();
    float* line = delayLine.data();
    if (n > 0 && tailCountdown > 0)
        for (int i = 0; i < n; ++i)
        {
            line[2 * ((delayWrite + p.delayOffsetLeft + i) % len)] += L[i];
            line[2 * ((delayWrite + p.delayOffsetRight + i) % len) + 1] += R[i];
        }
    double step = 0.0;
    const double start = delayGain;
    if (p.delayFeedback != delayGain)
    {
        step = (double) (float) ((p.delayFeedback - delayGain) / n);
        if (std::abs (step) > p.gainStep)
        {
            step = std::copysign (p.gainStep, step);
            double end = (double) (float) (step * n + delayGain);
            if (std::abs (end) < tiny24)
            {
                end = 0.0;
                step = -delayGain / n;
            }
            delayGain = end;
        }
        else
            delayGain = p.delayFeedback;
    }
    const float volume = (float) p.delayVolume;
    const int mode = p.delayFeedbackMode;
    for (int i = 0; i < n; ++i)
    {
        float* r = line + 2 * delayRead;
        const float a = r[0], b = r[1];
        r[0] = r[1] = 0.0f;
        const float outL = mode == 0 ? a : b, outR = mode == 0 ? b : a;
        const float fbL = mode <= 1 ? a : b, fbR = mode <= 1 ? b : a;
        const float g = (float) (start + i * step);
        float* w = line + 2 * delayWrite;
        w[0] = flushed (w[0] + g * fbL);
        w[1] = flushed (w[1] + g * fbR);
        if (++delayRead >= len)
            delayRead = 0;
        if (++delayWrite >= len)
            delayWrite = 0;
        if (volume == 1.0f)
        {
            L[i] += outL;
            R[i] += outR;
        }
        else
        {
            L[i] += outL * volume;
            R[i] += outR * volume;
        }
    }
}

void ZareEngine::runReverb (int n) noexcept
{
    float* L = busLeft.data();
    float* R = busRight.data();
    const auto& s = p.reverb;
    const float wet = p.reverbWet;
    for (int i = 0; i < n; ++i)
    {
        const float m = L[i] + R[i] + 1e-30f;
        // Input low-pass (high cut) and first-order high-pass (low cut), then the diffusers.
        reverbHigh += s.highCut * (m - reverbHigh);
        reverbLow = reverbLowPrevious + s.lowCut * (reverbHigh - reverbLow);
        reverbLowPrevious = reverbHigh;
        const float x = s.lowCut == 0.0f ? reverbHigh : (reverbHigh - reverbLow) / 2.0f;
        float first = 0.0f;
        const float diffused = tank.diffuse (x, first);
        const float delayed = predelayLine[(size_t) predelayIndex];
        predelayLine[(size_t) predelayIndex] = diffused;
        if (--predelayIndex < 0)
            predelayIndex = predelayLength - 1;
        float lateL = 0.0f, lateR = 0.0f;
        tank.step (delayed, nullptr, nullptr, 0, 0.0f, lateL, lateR);
        tank.advance();
        L[i] += lateL * wet;
        R[i] += lateR * wet;
    }
}

void ZareEngine::decimate (int frames) noexcept
{
    const int n = 2 * frames;
    bool quiet = true;
    for (int i = 0; i < n && quiet; ++i)
        quiet = std::abs (busLeft[(size_t) i]) < 1e-6f && std::abs (busRight[(size_t) i]) < 1e-6f;
    if (quiet)
    {
        double state = 0.0;
        for (auto& ch : decimator)
            for (double s : ch)
                state = std::max (state, std::abs (s));
        if (state < 1e-9)
            return;
    }
    float* channels[2] = { busLeft.data(), busRight.data() };
    for (int ch = 0; ch < 2; ++ch)
    {
        double* s = decimator[ch]; // per section: input then output; A sections 0..5, B 6..11
        float* x = channels[ch];
        for (int j = 0; j < frames; ++j)
        {
            double a = x[2 * j], b = x[2 * j + 1];
            for (int k = 0; k < 3; ++k)
            {
                const double ya = branchA[k] * (a - s[2 * k + 1]) + s[2 * k];
                s[2 * k] = a;
                s[2 * k + 1] = ya;
                a = ya;
                const double yb = branchB[k] * (b - s[6 + 2 * k + 1]) + s[6 + 2 * k];
                s[6 + 2 * k] = b;
                s[6 + 2 * k + 1] = yb;
                b = yb;
            }
            x[j] = (float) ((a + b) * 0.5);
        }
        for (int k = 0; k < 12; ++k)
            s[k] = flushedF32 (s[k]);
    }
}

void ZareEngine::idle (int frames) noexcept
{
    const int u = p.oversampling * frames;
    if (tailCountdown > 0)
        tailCountdown -= u;
    if (p.chorusOn)
        for (size_t t = 0; t < p.chorusTaps.size(); ++t)
            tapCounters[t] = (std::int32_t) ((std::uint32_t) tapCounters[t] + (std::uint32_t) p.chorusTaps[t].phaseStep * (std::uint32_t) u);
    if (p.delayActive && p.delayLineLength > 0)
    {
        delayRead = (delayRead + u) % p.delayLineLength;
        delayWrite = (delayWrite + u) % p.delayLineLength;
    }
    if (magicDust != nullptr && p.magicDustAmount > 0)
    {
        std::fill (wetLeft.begin(), wetLeft.begin() + frames, 0.0f);
        std::fill (wetRight.begin(), wetRight.begin() + frames, 0.0f);
        hlfx::processZavovar (magicDust, wetLeft.data(), wetRight.data(), frames);
    }
}

void ZareEngine::setParameter (int index, int value) noexcept
{
    if (index == 63)
    {
        value = zare::limitZareParam (63, value);
        if (p.mode == 1 && value != p.values[63])
        {
            p.values[63] = value;
            p.magicDustAmount = value;
        }
        return;
    }
    if (index < 0 || index > 48)
        return;
    value = zare::limitZareParam (index, value);
    if (p.values[(size_t) index] == value)
        return;
    p.values[(size_t) index] = value;
    if (index <= 2)
    {
        const double v = (double) (float) (p.values[0] / 128.0);
        p.masterGain = (v == 1.0 ? 1.0 : (double) (float) ((std::exp (v * std::log (3.0)) - 1.0) / 2.0)) * (p.mode == 1 ? 0.25 : 1.0);
        p.pitchCents = p.values[1] * 100 + p.values[2];
    }
    else if (index >= 5 && index <= 11)
        p.updateTimbre();
    else if (index == 17 || index == 18)
    {
        p.filterFrequency = (double) (float) (p.values[17] / 256.0);
        p.filterResonance = (double) (float) (p.values[18] / 256.0);
    }
    else if (index >= 19 && index <= 25)
        updateChorus();
    else if (index >= 26 && index <= 30)
        updateDelay();
    else if (index >= 31 && index <= 39)
        updateReverb();
    else if (index >= 40)
        p.updateEqBand ((index - 40) % 3);
    updateSilentLimit();
}

void ZareEngine::updateChorus() noexcept
{
    const bool wasOn = p.chorusOn;
    const int oldSpan = p.chorusSpan;
    const size_t oldTaps = p.chorusTaps.size();
    p.updateChorus();
    p.tailSamples = (p.chorusOn ? p.chorusLineLength : 0) + (int) std::trunc (p.internalRate) / 441;
    const int key = p.values[23];
    const bool changed = ! wasOn || p.chorusSpan != oldSpan || key != chorusKey;
    chorusKey = key;
    if (! p.chorusOn)
        return;
    for (size_t t = 0; t < p.chorusTaps.size(); ++t)
        if (changed)
            tapCounters[t] = (std::int32_t) p.chorusTaps[t].phase;
        else if (t >= oldTaps)
            tapCounters[t] = 0;
    if (changed)
    {
        std::fill (chorusLeft.begin(), chorusLeft.end(), 0.0f);
        std::fill (chorusRight.begin(), chorusRight.end(), 0.0f);
        chorusWrite = 0;
    }
}

void ZareEngine::updateDelay() noexcept
{
    const int oldLength = p.delayLineLength;
    p.updateDelay();
    if (! p.delayActive || delayLine.empty())
        return;
    // The line was sized at construction for the longest delay; a longer ask is held to it.
    p.delayLineLength = std::min (p.delayLineLength, (int) delayLine.size() / 2);
    if (p.delayLineLength != oldLength)
    {
        std::fill (delayLine.begin(), delayLine.end(), 0.0f);
        delayRead = 0;
        delayWrite = p.delayLength % std::max (1, p.delayLineLength);
    }
}

void ZareEngine::updateReverb() noexcept
{
    if (! p.reverbActive)
        return;
    const int oldPredelay = predelayLength;
    p.updateReverb();
    setupReverb();
    if (predelayLength != oldPredelay)
    {
        tank.zeroLines();
        tank.clearStates();
        std::fill (predelayLine.begin(), predelayLine.end(), 0.0f);
        predelayIndex = 0;
        reverbHigh = reverbLow = reverbLowPrevious = 0.0f;
    }
}
} // namespace kelv
