#include "instruments/GeneratorCreators.h"
#include "instruments/surface/ControlSurface.h"
#include "model/ChannelDef.h"
#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
SurfaceControl surfaceControl (std::uint8_t kind, const std::string& name = {}, float value = 0.0f)
{
    SurfaceControl c;
    c.kind = kind;
    c.name = name;
    c.value = value;
    return c;
}

SurfaceControl midiKnob (int type, int number, int low, int high, float value)
{
    auto c = surfaceControl (0, "knob", value);
    c.midiType = (std::uint8_t) type;
    c.midiNumber = number;
    c.midiLow = low;
    c.midiHigh = high;
    return c;
}

std::vector<std::vector<int>> encoded (const SurfaceControl& c, float v, int channel)
{
    std::uint8_t out[16];
    const int n = surface::encodeControlValue (c, v, channel, out);
    std::vector<std::vector<int>> messages;
    for (int i = 0; i < n; ++i)
        messages.push_back ({ out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3] });
    return messages;
}

std::vector<std::int32_t> poll (Instrument& dash, int room = 525)
{
    std::vector<std::int32_t> out ((size_t) room);
    out.resize ((size_t) dash.readMidiOut (out.data(), room));
    return out;
}

constexpr std::int32_t packed (int status, int a, int b) { return status | a << 8 | b << 16; }
} // namespace

TEST (ControlSurface, ValuesAreNumberedThroughTheControls)
{
    const surface::Controls list { surfaceControl (0, "Knob"), surfaceControl (SurfaceControl::xyPad, "Pad"), surfaceControl (1, "Slider") };
    EXPECT_EQ (surface::valueIndexOf (list, 0), 0);
    EXPECT_EQ (surface::valueIndexOf (list, 2), 3);
    EXPECT_EQ (surface::valueIndexOf (list, 9), 4);
    const char* names[] = { "Knob", "Pad X", "Pad Y", "Slider", "" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (surface::valueName (list, i), names[i]) << i;
    const auto fresh = surface::defaultControls();
    ASSERT_EQ (fresh.size(), 2u);
    EXPECT_EQ (fresh[1].name, "Knob 2");
    EXPECT_EQ (fresh[1].x, 90.0f);
    EXPECT_EQ (fresh[0].value, 0.5f);
}

TEST (ControlSurface, SlotMirrorStopsAt192Values)
{
    EffectSlot slot;
    slot.kind = 105;
    for (int i = 0; i < 191; ++i)
        ASSERT_EQ (surface::addSlotControl (slot, surfaceControl (0, "", 0.25f)), i);
    const auto before = slot;
    EXPECT_EQ (surface::addSlotControl (slot, surfaceControl (SurfaceControl::xyPad)), -1);
    EXPECT_EQ (slot, before);

    slot.params[191] = 0.0f;
    auto pad = surfaceControl (SurfaceControl::xyPad, "Pad", 0.7f);
    pad.value2 = 0.3f;
    slot.patcher.surface.push_back (pad); // an imported list may end with a pad at 191
    surface::syncSlotParams (slot);
    EXPECT_EQ (slot.params[190], 0.25f);
    EXPECT_EQ (slot.params[191], 0.7f);

    surface::setSlotControlValue (slot, 0, 2.0f, 0.0f);
    EXPECT_EQ (slot.params[0], 1.0f);
    surface::removeSlotControl (slot, 0);
    EXPECT_EQ (slot.params[0], 0.25f);
}

TEST (ControlSurface, ControlsBecomeMidiMessages)
{
    struct Case
    {
        const char* what;
        SurfaceControl control;
        float value;
        std::vector<std::vector<int>> messages;
    };
    const Case cases[] = {
        { "7-bit CC", midiKnob (0, 7, 0, 127, 0.5f), 0.5f, { { 0xB3, 7, 64, 3 } } },
        { "14-bit CC on the same controller", midiKnob (0, 7, 0, 16383, 1.0f), 1.0f, { { 0xB3, 7, 127, 3 }, { 0xB3, 7, 127, 3 } } },
        { "falling response", midiKnob (0, 1, 100, 20, 0.0f), 0.25f, { { 0xB3, 1, 80, 3 } } },
        { "RPN", midiKnob (1, 130, 0, 127, 0.0f), 1.0f, { { 0xB3, 101, 1, 3 }, { 0xB3, 100, 2, 3 }, { 0xB3, 6, 127, 3 } } },
        { "14-bit NRPN", midiKnob (2, 5, 0, 16383, 0.0f), 0.5f,
          { { 0xB3, 99, 0, 3 }, { 0xB3, 98, 5, 3 }, { 0xB3, 6, 64, 3 }, { 0xB3, 38, 0, 3 } } },
        { "channel pressure", midiKnob (3, 0, 0, 127, 0.0f), 1.0f, { { 0xD3, 127, 0, 2 } } },
        { "note off at 0", midiKnob (5, 60, 0, 127, 0.0f), 0.0f, { { 0x83, 60, 0, 3 } } },
        { "note on", midiKnob (5, 60, 0, 127, 0.0f), 1.0f, { { 0x93, 60, 127, 3 } } },
        { "kind 4 sends nothing", midiKnob (4, 60, 0, 127, 0.0f), 1.0f, {} },
        { "not finite counts 0", midiKnob (0, 7, 10, 127, 0.0f), std::nanf (""), { { 0xB3, 7, 10, 3 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (encoded (c.control, c.value, 3), c.messages) << c.what;
}

TEST (ControlSurface, DashboardBlobReadsWritesAndKeepsForeignBytes)
{
    std::vector<std::uint8_t> blob;
    EXPECT_EQ (surface::readDashboardMidi (blob), surface::DashboardMidi());
    surface::DashboardMidi m;
    m.program = 5;
    surface::writeDashboardMidi (blob, m);
    ASSERT_EQ (blob.size(), 40u);
    const std::int32_t words[] = { 2, 0, -1, -1, -1, 0, 0, 1, 5, 0 };
    for (int i = 0; i < 10; ++i)
    {
        std::int32_t w = 0;
        for (int b = 0; b < 4; ++b)
            w |= blob[(size_t) (4 * i + b)] << (8 * b);
        EXPECT_EQ (w, words[i]) << i;
    }

    std::vector<std::uint8_t> imported (200);
    for (size_t i = 0; i < imported.size(); ++i)
        imported[i] = (std::uint8_t) (i * 7 + 1);
    imported[0] = 2, imported[1] = imported[2] = imported[3] = 0;
    imported[28] = 3, imported[29] = imported[30] = imported[31] = 0;
    auto edited = imported;
    m = { 9, 200, 12, 5, 400 };
    surface::writeDashboardMidi (edited, m);
    for (size_t i = 0; i < imported.size(); ++i)
    {
        const bool setting = (i >= 4 && i < 8) || (i >= 12 && i < 20) || (i >= 24 && i < 28) || (i >= 32 && i < 36);
        ASSERT_TRUE (setting || edited[i] == imported[i]) << i;
    }
    EXPECT_EQ (surface::readDashboardMidi (edited), (surface::DashboardMidi { 9, 200, 12, 5, -1 }));

    std::mt19937 random (44);
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<std::uint8_t> bytes ((size_t) (random() % 80));
        for (auto& b : bytes)
            b = (std::uint8_t) (round % 3 == 0 && b == 0 ? 2 : random());
        const auto read = surface::readDashboardMidi (bytes);
        ASSERT_TRUE (read.channel >= 0 && read.channel <= 15 && read.port >= 0 && read.port <= 255);
        ASSERT_TRUE (read.program >= 0 && read.program <= 128 && read.bankMsb >= -1 && read.bankMsb <= 127);
        surface::writeDashboardMidi (bytes, read);
        ASSERT_EQ (surface::readDashboardMidi (bytes), read);
    }
}

TEST (ControlSurface, SurfaceEffectPublishesItsParameters)
{
    auto fx = surface::createSurfaceEffect();
    std::array<float, 192> params {};
    for (int i = 0; i < 192; ++i)
        params[(size_t) i] = (float) i / 191.0f;
    float l[8] { 0.5f }, r[8] {};
    fx->process (l, r, 8, params.data(), 120.0);
    EXPECT_EQ (l[0], 0.5f);
    EXPECT_EQ (fx->readout (191), 1.0f);
    EXPECT_EQ (fx->readout (10), 10.0f / 191.0f);
    EXPECT_EQ (fx->readout (192), 0.0f);
}

TEST (ControlSurface, DashboardSendsSettingsThenOnlyChangedValues)
{
    ChannelDef ch;
    ch.instrument = 44;
    surface::writeDashboardMidi (ch.pluginState, { 2, 0, 1, -1, -1 });
    ch.patcher.surface = { midiKnob (0, 7, 0, 127, 0.5f), surfaceControl (SurfaceControl::xyPad, "Pad", 0.2f) };
    ch.patcher.surface[1].value2 = 0.9f;
    ch.patcher.surface[1].midiType = 0;
    ch.patcher.surface[1].midiNumber = 20;
    auto dash = surface::createDashboardInstrument();
    dash->configure (ch, 120.0);
    EXPECT_EQ (poll (*dash), (std::vector<std::int32_t> { packed (0xC2, 0, 0), packed (0xB2, 7, 64), packed (0xB2, 20, 25) }));
    EXPECT_TRUE (poll (*dash).empty());
    EXPECT_FLOAT_EQ (dash->readout (2), 0.9f) << "the pad's Y value is a readout only";

    dash->setParameter (0, 1.0f);
    EXPECT_EQ (poll (*dash), (std::vector<std::int32_t> { packed (0xB2, 7, 127) }));
    dash->setParameter (0, 1.0f);
    dash->setParameter (1024, 1.0f);
    dash->setParameter (0, std::nanf (""));
    EXPECT_TRUE (poll (*dash).empty());

    dash->configure (ch, 120.0); // same song again: nothing new to send
    EXPECT_TRUE (poll (*dash).empty());

    ch.patcher.surface.pop_back();
    dash->configure (ch, 120.0);
    EXPECT_TRUE (poll (*dash).empty());
    EXPECT_FLOAT_EQ (dash->readout (1), 0.2f) << "a removed control's readout keeps its last value";
    EXPECT_TRUE (dash->isSilent());
}

TEST (ControlSurface, DashboardSpreadsABurstOverPolls)
{
    ChannelDef ch;
    ch.instrument = 44;
    for (int i = 0; i < 600; ++i)
        ch.patcher.surface.push_back (midiKnob (0, i % 128, 0, 127, (float) (i % 100) / 100.0f + 0.001f));
    auto dash = surface::createDashboardInstrument();
    dash->configure (ch, 120.0);
    std::vector<std::int32_t> out (525);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    const int first = dash->readMidiOut (out.data(), 525);
    const int second = dash->readMidiOut (out.data(), 525);
    const int third = dash->readMidiOut (out.data(), 525);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (first, 520);
    EXPECT_EQ (second, 80);
    EXPECT_EQ (third, 0);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
} // namespace kelv
