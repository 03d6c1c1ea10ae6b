// The master chain of the additive morphing engine, measured on signals through a loaded engine:
// equaliser gains, echo time and its restart, the inverted chorus, drive and the reverb's filter.
#include "instruments/morvane/MorvaneEngine.h"
#include "MorvaneFixture.h"
#include "tests/instruments/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace morvanetest;

double db (double x) { return 20.0 * std::log10 (x); }

/** A 1 kHz partial through the chain of a patch (key 69 with +1421 cents is 1000 Hz). */
std::vector<float> throughChain (const MorvanePatch& patch, double rate = 44100.0, int n = 22050)
{
    auto engine = makeMorvaneEngine();
    engine->loadPatch (patch, nullptr, rate, 120.0);
    engine->noteOn (69, 1.0, 1.0, 0.0, 1200.0 * std::log2 (1000.0 / 440.0));
    std::vector<float> left ((size_t) n), right ((size_t) n);
    for (int at = 0; at < n; at += 256)
        engine->render (left.data() + at, right.data() + at, std::min (256, n - at));
    return left;
}

/** The plain patch with every equaliser band at its flat middle value. */
MorvanePatch flatBands()
{
    auto p = plainPatch();
    for (int band = 27; band <= 34; ++band)
        p.params[(size_t) band] = 0.5;
    return p;
}

TEST (MorvaneEffects, EqualiserBandsSpanTwelveDecibelsOfGainEachWay)
{
    const auto flat = test::rms (throughChain (plainPatch()), 11025);
    struct Row
    {
        double value, expectedDb;
    };
    // Band 5 (1 kHz, peaking): A = 10^(gain / 20), so the peak moves by twice the stored gain.
    for (const auto& row : { Row { 0.5, 0.0 }, Row { 1.0, 24.0 }, Row { 0.0, -24.0 }, Row { 0.75, 6.0 } })
    {
        auto p = flatBands();
        p.params[31] = row.value;
        p.params[35] = 1.0;
        EXPECT_NEAR (db (test::rms (throughChain (p), 11025) / flat), row.expectedDb, 0.2) << row.value;
    }
    auto off = plainPatch();
    off.params[31] = 1.0;
    EXPECT_NEAR (test::rms (throughChain (off), 11025), flat, flat * 1.0e-6) << "equaliser off";
}

TEST (MorvaneEffects, EchoArrivesAfterItsDelayAndRestartsOnAChange)
{
    // Delay 0 with stereo 0.5: 2 + (N - 2) * 0.05 samples for N = 2 * rate, about 0.1 s.
    for (double rate : { 44100.0, 48000.0 })
    {
        auto engine = makeMorvaneEngine();
        auto p = plainPatch (0.0, 0.0, 1.0, 0.0);
        p.params[17] = 0.0;
        p.params[18] = 0.5;
        p.params[21] = 1.0;
        p.params[22] = 1.0;
        engine->loadPatch (p, nullptr, rate, 120.0);
        engine->noteOn (69, 1.0, 1.0, 0.0, 0.0);
        std::vector<float> l ((size_t) rate), r ((size_t) rate);
        engine->render (l.data(), r.data(), 512);
        engine->noteOff (69); // a short burst: its echo is what follows
        for (int at = 512; at < (int) rate; at += 512)
            engine->render (l.data() + at, r.data() + at, std::min (512, (int) rate - at));
        const double expected = 2.0 + (2.0 * rate - 2.0) * 0.05;
        const auto burstEnd = test::silentFrom (std::vector<float> (l.begin(), l.begin() + (long) (rate * 0.05)), 1.0e-3f);
        const auto echoStart = (size_t) (rate * 0.05);
        size_t first = echoStart;
        while (first < l.size() && std::abs (l[first]) < 1.0e-3f)
            ++first;
        EXPECT_NEAR ((double) first, expected, rate * 0.004) << rate << " burst ended at " << burstEnd;

        // A change of any echo setting empties the line: no echo of what came before.
        engine->noteOn (69, 1.0, 1.0, 0.0, 0.0);
        engine->render (l.data(), r.data(), 512);
        engine->noteOff (69);
        engine->render (l.data(), r.data(), 512);
        p.params[20] = 0.1;
        engine->applyParameter (20);
        engine->render (l.data(), r.data(), (int) (rate * 0.5));
        EXPECT_LT (test::peak (std::vector<float> (l.begin(), l.begin() + (long) (rate * 0.5))), 1.0e-6) << rate;
    }
}

TEST (MorvaneEffects, ChorusMixIsInvertedAndSilentAtZero)
{
    auto engine = makeMorvaneEngine();
    auto p = plainPatch();
    engine->loadPatch (p, nullptr, 44100.0, 120.0);
    auto& line = engine->chorusLines[1];
    p.params[14] = 1.0;
    engine->applyParameter (14);
    EXPECT_EQ (line.outputTarget, -1.0);
    p.params[14] = 0.0;
    engine->applyParameter (14);
    EXPECT_EQ (line.outputTarget, -0.0);

    // On with a zero mix the chain adds nothing; a full mix adds an inverted, delayed copy.
    auto on = plainPatch();
    on.params[16] = 1.0;
    const auto plain = throughChain (plainPatch());
    EXPECT_EQ (throughChain (on), plain);
    on.params[14] = 1.0;
    const auto wet = throughChain (on);
    std::vector<float> added (wet.size());
    for (size_t i = 0; i < wet.size(); ++i)
        added[i] = wet[i] - plain[i];
    EXPECT_GT (test::rms (added, 11025) / test::rms (plain, 11025), 0.1);
}

TEST (MorvaneEffects, DelayLineGivesAWholeGenerationOfDelay)
{
    // At its set-up step a line of N samples delays by 0.5 N + 1 samples; a negative output
    // target gives the inverted copy.
    for (double target : { 1.0, -1.0 })
    {
        morvane::ModDelayLine line;
        line.setUp (970, 0.0);
        line.outputTarget = target;
        std::vector<float> in (20000), out (20000);
        for (size_t i = 0; i < in.size(); ++i)
        {
            in[i] = (float) std::sin (2.0 * 3.141592653589793 * 173.0 * (double) i / 44100.0);
            out[i] = (float) line.process (in[i]);
        }
        size_t lag = 0;
        double best = 1.0e9;
        for (size_t d = 0; d < 1000; ++d)
        {
            double e = 0.0;
            for (size_t i = 12000; i < 13000; ++i)
                e += std::pow (out[i] - target * in[i - d], 2.0);
            if (e < best)
            {
                best = e;
                lag = d;
            }
        }
        EXPECT_NEAR ((double) lag, 486.0, 1.0) << target;
        EXPECT_LT (best / 1000.0, 1.0e-4) << target;
    }
}

TEST (MorvaneEffects, DriveSaturatesOnlyAboveItsThreshold)
{
    auto p = plainPatch();
    const auto clean = throughChain (p);
    p.params[7] = 0.08; // 0.08^3 * 16 = 0.008: at or below 0.01 leaves the signal alone
    EXPECT_EQ (throughChain (p), clean);
    p.params[7] = 1.0; // drive 16: t = 0.3 and a hard curve, level near 0.3 of the saturation
    const auto driven = throughChain (p);
    const double crest = test::peak (driven, 11025) / test::rms (driven, 11025);
    EXPECT_LT (crest, std::sqrt (2.0) * 0.9) << "flattened toward a square";
    EXPECT_LT (test::peak (driven, 11025), 0.3 * 0.5 + 1.0e-3);
}

TEST (MorvaneEffects, ReverbHighPassUsesTheStoredCoefficientsAtCommonRates)
{
    morvane::MorvaneReverb common, other;
    common.setUp (44100.0, 0);
    other.setUp (44000.0, 1);
    EXPECT_EQ (common.inputB0, 0.9964380860328674);
    EXPECT_EQ (common.inputA1, -1.9858027696609497);
    EXPECT_NEAR (other.inputB0, 0.99644, 1.0e-4);
    EXPECT_NE (other.inputB0, common.inputB0);

    // A wet reverb keeps ringing after the note; the dry chain does not.
    auto p = plainPatch (0.0, 0.0, 1.0, 0.0);
    p.params[23] = 0.8;
    p.params[25] = 1.0;
    p.params[26] = 1.0;
    auto engine = makeMorvaneEngine();
    engine->loadPatch (p, nullptr, 44100.0, 120.0);
    engine->noteOn (69, 1.0, 1.0, 0.0, 0.0);
    std::vector<float> l (44100), r (44100);
    engine->render (l.data(), r.data(), 4410);
    engine->noteOff (69);
    for (int at = 4410; at < 44100; at += 441)
        engine->render (l.data() + at, r.data() + at, 441);
    EXPECT_GT (test::rms (l, 13230, 17640), 1.0e-4) << "tail 0.2 s after the note";
    EXPECT_GT (test::rms (r, 13230, 17640), 1.0e-4);
}
} // namespace
} // namespace kelv
