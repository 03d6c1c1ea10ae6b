#include "VexicFixtures.h"
#include "instruments/vexic/VexicEngine.h"
#include "tests/instruments/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace vexictest;
using vexic::VexicEngine;

struct EngineRig
{
    std::unique_ptr<vexic::VexicSettingsBlock> block;
    std::unique_ptr<VexicEngine> engine;

    explicit EngineRig (const std::vector<std::uint8_t>& state = vexic::defaultDrState(), double rate = 44100.0)
        : block (vexic::makeSettingsBlock (vexic::readState (state), vexic::loadBuiltinSpectra ({}))), engine (VexicEngine::create())
    {
        engine->configure (rate, *block);
    }
    VexicEngine* operator->() { return engine.get(); }

    void press (int key, double velocity = 1.0) { engine->noteOn (key, (std::pow (11.0, 1.28 * velocity) - 1.0) / 10.0, 1.0, 0.0, 0.0); }
    void lift (int key)
    {
        engine->keyLevel[(size_t) key] = 0.0f;
        engine->noteOff (key);
    }
    void controller (int n, float value)
    {
        engine->cc[(size_t) n] = value;
        engine->controlChange (n);
    }
    int voiceOf (int key) const
    {
        for (int i = 0; i < 32; ++i)
            if (engine->voices[(size_t) i].key == key)
                return i;
        return -1;
    }
    test::Stereo render (int n)
    {
        test::Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        engine->render (s.left.data(), s.right.data(), n);
        return s;
    }
};

/** The raw value of a step parameter that gives step value v. */
float stepValue (int v) { return std::max (0.0f, ((float) v + (v >= 0 ? 0.5f : -0.5f) + 26.0f) / 50.0f); }

TEST (VexicEngineSetup, DefaultPatchMapsToItsEngineValues)
{
    EngineRig rig;
    EXPECT_FLOAT_EQ (rig->gain, 1.0f);
    EXPECT_EQ (rig->transpose, 0.0f);
    EXPECT_EQ (rig->bendRange, 2.0f);
    EXPECT_EQ (rig->polyphony, 8);
    EXPECT_EQ (rig->seqSteps, 16);
    EXPECT_TRUE (rig->osc[0].on);
    EXPECT_FLOAT_EQ (rig->osc[0].mix, 1.0f);
    for (int o = 1; o < 6; ++o)
    {
        EXPECT_FALSE (rig->osc[(size_t) o].on);
        EXPECT_EQ (rig->osc[(size_t) o].mix, 0.0f);
    }
    EXPECT_EQ (rig->filterMode, 0);
    EXPECT_EQ (rig->unisonVoices, 1);
}

TEST (VexicEngineSetup, ParameterMappingTable)
{
    EngineRig rig;
    struct Case
    {
        int number;
        float raw;
        std::function<double (const VexicEngine&)> read;
        double expected;
    };
    const std::vector<Case> cases = {
        { 302, 0.0f, [] (const VexicEngine& e) { return e.unisonVoices; }, 1 },
        { 302, 7.0f, [] (const VexicEngine& e) { return e.unisonVoices; }, 8 },
        { 302, std::nanf (""), [] (const VexicEngine& e) { return e.unisonVoices; }, 1 },
        { 332, 0.5f, [] (const VexicEngine& e) { return e.modAmount[0]; }, 0.0 },
        { 332, 0.0f, [] (const VexicEngine& e) { return e.modAmount[0]; }, -0.99 },
        { 332, 1.0f, [] (const VexicEngine& e) { return e.modAmount[0]; }, 1.0 },
        { 333, std::nanf (""), [] (const VexicEngine& e) { return e.modAmount[1]; }, -0.99 },
        { 2, 1.0f, [] (const VexicEngine& e) { return e.transpose; }, 24 },
        { 3, 1.0f, [] (const VexicEngine& e) { return e.ampAttack; }, 50 },
        { 3, 0.0f, [] (const VexicEngine& e) { return e.ampAttack; }, 0.00101 },
        { 6, 0.0f, [] (const VexicEngine& e) { return e.ampRelease; }, 0.35 * 0.00101 + 0.02 },
        { 10, 0.0f, [] (const VexicEngine& e) { return e.glideTime; }, 0.0001 },
        { 23, 0.25f, [] (const VexicEngine& e) { return e.filterEnvAmount; }, -0.25 },
        { 295, 1.0f, [] (const VexicEngine& e) { return e.bendRange; }, 12 },
        { 31, 1.0f, [] (const VexicEngine& e) { return e.osc[0].coarse; }, 99 },
        { 37, 0.0f, [] (const VexicEngine& e) { return e.osc[0].fine; }, -0.99 },
        { 43, 1.0f, [] (const VexicEngine& e) { return e.osc[0].freqShift; }, 4000 },
        { 110, 0.5f, [] (const VexicEngine& e) { return e.osc[1].fmTo[0]; }, 0.25 },
        { 145, 0.25f, [] (const VexicEngine& e) { return e.osc[0].lfo1Amount; }, -0.49 },
        { 146, 0.25f, [] (const VexicEngine& e) { return e.osc[1].lfo1Amount; }, -0.50 },
        { 303, 3.0f, [] (const VexicEngine& e) { return e.glideMode; }, 3 },
        { 324, 16.0f, [] (const VexicEngine& e) { return e.modDest[0]; }, 15 },
        { 300, 7.0f, [] (const VexicEngine& e) { return e.filterMode; }, 3 },
    };
    for (const auto& c : cases)
    {
        rig->setParameter (c.number, c.raw);
        EXPECT_NEAR (c.read (*rig.engine), c.expected, 1e-6) << c.number << " " << c.raw;
    }
}

TEST (VexicEngineSetup, ModulationMatrixControllersAndLinks)
{
    // Slot 1: controller 1 into the cutoff at full amount.
    auto state = stateWith ({ { 316, 8.0f }, { 324, 16.0f }, { 332, 1.0f }, { 15, 0.3f } });
    state[9628] = 74; // Gain follows controller 74
    EngineRig rig (state);
    EXPECT_NEAR (rig->cutoff, 0.3, 1e-6);
    rig.controller (1, 0.5f);
    EXPECT_NEAR (rig->cutoff, 0.8, 1e-6);
    rig.controller (1, 1.0f);
    EXPECT_NEAR (rig->cutoff, 1.0, 1e-6); // clamped
    rig.controller (74, 0.25f);
    EXPECT_FLOAT_EQ (rig->params[0], 0.25f);
    EXPECT_NEAR (rig->gain, std::pow (10.0, -0.75), 1e-6);

    rig.controller (121, 0.0f);
    EXPECT_EQ (rig->cc[7], 1.0f);
    EXPECT_EQ (rig->cc[10], 0.5f);
    for (int n = 0; n < 128; ++n)
        if (n != 7 && n != 10)
            EXPECT_EQ (rig->cc[(size_t) n], 0.0f) << n;
    EXPECT_NEAR (rig->cutoff, 0.3, 1e-6);

    // Destination value 0 modulates nothing.
    EngineRig none (stateWith ({ { 316, 8.0f }, { 324, 0.0f }, { 332, 1.0f }, { 15, 0.3f } }));
    none.controller (1, 0.5f);
    EXPECT_NEAR (none->cutoff, 0.3, 1e-6);
}

TEST (VexicEngineSetup, WaveSelectorsOutsideTheRangeKeepTheWave)
{
    EngineRig rig (stateWith ({ { 306, 33.0f }, { 307, -1.0f } }));
    EXPECT_EQ (rig->waves[0], rig.block->sine.get());
    EXPECT_EQ (rig->waves[1], rig.block->sine.get());
    EXPECT_NE (rig->waves[0], nullptr);
}

TEST (VexicEngineVoices, StealingLimitsAndTheSinglePath)
{
    EngineRig rig;
    for (int k = 0; k < 8; ++k)
        rig.press (50 + k);
    rig.lift (53);
    rig.lift (51);
    rig.press (70); // the oldest released voice among the eight
    EXPECT_EQ (rig.voiceOf (70), 1);
    rig.press (71);
    EXPECT_EQ (rig.voiceOf (71), 3);
    rig.press (72); // none released: the oldest held
    EXPECT_EQ (rig.voiceOf (72), 0);

    EngineRig single;
    single->voiceLimit = -1;
    single.press (60);
    single.press (64);
    EXPECT_EQ (single->voices[0].key, 64);
    EXPECT_EQ (single.voiceOf (60), -1);
}

TEST (VexicEngineVoices, MonophonicLegatoReturnsToTheHeldKey)
{
    EngineRig rig (stateWith ({ { 301, 0.0f } }));
    rig.press (60);
    rig.render (512);
    const auto elapsed = rig->voices[0].elapsed;
    rig.press (64);
    EXPECT_EQ (rig->voices[0].key, 64);
    EXPECT_EQ (rig->voices[0].elapsed, elapsed); // not restarted
    rig.lift (64);
    EXPECT_EQ (rig->voices[0].key, 60);
    EXPECT_FALSE (rig->voices[0].released);
    rig.lift (60);
    EXPECT_TRUE (rig->voices[0].released);
}

TEST (VexicEngineVoices, GlideModesAndTimes)
{
    // Mode 2 glides any distance in the glide time; mode 0 glides 12 semitones in it.
    for (int mode : { 0, 2 })
    {
        EngineRig rig (stateWith ({ { 10, 0.5f }, { 303, (float) mode } })); // 0.125 s
        rig.press (48);
        rig.press (72);
        const auto& v = rig->voices[(size_t) rig.voiceOf (72)];
        EXPECT_EQ (v.glidePitch, 48.0f);
        const float distance = mode == 2 ? 24.0f : 12.0f;
        EXPECT_NEAR (v.glideRate, distance / (0.125 * 44100.0), 1e-9);
    }
    EngineRig quick (stateWith ({ { 10, 0.05f } })); // below 0.001 s
    quick.press (48);
    quick.press (72);
    EXPECT_EQ (quick->voices[(size_t) quick.voiceOf (72)].glidePitch, 72.0f);
}

TEST (VexicEngineVoices, SustainPedalHoldsReleasedKeys)
{
    EngineRig rig;
    rig.press (60);
    rig.controller (64, 1.0f);
    rig.lift (60);
    EXPECT_FALSE (rig->voices[(size_t) rig.voiceOf (60)].released);
    rig.controller (64, 0.0f);
    EXPECT_TRUE (rig->voices[(size_t) rig.voiceOf (60)].released);
}

TEST (VexicEngineSequencer, ChordsDecideTheSteps)
{
    struct Case
    {
        std::vector<int> keys;
        int step, note;
    };
    const std::vector<Case> cases = {
        { { 60, 64, 67 }, 0, 60 }, // major on C: root 0
        { { 60, 64, 67 }, 3, 64 }, // the major map
        { { 60, 63, 66 }, 7, 66 }, // diminished: the fifth is flat
        { { 60, 63, 66 }, 0, 60 },
        { { 62 }, 0, 62 },         // a single key: root 2, no chord
        { { 62 }, 3, 65 },
        { { 60 }, -24, 36 },
        { { 60 }, -26, -1 },       // rest
        { { 60 }, -25, -2 },       // hold
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig->setSeqParameter (163, stepValue (c.step));
        for (int k : c.keys)
            rig.press (k);
        EXPECT_EQ (rig->prepared[0].notes[0], c.note) << c.keys.size() << " " << c.step;
    }
    EngineRig high;
    high->setSeqParameter (163, stepValue (24));
    high.press (120);
    EXPECT_GE (high->prepared[0].notes[0], 108);
    EXPECT_LE (high->prepared[0].notes[0], 119);

    EngineRig dual;
    dual->setSeqParameter (161, 1.0f);
    dual->setSeqParameter (162, 47.5f / 63.0f); // 48 steps
    dual->setSeqParameter (163 + 37, stepValue (5));
    dual.press (60);
    EXPECT_EQ (dual->seqCount, 32);
    EXPECT_EQ (dual->prepared[5].notes[1], 65);
}

TEST (VexicEngineSequencer, PingPongOrderAndPlaySwitch)
{
    auto state = stateWith ({ { 157, 1.0f }, { 159, 1.0f }, { 162, 3.5f / 63.0f } });
    for (int s = 0; s < 4; ++s)
        setParam (state, 163 + s, stepValue (s));
    EngineRig rig (state);
    rig.press (60);
    std::vector<int> order;
    for (int chunk = 0; chunk < 2000 && order.size() < 8; ++chunk)
    {
        rig.render (64);
        if (rig->laneNote[0] >= 0 && (order.empty() || order.back() != rig->laneNote[0] - 60))
            order.push_back (rig->laneNote[0] - 60);
    }
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 2, 1, 0, 1 }));

    // Setting play to what it is does nothing; turning it off lets every key go.
    rig->setSeqParameter (157, 1.0f);
    EXPECT_NE (rig->keyLevel[60], 0.0f);
    rig->setSeqParameter (157, 0.0f);
    EXPECT_EQ (rig->keyLevel[60], 0.0f);
    EXPECT_FALSE (rig->seqPlay);
}

TEST (VexicEngineRender, FrequenciesStayBetweenZeroAndJustBelowHalfTheRate)
{
    // Coarse +99 semitones on key 127 asks for far more than the rate allows; a shift of
    // -4000 Hz on a low key asks for less than nothing.
    EngineRig high (stateWith ({ { 31, 1.0f }, { 2, 1.0f } }));
    high.press (127);
    high.render (300);
    const auto& top = high->voices[(size_t) high.voiceOf (127)].subs[0];
    EXPECT_NEAR ((double) top.increment / 4294967295.0, 0.49, 1e-6);

    EngineRig low (stateWith ({ { 43, 0.0f } }));
    low->osc[0].freqShiftReached = low->osc[0].freqShift;
    low.press (20);
    low.render (300);
    EXPECT_EQ (low->voices[(size_t) low.voiceOf (20)].subs[0].increment, 0u);
}

TEST (VexicEngineSequencer, PingPongOverOneStepStaysOnIt)
{
    EngineRig rig (stateWith ({ { 157, 1.0f }, { 159, 1.0f }, { 162, 0.0f }, { 163, stepValue (3) } }));
    rig.press (60);
    int steps = 0;
    for (int chunk = 0; chunk < 400; ++chunk)
    {
        const bool due = rig->seqStepDue;
        rig.render (64);
        steps += due ? 1 : 0;
        ASSERT_EQ (rig->laneNote[0], 63) << chunk;
        ASSERT_EQ (rig->seqCurrent >= -1 && rig->seqCurrent <= 1, true) << chunk;
    }
    EXPECT_GE (steps, 4); // sixteenths at 125 BPM
}

TEST (VexicEngineRender, VoicesEndAndLfosFollowTheTempo)
{
    EngineRig silent (stateWith ({ { 25, 0.0f } }));
    silent.press (60);
    silent.render (64);
    EXPECT_FALSE (silent->hasVoices());

    EngineRig rig (stateWith ({ { 296, 4.0f } }));
    rig->tempo = 120.0;
    rig.render (64);
    EXPECT_NEAR (rig->lfoIncrement[0] * 44100.0, 2.0, 1e-9);

    // A released voice ends once its release time has passed, whatever its level.
    EngineRig release (stateWith ({ { 6, 0.5f } }));
    release.press (60);
    release.render (4410);
    release.lift (60);
    const double seconds = release->ampRelease;
    int rendered = 0;
    while (release->hasVoices() && rendered < 10 * 44100)
    {
        release.render (128);
        rendered += 128;
    }
    EXPECT_NEAR (rendered / 44100.0, seconds, 0.01);
}
} // namespace
} // namespace kelv
