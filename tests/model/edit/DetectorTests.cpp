#include "model/edit/TempoDetector.h"
#include "model/edit/TransientDetector.h"

#include "engine/samples/SampleData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kelv;

namespace
{
/** A decaying noise burst starting at each hit position (in frames). */
std::vector<float> hits (double rate, double seconds, const std::vector<double>& hitSeconds, unsigned seed = 1)
{
    std::vector<float> x ((size_t) (rate * seconds), 0.0f);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (const auto t : hitSeconds)
    {
        const auto start = (size_t) std::llround (t * rate);
        for (size_t i = 0; i < (size_t) (0.05 * rate) && start + i < x.size(); ++i)
            x[start + i] += 0.8f * noise (random) * std::exp (-(float) i / (float) (0.01 * rate));
    }

    return x;
}

std::vector<double> grid (double bpm, double seconds)
{
    std::vector<double> t;
    for (double s = 0.1; s < seconds - 0.1; s += 60.0 / bpm)
        t.push_back (s);
    return t;
}
} // namespace

TEST (TransientDetector, SilenceAndShortSamples)
{
    std::vector<float> silence (44100, 0.0f);
    EXPECT_TRUE (detectTransients (silence.data(), nullptr, (std::int64_t) silence.size(), 44100.0).empty());

    auto shortClick = hits (44100.0, 0.05, { 0.01 });
    EXPECT_TRUE (detectTransients (shortClick.data(), nullptr, (std::int64_t) shortClick.size(), 44100.0).empty());
    EXPECT_TRUE (detectTransients (nullptr, nullptr, 100, 44100.0).empty());
    EXPECT_TRUE (detectTransients (silence.data(), nullptr, 0, 44100.0).empty());
}

TEST (TransientDetector, ClickAfterSilence)
{
    std::vector<float> x (44100, 0.0f);
    for (int i = 0; i < 200; ++i)
        x[(size_t) (20000 + i)] = 0.9f * std::exp (-i / 40.0f);

    const auto found = detectTransients (x.data(), nullptr, (std::int64_t) x.size(), 44100.0);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], 19999); // the last silent sample before the click

    // a right channel that is the left buffer itself is mono
    EXPECT_EQ (detectTransients (x.data(), x.data(), (std::int64_t) x.size(), 44100.0), found);
}

TEST (TransientDetector, HitSpacing)
{
    const auto close = hits (44100.0, 1.0, { 0.3, 0.33 });
    EXPECT_EQ (detectTransients (close.data(), nullptr, (std::int64_t) close.size(), 44100.0).size(), 1u);

    const auto apart = hits (44100.0, 1.0, { 0.3, 0.5 });
    const auto found = detectTransients (apart.data(), nullptr, (std::int64_t) apart.size(), 44100.0);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_NEAR ((double) found[0], 0.3 * 44100.0, 0.005 * 44100.0);
    EXPECT_NEAR ((double) found[1], 0.5 * 44100.0, 0.005 * 44100.0);

    const auto late = hits (44100.0, 1.0, { 0.3, 0.97 });
    EXPECT_EQ (detectTransients (late.data(), nullptr, (std::int64_t) late.size(), 44100.0).size(), 1u);
}

TEST (TransientDetector, OtherRatesComeBackInInputFrames)
{
    const auto x = hits (48000.0, 1.0, { 0.25, 0.6 });
    const auto found = detectTransients (x.data(), nullptr, (std::int64_t) x.size(), 48000.0);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_NEAR ((double) found[0], 0.25 * 48000.0, 0.005 * 48000.0);
    EXPECT_NEAR ((double) found[1], 0.6 * 48000.0, 0.005 * 48000.0);
}

TEST (TransientDetector, StrengthCurve)
{
    const auto d = transientStrength ({ 0.0f, 1.0f, 1.0f, 2.0f, 0.5f }, 1.0f, 0.5f, 1.0f, 1);
    ASSERT_EQ (d.size(), 5u);
    EXPECT_GT (d[1], 1.0f);
    EXPECT_EQ (d[2], 0.0f);
    EXPECT_FLOAT_EQ (d[3], 5.0f);
    EXPECT_EQ (d[4], 0.0f); // held by the one-frame hold, then smoothed down
}

TEST (TempoDetector, FindsTheTempoOfABeat)
{
    const double rate = 44100.0;
    const auto x = hits (rate, 8.0, grid (120.0, 8.0));
    const auto estimate = detectTempo (x.data(), nullptr, x.size(), rate, TempoOptions { 75.0, 150.0, false, false });
    EXPECT_NEAR (estimate.bpm, 120.0, 1.0);
    EXPECT_GT (estimate.confidence, 0.0);
    EXPECT_NEAR (estimate.beats, 8.0 * estimate.bpm / 60.0, 1e-9);

    const auto rounded = detectTempo (x.data(), nullptr, x.size(), rate, TempoOptions { 75.0, 150.0, true, false });
    EXPECT_EQ (rounded.bpm, std::round (rounded.bpm));
    EXPECT_DOUBLE_EQ (rounded.beats, 8.0 * rounded.bpm / 60.0);
}

TEST (TempoDetector, NothingToFind)
{
    std::vector<float> silence (44100 * 3, 0.0f);
    const auto quiet = detectTempo (silence.data(), nullptr, silence.size(), 44100.0, TempoOptions {});
    EXPECT_EQ (quiet.bpm, 0.0);

    const auto shortOne = hits (44100.0, 1.9, grid (120.0, 1.9));
    const auto tooShort = detectTempo (shortOne.data(), nullptr, shortOne.size(), 44100.0, TempoOptions {});
    EXPECT_EQ (tooShort.bpm, 0.0);
    EXPECT_EQ (tooShort.beats, 0.0);
    EXPECT_TRUE (onsetEnvelope (nullptr, nullptr, 100, 44100.0, 0.01).empty());
}

TEST (TempoDetector, SampleBeats)
{
    SampleData beat;
    beat.sampleRate = 44100.0;
    beat.left = hits (44100.0, 4.0, grid (120.0, 4.0));
    EXPECT_NEAR (sampleBeats (&beat, 60.0), 4.0f, 0.1f);
    EXPECT_NEAR (sampleBeats (&beat, 240.0), 16.0f, 0.4f);

    SampleData pad;
    pad.sampleRate = 44100.0;
    pad.left.assign (44100 * 3, 0.0f);
    EXPECT_EQ (sampleBeats (&pad, 120.0), 8.0f);

    SampleData tagged = pad;
    tagged.beats = 3.0f;
    EXPECT_EQ (sampleBeats (&tagged, 120.0), 3.0f);
    EXPECT_EQ (sampleBeats (nullptr, 120.0), 0.0f);
}
