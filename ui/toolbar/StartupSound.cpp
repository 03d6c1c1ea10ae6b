#include "ui/toolbar/StartupSound.h"

#include <cmath>

namespace kelv
{
SamplePtr makeStartupSound()
{
    auto sample = std::make_shared<SampleData>();
    sample->sampleRate = 48000.0;
    const int frames = 48000 * 6 / 5;
    sample->left.assign ((size_t) frames, 0.0f);
    sample->right.assign ((size_t) frames, 0.0f);
    // Three notes of a major chord, each entering 90 ms after the one before, panned apart.
    const double notes[] = { 523.25, 659.25, 783.99 };
    for (int n = 0; n < 3; ++n)
    {
        const int start = n * 4320;
        const float panRight = 0.3f + 0.2f * (float) n;
        for (int i = start; i < frames; ++i)
        {
            const double t = (double) (i - start) / 48000.0;
            const double envelope = std::min (1.0, t / 0.01) * std::exp (-t * 3.2);
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * notes[n] * t)
                                + 0.25 * std::sin (4.0 * juce::MathConstants<double>::pi * notes[n] * t);
            const auto v = (float) (0.18 * envelope * tone);
            sample->left[(size_t) i] += v * (1.0f - panRight);
            sample->right[(size_t) i] += v * panRight;
        }
    }
    return sample;
}
} // namespace kelv
