#include "fx/suites/echosuite/EchoVariants.h"

#include "fx/suites/echosuite/EchoDsp.h"
#include "fx/suites/echosuite/EchoSuite.h"

#include <algorithm>
#include <cmath>

namespace kelv::echosuite
{
namespace orbit
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double frac (double u) noexcept { return u - std::floor (u); }
double sine (double u) noexcept { return std::sin (2.0 * pi * u); }

struct Seed
{
    std::uint32_t state;
    float current, next;
};
constexpr Seed channelSeeds[2][3] = { { { 0x2BEAB4BBu, -0.251949f, -0.656900f }, { 0x3E43F3F4u, 0.137275f, -0.513551f }, { 0x29862EAAu, -0.867621f, -0.675593f } },
                                      { { 0xDF0CBF05u, 0.268383f, 0.742576f }, { 0x3C7B00F6u, -0.851396f, -0.527496f }, { 0x55F965E1u, -0.031222f, -0.328326f } } };
constexpr Seed driftSeed { 0xA5471571u, 0.026105f, 0.291232f };

void restart (SmoothRandom& r, const Seed& seed) noexcept
{
    r.state = seed.state;
    r.current = seed.current;
    r.next = seed.next;
    r.phase = 0.0;
}

enum Mode
{
    rise,
    riseFall,
    throughZeroPlus,
    throughZeroMinus,
    triChorus,
    octoChorus,
    doubler,
    driftRise,
    driftRiseFall,
    ensemble,
    symphonic
};

struct OrbitChannel
{
    EchoLine line;
    SmoothRandom random[3];
    float prevWet = 0.0f;
};

class Orbit final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        for (auto& ch : channel)
            ch.line.size ((int) (0.25 * sampleRate) + 8);
        reset();
    }

    void reset() noexcept override
    {
        for (int c = 0; c < 2; ++c)
        {
            channel[c].line.clear();
            channel[c].prevWet = 0.0f;
            for (int k = 0; k < 3; ++k)
                restart (channel[c].random[k], channelSeeds[c][k]);
        }
        restart (driftRandom, driftSeed);
        lfoPhase = fastPhase = 0.0;
    }

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (channel[0].line.empty())
            prepare (sampleRate); // a lost prepare: the only allocation on this path

        const double theta = readParam (params[0]) * pi / 2.0;
        const auto dryGain = params[0] >= 1.0f ? 0.0f : (float) std::cos (theta);
        const auto wetGain = params[0] <= 0.0f ? 0.0f : (float) std::sin (theta);
        const int mode = orbitModeIndex (params[5]);
        const double rateHz = orbitRateHz (params[1]);
        const double depth = orbitDepthMs (params[2]) * 0.001 * sampleRate;
        const double manual = (std::abs (orbitManualMs (params[4])) + 0.25) * 0.001 * sampleRate;
        const auto fbGain = (float) orbitFeedback (params[3]);
        const bool throughZero = mode == throughZeroPlus || mode == throughZeroMinus;
        float* io[2] = { left, right };

        for (int i = 0; i < numSamples; ++i)
        {
            double inc = rateHz / sampleRate;
            if (mode == driftRise || mode == driftRiseFall)
                inc *= 1.0 + 0.5 * (driftRandom.advance (std::max (std::abs (rateHz), 0.05), sampleRate) / 2.1);
            lfoPhase = frac (lfoPhase + inc);
            fastPhase = frac (fastPhase + 7.3 * inc);

            for (int c = 0; c < 2; ++c)
            {
                auto& ch = channel[c];
                const double off = c == 0 ? 0.0 : (throughZero ? 0.02 : 0.25);
                const double p = frac (lfoPhase + off);
                const auto tap = [&] (double factor) { return readTap (ch.line, factor * depth + manual); };
                float w = 0.0f;
                switch (mode)
                {
                    case rise:
                    case driftRise:
                    {
                        const double scale = mode == rise ? 0.5 : 0.96, offset = mode == rise ? 0.25 : 0.02;
                        for (double pk : { p, frac (p + 0.5) })
                        {
                            const double s = std::sin (pi * pk);
                            w += (float) (s * s) * tap ((1.0 - pk) * scale + offset);
                        }
                        break;
                    }
                    case riseFall:
                    case driftRiseFall:
                    {
                        const double t = std::abs (2.0 * p - 1.0);
                        w = mode == riseFall ? tap ((1.0 - t) * 0.5 + 0.25) : tap ((1.0 - t) * 0.96 + 0.02);
                        break;
                    }
                    case throughZeroPlus:
                    case throughZeroMinus:
                    {
                        const float reference = readTap (ch.line, std::max (2.36 * depth + manual, 2.0));
                        const float moving = tap ((0.5 + 0.5 * sine (p)) * 1.75 + 0.65);
                        w = 0.5f * reference + (mode == throughZeroPlus ? 0.5f : -0.5f) * moving;
                        break;
                    }
                    case triChorus:
                        for (int k = 0; k < 3; ++k)
                            w += tap (0.5 + 0.5 * sine (lfoPhase + k / 3.0 + (c == 1 ? 1.0 / 6.0 : 0.0)));
                        w *= 0.57735f;
                        break;
                    case octoChorus:
                        for (int k = 0; k < 4; ++k)
                            w += tap ((0.5 + 0.5 * sine (lfoPhase + (2 * k + c) / 8.0)) * 0.7 + 0.15);
                        w *= 0.5f;
                        break;
                    case doubler:
                    {
                        const double r = std::clamp ((double) ch.random[0].advance (std::abs (rateHz) + 0.3, sampleRate), -2.1, 2.1);
                        w = tap (0.5 + r * 0.4 / 2.1);
                        break;
                    }
                    case ensemble:
                        for (int k = 0; k < 2; ++k)
                        {
                            const double u = lfoPhase + (2 * k + c) / 6.0;
                            w += tap (0.5 + 0.35 * sine (u) + 0.15 * sine (u + fastPhase));
                        }
                        w *= 0.70711f;
                        break;
                    default: // symphonic
                        for (int k = 0; k < 2; ++k)
                        {
                            const double u = lfoPhase + (c + 2 * k) * 0.25;
                            const double r = std::clamp (ch.random[k + 1].advance (0.7, sampleRate) / 2.1, -1.0, 1.0);
                            w += tap (0.5 + 0.3 * sine (u) + 0.18 * r);
                        }
                        w *= 0.70711f;
                        break;
                }
                const float x = io[c][i];
                ch.line.write (ch.prevWet * fbGain + x);
                ch.prevWet = w;
                io[c][i] = x * dryGain + w * wetGain;
            }
        }
    }

private:
    static float readTap (const EchoLine& line, double delay) noexcept
    {
        return line.read (std::clamp (delay, 2.0, (double) line.length() - 5.0), line.writeIndex);
    }

    double sampleRate = 48000.0;
    OrbitChannel channel[2];
    SmoothRandom driftRandom;
    double lfoPhase = 0.0, fastPhase = 0.0;
};
} // namespace
} // namespace orbit

std::unique_ptr<Effect> createOrbit()
{
    return std::make_unique<orbit::Orbit>();
}
} // namespace kelv::echosuite
