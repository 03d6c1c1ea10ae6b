// The Ravizad on an insert: routing of modulator and carrier (own signal, side-chain, second input,
// left/right encoding, internal carrier chord), chunking, the maximizer stage, reported against
// measured latency, block splits, and damaged slot states.

#include "FxTestSignals.h"
#include "RavizadTestStates.h"
#include "ZavovarTestStates.h"
#include "tests/instruments/ziveda/ZivedaSoundFixture.h"
#include "tests/support/DrpFixture.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "fx/classic4/RavizadEffect.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::ravizad;

namespace
{
constexpr double ravizadKey60 = 523.251130601197; // the FM engine's key 60

std::unique_ptr<RavizadEffect> ravizadOf (const RavizadState& s, const SlotState& records = {}, double rate = 48000.0)
{
    auto fx = std::make_unique<RavizadEffect> (writeSlotState (ravizadStateBytes (s), records));
    fx->prepare (rate);
    fx->reset();
    return fx;
}

Stereo ravizadChord (double rate, size_t n)
{
    Stereo s (n);
    for (double hz : { 300.0, 1000.0, 4000.0 })
    {
        const auto t = sine (hz, rate, n, 0.3f);
        for (size_t i = 0; i < n; ++i)
        {
            s.left[i] += t.left[i];
            s.right[i] += t.right[i];
        }
    }
    return s;
}

/** Renders with optional side-chain and second-input signals handed over before every block. */
void renderRouted (Effect& fx, Stereo& s, const Stereo* side, const Stereo* second, int block, bool nullSide = false)
{
    const std::array<float, EffectSlot::numParams> params {};
    for (size_t start = 0; start < s.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, s.size() - start);
        if (nullSide)
            fx.setSidechain (nullptr, nullptr);
        else if (side != nullptr)
            fx.setSidechain (side->left.data() + start, side->right.data() + start);
        if (second != nullptr)
            fx.setCarrier (second->left.data() + start, second->right.data() + start);
        fx.process (s.left.data() + start, s.right.data() + start, n, params.data(), 120.0);
    }
}

/** Level of 1 kHz over the louder of 300 Hz and 4 kHz, in dB, over the second half. */
double ravizadSelectivity (const std::vector<float>& v, double rate)
{
    const size_t from = v.size() / 2, to = v.size();
    const double others = std::max (toneLevel (v, 300.0, rate, from, to), toneLevel (v, 4000.0, rate, from, to));
    return db (toneLevel (v, 1000.0, rate, from, to) / others);
}
} // namespace

TEST (RavizadEffect, WithoutStatePassesThrough)
{
    // Every setting lives in the slot state: no slot parameters.
    const auto& descriptor = describeNativeEffect (EffectKind::ravizad);
    EXPECT_STREQ (descriptor.name, "Ravizad");
    EXPECT_TRUE (descriptor.params.empty());

    std::unique_ptr<Effect> made[2] = { createNativeEffect (EffectKind::ravizad), createEffectForSlot (initEffectSlot (EffectKind::ravizad)) };
    for (auto& fx : made)
    {
        fx->prepare (48000.0);
        auto s = noise (3000);
        const auto before = s;
        render (*fx, s, std::array<float, EffectSlot::numParams> {}.data());
        EXPECT_EQ (s.left, before.left);
        EXPECT_EQ (s.right, before.right);
        EXPECT_EQ (fx->latencySamples(), 0);
    }
}

TEST (RavizadEffect, RoutesModulatorAndCarrier)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const size_t n = (size_t) (rate * 0.4);
        const auto chord = ravizadChord (rate, n), tone = sine (1000.0, rate, n);
        auto s = ravizadNeutralState();
        s.vdz = 0;

        // Side-chain modulator on the insert's own chord.
        s.modInput = 1;
        auto fx = ravizadOf (s, {}, rate);
        auto out = chord;
        renderRouted (*fx, out, &tone, nullptr, 256);
        EXPECT_GT (ravizadSelectivity (out.left, rate), 30.0) << rate;

        // Side-chain setter with null buffers: a silent modulator opens no band.
        fx = ravizadOf (s, {}, rate);
        out = chord;
        renderRouted (*fx, out, nullptr, nullptr, 256, true);
        EXPECT_LT (peak (out.left), 1e-6);

        // No side-chain this block: the insert's own signal modulates, as with "Mod input" 0.
        s.modInput = 3;
        fx = ravizadOf (s, {}, rate);
        auto own = chord;
        renderRouted (*fx, own, nullptr, nullptr, 256);
        s.modInput = 0;
        fx = ravizadOf (s, {}, rate);
        auto ownZero = chord;
        renderRouted (*fx, ownZero, &tone, nullptr, 256);
        EXPECT_EQ (own.left, ownZero.left);
        EXPECT_GT (peak (own.left), 0.01);

        // Second input as carrier, own tone as modulator.
        s.carInput = 2;
        fx = ravizadOf (s, {}, rate);
        out = tone;
        renderRouted (*fx, out, nullptr, &chord, 256);
        EXPECT_GT (ravizadSelectivity (out.left, rate), 30.0) << rate;

        // Left/right encoding: left modulates, right carries, whatever the inputs say.
        s.lrEncoding = true;
        fx = ravizadOf (s, {}, rate);
        out = tone;
        out.right = chord.right;
        renderRouted (*fx, out, &chord, &chord, 256);
        EXPECT_GT (ravizadSelectivity (out.left, rate), 30.0) << rate;
        EXPECT_GT (ravizadSelectivity (out.right, rate), 30.0) << rate;
    }
}

TEST (RavizadEffect, InternalCarrierWithoutPatchGivesTheModulator)
{
    auto s = ravizadNeutralState();
    s.carInput = -1;
    s.carrierNotes = { 60 };
    s.vdz = 500; // the stage does not run either
    auto fx = ravizadOf (s);
    EXPECT_TRUE (fx->carrierLess());
    EXPECT_EQ (fx->latencySamples(), 0);
    auto out = noise (5000);
    const auto own = out;
    renderRouted (*fx, out, nullptr, nullptr, 1000);
    EXPECT_EQ (out.left, own.left);

    s.modInput = 1;
    fx = ravizadOf (s);
    const auto side = sine (700.0, 48000.0, 5000);
    out = own;
    renderRouted (*fx, out, &side, nullptr, 1000);
    EXPECT_EQ (out.left, side.left);
    EXPECT_EQ (out.right, side.right);
}

TEST (RavizadEffect, InternalCarrierPlaysItsHeldChord)
{
    const std::vector<int> keys { 48, 52, 55 };
    auto s = ravizadNeutralState();
    s.carInput = -1;
    s.carrierNotes = { keys.begin(), keys.end() };
    const auto patch = test::ZivedaSound().state();

    // Nothing to play: no record, no notes, or bytes that are no patch.
    EXPECT_EQ (createZivedaCarrier (s, {}), nullptr);
    EXPECT_EQ (createZivedaCarrier (ravizadNeutralState(), patch), nullptr);
    EXPECT_EQ (createZivedaCarrier (s, std::vector<std::uint8_t> (40, 7)), nullptr);

    auto carrier = createZivedaCarrier (s, patch);
    ASSERT_NE (carrier, nullptr);
    for (double rate : { 44100.0, 96000.0 })
    {
        carrier->prepare (rate);
        std::vector<float> out (2 * 1300);
        carrier->render (out.data(), 1300);
        EXPECT_EQ (carrier->playerRuns(), 3); // 512, 512 and 276 frames
        const size_t n = (size_t) rate / 2;
        std::vector<float> longer (2 * n);
        carrier->render (longer.data(), (int) n);
        std::vector<float> left (n);
        for (size_t i = 0; i < n; ++i)
            left[i] = longer[2 * i];
        for (int key : keys)
        {
            const double hz = ravizadKey60 * std::pow (2.0, (key - 60) / 12.0);
            EXPECT_GT (toneLevel (left, hz, rate, n / 2, n), 0.05) << key << " at " << rate; // still sounding
        }
        EXPECT_LT (toneLevel (left, ravizadKey60, rate, n / 2, n), 0.01);
    }

    // On the insert: a noise modulator shapes the chord.
    auto fx = ravizadOf (s, { {}, {}, patch });
    ASSERT_NE (fx->internalCarrier(), nullptr);
    EXPECT_FALSE (fx->carrierLess());
    auto out = noise (24000, 5, 0.5f);
    renderRouted (*fx, out, nullptr, nullptr, 512);
    const double hz48 = ravizadKey60 * std::pow (2.0, -1.0);
    EXPECT_GT (toneLevel (out.left, hz48, 48000.0, 12000, 24000), 10.0 * toneLevel (out.left, 1000.0, 48000.0, 12000, 24000));
}

TEST (RavizadEffect, LongBlocksRunInChunks)
{
    auto fx = ravizadOf (ravizadNeutralState());
    auto s = noise (5000);
    renderRouted (*fx, s, nullptr, nullptr, 5000);
    EXPECT_EQ (fx->engineRuns(), 3); // 2048, 2048 and 904 frames
}

TEST (RavizadEffect, MaximizerStageFromPresetOrFallback)
{
    auto s = ravizadNeutralState();
    s.vdz = 0;
    EXPECT_EQ (ravizadOf (s)->fallbackStages(), 0u);
    s.vdz = 400;
    auto fallback = ravizadOf (s);
    EXPECT_FALSE (fallback->hasPresetStage());
    EXPECT_EQ (fallback->fallbackStages(), 2u);
    EXPECT_EQ (ravizadOf (s, { {}, std::vector<std::uint8_t> (100, 3), {} })->fallbackStages(), 2u); // unreadable preset

    const auto preset = zavovartest::buildState (zavovartest::StateSpec {});
    auto staged = ravizadOf (s, { {}, preset, {} });
    EXPECT_TRUE (staged->hasPresetStage());
    EXPECT_EQ (staged->fallbackStages(), 0u);
    auto out = ravizadChord (48000.0, 9600);
    renderRouted (*staged, out, nullptr, nullptr, 256);
    EXPECT_GT (rms (out.left, 4800), 0.001);
}

TEST (RavizadEffect, ReportedLatencyIsMeasured)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int draftStored : { 1, 0 })
            for (int vdz : { 0, 300 })
            {
                auto s = ravizadNeutralState();
                s.carLevel = 12800;
                s.carLp = 65536;
                s.wet = 0;
                s.vdz = vdz;
                s.draftStored = draftStored;
                auto fx = ravizadOf (s, {}, rate);
                Stereo impulse (4000);
                impulse.left[200] = impulse.right[200] = 0.5f;
                renderRouted (*fx, impulse, nullptr, nullptr, 64);
                const size_t at = onset (impulse.left, 0, 0.05f);
                EXPECT_EQ ((int) at - 200, fx->latencySamples()) << rate << " draft " << (draftStored == 0) << " vdz " << vdz;
                if (vdz == 0)
                    EXPECT_EQ (impulse.left[at], 0.5f);
            }
}

TEST (RavizadEffect, SameOutputForAnyBlockSplit)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int draftStored : { 1, 0 })
        {
            auto s = ravizadNeutralState();
            s.draftStored = draftStored;
            s.unison = 1;
            s.modInput = 1;
            s.carLevel = 3000;
            s.modLevel = 3000;
            s.vdz = 200;
            const auto side = noise (9000, 4, 0.4f);
            const auto chord = ravizadChord (rate, 9000);
            auto reference = ravizadOf (s, {}, rate);
            auto expected = chord;
            renderRouted (*reference, expected, &side, nullptr, 2048);
            for (int block : { 64, 256, 1000 })
            {
                auto fx = ravizadOf (s, {}, rate);
                auto out = chord;
                renderRouted (*fx, out, &side, nullptr, block);
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_NEAR (out.left[i], expected.left[i], 1e-5) << rate << " block " << block << " frame " << i;
            }
        }
}

TEST (RavizadEffect, DamagedSlotStatesNeverCrash)
{
    std::mt19937 random (11);
    auto s = ravizadNeutralState();
    s.carInput = -1;
    s.carrierNotes = { 60, 64 };
    const auto good = writeSlotState (ravizadStateBytes (s), { {}, zavovartest::buildState (zavovartest::StateSpec {}), test::ZivedaSound().state() });
    std::vector<std::vector<std::uint8_t>> cases;
    for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 97)
        cases.emplace_back (good.begin(), good.begin() + (long) cut);
    for (int k = 0; k < 60; ++k)
    {
        auto bytes = good;
        for (int flips = 0; flips < 4; ++flips)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        cases.push_back (bytes);
        std::vector<std::uint8_t> noiseBytes (random() % 3000);
        for (auto& b : noiseBytes)
            b = (std::uint8_t) random();
        cases.push_back (noiseBytes);
    }
    for (const auto& bytes : cases)
    {
        RavizadEffect fx (bytes);
        fx.prepare (44100.0);
        auto out = noise (700);
        renderRouted (fx, out, nullptr, nullptr, 700);
        for (float v : out.left)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_GE (fx.latencySamples(), 0);
    }
}

TEST (RavizadDrImport, StateOnlyKeepsTheTracksAndWarns)
{
    EXPECT_FALSE (ravizadSlotFromDrState (std::vector<std::uint8_t> (300, 9)).has_value());
    struct Case
    {
        int modInput, carInput, vdz;
        bool lrEncoding;
        int sidechain, sidechain2;
        std::vector<std::string> warnings;
    };
    const std::string carrierWarning = "Ravizad: internal carrier synth not available (modulator only)";
    const std::string stageWarning = "Ravizad: Vadezizavovor stage approximated (VDZ.dat not found)";
    for (const auto& c : { Case { 3, 2, 0, false, 3, 2, {} }, Case { 3, 2, 0, true, 0, 0, {} }, Case { 1, -1, 0, false, 1, -1, { carrierWarning } },
                           Case { 1, -1, 0, true, 0, 0, {} }, Case { 0, 0, 150, false, 0, 0, { stageWarning } } })
    {
        auto s = ravizadNeutralState();
        s.modInput = c.modInput;
        s.carInput = c.carInput;
        s.vdz = c.vdz;
        s.lrEncoding = c.lrEncoding;
        const auto dr = ravizadStateBytes (s);
        const auto r = ravizadSlotFromDrState (dr);
        ASSERT_TRUE (r.has_value());
        EXPECT_EQ (r->slot.kind, (std::uint8_t) EffectKind::ravizad);
        EXPECT_EQ (r->slot.state, dr);
        EXPECT_EQ (r->sidechainTrack, c.sidechain);
        EXPECT_EQ (r->sidechain2Track, c.sidechain2);
        EXPECT_EQ (r->warnings, c.warnings);
        // Through the import's dispatch by plugin name.
        const auto slot = nativeSlotFromDrState ("Ravizad", dr, 120.0);
        ASSERT_TRUE (slot.has_value());
        EXPECT_EQ (slot->state, dr);
    }
}

TEST (RavizadDrImport, InstallationFilesBecomeRecords)
{
    auto s = ravizadNeutralState();
    s.carInput = -1;
    s.vdz = 300;
    s.carrierNotes = { 60 };
    s.carrierPreset = "Warm pad";
    const auto patch = test::ZivedaSound().state();
    const auto vdz = zavovartest::buildState (zavovartest::StateSpec {});
    test::DrpEvents preset;
    preset.data (213, patch);
    std::vector<std::string> asked;
    const DrFileReader installed = [&] (const std::string& path) -> std::vector<std::uint8_t> {
        asked.push_back (path);
        if (path == "Plugins\\Rurodi\\Effects\\Ravizad\\Data\\VDZ.dat")
            return vdz;
        if (path == "Plugins\\Rurodi\\Effects\\Ravizad\\Synthesizer\\Data\\Presets\\Warm pad.DRST")
            return preset.bytes();
        return {};
    };
    const auto dr = ravizadStateBytes (s);
    auto r = ravizadSlotFromDr (dr, installed);
    ASSERT_TRUE (r.has_value());
    EXPECT_TRUE (r->warnings.empty());
    const auto parts = readSlotState (r->slot.state);
    EXPECT_EQ (parts.drState, dr);
    EXPECT_EQ (parts.vdzPreset, vdz);
    EXPECT_EQ (parts.carrierPatch, patch);
    RavizadEffect fx (r->slot.state);
    EXPECT_NE (fx.internalCarrier(), nullptr);
    EXPECT_TRUE (fx.hasPresetStage());

    // A preset name that leaves the presets folder is never looked up.
    for (const std::string name : { "..\\..\\secret", "C:\\x", "\\root", "a/../../b" })
    {
        s.carrierPreset = name;
        asked.clear();
        r = ravizadSlotFromDr (ravizadStateBytes (s), installed);
        ASSERT_TRUE (r.has_value());
        EXPECT_EQ (asked.size(), 1u) << name; // only VDZ.dat
        EXPECT_TRUE (readSlotState (r->slot.state).carrierPatch.empty());
        EXPECT_EQ (r->warnings.size(), 1u);
    }

    // Nothing installed: the plain DR state and both warnings.
    s.carrierPreset = "Warm pad";
    r = ravizadSlotFromDr (ravizadStateBytes (s), [] (const std::string&) { return std::vector<std::uint8_t> {}; });
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->slot.state, ravizadStateBytes (s));
    EXPECT_EQ (r->warnings.size(), 2u);
}
