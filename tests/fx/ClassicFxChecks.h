#pragma once

#include "FxTestSignals.h"

#include "fx/ParamText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Checks shared by the tests of the classic DO Rodive effects: each runs at several rates and must
// give the same output for any split of the signal into blocks.
namespace kelv::fxtest
{
constexpr double classicRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int classicBlocks[] = { 64, 256, 1000 };

using EffectMaker = std::function<std::unique_ptr<Effect>()>;

/** Renders a signal through a freshly made and prepared effect. */
inline Stereo renderFresh (const EffectMaker& make, const EffectSlot& slot, Stereo s, double rate, int block, double tempo = 120.0)
{
    auto fx = make();
    fx->prepare (rate);
    render (*fx, s, slot.params.data(), tempo, block);
    return s;
}

/** The output for blocks of 64, 256 and 1000 samples matches the one-block output within tolerance,
    at 44.1, 48 and 96 kHz, from a frame on (effects whose gains fade in per block settle first). */
inline void expectSameForAnySplit (const EffectMaker& make, const EffectSlot& slot, const Stereo& input, float tolerance = 0.0f,
                                   double tempo = 120.0, size_t from = 0)
{
    for (double rate : classicRates)
    {
        const auto whole = renderFresh (make, slot, input, rate, (int) input.size(), tempo);
        for (int block : classicBlocks)
        {
            const auto split = renderFresh (make, slot, input, rate, block, tempo);
            float worst = 0.0f;
            for (size_t i = from; i < input.size(); ++i)
                worst = std::max ({ worst, std::abs (split.left[i] - whole.left[i]), std::abs (split.right[i] - whole.right[i]) });
            EXPECT_LE (worst, tolerance) << "rate " << rate << " block " << block;
        }
    }
}

inline Stereo impulse (size_t n, float leftValue = 1.0f, float rightValue = 1.0f, size_t at = 0)
{
    Stereo s (n);
    s.left[at] = leftValue;
    s.right[at] = rightValue;
    return s;
}

/** Deterministic random bytes for the reader fuzz tests; seed carries over between calls. */
inline std::vector<std::uint8_t> randomBytes (size_t n, unsigned& seed)
{
    std::vector<std::uint8_t> bytes (n);
    for (auto& b : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        b = (std::uint8_t) (seed >> 24);
    }
    return bytes;
}

/** One expected parameter text. */
struct TextCase
{
    EffectKind kind;
    std::uint32_t index;
    float value;
    const char* text;
};

inline void expectTexts (std::initializer_list<TextCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (formatNativeParam (c.kind, c.index, c.value, 120.0), c.text) << effectKindName (c.kind) << " " << c.index;
}
} // namespace kelv::fxtest
