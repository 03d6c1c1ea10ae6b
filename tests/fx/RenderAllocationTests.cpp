// Render paths allocate nothing: global allocation is counted while effects process.

#include "FxTestSignals.h"
#include "RavizadTestStates.h"
#include "ZavovarTestStates.h"
#include "tests/instruments/ziveda/ZivedaSoundFixture.h"

#include "fx/EffectDescriptors.h"
#include "fx/zavovar/ZavovarEffect.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<int>& allocations = kelv::test::countedAllocations;
} // namespace

using namespace kelv;
using namespace kelv::fxtest;

TEST (RenderAllocation, EffectsProcessWithoutAllocating)
{
    KeySet keys[4];
    keys[0].add (60);
    keys[1].add (64);
    float sideL[512] {}, sideR[512] {};
    float sendL[512] {}, sendR[512] {};
    for (int kind = 0; kind <= 116; ++kind)
    {
        auto slot = initEffectSlot (toEffectKind ((std::uint8_t) kind));
        if (kind == 15)
        {
            slot.branches.resize (2);
            slot.branches[0].chain = { initEffectSlot (EffectKind::compressor), initEffectSlot (EffectKind::autoPan) };
            slot.branches[1].chain = { initEffectSlot (EffectKind::pitchCorrect) };
            slot.links.push_back ({ 0, 1, 0, 0, { 0.2f, 0.8f } });
        }
        auto fx = createEffectForSlot (slot);
        fx->prepare (48000.0);
        auto s = noise (4096, (unsigned) kind + 1);
        allocations = 0;
        kelv::test::countAllocationsOnThisThread (true);
        for (size_t start = 0; start < s.size(); start += 512)
        {
            fx->attachRack (nullptr, nullptr, 0);
            fx->setSendOutputAt (0, sendL, sendR);
            fx->setSendOutputAt (1, sendL, sendR);
            fx->setPosition ((double) start);
            fx->setIntState (1);
            fx->setNoteInput (keys, 4);
            fx->setSidechain (sideL, sideR);
            fx->setCarrier (sideL, sideR);
            fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 128.0);
            fx->readout (0);
        }
        fx->reset();
        fx->requestReset();
        kelv::test::countAllocationsOnThisThread (false);
        EXPECT_EQ (allocations.load(), 0) << "kind " << kind;
    }
}

TEST (RenderAllocation, SuiteEffectsWithTheirHeaviestSettings)
{
    const std::pair<EffectKind, std::vector<std::pair<int, float>>> cases[] = {
        { EffectKind::kilnChannel, { { 4, 0.0f }, { 6, 1.0f }, { 5, 0.5f } } },
        { EffectKind::ridgeStrip, { { 1, 0.5f }, { 2, 0.5f }, { 17, 0.6f }, { 21, 0.5f }, { 79, 1.0f }, { 69, 1.0f } } },
        { EffectKind::ridgeStrip, { { 1, 0.5f }, { 2, 0.001f }, { 17, 0.6f }, { 21, 0.5f }, { 79, 1.0f }, { 76, 1.0f } } },
        { EffectKind::ridgeStrip, { { 1, 0.5f }, { 2, 0.5f }, { 3, 0.9f }, { 6, 0.2f }, { 17, 0.6f }, { 21, 0.5f }, { 32, 1.0f }, { 75, 1.0f }, { 69, 1.0f } } },
        { EffectKind::ridgeStrip, { { 1, 0.5f }, { 2, 0.5f }, { 9, 0.8f }, { 17, 0.6f }, { 21, 0.5f }, { 70, 1.0f }, { 72, 1.0f }, { 69, 1.0f }, { 31, 0.5f } } },
        { EffectKind::ridgeStrip, { { 34, 1.0f }, { 38, 1.0f }, { 42, 1.0f }, { 44, 1.0f }, { 48, 1.0f }, { 50, 1.0f }, { 59, 1.0f }, { 67, 1.0f } } },
        { EffectKind::glowLeveler, { { 9, 1.0f }, { 2, 1.0f } } },
        { EffectKind::hushDeEsser, { { 18, 1.0f }, { 11, 0.5f }, { 15, 1.0f } } },
        { EffectKind::hushDeEsser, { { 19, 1.0f }, { 22, 1.0f }, { 13, 0.5f } } },
        { EffectKind::hushDeEsser, { { 9, 1.0f }, { 4, 1.0f } } },
        { EffectKind::aether, { { 7, 0.0f }, { 2, 1.0f } } },
        { EffectKind::ember, { { 0, 0.8f }, { 127, 25.0f / 28.0f }, { 35, 0.6f }, { 8, 1.0f }, { 31, 0.7f }, { 37, 0.8f }, { 138, 1.0f } } },
        { EffectKind::ember, { { 92, 1.0f }, { 138, 1.0f }, { 0, 0.5f }, { 8, 1.0f }, { 145, 0.34f }, { 146, 0.5f }, { 147, 0.9f }, { 130, 0.9f } } },
        { EffectKind::ember, { { 92, 1.0f }, { 13, 1.0f }, { 0, 0.5f }, { 8, 1.0f }, { 35, 0.5f }, { 39, 0.5f } } },
        { EffectKind::ember, { { 72, 1.0f }, { 73, 1.0f }, { 74, 1.0f }, { 75, 1.0f }, { 77, 1.0f }, { 80, 1.0f }, { 159, 1.0f }, { 138, 1.0f } } },
        { EffectKind::epochVerb, { { 16, 0.0f }, { 12, 1.0f }, { 15, 0.0f } } },
        { EffectKind::foilPlate, { { 12, 1.0f }, { 14, 1.0f } } },
        { EffectKind::nebula, { { 13, 1.0f }, { 1, 1.0f } } },
        { EffectKind::halo, { { 2, 1.0f }, { 10, 0.25f } } },
        { EffectKind::horizon, { { 9, 1.0f }, { 21, 1.0f }, { 10, 1.0f } } },
        { EffectKind::orbit, { { 5, 6.0f / 11.0f } } },
        { EffectKind::vadovavo, { { 33, 1.0f }, { 1, 1.0f }, { 11, 1.0f } } },
        { EffectKind::vadovavo, { { 74, 0.34f }, { 11, 1.0f } } },
        { EffectKind::vadovavo, { { 50, 1.0f }, { 54, 1.0f }, { 15, 1.0f }, { 27, 0.75f }, { 28, 0.5f }, { 103, 1.0f }, { 73, 1.0f } } },
        { EffectKind::vadovavo, { { 101, 6.0f / 31.0f }, { 104, 1.0f }, { 15, 0.5f }, { 103, 1.0f }, { 73, 1.0f }, { 13, 0.7f }, { 98, 0.8f } } },
        { EffectKind::vadovavo, { { 101, 28.0f / 31.0f }, { 104, 1.0f }, { 1, 1.0f }, { 102, 0.5f }, { 13, 1.0f } } },
        { EffectKind::latticeMod, { { 29, 1.0f }, { 30, 1.0f }, { 31, 1.0f }, { 20, 0.5f } } },
    };
    for (const auto& [kind, values] : cases)
    {
        auto slot = initEffectSlot (kind);
        for (auto [i, v] : values)
            slot.params[(size_t) i] = v;
        auto fx = createEffectForSlot (slot);
        fx->prepare (96000.0);
        auto s = noise (6000, 3);
        allocations = 0;
        kelv::test::countAllocationsOnThisThread (true);
        for (size_t start = 0; start < s.size(); start += 3000)
            fx->process (s.left.data() + start, s.right.data() + start, 3000, slot.params.data(), 128.0);
        fx->reset();
        kelv::test::countAllocationsOnThisThread (false);
        EXPECT_EQ (allocations.load(), 0) << effectKindName (kind);
    }
}

TEST (RenderAllocation, DescriptorLookupAfterFirstUseAllocatesNothing)
{
    describeNativeEffect (EffectKind::eq); // builds the table
    allocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    float sum = 0.0f;
    for (int kind = 0; kind < 256; ++kind)
    {
        const auto& d = describeNativeEffect (toEffectKind ((std::uint8_t) kind));
        if (! d.params.empty())
            sum += d.params[0].defaultValue;
    }
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (sum, 0.0f);
}

TEST (RenderAllocation, ClassicFourKindsWithMovingSettings)
{
    // Settings that make these kinds do all their work: LFOs, targets, cross gains, DR modes.
    const std::pair<EffectKind, std::vector<std::pair<int, float>>> cases[] = {
        { EffectKind::rurodiRapidDist, { { 0, 1.0f }, { 2, 1.0f }, { 3, 0.5f } } },
        { EffectKind::rurodiPanzira, { { 2, 1.0f }, { 3, 0.5f }, { 4, 1.0f }, { 5, 1.0f } } },
        { EffectKind::rurodiBalance, { { 0, 0.9f } } },
        { EffectKind::rurodiSend, { { 0, 0.2f }, { 2, 0.5f }, { 3, 0.01f } } },
        { EffectKind::rurodiZangor, { { 0, 1.0f }, { 1, 1.0f }, { 3, 1.0f } } },
        { EffectKind::rurodiFlanger, { { 1, 1.0f }, { 5, 0.5f }, { 6, 1.0f } } },
        { EffectKind::rurodiPhaser, { { 5, 1.0f }, { 6, 0.9f } } },
        { EffectKind::rurodiDelayBank, { { 0, 0.5f }, { 3, 0.7f } } },
        { EffectKind::rurodiMultiband, { { 1, 1.0f }, { 2, 1.0f }, { 4, 0.3f } } },
        { EffectKind::rurodiZorodUzuzozude, { { 0, 0.5f }, { 2, 1.0f }, { 3, 1.0f } } },
        { EffectKind::peq, { { 0, 1.0f / 7.0f }, { 2, 0.8f }, { 29, 0.0f }, { 36, 0.5f }, { 37, 2.0f / 3.0f } } },
        { EffectKind::peq, { { 0, 1.0f / 7.0f }, { 2, 0.8f }, { 36, 1.0f } } },
    };
    float sendL[512] {}, sendR[512] {};
    for (const auto& [kind, values] : cases)
    {
        auto slot = initEffectSlot (kind);
        for (auto [i, v] : values)
            slot.params[(size_t) i] = v;
        auto fx = createEffectForSlot (slot);
        fx->prepare (48000.0);
        auto s = noise (8192, 7);
        allocations = 0;
        kelv::test::countAllocationsOnThisThread (true);
        for (size_t start = 0; start < s.size(); start += 512)
        {
            fx->setSendOutputAt (0, sendL, sendR);
            fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 128.0);
        }
        fx->reset();
        kelv::test::countAllocationsOnThisThread (false);
        EXPECT_EQ (allocations.load(), 0) << effectKindName (kind);
    }
}

TEST (RenderAllocation, DynamicsKindsAtTheirHeaviestSettingsProcessWithoutAllocating)
{
    float sideL[512] {}, sideR[512] {};
    for (const auto& slot : { slotWith (EffectKind::apexLimiter, { { 15, 1.0f }, { 19, 1.0f }, { 9, 1.0f }, { 5, 1.0f } }),
                              slotWith (EffectKind::sentryGate, { { 27, 1.0f }, { 9, 1.0f }, { 12, 1.0f }, { 10, 0.3f }, { 11, 0.7f } }),
                              slotWith (EffectKind::crestCompressor, { { 33, 1.0f }, { 10, 1.0f }, { 11, 1.0f }, { 18, 0.125f }, { 7, 1.0f }, { 39, 1.0f } }),
                              slotWith (EffectKind::facetEq, { { 5, 0.125f }, { 47, 0.2f }, { 10, 0.375f }, { 74, 0.75f }, { 80, 1.0f } }),
                              slotWith (EffectKind::facetEq, { { 5, 0.125f }, { 47, 0.2f }, { 60, 1.0f }, { 61, 0.0f } }),
                              slotWith (EffectKind::facetEq, { { 5, 0.125f }, { 47, 0.2f }, { 60, 0.5f }, { 61, 0.25f } }),
                              slotWith (EffectKind::facetEq, { { 5, 0.125f }, { 43, 0.2f }, { 91, 1.0f }, { 99, 0.8f }, { 114, 1.0f }, { 60, 1.0f } }),
                              slotWith (EffectKind::prismMultiband, { { 84, 0.0f }, { 85, 1.0f }, { 44, 0.5f }, { 76, 1.0f }, { 100, 1.0f }, { 83, 1.0f } }),
                              slotWith (EffectKind::prismMultiband, { { 84, 1.0f }, { 85, 1.0f }, { 123, 1.0f }, { 76, 1.0f } }),
                              slotWith (EffectKind::quellDenoiser, { { 0, 1.0f }, { 1, 1.0f } }),
                              slotWith (EffectKind::quellDenoiser, { { 3, 1.0f } }),
                              slotWith (EffectKind::geminiDoubler, { { 4, 1.0f }, { 33, 1.0f }, { 43, 1.0f }, { 12, 1.0f }, { 11, 0.3f } }) })
    {
        auto fx = createEffectForSlot (slot);
        fx->prepare (96000.0);
        auto s = noise (4096, 3);
        allocations = 0;
        kelv::test::countAllocationsOnThisThread (true);
        for (size_t start = 0; start < s.size(); start += 512)
        {
            fx->setSidechain (sideL, sideR);
            fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 120.0);
        }
        fx->reset();
        kelv::test::countAllocationsOnThisThread (false);
        EXPECT_EQ (allocations.load(), 0) << (int) slot.kind;
    }
}

TEST (RenderAllocation, ZavovarSlotsWithTheirHeaviestSettings)
{
    // The oversampled linear-phase crossover with RMS detectors and saturation in every band.
    zavovartest::StateSpec spec;
    spec.oversampling = 1;
    spec.fir = 1;
    for (int b = 0; b < 4; ++b)
    {
        spec.bandWord (b, 12) = 1;
        spec.bandWord (b, 4) = b % 2 ? 400 : -400;
        spec.curves[(size_t) (2 * b)] = zavovartest::limiterCurve (0.3);
    }
    auto slot = initEffectSlot (EffectKind::zavovar);
    slot.state = zavovarfx::encodeSlotState ({ 0, 700, zavovartest::buildState (spec) });
    auto fx = createEffectForSlot (slot);
    fx->prepare (96000.0);
    auto s = noise (8192, 9);
    allocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (size_t start = 0; start < s.size(); start += 1024)
        fx->process (s.left.data() + start, s.right.data() + start, 1024, slot.params.data(), 120.0);
    fx->reset();
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (fx->latencySamples(), 0);
}

TEST (RenderAllocation, VoiceShiftTrackingAVoiceProcessesWithoutAllocating)
{
    KeySet keys[2];
    keys[1].add (64);
    for (float mode : { 0.0f, 0.5f, 1.0f })
    {
        const auto slot = slotWith (EffectKind::voiceShift, { { 3, mode }, { 2, 1.0f }, { 4, 1.0f }, { 5, 0.5f }, { 6, 2.0f / 128.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (96000.0);
        auto s = sine (220.0, 96000.0, 8192);
        allocations = 0;
        kelv::test::countAllocationsOnThisThread (true);
        for (size_t start = 0; start < s.size(); start += 512)
        {
            fx->setNoteInput (keys, 2);
            fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 120.0);
        }
        fx->reset();
        kelv::test::countAllocationsOnThisThread (false);
        EXPECT_EQ (allocations.load(), 0) << mode;
    }
}

TEST (RenderAllocation, RavizadSlotsWithTheirHeaviestSettings)
{
    // Draft rates, unison, RMS detection, shaping, noise, the unvoiced detector, the internal
    // carrier and both kinds of maximizer stage.
    auto heavy = ravizadNeutralState();
    heavy.draftStored = 0;
    heavy.unison = 4;
    heavy.bands = 100;
    heavy.order = 4;
    heavy.holdRms = true;
    heavy.noise = 6000;
    heavy.modLevel = heavy.carLevel = 9000;
    heavy.toMod = heavy.toNoise = heavy.fromCar = heavy.fromConsonants = true;
    heavy.curves[11] = ravizadFlatCurve (0.4);
    heavy.curves[12] = ravizadFlatCurve (0.7);
    heavy.vdz = 600;
    auto synth = heavy;
    synth.carInput = -1;
    synth.carrierNotes = { 48, 55, 60 };
    auto encoded = heavy;
    encoded.lrEncoding = true;
    encoded.draftStored = 1;
    const std::vector<std::uint8_t> states[] = {
        ravizad::writeSlotState (ravizadStateBytes (heavy), {}),
        ravizad::writeSlotState (ravizadStateBytes (synth), { {}, zavovartest::buildState ({}), test::ZivedaSound().state() }),
        ravizadStateBytes (encoded),
    };
    float sideL[3000] {}, sideR[3000] {};
    for (const auto& state : states)
    {
        auto slot = initEffectSlot (EffectKind::ravizad);
        slot.state = state;
        auto fx = createEffectForSlot (slot);
        fx->prepare (96000.0);
        auto s = noise (9000, 5);
        allocations = 0;
        kelv::test::countAllocationsOnThisThread (true);
        for (size_t start = 0; start < s.size(); start += 3000)
        {
            fx->setSidechain (sideL, sideR);
            fx->setCarrier (sideL, sideR);
            fx->process (s.left.data() + start, s.right.data() + start, 3000, slot.params.data(), 133.0);
        }
        fx->reset();
        kelv::test::countAllocationsOnThisThread (false);
        EXPECT_EQ (allocations.load(), 0);
    }
}
