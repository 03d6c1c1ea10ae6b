// The physical drum measured on real renders: pitch of the membrane, level against the mallet
// and velocity, the hold envelope and the silence after it, block splits, slides, parameters
// that apply to the next hit, allocation, settings from another thread, and its state reader.
#include "instruments/InstrumentFactory.h"
#include "instruments/RenderState.h"
#include "instruments/rididod/RididodInstrument.h"
#include "instruments/rididod/RididodState.h"
#include "model/ChannelDef.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"
#include "tests/instruments/rididod/RididodFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

constexpr double rididodToneHz = 38000.0 / 196.0;
constexpr double rididodHoldSeconds = 0.125 * 3.0 + 0.001;

ChannelDef rididodChannel (const std::vector<float>& params, float pitchSemitones = 0.0f)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::rididod;
    c.modelParams = params;
    c.samplerSettings.pitch = pitchSemitones;
    return c;
}

std::unique_ptr<RididodInstrument> makeRididod (const std::vector<float>& params, double rate = 48000.0, float pitchSemitones = 0.0f)
{
    auto inst = std::make_unique<RididodInstrument>();
    inst->prepare (rate);
    inst->configure (rididodChannel (params, pitchSemitones), 120.0);
    return inst;
}

double rididodDb (double ratio) { return 20.0 * std::log10 (ratio); }

std::vector<std::uint8_t> rididodDrState (const std::vector<float>& params)
{
    std::vector<std::uint8_t> s (292, 0);
    const std::uint32_t tags[2] = { 0x44525353u, 0x444D5033u };
    std::memcpy (s.data(), &tags[0], 4);
    std::memcpy (s.data() + 8, &tags[1], 4);
    std::memcpy (s.data() + 12, "Tom", 3);
    std::memcpy (s.data() + 140, params.data(), 38 * 4);
    return s;
}
} // namespace

TEST (Rididod, FactoryMakesTheDrumForItsKind)
{
    auto inst = createInstrument (InstrumentKind::rididod, nullptr);
    ASSERT_NE (dynamic_cast<RididodInstrument*> (inst.get()), nullptr);
    EXPECT_TRUE (inst->isSilent());
}

TEST (Rididod, MembraneLineGivesItsPitchAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float pitch : { 0.5f, 1.0f, 0.0f })
        {
            auto params = rididodToneDrum();
            params[29] = pitch;
            auto inst = makeRididod (params, rate);
            inst->noteOn (60, 1.0f);
            const auto out = renderBlocks (*inst, (int) (0.25 * rate));
            const double expected = rididodToneHz * std::exp2 (2.0 * pitch - 1.0);
            EXPECT_NEAR (zeroCrossingHz (out.left, rate, (size_t) (0.02 * rate)), expected, expected * 0.003) << rate << " " << pitch;
        }
}

TEST (Rididod, KeysDoNotTransposeButChannelPitchDoesUpToAnOctave)
{
    const double rate = 48000.0;
    const auto hz = [&] (int key, float channelSemitones) {
        auto inst = makeRididod (rididodToneDrum(), rate, channelSemitones);
        inst->noteOn (key, 1.0f);
        const auto out = renderBlocks (*inst, 12000);
        return zeroCrossingHz (out.left, rate, 1000);
    };
    EXPECT_NEAR (hz (36, 0.0f), rididodToneHz, 0.5);
    EXPECT_NEAR (hz (84, 0.0f), rididodToneHz, 0.5);
    EXPECT_NEAR (hz (60, 7.0f), rididodToneHz * std::exp2 (7.0 / 12.0), 1.0);
    EXPECT_NEAR (hz (60, 24.0f), rididodToneHz * 2.0, 1.5);
    EXPECT_NEAR (hz (60, -24.0f), rididodToneHz * 0.5, 0.5);
}

TEST (Rididod, LevelFollowsMalletAmpAndVelocityTargets)
{
    // Mallet amp 0.25 (-60 dB) at velocity 0; velocity slot 2 aims it at 0.5 (-40 dB).
    auto params = rididodToneDrum();
    params[2] = 0.25f;
    params[31] = 1.0f; // slot 2 targets Mallet amp
    params[35] = 0.5f;
    params[30] = 27.0f; // slot 1 targets Hold with the same value: no change
    params[34] = 0.5f;
    const auto peakAt = [&] (float velocity) {
        auto inst = makeRididod (params);
        inst->noteOn (60, velocity);
        return peak (renderBlocks (*inst, 9600).left);
    };
    const double silentVelocity = peakAt (0.0f);
    EXPECT_NEAR (rididodDb (peakAt (1.0f) / silentVelocity), 20.0, 0.05);
    EXPECT_NEAR (rididodDb (peakAt (0.25f) / silentVelocity), 10.0, 0.05); // sqrt(0.25) of the way
    // Velocity 0 plays the parameters themselves: the same level as the plain drum at 0.25.
    auto plain = rididodToneDrum();
    plain[2] = 0.25f;
    auto inst = makeRididod (plain);
    inst->noteOn (60, 0.7f);
    EXPECT_NEAR (rididodDb (peak (renderBlocks (*inst, 9600).left) / silentVelocity), 0.0, 0.05);
}

TEST (Rididod, HoldsThenFadesAndFallsSilentWhateverTheNoteOff)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        auto inst = makeRididod (rididodToneDrum(), rate);
        inst->noteOn (60, 1.0f);
        inst->noteOff (60); // a hit always rings out
        const auto out = renderBlocks (*inst, (int) (0.9 * rate), 500);
        const auto window = [&] (double from) { return peak (out.left, (size_t) (from * rate), (size_t) ((from + 0.011) * rate)); };
        const double held = window (0.1);
        EXPECT_NEAR (rididodDb (window (0.3) / held), 0.0, 0.2);
        // After the hold the envelope loses 0.1 % an internal sample: -33 dB 0.1 s on.
        const double expectedDb = rididodDb (std::pow (0.999, 0.1 * 38000.0));
        EXPECT_NEAR (rididodDb (window (rididodHoldSeconds + 0.1) / held), expectedDb, 1.5);
        const size_t quietFrom = silentFrom (out.left, 1.0e-7f);
        EXPECT_GT (quietFrom, (size_t) ((rididodHoldSeconds + 0.2) * rate));
        EXPECT_LT (quietFrom, (size_t) ((rididodHoldSeconds + 0.34) * rate));
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (Rididod, SameOutputForAnyBlockSplit)
{
    auto params = rididodToneDrum();
    params[4] = 0.6f;  // noise in the mallet
    params[13] = 0.3f; // low cut
    params[14] = 0.4f;
    params[17] = 0.6f; // the self-oscillating filter
    params[15] = 0.5f;
    params[16] = 0.4f;
    params[19] = 0.8f; // swept mid peak, retriggered
    params[21] = 0.7f;
    params[1] = 1.0f;
    params[25] = 0.8f; // high shelf
    params[27] = 0.5f; // lo-fi
    params[12] = 0.3f; // a wide membrane
    for (double rate : { 44100.0, 48000.0 })
    {
        std::vector<std::vector<float>> outs;
        for (int block : { 64, 256, 1000 })
        {
            auto inst = makeRididod (params, rate);
            inst->noteOn (60, 0.9f);
            outs.push_back (renderBlocks (*inst, (int) (0.4 * rate), block).left);
        }
        EXPECT_GT (peak (outs[0]), 1.0e-3);
        EXPECT_EQ (outs[0], outs[1]);
        EXPECT_EQ (outs[0], outs[2]);
    }
}

TEST (Rididod, LeftAndRightCarryTheSameSignalScaledByTheirGains)
{
    auto inst = makeRididod (rididodToneDrum());
    inst->noteOn (60, 1.0f);
    const auto out = renderWithGains (*inst, 4800, 1.0f, 0.5f);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_FLOAT_EQ (out.right[i], out.left[i] * 0.5f);
}

TEST (Rididod, SlideToAndGlideHandOverMoveThePitch)
{
    const double rate = 48000.0;
    {
        auto inst = makeRididod (rididodToneDrum(), rate);
        inst->noteOn (60, 1.0f);
        auto first = renderBlocks (*inst, 4800);
        inst->slideTo (72, 0.0f, 2400.0f);
        auto rest = renderBlocks (*inst, 9600);
        EXPECT_NEAR (zeroCrossingHz (rest.left, rate, 3600), rididodToneHz * 2.0, 1.0);
        EXPECT_NEAR (zeroCrossingHz (first.left, rate, 1000), rididodToneHz, 0.5);
    }
    {
        // The rack's portamento: the note starts an octave up (its pitch includes the offset)
        // and glides down to its own pitch.
        auto inst = makeRididod (rididodToneDrum(), rate);
        auto& context = threadRenderContext();
        context.glideCents = 1200.0f;
        context.glideSamples = 9600.0f;
        context.glideTaken = 0;
        inst->setNextNote (0.0f, 1200.0f, true);
        inst->noteOn (60, 1.0f);
        EXPECT_EQ (context.glideTaken, 1);
        context = {};
        const auto out = renderBlocks (*inst, 24000, 100);
        EXPECT_NEAR (zeroCrossingHz (out.left, rate, 300, 1500), rididodToneHz * 2.0, rididodToneHz * 0.15);
        EXPECT_NEAR (zeroCrossingHz (out.left, rate, 12000), rididodToneHz, 0.5);
    }
}

TEST (Rididod, ChangedParametersApplyToTheNextHit)
{
    const double rate = 48000.0;
    auto steady = makeRididod (rididodToneDrum(), rate);
    auto changed = makeRididod (rididodToneDrum(), rate);
    steady->noteOn (60, 1.0f);
    changed->noteOn (60, 1.0f);
    auto a = renderBlocks (*steady, 2400).left;
    auto b = renderBlocks (*changed, 2400).left;
    auto octave = rididodToneDrum();
    octave[29] = 1.0f;
    changed->configure (rididodChannel (octave), 120.0);
    changed->setParameter (2, 1.0f);
    const auto a2 = renderBlocks (*steady, 4800).left;
    const auto b2 = renderBlocks (*changed, 4800).left;
    EXPECT_EQ (a2, b2);
    // The next hit takes both: an octave up, louder.
    changed->noteOn (60, 1.0f);
    const auto next = renderBlocks (*changed, 9600).left;
    EXPECT_NEAR (zeroCrossingHz (next, rate, 1000), rididodToneHz * 2.0, 1.0);
    EXPECT_GT (peak (next), 10.0 * peak (a2));
}

TEST (Rididod, SetParameterClampsAndRoundsItsIndexes)
{
    RididodInstrument inst;
    inst.configure (rididodChannel (rididodToneDrum()), 120.0);
    struct Case
    {
        int index;
        float value, stored;
    };
    for (const auto& c : { Case { 0, 0.6f, 1.0f }, Case { 0, 0.4f, 0.0f }, Case { 31, 0.5f, 14.0f }, Case { 32, 1.0f / 56.0f, 1.0f },
                           Case { 5, 1.7f, 1.0f }, Case { 7, -3.0f, 0.0f }, Case { 12, 0.3f, 0.3f } })
    {
        inst.setParameter (c.index, c.value);
        EXPECT_FLOAT_EQ (inst.appliedParams()[(size_t) c.index], c.stored) << c.index;
    }
    const auto before = inst.appliedParams();
    inst.setParameter (38, 0.5f);
    inst.setParameter (-1, 0.5f);
    inst.setParameter (3, std::nanf (""));
    EXPECT_EQ (inst.appliedParams(), before);
}

TEST (Rididod, MembraneSizeAndShapeChooseTheWeightedLines)
{
    struct Case
    {
        float size, shape;
        int firstLine, lastLine, firstGroup, groups;
    };
    for (const auto& c : { Case { 1.0f, 0.0f, 0, 1, 0, 1 }, Case { 0.0f, 0.0f, 511, 511, 127, 1 }, Case { 0.5f, 0.1f, 256, 268, 64, 4 }, Case { 0.5f, 0.09f, 256, 267, 64, 3 } })
    {
        auto params = rididodToneDrum();
        params[8] = 0.0f; // one phase for every line
        params[9] = 0.25f;
        params[11] = c.size;
        params[12] = c.shape;
        auto inst = makeRididod (params);
        inst->noteOn (60, 0.0f);
        const auto& w = inst->lineWeights();
        for (int r = 0; r < 512; ++r)
            EXPECT_EQ (w[(size_t) r] != 0.0, r >= c.firstLine && r <= c.lastLine) << c.size << " line " << r;
        EXPECT_EQ (inst->activeFirstGroup(), c.firstGroup);
        EXPECT_EQ (inst->activeGroupCount(), c.groups);
    }
}

TEST (Rididod, MalletNoiseRepeatsOnlyWithRetrig)
{
    // At 38 kHz the resampler passes internal samples straight through, so two hits line up.
    for (const bool retrig : { true, false })
    {
        auto params = rididodToneDrum();
        params[0] = retrig ? 1.0f : 0.0f;
        params[4] = 1.0f;  // all noise
        params[5] = 0.25f; // seed 2^30
        params[6] = 0.0f;  // no loop feedback: the membrane forgets the last hit
        params[2] = 1.0f;
        auto inst = makeRididod (params, 38000.0);
        inst->noteOn (60, 0.0f);
        EXPECT_EQ (inst->noiseSeedOfHit(), 0x40000000u);
        const auto first = renderBlocks (*inst, 3800).left;
        inst->noteOn (60, 0.0f);
        const auto second = renderBlocks (*inst, 3800).left;
        double diff = 0.0;
        for (size_t i = 0; i < first.size(); ++i)
            diff = std::max (diff, (double) std::abs (first[i] - second[i]));
        if (retrig)
            EXPECT_LT (diff, 1.0e-4 * peak (first));
        else
            EXPECT_GT (diff, 0.1 * peak (first));
    }
}

TEST (Rididod, FiltersShapeTheSpectrum)
{
    // The membrane's odd harmonics: the low cut takes the fundamental down, the high shelf lifts
    // the top band, and neither touches the other end.
    const double rate = 48000.0;
    const auto bands = [&] (float lowFreq, float highLevel) {
        auto params = rididodToneDrum();
        params[6] = 0.7f;
        params[13] = lowFreq;
        params[14] = 0.1f;
        params[24] = 0.8f; // shelf at 2487 Hz
        params[25] = highLevel;
        auto inst = makeRididod (params, rate);
        inst->noteOn (60, 1.0f);
        const auto out = renderBlocks (*inst, 9600).left;
        double high = 0.0;
        for (double hz = rididodToneHz * 41.0; hz < 12000.0; hz += 2.0 * rididodToneHz)
            high += toneLevel (out, hz, rate, 0, out.size());
        return std::pair { toneLevel (out, rididodToneHz, rate, 0, out.size()), high };
    };
    const auto flat = bands (0.0f, 0.5f);
    const auto cut = bands (0.6f, 0.5f); // 388 Hz, an octave above the fundamental
    const auto bright = bands (0.0f, 1.0f); // gain 18 dB: A = 10^(18/20) lifts the top by A^2, 36 dB
    EXPECT_LT (rididodDb (cut.first / flat.first), -6.0);
    EXPECT_NEAR (rididodDb (cut.second / flat.second), 0.0, 3.0);
    EXPECT_NEAR (rididodDb (bright.second / flat.second), 36.0, 4.0);
    EXPECT_NEAR (rididodDb (bright.first / flat.first), 0.0, 1.0);
}

TEST (Rididod, PlaysWithoutAllocating)
{
    auto params = rididodToneDrum();
    params[17] = 0.5f;
    params[19] = 0.8f;
    params[27] = 0.3f;
    auto inst = makeRididod (params);
    EXPECT_EQ (allocationsWhilePlayingRounds (*inst, 5, 0.3f, [&] (int round) {
                   params[29] = 0.2f * (float) round;
                   inst->configure (rididodChannel (params), 120.0);
               }),
               0);
}

TEST (Rididod, SettingsFromTheMessageThreadWhileRendering)
{
    auto a = rididodToneDrum(), b = rididodToneDrum();
    b[17] = 1.0f;
    b[12] = 1.0f;
    b[27] = 0.9f;
    auto c = b;
    c.resize (10);
    c[3] = std::numeric_limits<float>::infinity();
    auto inst = makeRididod (a);
    hammerConfigure (*inst, { rididodChannel (a), rididodChannel (b), rididodChannel (c) });
}

TEST (Rididod, ExtremeModelParametersStayFinite)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (-2.0f, 3.0f);
    const float odd[] = { std::numeric_limits<float>::infinity(), -1.0e30f, 1.0e30f, std::nanf (""), 0.0f, 1.0f };
    for (int round = 0; round < 60; ++round)
    {
        std::vector<float> params ((size_t) (random() % 45));
        for (auto& p : params)
            p = random() % 5 == 0 ? odd[random() % 6] : unit (random);
        auto inst = makeRididod (params, round % 2 ? 44100.0 : 96000.0, unit (random) * 20.0f);
        inst->noteOn (60, unit (random));
        inst->slideTo (70, unit (random) * 1.0e6f, std::nanf (""));
        const auto out = renderBlocks (*inst, 6000, 333);
        for (float x : out.left)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << round;
    }
}

TEST (RididodState, ReadsTheParametersOfCompleteStatesOnly)
{
    auto params = rididodToneDrum();
    const auto state = rididodDrState (params);
    const auto read = readDrRididodParams (state);
    ASSERT_TRUE (read.has_value());
    for (size_t i = 0; i < 38; ++i)
        EXPECT_EQ ((*read)[i], params[i]);

    auto shortState = state;
    shortState.resize (291);
    auto wrongTag = state;
    wrongTag[8] ^= 1;
    auto notFinite = state;
    const float nan = std::nanf ("");
    std::memcpy (notFinite.data() + 140 + 4 * 37, &nan, 4);
    for (const auto& bad : { shortState, wrongTag, notFinite, std::vector<std::uint8_t> {} })
        EXPECT_FALSE (readDrRididodParams (bad).has_value());
}

TEST (RididodState, RandomAndTruncatedStatesNeverReadPastTheEnd)
{
    std::mt19937 random (99);
    const auto valid = rididodDrState (rididodToneDrum());
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<std::uint8_t> bytes;
        if (round % 3 == 0)
            bytes.assign (valid.begin(), valid.begin() + (long) (random() % valid.size()));
        else
        {
            bytes.resize (random() % 600);
            for (auto& b : bytes)
                b = (std::uint8_t) random();
            if (bytes.size() >= 12 && round % 3 == 1)
                std::memcpy (bytes.data(), valid.data(), 12);
        }
        const auto read = readDrRididodParams (bytes);
        if (read)
            for (float v : *read)
                ASSERT_TRUE (std::isfinite (v));
    }
}
} // namespace kelv
