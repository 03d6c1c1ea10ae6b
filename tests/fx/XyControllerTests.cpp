#include "fx/EffectFactory.h"
#include "fx/ParamText.h"
#include "fx/xy/XyController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
std::array<float, 192> xyParams (int kind, std::initializer_list<std::pair<int, float>> values)
{
    auto p = xy::defaultParams (kind);
    for (auto [i, v] : values)
        p[(size_t) i] = v;
    return p;
}

/** Runs a controller for a number of samples in blocks and returns readout `index`. */
float xyRun (Effect& fx, const std::array<float, 192>& p, int samples, int block, double tempo = 120.0, int index = 4)
{
    float l[1024] {}, r[1024] {};
    for (int done = 0; done < samples; done += block)
        fx.process (l, r, std::min (block, samples - done), p.data(), tempo);
    return fx.readout (index);
}

void putI32 (std::vector<std::uint8_t>& b, size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (std::uint8_t) ((std::uint32_t) v >> (8 * i));
}

template <typename T>
void putRaw (std::vector<std::uint8_t>& b, size_t at, T v)
{
    std::memcpy (b.data() + at, &v, sizeof v);
}
} // namespace

TEST (XyController, StartsAtItsLevelsPassesAudioAndSaysItIsLive)
{
    for (int kind : { 103, 104 })
    {
        auto fx = createEffectForSlot (initEffectSlot ((EffectKind) kind));
        fx->prepare (48000.0);
        const auto p = xyParams (kind, {});
        float l[256], r[256];
        for (int i = 0; i < 256; ++i)
            l[i] = r[i] = std::sin (0.1f * (float) i);
        fx->process (l, r, 256, p.data(), 120.0);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (l[i], std::sin (0.1f * (float) i)) << "audio passes untouched";
        for (int a = 0; a < xy::axisCount (kind); ++a)
            EXPECT_FLOAT_EQ (fx->readout (a), 0.5f) << kind << " axis " << a;
        EXPECT_EQ (fx->readout (7), 1.0f);
        EXPECT_EQ (fx->readout (3), 0.0f);
    }
    EXPECT_EQ (xy::axisCount (5), 0);
    EXPECT_EQ (xy::createXyEffect (5), nullptr);
}

TEST (XyController, TicksFollowTempoAndRate)
{
    // Speed 0 with no inertia moves a fixed step every tick, so the distance counts the ticks.
    const double step = (std::pow (1.0e8, 1024.0 / 2304.0) - 1.0) * 1.0e-8 + 1.0e-4;
    struct Case
    {
        double tempo;
        int ticks;
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : { Case { 60.0, 96 }, Case { 120.0, 192 }, Case { 5.0, 16 } })
            for (int block : { 64, 256, 1000 })
            {
                auto fx = xy::createXyEffect (103);
                fx->prepare (rate);
                auto p = xyParams (103, { { 0, 0.0f }, { 4, 0.0f }, { 8, 0.0f }, { 9, 1.0f } });
                xyRun (*fx, p, 1, 1); // takes its levels
                p[0] = 1.0f;
                // A thousandth more than a second keeps rounding of the tick carry off the count.
                const float moved = xyRun (*fx, p, (int) rate + (int) rate / 1000, block, c.tempo);
                EXPECT_NEAR (moved, c.ticks * step, 1.0e-6) << rate << " " << c.tempo << " " << block;
            }
}

TEST (XyController, GlideReachesTheGoalInTicksAndStopsExactly)
{
    auto fx = xy::createXyEffect (103);
    fx->prepare (48000.0);
    // One tick at 120 BPM and 48 kHz is 250 samples; blocks of 251 give one tick each.
    auto p = xyParams (103, { { 0, 0.0f }, { 4, 0.0f }, { 8, 1.0f }, { 9, 1.0f } });
    xyRun (*fx, p, 251, 251);
    p[0] = 1.0f;
    EXPECT_NEAR (xyRun (*fx, p, 251, 251, 120.0, 4), 1.0f, 1.0e-9) << "a goal 1.0 away takes one tick";
    p[4] = 1.0f;
    p[0] = 0.0f;
    EXPECT_LT (xyRun (*fx, p, 251, 251, 120.0, 4), 0.5f) << "the diagonal is longer than one step";
    EXPECT_NEAR (xyRun (*fx, p, 251, 251, 120.0, 4), 0.0f, 1.0e-9);
    EXPECT_NEAR (fx->readout (5), 1.0f, 1.0e-9);
    xyRun (*fx, p, 251, 251);
    EXPECT_EQ (fx->readout (4), 0.0f);
    EXPECT_EQ (fx->readout (5), 1.0f);

    // Accelerating from rest with inertia still lands on the goal, never past the pad.
    auto slow = xy::createXyEffect (103);
    slow->prepare (48000.0);
    auto q = xyParams (103, { { 0, 0.1f }, { 8, 0.7f }, { 9, 0.2f } });
    xyRun (*slow, q, 1, 1);
    q[0] = 0.9f;
    float last = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        last = xyRun (*slow, q, 2400, 2400);
        ASSERT_GE (last, 0.0f);
        ASSERT_LE (last, 1.0f);
    }
    EXPECT_NEAR (last, 0.9f, 1.0e-6);
}

TEST (XyController, SmoothingFollowsAtFullSpeedAndLagsOtherwise)
{
    auto fast = xy::createXyEffect (104);
    auto p = xyParams (104, { { 12, 1.0f } });
    xyRun (*fast, p, 1, 1);
    p[0] = 0.9f;
    EXPECT_FLOAT_EQ (xyRun (*fast, p, 1000, 1000), 0.9f);

    // One stage (acceleration 0): after T / 1 ticks the distance has shrunk to 1 %.
    auto lag = xy::createXyEffect (104);
    lag->prepare (48000.0);
    auto q = xyParams (104, { { 0, 0.0f }, { 12, 0.5f }, { 13, 0.0f } });
    xyRun (*lag, q, 1, 1);
    q[0] = 1.0f;
    const double T = (std::pow (17.0, 0.5) - 1.0) * 24.0; // about 75 ticks
    const int ticks = (int) std::lround (T);
    const float after = xyRun (*lag, q, ticks * 251, 251);
    EXPECT_NEAR (after, 1.0 - std::pow (0.01, ticks / T), 1.0e-5);
}

TEST (XyController, AxisOutputShapes)
{
    struct Case
    {
        const char* what;
        int kind;
        std::initializer_list<std::pair<int, float>> params;
        double position, expected;
    };
    const Case cases[] = {
        { "straight at tension 0.5", 103, {}, 0.3, 0.3 },
        { "straight within 1/512 of 0.5", 103, { { 3, 0.5f + 1.0f / 1024.0f } }, 0.3, 0.3 },
        { "inverted by min 1 max 0", 103, { { 1, 1.0f }, { 2, 0.0f } }, 0.25, 0.75 },
        { "constant when min equals max", 103, { { 1, 0.4f }, { 2, 0.4f } }, 0.9, 0.4 },
        { "X-Y-Z straight single curve", 104, {}, 0.3, 0.3 },
        { "hold gives the minimum", 104, { { 14, 2.0f / 12.0f }, { 1, 0.2f } }, 0.8, 0.2 },
        { "smooth is straight at any tension", 104, { { 14, 10.0f / 12.0f }, { 3, 0.9f } }, 0.3, 0.3 },
        { "bent upward", 103, { { 3, 1.0f } }, 0.5, 1.0 - (std::sqrt (101.0) - 1.0) / 100.0 },
    };
    for (const auto& c : cases)
    {
        auto p = xyParams (c.kind, c.params);
        EXPECT_NEAR (xy::axisOutput (c.kind, p.data(), 0, c.position), c.expected, 1.0e-6) << c.what;
    }

    // Pulse only gives the minimum or the maximum; the step types at tension 0 keep 1000 steps.
    auto pulse = xyParams (104, { { 14, 5.0f / 12.0f }, { 1, 0.25f }, { 2, 0.75f } });
    for (int i = 0; i <= 100; ++i)
    {
        const float v = xy::axisOutput (104, pulse.data(), 0, i / 100.0);
        EXPECT_TRUE (v == 0.25f || v == 0.75f) << v;
    }
    xy::PointCurve stairs;
    stairs.setup (3, 0.0f);
    EXPECT_FLOAT_EQ (stairs.a, 1002.0f);
    stairs.setup (4, 0.0f);
    EXPECT_FLOAT_EQ (stairs.a, 1001.0f);
    for (int type = 0; type <= 12; ++type)
        for (float t : { -1.0f, -0.4f, 0.0f, 0.6f, 1.0f })
        {
            xy::PointCurve curve;
            curve.setup (type, t);
            for (int i = 0; i <= 20; ++i)
                ASSERT_TRUE (std::isfinite (curve.value (i / 20.0))) << type << " " << t;
        }
}

TEST (XyController, ParameterTexts)
{
    EXPECT_EQ (xy::formatParam (103, 3, 0.75f), "+64");
    EXPECT_EQ (xy::formatParam (104, 3, 0.75f), "+50%");
    EXPECT_EQ (xy::formatParam (103, 0, 0.25f), "25%");
    EXPECT_EQ (xy::formatParam (104, 15, 9.0f / 12.0f), "Half sine");
    EXPECT_EQ (xy::formatParam (104, 14, std::nanf ("")), "Single curve");
    EXPECT_EQ (formatNativeParam (EffectKind::xyController, 7, 0.0f, 120.0), "-128");
}

TEST (XyController, DrStatesConvert)
{
    std::vector<std::uint8_t> xyState (44, 0);
    putI32 (xyState, 4, 16384);
    putI32 (xyState, 12, 65536);
    putI32 (xyState, 16, 64);
    putI32 (xyState, 36, 2048);
    putI32 (xyState, 40, 256);
    const auto slot = xy::slotFromDrState ("Rurodi X-Y Controller", xyState);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, 103);
    EXPECT_FLOAT_EQ (slot->params[0], 0.25f);
    EXPECT_FLOAT_EQ (slot->params[2], 1.0f);
    EXPECT_FLOAT_EQ (slot->params[3], 0.75f);
    EXPECT_FLOAT_EQ (slot->params[8], 1.0f);
    EXPECT_FLOAT_EQ (slot->params[9], 0.0f);
    EXPECT_FALSE (xy::slotFromDrState ("Rurodi X-Y Controller", std::vector<std::uint8_t> (43, 0)).has_value());
    EXPECT_FALSE (xy::slotFromDrState ("Other", xyState).has_value());

    std::vector<std::uint8_t> xyz (300, 0);
    putI32 (xyz, 4, 65536);
    putI32 (xyz, 40, 4096);
    putI32 (xyz, 28, 2048);
    putI32 (xyz, 152, 2);
    putRaw (xyz, 152 + 12, 0.2);
    putRaw (xyz, 152 + 36, 0.8);
    putRaw (xyz, 152 + 44, -0.5f);
    xyz[152 + 48] = 6;
    const auto z = xy::slotFromDrState ("Rurodi X-Y-Z Controller", xyz);
    ASSERT_TRUE (z.has_value());
    EXPECT_EQ (z->kind, 104);
    EXPECT_FLOAT_EQ (z->params[0], 1.0f);
    EXPECT_FLOAT_EQ (z->params[12], 0.0f);
    EXPECT_FLOAT_EQ (z->params[13], 0.25f);
    EXPECT_FLOAT_EQ (z->params[1], 0.2f);
    EXPECT_FLOAT_EQ (z->params[2], 0.8f);
    EXPECT_FLOAT_EQ (z->params[3], 0.25f);
    EXPECT_FLOAT_EQ (z->params[14], 0.5f);
    EXPECT_FLOAT_EQ (z->params[5], 0.0f) << "Y keeps its defaults";
    EXPECT_FLOAT_EQ (z->params[6], 1.0f);
    EXPECT_FLOAT_EQ (z->params[15], 0.0f);
}

TEST (XyController, DrStateReaderFuzz)
{
    std::mt19937 random (27);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes ((size_t) (random() % 700));
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        for (const char* name : { "Rurodi X-Y Controller", "Rurodi X-Y-Z Controller" })
        {
            const auto slot = xy::slotFromDrState (name, bytes);
            EXPECT_EQ (slot.has_value(), bytes.size() >= (std::string (name).find ("X-Y-Z") != std::string::npos ? 48u : 44u));
            for (float v : slot ? slot->params : std::array<float, 192> {})
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}
} // namespace kelv
