// The Zivez Uziv engine's block rendering (audio thread): slot switches and hold, the recording,
// the time path through the windowed-sinc read head with its declicker, the volume path with
// tension and two-stage smoothing, and the DC filter.

#include "fx/classic5/GozoBeatEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::gozobeat
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr long double piL = 3.141592653589793238462643383279502884L;
constexpr double tiny = 0x1p-24;

/** Sine and cosine of one extended-precision angle in one call. */
void sinAndCos (long double x, long double& s, long double& c) noexcept
{
#if defined(__GLIBC__)
    ::sincosl (x, &s, &c);
#else
    s = std::sin (x);
    c = std::cos (x);
#endif
}

/** Exponential from a rounded power of two and a cubic: good to about 1e-4, for the tension curve. */
float fastExp (float x) noexcept
{
    const float k = std::rint (x * 1.442695f);
    const float r = x - k * 0.6931472f;
    const float p = std::fma (std::fma (std::fma (0.16541928f, r, 0.5037054f), r, 1.000118f), r, 1.0f);
    return std::ldexp (p, (int) k);
}

template <typename T>
T flushed (T v) noexcept
{
    return std::abs (v) <= (T) tiny ? (T) 0 : v;
}

/** One-pole smoothing with separate rise and fall coefficients, in extended precision. */
long double smoothInPlace (float* values, int n, long double state, double rise, double fall) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const long double x = values[i];
        const long double r = x >= state ? rise : fall;
        state = x + r * (state - x);
        values[i] = (float) state;
    }
    return flushed (state);
}
} // namespace

Engine::KernelStart Engine::kernelStart (double f, double cutoff, int taps) noexcept
{
    ReadHead head;
    head.cutoff = cutoff;
    head.taps = taps;
    return kernelStart (f, head);
}

Engine::KernelStart Engine::kernelStart (double f, ReadHead& head) noexcept
{
    if (head.trigCutoff != (long double) head.cutoff)
    {
        head.trigCutoff = head.cutoff;
        sinAndCos (head.trigCutoff, head.sinW, head.cosW);
        head.sin2W = 2.0L * head.sinW * head.cosW;
        head.cos2W = 1.0L - 2.0L * head.sinW * head.sinW;
    }
    if (head.trigTaps != head.taps)
    {
        head.trigTaps = head.taps;
        sinAndCos (piL / head.taps, head.sinP, head.cosP);
        head.sin2P = 2.0L * head.sinP * head.cosP;
        head.cos2P = 1.0L - 2.0L * head.sinP * head.sinP;
    }
    // sin (w d) at d = -f, -1 - f, 1 - f, 2 - f and cos (pi d / taps) at the same distances.
    long double sf, cf, sp, cp;
    sinAndCos ((long double) head.cutoff * (long double) f, sf, cf);
    sinAndCos (piL / head.taps * (long double) f, sp, cp);
    KernelStart k;
    k.sinBack[0] = (double) -sf;
    k.sinBack[1] = (double) -(head.sinW * cf + head.cosW * sf);
    k.sinFore[0] = (double) (head.sinW * cf - head.cosW * sf);
    k.sinFore[1] = (double) (head.sin2W * cf - head.cos2W * sf);
    k.winBack[0] = (double) cp;
    k.winBack[1] = (double) (head.cosP * cp - head.sinP * sp);
    k.winFore[0] = (double) (head.cosP * cp + head.sinP * sp);
    k.winFore[1] = (double) (head.cos2P * cp + head.sin2P * sp);
    return k;
}

/** Adds `taps` frames, stepping `stride` floats from `frame`, weighted by the windowed sinc at the
    distances d, d + step, ...; sines and window cosines follow their two-term recurrences. */
static void addTaps (float* sums, const float* frame, int stride, const double* sines, const double* windows, double d, double step,
                     const Engine::ReadHead& head, int taps) noexcept
{
    double s0 = sines[0], s1 = sines[1], c0 = windows[0], c1 = windows[1];
    for (int t = 0; t < taps; ++t, frame += stride, d += step)
    {
        const float c = (float) c0;
        const float weight = (float) s0 * (1.0f / (float) (pi * d)) * 0.5f * (0.36f + c + 0.64f * c * c);
        sums[0] += frame[0] * weight;
        sums[1] += frame[1] * weight;
        const double s2 = head.cutoffCos2 * s1 - s0;
        const double c2 = head.windowCos2 * c1 - c0;
        s0 = s1;
        s1 = s2;
        c0 = c1;
        c1 = c2;
    }
}

void Engine::interpolate (ReadHead& head, const double* offs, float* outLeft, float* outRight, int n, bool antiAlias) noexcept
{
    const long long length = ringLength;
    const float* frames = ring.data() + 2 * guardFrames; // frame j at frames[2 j]
    const int taps = head.taps;
    for (int i = 0; i < n; ++i)
    {
        const double whole = std::trunc (offs[i]);
        long long j0 = ((long long) head.readIndex + (long long) whole) % length;
        if (j0 < 0)
            j0 += length;
        head.readIndex += 1;
        if (antiAlias)
        {
            head.cutoff = cutoffs[(size_t) i];
            head.cutoffCos2 = cutoffCos[(size_t) i];
        }
        const double f = std::max (1e-25, offs[i] - whole);
        const auto k = kernelStart (f, head);

        float sums[2] {};
        // Forward taps: frames j0 + 1 .. j0 + taps at distances 1 - f, 2 - f, ...
        addTaps (sums, frames + 2 * (j0 + 1), 2, k.sinFore, k.winFore, 1.0 - f, 1.0, head, taps);
        // Backward taps: frames j0, j0 - 1, .. j0 - taps + 1 at distances -f, -1 - f, ...
        addTaps (sums, frames + 2 * j0, -2, k.sinBack, k.winBack, -f, -1.0, head, taps);
        outLeft[i] = sums[0];
        outRight[i] = sums[1];
    }
}

void Engine::renderBlock (float* left, float* right, int n) noexcept
{
    if (n < 1)
        return;

    // 1. Due slot switches.
    const int t = roundedPosition();
    for (int g = 0; g < 2; ++g)
        if (t >= runtimes[g].switchTick)
        {
            runtimes[g].switchTick = INT_MAX;
            selectSlot (g, runtimes[g].pending, true);
        }

    // 2. Hold: loop the bar that ends at the hold tick, or return to the live position.
    const int smoothingMode = state.smoothingMode();
    bool transition = false;
    if (t >= holdTick && holdBits > 0)
    {
        transition = smoothingMode != 0;
        if (! holding)
        {
            savedReadIndex = mainHead.readIndex;
            const double barSamples = tickLengths[holdGrid] * samplesPerBar / (4.0 * ticksPerBeat);
            holdJumpIndex = (int) ((long long) mainHead.readIndex + ringLength - (long long) std::nearbyint (barSamples));
            holding = true;
        }
        mainHead.readIndex = (std::uint32_t) holdJumpIndex;
        holdTick = t > INT_MAX - oneBar() ? INT_MAX : t + oneBar();
    }
    else if (t >= holdTick && holdBits == 0 && holding)
    {
        transition = smoothingMode != 0;
        holding = false;
        mainHead.readIndex = savedReadIndex;
        holdTick = INT_MAX;
    }

    // 3. Record, unless holding.
    float* frames = ring.data() + 2 * guardFrames;
    if (! holding)
    {
        for (int i = 0; i < n; ++i)
        {
            frames[2 * writeIndex] = left[i];
            frames[2 * writeIndex + 1] = right[i];
            if (++writeIndex >= ringLength)
                writeIndex = 0;
        }
        filled = std::min<std::uint32_t> (filled + (std::uint32_t) n, ringLength);
        std::copy (frames, frames + 2 * guardFrames, frames + 2 * ringLength);
        std::copy (frames + 2 * (ringLength - guardFrames), frames + 2 * ringLength, ring.data());
    }

    // 4. The dry path is delayed by the read head's fixed 15 frames.
    for (int i = 0; i < n; ++i)
    {
        auto& slot = dryFrames[dryIndex];
        dryLeft[(size_t) i] = slot[0];
        dryRight[(size_t) i] = slot[1];
        slot[0] = left[i];
        slot[1] = right[i];
        dryIndex = dryIndex + 1 < dryDelay ? dryIndex + 1 : 0;
    }

    // 5.
    mainHead.readIndex = ringLength + mainHead.readIndex % ringLength;

    // 6. Time path.
    auto& timeRt = runtimes[0];
    const auto& timeSlot = state.slots[(size_t) std::max (0, timeRt.active)];
    float* wetL = wetLeft.data();
    float* wetR = wetRight.data();
    if ((timeSlot.neutral || values[2] == 0) && jumpLeft == 0.0f && jumpRight == 0.0f && ! holding && ! transition)
    {
        timeRt.cursor.advanceBeats (timeSlot.points, n * beatsPerSample);
        lastOffset = twoBars;
        mainHead.readIndex += (std::uint32_t) n;
        fadeRemaining = 0;
        std::copy (dryLeft.begin(), dryLeft.begin() + n, wetL);
        std::copy (dryRight.begin(), dryRight.begin() + n, wetR);
    }
    else
    {
        double* off = offsets.data();
        const bool crossfade = fadeRemaining > 0;
        for (int i = 0; i < n; ++i)
        {
            const double y = timeRt.cursor.advanceBeats (timeSlot.points, beatsPerSample);
            off[i] = y * twoBars;
            if (crossfade)
                keptY[(size_t) i] = y * fadeTwoBars;
        }
        if (firstBlock)
            lastOffset = off[0];

        double previous = lastOffset;
        for (int i = 0; i < n; ++i)
        {
            rawSpeeds[(size_t) i] = (float) std::abs (1.0 + (off[i] - previous));
            previous = off[i];
        }
        lastOffset = off[n - 1];

        bool antiAlias = false;
        int taps = 8;
        if (qualityTaps == 16)
        {
            std::copy (rawSpeeds.begin(), rawSpeeds.begin() + n, speeds.begin());
            speedState = smoothInPlace (speeds.data(), n, speedState, speedRise, speedFall);
            const auto [lo, hi] = std::minmax_element (speeds.begin(), speeds.begin() + n);
            taps = 16;
            if (*hi > 1.0f)
            {
                antiAlias = true;
                for (int i = 0; i < n; ++i)
                {
                    const double w = pi / std::max (1.0f, speeds[(size_t) i]);
                    cutoffs[(size_t) i] = (float) w;
                    cutoffCos[(size_t) i] = (float) (2.0 * std::cos (w));
                }
            }
            else if (! (*lo < 0.99999994f))
                taps = 8;
        }
        if (! antiAlias)
        {
            mainHead.cutoff = pi;
            mainHead.cutoffCos2 = -2.0;
        }
        if (taps != mainHead.taps)
            mainHead.setTaps (taps);

        interpolate (mainHead, off, wetL, wetR, n, antiAlias);

        if (crossfade)
        {
            const int m = std::min (fadeLength, n);
            if (! antiAlias)
            {
                fadeHead.cutoff = pi;
                fadeHead.cutoffCos2 = -2.0;
            }
            interpolate (fadeHead, keptY.data(), fadeLeft.data(), fadeRight.data(), m, antiAlias);
            for (int i = 0; i < m; ++i)
            {
                const float x = std::clamp ((float) i / (float) m, 0.0f, 1.0f);
                wetL[i] = (1.0f - x) * fadeLeft[(size_t) i] + x * wetL[i];
                wetR[i] = (1.0f - x) * fadeRight[(size_t) i] + x * wetR[i];
            }
            fadeRemaining = 0;
        }

        if (smoothingMode != 0)
        {
            if (transition)
                rawSpeeds[0] = 2.0f * jumpThreshold;
            for (int i = 0; i < n; ++i)
            {
                if (rawSpeeds[(size_t) i] > jumpThreshold)
                {
                    jumpLeft += prevLeft - wetL[i];
                    jumpRight += prevRight - wetR[i];
                }
                prevLeft = wetL[i];
                prevRight = wetR[i];
                wetL[i] += jumpLeft;
                wetR[i] += jumpRight;
                jumpLeft *= jumpDecay;
                jumpRight *= jumpDecay;
            }
            jumpLeft = flushed (jumpLeft);
            jumpRight = flushed (jumpRight);
        }

        if (values[2] != 256)
        {
            const float m = (float) values[2] / 256.0f;
            for (int i = 0; i < n; ++i)
            {
                wetL[i] = (1.0f - m) * dryLeft[(size_t) i] + m * wetL[i];
                wetR[i] = (1.0f - m) * dryRight[(size_t) i] + m * wetR[i];
            }
        }
    }

    // 7. Volume path.
    auto& volumeRt = runtimes[1];
    const auto& volumeSlot = state.slots[(size_t) (slotsPerGroup + std::max (0, volumeRt.active))];
    float* gain = gains.data();
    if (volumeSlot.neutral || values[3] == 0)
    {
        volumeRt.cursor.advanceBeats (volumeSlot.points, n * beatsPerSample);
        std::fill (gain, gain + n, 1.0f);
    }
    else
    {
        const float h = tensionCurve;
        const float mix = (float) values[3] / 256.0f;
        for (int i = 0; i < n; ++i)
        {
            float v = (float) volumeRt.cursor.advanceBeats (volumeSlot.points, beatsPerSample);
            if (h != 0.0f)
            {
                if (h > 0.0f)
                    v = 1.0f - v;
                v = (fastExp (v * tensionLog) - 1.0f) * tensionInverse;
                if (h > 0.0f)
                    v = 1.0f - v;
            }
            if (values[3] != 256)
                v = (1.0f - mix) + mix * v;
            gain[i] = v;
        }
    }

    // 8. Two-stage attack/release smoothing of the gain.
    if (firstBlock)
        stage1 = stage2 = gain[0];
    stage1 = smoothInPlace (gain, n, stage1, rise1, fall1);
    stage2 = smoothInPlace (gain, n, stage2, rise2, fall2);

    // 9. Output.
    for (int i = 0; i < n; ++i)
    {
        left[i] = gain[i] * wetL[i];
        right[i] = gain[i] * wetR[i];
    }

    // 10. DC filter.
    if (state.removeDc())
    {
        float* channels[2] = { left, right };
        for (int c = 0; c < 2; ++c)
        {
            long double q = dcState[2 * c], s = dcState[2 * c + 1];
            for (int i = 0; i < n; ++i)
            {
                const long double x = channels[c][i];
                const long double v = q + (x - s) * dcCoef;
                s += v;
                channels[c][i] = (float) (x - s);
                q = dcFeedback * v;
            }
            dcState[2 * c] = flushed ((long double) (double) q);
            dcState[2 * c + 1] = flushed ((long double) (double) s);
        }
    }

    // 11.
    lastOut[0] = left[n - 1];
    lastOut[1] = right[n - 1];
    firstBlock = false;
}
} // namespace kelv::gozobeat
