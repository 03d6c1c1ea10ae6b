// The pitch-correction effect on sung-like tones: measured pitch, latency, mixing and the tone.
#include "FxTestSignals.h"
#include "PitchMeasure.h"

#include "engine/rack/ChannelInstruments.h"
#include "fx/EffectDescriptors.h"
#include "fx/pitch/TuneEffect.h"
#include "fx/pitch/TuneParams.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelv
{
namespace
{
using namespace kelvtune;

std::vector<float> tuneParams (std::initializer_list<std::pair<int, float>> changes = {})
{
    auto slot = initEffectSlot (EffectKind::kelvTune);
    std::vector<float> p (slot.params.begin(), slot.params.end());
    for (const auto& [i, v] : changes)
        p[(size_t) i] = v;
    return p;
}

/** A sung-like tone on a fractional key: pulses through a formant, with the fundamental. */
std::vector<float> sungTone (double key, double rate, size_t n)
{
    const double hz = 440.0 * std::pow (2.0, (key - 69.0) / 12.0);
    std::vector<float> v (n);
    const double period = rate / hz, decay = std::exp (-1.0 / (0.0012 * rate));
    for (size_t i = 0; i < n; ++i)
    {
        const double sincePulse = std::fmod ((double) i, period);
        v[i] = (float) (0.5 * std::pow (decay, sincePulse) * std::sin (fxtest::twoPi * 800.0 * sincePulse / rate)
                        + 0.2 * std::sin (fxtest::twoPi * (double) i / period));
    }
    return v;
}

fxtest::Stereo runTune (Tune& tune, const std::vector<float>& mono, const std::vector<float>& params, int block)
{
    fxtest::Stereo s (mono.size());
    s.left = s.right = mono;
    fxtest::render (tune, s, params.data(), 120.0, block);
    return s;
}

double cents (double measured, double key) { return 1200.0 * std::log2 (measured / (440.0 * std::pow (2.0, (key - 69.0) / 12.0))); }
} // namespace

TEST (TuneEffect, LatencyFollowsRangeModeAndRate)
{
    struct Case
    {
        double rate;
        int range;
        bool low;
        int latency;
    };
    const Case cases[] = { { 44100.0, 0, false, 592 }, { 44100.0, 1, false, 1107 }, { 44100.0, 2, false, 1608 }, { 44100.0, 3, false, 2209 },
                           { 44100.0, 0, true, 151 },  { 44100.0, 1, true, 280 },   { 44100.0, 2, true, 405 },   { 44100.0, 3, true, 556 },
                           { 48000.0, 0, false, 644 }, { 192000.0, 3, false, 9604 } };
    for (const auto& c : cases)
    {
        Tune tune;
        tune.prepare (c.rate);
        auto p = tuneParams ({ { rangeParam, (float) c.range / 3.0f }, { lowLatencyParam, c.low ? 1.0f : 0.0f } });
        std::vector<float> l (64, 0.0f), r (64, 0.0f);
        tune.process (l.data(), r.data(), 64, p.data(), 120.0);
        EXPECT_EQ (tune.latencySamples(), c.latency) << c.rate << " range " << c.range << " low " << c.low;
    }
    Tune classic;
    auto p = tuneParams ({ { classicParam, 1.0f } });
    std::vector<float> l (64, 0.0f);
    classic.process (l.data(), nullptr, 64, p.data(), 120.0);
    EXPECT_EQ (classic.latencySamples(), 280);

    struct RateCase
    {
        double given, used;
        int hop;
    };
    for (const auto c : { RateCase { 0.0, 44100.0, 128 }, RateCase { 4000.0, 8000.0, 23 }, RateCase { 48000.0, 48000.0, 139 }, RateCase { 192000.0, 192000.0, 557 } })
    {
        Tune tune;
        tune.prepare (c.given);
        EXPECT_EQ (tune.sampleRate, c.used);
        EXPECT_EQ (tune.hop, c.hop);
    }
}

TEST (TuneEffect, MixZeroIsTheDryInputDelayedByTheReportedLatency)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Tune tune;
        tune.prepare (rate);
        const auto p = tuneParams ({ { mixParam, 0.0f }, { outputParam, 0.75f } }); // +12 dB
        auto in = fxtest::noise ((size_t) rate / 2, 5);
        auto s = in;
        fxtest::render (tune, s, p.data(), 120.0, 256);
        const auto lat = (size_t) tune.latencySamples();
        const float gain = (float) std::pow (10.0, 12.0 / 20.0);
        for (size_t i = 0; i < s.size(); ++i)
        {
            ASSERT_NEAR (s.left[i], i < lat ? 0.0f : in.left[i - lat] * gain, 1e-5f) << i;
            ASSERT_NEAR (s.right[i], i < lat ? 0.0f : in.right[i - lat] * gain, 1e-5f) << i;
        }
    }
}

TEST (TuneEffect, WetPathOfUnvoicedInputHasTheReportedLatency)
{
    Tune tune;
    tune.prepare (48000.0);
    const auto p = tuneParams();
    auto in = fxtest::noise (48000, 9, 0.3f);
    auto s = in;
    fxtest::render (tune, s, p.data(), 120.0, 256);
    int bestLag = -1;
    double best = -1.0;
    for (int lag = 0; lag < 3000; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 24000; i < 44000; ++i)
            sum += (double) s.left[i] * in.left[i - (size_t) lag];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_EQ (bestLag, tune.latencySamples());
}

TEST (TuneEffect, SharpNotesArePulledToTheScaleAtEveryRateAndBlockSplit)
{
    struct Case
    {
        double rate, key;
        int target;
        double expectedKey;
        std::initializer_list<std::pair<int, float>> changes;
    };
    const Case cases[] = {
        { 44100.0, 60.3, 60, 60.0, {} },
        { 48000.0, 61.2, 62, 62.0, {} },                          // C# is not in C major; D is nearer
        { 96000.0, 64.6, 65, 65.0, {} },
        { 48000.0, 57.4, 57, 69.0, { { transposeParam, 1.0f } } }, // corrected to 57, then an octave up
        { 44100.0, 60.3, 60, 64.0, { { transposeInScaleParam, 1.0f }, { scaleTransposeParam, 9.0f / 14.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, key " << c.key);
        const auto in = sungTone (c.key, c.rate, (size_t) c.rate);
        const auto p = tuneParams (c.changes);
        std::vector<float> reference;
        for (const int block : { 64, 256, 1000 })
        {
            Tune tune;
            tune.prepare (c.rate);
            const auto out = runTune (tune, in, p, block);
            if (reference.empty())
            {
                reference = out.left;
                const double measured = fxtest::medianDetectedFrequency (out.left, c.rate, (size_t) c.rate / 2, out.size());
                EXPECT_NEAR (cents (measured, c.expectedKey), 0.0, 8.0) << measured;
                EXPECT_NEAR (tune.readout (1) * 127.0f, (float) c.target, 0.01f);
                EXPECT_GT (fxtest::rms (out.left, (size_t) c.rate / 2), 0.3 * fxtest::rms (in));
            }
            else
                EXPECT_EQ (out.left, reference) << block;
        }
    }
    // without correction the same tone keeps its own pitch
    Tune off;
    off.prepare (48000.0);
    const auto out = runTune (off, sungTone (60.3, 48000.0, 48000), tuneParams ({ { correctionParam, 0.0f } }), 256);
    EXPECT_NEAR (cents (fxtest::medianDetectedFrequency (out.left, 48000.0, 24000, 48000), 60.3), 0.0, 8.0);
}

TEST (TuneEffect, BadInputReadoutsAndAllocation)
{
    Tune tune;
    tune.prepare (48000.0);
    const auto p = tuneParams();
    std::vector<float> l (512, std::numeric_limits<float>::quiet_NaN()), r (512, 0.0f);
    tune.process (l.data(), r.data(), 512, p.data(), 120.0);
    EXPECT_EQ (tune.readout (0), 0.0f);
    EXPECT_EQ (tune.readout (1), 0.0f);
    EXPECT_EQ (tune.readout (2), 0.5f);
    EXPECT_EQ (tune.readout (9), 0.0f);
    const auto in = sungTone (62.2, 48000.0, 24000);
    auto s = runTune (tune, in, p, 256);
    for (const float v : s.left)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (fxtest::rms (s.left, 12000), 0.01);
    EXPECT_NEAR (tune.readout (0) * 127.0f, 62.2f, 0.2f);

    fxtest::Stereo more (4096);
    more.left = more.right = std::vector<float> (in.begin(), in.begin() + 4096);
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    fxtest::render (tune, more, p.data(), 120.0, 256);
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);

    // a mono call writes only its one channel
    Tune mono;
    std::vector<float> m (in.begin(), in.begin() + 4096);
    mono.process (m.data(), m.data(), 4096, p.data(), 120.0);
    EXPECT_TRUE (std::all_of (m.begin(), m.end(), [] (float v) { return std::isfinite (v); }));
}

TEST (TuneEffect, ReferenceToneSoundsTheHeldKey)
{
    const double rate = 48000.0;
    Tune tune;
    tune.prepare (rate);
    const auto p = tuneParams ({ { referenceToneParam, 1.0f }, { midiParam, 1.0f / 128.0f }, { learnMidiParam, 1.0f } });
    KeySet keys[2];
    keys[0].add (69);
    fxtest::Stereo s ((size_t) rate / 2);
    for (size_t start = 0; start < s.size(); start += 250)
    {
        tune.setNoteInput (keys, 2);
        tune.process (s.left.data() + start, s.right.data() + start, 250, p.data(), 120.0);
    }
    EXPECT_NEAR (fxtest::zeroCrossingFrequency (s.left, rate, 4800), 440.0, 1.0);
    EXPECT_NEAR (fxtest::peak (s.left, 4800), 0.25, 0.005);
    EXPECT_LT (std::abs (s.left[10]), 0.01f); // fading in
    EXPECT_NEAR (tune.readout (5) * 4096.0f, 512.0f, 0.01f); // A is pitch class 9

    keys[0] = {};
    fxtest::Stereo after (4800);
    tune.setNoteInput (keys, 2);
    tune.process (after.left.data(), after.right.data(), 4800, p.data(), 120.0);
    EXPECT_GT (fxtest::peak (std::vector<float> (after.left.begin(), after.left.begin() + 100)), 0.05);
    EXPECT_EQ (fxtest::peak (after.left, 600), 0.0);
}

TEST (TuneEffect, DriveKeepsSilenceSilent)
{
    for (const float amount : { 0.0f, 0.5f, 1.0f })
    {
        Tune tune;
        tune.prepare (44100.0);
        const auto p = tuneParams ({ { driveStageParam, 1.0f }, { driveParam, amount } });
        fxtest::Stereo s (4096);
        fxtest::render (tune, s, p.data(), 120.0, 256);
        EXPECT_LT (fxtest::peak (s.left), 1e-6) << amount;
    }
}
} // namespace kelv

namespace kelv
{
namespace
{
/** A sung-like tone whose key moves with a 5.5 Hz vibrato of the given depth in semitones. */
std::vector<float> vibratoTone (double key, double depth, double rate, size_t n)
{
    std::vector<float> v (n);
    double phase = 0.0, sincePulse = 0.0;
    const double decay = std::exp (-1.0 / (0.0012 * rate));
    for (size_t i = 0; i < n; ++i)
    {
        const double k = key + depth * std::sin (fxtest::twoPi * 5.5 * (double) i / rate);
        const double hz = 440.0 * std::pow (2.0, (k - 69.0) / 12.0);
        phase += hz / rate;
        sincePulse += 1.0;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            sincePulse = 0.0;
        }
        v[i] = (float) (0.5 * std::pow (decay, sincePulse) * std::sin (fxtest::twoPi * 800.0 * sincePulse / rate) + 0.2 * std::sin (fxtest::twoPi * phase));
    }
    return v;
}

/** The spread in semitones between the 10th and 90th percentile of the detected pitch. */
double pitchSpread (const std::vector<float>& v, double rate, size_t from)
{
    const auto track = pitch::detectPitchTrack (v.data() + from, (int) (v.size() - from), rate, 128, 50.0, 2000.0, 0.15f);
    std::vector<double> keys;
    for (const auto& f : track)
        if (f.frequency > 0.0)
            keys.push_back (pitch::frequencyToNote (f.frequency, 440.0));
    if (keys.size() < 10)
        return 0.0;
    std::sort (keys.begin(), keys.end());
    return keys[keys.size() * 9 / 10] - keys[keys.size() / 10];
}
} // namespace

TEST (TuneCorrectionControl, TargetsFollowScaleRangeBypassHeldKeysAndFlex)
{
    const double rate = 48000.0;
    KeySet held[1];
    held[0].add (48); // C
    held[0].add (55); // G
    struct Case
    {
        const char* what;
        double key, expectedKey;
        std::initializer_list<std::pair<int, float>> changes;
        bool heldKeys;
    };
    const Case cases[] = {
        { "scale", 61.2, 62.0, {}, false },
        { "held keys C and G", 61.2, 60.0, { { midiParam, 1.0f / 128.0f } }, true },
        { "held keys while learning", 61.2, 62.0, { { midiParam, 1.0f / 128.0f }, { learnMidiParam, 1.0f } }, true },
        { "outside the range", 60.3, 60.3, { { rangeHighParam, 50.0f / 127.0f } }, false },
        { "bypassed C", 60.3, 60.3, { { noteBypassParam + 0, 1.0f } }, false },
        { "flex near", 60.3, 60.0, { { flexTuneParam, 0.5f } }, false },
        { "flex far", 60.9, 60.9 - 0.9 * 5.0 / 45.0, { { flexTuneParam, 0.5f } }, false },
        { "half correction", 60.4, 60.2, { { correctionParam, 0.5f } }, false },
        { "upward direction", 61.4, 62.0, { { noteDirectionParam + 1, 0.5f } }, false },
    };
    for (const auto& c : cases)
    {
        Tune tune;
        tune.prepare (rate);
        const auto p = tuneParams (c.changes);
        const auto in = sungTone (c.key, rate, (size_t) rate);
        fxtest::Stereo s (in.size());
        s.left = s.right = in;
        for (size_t start = 0; start < s.size(); start += 256)
        {
            tune.setNoteInput (c.heldKeys ? held : nullptr, c.heldKeys ? 1 : 0);
            tune.process (s.left.data() + start, s.right.data() + start, (int) std::min<size_t> (256, s.size() - start), p.data(), 120.0);
        }
        const double measured = fxtest::medianDetectedFrequency (s.left, rate, (size_t) rate / 2, s.size());
        EXPECT_NEAR (cents (measured, c.expectedKey), 0.0, 6.0) << c.what << ": " << measured;
        if (c.heldKeys)
        {
            EXPECT_NEAR (tune.readout (5) * 4096.0f, 129.0f, 0.01f) << c.what;
        }
    }
}

TEST (TuneCorrectionControl, VibratoIsKeptFlattenedOrMade)
{
    const double rate = 44100.0;
    const auto sung = vibratoTone (60.0, 0.4, rate, (size_t) rate * 2);
    const double inputSpread = pitchSpread (sung, rate, (size_t) rate / 2);
    ASSERT_GT (inputSpread, 0.5);
    const auto spreadWith = [&] (std::initializer_list<std::pair<int, float>> changes, const std::vector<float>& in)
    {
        Tune tune;
        tune.prepare (rate);
        return pitchSpread (runTune (tune, in, tuneParams (changes), 256).left, rate, (size_t) rate / 2);
    };
    // a slow retune with vibrato kept leaves most of it; "Keep vibrato" off flattens it
    EXPECT_GT (spreadWith ({ { retuneParam, 1.0f } }, sung), 0.5 * inputSpread);
    EXPECT_LT (spreadWith ({ { retuneParam, 1.0f }, { keepVibratoParam, 0.0f } }, sung), 0.35 * inputSpread);
    // a synthetic square vibrato of one semitone on a steady note swings about two semitones
    const auto steady = sungTone (60.0, rate, (size_t) rate * 2);
    EXPECT_LT (spreadWith ({}, steady), 0.1);
    const double made = spreadWith ({ { vibratoShapeParam, 2.0f / 3.0f }, { vibratoDepthParam, 1.0f }, { onsetDelayParam, 0.0f }, { onsetRateParam, 0.0f } }, steady);
    EXPECT_NEAR (made, 2.0, 0.3);
}
} // namespace kelv

namespace kelv
{
TEST (TuneEffect, TheRackBuildsItForItsKindWithItsLatency)
{
    const auto slot = initEffectSlot (EffectKind::kelvTune);
    const auto fx = makeSlotEffect (slot, 48000.0, RackState::Factories {});
    ASSERT_NE (dynamic_cast<kelvtune::Tune*> (fx.get()), nullptr);
    EXPECT_EQ (fx->latencySamples(), 1204);
}
} // namespace kelv
