// The pitch detector: its derived sizes, pitch of real tones at several rates, silence, resets
// on bad input, and the pitch track of a whole buffer.
#include "FxTestSignals.h"

#include "fx/pitch/PitchDetector.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelv
{
using namespace fxtest;

TEST (PitchDetector, SizesFollowTheRates)
{
    pitch::PitchDetector d;
    d.configure (44100.0, 80.0, 1000.0, 128);
    EXPECT_EQ (d.decimation, 4);
    EXPECT_EQ (d.maxLag, 140);
    EXPECT_EQ (d.window, 140);
    EXPECT_EQ (d.minLag, 11);
    EXPECT_EQ (d.stepDecimated, 32);
    EXPECT_EQ (d.holdFrames, 21);
    EXPECT_EQ (d.latency, 560);
    d.configure (48000.0, 80.0, 1000.0, 128);
    EXPECT_EQ (d.decimation, 4);
    d.configure (16000.0, 80.0, 1000.0, 128);
    EXPECT_EQ (d.decimation, 1);
    d.configure (44100.0, 20.0, 1000.0, 128);
    EXPECT_EQ (d.minHz, 30.0);
    d.configure (44100.0, 40.0, 50.0, 128);
    EXPECT_EQ (d.maxHz, 80.0);
    EXPECT_DOUBLE_EQ (pitch::frequencyToNote (440.0, 440.0), 69.0);
    EXPECT_DOUBLE_EQ (pitch::frequencyToNote (220.0, 440.0), 57.0);
    EXPECT_DOUBLE_EQ (pitch::noteToFrequency (81.0, 440.0), 880.0);
}

TEST (PitchDetector, TonesReadWithinACentAndSilenceIsUnvoiced)
{
    for (const double rate : { 16000.0, 44100.0, 48000.0, 96000.0 })
        for (const double hz : { 82.4, 146.8, 261.6, 440.0, 784.0 }) // a dip at the shortest lag is not voiced
        {
            pitch::PitchDetector d;
            d.configure (rate, 70.0, 1000.0, 256);
            const auto tone = sine (hz, rate, (size_t) (rate * 0.5), 0.4f).left;
            int frames = 0, voiced = 0;
            double worst = 0.0;
            for (size_t i = 0; i < tone.size(); ++i)
                if (d.push (tone[i]) && i > tone.size() / 2)
                {
                    ++frames;
                    if (d.voiced)
                    {
                        ++voiced;
                        worst = std::max (worst, std::abs (1200.0 * std::log2 (d.frequency / hz)));
                    }
                }
            EXPECT_GT (frames, 0);
            EXPECT_EQ (voiced, frames) << hz << " at " << rate;
            // Without decimation there is no full-rate refinement: the parabola alone is a little coarser.
            EXPECT_LT (worst, rate < 22050.0 ? 2.0 : 1.0) << hz << " at " << rate;
        }

    pitch::PitchDetector quiet;
    quiet.configure (44100.0, 80.0, 1000.0, 128);
    bool anyVoiced = false;
    for (int i = 0; i < 20000; ++i)
        if (quiet.push (0.0001f * (float) std::sin (i * 0.06)))
            anyVoiced = anyVoiced || quiet.voiced;
    EXPECT_FALSE (anyVoiced);
}

TEST (PitchDetector, BadInputRestartsTheDetector)
{
    pitch::PitchDetector d;
    d.configure (44100.0, 80.0, 1000.0, 128);
    const auto tone = sine (220.0, 44100.0, 22050, 0.4f).left;
    for (const float s : tone)
        d.push (s);
    ASSERT_TRUE (d.voiced);
    d.push (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (d.voiced);
    // The next frame only comes once the rings have filled again.
    int fed = 0;
    while (! d.push (tone[(size_t) fed]))
        ++fed;
    EXPECT_GE (fed + 1, (d.maxLag + d.window + 1) * d.decimation - d.decimation);
}

TEST (PitchDetector, TrackOfABufferFollowsAGlide)
{
    EXPECT_EQ (pitch::detectPitchTrack (nullptr, 0, 44100.0, 256, 70.0, 1000.0, 0.15f).size(), 1u);
    float one[3] { 0.1f, 0.2f, 0.3f };
    EXPECT_EQ (pitch::detectPitchTrack (one, 3, 44100.0, 0, 70.0, 1000.0, 0.15f).size(), 4u);

    // One second: 200 Hz, then 300 Hz; the track changes at the step within a few frames.
    const double rate = 48000.0;
    std::vector<float> buffer ((size_t) rate);
    double phase = 0.0;
    for (size_t i = 0; i < buffer.size(); ++i)
    {
        phase += twoPi * (i < buffer.size() / 2 ? 200.0 : 300.0) / rate;
        buffer[i] = 0.4f * (float) std::sin (phase);
    }
    const int hop = 480;
    const auto track = pitch::detectPitchTrack (buffer.data(), (int) buffer.size(), rate, hop, 70.0, 1000.0, 0.15f);
    ASSERT_EQ (track.size(), buffer.size() / hop + 1);
    EXPECT_NEAR (track[25].frequency, 200.0, 0.2);
    EXPECT_NEAR (track[75].frequency, 300.0, 0.2);
    int firstHigh = -1;
    for (size_t k = 0; k < track.size() && firstHigh < 0; ++k)
        if (track[k].frequency > 250.0)
            firstHigh = (int) k;
    EXPECT_NEAR (firstHigh, 50, 3); // aligned in time despite the detector's latency
}
} // namespace kelv
