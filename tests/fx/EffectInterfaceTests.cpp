#include "FxTestSignals.h"

#include "fx/core/Eq.h"
#include "fx/core/ParallelEffect.h"
#include "fx/core/ParametricEq.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
struct SendOnly : Effect
{
    float* left = nullptr;
    int calls = 0;
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float*, float*, int, const float*, double) noexcept override {}
    void setSendOutput (float* l, float*) noexcept override
    {
        left = l;
        ++calls;
    }
};
} // namespace

TEST (EffectInterface, DefaultsOfTheBase)
{
    SendOnly fx;
    float a[4] {}, b[4] {};
    fx.setSendOutputAt (0, a, b);
    fx.setSendOutputAt (1, b, a);
    EXPECT_EQ (fx.calls, 1);
    EXPECT_EQ (fx.left, a);
    EXPECT_EQ (fx.getParameter (3), -1.0f);
    EXPECT_EQ (fx.readout (0), 0.0f);
    EXPECT_EQ (fx.latencySamples(), 0);
    EXPECT_FALSE (fx.tryUpdate ({ 1, 2, 3 }));

    auto delay = createNativeEffect (EffectKind::delay);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (delay->readout (i), 0.0f);
}

TEST (EffectFactory, KindsWithoutAClassGiveTheBasicEq)
{
    for (int kind : { 0, 4, 116, 200, 255 })
    {
        auto fx = createNativeEffect (toEffectKind ((std::uint8_t) kind));
        EXPECT_NE (dynamic_cast<Eq*> (fx.get()), nullptr) << kind;
        auto slot = initEffectSlot (toEffectKind ((std::uint8_t) kind));
        EXPECT_NE (dynamic_cast<Eq*> (createEffectForSlot (slot).get()), nullptr) << kind;
    }
    EXPECT_NE (dynamic_cast<ParallelEffect*> (createNativeEffect (EffectKind::parallel).get()), nullptr);
    EXPECT_NE (dynamic_cast<ParametricEq*> (createNativeEffect (EffectKind::peq).get()), nullptr);

    // A family kind outside this build still passes its signal.
    for (int kind = 1; kind <= lastEffectKind; ++kind)
    {
        auto family = createNativeEffect (toEffectKind ((std::uint8_t) kind));
        if (dynamic_cast<BypassEffect*> (family.get()) == nullptr)
            continue;
        family->prepare (48000.0);
        auto s = noise (256);
        const auto in = s.left;
        render (*family, s, initEffectSlot (toEffectKind ((std::uint8_t) kind)).params.data());
        EXPECT_EQ (s.left, in) << kind;
        break;
    }
}

TEST (CoreParallel, MixThresholdsAndPieces)
{
    // An entry with mix 0 is skipped: its state does not advance.
    auto slot = initEffectSlot (EffectKind::parallel);
    slot.branches.resize (1);
    auto delay = initEffectSlot (EffectKind::delay);
    delay.params[2] = 1.0f;
    delay.params[1] = 0.0f;
    delay.mix = 0.0f;
    slot.branches[0].chain.push_back (delay);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    Stereo imp (2048);
    imp.left[0] = 1.0f;
    render (*fx, imp, slot.params.data());
    EXPECT_EQ (peak (imp.left, 1), 0.0);

    // Mix 0.9995 runs in place without the dry blend.
    auto mute = initEffectSlot (EffectKind::utility);
    mute.params[0] = 0.0f;
    mute.mix = 0.9995f;
    auto inPlace = initEffectSlot (EffectKind::parallel);
    inPlace.branches.resize (1);
    inPlace.branches[0].chain.push_back (mute);
    auto fx2 = createEffectForSlot (inPlace);
    fx2->prepare (48000.0);
    auto s = noise (512);
    render (*fx2, s, inPlace.params.data());
    EXPECT_EQ (peak (s.left), 0.0);

    // A 5000-sample block goes through in pieces with the same result as smaller blocks.
    auto chain = initEffectSlot (EffectKind::parallel);
    chain.branches.resize (1);
    chain.branches[0].chain.push_back (initEffectSlot (EffectKind::chorus));
    auto big = createEffectForSlot (chain), small = createEffectForSlot (chain);
    big->prepare (48000.0);
    small->prepare (48000.0);
    auto a = noise (5000), b = noise (5000);
    render (*big, a, chain.params.data(), 120.0, 5000);
    render (*small, b, chain.params.data(), 120.0, 1000);
    EXPECT_EQ (a.left, b.left);
}
