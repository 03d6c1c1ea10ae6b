// The Zivez Uziv engine and effect on real signals, following a moving song position.

#include "ClassicFxChecks.h"

#include "fx/classic5/GozoBeatEffect.h"
#include "fx/classic5/GozoBeatEngine.h"
#include "fx/classic5/GozoBeatState.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::gozobeat;

namespace
{
constexpr double gozoTempo = 120.0;

/** Renders with the song position moving as a playing transport would move it. */
Stereo renderPlaying (Effect& fx, Stereo s, const float* params, double rate, int block, double tempo = gozoTempo, bool playing = true)
{
    for (size_t start = 0; start < s.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, s.size() - start);
        fx.setPosition (playing ? (double) start * tempo / 60.0 * 960.0 / rate : 0.0);
        fx.process (s.left.data() + start, s.right.data() + start, n, params, tempo);
    }
    return s;
}

EffectSlot gozoSlot (int timeSlot, int volumeSlot, std::initializer_list<std::pair<int, float>> more = {})
{
    auto slot = slotWith (EffectKind::gozoBeat, more);
    slot.params[0] = paramFromValue (0, timeSlot);
    slot.params[1] = paramFromValue (1, volumeSlot);
    return slot;
}

Stereo renderSlotPlaying (const EffectSlot& slot, const Stereo& input, double rate, int block, double tempo = gozoTempo)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    return renderPlaying (*fx, input, slot.params.data(), rate, block, tempo);
}

size_t beatsToSamples (double beats, double rate, double tempo = gozoTempo) { return (size_t) std::lround (beats * 60.0 / tempo * rate); }

/** A State whose every slot holds the given time and volume envelopes in slot 0. */
State stateWith (std::vector<EditPoint> time, std::vector<EditPoint> volume = {})
{
    State s;
    factoryState (s);
    if (! time.empty())
        s.slots[0].setPoints (time);
    if (! volume.empty())
        s.slots[36].setPoints (volume);
    return s;
}
} // namespace

TEST (GozoBeatEffect, StoppedTransportPassesTheInputUnchanged)
{
    const auto input = noise (6000, 3);
    for (double rate : classicRates)
    {
        const auto slot = gozoSlot (7, 1); // half speed and a gate: audible whenever it runs
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        const auto out = renderPlaying (*fx, input, slot.params.data(), rate, 256, gozoTempo, false);
        // The first block starts the engine (no position seen yet); from the second on it stands still.
        for (size_t i = 512; i < input.size(); ++i)
            ASSERT_EQ (out.left[i], input.left[i]) << rate << " " << i;
    }
}

TEST (GozoBeatEffect, NeutralSlotsDelayByFifteenSamplesWhilePlaying)
{
    const auto input = noise (20000, 4);
    for (double rate : classicRates)
        for (float mix : { 1.0f, 0.5f })
        {
            const auto slot = gozoSlot (0, 0, { { 2, mix }, { 3, mix } });
            const auto out = renderSlotPlaying (slot, input, rate, 256);
            EXPECT_EQ (createEffectForSlot (slot)->latencySamples(), 0);
            for (size_t i = 0; i < 15; ++i)
                ASSERT_EQ (out.left[i], 0.0f);
            for (size_t i = 15; i < input.size(); ++i)
            {
                ASSERT_EQ (out.left[i], input.left[i - 15]) << rate << " " << i;
                ASSERT_EQ (out.right[i], input.right[i - 15]) << rate << " " << i;
            }
        }
}

TEST (GozoBeatEffect, HalfSpeedSlotHalvesThePitch)
{
    for (double rate : classicRates)
    {
        const auto input = sine (880.0, rate, beatsToSamples (4.0, rate));
        const auto out = renderSlotPlaying (gozoSlot (7, 0), input, rate, 256);
        // Over the bar the read position falls from live to two beats late: half speed.
        const double hz = zeroCrossingFrequency (std::vector<float> (out.left.begin() + (long) beatsToSamples (0.5, rate),
                                                                     out.left.begin() + (long) beatsToSamples (3.5, rate)),
                                                 rate, 0);
        EXPECT_NEAR (hz, 440.0, 2.0) << rate;
        EXPECT_NEAR (rms (out.left, beatsToSamples (1.0, rate), beatsToSamples (3.0, rate)), 0.5 / std::sqrt (2.0), 0.01) << rate;
    }
}

TEST (GozoBeatEffect, GateOpensAndClosesOnTheBeat)
{
    struct Case
    {
        int volumeSlot;
        double openFrom, openTo, closedFrom, closedTo;
    } cases[] = {
        { 1, 0.05, 0.45, 0.65, 0.95 },  // "Gate 1 beat": open the first half of each beat
        { 21, 0.2, 1.8, 2.3, 3.9 },     // "Mute last 2 beats"
        { 6, 0.65, 0.95, 0.15, 0.45 },  // "Off-beat" starts closed
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto input = sine (1000.0, rate, beatsToSamples (4.0, rate));
            const auto out = renderSlotPlaying (gozoSlot (0, c.volumeSlot), input, rate, 256);
            const double open = rms (out.left, beatsToSamples (c.openFrom, rate), beatsToSamples (c.openTo, rate));
            const double closed = rms (out.left, beatsToSamples (c.closedFrom, rate), beatsToSamples (c.closedTo, rate));
            EXPECT_NEAR (db (open / (0.5 / std::sqrt (2.0))), 0.0, 0.3) << rate << " slot " << c.volumeSlot;
            EXPECT_LT (db (closed / (0.5 / std::sqrt (2.0))), -40.0) << rate << " slot " << c.volumeSlot;
        }
}

TEST (GozoBeatEffect, VolumeMixHalfwayLeavesHalfTheLevelOfAClosedGate)
{
    for (double rate : classicRates)
    {
        const auto input = sine (500.0, rate, beatsToSamples (4.0, rate));
        const auto out = renderSlotPlaying (gozoSlot (0, 22, { { 3, 0.5f } }), input, rate, 1000); // "Mute"
        EXPECT_NEAR (rms (out.left, beatsToSamples (1.0, rate)) / (0.5 / std::sqrt (2.0)), 0.5, 0.005) << rate;
    }
}

TEST (GozoBeatEffect, TensionBendsTheVolumeEnvelope)
{
    // "Dip and back" falls linearly to 0 at beat 2; at beat 1 it is 0.5 before tension.
    const double rate = 48000.0;
    const auto input = sine (2000.0, rate, beatsToSamples (2.0, rate));
    struct Case
    {
        float tension;
        double low, high;
    } cases[] = { { 0.5f, 0.48, 0.52 }, { 0.0f, 0.0, 0.2 }, { 1.0f, 0.8, 1.0 } };
    for (const auto& c : cases)
    {
        const auto out = renderSlotPlaying (gozoSlot (0, 16, { { 6, c.tension }, { 4, 0.0f }, { 5, 0.0f } }), input, rate, 256);
        const size_t at = beatsToSamples (1.0, rate);
        const double level = toneLevel (out.left, 2000.0, rate, at - 240, at + 240) / 0.5;
        EXPECT_GT (level, c.low) << c.tension;
        EXPECT_LT (level, c.high) << c.tension;
    }
}

TEST (GozoBeatEffect, SameOutputForAnyBlockSplit)
{
    for (double rate : classicRates)
        for (const auto& slot : { gozoSlot (7, 1), gozoSlot (12, 9), gozoSlot (14, 17) })
        {
            // Tones rather than noise: the interpolator may pick 8 or 16 taps per block at exactly
            // normal speed, and both read a band-limited signal alike.
            auto input = sine (1000.0, rate, 40000, 0.3f);
            const auto upper = sine (3100.0, rate, 40000, 0.2f);
            for (size_t i = 0; i < input.size(); ++i)
                input.left[i] += upper.left[i];
            const auto whole = renderSlotPlaying (slot, input, rate, (int) input.size());
            for (int block : classicBlocks)
            {
                const auto split = renderSlotPlaying (slot, input, rate, block);
                float worst = 0.0f;
                for (size_t i = 0; i < input.size(); ++i)
                    worst = std::max (worst, std::abs (split.left[i] - whole.left[i]));
                EXPECT_LE (worst, 2e-3f) << rate << " block " << block;
            }
        }
}

TEST (GozoBeatEffect, DeclickerHidesTheJumpOfARepeat)
{
    // "Repeat half bar" jumps the read position back by half a bar at beat 2. Without the
    // speed-dependent interpolation (which also softens a jump) only the declicker smooths it.
    const double rate = 48000.0, hz = 310.7; // not a whole number of periods per beat
    const auto input = sine (hz, rate, beatsToSamples (8.0, rate));
    const double slope = 0.5 * twoPi * hz / rate; // the largest step of the sine itself
    struct Case
    {
        std::uint8_t highQuality, smoothingMode;
        bool smooth;
    } cases[] = { { 0, 1, true }, { 0, 2, true }, { 0, 0, false }, { 1, 0, true } };
    for (const auto& c : cases)
    {
        State state;
        factoryState (state);
        state.options[6] = c.highQuality;
        state.options[8] = c.smoothingMode;
        auto slot = gozoSlot (16, 0);
        slot.state = makeStateBlob (writeState (state), 96);
        const auto out = renderSlotPlaying (slot, input, rate, 256);
        float worst = 0.0f;
        for (size_t i = beatsToSamples (4.5, rate); i < beatsToSamples (7.5, rate); ++i)
            worst = std::max (worst, std::abs (out.left[i] - out.left[i - 1]));
        EXPECT_EQ (worst < 2.0 * slope, c.smooth) << (int) c.highQuality << " " << (int) c.smoothingMode << " step " << worst;

        // Repeating half a bar two beats late: the second half of the bar plays the first half again.
        const size_t from = beatsToSamples (4.2, rate), again = beatsToSamples (6.2, rate);
        double diff = 0.0;
        for (size_t i = 0; i < 2000; ++i)
            diff = std::max (diff, (double) std::abs (out.left[from + i] - out.left[again + i]));
        EXPECT_LT (diff, 0.01);
    }
}

TEST (GozoBeatEffect, HoldLoopsTheLastBar)
{
    const double rate = 44100.0;
    const auto input = noise (beatsToSamples (16.0, rate), 11);
    auto slot = gozoSlot (0, 0, { { 7, 1.0f } });
    const auto out = renderSlotPlaying (slot, input, rate, 441); // a bar is 200 blocks
    // Hold arms at the first bar line after the start (tick 0 itself), then loops one bar.
    const size_t bar = beatsToSamples (4.0, rate);
    double worst = 0.0;
    for (size_t i = 2 * bar + 2000; i < 3 * bar - 2000; ++i)
        worst = std::max (worst, (double) std::abs (out.left[i] - out.left[i + bar]));
    EXPECT_LT (worst, 1e-3);
    EXPECT_GT (rms (out.left, 2 * bar, 3 * bar), 0.2);
}

TEST (GozoBeatEngine, SubBlocksAdvanceThePosition)
{
    // One process call of 10000 samples renders sub-blocks of 4096, 4096 and 1808, the position
    // moving on after each, and matches three calls that carry the position themselves. A slot
    // change waits for tick 24, which falls inside the third sub-block.
    State s;
    factoryState (s);
    s.slots[36 + 2].trigSync = 1; // "1/4 beat"
    auto run = [&] (bool whole)
    {
        Engine e;
        e.load (s, 96);
        e.prepare (48000, 4096);
        auto sig = noise (10000, 2);
        e.start (1.0);
        e.setParam (1, 2);
        EXPECT_EQ (e.switchTickOf (1), 24);
        if (whole)
            e.process (sig.left.data(), sig.right.data(), 10000, 1.0);
        else
        {
            const double step = 96.0 * (120.0 * 4096 / 60.0) / 48000.0;
            e.process (sig.left.data(), sig.right.data(), 4096, 1.0);
            e.process (sig.left.data() + 4096, sig.right.data() + 4096, 4096, 1.0 + step);
            EXPECT_EQ (e.activeSlot (1), 0);
            e.process (sig.left.data() + 8192, sig.right.data() + 8192, 1808, 1.0 + 2 * step);
        }
        EXPECT_EQ (e.activeSlot (1), 2);
        return sig;
    };
    const auto whole = run (true);
    EXPECT_EQ (whole.left, run (false).left);
    EXPECT_LT (rms (whole.left, 8192 + 500), 0.1); // the gate closed half a beat after its start
}

TEST (GozoBeatEngine, TriggerSyncWaitsForTheBeat)
{
    struct Case
    {
        double position;
        int expectedTick;
    } cases[] = { { 100.0, 192 }, { 192.0, 192 }, { 0.0, 0 } };
    for (const auto& c : cases)
    {
        State s;
        factoryState (s);
        s.slots[5].trigSync = 3; // "1 beat"
        Engine e;
        e.load (s, 96);
        e.prepare (48000, 512);
        e.start (c.position);
        e.setParam (0, 5);
        EXPECT_EQ (e.switchTickOf (0), c.expectedTick) << c.position;
        EXPECT_EQ (e.activeSlot (0), 0);
        float l[64] {}, r[64] {};
        e.process (l, r, 64, (double) c.expectedTick);
        EXPECT_EQ (e.activeSlot (0), 5);
    }
}

TEST (GozoBeatEngine, SlotRulesReturnLinkAndHold)
{
    State s;
    factoryState (s);
    s.slots[3].returnToFirst = true;
    s.slots[4].linkVolume = true;
    s.slots[0].trigSync = s.slots[3].trigSync = s.slots[4].trigSync = 0;
    s.slots[36 + 2].trigSync = 0;
    Engine e;
    e.load (s, 96);
    e.prepare (44100, 512);
    e.start (10.0);

    e.setParam (0, 3);
    EXPECT_EQ (e.activeSlot (0), 3);
    EXPECT_EQ (e.switchTickOf (0), 10 + 384); // back to slot 0 one bar later

    e.setParam (0, 4); // linked: the volume slot follows the time slot's number
    EXPECT_EQ (e.activeSlot (1), 4);
    e.setParam (1, 2);
    EXPECT_EQ (e.activeSlot (1), 4);
    e.setParam (0, 0); // unlinked again: the recorded volume request applies
    EXPECT_EQ (e.activeSlot (1), 2);

    e.setParam (7, 1);
    EXPECT_EQ (e.holdTickValue(), 384);
    e.setParam (7, 0);
    EXPECT_EQ (e.holdTickValue(), 384); // armed tick stays, nothing happens there
    e.setParam (7, 1);
    e.stop();
    EXPECT_EQ (e.holdBitsValue(), 1); // the Hold parameter outlives the stop
    e.start (1000.0);
    EXPECT_EQ (e.holdTickValue(), 1000 + 384);
}

TEST (GozoBeatEngine, SpeedChoosesTapsAndCutoff)
{
    struct Case
    {
        std::vector<EditPoint> time;
        int mix;
        int taps;
        double cutoff;
    } cases[] = {
        // rising 0.75 -> 1 over the bar: 1.5 times normal speed
        { { { 0, 0.75f, 0, 0 }, { 4, 1.0f, 0, 0 } }, 256, 16, 3.141592653589793 / 1.5 },
        // constant and not neutral: exactly normal speed
        { { { 0, 0.5f, 0, 0 }, { 4, 0.5f, 0, 0 } }, 256, 8, 3.141592653589793 },
        // falling: slower than normal, full band
        { { { 0, 1.0f, 0, 0 }, { 4, 0.75f, 0, 0 } }, 128, 16, 3.141592653589793 },
    };
    for (const auto& c : cases)
    {
        Engine e;
        e.load (stateWith (c.time), 96);
        e.prepare (48000, 512);
        e.setParam (2, c.mix);
        e.start (0.0);
        auto sig = noise (4096, 5);
        for (int b = 0; b < 8; ++b)
            e.process (sig.left.data() + 512 * (b % 8), sig.right.data() + 512 * (b % 8), 512, b * 96.0 * 512 * 2 / 48000.0);
        EXPECT_EQ (e.tapCount(), c.taps);
        EXPECT_NEAR (e.mainCutoff(), c.cutoff, 1e-3);
    }
}

TEST (GozoBeatEffect, TakesNewEnvelopesInPlace)
{
    const double rate = 48000.0;
    const auto slot = gozoSlot (0, 0, { { 4, 0.0f }, { 5, 0.0f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (1000.0, rate, 24000);
    auto first = renderPlaying (*fx, s, slot.params.data(), rate, 512);
    EXPECT_GT (rms (first.left, 12000), 0.3);

    auto muted = stateWith ({}, { { 0, 0.0f, 0, holdPoint }, { 4, 0.0f, 0, holdPoint } });
    EXPECT_TRUE (fx->tryUpdate (makeStateBlob (writeState (muted), 96)));
    EXPECT_FALSE (fx->tryUpdate (makeStateBlob (writeState (muted), 480))); // another tick unit
    EXPECT_FALSE (fx->tryUpdate ({ 'K', 'V', 'Z', 'U', 1, 0, 0, 0, 96, 0, 0, 0, 1, 2 }));
    EXPECT_FALSE (fx->tryUpdate ({ 1, 2, 3 }));
    std::vector<EditPoint> many;
    for (int i = 0; i <= 512; ++i)
        many.push_back ({ i * 4.0 / 512.0, 1.0f, 0.0f, holdPoint });
    EXPECT_FALSE (fx->tryUpdate (makeStateBlob (writeState (stateWith (many)), 96)));

    // The pending State is taken by the next block without allocating, and the song keeps moving.
    auto second = sine (1000.0, rate, 24000);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (size_t start = 0; start < second.size(); start += 512)
    {
        fx->setPosition ((double) (24000 + start) * gozoTempo / 60.0 * 960.0 / rate);
        const int n = (int) std::min<size_t> (512, second.size() - start);
        fx->process (second.left.data() + start, second.right.data() + start, n, slot.params.data(), gozoTempo);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
    EXPECT_LT (rms (second.left, 4800), 1e-4);
}

TEST (GozoBeatEffect, HalfSpeedAtOtherTempos)
{
    // The bar length follows the tempo: the pitch halves at any tempo.
    const double rate = 48000.0;
    const auto slot = gozoSlot (7, 0);
    for (double tempo : { 90.0, 150.0 })
    {
        const auto input = sine (880.0, rate, beatsToSamples (4.0, rate, tempo));
        const auto out = renderSlotPlaying (slot, input, rate, 256, tempo);
        const auto from = (long) beatsToSamples (0.5, rate, tempo), to = (long) beatsToSamples (3.5, rate, tempo);
        EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (out.left.begin() + from, out.left.begin() + to), rate, 0), 440.0, 2.0) << tempo;
    }
}

TEST (GozoBeatEffect, LoopJumpResynchronisesTheEnvelopes)
{
    // "Gate 1 beat" is open in the first half of each beat. Playing on past beat 2.6 would stay
    // closed until beat 3; a jump back to the song start re-selects the slot at its start, open.
    const double rate = 48000.0;
    const auto slot = gozoSlot (0, 1);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (1000.0, rate, beatsToSamples (4.0, rate));
    const size_t jump = beatsToSamples (2.6, rate) / 256 * 256;
    for (size_t start = 0; start < s.size(); start += 256)
    {
        const double playedBeats = start < jump ? (double) start / rate * 2.0 : (double) (start - jump) / rate * 2.0;
        fx->setPosition (playedBeats * 960.0);
        fx->process (s.left.data() + start, s.right.data() + start, 256, slot.params.data(), gozoTempo);
    }
    const double open = 0.5 / std::sqrt (2.0);
    EXPECT_LT (rms (s.left, jump - beatsToSamples (0.03, rate), jump), 0.1 * open); // closing before the jump
    EXPECT_NEAR (rms (s.left, jump + beatsToSamples (0.05, rate), jump + beatsToSamples (0.45, rate)) / open, 1.0, 0.05);
}
