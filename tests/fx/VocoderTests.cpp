#include "FxTestSignals.h"

#include "fx/core/Vocoder.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

TEST (Vocoder, BandsParameterAndFlatLevels)
{
    struct Case
    {
        float bands;
        int count;
    };
    for (auto c : { Case { 0.4f, 16 }, Case { 1.0f, 128 }, Case { -0.2f, 4 } })
    {
        auto slot = initEffectSlot (EffectKind::vocoder);
        slot.params[0] = c.bands;
        Vocoder v ({});
        v.prepare (48000.0);
        Stereo s (64);
        v.process (s.left.data(), s.right.data(), 64, slot.params.data(), 120.0);
        EXPECT_EQ ((int) v.configuration().bands, c.count);
        EXPECT_EQ (v.configuration().levels[0], 1.0f);
    }
}

TEST (Vocoder, OutputFollowsTheModulatorAndIsMono)
{
    auto slot = initEffectSlot (EffectKind::vocoder);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    // Modulator (left): noise for the first half, silence after. Carrier (right): a buzz.
    Stereo s (48000);
    auto n = noise (24000);
    for (size_t i = 0; i < 24000; ++i)
        s.left[i] = n.left[i];
    for (size_t i = 0; i < s.size(); ++i)
        s.right[i] = (float) ((i % 109) / 109.0 - 0.5);
    render (*fx, s, slot.params.data());
    EXPECT_EQ (s.left, s.right);
    const double talking = rms (s.left, 12000, 24000), quiet = rms (s.left, 44000, 48000); // 100 ms release
    EXPECT_GT (talking, 0.01);
    EXPECT_LT (quiet, talking * 0.05);
}

TEST (Vocoder, SideInputsWithNullPointersAreSilent)
{
    auto slot = initEffectSlot (EffectKind::vocoder);
    slot.params[16] = 1.0f;
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = noise (4096);
    for (size_t start = 0; start < s.size(); start += 512)
    {
        fx->setSidechain (nullptr, nullptr);
        fx->setCarrier (nullptr, nullptr);
        fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 120.0);
    }
    EXPECT_EQ (peak (s.left), 0.0);
}
