// Audio-thread side of the preview player: no allocation, no waiting, no sample released here.
#include "engine/PreviewPlayer.h"

#include <cmath>

namespace kelv
{
void PreviewPlayer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
    int expected = 0;
    if (requestLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
    {
        if (pendingReady)
        {
            std::swap (retiredSample, currentSample); // the old retired one was released by the request
            currentSample = std::move (pendingSample);
            loop = pendingLoop;
            gain = pendingGain;
            useBrowserGain = pendingUseBrowserGain;
            useEditorGain = pendingUseEditorGain;
            pendingReady = false;
            position = 0.0;
        }
        requestLock.store (0, std::memory_order_release);
    }

    const auto* s = currentSample.get();
    const int n = buffer.getNumSamples();
    if (s == nullptr || s->frames() < 2 || buffer.getNumChannels() < 2)
    {
        reported.store (-1.0, std::memory_order_relaxed);
        return;
    }
    const float* left = s->channelData (0);
    const float* right = s->channelData (1);
    const double ratio = s->sampleRate / sampleRate;
    interpolator.setRatio (ratio);
    const std::int64_t last = s->frames() - 1;
    const float g2 = useBrowserGain ? browserGainSquared.load (std::memory_order_relaxed)
                                    : useEditorGain ? editorGainSquared.load (std::memory_order_relaxed) : 1.0f;
    const float effective = gain * g2;
    auto* outL = buffer.getWritePointer (0);
    auto* outR = buffer.getWritePointer (1);

    for (int i = 0; i < n && position < (double) last; ++i)
    {
        const auto t = (std::int64_t) position;
        const double f = position - (double) t;
        float l = 0.0f, r = 0.0f;
        if (ratio == 1.0 && f == 0.0)
        {
            l = left[t];
            r = right[t];
        }
        else
        {
            const int k = interpolator.halfWidth;
            const std::int64_t from = t - k + 1;
            if (from >= 0 && t + k <= last && ! loop)
            {
                interpolator.interpolate (left + from, right + from, f, l, r);
            }
            else
            {
                for (int j = 0; j < 2 * k; ++j)
                {
                    auto u = from + j;
                    if (loop && last > 0)
                        u = ((u % last) + last) % last;
                    u = std::clamp<std::int64_t> (u, 0, last);
                    windowLeft[j] = left[u];
                    windowRight[j] = right[u];
                }
                interpolator.interpolate (windowLeft, windowRight, f, l, r);
            }
        }
        outL[i] = l * effective;
        outR[i] = r * effective;
        position += ratio;
        if (loop && position >= (double) last)
            position -= (double) last;
    }
    reported.store (position < (double) last ? position : -1.0, std::memory_order_relaxed);
}
} // namespace kelv
