// The string instrument's stamped delay lines, delay timing and plate reverb, measured.
#include "instruments/reroza/RerozaInstrument.h"
#include "instruments/reroza/RerozaLines.h"
#include "instruments/reroza/RerozaReverb.h"
#include "model/ChannelDef.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;
using namespace reroza;

TEST (RerozaLines, ResonatorLineReturnsThePreviousPeriod)
{
    ResonatorLine line;
    line.prepare (100);
    line.rate = 0.25;
    line.feedback = 0.0;
    const float expected[] = { 0, 0, 0, 0, 0.8f, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    for (int i = 0; i < 14; ++i)
        EXPECT_NEAR (line.process ((float) (i + 1)), expected[i], 1e-6) << i;
}

TEST (RerozaLines, ResonatorDelayAndRingingFollowItsSettings)
{
    // The resonator's delay control r gives 3 + (len - 2) r samples; feedback makes it ring on.
    struct Case
    {
        double r, feedback;
        double delay;
        bool rings;
    };
    const int len = 4410;
    const Case cases[] = { { 0.0, 0.0, 6.0, false }, { 0.5, 0.0, 3.0 + (len - 2) * 0.5, false }, { 0.99, 0.0, 3.0 + (len - 2) * 0.99, false },
                           { 0.1, 0.9, 3.0 + (len - 2) * 0.1, true } };
    for (const auto& c : cases)
    {
        ResonatorLine line;
        line.prepare (len);
        line.rate = std::max (1.0 / len, std::min (0.2, 1.0 / (((1.0 - 2.0 / len) * c.r + 2.0 / len) * len)));
        line.feedback = c.feedback;
        std::vector<float> out (3 * len);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = line.process (i == 0 ? 1.0f : 0.0f);
        size_t first = 0;
        while (first < out.size() && std::abs (out[first]) < 0.3f)
            ++first;
        EXPECT_NEAR ((double) first, c.delay, 1.0) << c.r;
        const double echo = peak (out, (size_t) (first + c.delay / 2 + 2), (size_t) (first + c.delay * 1.5 + 2));
        EXPECT_EQ (echo > 0.1, c.rings) << c.r << " " << echo;
    }
}

TEST (RerozaLines, ModulatedLineDelaysByItsRate)
{
    // A rate r delays by 1 / r + 1 samples; the rate's smoothing and the wet gain settle first.
    for (double fraction : { 0.1, 0.5, 0.9 })
    {
        ModulatedLine line;
        const int len = 4000;
        line.prepare (len, 0.0);
        line.targetRate = line.smoothedRate = 1.0 / (((1.0 - 2.0 / len) * fraction + 2.0 / len) * len);
        line.targetWet = 1.0;
        std::vector<float> out (20000);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = line.process (i == 10000 ? 1.0f : 0.0f);
        size_t best = 0;
        for (size_t i = 10000; i < out.size(); ++i)
            if (std::abs (out[i]) > std::abs (out[best]))
                best = i;
        EXPECT_NEAR ((double) (best - 10000), 3.0 + (len - 2) * fraction, 1.0) << fraction;
        EXPECT_GT (out[best], 0.5f);
    }
}

TEST (RerozaDelay, EchoTimeFollowsSyncTempoOrTime)
{
    struct Case
    {
        float sync;
        double tempo;
        double seconds;
    };
    // Sync steps count in units of the two-second line: "1/4" at 120 gives one second.
    const Case cases[] = { { 5.0f, 120.0, 1.0 }, { 4.0f, 120.0, 0.5 }, { 5.0f, 0.0, 0.52 }, { 0.0f, 120.0, 0.52 }, { 7.0f, 240.0, 1.0 } };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
        {
            std::vector<float> p (146, 0.0f);
            p[0] = 0.375f;
            p[4] = 1.0f;
            p[6] = p[11] = 0.5f;
            p[17] = p[18] = 0.5f;
            p[29] = 0.8f;
            p[111] = 3.0f;
            p[113] = 0.5f;
            p[63] = 1.0f;  // delay on, no feedback, no blur, full wet
            p[64] = 0.5f;  // 0.26 of the line
            p[69] = 1.0f;
            p[112] = c.sync;
            RerozaInstrument inst;
            inst.prepare (rate);
            ChannelDef channel;
            channel.modelParams = p;
            inst.configure (channel, c.tempo);
            inst.noteOn (60, 1.0f);
            auto dry = renderBlocks (inst, (int) (0.03 * rate));
            inst.noteOff (60);
            const auto rest = renderBlocks (inst, (int) (1.5 * rate));
            dry.left.insert (dry.left.end(), rest.left.begin(), rest.left.end());
            const double loud = peak (dry.left, 0, (size_t) (0.2 * rate));
            ASSERT_GT (loud, 0.001);
            size_t echo = 0;
            for (size_t i = (size_t) (0.3 * rate); i < dry.left.size() && echo == 0; ++i)
                if (std::abs (dry.left[i]) > 0.3 * loud)
                    echo = i;
            EXPECT_NEAR (echo / rate, c.seconds, 0.02) << rate << " " << c.sync << " " << c.tempo;
        }
}

TEST (RerozaReverbTests, LengthsTapsAndCoefficients)
{
    RerozaReverb reverb;
    reverb.prepare (48000.0);
    const std::array<int, 12> lengths = { 192, 145, 514, 375, 911, 6040, 2441, 5046, 1231, 5720, 3602, 4290 };
    const std::array<int, 14> taps = { 360, 4034, 2594, 3385, 2292, 253, 2124, 478, 4920, 2344, 4304, 2456, 454, 842 };
    EXPECT_EQ (reverb.lengths, lengths);
    EXPECT_EQ (reverb.taps, taps);
    EXPECT_EQ (reverb.tapA, 925);
    EXPECT_EQ (reverb.tapB, 703);
    EXPECT_NEAR (reverb.gainA, 0.38, 1e-6);
    EXPECT_EQ (reverb.early.size(), 32768u);

    struct Case
    {
        float mix, decay, color;
        double wet, tank, lowPass;
    };
    const double lowPass500 = [] {
        const double y = 2.0 - std::cos (2.0 * 3.141592653589793 * 500.0 / 48000.0);
        return 1.0 - (y - std::sqrt (y * y - 1.0));
    }();
    const float oneSecond = (float) std::cbrt (9.0 / 119.4);
    const Case cases[] = {
        { 1.0f, oneSecond, 1.0f, 0.598579, 0.4681, 1.0 },
        { 0.0f, 0.0f, 0.0f, 0.0, 0.0005, lowPass500 },
        { 0.5f, 1.0f, 1.0f, 0.3 * std::pow (10.0, -0.75), 0.9387, 1.0 },
    };
    for (const auto& c : cases)
    {
        reverb.setControls (c.mix, c.decay, c.color);
        EXPECT_NEAR (reverb.wetTarget, c.wet, 1e-4) << c.mix;
        EXPECT_NEAR (reverb.tankGain, c.tank, 2e-4) << c.decay;
        EXPECT_NEAR (reverb.lowPassCoef, c.lowPass, 1e-4) << c.color;
    }
    EXPECT_NEAR (reverb.c1, 0.7072, 1e-4);
    EXPECT_NEAR (reverb.c2, 0.5590, 1e-4);
    EXPECT_NEAR (reverb.c3, 0.6438, 1e-4);
    EXPECT_NEAR (reverb.c4, 0.4263, 1e-4);

    reverb.prepare (44100.0);
    EXPECT_EQ (reverb.lengths[5], 24926 * 4453 / 20000);
}

TEST (RerozaReverbTests, TailFollowsTheDecayTime)
{
    for (double rate : { 44100.0, 48000.0 })
        for (double seconds : { 1.0, 2.0 })
        {
            RerozaReverb reverb;
            reverb.prepare (rate);
            reverb.switchOn();
            reverb.setControls (1.0f, (float) std::cbrt ((seconds * 10.0 - 1.0) / 119.4), 1.0f);
            const int n = (int) (rate * 2.5);
            std::vector<double> left ((size_t) n, 0.0), right ((size_t) n, 0.0);
            for (int i = 0; i < (int) (0.01 * rate); ++i)
                left[(size_t) i] = std::sin (i * 0.3);
            reverb.process (left.data(), right.data(), n);
            const auto level = [&] (double from) {
                double sum = 0.0;
                const auto a = (size_t) (from * rate), b = (size_t) ((from + 0.1) * rate);
                for (size_t i = a; i < b; ++i)
                    sum += left[i] * left[i] + right[i] * right[i];
                return 10.0 * std::log10 (sum);
            };
            // The tank gain gives 60 dB over the decay time for its four plain lines; the loop's
            // all-pass lines make the round trip longer, so over half the decay time the tail
            // falls 30 dB times the share of the plain lines in the loop.
            const double plainShare = 21096.0 / 29281.0;
            const double drop = level (0.2) - level (0.2 + seconds / 2.0);
            EXPECT_NEAR (drop, 30.0 * plainShare, 3.0) << rate << " " << seconds;
        }
}
} // namespace
} // namespace kelv
