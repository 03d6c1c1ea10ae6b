#include "FxTestSignals.h"

#include "engine/rack/RenderRecords.h"
#include "fx/core/HardwareInsert.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kelv;
using namespace kelv::fxtest;

TEST (HardwareInsert, NoOutputGivesDryDelayedByLatency)
{
    auto slot = initEffectSlot (EffectKind::hardwareInsert);
    slot.params[8] = 100.0f / 65536.0f;
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    EXPECT_EQ (fx->latencySamples(), 100);
    auto s = noise (1024);
    const auto in = s.left;
    fx->attachRack (nullptr, nullptr, 0);
    fx->process (s.left.data(), s.right.data(), 1024, slot.params.data(), 120.0);
    for (size_t i = 100; i < 1024; ++i)
        ASSERT_EQ (s.left[i], in[i - 100]);
    EXPECT_FLOAT_EQ (fx->readout (7), 1.0f / 16.0f);

    slot.params[8] = 1.0f;
    EXPECT_EQ (createEffectForSlot (slot)->latencySamples(), 65535);
    slot.params[8] = 0.5f;
    EXPECT_EQ (createEffectForSlot (slot)->latencySamples(), 32768);
}

TEST (HardwareInsert, MeasuresTheRoundTripThroughALoop)
{
    constexpr int block = 512, loopDelay = 1000;
    auto inputs = std::make_unique<AudioInputBlock>();
    auto outputs = std::make_unique<DirectOutputBlock>();
    outputs->enabled = true;
    std::vector<float> history, input ((size_t) block);
    inputs->inputs[0] = input.data();
    inputs->inputs[1] = input.data();
    inputs->inputCount = 2;

    auto slot = initEffectSlot (EffectKind::hardwareInsert);
    slot.params[4] = 1.0f / 128.0f; // Out 1
    slot.params[6] = 1.0f / 128.0f; // In 1
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);

    const float firstCount = fx->readout (6);
    Stereo s ((size_t) block);
    for (int b = 0; b < 400 && fx->readout (6) == firstCount; ++b)
    {
        if (b == 1)
            slot.params[9] = 1.0f; // request a measurement
        const size_t t = (size_t) b * block;
        for (int i = 0; i < block; ++i)
        {
            const long long from = (long long) t + i - loopDelay;
            input[(size_t) i] = from >= 0 ? history[(size_t) from] : 0.0f;
        }
        std::fill (outputs->outputs[0], outputs->outputs[0] + block, 0.0f);
        std::fill (outputs->outputs[1], outputs->outputs[1] + block, 0.0f);
        fx->attachRack (inputs.get(), outputs.get(), 0);
        fx->process (s.left.data(), s.right.data(), block, slot.params.data(), 120.0);
        history.insert (history.end(), outputs->outputs[0], outputs->outputs[0] + block);
    }
    EXPECT_NEAR (fx->readout (4), 0.5f, 0.01f);
    EXPECT_EQ ((int) std::lround (fx->readout (5) * 65536.0f), loopDelay);
    EXPECT_EQ (outputs->writtenMask & 3u, 3u);
}

TEST (HardwareInsert, MissingInputsLeaveTheScaledDry)
{
    auto outputs = std::make_unique<DirectOutputBlock>();
    outputs->enabled = true;
    auto inputs = std::make_unique<AudioInputBlock>();
    inputs->inputCount = 0;
    auto slot = initEffectSlot (EffectKind::hardwareInsert);
    slot.params[4] = 1.0f / 128.0f;
    slot.params[6] = 3.0f / 128.0f;
    slot.params[2] = 0.25f;
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = noise (256);
    const auto in = s.left;
    fx->attachRack (inputs.get(), outputs.get(), 0);
    fx->process (s.left.data(), s.right.data(), 256, slot.params.data(), 120.0);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ (s.left[i], in[i] * 0.75f);
    EXPECT_FLOAT_EQ (fx->readout (7), 4.0f / 16.0f);
    EXPECT_EQ (hwinsert::formatParam (8, 0.5f), "32768 smp");
    EXPECT_EQ (hwinsert::formatParam (4, 0.0f), "None");
}
