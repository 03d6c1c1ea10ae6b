// The chorus, echo delay, plate reverb and gain ramp of the instrument racks on real signals.

#include "ClassicFxChecks.h"

#include "fx/blocks/RackUnits.h"
#include "fx/blocks/VozudeRack.h"
#include "fx/blocks/ZadodezoRack.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

TEST (RackUnits, GainRampGlidesAndThenMultipliesExactly)
{
    hlfx::GainRamp ramp;
    ramp.setApproach (0.5f);
    ramp.setCurrent (0.0f, 1.0f);
    ramp.setTarget (1.0f, 0.0f);
    std::vector<float> ones (64, 1.0f), l (64), r (64);
    ramp.apply (ones.data(), ones.data(), l.data(), r.data(), 64);
    EXPECT_FLOAT_EQ (l[0], 0.5f);
    EXPECT_FLOAT_EQ (l[1], 0.75f);
    EXPECT_FLOAT_EQ (r[0], 0.5f);
    ramp.apply (ones.data(), ones.data(), l.data(), r.data(), 64);
    EXPECT_EQ (l[10], 1.0f);
    EXPECT_EQ (r[10], 0.0f);
    ramp.accumulate (ones.data(), ones.data(), l.data(), r.data(), 64);
    EXPECT_EQ (l[10], 2.0f);
}

TEST (RackUnits, ChorusVoicesAndMix)
{
    for (double rate : classicRates)
    {
        // One voice per side: two voices, the right one half a cycle on.
        hlfx::Chorus chorus;
        chorus.build (1, 0.5f, 0.5f, 0.1f, 0.0f, 0.5f, 1.0f, 1.0f, rate);
        ASSERT_EQ (chorus.voices().size(), 2u);
        EXPECT_EQ (chorus.voices()[1].phase - chorus.voices()[0].phase, 0x80000000u);

        // Mix 0: dry gain 1 and silent wet; mix 1: no dry.
        auto dry = hlfx::makeHarmovaChorus (3, 0.0f, rate);
        EXPECT_FLOAT_EQ (dry.dryGain(), 1.0f);
        auto in = noise (2048, 3);
        Stereo wet (2048);
        dry.process (in.left.data(), in.right.data(), wet.left.data(), wet.right.data(), 2048);
        EXPECT_EQ (peak (wet.left), 0.0);
        EXPECT_FLOAT_EQ (hlfx::makeHarmovaChorus (3, 1.0f, rate).dryGain(), 0.0f);

        // The wet signal is the input delayed by the voices' swinging delays: a tone stays a tone.
        auto full = hlfx::makeHarmovaChorus (1, 1.0f, rate);
        auto tone = sine (500.0, rate, (size_t) rate);
        Stereo out (tone.size());
        full.process (tone.left.data(), tone.right.data(), out.left.data(), out.right.data(), (int) tone.size());
        const auto from = (size_t) (0.2 * rate);
        EXPECT_GT (toneLevel (out.left, 500.0, rate, from, out.size()), 0.1) << rate;
        EXPECT_LT (toneLevel (out.left, 1500.0, rate, from, out.size()), 0.05) << rate;
        const auto impulseIn = impulse (4096);
        Stereo impulseOut (4096);
        auto again = hlfx::makeHarmovaChorus (1, 1.0f, rate);
        again.process (impulseIn.left.data(), impulseIn.right.data(), impulseOut.left.data(), impulseOut.right.data(), 4096);
        EXPECT_GE (onset (impulseOut.left, 0, 1e-6f), 8u);
        EXPECT_LE (onset (impulseOut.left, 0, 1e-6f), (size_t) again.longestDelay());
    }
}

TEST (RackUnits, EchoArrivesAfterItsLengthAndOffset)
{
    struct Case
    {
        int preset;
        size_t leftExtra, rightExtra;
        bool swapped;
    } cases[] = { { 1, 0, 0, false }, { 2, 0, 1, true }, { 3, 20, 0, true } };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            hlfx::EchoDelay echo;
            echo.build (c.preset, 1000, 0, 48, rate, 120.0); // a quarter beat: 0.125 s
            const auto length = (size_t) std::nearbyint (0.125 * rate);
            EXPECT_EQ ((size_t) echo.echoLength(), length);
            auto in = impulse (length * 3, 1.0f, 0.5f);
            Stereo out (in.size());
            for (size_t start = 0; start < in.size(); start += 256)
            {
                const int n = (int) std::min<size_t> (256, in.size() - start);
                echo.feed (in.left.data() + start, in.right.data() + start, n);
                echo.process (out.left.data() + start, out.right.data() + start, n);
            }
            const size_t leftAt = length + (size_t) std::nearbyint (c.leftExtra * 0.001 * rate);
            const size_t rightAt = length + (size_t) std::nearbyint (c.rightExtra * 0.001 * rate);
            // With ping-pong the left ring comes out on the right.
            const auto& leftRingOut = c.swapped ? out.right : out.left;
            const auto& rightRingOut = c.swapped ? out.left : out.right;
            EXPECT_EQ (onset (leftRingOut, 0, 1e-6f), leftAt) << rate << " preset " << c.preset;
            EXPECT_FLOAT_EQ (leftRingOut[leftAt], 1.0f);
            EXPECT_EQ (onset (rightRingOut, 0, 1e-6f), rightAt) << rate << " preset " << c.preset;
            EXPECT_FLOAT_EQ (rightRingOut[rightAt], 0.5f);
            EXPECT_LT (peak (leftRingOut, leftAt + 1), 1e-6); // feedback 0: one echo only
        }
}

TEST (RackUnits, EchoFeedbackChangesAtMostALittleEachSample)
{
    hlfx::EchoDelay echo;
    echo.build (1, 1000, 0, 12, 44100.0, 120.0);
    echo.setFeedback (1000);
    std::vector<float> l (500), r (500);
    echo.process (l.data(), r.data(), 500);
    EXPECT_NEAR (echo.currentFeedback(), 0.5, 1e-6);
    echo.process (l.data(), r.data(), 500);
    EXPECT_NEAR (echo.currentFeedback(), 1.0, 1e-6);
    echo.process (l.data(), r.data(), 500);
    EXPECT_NEAR (echo.currentFeedback(), 1.0, 1e-6);
}

TEST (RackUnits, PlateReverbDecaysByItsTimeAndScalesWithSize)
{
    for (double rate : classicRates)
    {
        const auto tailEnergy = [rate] (float decaySeconds, int size) {
            hlfx::PlateReverb reverb;
            reverb.build (0.0f, 0.0f, 1, size, 100, (float) (decaySeconds * rate), 0.0f, 2, rate);
            std::vector<float> in ((size_t) (2 * rate), 0.0f), l (in.size()), r (in.size());
            in[0] = 1.0f;
            reverb.process (in.data(), l.data(), r.data(), (int) in.size());
            return std::make_pair (rms (l, (size_t) (0.8 * rate), (size_t) (1.2 * rate)), onset (l, 0, 1e-9f));
        };
        const auto shortTail = tailEnergy (0.5f, 40), longTail = tailEnergy (3.0f, 40);
        EXPECT_GT (longTail.first, 20.0 * shortTail.first) << rate;
        // A smaller plate answers sooner.
        const auto small = tailEnergy (1.0f, 10), large = tailEnergy (1.0f, 90);
        EXPECT_LT (small.second, large.second) << rate;
    }
    // Halving the scale (size + 15) halves every ring.
    hlfx::PlateReverb reverb;
    reverb.build (0.0f, 0.0f, 1, 95, 100, 44100.0f, 0.0f, 2, 44100.0);
    const int large = reverb.ringLength (5);
    reverb.build (0.0f, 0.0f, 1, 40, 100, 44100.0f, 0.0f, 2, 44100.0);
    EXPECT_NEAR (reverb.ringLength (5), large / 2, 1);
}

TEST (RackUnits, ReverbPresetsStayFiniteAndDecorrelated)
{
    for (int preset = 1; preset <= 6; ++preset)
    {
        hlfx::PlateReverb reverb;
        hlfx::makeHarmovaReverb (reverb, preset, 48000.0);
        auto in = noise (48000, (unsigned) preset);
        std::vector<float> l (in.size()), r (in.size());
        reverb.process (in.left.data(), l.data(), r.data(), (int) in.size());
        double cross = 0.0, ll = 0.0, rr = 0.0;
        for (size_t i = 24000; i < l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]));
            cross += l[i] * r[i];
            ll += l[i] * l[i];
            rr += r[i] * r[i];
        }
        EXPECT_GT (ll, 0.0) << preset;
        EXPECT_LT (std::abs (cross) / std::sqrt (ll * rr), 0.5) << preset;
    }
}

TEST (RackUnits, ProcessingAllocatesNothing)
{
    auto chorus = hlfx::makeHarmovaChorus (8, 0.5f, 96000.0);
    hlfx::EchoDelay echo;
    echo.build (3, 800, 600, 96, 96000.0, 140.0);
    hlfx::PlateReverb reverb;
    hlfx::makeHarmovaReverb (reverb, 3, 96000.0);
    auto s = noise (2048, 2);
    std::vector<float> l (2048), r (2048);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    chorus.process (s.left.data(), s.right.data(), l.data(), r.data(), 2048);
    chorus.advance (100);
    echo.feed (s.left.data(), s.right.data(), 2048);
    echo.process (l.data(), r.data(), 2048);
    reverb.process (s.left.data(), l.data(), r.data(), 2048);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (ZadodezoRack, UnitsInTheirOrderAndTheSilenceBookkeeping)
{
    const double rate = 48000.0;
    // All units off: inactive, the block stays as it is.
    hlfx::ZadodezoRack off;
    off.configure (rate, 120.0, {}, nullptr, true);
    EXPECT_FALSE (off.isActive());
    EXPECT_TRUE (off.isFinished());
    auto block = noise (512, 1);
    const auto untouched = block;
    off.process (block.left.data(), block.right.data(), 512, true);
    EXPECT_EQ (block.left, untouched.left);

    // A dry chorus passes the signal as it is.
    hlfx::ZadodezoRackParams chorusOnly;
    chorusOnly.chorusPreset = 2;
    hlfx::ZadodezoRack chorus;
    chorus.configure (rate, 120.0, chorusOnly, nullptr, false);
    EXPECT_TRUE (chorus.isActive());
    chorus.process (block.left.data(), block.right.data(), 512, true);
    EXPECT_EQ (block.left, untouched.left);

    // The echo: the input plus one echo a quarter beat later.
    hlfx::ZadodezoRackParams echoOnly;
    echoOnly.delayPreset = 1;
    echoOnly.delayTime = 48;
    hlfx::ZadodezoRack echo;
    echo.configure (rate, 120.0, echoOnly, nullptr, false);
    const auto length = (size_t) (0.125 * rate);
    auto s = impulse (2 * length, 0.5f, 0.5f);
    for (size_t start = 0; start < s.size(); start += 512)
        echo.process (s.left.data() + start, s.right.data() + start, (int) std::min<size_t> (512, s.size() - start), start < 512);
    EXPECT_FLOAT_EQ (s.left[0], 0.5f);
    EXPECT_EQ (onset (s.left, 1, 1e-6f), length);
    EXPECT_FLOAT_EQ (s.left[length], 0.5f);

    // The reverb rings on after the notes and the rack reports the end once it has died away.
    hlfx::ZadodezoRackParams reverbOnly;
    reverbOnly.reverbPreset = 5;
    hlfx::ZadodezoRack reverb;
    reverb.configure (rate, 120.0, reverbOnly, nullptr, false);
    EXPECT_GT (reverb.silenceFrames(), (int) (0.25 * rate));
    auto note = impulse (512, 0.5f, 0.5f);
    reverb.process (note.left.data(), note.right.data(), 512, true);
    int frames = 0;
    bool rang = false;
    while (! reverb.isFinished() && frames < 20 * (int) rate)
    {
        Stereo quiet (512);
        reverb.process (quiet.left.data(), quiet.right.data(), 512, false);
        rang = rang || peak (quiet.left) > 1e-4;
        frames += 512;
    }
    EXPECT_TRUE (rang);
    EXPECT_TRUE (reverb.isFinished());
    EXPECT_GE (frames, reverb.silenceFrames());
}

TEST (VozudeRack, WordsShapesAndTheJoin)
{
    EXPECT_NEAR (hlfx::vozudeDelaySeconds (-96, 120.0), 1.0 / 15.0, 1e-12);
    EXPECT_NEAR (hlfx::vozudeDelaySeconds (192, 120.0), 0.5, 1e-12);
    EXPECT_NEAR (hlfx::vozudeNoteHz (100), 2.0 * 16.351598739624023, 1e-9);
    EXPECT_EQ (hlfx::vozudeShape (10, 0.4f, 0.0f, 0.0f, 1.0), 0.0f);
    EXPECT_EQ (hlfx::vozudeShape (10, 0.5f, 0.0f, 0.0f, 1.0), 1.0f);
    EXPECT_EQ (hlfx::vozudeShape (11, 0.01f, 0.0f, 0.0f, 2.0), 0.0f);
    EXPECT_NEAR (hlfx::vozudeShape (1, 0.5f, 0.0f, 0.0f, 1.0), std::tanh (0.5f), 1e-7f);

    // Six join codes add the second signal six times (a silent reverb keeps the rack active).
    hlfx::VozudeRackParams joins;
    joins.reverbOn = 1;
    joins.reverbLevel = 0;
    joins.order = { 4, 4, 4, 4, 4, 4 };
    const auto rack = hlfx::makeVozudeRack (joins);
    ASSERT_TRUE (rack->isActive());
    std::vector<float> l (64, 0.0f), r (64, 0.0f), l2 (64, 1.0f), r2 (64, -1.0f);
    rack->process (l.data(), r.data(), l2.data(), r2.data(), 64, true);
    EXPECT_EQ (l[10], 6.0f);
    EXPECT_EQ (r[10], -6.0f);

    // A rack with nothing on is inactive and finished.
    const auto empty = hlfx::makeVozudeRack ({});
    EXPECT_FALSE (empty->isActive());
    EXPECT_TRUE (empty->isFinished());
}

TEST (VozudeRack, TempoDelayFeedbackStartsAtOneHalf)
{
    const double rate = 44100.0;
    hlfx::VozudeRackParams p;
    p.delayOn = 1;
    p.delayTime = 1; // 1/192 beat at 120 BPM: 115 frames
    p.delayFeedback = 0;
    p.sampleRate = rate;
    const auto rack = hlfx::makeVozudeRack (p);
    const int echo = (int) std::nearbyint (rate * 0.3125 / 120.0);
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    l[0] = r[0] = 1.0f;
    rack->process (l.data(), r.data(), nullptr, nullptr, 512, true);
    // The input gain glides up from 0 over 15 ms, so the first echo is small but present; the
    // second is the first times the feedback reached by then.
    const float first = l[(size_t) echo], second = l[(size_t) (2 * echo)];
    EXPECT_GT (first, 0.0f);
    EXPECT_NEAR (second / first, 0.5 - echo * 44.1 / rate, 2e-3);
}

TEST (VozudeRack, InvertedChorusAndDistortionRunWithoutAllocating)
{
    const auto input = noise (512, 4, 0.3f);
    Stereo outputs[2] = { input, input };
    for (int k = 0; k < 2; ++k)
    {
        hlfx::VozudeRackParams p;
        p.chorusVoices = 3;
        p.chorusDepth = 500;
        p.chorusRate = 500;
        p.chorusMix = k == 0 ? 1000 : -1000;
        const auto rack = hlfx::makeVozudeRack (p);
        rack->process (outputs[k].left.data(), outputs[k].right.data(), nullptr, nullptr, 512, true);
    }
    for (size_t i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ (outputs[1].left[i], -outputs[0].left[i]) << i;

    hlfx::VozudeRackParams all;
    all.distortionMode = 4;
    all.drive = 300;
    all.distortionOversampling = 2;
    all.distortionLowPass = 900;
    all.chorusVoices = 2;
    all.chorusMix = 500;
    all.delayOn = 1;
    all.delayMode = 2;
    all.delayFilterInLoop = 1;
    all.delayHighCut = 800;
    all.reverbOn = 1;
    all.reverbDecay = 100;
    const auto rack = hlfx::makeVozudeRack (all);
    auto s = noise (512, 6, 0.5f);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int k = 0; k < 4; ++k)
        rack->process (s.left.data(), s.right.data(), nullptr, nullptr, 512, k < 2);
    rack->skip (512);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
    for (float v : s.left)
        ASSERT_TRUE (std::isfinite (v));
}
