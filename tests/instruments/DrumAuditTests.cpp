// Measurements of the drum instrument against the decay times, pitches and laws of its sounds.
#include "instruments/DrumInstrument.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;

constexpr double rate = 48000.0;

/** Level of a window around a time, as RMS. */
double levelAt (const std::vector<float>& x, double seconds, double window = 0.004)
{
    const auto from = (size_t) (seconds * rate);
    return rms (x, from, from + (size_t) (window * rate));
}

TEST (DrumAudit, EachTypeFallsSixtyDecibelsOverItsDecayTime)
{
    // A third of the decay time takes 20 dB off, two thirds 40 dB (noise measured as RMS over a window).
    struct Case { int type; double decay; };
    const Case cases[] = { { 0, 0.45 }, { 1, 0.22 }, { 2, 0.06 }, { 3, 0.3 } };
    for (const auto& c : cases)
    {
        DrumInstrument drum ((std::uint8_t) c.type);
        drum.prepare (rate);
        drum.noteOn (60, 1.0f);
        const auto s = renderBlocks (drum, (int) rate);
        // Compare windows a third of the decay apart, past the clap's bursts and the snare's tone.
        const double t0 = c.type == 3 ? 0.04 : (c.type == 1 ? 0.06 : 0.2 * c.decay);
        const double window = c.type == 0 ? 0.0222 : 0.004; // whole cycles of the 45 Hz kick
        const double a = levelAt (s.left, t0, window), b = levelAt (s.left, t0 + c.decay / 3.0, window);
        const double tol = c.type == 0 ? 0.6 : 2.0; // noise windows scatter
        EXPECT_NEAR (20.0 * std::log10 (b / a), -20.0, tol) << "type " << c.type;
    }
}

TEST (DrumAudit, KickGlidesFrom155DownTo45Hertz)
{
    struct Case { int type; float cents; double hz; };
    const Case cases[] = { { 0, 0.0f, 45.0 }, { 0, 1200.0f, 90.0 }, { 0, -700.0f, 45.0 * std::pow (2.0, -700.0 / 1200.0) } };
    for (const auto& c : cases)
    {
        DrumInstrument drum ((std::uint8_t) c.type);
        drum.prepare (rate);
        drum.setNextNote (0.0f, c.cents, false);
        drum.noteOn (36, 1.0f);
        const auto s = renderBlocks (drum, (int) (rate * 0.45));
        EXPECT_NEAR (zeroCrossingHz (s.left, rate, (size_t) (0.15 * rate)), c.hz, c.hz * 0.01) << c.cents;
        // The first sample is one step of the sine at the starting pitch, 45 + 110 Hz.
        const double startHz = 155.0 * std::pow (2.0, c.cents / 1200.0);
        EXPECT_NEAR (std::asin (s.left[0]) * rate / (2.0 * M_PI), startHz, startHz * 1e-4) << c.cents;
    }
}

TEST (DrumAudit, VelocityIsLinearAndPanIsConstantPower)
{
    const auto firstPeak = [] (float velocity, float pan, bool right) {
        DrumInstrument kick (0);
        kick.prepare (rate);
        kick.setNextNote (pan, 0.0f, false);
        kick.noteOn (36, velocity);
        const auto s = renderBlocks (kick, 2400);
        return peak (right ? s.right : s.left);
    };
    const double full = firstPeak (1.0f, 0.0f, false);
    EXPECT_GT (full, 0.9);
    EXPECT_NEAR (firstPeak (0.5f, 0.0f, false) / full, 0.5, 1e-4);
    EXPECT_NEAR (firstPeak (0.25f, 0.0f, true) / full, 0.25, 1e-4);
    EXPECT_NEAR (firstPeak (1.0f, -1.0f, false) / full, std::sqrt (2.0), 1e-3);
    EXPECT_LT (firstPeak (1.0f, -1.0f, true), 1e-6);
    EXPECT_NEAR (firstPeak (1.0f, 0.5f, true) / full, std::sqrt (2.0) * std::sin (0.375 * M_PI), 1e-3);
}

TEST (DrumAudit, ClapComesInThreeBurstsThenATail)
{
    DrumInstrument clap (3);
    clap.prepare (rate);
    clap.noteOn (39, 1.0f);
    const auto s = renderBlocks (clap, (int) (rate * 0.05));
    // Each 10 ms burst starts loud and falls by e^-5 (about 43 dB in gain) before the next.
    for (double start : { 0.0, 0.010, 0.020 })
    {
        const double head = levelAt (s.left, start, 0.001), tail = levelAt (s.left, start + 0.008, 0.001);
        EXPECT_GT (20.0 * std::log10 (head / tail), 25.0) << start;
    }
    EXPECT_GT (levelAt (s.left, 0.031, 0.002), 0.5 * levelAt (s.left, 0.020, 0.002));
}
} // namespace
} // namespace kelv
