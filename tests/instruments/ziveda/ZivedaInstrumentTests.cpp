// The FM channel instrument: engines built from the channel's state and handed over while it
// plays, the rack's pan gains, channel pitch, slides and when the rack may skip it.
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "instruments/ziveda/ZivedaInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/ZeroCrossings.h"
#include "ZivedaSoundFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using test::ZivedaSound;

constexpr double c5 = 523.251130601197;

ChannelDef zivedaChannel (const ZivedaSound& sound = {})
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::ziveda;
    c.pluginState = sound.state();
    return c;
}

std::unique_ptr<ZivedaInstrument> makeZiveda (const ChannelDef& channel, double rate = 44100.0)
{
    auto inst = std::make_unique<ZivedaInstrument>();
    inst->prepare (rate);
    inst->configure (channel, 120.0);
    return inst;
}
} // namespace

TEST (ZivedaInstrument, TheFactoryMakesItAndItPlaysTheChannelState)
{
    ChannelDef channel = zivedaChannel();
    channel.samplerSettings.pitch = 12.0f;
    auto inst = createInstrument (InstrumentKind::ziveda, nullptr);
    ASSERT_NE (dynamic_cast<ZivedaInstrument*> (inst.get()), nullptr);
    inst->prepare (48000.0);
    inst->configure (channel, 120.0);
    inst->noteOn (60, 0.78125f);
    const auto out = test::renderBlocks (*inst, 9600);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 48000.0, 2400), 2.0 * c5, 1.0); // the channel pitch adds an octave
}

TEST (ZivedaInstrument, GainsBecomeVolumeAndPan)
{
    struct Case
    {
        float left, right;
        double leftLevel, rightLevel;
    };
    const double side = 0.5; // rms of a centred full-level sine on one side
    for (const auto& c : { Case { 1.0f, 1.0f, side, side }, Case { std::sqrt (2.0f), 0.0f, side * std::sqrt (2.0), 0.0 },
                           Case { 0.5f, 0.5f, side / 2.0, side / 2.0 } })
    {
        auto inst = makeZiveda (zivedaChannel());
        inst->noteOn (60, 0.78125f);
        const auto out = test::renderWithGains (*inst, 8820, c.left, c.right);
        EXPECT_NEAR (test::rms (out.left, 4410), c.leftLevel, 0.005) << c.left << " " << c.right;
        EXPECT_NEAR (test::rms (out.right, 4410), c.rightLevel, 0.005) << c.left << " " << c.right;
    }
}

TEST (ZivedaInstrument, SameSettingsKeepTheEngineAndChangesCutIt)
{
    const auto channel = zivedaChannel();
    auto inst = makeZiveda (channel);
    inst->noteOn (60, 0.8f);
    test::renderBlocks (*inst, 512);
    const auto* engine = inst->currentSynth();
    ASSERT_NE (engine, nullptr);
    inst->configure (channel, 120.0);
    inst->configure (channel, 140.0); // a tempo change alone is no rebuild either
    auto out = test::renderBlocks (*inst, 2048);
    EXPECT_EQ (inst->currentSynth(), engine);
    EXPECT_GT (test::rms (out.left, 1024), 0.4);

    ZivedaSound other;
    other.ratio (0, 40000);
    inst->configure (zivedaChannel (other), 120.0);
    out = test::renderBlocks (*inst, 2048);
    EXPECT_NE (inst->currentSynth(), engine);
    EXPECT_FALSE (inst->currentSynth()->engine->hasVoices());
    EXPECT_EQ (test::peak (out.left), 0.0);
    inst->noteOn (60, 0.8f);
    out = test::renderBlocks (*inst, 8820);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 2205), 2.0 * c5, 1.0);
}

TEST (ZivedaInstrument, DamagedStateStaysSilentAndSkippable)
{
    for (auto bytes : { std::vector<std::uint8_t> {}, std::vector<std::uint8_t> { 1, 2, 3 }, std::vector<std::uint8_t> (100, 0x78) })
    {
        ChannelDef channel = zivedaChannel();
        channel.pluginState = bytes;
        auto inst = makeZiveda (channel);
        inst->noteOn (60, 1.0f);
        const auto out = test::renderBlocks (*inst, 44100 * 2 + 512);
        EXPECT_EQ (test::peak (out.left) + test::peak (out.right), 0.0);
        EXPECT_TRUE (inst->isSilent());
    }
}

TEST (ZivedaInstrument, SilentOnlyAfterTwoQuietSeconds)
{
    ZivedaSound s;
    s.volumeEnvelope (0, 0.005, 0.05, 0.5, 0.05);
    auto inst = makeZiveda (zivedaChannel (s));
    EXPECT_FALSE (inst->isSilent()); // the engine waits to be taken over
    test::renderBlocks (*inst, 256);
    inst->noteOn (60, 0.8f);
    test::renderBlocks (*inst, 4410);
    EXPECT_FALSE (inst->isSilent());
    inst->noteOff (60);
    test::renderBlocks (*inst, 4410); // the release ends
    EXPECT_FALSE (inst->isSilent());
    test::renderBlocks (*inst, 44100 * 2 - 4410 - 512);
    EXPECT_FALSE (inst->isSilent());
    test::renderBlocks (*inst, 4410 + 1024);
    EXPECT_TRUE (inst->isSilent());

    // A shared LFO keeps time even while nothing sounds.
    ZivedaSound lfo;
    auto& a = lfo.sections[0].articulators[2];
    a.curveB = { 0, 2, { { 0.0, 1.0 } }, 2, 1 };
    a.settingsB[0] = 30000;
    auto running = makeZiveda (zivedaChannel (lfo));
    test::renderBlocks (*running, 44100 * 3);
    EXPECT_FALSE (running->isSilent());
}

TEST (ZivedaInstrument, SlidesMoveSoundingNotes)
{
    auto inst = makeZiveda (zivedaChannel());
    inst->noteOn (60, 0.8f);
    test::renderBlocks (*inst, 2048);
    inst->slideTo (72, 0.0f, 4410.0f);
    const auto out = test::renderBlocks (*inst, 17640);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 8820), 2.0 * c5, 1.0);
    EXPECT_GT (test::zeroCrossingHz (out.left, 44100.0, 1500, 3000), c5 * 1.2);
}
} // namespace kelv
