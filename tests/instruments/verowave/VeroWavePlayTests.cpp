// VeroWave rendered and measured: pitch, loops, layers, envelopes, velocity, filters, effects,
// master effects, block splits, allocation and hand-over while playing.
#include "instruments/verowave/VeroWaveInstrument.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/InstrumentFixtures.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/AllocationCounting.h"
#include "VeroWaveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using namespace vwtest;
using test::peak;
using test::rms;
using test::toneLevel;
using test::zeroCrossingHz;

std::unique_ptr<dw::VeroWaveInstrument> makeVero (const dw::Program& program, const std::vector<std::shared_ptr<const SampleData>>& data,
                                                  double rate = 44100.0, std::uint32_t options = 0, bool asInt16 = false)
{
    std::vector<std::shared_ptr<const dw::ZoneSamples>> samples;
    for (const auto& d : data)
        samples.push_back (d != nullptr ? dw::makeZoneSamples (*d, asInt16) : nullptr);
    auto inst = std::make_unique<dw::VeroWaveInstrument> (std::move (samples));
    inst->prepare (rate);
    ChannelDef channel;
    channel.instrument = 39;
    channel.pluginState = stateBytes ({ program }, options);
    inst->configure (channel, 120.0);
    return inst;
}

/** A zone looping a whole-cycle sine of 441 Hz at 44.1 kHz (period 100 frames). */
dw::Zone loopingSineZone()
{
    auto z = playingZone (44100);
    z.playMode = 2;
    z.loopEnd = 44100;
    return z;
}

std::shared_ptr<const SampleData> sine441() { return sineCycles (100, 441); }

TEST (VeroWavePlay, ZonesPlayAtTheirRootTuningAndRate)
{
    struct Case
    {
        double rate;
        int key, root, coarse, fine, tracking;
        float zoneRate;
        double hz;
    };
    const double semitone = std::pow (2.0, 1.0 / 12.0);
    for (const auto& c : std::vector<Case> { { 44100, 60, 60, 0, 0, 100, 44100, 441.0 },
                                             { 48000, 60, 60, 0, 0, 100, 44100, 441.0 },
                                             { 96000, 72, 60, 0, 0, 100, 44100, 882.0 },
                                             { 44100, 60, 60, -12, 0, 100, 44100, 220.5 },
                                             { 48000, 60, 60, 0, 50, 100, 44100, 441.0 * std::pow (semitone, 0.5) },
                                             { 44100, 67, 60, 0, 0, 50, 44100, 441.0 * std::pow (semitone, 3.5) },
                                             { 44100, 60, 60, 0, 0, 100, 22050, 220.5 },
                                             { 96000, 48, 60, 0, 0, -100, 44100, 882.0 },
                                             { 48000, 64, 57, 2, -30, 100, 48000, 480.0 * std::pow (semitone, 8.7) } })
    {
        auto zone = loopingSineZone();
        zone.root = c.root, zone.coarseTune = c.coarse, zone.fineTune = c.fine, zone.keyTracking = c.tracking, zone.sampleRate = c.zoneRate;
        auto inst = makeVero (programOf ({ zone }), { sine441() }, c.rate);
        inst->noteOn (c.key, 0.8f);
        const auto out = test::renderBlocks (*inst, (int) c.rate);
        EXPECT_NEAR (zeroCrossingHz (out.left, c.rate, (size_t) c.rate / 20), c.hz, c.hz * 0.001) << c.rate << " key " << c.key;
    }
}

TEST (VeroWavePlay, TheRootKeyReadsOneFramePerFrame)
{
    auto data = std::make_shared<SampleData>();
    for (int i = 0; i < 3000; ++i)
        data->left.push_back (0.6f * (float) std::sin (i * 0.37) * (float) std::cos (i * 0.011));
    for (bool asInt16 : { false, true })
    {
        auto zone = playingZone (3000);
        zone.modSlots[0] = {};
        auto inst = makeVero (programOf ({ zone }), { data }, 44100.0, 0, asInt16);
        inst->noteOn (60, 0.8f);
        const auto out = test::renderBlocks (*inst, 2900);
        const double gain = 100.0 / 127.0 * 0.5 * (asInt16 ? 32768.0 / 32767.0 : 1.0); // centre pan: sqrt (0.25) a side
        for (int i = 0; i < 2900; ++i)
            ASSERT_NEAR (out.left[(size_t) i], data->left[(size_t) i] * gain, asInt16 ? 4.0e-5 : 1.0e-6) << i;
    }
}

/** The largest step between neighbouring samples. */
double largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    double m = 0.0;
    for (size_t i = from + 1; i < to; ++i)
        m = std::max (m, (double) std::abs (x[i] - x[i - 1]));
    return m;
}

TEST (VeroWavePlay, LoopsWrapWithoutClicks)
{
    // A loop of whole cycles never steps further than the sine itself; a loop that ends half
    // way through a cycle does, which shows the measure sees a click.
    for (double rate : { 44100.0, 48000.0 })
        for (int key : { 60, 67, 53 })
            for (int loopEnd : { 3000, 3025 })
            {
                auto zone = loopingSineZone();
                zone.loopStart = 1000;
                zone.loopEnd = loopEnd;
                auto inst = makeVero (programOf ({ zone }), { sine441() }, rate);
                inst->noteOn (key, 0.8f);
                const auto out = test::renderBlocks (*inst, (int) rate);
                const double hz = 441.0 * std::pow (2.0, (key - 60) / 12.0) * 44100.0 / 44100.0;
                const double amplitude = peak (out.left, 1000);
                const double slope = 2.0 * 3.141592653589793 * hz / rate * amplitude;
                if (loopEnd == 3000)
                    EXPECT_LE (largestStep (out.left, 1000, out.left.size()), slope * 1.01) << rate << " " << key;
                else
                    EXPECT_GT (largestStep (out.left, 1000, out.left.size()), slope * 1.5) << rate << " " << key;
            }
}

TEST (VeroWavePlay, BackAndForthAndPlayOnce)
{
    // Back and forth turns at the loop end and keeps sounding; play-once ends with a 40 ms fade.
    auto zone = loopingSineZone();
    zone.playMode = 4;
    zone.loopStart = 0;
    zone.loopEnd = 2000;
    auto inst = makeVero (programOf ({ zone }), { sine441() });
    inst->noteOn (60, 0.8f);
    auto out = test::renderBlocks (*inst, 44100);
    EXPECT_GT (rms (out.left, 40000), 0.1);

    auto once = playingZone (4400);
    once.ampRelease = 1.0f; // ten seconds, cut short by the end of the sample
    inst = makeVero (programOf ({ once }), { sineCycles (100, 44) });
    inst->noteOn (60, 0.8f);
    out = test::renderBlocks (*inst, 4400 + 1700);
    EXPECT_GT (rms (out.left, 0, 4400), 0.05);
    EXPECT_FALSE (inst->isSilent()); // the 40 ms release is still running
    test::renderBlocks (*inst, 100);
    EXPECT_TRUE (inst->isSilent());
}

TEST (VeroWavePlay, StartsSlicesChannelsAndSilentZones)
{
    // A ramp whose value tells the frame it was read from: value = frame / 4000.
    auto ramp = std::make_shared<SampleData>();
    for (int i = 0; i < 4000; ++i)
        ramp->left.push_back ((float) i / 4000.0f);
    const double gain = 100.0 / 127.0 * 0.5;
    struct Case
    {
        const char* name;
        std::function<void (dw::Zone&)> set;
        int key;
        double firstFrame; // the frame the note starts reading, -1: silence
    };
    for (const auto& c : std::vector<Case> {
             { "start", [] (dw::Zone& z) { z.sampleStart = 1234; }, 60, 1234 },
             { "start by modulation", [] (dw::Zone& z) { z.modSlots[1] = { 0, 4, 0.5f }, z.sampleStart = 1000; }, 60, 1000 },
             { "slice by key", [] (dw::Zone& z) { z.sliceByKey = true, z.sliceCount = 4; }, 65, 1000 },
             { "slice by key below the root", [] (dw::Zone& z) { z.sliceByKey = true, z.sliceCount = 4; }, 55, 0 },
             { "sample off", [] (dw::Zone& z) { z.sampleOff = 1; }, 60, -1 },
             { "play mode past the known ones", [] (dw::Zone& z) { z.playMode = 5; }, 60, -1 } })
    {
        auto zone = playingZone (4000);
        zone.modSlots[0] = {};
        zone.keyTracking = 0; // every key reads one frame per frame
        c.set (zone);
        auto inst = makeVero (programOf ({ zone }), { ramp });
        inst->noteOn (c.key, 0.8f);
        const auto out = test::renderBlocks (*inst, 100);
        if (c.firstFrame < 0)
        {
            EXPECT_EQ (peak (out.left), 0.0) << c.name;
            EXPECT_FALSE (inst->isSilent()) << c.name; // its envelope still runs
            continue;
        }
        for (int i = 0; i < 100; ++i)
            ASSERT_NEAR (out.left[(size_t) i] / gain, (c.firstFrame + i) / 4000.0, 1.0e-5) << c.name << " " << i;
    }

    // A stereo sample keeps its sides; a mono one plays on both.
    auto stereo = std::make_shared<SampleData>();
    const auto left = sineCycles (100, 100), right = sineCycles (50, 200);
    stereo->left = left->left;
    stereo->right = right->left;
    for (const auto& data : { std::shared_ptr<const SampleData> (stereo), left })
    {
        auto zone = loopingSineZone();
        zone.loopEnd = 10000;
        zone.frameCount = 10000;
        auto inst = makeVero (programOf ({ zone }), { data });
        inst->noteOn (60, 0.8f);
        const auto out = test::renderBlocks (*inst, 8820);
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 441), 441.0, 0.5);
        EXPECT_NEAR (zeroCrossingHz (out.right, 44100.0, 441), data == left ? 441.0 : 882.0, 0.5);
    }
}

TEST (VeroWavePlay, ALoopOfOneFrameHoldsIt)
{
    auto ramp = std::make_shared<SampleData>();
    for (int i = 0; i < 400; ++i)
        ramp->left.push_back ((float) i / 400.0f);
    auto zone = playingZone (400);
    zone.modSlots[0] = {};
    zone.playMode = 2;
    zone.loopStart = 100;
    zone.loopEnd = 101;
    auto inst = makeVero (programOf ({ zone }), { ramp });
    inst->noteOn (67, 0.8f); // a fraction that keeps moving: still the frame at the loop start
    const auto out = test::renderBlocks (*inst, 2000);
    const double gain = 100.0 / 127.0 * 0.5;
    for (size_t i = 200; i < out.left.size(); ++i)
        ASSERT_NEAR (out.left[i] / gain, 100.0 / 400.0, 1.0e-6) << i;
}

TEST (VeroWavePlay, VelocityLayersAndTheirSpread)
{
    // Layer A (441 Hz) takes velocities up to 63, layer B (882 Hz) from 64; a spread of 0.1
    // widens both by 12.7, so a velocity near the split plays both.
    auto low = loopingSineZone(), high = loopingSineZone();
    low.highVelocity = 63;
    high.lowVelocity = 64;
    high.root = 48; // an octave up
    low.groupIndex = high.groupIndex = 1;
    for (float spread : { 0.0f, 0.1f })
    {
        auto program = programOf ({ low, high });
        program.groups[1].velocitySpread = spread;
        struct Case
        {
            int velocity;
            bool lowPlays, highPlays;
        };
        for (const auto& c : std::vector<Case> { { 30, true, false }, { 60, true, spread > 0.0f }, { 70, spread > 0.0f, true }, { 110, false, true } })
        {
            auto inst = makeVero (program, { sine441(), sine441() });
            inst->noteOn (60, (float) c.velocity / 127.0f);
            const auto out = test::renderBlocks (*inst, 8820);
            EXPECT_EQ (toneLevel (out.left, 441.0, 44100.0, 4410, 8820) > 0.01, c.lowPlays) << spread << " " << c.velocity;
            EXPECT_EQ (toneLevel (out.left, 882.0, 44100.0, 4410, 8820) > 0.01, c.highPlays) << spread << " " << c.velocity;
        }
    }
}

TEST (VeroWavePlay, VelocityGivesTheNoteLevel)
{
    const auto levelAt = [] (float velocity) {
        auto inst = makeVero (programOf ({ loopingSineZone() }), { sine441() });
        inst->noteOn (60, velocity);
        return rms (test::renderBlocks (*inst, 8820).left, 4410);
    };
    const double reference = levelAt (1.0f);
    for (float v : { 0.25f, 0.5f, 0.78125f })
        EXPECT_NEAR (20.0 * std::log10 (levelAt (v) / reference), 20.0 * std::log10 (noteVelocityLevel (v) / noteVelocityLevel (1.0f)), 0.05) << v;
    EXPECT_LT (levelAt (0.0f), 1.0e-9);
}

TEST (VeroWavePlay, AttackAndReleaseFollowTheTimeLaw)
{
    // x means 10 x^4 + 0.001 s: 0.5 gives 0.626 s. The level is squared on the way out.
    for (double rate : { 44100.0, 96000.0 })
    {
        auto zone = loopingSineZone();
        zone.ampAttack = 0.5f;
        zone.ampRelease = 0.5f;
        auto inst = makeVero (programOf ({ zone }), { sine441() }, rate);
        inst->noteOn (60, 0.8f);
        const auto rise = test::renderBlocks (*inst, (int) rate);
        const double top = peak (rise.left, (size_t) (0.7 * rate));
        size_t reached = 0;
        while (reached < rise.left.size() && std::abs (rise.left[reached]) < 0.99 * top)
            ++reached;
        EXPECT_NEAR ((double) reached / rate, 0.626 * std::sqrt (0.99), 0.003) << rate;

        inst->noteOff (60);
        const auto fall = test::renderBlocks (*inst, (int) rate);
        const double end = (double) test::silentFrom (fall.left, (float) (top * 1.0e-3)) / rate;
        EXPECT_NEAR (end, 0.626 * (1.0 - std::sqrt (1.0e-3)), 0.004) << rate;
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (VeroWavePlay, FiltersShapeTheSpectrum)
{
    // Two sections of Q 0.707 at the tone's own frequency take 6 dB off it.
    const float at1k = (std::log2 (1000.0f / 440.0f) + 5.0f) * 12.0f / 127.0f;
    struct Case
    {
        int type;
        float cutoff, resonance;
        double toneHz, lowDb, highDb;
    };
    for (const auto& c : std::vector<Case> { { 1, 1.0f, 0.0f, 1000.0, -0.3, 0.3 },
                                             { 1, at1k, 0.0f, 1000.0, -6.3, -5.7 },
                                             { 2, at1k, 0.0f, 1000.0, -6.3, -5.7 },
                                             { 1, at1k, 0.0f, 8000.0, -80.0, -60.0 },
                                             { 1, at1k, 1.0f, 1000.0, 17.0, 21.0 }, // Q 70 twice, held at full scale by the limiter
                                             { 5, at1k, 0.0f, 1000.0, -0.2, 0.2 },
                                             { 6, 1.0f, 0.0f, 1000.0, -0.5, 0.5 },
                                             { 6, 0.3f, 0.0f, 5000.0, -200.0, -60.0 } })
    {
        const auto play = [&c] (bool filtered) {
            auto zone = playingZone (88200);
            zone.playMode = 2;
            zone.loopEnd = 88200;
            if (filtered)
                zone.filters[0] = { (std::uint8_t) c.type, c.cutoff, c.resonance, 0.0f };
            auto inst = makeVero (programOf ({ zone }), { test::sineSample (c.toneHz, 88200, 44100.0, 0.1f) });
            inst->noteOn (60, 0.8f);
            return toneLevel (test::renderBlocks (*inst, 22050).left, c.toneHz, 44100.0, 11025, 22050);
        };
        const double db = 20.0 * std::log10 (play (true) / play (false));
        EXPECT_GE (db, c.lowDb) << c.type << " at " << c.toneHz;
        EXPECT_LE (db, c.highDb) << c.type << " at " << c.toneHz;
    }

    // A clip of 0.5 on an idle first filter still limits while the second filter runs.
    auto zone = loopingSineZone();
    zone.modSlots[0] = {};
    zone.filters[0] = { 0, 0.0f, 0.0f, 0.5f };
    zone.filters[1] = { 5, 0.9f, 0.0f, 0.0f };
    auto inst = makeVero (programOf ({ zone }), { sineCycles (100, 441, 44100.0, 1.0f) });
    inst->noteOn (60, 0.8f);
    const double gain = 100.0 / 127.0 * 0.5;
    EXPECT_NEAR (peak (test::renderBlocks (*inst, 8820).left, 441), 0.5 * gain, 0.05 * gain);

    // Formant and ladder at full resonance stay finite and bounded by the limiter.
    zone.filters[0] = { 6, 0.6f, 1.0f, 0.0f };
    zone.filters[1] = { 7, 0.4f, 1.0f, 0.0f };
    inst = makeVero (programOf ({ zone }), { sineCycles (100, 441, 44100.0, 1.0f) });
    inst->noteOn (60, 0.8f);
    const auto out = test::renderBlocks (*inst, 44100);
    EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_LE (peak (out.left), 1.01 * gain);
    EXPECT_GT (rms (out.left, 22050), 0.001);
}

TEST (VeroWavePlay, VoiceEffects)
{
    const double gain = 100.0 / 127.0 * 0.5;
    // A period of 130 frames, so that frames a hundred apart differ.
    const auto play = [] (int effect, float a, float b) {
        auto zone = loopingSineZone();
        zone.modSlots[0] = {};
        zone.loopEnd = 130 * 300;
        zone.effectOn[(size_t) effect] = 1;
        zone.effectParams[(size_t) effect] = { a, b };
        auto inst = makeVero (programOf ({ zone }), { sineCycles (130, 300, 44100.0, 0.9f) });
        inst->noteOn (60, 0.8f);
        return test::renderBlocks (*inst, 8820).left;
    };
    const auto dry = [&] {
        auto zone = loopingSineZone();
        zone.modSlots[0] = {};
        zone.loopEnd = 130 * 300;
        auto inst = makeVero (programOf ({ zone }), { sineCycles (130, 300, 44100.0, 0.9f) });
        inst->noteOn (60, 0.8f);
        return test::renderBlocks (*inst, 8820).left;
    }();

    // Ring modulator at mix 0 leaves the sound alone.
    const auto ring = play (0, 0.5f, 0.0f);
    for (size_t i = 0; i < dry.size(); ++i)
        ASSERT_NEAR (ring[i], dry[i], 1.0e-6) << i;
    // Bit crusher at depth 1 and full mix leaves eight levels a unit.
    const auto crushed = play (2, 1.0f, 1.0f);
    for (size_t i = 0; i < crushed.size(); ++i)
    {
        const double steps = crushed[i] / gain * 8.0;
        ASSERT_NEAR (steps, std::round (steps), 1.0e-3) << i;
    }
    // Decimator at rate 1 holds each frame for a hundred.
    const auto held = play (1, 1.0f, 1.0f);
    int changes = 0;
    for (size_t i = 4410; i < 8820; ++i)
        changes += held[i] != held[i - 1] ? 1 : 0;
    EXPECT_NEAR (changes, 44, 1);
    // The phaser adds its all-pass chain at full mix: it changes the level of the tone but
    // never more than doubles it.
    const auto phased = play (3, 0.5f, 1.0f);
    EXPECT_GT (std::abs (rms (phased, 4410) - rms (dry, 4410)), 0.01 * rms (dry, 4410));
    EXPECT_LE (peak (phased), 2.0 * gain * 0.9 * 1.01);
}

/** A program with every master effect, as the block split and allocation tests play it. */
dw::Program busyProgram()
{
    auto zone = loopingSineZone();
    zone.filters[0] = { 1, 0.7f, 0.3f, 0.0f };
    zone.effectOn[0] = 1;
    zone.effectParams[0] = { 0.6f, 0.3f };
    zone.delaySend = 0.6f, zone.chorusSend = 0.5f, zone.reverbSend = 0.5f;
    zone.ampRelease = 0.3f;
    auto program = programOf ({ zone });
    auto& s = program.settings;
    s.delayOn = true, s.delayTime = 0.25f, s.delayFeedback = 0.5f, s.delayLowCut = 0.1f, s.delayHighCut = 0.9f;
    s.chorusOn = true, s.chorusDelay = 0.3f, s.chorusDepth = 0.4f, s.chorusRate = 0.3f, s.chorusFeedback = 0.3f;
    s.reverbOn = true, s.reverbSize = 0.6f, s.reverbTone = 0.5f, s.reverbDiffusion = 0.7f, s.reverbDecay = 0.3f;
    s.driveOn = true, s.drive = 0.2f;
    return program;
}

TEST (VeroWavePlay, AnyBlockSplitGivesTheSameSound)
{
    // Without the delay and chorus every sample matches. Their time glides take a noise term
    // from the shared random draws, whose order follows the block split: a sub-sample jitter
    // far below the sound.
    for (bool timeLines : { false, true })
    {
        auto program = busyProgram();
        program.settings.delayOn = program.settings.chorusOn = timeLines;
        std::vector<float> reference;
        for (int block : { 256, 64, 1000 })
        {
            auto inst = makeVero (program, { sine441() });
            inst->noteOn (60, 0.8f);
            inst->noteOn (64, 0.6f);
            auto head = test::renderBlocks (*inst, 32000, block);
            inst->noteOff (60);
            const auto tail = test::renderBlocks (*inst, 16000, block);
            head.left.insert (head.left.end(), tail.left.begin(), tail.left.end());
            if (reference.empty())
            {
                reference = head.left;
                ASSERT_GT (rms (reference), 0.01);
                continue;
            }
            double worst = 0.0, differenceEnergy = 0.0;
            for (size_t i = 0; i < reference.size(); ++i)
            {
                const double d = head.left[i] - reference[i];
                worst = std::max (worst, std::abs (d));
                differenceEnergy += d * d;
            }
            if (timeLines)
                EXPECT_LT (std::sqrt (differenceEnergy / (double) reference.size()), rms (reference) * 1.0e-3) << block;
            else
                EXPECT_LT (worst, 1.0e-6) << block;
        }
    }
}

TEST (VeroWavePlay, MasterEffects)
{
    // The delay settles at one beat: 24000 samples at 120 BPM and 48 kHz.
    {
        auto zone = playingZone (100);
        zone.dryLevel = 0.0f;
        zone.delaySend = 1.0f;
        auto program = programOf ({ zone });
        program.settings.delayOn = true;
        program.settings.delayTime = 1.0f;
        program.settings.delayHighCut = 1.0f;
        auto inst = makeVero (program, { sineCycles (25, 4) }, 48000.0);
        test::renderBlocks (*inst, 48000);
        inst->noteOn (60, 0.8f);
        const auto out = test::renderBlocks (*inst, 30000);
        EXPECT_LT (peak (out.left, 0, 23800), 1.0e-6);
        EXPECT_GT (peak (out.left, 23800, 24300), 0.05);
        EXPECT_LT (peak (out.left, 24300), 1.0e-3);
    }
    // A send is silent while its effect is off, and ping-pong takes no right send.
    for (bool pingPong : { false, true })
    {
        auto zone = loopingSineZone();
        zone.dryLevel = 0.0f;
        zone.delaySend = 1.0f;
        zone.zonePan = 1.0f; // all of the voice on the right
        auto program = programOf ({ zone });
        program.settings.delayOn = pingPong;
        program.settings.delayPingPong = pingPong;
        program.settings.delayFeedback = 0.5f;
        program.settings.delayHighCut = 1.0f;
        auto inst = makeVero (program, { sine441() });
        inst->noteOn (60, 0.8f);
        const auto out = test::renderBlocks (*inst, 44100);
        EXPECT_LT (peak (out.left) + peak (out.right), 1.0e-6) << pingPong;
    }
    // Full drive limits at 0.25, full fold stays within it.
    for (bool fold : { false, true })
    {
        auto zone = loopingSineZone();
        auto program = programOf ({ zone });
        program.settings.masterGain = 4.0f;
        (fold ? program.settings.foldOn : program.settings.driveOn) = true;
        (fold ? program.settings.fold : program.settings.drive) = 1.0f;
        auto inst = makeVero (program, { sineCycles (100, 441, 44100.0, 1.0f) });
        inst->noteOn (60, 1.0f);
        const auto out = test::renderBlocks (*inst, 8820);
        EXPECT_LE (peak (out.left), 0.25001) << fold;
        EXPECT_GT (peak (out.left), 0.24) << fold;
    }
    // The reverb rings on after the voice is gone, and the channel counts as sounding until
    // the tail has died away.
    {
        auto zone = playingZone (2000);
        zone.reverbSend = 1.0f;
        auto program = programOf ({ zone });
        program.settings.reverbOn = true;
        program.settings.reverbSize = 0.5f, program.settings.reverbDecay = 0.2f, program.settings.reverbDiffusion = 0.6f, program.settings.reverbTone = 0.5f;
        auto inst = makeVero (program, { sineCycles (100, 20) });
        inst->noteOn (60, 0.8f);
        const auto out = test::renderBlocks (*inst, 22050);
        EXPECT_GT (rms (out.left, 4410, 22050), 1.0e-4);
        EXPECT_FALSE (inst->getEngine().isSounding());
        EXPECT_FALSE (inst->isSilent());
        test::renderBlocks (*inst, 44100 * 8);
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (VeroWavePlay, DamagedStatesPlayFiniteSound)
{
    // Random bytes of a rich state reach every stage with odd numbers: NaN, infinities, huge
    // loop points, negative rates. The sound stays finite and the instrument never crashes.
    auto program = busyProgram();
    auto& z = program.zones[0];
    z.effectOn = { 1, 1, 1, 1 };
    z.filters[1] = { 7, 0.4f, 0.5f, 0.1f };
    z.lfos[0] = { 7, 1, 0.5f, 0.5f, 0.2f };
    z.modSlots[1] = { 11, 7, 0.8f };
    z.modSlots[2] = { 13, 5, 0.7f };
    z.modSlots[3] = { 14, 23, 0.7f };
    z.modSlots[4] = { 15, 4, 0.7f };
    z.sliceByKey = true;
    z.sliceCount = 3;
    program.settings.foldOn = true;
    const auto good = stateBytes ({ program });
    std::mt19937 random (41);
    int played = 0;
    for (int round = 0; round < 150; ++round)
    {
        auto bytes = good;
        for (int flips = 0; flips < 1 + round % 12; ++flips)
        {
            const auto at = random() % bytes.size();
            bytes[at] = round % 3 == 0 ? (std::uint8_t) 0xff : (std::uint8_t) random();
        }
        auto inst = std::make_unique<dw::VeroWaveInstrument> (std::vector<std::shared_ptr<const dw::ZoneSamples>> {
            dw::makeZoneSamples (*sineCycles (100, 20), round % 2 == 0) });
        inst->prepare (44100.0);
        ChannelDef channel;
        channel.pluginState = bytes;
        inst->configure (channel, 120.0);
        played += inst->isReady() ? 1 : 0;
        inst->noteOn (60, 0.8f);
        inst->noteOn (72, 1.0f);
        auto out = test::renderBlocks (*inst, 4000, 1000);
        inst->noteOff (60);
        const auto tail = test::renderBlocks (*inst, 4000, 1000);
        out.left.insert (out.left.end(), tail.left.begin(), tail.left.end());
        ASSERT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return std::isfinite (x); })) << round;
    }
    EXPECT_GT (played, 50);
}

TEST (VeroWavePlay, NothingAllocatesWhilePlaying)
{
    auto inst = makeVero (busyProgram(), { sine441() });
    std::vector<float> l (1024), r (1024);
    inst->render (l.data(), r.data(), 512, 0.7f, 0.7f);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 3; ++round)
    {
        inst->setNextNote (0.2f, 10.0f, false);
        inst->noteOn (60 + round, 0.8f);
        inst->noteOn (64 + round, 0.6f);
        inst->setPitch (50.0f * round, 5.0f);
        for (int b = 0; b < 20; ++b)
            inst->render (l.data(), r.data(), 200 + 37 * b, 0.7f, 0.6f);
        inst->slideTo (70, 0.0f, 2000.0f);
        inst->noteOff (60 + round);
        for (int b = 0; b < 20; ++b)
            inst->render (l.data(), r.data(), 64, 0.7f, 0.7f);
    }
    inst->allNotesOff();
    inst->prepare (48000.0);
    inst->render (l.data(), r.data(), 1024, 0.7f, 0.7f);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (VeroWavePlay, ConfigureWhileRenderingHandsOverThePitch)
{
    auto inst = makeVero (programOf ({ loopingSineZone() }), { sine441() });
    ChannelDef channel;
    channel.instrument = 39;
    channel.pluginState = stateBytes ({ programOf ({ loopingSineZone() }) });
    std::vector<ChannelDef> settings (3, channel);
    settings[1].samplerSettings.pitch = 12.0f;
    settings[2].pluginState = { 1, 2, 3 };
    test::hammerConfigure (*inst, settings);

    // The channel pitch reaches the next note.
    channel.samplerSettings.pitch = 1.0f;
    inst->configure (channel, 120.0);
    inst->allNotesOff();
    test::renderBlocks (*inst, 44100);
    inst->noteOn (60, 0.8f);
    const auto out = test::renderBlocks (*inst, 22050);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), 441.0 * std::pow (2.0, 1.0 / 12.0), 0.5);
}
} // namespace
} // namespace kelv
