#include "fx/suites/verbs/VerbEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::verbs
{
VerbEffect::VerbEffect (double maxLineSeconds, double maxPredelaySeconds)
    : core (std::make_unique<VerbCore> (maxLineSeconds, maxPredelaySeconds))
{
    core->prepare (sampleRate);
}

void VerbEffect::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    core->prepare (sampleRate); // sizes the rings: called off the audio thread by the rack
}

void VerbEffect::reset() noexcept
{
    core->reset();
    fadeState = 0;
    fadeRemaining = 0;
    started = false;
}

void VerbEffect::process (float* left, float* right, int numSamples, const float* params, double tempoBpm) noexcept
{
    const int mode = modeIndex (params);
    if (! started)
    {
        currentMode = mode;
        started = true;
    }
    else if (mode != currentMode && fadeState == 0)
    {
        fadeState = 1;
        fadeRemaining = fadeLength;
        std::memcpy (fadeOutParams, lastParams, sizeof (fadeOutParams));
    }

    for (int position = 0; position < numSamples;)
    {
        const int left_ = numSamples - position;
        const int chunk = fadeState != 0 ? std::min (fadeRemaining, left_) : left_;
        const float* active = fadeState == 1 ? fadeOutParams : params;
        VerbSettings settings;
        float wetMix = 1.0f;
        configure (active, tempoBpm, settings, wetMix);
        const double x = std::clamp ((double) wetMix, 0.0, 1.0) * 1.5707963267948966;
        const float dryGain = wetMix >= 1.0f ? 0.0f : (float) std::cos (x);
        const float wetGain = wetMix <= 0.0f ? 0.0f : (float) std::sin (x);
        const int fadeStart = fadeRemaining;

        for (int offset = 0; offset < chunk; offset += subBlock)
        {
            const int n = std::min (subBlock, chunk - offset);
            float* l = left + position + offset;
            float* r = right + position + offset;
            std::copy (l, l + n, dryLeft);
            std::copy (r, r + n, dryRight);
            preProcess (l, r, n, active, tempoBpm);
            core->process (l, r, n, settings);
            postProcess (l, r, n, active, tempoBpm);
            for (int i = 0; i < n; ++i)
            {
                const int k = offset + i;
                float g = wetGain;
                if (fadeState == 1)
                    g = wetGain * (float) (fadeStart - k) / (float) fadeLength;
                else if (fadeState == 2)
                    g = wetGain * (1.0f - (float) (fadeStart - k) / (float) fadeLength);
                l[i] = dryLeft[i] * dryGain + l[i] * g;
                r[i] = dryRight[i] * dryGain + r[i] * g;
            }
        }

        if (fadeState != 0)
        {
            fadeRemaining -= chunk;
            if (fadeRemaining <= 0)
            {
                if (fadeState == 1)
                {
                    fadeState = 2;
                    fadeRemaining = fadeLength;
                    currentMode = mode;
                }
                else
                {
                    fadeState = 0;
                    fadeRemaining = 0;
                }
            }
        }
        position += chunk;
    }
    std::memcpy (lastParams, params, sizeof (lastParams));
}
} // namespace kelv::verbs
