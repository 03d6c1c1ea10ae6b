// Zivero engine details measured through the instrument and the output stages on their own.
#include "instruments/drgen/zivero/ZiveroInstrument.h"
#include "instruments/InstrumentKind.h"
#include "model/ChannelDef.h"
#include "presets/natives/NativeParams.h"
#include "TestSignals.h"
#include "ZiveroFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;

ChannelDef ziveroEngineChannel (bool oxu, std::map<int, float> values = {}, std::vector<std::pair<int, int>> routing = {})
{
    const auto& files = ZiveroEngineFiles::get();
    ChannelDef c;
    c.sample = oxu ? files.oxu : files.zivero;
    c.pluginState = oxu ? ziveroOxuState (values, 4, routing, ! routing.empty()) : ziveroClassicState (values);
    return c;
}

std::unique_ptr<ZiveroInstrument> ziveroEnginePlayer (const ChannelDef& c)
{
    auto inst = std::make_unique<ZiveroInstrument>();
    inst->prepare (44100.0);
    inst->configure (c, 120.0);
    std::vector<float> l (64), r (64);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f); // installs the engine
    return inst;
}

const ZiveroVoice* voicePlaying (const ZiveroEngine& e, int key)
{
    for (const auto& v : e.voices)
        if (v.key == key)
            return &v;
    return nullptr;
}

TEST (ZiveroEngine, RenderGainsBecomeVolumeAndPan)
{
    struct Case
    {
        float left, right;
        int volume, pan;
    };
    for (const auto& c : { Case { 1.0f, 1.0f, 127, 0 }, Case { 0.5f, 0.5f, 95, 0 }, Case { std::sqrt (2.0f), 0.0f, 127, -64 }, Case { 0.0f, 0.0f, 0, 0 },
                           Case { 0.0f, std::sqrt (2.0f), 127, 64 } })
    {
        auto inst = ziveroEnginePlayer (ziveroEngineChannel (false));
        std::vector<float> l (32), r (32);
        inst->render (l.data(), r.data(), 32, c.left, c.right);
        const auto& e = *inst->engineInUse();
        EXPECT_EQ ((int) std::lround (e.volumeValue * 127.0f), c.volume) << c.left << " " << c.right;
        EXPECT_EQ ((int) std::lround ((e.panValue - 0.5f) / 0.0078125f), c.pan) << c.left << " " << c.right;
    }
}

TEST (ZiveroEngine, VelocitiesVoicesAndStealing)
{
    auto inst = ziveroEnginePlayer (ziveroEngineChannel (false));
    const auto& e = *inst->engineInUse();
    for (auto [velocity, midi] : { std::pair { 0.5f, 64 }, std::pair { 1.0f, 127 }, std::pair { 0.0f, 0 } })
    {
        inst->noteOn (70, velocity);
        ASSERT_NE (voicePlaying (e, 70), nullptr);
        EXPECT_FLOAT_EQ (voicePlaying (e, 70)->velocity, (float) midi / 127.0f) << velocity;
    }
    inst->noteOff (70);
    std::vector<float> l (16), r (16);
    // Nine keys: the ninth takes the voice that started earliest.
    for (int key = 40; key < 49; ++key)
    {
        inst->noteOn (key, 0.8f);
        inst->render (l.data(), r.data(), 16, 1.0f, 1.0f);
    }
    EXPECT_EQ (voicePlaying (e, 40), nullptr);
    for (int key = 41; key < 49; ++key)
        EXPECT_NE (voicePlaying (e, key), nullptr) << key;
    // A held key struck again keeps its voice.
    const auto* before = voicePlaying (e, 44);
    inst->noteOn (44, 0.3f);
    EXPECT_EQ (voicePlaying (e, 44), before);
    EXPECT_EQ (e.heldCount, 9);
}

TEST (ZiveroEngine, MonoLegatoGlidesBackWithoutRetrigger)
{
    auto inst = ziveroEnginePlayer (ziveroEngineChannel (true, { { 75, 1.0f }, { 76, 1.0f } }));
    const auto& e = *inst->engineInUse();
    std::vector<float> l (2000), r (2000);
    inst->noteOn (60, 0.8f);
    inst->render (l.data(), r.data(), 2000, 1.0f, 1.0f);
    inst->noteOn (64, 0.8f);
    inst->render (l.data(), r.data(), 2000, 1.0f, 1.0f);
    EXPECT_EQ (e.voices[0].key, 64);
    EXPECT_EQ (e.voices[0].env1.stage, 1); // legato: no new attack
    inst->noteOff (64);
    EXPECT_EQ (e.voices[0].key, 60);
    EXPECT_EQ (e.voices[0].env1.stage, 1);
    EXPECT_NEAR (e.voices[0].glideTarget, (60 - 69) / 12.0, 1e-9);
    for (int v = 1; v < 8; ++v)
        EXPECT_EQ (e.voices[(size_t) v].key, -1);
}

TEST (ZiveroEngine, ModulationSlotsMoveTheirTargets)
{
    // Slot 1: key/127 lowers the cutoff of each voice; slot 2: velocity raises the volume.
    auto inst = ziveroEnginePlayer (ziveroEngineChannel (true, { { 37, 0.6f }, { 92, 0.0f }, { 93, 1.0f } }, { { 20, 37 }, { 4, 72 }, { -1, 38 }, { 3, 300 } }));
    const auto& e = *inst->engineInUse();
    inst->noteOn (60, 1.0f);
    ASSERT_NE (voicePlaying (e, 60), nullptr);
    EXPECT_NEAR (voicePlaying (e, 60)->params[37], 0.6f - 60.0f / 127.0f, 1e-6f); // evaluated as the voice starts
    std::vector<float> l (256), r (256);
    inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ (e.applied[72], 1.0f); // 0.5 + velocity, clamped
    EXPECT_FLOAT_EQ (e.applied[38], 0.0f); // a slot without source does nothing
    // A host change of a modulated value moves the centre.
    inst->setParameter (37, 0.9f);
    inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
    EXPECT_NEAR (voicePlaying (e, 60)->params[37], 0.9f - 60.0f / 127.0f, 1e-6f);
}

TEST (ZiveroEngine, ConfigureQueuesSingleValuesAndRebuildsOtherwise)
{
    auto c = ziveroEngineChannel (true);
    auto inst = ziveroEnginePlayer (c);
    const auto* first = inst->engineInUse();
    std::vector<float> l (64), r (64);
    inst->configure (c, 120.0);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (inst->engineInUse(), first);
    auto changed = c;
    natives::writeZiveroOxuParam (changed, 38, 0.7f);
    inst->configure (changed, 120.0);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (inst->engineInUse(), first);
    EXPECT_FLOAT_EQ (first->target[38], 0.7f);
    EXPECT_FLOAT_EQ (first->voices[3].resonance, 0.7f);
    auto longer = changed;
    longer.pluginState.push_back (0);
    inst->configure (longer, 120.0);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_NE (inst->engineInUse(), nullptr);
    EXPECT_NE (inst->engineInUse(), first);
}

// ---- output stages -----------------------------------------------------------------------------

/** Gain in dB of a stereo stage for a sine at hz, measured on the left channel once settled. */
template <typename Stage>
double ziveroStageGainDb (Stage& stage, double hz, double rate)
{
    const int n = 32768;
    std::vector<float> in ((size_t) n), out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        float l = 0.25f * (float) std::sin (2.0 * 3.141592653589793 * hz * i / rate), r = l;
        in[(size_t) i] = l;
        stage.process (l, r);
        out[(size_t) i] = l;
    }
    return 20.0 * std::log10 (toneLevel (out, hz, rate, 8192, (size_t) n) / toneLevel (in, hz, rate, 8192, (size_t) n));
}

TEST (ZiveroEffects, EqualiserBandsShapeTheSpectrum)
{
    struct Case
    {
        const char* what;
        std::map<int, float> settings;
        double hz, db, tolerance;
    };
    const float at1k = (float) (std::log2 (50.0) / 10.036174), at100 = (float) (std::log2 (5.0) / 10.036174), at5k = (float) (std::log2 (250.0) / 10.036174);
    const Case cases[] = {
        { "flat", {}, 1000.0, 0.0, 0.01 },
        { "peak centre", { { 105, 1.0f }, { 108, at1k } }, 1000.0, 16.0, 1.0 },
        { "peak far below", { { 105, 1.0f }, { 108, at1k } }, 40.0, 0.0, 1.0 },
        { "peak far above", { { 105, 1.0f }, { 108, at1k } }, 18000.0, 0.0, 1.5 },
        { "peak cut", { { 105, 0.0f }, { 108, at1k } }, 1000.0, -16.0, 1.0 },
        { "low shelf below", { { 104, 0.875f }, { 107, at100 } }, 20.0, 12.0, 1.5 },
        { "low shelf above", { { 104, 0.875f }, { 107, at100 } }, 5000.0, 0.0, 1.0 },
        { "high shelf above", { { 106, 0.125f }, { 109, at5k } }, 19000.0, -12.0, 2.0 },
        { "high shelf below", { { 106, 0.125f }, { 109, at5k } }, 200.0, 0.0, 1.0 },
        { "narrow high-Q shelf", { { 104, 1.0f }, { 101, 1.0f }, { 107, at100 } }, 5000.0, 0.0, 1.5 },
    };
    for (const auto& c : cases)
    {
        ZiveroEq eq;
        eq.prepare (48000.0);
        eq.setParameter (100, 1.0f);
        for (const auto& [index, value] : c.settings)
            eq.setParameter (index, value);
        EXPECT_NEAR (ziveroStageGainDb (eq, c.hz, 48000.0), c.db, c.tolerance) << c.what;
    }
}

TEST (ZiveroEffects, DelayEchoesAfterItsTime)
{
    for (float feedback : { 0.0f, 0.6f })
    {
        ZiveroDelay delay;
        delay.prepare (48000.0);
        delay.setParameter (111, 0.0f);
        delay.setParameter (113, 0.1f); // 0.059 s
        delay.setParameter (115, feedback);
        delay.setParameter (117, 0.0f); // low-pass in the loop
        delay.setParameter (116, 1.0f);
        delay.setParameter (120, 0.4999f);
        std::vector<float> out (12000);
        for (int i = 0; i < 12000; ++i)
        {
            float l = i == 100 ? 1.0f : 0.0f, r = l;
            delay.process (l, r);
            out[(size_t) i] = l;
        }
        const double echo = 100.0 + 48000.0 * 0.059 + 1.0 + 65.0;
        size_t loudest = 200;
        for (size_t i = 200; i < 5000; ++i)
            if (std::abs (out[i]) > std::abs (out[loudest]))
                loudest = i;
        EXPECT_NEAR ((double) loudest, echo, 8.0) << feedback;
        const double second = rms (out, (size_t) (2 * echo - 200), (size_t) (2 * echo + 100));
        if (feedback == 0.0f)
            EXPECT_LT (second, 1e-6);
        else
            EXPECT_GT (second, 1e-4);
    }
}

TEST (ZiveroEffects, ReverbTailDecaysAndDiffusionZeroIsPlain)
{
    ZiveroReverb reverb;
    reverb.prepare (44100.0);
    reverb.clear();
    reverb.setParameter (121, 1.0f);
    reverb.setParameter (131, 0.0f); // no dry path
    std::vector<float> out (88200);
    for (size_t i = 0; i < out.size(); ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        reverb.process (l, r);
        out[i] = l;
    }
    const double early = rms (out, 2205, 22050), late = rms (out, 66150, 88200);
    EXPECT_GT (early, 1e-4);
    EXPECT_LT (late, early * 0.5);
    EXPECT_TRUE (std::isfinite (peak (out)));
    reverb.setParameter (127, 0.0f);
    float l = 0.0f, r = 0.0f;
    reverb.process (l, r);
    EXPECT_EQ (reverb.c1 + reverb.c2 + reverb.c3 + reverb.c4, 0.0f);
}

TEST (ZiveroEffects, SaturationBoundsAndSilenceAtZeroDrive)
{
    ZiveroSaturator sat;
    sat.prepare (44100.0);
    sat.on = true;
    float l = 0.5f, r = -0.5f;
    sat.process (l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
    for (bool hq : { false, true })
    {
        sat.antiderivative = hq;
        sat.target = std::tan (1.55f);
        float top = 0.0f;
        for (int i = 0; i < 20000; ++i)
        {
            float a = 3.0f * (float) std::sin (i * 0.01), b = a;
            sat.process (a, b);
            if (i > 10000) // the drive has settled at its target
                top = std::max (top, std::abs (a));
        }
        EXPECT_LT (top, 1.0f / (3.0f * 0.99f)) << hq;
        EXPECT_GT (top, 0.2f) << hq;
    }
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (ZiveroEffects, ChorusModeChangesFadeOutWaitAndFadeIn)
{
    const double rate = 48000.0;
    ZiveroChorus chorus;
    chorus.prepare (rate);
    // Mode 0 without a fade passes both channels untouched.
    float l = 0.3f, r = -0.2f;
    chorus.processStage (l, r, false);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, -0.2f);

    chorus.setMode (1.0f / 3.0f);
    const int span = (int) (rate / 200.0);
    const auto run = [&] (int n) {
        for (int i = 0; i < n; ++i)
        {
            float a = (float) std::sin (i * 0.05), b = a;
            chorus.processStage (a, b, false);
        }
    };
    run (3 * span + 10);
    ASSERT_EQ (chorus.mode, 1);
    ASSERT_EQ (chorus.fadeState, 0);
    chorus.setMode (2.0f / 3.0f);
    run (span - 2);
    EXPECT_EQ (chorus.mode, 1); // still fading out
    run (4);
    EXPECT_EQ (chorus.mode, 2);
    EXPECT_EQ (chorus.fadeState, 1);
    run (span - 4);
    EXPECT_LE (chorus.fadeLevel, 0.0f); // the dry stretch
    run (span + 4);
    EXPECT_EQ (chorus.fadeState, 0);
    EXPECT_EQ (chorus.fadeLevel, 1.0f);
}

TEST (ZiveroEffects, FourLineChorusLeavesTheSecondBankAlone)
{
    VorixChorus vorix;
    vorix.prepare (44100.0);
    for (auto [index, value] : { std::pair { 137, 1.0f }, std::pair { 138, 0.5f }, std::pair { 139, 0.5f }, std::pair { 147, 0.5f } })
        vorix.setParameter (index, value);
    float energy = 0.0f;
    for (int i = 0; i < 4000; ++i)
    {
        float a = (float) std::sin (i * 0.03), b = (float) std::cos (i * 0.03);
        vorix.process (a, b);
        energy += a * a;
    }
    EXPECT_GT (energy, 100.0f);
    for (const auto& line : vorix.banks[1].lines)
        EXPECT_EQ (*std::max_element (line.left.begin(), line.left.end()), 0.0f);
    EXPECT_NE (*std::max_element (vorix.banks[0].lines[0].left.begin(), vorix.banks[0].lines[0].left.end()), 0.0f);
}

TEST (ZiveroOscillators, SwitchedOffWaveformsDecayThroughTheLeak)
{
    const auto& tables = *ZiveroEngineFiles::get().ziveroTables;
    ZiveroOscillator o;
    o.increment = 0.01;
    o.leak = std::min (std::pow (0.37f, 10.0f / 44100.0f), 1.0f - 0.2679490f * 0.01f);
    for (int i = 0; i < 4000; ++i)
        o.step (tables.steps.data());
    EXPECT_GT (std::abs (o.output) + std::abs (o.integrator), 0.01f);
    o.saw = o.pulse = o.subLevel = 0.0f;
    for (int i = 0; i < 200000; ++i)
        o.step (tables.steps.data());
    EXPECT_LT (std::abs (o.output), 1e-6f);
    // A sub flip point of 0.99 still turns the sub over once a cycle.
    ZiveroOscillator sub;
    sub.saw = 0.0f;
    sub.subLevel = 1.0f;
    sub.subFlip = 0.99f;
    sub.increment = 0.01;
    int flips = 0;
    float sign = sub.subSign;
    for (int i = 0; i < 1000; ++i)
    {
        sub.step (tables.steps.data());
        flips += sub.subSign != sign;
        sign = sub.subSign;
    }
    EXPECT_EQ (flips, 10);
}

TEST (ZiveroParams, BothKindsAreInTheRegistry)
{
    ASSERT_NE (natives::paramAccess (InstrumentKind::zivero), nullptr);
    ASSERT_NE (natives::paramAccess (InstrumentKind::ziverooxu), nullptr);
    EXPECT_EQ (natives::findParamSpec (InstrumentKind::ziverooxu, 84), nullptr);
    ASSERT_NE (natives::findParamSpec (InstrumentKind::ziverooxu, 154), nullptr);
    EXPECT_EQ (natives::findParamSpec (InstrumentKind::ziverooxu, 154)->name, "HPF on");
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::zivero;
    c.pluginState = ziveroClassicState ({ { 19, 0.25f } });
    EXPECT_EQ (natives::readParam (c, 19), 0.25f);
    EXPECT_TRUE (natives::writeParam (c, 19, 0.75f));
    EXPECT_EQ (readZiveroState (c.pluginState).values[37], 0.75f);
}
} // namespace
} // namespace kelv
