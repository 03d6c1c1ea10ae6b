// The additive engine on the audio thread: notes, voice allocation, key slides and the master
// chain (drive, chorus, delay, reverb, equaliser, output gain). Nothing here allocates.
#include "instruments/morvane/MorvaneEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::morvane
{
namespace
{
float keyPitchOf (int k, double cents) noexcept { return (float) (((100.0 * k - 6000.0 + cents) * 0.01 - k) + 60.0); }
} // namespace

void MorvaneEngine::noteOn (int keyIn, double velocityGain, double level, double pan, double pitchCents) noexcept
{
    if (voices.empty() || patch == nullptr)
        return;
    const float f = (float) ((float) std::log ((float) (velocityGain * 10.0) + 1.0f) * 0.32845873f * 127.0f);
    const int vi = std::isnan (f) ? 0 : (int) std::clamp (f, 0.0f, 127.0f);
    const float velocityFraction = (float) vi * (1.0f / 127.0f);

    const int k = std::clamp (keyIn, 0, 127);
    const auto ki = (size_t) k;
    keyPitch[ki] = keyPitchOf (k, pitchCents);
    keyHasPitch[ki] = 1;
    keyPitchCents[ki] = pitchCents;
    keySlide[ki] = KeySlide {};
    const double theta = (std::clamp (pan, -1.0, 1.0) + 1.0) * 0.7853981633974483;
    keyGainLeft[ki] = (float) (std::cos (theta) * level);
    keyGainRight[ki] = (float) (std::sin (theta) * level);
    keyHasGain[ki] = 1;
    keyVelocity[ki] = vi;
    if (vi == 0)
        return;

    int previous = lastKey >= 0 ? lastKey : k;
    const double voiceVelocity = (float) std::pow ((double) velocityFraction, velocityCurve);
    if (mono)
    {
        auto& v = voices[0];
        const bool held = v.active != 0 && v.released == 0;
        if ((glideMode == 1 || glideMode == 3) && ! held)
            previous = k;
        const double distance = (glideMode == 2 || glideMode == 3) ? (float) std::abs (k - (v.active != 0 ? v.glideNote : (double) previous)) : 12.0;
        v.key = k;
        v.released = 0;
        v.glideRate = (float) (distance / (sampleRate * glideTime));
        v.age = voiceCounter++;
        if (! held)
        {
            v.velocity = voiceVelocity;
            v.glideNote = glideTime < 0.001 ? k : previous;
            v.start (k, voiceVelocity);
        }
    }
    else
    {
        const int n = std::min<int> (voiceLimit, (int) voices.size());
        MorvaneVoice* chosen = nullptr;
        for (int i = 0; i < n && chosen == nullptr; ++i)
            if (voices[(size_t) i].active == 0)
                chosen = &voices[(size_t) i];
        for (int pass = 0; pass < 2 && chosen == nullptr; ++pass)
            for (int i = 0; i < n; ++i)
            {
                auto& v = voices[(size_t) i];
                if ((pass == 0 && v.released == 0) || (chosen != nullptr && chosen->age <= v.age))
                    continue;
                chosen = &v;
            }
        if (chosen == nullptr)
            chosen = &voices[0];
        auto& v = *chosen;
        v.age = voiceCounter++;
        v.key = k;
        v.velocity = voiceVelocity;
        v.glideNote = glideTime < 0.001 ? k : previous;
        v.released = 0;
        const double distance = (glideMode == 0 || glideMode == 1) ? 12.0 : std::abs (k - v.glideNote);
        v.glideRate = (float) (distance / (glideTime * sampleRate));
        v.start (k, voiceVelocity);
    }
    lastKey = k;
}

void MorvaneEngine::noteOff (int keyIn) noexcept
{
    if (keyIn < 0 || keyIn > 127)
        return;
    keyVelocity[(size_t) keyIn] = 0;
    if (mono)
    {
        int held = -1;
        for (int i = 0; i < 128; ++i)
            if (i != keyIn && keyVelocity[(size_t) i] != 0 && (held < 0 || std::abs (i - keyIn) < std::abs (held - keyIn)))
                held = i;
        for (auto& v : voices)
        {
            if (v.active == 0 || v.key != keyIn)
                continue;
            if (held >= 0)
            {
                v.age = voiceCounter++;
                v.key = held;
                v.glideRate = (float) (12.0 / (sampleRate * glideTime));
                lastKey = held;
            }
            else
            {
                v.release();
            }
        }
        return;
    }
    for (auto& v : voices)
        if (v.active != 0 && v.released == 0 && v.key == keyIn)
            v.release();
}

void MorvaneEngine::render (float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);
    for (int k = 0; k < 128; ++k)
    {
        auto& s = keySlide[(size_t) k];
        if (s.slideTime <= 0.0f && s.bendPending == 0.0f)
            continue;
        s.slideOffset += s.bendPending;
        s.slideTarget += s.bendPending;
        s.bendPending = 0.0f;
        if (s.slideTime > 0.0f)
        {
            if ((float) n >= s.slideTime)
            {
                s.slideOffset = s.slideTarget;
                s.slideTime = 0.0f;
            }
            else
            {
                s.slideTime -= (float) n;
                s.slideOffset += s.slideStep * (float) n;
            }
        }
        keyPitch[(size_t) k] = keyPitchOf (k, keyPitchCents[(size_t) k] + s.slideOffset);
    }
    for (auto& v : voices)
        if (v.active != 0)
            v.render (left, right, n);
    runMasterChain (left, right, n);
}

void MorvaneEngine::runMasterChain (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        driveSmoothed = (float) ((float) (drive - driveSmoothed) * 0.01 + driveSmoothed);
        if (std::abs (driveSmoothed) < 1.0e-9)
        {
            driveSmoothed = 0.0;
            continue;
        }
        if (driveSmoothed <= 0.01)
            continue;
        const float h = (float) driveSmoothed;
        const float u = std::pow (1.0f - h / 16.0f, 8.0f);
        const float t = u * 0.7f + 0.3f;
        for (float* channel : { left + i, right + i })
        {
            const float x = (float) flushTiny (*channel);
            const float y = x >= 0.0f ? 1.0f - (1.0f - x) * std::pow (10.0f, -(x * h)) : (x + 1.0f) * std::pow (10.0f, x * h) - 1.0f;
            *channel = y * t;
        }
    }
    if (chorusOn != 0)
        for (int i = 0; i < n; ++i)
        {
            const double m = (double) left[i] + right[i];
            const double a = chorusLines[0].process (m);
            const double c = chorusLines[2].process (m);
            const double b = chorusLines[1].process (m);
            left[i] += (float) (a + b);
            right[i] += (float) (c + b);
        }
    if (delayOn != 0)
        for (int i = 0; i < n; ++i)
        {
            left[i] += (float) delayLines[0].process (left[i]);
            right[i] += (float) delayLines[1].process (right[i]);
        }
    if (reverbOn != 0)
    {
        reverbLeft.process (left, n, reverbWet, reverbSize, reverbDamping);
        reverbRight.process (right, n, reverbWet, reverbSize, reverbDamping);
    }
    if (eqOn != 0)
        for (size_t k = 0; k < 8; ++k)
        {
            eqBandsLeft[k].process (left, n);
            eqBandsRight[k].process (right, n);
        }
    const float g = (float) ((float) (masterGain * controllers[7]) * 0.5);
    const float c = (float) controllers[10];
    const float b = std::clamp (((c - 0.5f) + c) - 0.5f + 1.0f, 0.0f, 2.0f);
    const double targetL = b > 1.0f ? (float) ((2.0f - b) * g) : g;
    const double targetR = b < 1.0f ? (float) (b * g) : g;
    for (int i = 0; i < n; ++i)
    {
        left[i] *= (float) outputGainLeft;
        right[i] *= (float) outputGainRight;
        outputGainLeft = (float) ((targetL - outputGainLeft) * 0.005 + outputGainLeft);
        outputGainRight = (float) ((targetR - outputGainRight) * 0.005 + outputGainRight);
    }
}
} // namespace kelv::morvane
