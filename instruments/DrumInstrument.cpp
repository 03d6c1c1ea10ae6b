#include "instruments/DrumInstrument.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double ln1000 = 6.907755278982137;
constexpr double twoPi = 6.283185307179586;

double ampDecaySeconds (std::uint8_t type) noexcept
{
    switch (type)
    {
        case 0: return 0.45;
        case 1: return 0.22;
        case 2: return 0.06;
        case 3: return 0.3;
        default: return 0.06;
    }
}
} // namespace

DrumInstrument::DrumInstrument (std::uint8_t kind) noexcept : type (kind) {}

void DrumInstrument::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    ampCoef = (float) std::exp (-ln1000 / (ampDecaySeconds (type) * sampleRate));
    const double p = type == 0 ? 0.08 : 0.03;
    pitchCoef = (double) (float) std::exp (-ln1000 / (sampleRate * p));
    for (auto& v : voices)
        v.active = 0;
}

void DrumInstrument::noteOn (int, float velocity)
{
    int chosen = -1;
    for (int i = 0; i < (int) voices.size(); ++i)
        if (! voices[(size_t) i].active)
        {
            chosen = i;
            break;
        }
    if (chosen < 0)
    {
        chosen = 0;
        for (int i = 1; i < (int) voices.size(); ++i)
            if (voices[(size_t) i].age > voices[(size_t) chosen].age)
                chosen = i;
    }

    auto& v = voices[(size_t) chosen];
    v.phase = 0.0;
    v.noiseFilter = v.previousNoise = v.previousFilter = 0.0f;
    v.age = 0;
    v.panLeft = v.panRight = 1.0f;
    v.tune = 1.0;
    v.active = 1;
    v.amp = 1.0f;
    v.velocity = velocity;
    v.pitchEnv = 1.0;

    if (nextPan != 0.0f)
    {
        const double theta = nextPan < -1.0f ? 0.0 : (std::min (nextPan, 1.0f) + 1.0) * 3.141592653589793 / 4.0;
        v.panLeft = (float) (std::cos (theta) * std::sqrt (2.0));
        v.panRight = (float) (std::sin (theta) * std::sqrt (2.0));
    }
    if (nextCents != 0.0f)
        v.tune = std::pow (2.0, nextCents / 1200.0);

    nextPan = nextCents = 0.0f;
}

void DrumInstrument::allNotesOff()
{
    for (auto& v : voices)
        v.active = 0;
}

void DrumInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = std::isfinite (pan) ? std::clamp (pan, -1.0f, 1.0f) : 0.0f;
    nextCents = std::isfinite (pitchCents) ? std::clamp (pitchCents, -4800.0f, 4800.0f) : 0.0f;
}

bool DrumInstrument::isSilent()
{
    for (auto& v : voices)
        if (v.active)
            return false;
    return true;
}

void DrumInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    const double phaseScale = twoPi / sampleRate;
    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            if (type >= 1 && type <= 3)
            {
                noiseSeed ^= noiseSeed << 13;
                noiseSeed ^= noiseSeed >> 17;
                noiseSeed ^= noiseSeed << 5;
                const float w = (float) ((double) (std::int32_t) noiseSeed * (1.0 / 2147483648.0));
                v.noiseFilter = (v.noiseFilter + w - v.previousNoise) * 0.85f;
                v.previousNoise = w;
            }

            float x = 0.0f;
            switch (type)
            {
                case 0:
                    v.phase += (v.pitchEnv * 110.0 + 45.0) * v.tune * phaseScale;
                    x = (float) std::sin (v.phase) * v.amp;
                    break;
                case 1:
                    v.phase += (v.pitchEnv * 60.0 + 180.0) * v.tune * phaseScale;
                    x = (float) (v.noiseFilter * 0.7 + v.pitchEnv * std::sin (v.phase) * 0.5) * v.amp;
                    break;
                case 2:
                    x = v.noiseFilter * 0.8f * v.amp;
                    break;
                case 3:
                {
                    const double t = v.age * 1000.0 / sampleRate;
                    const double g = t < 30.0 ? std::exp (-0.5 * std::fmod (t, 10.0)) : 1.0;
                    x = (float) ((v.previousFilter + v.noiseFilter) * 0.5 * 0.8 * v.amp * g);
                    v.previousFilter = v.noiseFilter;
                    break;
                }
                default:
                    break;
            }

            v.amp *= ampCoef;
            v.pitchEnv *= pitchCoef;
            v.age += 1;

            left[i] += x * v.velocity * leftGain * v.panLeft;
            right[i] += x * v.velocity * rightGain * v.panRight;
        }

        if (v.amp < 0.0005f)
            v.active = 0;
    }
}
} // namespace kelv
