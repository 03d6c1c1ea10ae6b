#include "FxTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
constexpr double rate = 44100.0;

double correctedFrequency (EffectSlot slot, double inputHz, const KeySet* keys = nullptr)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (inputHz, rate, (size_t) rate);
    for (size_t start = 0; start < s.size(); start += 256)
    {
        fx->setNoteInput (keys, keys != nullptr ? 1 : 0);
        fx->process (s.left.data() + start, s.right.data() + start, (int) std::min<size_t> (256, s.size() - start),
                     slot.params.data(), 120.0);
    }
    return zeroCrossingFrequency (s.left, rate, s.size() / 2);
}
} // namespace

TEST (PitchCorrect, PullsToNearestSemitoneWithNineSamplesLatency)
{
    auto slot = initEffectSlot (EffectKind::pitchCorrect);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    EXPECT_EQ (fx->latencySamples(), 9);
    EXPECT_NEAR (correctedFrequency (slot, 452.0), 440.0, 3.0);
    EXPECT_NEAR (correctedFrequency (slot, 428.0), 440.0, 3.0);
}

TEST (PitchCorrect, OnlyCAllowedMovesEDownAndGUp)
{
    auto slot = initEffectSlot (EffectKind::pitchCorrect);
    for (int i = 1; i < 12; ++i)
        slot.params[(size_t) (5 + i)] = 0.0f;
    EXPECT_NEAR (correctedFrequency (slot, 329.63), 261.63, 3.0); // E4 -> C4
    EXPECT_NEAR (correctedFrequency (slot, 196.0 * 2.0), 523.25, 5.0); // G4 -> C5
}

TEST (PitchCorrect, BypassAndNoteOffLeaveThePitch)
{
    auto slot = initEffectSlot (EffectKind::pitchCorrect);
    slot.params[2] = 1.0f;
    EXPECT_NEAR (correctedFrequency (slot, 452.0), 452.0, 3.0);

    auto midi = initEffectSlot (EffectKind::pitchCorrect);
    midi.params[34] = 1.0f; // MIDI on, nothing held: no note allowed
    EXPECT_NEAR (correctedFrequency (midi, 452.0), 452.0, 3.0);
}

TEST (PitchCorrect, HeldKeysChooseTheNote)
{
    auto midi = initEffectSlot (EffectKind::pitchCorrect);
    midi.params[34] = 1.0f;
    KeySet keys;
    keys.add (71); // B: the only allowed pitch class
    EXPECT_NEAR (correctedFrequency (midi, 452.0, &keys), 493.88, 4.0);
}

TEST (PitchCorrect, HarmonizeWithoutKeysPassesTheInput)
{
    auto slot = initEffectSlot (EffectKind::pitchCorrect);
    slot.params[33] = 1.0f;
    EXPECT_NEAR (correctedFrequency (slot, 452.0), 452.0, 3.0);
}

TEST (PitchCorrect, FormantModeReportsItsLatencyAndPassesUnvoiced)
{
    auto slot = initEffectSlot (EffectKind::pitchCorrect);
    slot.params[29] = 1.0f;
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (3000.0, rate, 8192); // above 1000 Hz: unvoiced
    const auto in = s.left;
    render (*fx, s, slot.params.data());
    EXPECT_EQ (fx->latencySamples(), 257);
    // Unvoiced input passes as overlapping Hann grains: the output follows the input 257 samples
    // later once the voice gain has settled.
    double err = 0.0, ref = 0.0;
    for (size_t i = 6000; i < 8192; ++i)
    {
        err += std::pow (s.left[i] - in[i - 257], 2.0);
        ref += std::pow (in[i - 257], 2.0);
    }
    EXPECT_LT (err / ref, 0.01);
}
