// The grain engine (the rack-building thread while preparing, then the audio thread): settings
// turned into grain times, grain launching with transient steering, windowed-sinc resampling and
// the voice output through the channel envelope set. Rendering allocates nothing.
#include "instruments/zizuzuroza/ZizuzurozaEngine.h"

#include "engine/samples/SampleData.h"
#include "instruments/TickChunkRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelv::zizuzuroza
{
namespace
{
constexpr double ln51 = 3.9318256327243257;
constexpr double ln11 = 2.3978952727983707;
constexpr double pi = std::numbers::pi;

int spacingUnits (int32_t v) noexcept
{
    const auto units = (int) std::nearbyint ((float) (std::exp ((double) (float) (0.001 * std::abs (v)) * ln11) - 1.0) * 76.8);
    return v < 0 ? -units : units;
}

/** p moved into [low, low + span) by whole spans. */
double wrapInto (double p, double low, double span) noexcept
{
    if (span <= 0.0)
        return p;
    if (p < low || p >= low + span)
        p -= std::floor ((p - low) / span) * span;
    return p;
}
} // namespace

int grainMilliseconds (int32_t v) noexcept
{
    return (int) std::nearbyintf ((float) (std::exp ((double) (float) (0.002f * (float) v) * ln51) - 1.0) * 10.0f);
}

Engine::Engine()
    : voices ((size_t) maxVoices), voiceBuffer (2 * bufferFrames, 0.0f), filterBuffer (2 * bufferFrames, 0.0f), grainBuffer (2 * bufferFrames, 0.0f)
{
    reset();
}

void Engine::reset() noexcept
{
    settings = Settings {};
    sample = SampleView {};
    lastIndex = -1;
    sampleRate = 44100;
    polyphonyLimit = 0;
    rateRatio = 1.0;
    tempo = 140.0;
    beats = 0.0f;
    transients = nullptr;
    transientCount = 0;
    interpolationWidth = 12;
    envelopes.timeScale = 1.0f;
    dropVoices();
    updateDerived();
}

void Engine::setSample (const SampleData* data) noexcept
{
    sample = SampleView {};
    if (data != nullptr)
    {
        const int64_t frames = data->frames();
        if (frames > 0)
        {
            sample.left = data->channelData (0);
            sample.right = data->mappedLeft != nullptr ? (data->mappedRight != nullptr ? data->mappedRight : data->mappedLeft)
                                                       : (data->right.empty() ? data->left.data() : data->right.data());
            sample.length = (int32_t) std::min<int64_t> (frames, 2147483647);
            sample.rate = (double) std::lround (data->sampleRate);
        }
    }
    lastIndex = sample.length - 1;
}

void Engine::updateDerived() noexcept
{
    // Converted states keep their values as read: the times are worked out from values held to
    // the parameters' limits.
    std::array<int32_t, 12> p {};
    for (int i = 0; i < 12; ++i)
        p[(size_t) i] = std::clamp (settings.params[(size_t) i], paramLimits (i).first, paramLimits (i).second);
    const auto samples = [this] (int32_t v) { return (float) (sampleRate * grainMilliseconds (v) * 0.0010000000474974513); };
    tempoLockLength = (float) tempo > 0.0f ? (int32_t) std::lround ((float) sampleRate * (beats * 60.0f) / (float) tempo) : 0;
    attack = samples (p[0]);
    hold = samples (p[1]);
    transientHold = samples (p[11]);
    grainLength = attack + hold;
    grainSpacing = std::max (5.0f, (float) spacingUnits (p[2]) * grainLength / 256.0f);
    loop = p[8] > 0;
    rateRatio = sample.rate / sampleRate;
    if (settings.tempoLock == 1 && beats > 0.0f && tempoLockLength > 0)
    {
        waveStep = grainSpacing * (float) (lastIndex + 1) / (float) tempoLockLength;
        loop = true;
    }
    else
    {
        waveStep = (float) ((double) spacingUnits (p[3]) * grainLength * rateRatio / 256.0);
    }
    outputPerSource = grainLength / std::max (1.0f, waveStep);
    effectDepth = (float) p[4] / 256.0f;
    effectPhaseStep = (float) (pi / (204 - p[5]));
    startOffset = sample.length > 0 ? (int32_t) ((int64_t) p[10] * lastIndex / 4096) : 0;
    regionLength = lastIndex + 1;
}

void Engine::dropVoices() noexcept
{
    inUse.fill (0);
    activeCount = 0;
    voicesHavePlayed = tickBoundary = false;
}

int Engine::startVoice (int key, float keyValue, float pitch, float gain, float pan) noexcept
{
    if (sample.length < 1)
        return -1;
    const int index = claimVoice (*this);
    auto& v = voices[(size_t) index];
    v.grainCount = v.grainSerial = v.nextGrainTime = v.voiceTime = 0;
    v.key = key;
    v.lastTransient = -1;
    v.readPosition = (float) startOffset;
    v.effectPhase = 0.0f;
    v.keyOffset = 0.0f;
    v.keyValue = keyValue;
    v.sourceEnded = v.looping = v.finished = false;
    v.needsTick = 1;
    v.effectivePitch = v.basePitch = pitch;
    v.volume = gain;
    v.pan = pan;
    v.glideCurrent = v.glideTarget = v.glideLeft = v.glideRate = 0.0f;
    v.pitchReference = std::nanf ("");
    v.appliedOffset = v.pendingOffset = 0.0f;
    v.serial = ++serialCounter;
    if (settings.keyTo != 0)
    {
        const int k = (int) std::nearbyintf (keyValue * 0.01f);
        v.keyOffset = (float) (-(k - 60) * 100);
        const int h = std::max (0, k - 60);
        double d = 0.0;
        if (settings.keyTo == 1)
            d = h * (double) lastIndex / 24.0;
        else if (settings.keyTo == 2)
            d = beats > 0.0f ? h * 0.25 * lastIndex / beats : h * 0.25 * 60.0 * sample.rate / (double) (float) tempo;
        else if (settings.keyTo == 3)
            d = transientCount > 0 ? (double) transients[h % transientCount] : 0.0;
        const auto start = (int64_t) std::nearbyint (startOffset + d);
        v.readPosition = (float) (((start % (lastIndex + 1)) + (lastIndex + 1)) % (lastIndex + 1));
    }
    ChannelEnvelopeSet::startVoice (v.env, envelopes);
    return index;
}

void Engine::launch (Voice& v, int blockStart) noexcept
{
    const auto& p = settings.params;
    double pos = v.readPosition;
    auto i0 = (int64_t) std::nearbyint (pos);
    float holdTime = hold, u = 1.0f;
    // Ten octaves either way is beyond any key and envelope a sound uses; a damaged envelope stays finite.
    const float rawPitch = v.effectivePitch + v.keyOffset;
    const float pitch = std::isfinite (rawPitch) ? std::clamp (rawPitch, -12000.0f, 12000.0f) : 0.0f;
    bool randomStart = false;
    if (p[6] > 0 && p[9] == 0)
    {
        random = random * 134775813u + 1u;
        if (p[6] > 255 - (int) (random >> 24))
        {
            random = random * 134775813u + 1u;
            i0 = i0 + (int64_t) (((uint64_t) random * (uint64_t) regionLength) >> 32);
            while (i0 > lastIndex)
                i0 -= regionLength;
            randomStart = true;
        }
    }
    if (! randomStart && transientCount > 0 && waveStep > 0.0f)
    {
        const double q = pos + (pitch == 0.0f ? attack : attack * std::exp2 (pitch / 1200.0));
        const auto from = (int64_t) std::nearbyint (q - 0.5);
        const auto* found = std::lower_bound (transients, transients + transientCount, from);
        if (found != transients + transientCount)
        {
            const auto j = (int32_t) (found - transients);
            const double distance = (double) *found - q;
            if (j == v.lastTransient)
            {
                const float k = std::max (1.0f, std::nearbyintf ((float) (distance / waveStep)));
                holdTime = std::max (0.0f, (float) ((distance - waveStep * k) * outputPerSource / k + hold));
            }
            else
            {
                v.lastTransient = j;
                const auto e = (float) (distance * outputPerSource);
                holdTime = transientHold + attack > e ? std::max (0.0f, e - attack) : transientHold;
            }
            u = (holdTime + attack) / grainLength;
        }
    }

    if (i0 <= lastIndex && v.grainCount < maxGrains)
    {
        auto& g = v.grains[(size_t) v.grainCount++];
        ++v.grainSerial;
        g.loop = loop;
        g.begin = 0;
        g.end = sample.length;
        g.loopStart = 0;
        g.loopEnd = loop ? std::min<int64_t> (sample.length - 1, std::max (lastIndex, 0)) + 1 : sample.length;
        g.wraps = 0;
        g.baseWidth = interpolationWidth;
        g.position = (double) std::clamp<int64_t> (i0, 0, sample.length - 1);
        g.step = pitch == 0.0f && rateRatio == 1.0 ? 1.0 : rateRatio * std::exp (pitch * std::numbers::ln2 / 1200.0);
        // Envelope pitch far outside any key range would ask for no movement or for endless taps.
        g.step = std::isfinite (g.step) ? std::clamp (g.step, 1.0 / 65536.0, 512.0) : 1.0;
        g.integral = g.step == 1.0;
        g.omega = std::abs (g.step) > 1.0 ? pi / std::abs (g.step) : pi;
        const int widened = ((int) std::lround (std::abs (g.step)) + 3) / 4 * 4;
        g.width = std::min (512, std::max (std::clamp (interpolationWidth, 1, 512), widened));
        const double window = pi / g.width;
        g.sinOmegaW = std::sin (g.omega * g.width);
        g.cosOmegaW = std::cos (g.omega * g.width);
        g.sinOmegaW1 = std::sin (g.omega * (g.width - 1));
        g.cosOmegaW1 = std::cos (g.omega * (g.width - 1));
        g.sinWindow1 = std::sin (pi - window);
        g.cosWindow1 = std::cos (pi - window);
        g.twoCosOmega = 2.0 * std::cos (g.omega);
        g.twoCosWindow = 2.0 * std::cos (window);
        const auto a = (int32_t) std::nearbyintf (attack);
        g.holdLength = (int32_t) std::nearbyintf (holdTime);
        g.envelopePosition = -a;
        g.envelopeEnd = g.holdLength + a;
        g.gain = g.gainStep = a > 0 ? 1.0f / (float) a : 1.0f;
        g.startOffset = v.nextGrainTime - blockStart;
        const float s = std::clamp ((float) p[7] / 64.0f, -1.0f, 1.0f);
        const auto theta = (1.0 + s) * pi / 4.0;
        const auto sinT = (float) (1.42 * std::sin (theta)), cosT = (float) (1.42 * std::cos (theta));
        g.gainLeft = (v.grainSerial % 2 == 1) ? sinT : cosT;
        g.gainRight = (v.grainSerial % 2 == 1) ? cosT : sinT;
        if (v.nextGrainTime == 0 && pos == 0.0)
        {
            g.envelopePosition = 0;
            g.holdLength += a;
            g.envelopeEnd += a;
            g.gain = 1.0f;
            g.gainStep = 0.0f;
        }
    }
    v.nextGrainTime += (int32_t) std::nearbyintf (grainSpacing * u);

    if (p[9] == 0)
    {
        if (p[4] > 0)
            pos -= (double) (int64_t) std::nearbyint (std::abs (std::sin (v.effectPhase)) * waveStep * effectDepth);
        v.effectPhase += effectPhaseStep;
        pos += waveStep * u;
        const auto last = (double) (float) lastIndex;
        if (pos > last)
        {
            if (loop)
                v.looping = true;
            else
                v.sourceEnded = true;
            pos -= std::ceil ((pos - last) / regionLength) * regionLength;
        }
        if (loop)
            pos = pos < 0.0 ? wrapInto (pos, 0.0, regionLength) : pos;
        else if (pos < 0.0)
            pos = wrapInto (pos, 0.0, lastIndex + 1.0);
        v.readPosition = (float) pos;
    }
}

void Engine::interpolate (const Grain& g, int64_t i, double f, float& left, float& right) const noexcept
{
    const int64_t loopLength = g.loopEnd - g.loopStart;
    const auto tap = [&] (int64_t j) {
        int64_t k = i + j;
        if (j <= 0)
            for (int w = 0; w < g.wraps && k < g.loopStart; ++w)
                k += loopLength;
        else if (g.loop && loopLength > 0)
            while (k >= g.loopEnd)
                k -= loopLength;
        return (size_t) std::clamp<int64_t> (k, 0, sample.length - 1);
    };
    if (g.integral && f == 0.0)
    {
        const auto k = tap (0);
        left = sample.left[k];
        right = sample.right[k];
        return;
    }
    const int w = g.width;
    const double fp = std::max (f, 1.0e-25);
    const double window = pi / w;
    // sin (omega (fp - j)) and cos (pi (fp - j) / w) by recurrence over j from j = -w + 1, their two
    // starting values turned from one sine and cosine of the fraction each.
    const double sa = std::sin (g.omega * fp), ca = std::cos (g.omega * fp);
    const double sw = std::sin (window * fp), cw = std::cos (window * fp);
    double s0 = sa * g.cosOmegaW + ca * g.sinOmegaW, s1 = sa * g.cosOmegaW1 + ca * g.sinOmegaW1;
    double c0 = -cw, c1 = cw * g.cosWindow1 - sw * g.sinWindow1;
    const double twoCosOmega = g.twoCosOmega, twoCosWindow = g.twoCosWindow;
    double sumLeft = 0.0, sumRight = 0.0;
    const bool direct = i - w + 1 >= std::max<int64_t> (g.wraps > 0 ? g.loopStart : 0, 0) && i + w < (g.loop ? g.loopEnd : (int64_t) sample.length)
                        && i + w < (int64_t) sample.length;
    for (int j = -w + 1; j <= w; ++j)
    {
        const double arg = fp - j;
        // Next to the tap the sine ratio is taken at its limit: the recurrence cannot resolve it.
        const double ratio = std::abs (arg) < 1.0e-6 ? g.omega / pi : s1 / (pi * arg);
        const double weight = ratio * (0.64 * c1 * c1 + c1 + 0.36);
        const auto k = direct ? (size_t) (i + j) : tap (j);
        sumLeft += sample.left[k] * weight;
        sumRight += sample.right[k] * weight;
        const double s2 = twoCosOmega * s1 - s0, c2 = twoCosWindow * c1 - c0;
        s0 = s1;
        s1 = s2;
        c0 = c1;
        c1 = c2;
    }
    left = (float) (0.5 * sumLeft);
    right = (float) (0.5 * sumRight);
}

int Engine::produce (Grain& g, int count) noexcept
{
    const int64_t loopLength = g.loopEnd - g.loopStart;
    int produced = 0;
    for (; produced < count; ++produced)
    {
        auto i = (int64_t) g.position;
        if (i >= g.loopEnd)
        {
            if (! g.loop || loopLength <= 0)
                break;
            while (i >= g.loopEnd)
            {
                i -= loopLength;
                g.position -= (double) loopLength;
                ++g.wraps;
            }
        }
        interpolate (g, i, g.position - (double) i, grainBuffer[(size_t) (2 * produced)], grainBuffer[(size_t) (2 * produced + 1)]);
        g.position += g.step;
    }
    return produced;
}

void Engine::renderGrains (Voice& v, int n) noexcept
{
    for (int gi = 0; gi < v.grainCount;)
    {
        auto& g = v.grains[(size_t) gi];
        const int offset = std::max (0, g.startOffset);
        const int m = n - offset;
        g.startOffset = 0;
        bool remove = false;
        if (m > 0 && g.end > g.begin)
        {
            const int produced = produce (g, m);
            float* out = voiceBuffer.data() + 2 * offset;
            for (int s = 0; s < produced; ++s)
            {
                if (g.envelopePosition >= g.envelopeEnd)
                    break;
                out[2 * s] += grainBuffer[(size_t) (2 * s)] * g.gain * g.gainLeft;
                out[2 * s + 1] += grainBuffer[(size_t) (2 * s + 1)] * g.gain * g.gainRight;
                ++g.envelopePosition;
                if (g.envelopePosition == g.holdLength)
                {
                    g.gainStep = -1.0f / (float) std::max (1, g.envelopeEnd - g.envelopePosition);
                    g.gain += g.gainStep;
                }
                else if (g.envelopePosition == 0)
                {
                    g.gainStep = 0.0f;
                }
                else
                {
                    g.gain += g.gainStep;
                }
            }
            remove = g.envelopePosition >= g.envelopeEnd || (produced < m && ! g.loop);
        }
        else if (g.end <= g.begin)
        {
            remove = true;
        }
        if (remove)
        {
            std::copy (v.grains.begin() + gi + 1, v.grains.begin() + v.grainCount, v.grains.begin() + gi);
            --v.grainCount;
        }
        else
        {
            ++gi;
        }
    }
}

void Engine::render (float* left, float* right, int n) noexcept
{
    const bool boundary = beginVoiceBlock (*this, left, right, n);
    if (2 * n > (int) voiceBuffer.size() || activeCount == 0)
        return;
    for (int idx = 0; idx < activeCount; ++idx)
    {
        auto& v = voices[(size_t) active[(size_t) idx]];
        tickVoiceEnvelopes (*this, v, boundary);
        std::fill (voiceBuffer.begin(), voiceBuffer.begin() + 2 * n, 0.0f);
        if (! v.sourceEnded)
        {
            const int before = v.voiceTime;
            v.voiceTime += n;
            while (v.nextGrainTime < v.voiceTime && ! v.sourceEnded)
                launch (v, before);
        }
        renderGrains (v, n);
        const bool faded = mixVoiceOutput (envelopes, v.env, voiceBuffer.data(), filterBuffer.data(), n, v.volume, v.pan, left, right);
        v.finished = faded || (v.sourceEnded && v.grainCount == 0);
    }
    dropFinishedVoices (*this);
}
} // namespace kelv::zizuzuroza
