// The third delay's engine: delay times, routings and transparency, measured with impulses.

#include "ClassicFxChecks.h"

#include "fx/delays/Delay3Engine.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
/** A plain echo: true stereo, centred, no filter, reducer, diffusion, feedback or dry. */
drdelay::Delay3Engine plainEcho (double rate, float time, bool synced = false)
{
    drdelay::Delay3Engine engine (rate);
    const std::pair<int, float> settings[] = { { 1, 0.33f }, { 2, synced ? 1.0f : 0.0f }, { 4, time }, { 5, 0.5f }, { 11, 0.0f },
                                               { 14, 0.0f }, { 15, 1.0f }, { 21, 1.0f }, { 22, 1.0f }, { 23, 1.0f }, { 25, 0.0f },
                                               { 24, 0.5f }, { 9, 0.0f } };
    for (auto [i, v] : settings)
        engine.setParam (i, v);
    engine.flushParams();
    return engine;
}
} // namespace

TEST (Delay3Engine, EchoTimes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto shortest = plainEcho (rate, 0.0f);
        auto s = impulse (2000);
        shortest.process (s.left.data(), s.right.data(), (int) s.size());
        EXPECT_EQ (onset (s.left, 0, 0.5f), (size_t) (int) (0.001 * rate)) << "1 ms at " << rate;
        EXPECT_EQ (onset (s.right, 0, 0.5f), (size_t) (int) (0.001 * rate));

        auto longest = plainEcho (rate, 1.0f);
        auto l = impulse ((size_t) (rate * 1.1));
        longest.process (l.left.data(), l.right.data(), (int) l.size());
        EXPECT_NEAR ((double) onset (l.left, 0, 0.5f), rate, 1.0) << "1 s at " << rate;
    }

    // Synced: 192 steps of a sixteenth-based grid at 120 BPM is half a second.
    auto synced = plainEcho (44100.0, 191.0f / 767.0f, true);
    synced.setTempo (120.0);
    synced.flushParams();
    auto s = impulse (30000);
    synced.process (s.left.data(), s.right.data(), (int) s.size());
    EXPECT_EQ (onset (s.left, 0, 0.5f), (size_t) 22050);
}

TEST (Delay3Engine, DelayTypeOffIsTransparentAtNeutralSettings)
{
    drdelay::Delay3Engine engine (48000.0);
    for (auto [i, v] : { std::pair { 1, 1.0f }, std::pair { 15, 1.0f }, std::pair { 21, 1.0f }, std::pair { 22, 1.0f },
                         std::pair { 24, 0.5f }, std::pair { 23, 0.0f }, std::pair { 25, 1.0f }, std::pair { 13, 0.0f } })
        engine.setParam (i, v);
    engine.flushParams();
    const auto in = noise (4800, 3, 0.5f);
    auto out = in;
    engine.process (out.left.data(), out.right.data(), (int) out.size());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out.left[i], in.left[i]);

    // Wet only: the filtered, reduced input through the limiter, untouched below its threshold.
    engine.setParam (23, 1.0f);
    engine.setParam (25, 0.0f);
    engine.flushParams();
    out = in;
    engine.process (out.left.data(), out.right.data(), (int) out.size());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out.left[i], in.left[i], 1e-6f);
}

TEST (Delay3Engine, FeedbackRepeatsAndStaysBounded)
{
    auto engine = plainEcho (44100.0, 0.2f);
    engine.setParam (14, 1.0f); // loop gain 1.25 before the limiter
    engine.flushParams();
    auto s = noise (44100 * 3, 2, 0.8f);
    engine.process (s.left.data(), s.right.data(), (int) s.size());
    for (float v : s.left)
        ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 4.0f);
    EXPECT_GT (rms (s.left, s.size() - 4410), 0.1);
}
