#include "fx/blocks/RhythmPanEngine.h"

#include "fx/core/Biquad.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
double rateFromParam (float v) noexcept { return 0.01 * std::pow (1000.0, dsp::clamp01 (v)); }
double beatsFromParam (float v) noexcept { return std::pow (2.0, 10.0 * dsp::clamp01 (v) - 4.0); }

RhythmPanEngine::RhythmPanEngine() { configure (settings); }

void RhythmPanEngine::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    configure (settings);
    reset();
}

void RhythmPanEngine::reset() noexcept
{
    phase = settings.startPhase;
    smoothed = 0.0;
    position = 0.5f;
}

void RhythmPanEngine::configure (const RhythmPanSettings& s) noexcept
{
    settings = s;
    const double seconds = 0.0005 + 0.25 * dsp::clamp01 (s.smoothing);
    smoothingCoef = std::exp (-1.0 / (seconds * sampleRate));
    outputGain = (float) std::pow (10.0, s.outputDb / 20.0);
}

void RhythmPanEngine::process (float* left, float* right, int n, double beatPosition, double tempo) noexcept
{
    if (n <= 0)
        return;
    const double bpm = std::max (1.0, tempo);
    const double rate = settings.rateHz * std::pow (2.0, settings.rateModOctaves);
    const double increment = settings.sync ? bpm / 60.0 / sampleRate / std::max (settings.beats, 1e-6) : rate / sampleRate;
    if (settings.sync)
        phase = beatPosition / std::max (settings.beats, 1e-6) + settings.startPhase;

    const double halfWidth = 0.5 * std::clamp (settings.widthDegrees + settings.widthModDegrees, 0.0, 210.0);
    const double offset = settings.offsetDegrees + settings.offsetModDegrees;
    double angle = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double f = phase - std::floor (phase);
        double v;
        if (settings.pattern == 1)
        {
            const int step = std::min (7, (int) (f * 8.0));
            v = (step % 2 == 0 ? -1.0 : 1.0) * (1.0 - (step / 2) * 0.25);
        }
        else
        {
            v = std::sin (2.0 * dsp::pi * f);
        }
        smoothed = v + (smoothed - v) * smoothingCoef;
        angle = offset + smoothed * halfWidth * settings.amount; // -105..105 degrees
        if (settings.foldBeyondSpeakers)
        {
            if (angle > 90.0)
                angle = 180.0 - angle;
            if (angle < -90.0)
                angle = -180.0 - angle;
        }
        angle = std::clamp (angle, -90.0, 90.0);
        const double theta = (angle + 90.0) / 180.0 * dsp::pi / 2.0;
        left[i] *= (float) std::cos (theta) * outputGain;
        right[i] *= (float) std::sin (theta) * outputGain;
        phase += increment;
    }
    phase -= std::floor (phase);
    position = (float) ((angle + 90.0) / 180.0);
}
} // namespace kelv
