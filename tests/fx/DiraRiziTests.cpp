// DiraRizi's tank reverb, its envelope and pitch sections, the Space engine and the effect around
// them, measured on rendered signals.

#include "ClassicFxChecks.h"

#include "fx/dirarizi/DiraRiziEngine.h"
#include "fx/dirarizi/DiraRiziParams.h"
#include "fx/dirarizi/SpaceReverb.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
const EffectMaker makeDiraRizi = [] { return createNativeEffect (EffectKind::diraRizi); };

/** The slot value of a DiraRizi value index at an integer of its grid. */
float gridValue (int index, std::int32_t integer)
{
    auto p = defaultDiraRiziParams();
    p.values[(size_t) index] = integer;
    return p.toNormalized()[(size_t) index];
}

/** A slot whose wet path is a plain tank: no diffusion, modulation, feedback or mixing matrix,
    dry almost silent, width 1 and the input filters wide open. */
EffectSlot plainTank (std::initializer_list<std::pair<int, float>> more = {})
{
    auto slot = slotWith (EffectKind::diraRizi, { { 8, 0.0f }, { 11, 0.0f }, { 12, 0.0f }, { 15, 0.0f }, { 32, 0.0f }, { 37, 0.5f },
                                                  { 1, 1.0f }, { 2, 0.0f }, { 5, 0.0f } });
    for (auto [i, v] : more)
        slot.params[(size_t) i] = v;
    return slot;
}

/** Level in dB of the signal over a window. */
double windowDb (const std::vector<float>& v, double rate, double fromSeconds, double lengthSeconds)
{
    return db (rms (v, (size_t) (fromSeconds * rate), (size_t) ((fromSeconds + lengthSeconds) * rate)));
}

Stereo burstThenSilence (double rate, double burstSeconds, double totalSeconds, unsigned seed = 3)
{
    auto s = noise ((size_t) (rate * totalSeconds), seed, 0.1f);
    for (size_t i = (size_t) (rate * burstSeconds); i < s.size(); ++i)
        s.left[i] = s.right[i] = 0.0f;
    return s;
}
} // namespace

TEST (DiraRiziEngine, SizeChoosesPrimeLinesAndOutputGain)
{
    dirarizi::DiraRiziEngine engine;
    engine.prepare (44100.0f);
    struct Case
    {
        float metres, shortest, longest, gain;
    };
    for (const auto c : { Case { 1.0f, 577.0f, 1597.0f, 1.0f }, Case { 20.0f, 739.0f, 4637.0f, 1.4987f }, Case { 100.0f, 1511.0f, 19421.0f, 3.598f } })
    {
        engine.setParameter (9, c.metres);
        EXPECT_NEAR (engine.lineLength (0), c.shortest, 0.01f) << c.metres;
        EXPECT_NEAR (engine.lineLength (15), c.longest, 0.01f) << c.metres;
        EXPECT_NEAR (engine.outputLevel(), c.gain, 0.002) << c.metres;
        for (int i = 1; i < 16; ++i)
            EXPECT_GT (engine.lineLength (i), engine.lineLength (0));
    }
    engine.prepare (96000.0f);
    engine.setParameter (9, 20.0f);
    EXPECT_NEAR (engine.lineLength (0), 739.0f * 96000.0f / 44100.0f, 0.01f);
}

TEST (DiraRiziEngine, CharacterRotatesTheFeedbackMatrix)
{
    dirarizi::DiraRiziEngine engine;
    engine.prepare (48000.0f);
    for (float character : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        engine.setParameter (8, character);
        float worst = 0.0f;
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
            {
                float dot = 0.0f;
                for (int k = 0; k < 16; ++k)
                    dot += engine.matrixAt (i, k) * engine.matrixAt (j, k);
                worst = std::max (worst, std::abs (dot - (i == j ? 1.0f : 0.0f)));
            }
        EXPECT_LT (worst, 1e-5f) << "orthogonal at character " << character;
    }
    engine.setParameter (8, 0.0f);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            EXPECT_NEAR (engine.matrixAt (i, j), i == j ? 1.0f : 0.0f, 1e-6f);
    engine.setParameter (8, 0.5f);
    EXPECT_NEAR (std::abs (engine.matrixAt (3, 12)), 0.25f, 1e-6f) << "every line feeds every line equally";
}

TEST (DiraRiziEngine, PreDelayAndSyncedDelaysAreClamped)
{
    dirarizi::DiraRiziEngine engine;
    engine.prepare (44100.0f);
    engine.setTempo (60.0f);
    engine.setParameter (6, 16.0f);
    EXPECT_EQ (engine.preDelay(), 172000.0f) << "4 s is beyond the ring";
    engine.setParameter (5, 0.0f);
    EXPECT_EQ (engine.preDelay(), 1.0f);
    engine.setParameter (5, 100.0f);
    EXPECT_FLOAT_EQ (engine.preDelay(), 4410.0f);

    engine.setTempo (120.0f);
    engine.setParameter (18, 4.0f);
    EXPECT_FLOAT_EQ (engine.pitchUnit (0).delayTarget(), 22051.0f) << "half a second and one sample";
    engine.setParameter (17, 100000.0f);
    EXPECT_FLOAT_EQ (engine.pitchUnit (0).delayTarget(), (float) ((int) (44100.0f * 4.01f) - 1));
    engine.setParameter (42, 24.0f);
    EXPECT_EQ (engine.pitchUnit (2).grainLengthNow(), 6615 - 75);
    EXPECT_FLOAT_EQ (engine.pitchUnit (2).ratioNow(), 4.0f);
    engine.setParameter (41, -24.0f);
    EXPECT_EQ (engine.pitchUnit (1).grainLengthNow(), 6615 + 75);
}

TEST (DiraRizi, EchoesArriveAfterTheLineLengthPlusOneSample)
{
    // Character 0 keeps the lines apart: the first echo on the left is line 0 (even), the first on
    // the right line 1 (odd); each arrives its length plus one sample after the one-sample pre-delay.
    dirarizi::DiraRiziEngine lengths;
    for (double rate : classicRates)
    {
        lengths.prepare ((float) rate);
        lengths.setParameter (9, 20.0f);
        auto s = impulse ((size_t) (rate * 0.2), 1.0f, 0.0f);
        auto fx = makeDiraRizi();
        fx->prepare (rate);
        render (*fx, s, plainTank().params.data());
        const double left = 2.0 + lengths.lineLength (0), right = 2.0 + lengths.lineLength (1);
        EXPECT_NEAR ((double) onset (s.left, 10, 0.02f), left, 1.0) << rate;
        EXPECT_NEAR ((double) onset (s.right, 10, 0.02f), right, 1.0) << rate;
        if (rate == 44100.0)
        {
            EXPECT_EQ (onset (s.left, 10, 0.02f), (size_t) 741);
            EXPECT_NEAR (s.left[0], 0.001f, 1e-4f) << "dry at -60 dB, no latency";
        }
    }
}

TEST (DiraRizi, TailFallsSixtyDecibelsInTheDecayTime)
{
    for (double rate : classicRates)
        for (std::int32_t decayInteger : { 6787, 9222 }) // about 1.5 and 3 s
        {
            const float seconds = diraRiziParamValue (4, decayInteger);
            auto slot = plainTank ({ { 4, gridValue (4, decayInteger) }, { 7, 1.0f }, { 8, 0.5f }, { 12, 1.0f } });
            auto s = burstThenSilence (rate, 0.1, 0.1 + seconds * 0.9);
            auto fx = makeDiraRizi();
            fx->prepare (rate);
            render (*fx, s, slot.params.data());
            const double t1 = 0.1 + seconds * 0.2, t2 = 0.1 + seconds * 0.7;
            const double drop = windowDb (s.left, rate, t1, 0.05) - windowDb (s.left, rate, t2, 0.05);
            EXPECT_NEAR (drop / (t2 - t1) * seconds, 60.0, 9.0) << "rate " << rate << " decay " << seconds;
        }
}

TEST (DiraRizi, FreezeHoldsTheTailAndIgnoresNewInput)
{
    for (double rate : classicRates)
    {
        auto slot = plainTank ({ { 8, 0.5f }, { 12, 1.0f }, { 7, 1.0f } });
        auto fx = makeDiraRizi();
        fx->prepare (rate);
        auto burst = burstThenSilence (rate, 0.1, 0.3);
        render (*fx, burst, slot.params.data());
        slot.params[13] = 0.5f; // freeze
        auto held = noise ((size_t) (rate * 2.0), 9, 0.2f);
        render (*fx, held, slot.params.data());
        const double early = windowDb (held.left, rate, 0.2, 0.2), late = windowDb (held.left, rate, 1.7, 0.2);
        // Fractional line lengths at 48 and 96 kHz lose a little treble on every pass.
        EXPECT_NEAR (late, early, rate == 44100.0 ? 0.5 : 2.0) << rate;
        EXPECT_GT (early, -40.0) << rate;

        // The same input without the frozen tail leaves nothing in the wet path.
        auto fresh = makeDiraRizi();
        fresh->prepare (rate);
        auto silence = Stereo ((size_t) (rate * 0.3));
        render (*fresh, silence, slot.params.data());
        auto ignored = noise ((size_t) (rate * 0.5), 9, 0.2f);
        render (*fresh, ignored, slot.params.data());
        EXPECT_LT (windowDb (ignored.left, rate, 0.3, 0.2), db (0.2 / std::sqrt (3.0) * 0.001) + 3.0) << "only the dry trace";
    }
}

TEST (DiraRizi, ReverbOffLeavesTheFilteredInputPath)
{
    // Reverb off: the gained input runs through the input filters, the limiter, the peak filter and
    // the width stage.
    const double rate = 48000.0;
    auto open = plainTank ({ { 3, 0.0f }, { 38, 0.0f } });
    auto fx = makeDiraRizi();
    fx->prepare (rate);
    EXPECT_NEAR (gainAt (*fx, open.params.data(), 1000.0, rate), 0.05, 0.3);

    auto lowPassed = open;
    lowPassed.params[1] = gridValue (1, 2000); // about 1.6 kHz
    const double cut = diraRiziParamValue (1, 2000);
    auto a = makeDiraRizi(), b = makeDiraRizi();
    a->prepare (rate);
    b->prepare (rate);
    const double pass = gainAt (*a, lowPassed.params.data(), 100.0, rate), stop = gainAt (*b, lowPassed.params.data(), cut * 8.0, rate);
    EXPECT_NEAR (pass, 0.05, 0.5);
    EXPECT_LT (stop, -12.0) << "one pole, three octaves above the corner";

    auto peaked = open;
    peaked.params[34] = gridValue (34, 40 + (std::int32_t) std::lround (9960.0 * 0.0919)); // r^2 * 9960 + 40 about 1 kHz
    peaked.params[35] = 1.0f;                                                                // +18 dB
    const double centre = diraRiziParamValue (34, 40 + (std::int32_t) std::lround (9960.0 * 0.0919));
    auto c = makeDiraRizi();
    c->prepare (rate);
    EXPECT_NEAR (gainAt (*c, peaked.params.data(), centre, rate), 18.0, 0.6);
}

TEST (DiraRizi, LimiterPullsPeaksTowardAQuarter)
{
    const double rate = 44100.0;
    for (bool on : { false, true })
    {
        auto slot = plainTank ({ { 3, 0.0f }, { 38, on ? 1.0f : 0.0f } });
        auto fx = makeDiraRizi();
        fx->prepare (rate);
        auto s = sine (300.0, rate, (size_t) rate, 0.8f);
        render (*fx, s, slot.params.data());
        const double p = peak (s.left, s.size() / 2);
        if (on)
        {
            EXPECT_LT (p, 0.5) << "the follower pulls a 0.8 peak down toward a quarter";
            EXPECT_GT (p, 0.25);
        }
        else
            EXPECT_NEAR (p, 0.8 * 1.0046 + 0.0008, 0.01) << "gain stays 1";
    }
}

TEST (DiraRizi, EnvelopeRaisesTheWetLevel)
{
    const double rate = 48000.0;
    auto quiet = plainTank ({ { 28, 0.0f } }), driven = plainTank ({ { 28, 0.5f }, { 23, 1.0f }, { 27, 0.5f } });
    double level[2] {};
    int k = 0;
    for (const auto* slot : { &quiet, &driven })
    {
        auto fx = makeDiraRizi();
        fx->prepare (rate);
        auto s = noise ((size_t) rate, 4, 0.3f);
        render (*fx, s, slot->params.data());
        level[k++] = windowDb (s.left, rate, 0.5, 0.5);
    }
    EXPECT_GT (level[1] - level[0], 10.0) << "the follower lifts the wet level up to its 5.6 ceiling";

    dirarizi::DiraRiziEngine engine;
    engine.prepare ((float) rate);
    for (int i = 0; i < 49; ++i)
        engine.setParameter (i, diraRiziParamValue (i, defaultDiraRiziParams().values[(size_t) i]));
    engine.setParameter (28, 3.0f);
    engine.setParameter (24, -60.0f);
    engine.jumpToTargets();
    std::vector<float> in (512), out (512);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = ((i / 2) & 1) ? -1.0f : 1.0f; // full scale at the Nyquist rate, both channels
    for (auto [scale, bound] : { std::pair { 1.0f, 20.0f }, std::pair { -1.0f, 0.25f } })
    {
        engine.setParameter (23, scale);
        for (int block = 0; block < 40; ++block)
        {
            engine.process (256, in.data(), in.data(), out.data());
            EXPECT_GE (engine.effectiveDecay(), 0.25f);
            EXPECT_LE (engine.effectiveDecay(), 20.0f);
        }
        EXPECT_EQ (engine.effectiveDecay(), bound) << "60 dB over the threshold moves the decay by 60 s times the scale";
    }
}

TEST (DiraRizi, FeedForwardVoicesShiftThePitch)
{
    for (double rate : classicRates)
        for (auto [semitones, expected] : { std::pair { 12, 880.0 }, std::pair { -12, 220.0 }, std::pair { 7, 440.0 * 1.4983 } })
        {
            auto slot = plainTank ({ { 3, 0.0f }, { 15, 1.0f }, { 39, 1.0f }, { 40, 0.0f }, { 41, gridValue (41, semitones) },
                                     { 43, 1.0f }, { 44, 0.0f }, { 45, 0.0f }, { 38, 0.0f } });
            auto fx = makeDiraRizi();
            fx->prepare (rate);
            auto s = sine (440.0, rate, (size_t) (rate * 1.5), 0.3f);
            render (*fx, s, slot.params.data());
            const size_t from = (size_t) (rate * 0.5), to = s.size();
            const double shifted = shortTimeLevel (s.left, expected, rate, from, to, (size_t) (rate * 0.05));
            const double original = shortTimeLevel (s.left, 440.0, rate, from, to, (size_t) (rate * 0.05));
            EXPECT_GT (db (shifted / original), 12.0) << "rate " << rate << " semitones " << semitones;
        }
}

TEST (DiraRizi, PitchedFeedbackAddsTheShiftedTone)
{
    const double rate = 44100.0;
    double level[2] {};
    for (int withGain = 0; withGain < 2; ++withGain)
    {
        auto slot = plainTank ({ { 3, 0.0f }, { 15, 1.0f }, { 39, 0.0f }, { 16, gridValue (16, 120) }, { 19, withGain ? 1.0f : 0.0f },
                                 { 20, 1.0f }, { 22, 0.0f }, { 17, 0.0f }, { 38, 0.0f } });
        auto fx = makeDiraRizi();
        fx->prepare (rate);
        auto s = sine (500.0, rate, (size_t) rate, 0.3f);
        render (*fx, s, slot.params.data());
        level[withGain] = shortTimeLevel (s.left, 1000.0, rate, (size_t) (rate * 0.5), s.size(), 2205);
    }
    EXPECT_LT (level[0], 1e-4);
    EXPECT_GT (level[1], 0.01) << "an octave up comes back through the loop";
}

TEST (DiraRizi, SameOutputForAnyBlockSplit)
{
    const auto input = noise (6000, 2, 0.4f);
    expectSameForAnySplit (makeDiraRizi, initEffectSlot (EffectKind::diraRizi), input);
    expectSameForAnySplit (makeDiraRizi, slotWith (EffectKind::diraRizi, { { 39, 1.0f }, { 44, 0.8f }, { 13, 1.0f } }), input);
    expectSameForAnySplit (makeDiraRizi, slotWith (EffectKind::diraRizi, { { 28, 1.0f }, { 23, 0.9f }, { 19, 1.0f } }), input);
    expectSameForAnySplit (makeDiraRizi, slotWith (EffectKind::diraRizi, { { 53, 1.0f }, { 54, 0.5f } }), input);
    expectSameForAnySplit (makeDiraRizi, slotWith (EffectKind::diraRizi, { { 53, 1.0f }, { 54, 1.0f }, { 62, 0.5f } }), input);
}

TEST (DiraRizi, TempoZeroCountsAsOneTwenty)
{
    auto slot = plainTank ({ { 49, 1.0f }, { 6, gridValue (6, 300) } });
    auto a = impulse (44100), b = impulse (44100);
    auto fa = makeDiraRizi(), fb = makeDiraRizi();
    fa->prepare (44100.0);
    fb->prepare (44100.0);
    render (*fa, a, slot.params.data(), 0.0);
    render (*fb, b, slot.params.data(), 120.0);
    EXPECT_EQ (a.left, b.left);
    // Synced pre-delay: 300 steps of 768 are 6.24 sixteenths, 0.78 s at 120 BPM; the echo of line 0
    // arrives 740 samples later.
    const double sixteenths = diraRiziParamValue (6, 300);
    EXPECT_NEAR ((double) onset (a.left, 10, 0.02f), sixteenths * 44100.0 * 15.0 / 120.0 + 740.0, 2.0);

    // With the sync flag on, a change of the free pre-delay alone leaves the synced one in force.
    auto c = impulse (44100);
    auto fc = makeDiraRizi();
    fc->prepare (44100.0);
    fc->process (c.left.data(), c.right.data(), 256, slot.params.data(), 120.0);
    auto changed = slot;
    changed.params[5] = 1.0f; // 500 ms
    for (size_t start = 256; start < c.size(); start += 256)
        fc->process (c.left.data() + start, c.right.data() + start, (int) std::min<size_t> (256, c.size() - start), changed.params.data(),
                     120.0);
    EXPECT_EQ (c.left, b.left);
}

TEST (DiraRizi, EngineChoiceAndSpaceMix)
{
    const double rate = 48000.0;
    auto input = noise (4096, 6, 0.5f);
    auto spaceDry = slotWith (EffectKind::diraRizi, { { 53, 0.5f }, { 63, 0.0f } });
    auto out = renderFresh (makeDiraRizi, spaceDry, input, rate, 512);
    EXPECT_EQ (out.left, input.left) << "Space at mix 0 returns the input exactly";
    EXPECT_EQ (out.right, input.right);

    spaceDry.params[53] = 0.49999f;
    out = renderFresh (makeDiraRizi, spaceDry, input, rate, 512);
    EXPECT_NE (out.left, input.left) << "below one half the DiraRizi engine runs";

    auto wetOnly = slotWith (EffectKind::diraRizi, { { 53, 1.0f }, { 63, 1.0f } });
    auto pulse = renderFresh (makeDiraRizi, wetOnly, impulse (4800), rate, 4800);
    EXPECT_EQ (pulse.left[0], 0.0f) << "mix 1 carries no dry signal";
    EXPECT_GT (peak (pulse.left), 0.001);
}

TEST (DiraRizi, ValuesThatAreNotNumbersStayHarmless)
{
    for (float engine : { 0.0f, 1.0f })
    {
        auto slot = initEffectSlot (EffectKind::diraRizi);
        for (size_t i = 0; i < 68; ++i)
            if (i != 53)
                slot.params[i] = std::nanf ("");
        slot.params[53] = engine;
        const auto out = renderFresh (makeDiraRizi, slot, noise (4800, 3, 0.5f), 48000.0, 256);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    }
}

TEST (SpaceReverb, DecayFollowsTheSpaceValue)
{
    for (double rate : classicRates)
    {
        double slope[2] {};
        const double seconds[2] = { 1.0, 2.5 };
        for (int k = 0; k < 2; ++k)
        {
            dirarizi::SpaceReverb space;
            space.prepare (rate);
            dirarizi::SpaceSettings settings;
            settings.decay = seconds[k];
            settings.mix = 1.0;
            settings.brightness = 0.0;
            space.update (settings);
            EXPECT_NEAR (space.reverbTime(), seconds[k] * 1.07, 1e-9);
            auto s = burstThenSilence (rate, 0.05, 2.0);
            space.process (s.left.data(), s.right.data(), (int) s.size());
            slope[k] = (windowDb (s.left, rate, 0.3, 0.1) - windowDb (s.left, rate, 0.9, 0.1)) / 0.6;
        }
        EXPECT_NEAR (slope[0], 60.0 / 1.07, 15.0) << rate;
        EXPECT_NEAR (slope[0] / slope[1], 2.5, 0.6) << rate;
    }
}

TEST (SpaceReverb, RecomputesOnlyOnChangeAndClampsTimes)
{
    dirarizi::SpaceReverb space;
    space.prepare (44100.0);
    dirarizi::SpaceSettings s;
    space.update (s);
    space.update (s);
    EXPECT_EQ (space.recomputations(), 1);
    s.mix = 0.5;
    space.update (s);
    space.update (s);
    EXPECT_EQ (space.recomputations(), 2);
    s.distance = std::nan ("");
    space.update (s);
    space.update (s);
    EXPECT_EQ (space.recomputations(), 4) << "a NaN never compares equal";

    // Reverb times clamp to 0.7 s for the plate and 0.1 s otherwise; the pre-delay to half a second.
    struct Case
    {
        std::int32_t style;
        double decay, decayRate, preDelayMs, distance, time, preDelaySamples;
    };
    const Case cases[] = {
        { 2, 0.3, 0.25, 0.0, 0.5, 0.7, 0.1 * 44.1 },
        { 0, 0.3, 0.25, 0.0, 0.5, 0.1, 5.05 * 44.1 },
        { 1, 10.0, 4.0, 500.0, 0.0, 38.0, 22050.0 },
        { 2, 10.0, 4.0, 0.0, 1.0, 44.8, 0.1 * 0.15 * 44.1 },
    };
    for (const auto& c : cases)
    {
        dirarizi::SpaceSettings settings;
        settings.style = c.style;
        settings.decay = c.decay;
        settings.decayRate = c.decayRate;
        settings.preDelayMs = c.preDelayMs;
        settings.distance = c.distance;
        space.update (settings);
        EXPECT_NEAR (space.reverbTime(), c.time, 1e-9) << c.style;
        EXPECT_NEAR (space.preDelaySamplesNow(), c.preDelaySamples, 1e-6) << c.style;
    }
}

TEST (DiraRizi, ImportMakesADiraRiziSlot)
{
    std::vector<std::uint8_t> state (169, 0);
    const std::uint32_t version = 8;
    std::memcpy (state.data(), &version, 4);
    const auto slot = nativeSlotFromDrState ("DiraRizi", state, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::diraRizi);
    const auto refused = nativeSlotFromDrState ("DiraRizi", std::vector<std::uint8_t> (20, 0), 120.0);
    ASSERT_TRUE (refused.has_value());
    EXPECT_EQ (refused->kind, (std::uint8_t) EffectKind::reverb) << "an unreadable state keeps the basic approximation";
}
