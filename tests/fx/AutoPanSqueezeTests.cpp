#include "FxTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
constexpr double rate = 48000.0;

Stereo constant (size_t n, float v = 0.5f)
{
    Stereo s (n);
    std::fill (s.left.begin(), s.left.end(), v);
    std::fill (s.right.begin(), s.right.end(), v);
    return s;
}
} // namespace

TEST (AutoPan, DrLfoStartsCentredAndMovesRight)
{
    auto slot = initEffectSlot (EffectKind::autoPan);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    fx->setPosition (0.0);
    auto s = constant (12000);
    fx->process (s.left.data(), s.right.data(), 6000, slot.params.data(), 120.0);
    EXPECT_NEAR (fx->readout (1), 0.75f, 1e-3f); // the readout looks one block ahead
    fx->setPosition (240.0); // the renderer sets the position before every block
    fx->process (s.left.data() + 6000, s.right.data() + 6000, 6000, slot.params.data(), 120.0);
    EXPECT_NEAR (s.left[0], 0.5f, 1e-3f);
    EXPECT_NEAR (s.right[0], 0.5f, 1e-3f);
    // A quarter of a one-beat period later (0.125 s at 120 BPM) the balance law has turned the
    // left side down by the depth (0.5).
    EXPECT_NEAR (s.left[(size_t) (0.125 * rate)], 0.25f, 0.01f);
    EXPECT_NEAR (s.right[(size_t) (0.125 * rate)], 0.5f, 1e-3f);
}

TEST (AutoPan, ControlOnlyLeavesAudioExact)
{
    auto slot = initEffectSlot (EffectKind::autoPan);
    slot.params[4] = 1.0f;
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = noise (1024);
    const auto orig = s;
    fx->setPosition (240.0);
    fx->process (s.left.data(), s.right.data(), 1024, slot.params.data(), 120.0);
    EXPECT_EQ (s.left, orig.left);
    EXPECT_EQ (s.right, orig.right);
    const float r1 = fx->readout (0);
    fx->setPosition (480.0);
    fx->process (s.left.data(), s.right.data(), 1024, slot.params.data(), 120.0);
    EXPECT_NE (fx->readout (0), r1);
}

TEST (AutoPan, StepsBackAndForthAndConstantPowerCentre)
{
    // Rhythm steps, 2 steps back and forth, depth 1, pan centred: full left, then full right.
    auto slot = initEffectSlot (EffectKind::autoPan);
    slot.params[7] = 1.0f;   // Rhythm steps
    slot.params[1] = 1.0f;   // depth 1
    slot.params[10] = 0.0f;  // no smoothing
    slot.params[11] = 0.0f;  // 2 steps
    slot.params[12] = 0.4f;  // 1/4: a step is one beat
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    fx->setPosition (0.0);
    auto s = constant (48000);
    render (*fx, s, slot.params.data(), 120.0, 48000);
    EXPECT_LT (s.right[(size_t) (0.4 * rate)], 1e-3f);
    EXPECT_NEAR (s.left[(size_t) (0.4 * rate)], 0.5f, 1e-3f);
    EXPECT_LT (s.left[(size_t) (0.9 * rate)], 1e-3f);

    // LFO with depth 0 (d = -1... use 0.5 for d = 0): centred and 3 dB down on both sides.
    auto centre = initEffectSlot (EffectKind::autoPan);
    centre.params[7] = 0.5f;
    centre.params[1] = 0.5f;
    auto fx2 = createEffectForSlot (centre);
    fx2->prepare (rate);
    auto t = constant (256);
    fx2->process (t.left.data(), t.right.data(), 256, centre.params.data(), 120.0);
    EXPECT_NEAR (db (t.left[100] / 0.5), -3.01, 0.02);
    EXPECT_NEAR (db (t.right[100] / 0.5), -3.01, 0.02);
}

TEST (AutoPan, AnalogStageKeepsSilenceSilent)
{
    auto slot = initEffectSlot (EffectKind::autoPan);
    slot.params[7] = 0.5f;
    slot.params[15] = 1.0f;
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    Stereo s (512);
    fx->process (s.left.data(), s.right.data(), 512, slot.params.data(), 0.0);
    EXPECT_EQ (peak (s.left) + peak (s.right), 0.0);
}

TEST (Squeeze, DefaultsQuantiseHalfTheSignal)
{
    auto slot = initEffectSlot (EffectKind::squeeze);
    auto fx = createEffectForSlot (slot);
    fx->prepare (44100.0);
    auto s = sine (440.0, 44100.0, 512, 0.3f);
    const auto in = s.left;
    fx->process (s.left.data(), s.right.data(), 512, slot.params.data(), 120.0);
    const float levels = (float) std::pow (2.0, 15.0 * 32767.0 / 32768.0);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (s.left[i], 0.5f * in[i] + 0.5f * std::nearbyint (in[i] * levels) / levels, 1e-6f);
}

TEST (Squeeze, StepsGateAndSilence)
{
    auto slot = initEffectSlot (EffectKind::squeeze);
    slot.params[1] = 1.0f;      // all wet
    slot.params[2] = 1.0f;      // one level a unit
    auto fx = createEffectForSlot (slot);
    fx->prepare (44100.0);
    Stereo s (4);
    s.left = { 0.4f, 0.5f, -0.6f, 1.5f };
    fx->process (s.left.data(), s.right.data(), 4, slot.params.data(), 120.0);
    const float vol = 127.0f / 127.0f;
    EXPECT_FLOAT_EQ (s.left[0], 0.0f * vol);
    EXPECT_FLOAT_EQ (s.left[1], 0.0f);  // half rounds to even
    EXPECT_FLOAT_EQ (s.left[2], -1.0f);
    EXPECT_FLOAT_EQ (s.left[3], 2.0f);

    // Silence is returned untouched even at another volume.
    auto loud = initEffectSlot (EffectKind::squeeze);
    loud.params[0] = 1.0f;
    auto fx2 = createEffectForSlot (loud);
    fx2->prepare (44100.0);
    Stereo quiet (64);
    quiet.left[5] = 0.0000005f;
    fx2->process (quiet.left.data(), quiet.right.data(), 64, loud.params.data(), 120.0);
    EXPECT_EQ (quiet.left[5], 0.0000005f);

    // Relation 1 with Amount 0 mutes every impact stretch of the preserve length.
    auto gate = initEffectSlot (EffectKind::squeeze);
    gate.params[1] = 1.0f;
    gate.params[2] = 0.0f;
    gate.params[8] = 1.0f / 3.0f;
    auto fx3 = createEffectForSlot (gate);
    fx3->prepare (44100.0);
    auto ones = noise (44100);
    for (auto& v : ones.left)
        v = 0.5f;
    ones.right = ones.left;
    render (*fx3, ones, gate.params.data());
    const double preserve = std::pow (44101.0, 7500.0 / 44100.0) - 1.0;
    EXPECT_NEAR (ones.left[(size_t) (preserve * 0.5)], 0.5f * 127.0f / 127.0f, 1e-6f);
    EXPECT_EQ (ones.left[(size_t) (preserve * 1.5)], 0.0f);
}

TEST (AutoPan, TempoBelowOneCountsAsOne)
{
    // Tempo 0 (a stopped or unknown tempo) and anything below 1 BPM move the pan as 1 BPM does,
    // in every mode, where a slower tempo would stall it or divide by zero.
    struct Mode
    {
        const char* name;
        EffectSlot slot;
    };
    const Mode modes[] = {
        { "DR LFO", slotWith (EffectKind::autoPan, { { 0, 1.0f / 64.0f }, { 1, 1.0f }, { 7, 0.0f } }) },
        { "rhythm steps", slotWith (EffectKind::autoPan, { { 7, 1.0f }, { 1, 1.0f }, { 10, 0.5f }, { 12, 1.0f } }) },
    };
    const auto run = [] (const EffectSlot& slot, double tempo)
    {
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        fx->setPosition (0.0);
        auto s = constant (48000);
        render (*fx, s, slot.params.data(), tempo);
        return s;
    };
    for (const auto& mode : modes)
    {
        const auto atOne = run (mode.slot, 1.0);
        for (const double tempo : { 0.0, 0.25, -10.0 })
        {
            const auto slow = run (mode.slot, tempo);
            EXPECT_EQ (slow.left, atOne.left) << mode.name << " at " << tempo;
            EXPECT_EQ (slow.right, atOne.right) << mode.name << " at " << tempo;
        }
        // The mode follows the tempo, so equal renders above say something.
        EXPECT_NE (run (mode.slot, 2.0).left, atOne.left) << mode.name;
    }
}
