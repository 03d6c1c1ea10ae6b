// The physical-string instrument measured on real renders: pitch, level, envelope timing,
// velocity response, silence after release, block splits, allocation, and its state reader.
#include "instruments/InstrumentFactory.h"
#include "instruments/RenderState.h"
#include "instruments/reroza/RerozaInstrument.h"
#include "instruments/reroza/RerozaState.h"
#include "model/ChannelDef.h"
#include "tests/support/AllocationCounting.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

/** A bowed string: steady excitation, full decay, sustain at full level, short release. */
std::vector<float> rerozaBowedPatch()
{
    std::vector<float> p ((size_t) rerozaParamCount, 0.0f);
    p[0] = 0.375f;  // master gain 0.70710678
    p[1] = 0.5f;    // tune 0
    p[4] = 1.0f;    // amp sustain
    p[6] = 0.9f;    // string 1 decay
    p[9] = 0.6f;    // string 1 damp
    p[11] = 0.9f;
    p[14] = 0.6f;
    p[17] = 0.5f;   // string mix
    p[18] = 0.5f;   // centred
    p[19] = 0.5f;
    p[24] = 0.1f;   // lo-cut
    p[28] = 0.5f;   // hi-cut sustain
    p[29] = 0.7f;   // hi-cut
    p[31] = 0.0f;
    p[32] = 0.3f;   // noise rate
    p[111] = 3.0f;  // string 2 at 1x
    p[113] = 0.5f;  // no transpose
    return p;
}

/** The bowed string undamped: damping filters add delay to the loop and flatten the pitch. */
std::vector<float> rerozaUndampedPatch()
{
    auto p = rerozaBowedPatch();
    p[9] = p[14] = 0.0f;
    return p;
}

ChannelDef rerozaChannel (std::vector<float> params)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::reroza;
    c.modelParams = std::move (params);
    return c;
}

std::unique_ptr<RerozaInstrument> makeReroza (const std::vector<float>& params, double rate = 48000.0, double tempo = 120.0)
{
    auto inst = std::make_unique<RerozaInstrument>();
    inst->prepare (rate);
    inst->configure (rerozaChannel (params), tempo);
    return inst;
}

/** The fundamental by autocorrelation over [from, to), searched between 40 and 2000 Hz. */
double rerozaPitchHz (const std::vector<float>& x, double rate, size_t from, size_t to)
{
    const int minLag = (int) (rate / 2000.0), maxLag = (int) (rate / 40.0);
    std::vector<double> corr ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
    {
        double s = 0.0, e0 = 0.0, e1 = 0.0;
        for (size_t i = from; i + (size_t) lag < to; ++i)
        {
            s += (double) x[i] * x[i + (size_t) lag];
            e0 += (double) x[i] * x[i];
            e1 += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
        }
        corr[(size_t) lag] = s / std::sqrt (e0 * e1 + 1e-30);
    }
    // The first lag whose correlation comes within 5% of the best one, refined by a parabola.
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, corr[(size_t) lag]);
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const double a = corr[(size_t) lag - 1], b = corr[(size_t) lag], c = corr[(size_t) lag + 1];
        if (b >= 0.95 * best && b >= a && b >= c)
        {
            const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
            return rate / (lag + (std::isfinite (shift) ? shift : 0.0));
        }
    }
    return 0.0;
}

std::vector<std::uint8_t> rerozaDrState (const std::vector<float>& params)
{
    std::vector<std::uint8_t> s (12 + 4 * params.size());
    const std::uint32_t magic = 0x44525353, kind = 0x527A7231;
    std::memcpy (s.data(), &magic, 4);
    std::memcpy (s.data() + 8, &kind, 4);
    std::memcpy (s.data() + 12, params.data(), 4 * params.size());
    return s;
}

TEST (RerozaState, ReadsCompleteStatesOnly)
{
    const auto params = rerozaBowedPatch();
    const auto good = rerozaDrState (params);
    const auto read = rerozaParamsFromDrState (good);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (*read, params);

    struct Case
    {
        const char* name;
        std::function<void (std::vector<std::uint8_t>&)> damage;
        bool accepted;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        { "one byte short", [] (auto& s) { s.pop_back(); }, false },
        { "empty", [] (auto& s) { s.clear(); }, false },
        { "longer", [] (auto& s) { s.resize (s.size() + 100, 7); }, true },
        { "wrong magic", [] (auto& s) { s[0] ^= 1; }, false },
        { "wrong kind", [] (auto& s) { s[11] ^= 0x80; }, false },
        { "NaN in a read value", [=] (auto& s) { std::memcpy (s.data() + 12 + 4 * 113, &nan, 4); }, false },
        { "infinity in the first value", [=] (auto& s) { std::memcpy (s.data() + 12, &inf, 4); }, false },
        { "NaN among the unread values", [=] (auto& s) { std::memcpy (s.data() + 12 + 4 * 114, &nan, 4); }, true },
    };
    for (const auto& c : cases)
    {
        auto bytes = good;
        c.damage (bytes);
        EXPECT_EQ (rerozaParamsFromDrState (bytes).has_value(), c.accepted) << c.name;
    }
}

TEST (RerozaState, SurvivesRandomTruncatedAndOversizedBytes)
{
    std::mt19937 rng (23);
    const auto good = rerozaDrState (rerozaBowedPatch());
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes;
        switch (round % 3)
        {
            case 0: bytes.resize (rng() % 1200); for (auto& b : bytes) b = (std::uint8_t) rng(); break;
            case 1: bytes.assign (good.begin(), good.begin() + (long) (rng() % good.size())); break;
            default:
                bytes = good;
                bytes.resize (good.size() + rng() % 4096, (std::uint8_t) rng());
                for (int k = 0; k < 4; ++k)
                    bytes[rng() % bytes.size()] = (std::uint8_t) rng();
                break;
        }
        const auto read = rerozaParamsFromDrState (bytes);
        if (read)
        {
            ASSERT_EQ (read->size(), (size_t) rerozaParamCount);
            for (int i = 0; i < 114; ++i)
                ASSERT_TRUE (std::isfinite ((*read)[(size_t) i]));
            // Whatever was read plays without faults.
            auto inst = makeReroza (*read);
            inst->noteOn (60, 1.0f);
            std::vector<float> l (512), r (512);
            inst->render (l.data(), r.data(), 512, 1.0f, 1.0f);
        }
    }
    EXPECT_FALSE (rerozaParamsFromDrState (nullptr, 600).has_value());
}

TEST (RerozaNotes, StringLengthsFollowKeyTransposeAndRatio)
{
    struct Case
    {
        int key;
        float transpose, ratio;
        int l1, l2;
    };
    const Case cases[] = {
        { 57, 0.5f, 3.0f, 218, 218 }, // 220 Hz
        { 57, 0.5f, 0.0f, 216, 54 },  // 4x: string 1 to a multiple of 4
        { 57, 0.5f, 1.0f, 216, 72 },
        { 57, 0.5f, 2.0f, 218, 109 },
        { 57, 0.5f, 4.0f, 218, 436 },
        { 57, 0.5f, 6.0f, 218, 872 },
        { 57, 0.67f, 3.0f, 109, 109 }, // one octave up
        { 0, 0.0f, 3.0f, 9600, 9600 }, // very low: clamped
        { 127, 1.0f, 3.0f, 1, 1 },     // very high: length 1
        { 57, 0.5f, 9.0f, 218, 218 },  // unknown ratio: 1x
    };
    for (const auto& c : cases)
    {
        auto params = rerozaBowedPatch();
        params[113] = c.transpose;
        params[111] = c.ratio;
        params[19] = 0.5f;
        auto inst = makeReroza (params);
        inst->noteOn (c.key, 1.0f);
        const auto& v = inst->voice (0);
        EXPECT_EQ (v.lineLength[0], c.l1) << c.key << " " << c.ratio;
        EXPECT_EQ (v.lineLength[2], c.l2) << c.key << " " << c.ratio;
        EXPECT_EQ (v.combLength[0], std::max (1, c.l1 / 2)) << c.key << " " << c.ratio;
    }
}

TEST (RerozaNotes, PitchIsExactAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 64, 500, 4096 })
            for (int key : { 45, 69, 81 })
            {
                auto inst = makeReroza (rerozaUndampedPatch(), rate);
                inst->noteOn (key, 1.0f);
                const int n = (int) (rate * 0.6);
                const auto out = renderBlocks (*inst, n, block);
                const double expected = 440.0 * std::pow (2.0, (key - 69) / 12.0);
                const double hz = rerozaPitchHz (out.left, rate, (size_t) (rate * 0.3), (size_t) n);
                EXPECT_NEAR (hz, expected, expected * 0.004) << rate << " " << block << " " << key;
            }
}

TEST (RerozaNotes, TuneAndChannelPitchMoveThePitch)
{
    struct Case
    {
        float tune, samplerPitch, nextNoteCents;
        double cents;
    };
    const Case cases[] = {
        { 0.5f, 0.0f, 0.0f, 0.0 },
        { 1.0f, 0.0f, 0.0f, 99.0 },   // tune at most 0.99 semitone
        { 0.0f, 0.0f, 0.0f, -99.0 },
        { 0.5f, 2.0f, 0.0f, 200.0 },  // the channel's sampler pitch
        { 0.5f, 0.0f, -300.0f, -300.0 },
    };
    for (const auto& c : cases)
    {
        auto params = rerozaUndampedPatch();
        params[1] = c.tune;
        auto inst = std::make_unique<RerozaInstrument>();
        auto channel = rerozaChannel (params);
        channel.samplerSettings.pitch = c.samplerPitch;
        inst->configure (channel, 120.0);
        inst->setNextNote (0.0f, c.nextNoteCents, false);
        inst->noteOn (69, 1.0f);
        const auto out = renderBlocks (*inst, 28800);
        const double expected = 440.0 * std::pow (2.0, c.cents / 1200.0);
        EXPECT_NEAR (rerozaPitchHz (out.left, 48000.0, 14400, 28800), expected, expected * 0.004) << c.cents;
    }
}

TEST (RerozaNotes, SlideMovesFromThePreviousPitch)
{
    auto inst = makeReroza (rerozaUndampedPatch());
    auto& ctx = threadRenderContext();
    ctx.glideCents = -1200.0f;
    ctx.glideSamples = 9600.0f;
    ctx.glideTaken = 0;
    inst->setNextNote (0.0f, -1200.0f, true);
    inst->noteOn (69, 1.0f);
    EXPECT_EQ (ctx.glideTaken, 1);
    ctx = ThreadRenderContext {};
    const auto out = renderBlocks (*inst, 48000);
    EXPECT_NEAR (rerozaPitchHz (out.left, 48000.0, 24000, 48000), 440.0, 2.0);

    // A held note slides to a new key over the given time.
    inst->slideTo (72, 0.0f, 4800.0f);
    const auto slid = renderBlocks (*inst, 24000);
    EXPECT_NEAR (rerozaPitchHz (slid.left, 48000.0, 9600, 24000), 523.25, 2.5);
}

TEST (RerozaNotes, SoundingNotesFollowTheChannelPitch)
{
    struct Case
    {
        float coarse, fine;
        double cents;
    };
    // Bends are taken relative to the channel pitch and fine offset at the note's start.
    const Case cases[] = { { 0.0f, 100.0f, 100.0 }, { -200.0f, 0.0f, -200.0 }, { 50.0f, 50.0f, 100.0 } };
    for (const auto& c : cases)
    {
        auto inst = makeReroza (rerozaUndampedPatch());
        inst->setPitch (0.0f, 0.0f);
        inst->noteOn (69, 1.0f);
        renderBlocks (*inst, 4800);
        inst->setPitch (c.coarse, c.fine);
        const auto out = renderBlocks (*inst, 28800);
        const double expected = 440.0 * std::pow (2.0, c.cents / 1200.0);
        EXPECT_NEAR (rerozaPitchHz (out.left, 48000.0, 14400, 28800), expected, expected * 0.004) << c.cents;
    }
}

TEST (RerozaParameters, SetParameterScalesRoundsAndIgnores)
{
    struct Case
    {
        int index;
        float value;
        float stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 111, 0.5f, 3.0f }, { 112, 1.0f, 9.0f }, { 7, 0.4f, 0.0f }, { 7, 0.5f, 1.0f }, { 79, 0.5f, 4.0f },
        { 80, 0.3f, 0.3f },  { 81, 0.7f, 1.0f },  { 82, 0.5f, 7.0f }, { 113, 2.0f, 1.0f }, { 24, -1.0f, 0.0f },
        { 78, 0.9f, 0.25f }, { 114, 0.9f, 0.25f }, { -1, 0.9f, 0.25f }, { 24, nan, 0.25f },
    };
    for (const auto& c : cases)
    {
        auto params = rerozaBowedPatch();
        if (c.index >= 0)
            params[(size_t) c.index] = 0.25f;
        auto inst = makeReroza (params);
        inst->setParameter (c.index, c.value);
        if (c.index >= 0)
            EXPECT_FLOAT_EQ (inst->activePatch().p[(size_t) c.index], c.stored) << c.index << " " << c.value;
        else
            EXPECT_TRUE (std::equal (params.begin(), params.end(), inst->activePatch().p.begin()));
    }
}

TEST (RerozaParameters, ShortOrDamagedBlocksReadAsZero)
{
    std::vector<float> params (20, 0.7f);
    params[3] = std::numeric_limits<float>::infinity();
    auto inst = makeReroza (params);
    inst->noteOn (60, 1.0f); // takes the pending block
    const auto& p = inst->activePatch().p;
    EXPECT_FLOAT_EQ (p[2], 0.7f);
    EXPECT_EQ (p[3], 0.0f);
    EXPECT_EQ (p[20], 0.0f);
    EXPECT_EQ (p[113], 0.0f);
}

TEST (RerozaLevel, MasterGainAndVelocityResponse)
{
    const auto level = [] (std::vector<float> params, float velocity) {
        auto inst = makeReroza (params);
        inst->noteOn (60, velocity);
        const auto out = renderBlocks (*inst, 24000);
        return rms (out.left, 12000, 24000);
    };
    auto params = rerozaBowedPatch();
    const double base = level (params, 1.0f);
    ASSERT_GT (base, 0.01);
    // Master 10 dB per 1 / 4.8 of its range.
    auto louder = params;
    louder[0] = 0.375f + 1.0f / 4.8f;
    EXPECT_NEAR (level (louder, 1.0f) / base, 10.0, 0.1);
    // Without a level slot velocity has no effect; with "Velocity" on "Level" 0.5 is 20 dB down.
    EXPECT_NEAR (level (params, 0.3f) / base, 1.0, 1e-9);
    auto byVelocity = params;
    byVelocity[79] = 6.0f;
    byVelocity[80] = 1.0f;
    byVelocity[82] = 1.0f;
    const double full = level (byVelocity, 1.0f);
    EXPECT_NEAR (full / base, 1.0, 1e-6);
    EXPECT_NEAR (20.0 * std::log10 (level (byVelocity, 0.5f) / full), -20.0, 0.2);
}

TEST (RerozaLevel, PanAndStereoSeparation)
{
    struct Case
    {
        float separation, mix;
        bool leftLouder;
    };
    const Case cases[] = { { 0.0f, 0.0f, true }, { 1.0f, 0.0f, false }, { 0.0f, 1.0f, false }, { 1.0f, 1.0f, true } };
    for (const auto& c : cases)
    {
        auto params = rerozaBowedPatch();
        params[18] = c.separation;
        params[17] = c.mix;
        auto inst = makeReroza (params);
        inst->noteOn (60, 1.0f);
        const auto out = renderBlocks (*inst, 24000);
        const double l = rms (out.left, 4800), r = rms (out.right, 4800);
        EXPECT_EQ (l > r, c.leftLouder) << c.separation << " " << c.mix;
        EXPECT_LT (std::min (l, r), 1e-6 + 0.001 * std::max (l, r)) << c.separation << " " << c.mix;
    }
}

TEST (RerozaEnvelope, AttackTimeAndReleaseToSilence)
{
    // The amplitude envelope scales the string's own sound: its shape is the ratio to a note
    // with the shortest attack, measured in 5 ms windows.
    const auto play = [] (double attack) {
        auto params = rerozaBowedPatch();
        params[2] = (float) std::pow ((attack - 0.001) / 35.0, 0.2);
        params[5] = (float) std::pow ((0.3 - 0.1) / 10.0, 0.2); // release 0.3 s
        auto inst = makeReroza (params);
        inst->noteOn (60, 1.0f);
        return std::pair { std::move (inst), renderBlocks (*inst, 48000) };
    };
    const auto reference = play (0.001).second;
    for (double attack : { 0.1, 0.4 })
    {
        auto [inst, held] = play (attack);
        double reached = -1.0, half = -1.0;
        for (size_t w = 480; w + 240 <= 48000; w += 240)
        {
            const double ratio = rms (held.left, w, w + 240) / rms (reference.left, w, w + 240);
            if (half < 0.0 && ratio >= 0.5)
                half = (w + 120) / 48000.0;
            if (reached < 0.0 && ratio >= 0.99)
                reached = (w + 120) / 48000.0;
        }
        // 5 (1 - e^-x) of the amplitude rule: half level at 0.46 A, full level near A.
        EXPECT_NEAR (half, 0.46 * attack, 0.01 + 0.05 * attack) << attack;
        EXPECT_NEAR (reached, 0.99 * attack, 0.01 + 0.05 * attack) << attack;

        const double steady = rms (held.left, 43200, 48000);
        inst->noteOff (60);
        EXPECT_FALSE (inst->isSilent());
        const auto tail = renderBlocks (*inst, 48000 * 4);
        // Sounding until the release time has passed, then only the filter's tail.
        EXPECT_GT (rms (tail.left, 0, 2400), 0.1 * steady);
        EXPECT_LT (silentFrom (tail.left, 1e-5f), (size_t) (0.35 * 48000)) << attack;
        EXPECT_GT (silentFrom (tail.left, 1e-3f * (float) steady), (size_t) (0.1 * 48000)) << attack;
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (RerozaEnvelope, SilentUntilTheFirstNoteAndThreeSecondsAfterTheLast)
{
    auto inst = makeReroza (rerozaBowedPatch(), 44100.0);
    EXPECT_TRUE (inst->isSilent());
    inst->noteOn (60, 1.0f);
    EXPECT_FALSE (inst->isSilent());
    renderBlocks (*inst, 4410);
    inst->noteOff (60);
    renderBlocks (*inst, 44100); // the voice ends after its 0.1 s release
    EXPECT_FALSE (inst->isSilent());
    renderBlocks (*inst, 44100 * 5 / 2);
    EXPECT_TRUE (inst->isSilent());
}

TEST (RerozaVoices, TwelveVoicesThenRoundRobinStealing)
{
    auto inst = makeReroza (rerozaBowedPatch());
    for (int k = 0; k < 12; ++k)
        inst->noteOn (40 + k, 1.0f);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (inst->voice (k).key, 40 + k);
    inst->noteOn (80, 1.0f);
    inst->noteOn (81, 1.0f);
    EXPECT_EQ (inst->voice (0).key, 80);
    EXPECT_EQ (inst->voice (1).key, 81);
    inst->allNotesOff();
    for (int k = 0; k < 12; ++k)
        inst->noteOn (50 + k, 1.0f);
    inst->noteOn (90, 1.0f); // the counter carries on where it stopped
    EXPECT_EQ (inst->voice (2).key, 90);
}

TEST (RerozaRender, BlockSplitsGiveTheSameSound)
{
    // Envelopes and filters step every 48 internal samples from the note's start whatever the
    // host's blocks; only the LFO is read once a block, so this patch leaves it out.
    auto params = rerozaBowedPatch();
    params[2] = 0.3f;
    params[26] = 0.4f;
    const auto play = [&] (int block) {
        auto inst = makeReroza (params, 44100.0);
        inst->noteOn (64, 0.8f);
        return renderBlocks (*inst, 44100, block);
    };
    const auto reference = play (4096);
    for (int block : { 1, 37, 256, 1000 })
    {
        const auto out = play (block);
        double diff = 0.0;
        for (size_t i = 0; i < out.left.size(); ++i)
            diff = std::max (diff, (double) std::abs (out.left[i] - reference.left[i]));
        EXPECT_LT (diff, 1e-6 * peak (reference.left)) << block;
    }
}

TEST (RerozaRender, PlaysWithoutAllocatingWithEveryEffectOn)
{
    auto params = rerozaBowedPatch();
    for (int k = 55; k <= 63; ++k)
        params[(size_t) k] = 1.0f;
    params[70] = params[74] = 1.0f;
    params[112] = 5.0f;
    auto inst = makeReroza (params, 44100.0);
    std::vector<float> l (4096), r (4096);
    inst->render (l.data(), r.data(), 512, 1.0f, 1.0f);
    countAllocationsOnThisThread (true);
    countedAllocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        inst->setNextNote (0.0f, 30.0f, false);
        inst->noteOn (50 + round, 0.9f);
        for (int b = 0; b < 10; ++b)
            inst->render (l.data(), r.data(), 100 + 300 * b, 0.7f, 0.7f);
        inst->setParameter (75, 0.1f * round);
        inst->setPitch (100.0f, (float) round);
        inst->noteOff (50 + round);
        inst->render (l.data(), r.data(), 4096, 0.7f, 0.7f);
    }
    countAllocationsOnThisThread (false);
    EXPECT_EQ (countedAllocations.load(), 0);
    for (float x : l)
        ASSERT_TRUE (std::isfinite (x));
}

TEST (RerozaRender, FactoryMakesTheStringInstrument)
{
    std::shared_ptr<const SampleData> none;
    auto inst = createInstrument (InstrumentKind::reroza, std::move (none));
    ASSERT_NE (dynamic_cast<RerozaInstrument*> (inst.get()), nullptr);
}
} // namespace
} // namespace kelv
