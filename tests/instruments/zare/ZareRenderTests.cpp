// The spectral generator measured on real renders: pitch, level, velocity, envelope timing,
// silence after release, block splits, allocation and settings handed over while it plays.
#include "instruments/InstrumentFactory.h"
#include "instruments/RenderState.h"
#include "instruments/zare/ZareInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/AllocationCounting.h"
#include "ZareFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace kelv
{
namespace
{
using namespace test;
using namespace zaretest;

double dB (double x) { return 20.0 * std::log10 (std::max (x, 1e-12)); }

struct RateCase
{
    double rate;
    int quality;
};

TEST (ZareRender, KeysPlayTheirPitchAtEveryRateAndQuality)
{
    for (const RateCase rc : { RateCase { 44100.0, 0 }, RateCase { 44100.0, 1 }, RateCase { 48000.0, 2 }, RateCase { 96000.0, 3 }, RateCase { 48000.0, 4 } })
        for (int key : { 57, 69 })
        {
            auto spec = plainSpec();
            spec.params[54] = rc.quality;
            auto inst = makeZare (zareChannel (spec), rc.rate);
            inst->noteOn (key, 1.0f);
            const auto out = renderBlocks (*inst, (int) (rc.rate * 0.5), 256);
            const double expected = 440.0 * std::pow (2.0, (key - 69) / 12.0);
            const double hz = zeroCrossingHz (out.left, rc.rate, (size_t) (rc.rate * 0.1));
            EXPECT_NEAR (hz, expected, expected * 0.002) << rc.rate << " q" << rc.quality << " key " << key;
        }
}

TEST (ZareRender, LevelFollowsVelocityAndPitchParametersMoveIt)
{
    auto spec = plainSpec();
    double loud = 0.0;
    for (float velocity : { 1.0f, 0.5f, 0.25f })
    {
        auto inst = makeZare (zareChannel (spec), 44100.0);
        inst->noteOn (69, velocity);
        const auto out = renderBlocks (*inst, 22050, 256);
        const double level = rms (out.left, 4410);
        if (velocity == 1.0f)
            loud = level;
        else
            EXPECT_NEAR (dB (level) - dB (loud), dB (velocity), 0.2) << velocity;
        EXPECT_GT (level, 0.004);
    }
    spec.params[1] = 12;  // an octave up
    spec.params[2] = -50; // less a quarter tone
    auto inst = makeZare (zareChannel (spec), 44100.0);
    inst->noteOn (69, 1.0f);
    const auto out = renderBlocks (*inst, 22050, 256);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410), 880.0 * std::pow (2.0, -50.0 / 1200.0), 2.0);
}
} // namespace
} // namespace kelv
