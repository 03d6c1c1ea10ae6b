// The VeroWave modulation matrix, measured on the pitch and level it moves.
#include "instruments/verowave/VeroWaveInstrument.h"
#include "tests/instruments/TestSignals.h"
#include "VeroWaveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace vwtest;
using test::rms;
using test::zeroCrossingHz;

/** A zone looping a 441 Hz sine, without the usual velocity slot. */
dw::Zone bareZone()
{
    auto z = playingZone (44100);
    z.playMode = 2;
    z.loopEnd = 44100;
    z.modSlots[0] = {};
    return z;
}

std::unique_ptr<dw::VeroWaveInstrument> play (const dw::Program& program, std::uint32_t options = 0)
{
    auto inst = std::make_unique<dw::VeroWaveInstrument> (std::vector<std::shared_ptr<const dw::ZoneSamples>> {
        dw::makeZoneSamples (*sineCycles (100, 441), false) });
    inst->prepare (44100.0);
    ChannelDef c;
    c.pluginState = stateBytes ({ program }, options);
    inst->configure (c, 120.0);
    return inst;
}

TEST (VeroWaveModulation, SlotsMoveThePitch)
{
    // Destination 1 is the pitch: 0.5 none, each 1/2400 a cent. Key 60 is 60/127 of the key source.
    const double keyUp = 2400.0 * (0.5 + 60.0 / 127.0) - 1200.0;
    struct Case
    {
        const char* name;
        std::function<void (dw::Program&)> set;
        double cents;
    };
    const std::vector<Case> cases {
        { "nothing", [] (dw::Program&) {}, 0.0 },
        { "key on pitch", [] (dw::Program& p) { p.zones[0].modSlots[0] = { 1, 1, 1.0f }; }, keyUp },
        { "key on pitch, half way", [] (dw::Program& p) { p.zones[0].modSlots[0] = { 1, 1, 0.75f }; }, 2400.0 * 0.125 * 60.0 / 127.0 },
        { "stored pitch past 1", [] (dw::Program& p) { p.zones[0].pitch = 1.2f; }, 1680.0 },
        { "amount 0.5 still clamps", [] (dw::Program& p) { p.zones[0].pitch = 1.2f, p.zones[0].modSlots[5] = { 0, 1, 0.5f }; }, 1200.0 },
        { "macro down", [] (dw::Program& p) { p.settings.macros[2] = 0.5f, p.zones[0].modSlots[0] = { 18, 1, 0.0f }; }, -1200.0 },
        { "a higher slot sets a lower slot's amount first",
          [] (dw::Program& p) {
              p.settings.macros[0] = 1.0f;
              p.zones[0].modSlots[1] = { 1, 1, 0.5f };
              p.zones[0].modSlots[3] = { 16, 33, 1.0f };
          },
          keyUp },
        { "a lower slot sets a higher slot's amount before it acts",
          [] (dw::Program& p) {
              p.settings.macros[0] = 1.0f;
              p.zones[0].modSlots[1] = { 16, 35, 1.0f };
              p.zones[0].modSlots[3] = { 1, 1, 0.5f };
          },
          keyUp },
        { "reserved sources add nothing", [] (dw::Program& p) { p.zones[0].modSlots[0] = { 3, 1, 1.0f }, p.zones[0].modSlots[1] = { 25, 1, 1.0f }; }, 0.0 },
        { "destinations past 47 are ignored", [] (dw::Program& p) { p.zones[0].pitch = 1.2f, p.zones[0].modSlots[0] = { 1, 300, 1.0f }; }, 1680.0 },
    };
    for (const auto& c : cases)
    {
        auto program = programOf ({ bareZone() });
        c.set (program);
        auto inst = play (program);
        inst->noteOn (60, 0.8f);
        const auto out = test::renderBlocks (*inst, 22050);
        const double hz = 441.0 * std::pow (2.0, c.cents / 1200.0);
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), hz, hz * 0.001) << c.name;
    }
}

TEST (VeroWaveModulation, TempoSyncedSquareLfoOnThePitch)
{
    // Rate 0 synced: one cycle a sixteenth note, 0.125 s at 120 BPM. A square starts low.
    for (int slotSource : { 5, 11 })
    {
        auto program = programOf ({ bareZone() });
        const dw::LfoSettings square { 3, 1, 0.0f, 0.0f, 0.0f };
        program.settings.lfos[0] = square;
        program.zones[0].lfos[0] = square;
        program.zones[0].modSlots[0] = { (std::uint16_t) slotSource, 1, 0.75f }; // (2 * 0.25)^3 of 2400 cents: 300
        auto inst = play (program);
        inst->noteOn (60, 0.8f);
        const auto out = test::renderBlocks (*inst, 11025);
        const double low = 441.0 * std::pow (2.0, -300.0 / 1200.0), high = 441.0 * std::pow (2.0, 300.0 / 1200.0);
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 300, 2500), low, 1.0) << slotSource;
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 3100, 5300), high, 1.0) << slotSource;
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 5800, 8000), low, 1.0) << slotSource;
    }
}

TEST (VeroWaveModulation, EnvelopeOnTheDryLevel)
{
    // The envelope's attack of 0.5 takes 0.626 s; its output (the level squared) sets the dry
    // level, which the main bus takes squared again.
    auto program = programOf ({ bareZone() });
    auto& z = program.zones[0];
    z.dryLevel = 0.0f;
    z.modEnvelopes[0] = { 0.5f, 0.0f, 1.0f, 0.0f };
    z.modSlots[0] = { 9, 28, 1.0f };
    auto inst = play (program);
    inst->noteOn (60, 0.8f);
    const auto out = test::renderBlocks (*inst, 44100);
    const double full = rms (out.left, 30000, 44100);
    EXPECT_NEAR (rms (out.left, 13783 - 300, 13783 + 300) / full, std::pow (0.5, 4.0), 0.01); // half way up
    EXPECT_NEAR (rms (out.left, 28000, 44100) / full, 1.0, 0.001);
}

TEST (VeroWaveModulation, VelocityOnVolumeIsClampedOnlyWhenAsked)
{
    // With velocity on the volume the level is the note gain, which passes 1 near full velocity.
    for (std::uint32_t options : { 0u, 1u })
    {
        auto program = programOf ({ bareZone() });
        program.zones[0].modSlots[0] = { 2, 2, 1.0f };
        const auto levelAt = [&] (float velocity) {
            auto inst = play (program, options);
            inst->noteOn (60, velocity);
            return rms (test::renderBlocks (*inst, 8820).left, 4410);
        };
        const double expected = options == 0 ? noteVelocityLevel (1.0f) / noteVelocityLevel (0.5f) : 1.0 / noteVelocityLevel (0.5f);
        EXPECT_NEAR (levelAt (1.0f) / levelAt (0.5f), expected, 1.0e-3) << options;
    }
}

TEST (VeroWaveModulation, PanAndSquareLawVolume)
{
    // Centre: 0.5 x 100/127 a side; with the square law 2 (100/127)^2 x 0.5. The voice pan moves
    // the pan destination by half its value.
    struct Case
    {
        std::uint32_t options;
        float pan;
        double left, right;
    };
    const double g = 100.0 / 127.0;
    for (const auto& c : std::vector<Case> { { 0, 0.0f, g * 0.5, g * 0.5 },
                                             { 2, 0.0f, 2.0 * g * g * 0.5, 2.0 * g * g * 0.5 },
                                             { 0, -0.5f, g * std::sqrt (0.375), g * std::sqrt (0.125) } })
    {
        auto zone = playingZone (1000);
        zone.modSlots[0] = {};
        zone.playMode = 2;
        zone.loopEnd = 1000;
        auto data = std::make_shared<SampleData>();
        data->left.assign (1000, 1.0f);
        auto inst = std::make_unique<dw::VeroWaveInstrument> (std::vector<std::shared_ptr<const dw::ZoneSamples>> { dw::makeZoneSamples (*data, false) });
        inst->prepare (44100.0);
        ChannelDef channel;
        channel.pluginState = stateBytes ({ programOf ({ zone }) }, c.options);
        inst->configure (channel, 120.0);
        inst->setNextNote (c.pan, 0.0f, false);
        inst->noteOn (60, 0.8f);
        const auto out = test::renderBlocks (*inst, 2000);
        EXPECT_NEAR (out.left[1500], c.left, 1.0e-5) << c.options << " " << c.pan;
        EXPECT_NEAR (out.right[1500], c.right, 1.0e-5) << c.options << " " << c.pan;
    }
}
} // namespace
} // namespace kelv
