#include "instruments/Modulation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
int samplesUntil (const ModEnvelopeShape& e, ModEnvelopeState& st, int stage, int limit = 1000000)
{
    for (int i = 1; i <= limit; ++i)
    {
        ModEnvelopeShape::tick (e, st);
        if (st.stage == stage)
            return i;
    }
    return -1;
}

TEST (ModEnvelope, LinearStages)
{
    ModEnvelope s;
    s.amount = 1.0f;
    s.time1 = 0.0f;
    s.time3 = 0.3f;
    s.sustain = 0.0f;
    auto e = ModEnvelopeShape::fromSettings (s, 44100.0);
    ModEnvelopeState st;
    EXPECT_EQ (samplesUntil (e, st, 1), 23); // attack 0 counts as 0.5 ms
    const int decay = samplesUntil (e, st, 3);
    EXPECT_NEAR (decay, 0.3 * 44100 + 1, 3);
    EXPECT_EQ (st.level, 0.0f);

    // A release from 0.5 with 0.2 s lasts 0.2 s.
    ModEnvelopeState r;
    r.level = 0.5f;
    r.stage = 3;
    r.release (e.releaseRate);
    int n = 0;
    while (r.level > 0.0f && n < 100000)
    {
        ModEnvelopeShape::tick (e, r);
        ++n;
    }
    EXPECT_NEAR (n, 0.2 * 44100, 2);
}

TEST (ModEnvelope, SustainOneEndsDecayAtOnce)
{
    ModEnvelope s;
    s.amount = 1.0f;
    s.sustain = 1.0f;
    auto e = ModEnvelopeShape::fromSettings (s, 44100.0);
    ModEnvelopeState st;
    samplesUntil (e, st, 2);
    ModEnvelopeShape::tick (e, st);
    EXPECT_EQ (st.stage, 3);
    EXPECT_FALSE (ModEnvelopeShape::fromSettings (ModEnvelope {}, 44100.0).enabled);
}

TEST (ModEnvelope, ExponentialAttackCountsIn44100Units)
{
    ModEnvelope s;
    s.amount = 1.0f;
    s.unit = true;
    s.time1 = 0.1f;
    s.sustain = 0.5f;
    auto e = ModEnvelopeShape::fromSettings (s, 48000.0);
    ModEnvelopeState st;
    int n = 0;
    while (st.target != 0.5f + 0.0000001f && n < 100000)
    {
        ModEnvelopeShape::tick (e, st);
        ++n;
    }
    // 35 target updates of 128 samples: fewer samples than 0.1 s at 48 kHz.
    EXPECT_LT (n, 4800);
    EXPECT_GT (n, 4200);
    EXPECT_GT (st.level, 0.9f);
}

TEST (FilterCoefs, StateVariableRanges)
{
    const auto a = FilterCoefs::compute (10.0, 0.0f, 44100.0, 0, false);
    const auto b = FilterCoefs::compute (20.0, 0.0f, 44100.0, 0, false);
    EXPECT_EQ (a.a1, b.a1);
    const auto c = FilterCoefs::compute (30000.0, 1.0f, 44100.0, 7, false);
    const auto d = FilterCoefs::compute (0.45 * 44100.0, 1.0f, 44100.0, 3, false);
    EXPECT_EQ (c.a1, d.a1);
    EXPECT_EQ (c.type, 3);
    EXPECT_FLOAT_EQ (c.k, 0.1f);
    EXPECT_FLOAT_EQ (a.k, 2.0f);
}

TEST (FilterCoefs, LowPassPassesLowAndStopsHigh)
{
    for (bool ladder : { false, true })
    {
        const auto c = FilterCoefs::compute (1000.0, 0.0f, 44100.0, 0, ladder);
        EXPECT_EQ (c.ladder, ladder ? 1 : 0);
        if (ladder)
        {
            EXPECT_NEAR (c.p, (c.kLadder + 1.0f) / 2.0f, 1.0e-6);
            continue;
        }
        auto gainAt = [&] (double hz) {
            float st[2] {};
            double peak = 0.0;
            for (int i = 0; i < 44100; ++i)
            {
                const float y = c.svf ((float) std::sin (2.0 * 3.141592653589793 * hz * i / 44100.0), st);
                if (i > 22050)
                    peak = std::max (peak, (double) std::abs (y));
            }
            return peak;
        };
        EXPECT_NEAR (gainAt (100.0), 1.0, 0.02);
        EXPECT_LT (gainAt (10000.0), 0.02);
    }
}

TEST (Lfo, DelayFadeAndShapes)
{
    ModLfo s;
    s.amount = 2.0f;
    s.period = 0.5f;
    s.delay = 0.1f;
    s.fadeIn = 0.2f;
    s.shape = 2;
    const auto l = makeLfo (s, 120.0, 1000.0);
    EXPECT_TRUE (l.enabled);
    LfoState st;
    startLfo (l, st, 0.0);
    EXPECT_EQ (st.depth, 0.0f);
    EXPECT_EQ (advanceLfo (l, st, 16), 0.0f);
    for (int i = 0; i < 10; ++i)
        advanceLfo (l, st, 16); // past the 100-sample delay, half way through the fade
    float v = advanceLfo (l, st, 16);
    EXPECT_GT (v, 0.0f);
    EXPECT_LT (v, 2.0f);

    s.beats = true;
    s.global = true;
    const auto g = makeLfo (s, 120.0, 1000.0);
    EXPECT_DOUBLE_EQ (g.tickStep, 1.0 / (0.5 * 960.0));
    LfoState gs;
    startLfo (g, gs, 720.0);
    EXPECT_DOUBLE_EQ (gs.phase, 0.5);
}
} // namespace
} // namespace kelv
