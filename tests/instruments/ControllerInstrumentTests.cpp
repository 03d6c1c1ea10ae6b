#include "instruments/ControllerInstrument.h"
#include "instruments/InstrumentFactory.h"
#include "model/ChannelDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
struct Writer
{
    std::vector<std::uint8_t> b;
    void u32 (std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) (v >> (8 * i)));
    }
    void f32 (float f)
    {
        std::uint32_t u;
        std::memcpy (&u, &f, 4);
        u32 (u);
    }
};

/** A "KEEC" version 2 state: articulator 0 rises 0 -> 1 over 0.1 s and holds; the rest are off. */
std::vector<std::uint8_t> envelopeState (int lowKey = 0, int highKey = 127)
{
    Writer w;
    w.b = { 'K', 'E', 'E', 'C' };
    w.u32 (2);
    w.f32 (0.5f);
    w.f32 (0.5f);
    w.u32 (0);
    for (int a = 0; a < 8; ++a)
    {
        w.u32 (a == 0 ? 2u : 0u); // envelope on
        w.f32 (0.0f);             // base
        w.f32 (1.0f);             // amount
        w.u32 (1);                // sustain point
        w.u32 ((std::uint32_t) lowKey);
        w.u32 ((std::uint32_t) highKey);
        w.u32 (2);
        w.f32 (0.0f), w.f32 (0.0f), w.f32 (0.0f);
        w.f32 (0.1f), w.f32 (1.0f), w.f32 (0.0f);
        for (int v : { 128, 128, 0, 128, -1 })
            w.u32 ((std::uint32_t) v);
        w.f32 (0.5f);
        for (int v : { 40000, 0, 0, 0, 0 })
            w.u32 ((std::uint32_t) v);
        for (int c = 0; c < 6; ++c)
        {
            w.u32 (0);
            w.u32 ((std::uint32_t) -1);
        }
    }
    return w.b;
}

void renderFor (Instrument& inst, double seconds)
{
    std::vector<float> l (441), r (441);
    for (int i = 0; i < (int) (seconds * 100.0); ++i)
        inst.render (l.data(), r.data(), 441, 1.0f, 1.0f);
}

TEST (ControllerInstrument, EnvelopeArticulatorFollowsItsNote)
{
    ControllerInstrument c;
    c.prepare (44100.0);
    ChannelDef ch;
    ch.controllerState = envelopeState();
    c.configure (ch, 120.0);
    renderFor (c, 0.01);
    c.noteOn (60, 1.0f);
    renderFor (c, 0.05);
    EXPECT_NEAR (c.readout (0), 0.5f, 0.15f);
    renderFor (c, 0.2);
    EXPECT_NEAR (c.readout (0), 1.0f, 1.0e-3);
    c.noteOff (60);
    renderFor (c, 0.2);
    EXPECT_EQ (c.readout (9), 0.0f);
    EXPECT_EQ (createInstrument (InstrumentKind::controller, nullptr)->isSilent(), false);
}

TEST (ControllerInstrument, KeysOutsideTheRangeStartNothing)
{
    ControllerInstrument c;
    c.prepare (44100.0);
    ChannelDef ch;
    ch.controllerState = envelopeState (70, 80);
    c.configure (ch, 120.0);
    EXPECT_EQ (c.readout (0), 0.5f);
    renderFor (c, 0.01); // the block is taken over: idle articulators show their base level
    c.noteOn (60, 1.0f);
    renderFor (c, 0.2);
    EXPECT_EQ (c.readout (0), 0.0f); // base level, no note
}

TEST (ControllerInstrument, KeyboardMode)
{
    std::vector<std::uint8_t> state (553, 0);
    state[0] = 3;
    for (int k = 0; k < 132; ++k)
    {
        const float v = std::min (k / 127.0f, 1.0f);
        std::memcpy (state.data() + 12 + 4 * k, &v, 4);
    }
    const float off = 0.25f;
    std::memcpy (state.data() + 548, &off, 4);
    state[552] = 1;
    ControllerInstrument c;
    c.prepare (44100.0);
    ChannelDef ch;
    ch.controllerState = state;
    c.configure (ch, 120.0);
    c.noteOn (60, 1.0f);
    EXPECT_FLOAT_EQ (c.readout (0), 60.0f / 127.0f);
    c.noteOn (140, 1.0f);
    EXPECT_FLOAT_EQ (c.readout (0), 60.0f / 127.0f);
    c.noteOff (61);
    EXPECT_FLOAT_EQ (c.readout (0), 60.0f / 127.0f);
    c.noteOff (140);
    EXPECT_FLOAT_EQ (c.readout (0), 0.25f);
}

TEST (ControllerStates, ReadersRefuseBadBytes)
{
    auto good = envelopeState();
    ASSERT_TRUE (readEnvelopeControllerState (good).has_value());
    auto v3 = good;
    v3[4] = 3;
    EXPECT_FALSE (readEnvelopeControllerState (v3).has_value());
    for (size_t n = 0; n < good.size(); n += 37)
        EXPECT_FALSE (readEnvelopeControllerState (std::vector<std::uint8_t> (good.begin(), good.begin() + (std::ptrdiff_t) n)).has_value());
    EXPECT_FALSE (readKeyboardControllerState (std::vector<std::uint8_t> (552, 0)).has_value());
    std::mt19937 rng (2);
    for (int round = 0; round < 300; ++round)
    {
        auto b = good;
        for (int k = 0; k < 8; ++k)
            b[8 + rng() % (b.size() - 8)] = (std::uint8_t) rng();
        if (auto d = readEnvelopeControllerState (b))
        {
            ControllerInstrument c;
            c.prepare (44100.0);
            ChannelDef ch;
            ch.controllerState = b;
            c.configure (ch, 120.0);
            c.noteOn (60, 1.0f);
            renderFor (c, 0.03);
            for (int o = 0; o < 8; ++o)
                EXPECT_TRUE (c.readout (o) >= 0.0f && c.readout (o) <= 1.0f);
        }
    }
}

TEST (ControllerArticulator, CurvesAndLfo)
{
    ControllerCurve one;
    one.count = 1;
    one.values[0] = 0.3f;
    EXPECT_FLOAT_EQ (curveValueAt (one, 5.0, -1.0, 0.0f), 0.3f);
    ControllerArticulator a;
    EXPECT_FLOAT_EQ (lfoShapeValue (a, 0.0), 1.0f);
    EXPECT_NEAR (lfoShapeValue (a, 0.25), 0.0f, 1.0e-6);
    EXPECT_FLOAT_EQ (lfoShapeValue (a, 0.5), -1.0f);
    EXPECT_NEAR (lfoStartPhase (a), 0.75, 1.0e-9);
    a.lfoSpeed = 0;
    EXPECT_EQ (lfoPeriodSeconds (a), 0.0);
    a.lfoSpeed = 65536;
    EXPECT_NEAR (lfoPeriodSeconds (a), 16.0, 1.0e-9);
    const auto same = stretchedArticulator (ControllerArticulator {});
    EXPECT_EQ (same.times, ControllerArticulator {}.times);
    EXPECT_FLOAT_EQ (mapValue (a, 3, 0.7f), 1.0f);
}

TEST (NfxInstrument, WithoutAProcessor)
{
    NfxInstrument n;
    n.prepare (44100.0);
    ChannelDef ch;
    ch.pluginState = { 1, 2, 3, 4, 5, 6 };
    n.configure (ch, 120.0);
    EXPECT_EQ (n.noteProcessor(), nullptr);
    EXPECT_EQ (n.readout (0), 0.0f);
    EXPECT_TRUE (n.isSilent());
    const std::uint8_t program[2] { 0xC0, 0x85 };
    n.sendMidi (program, 2);
}
} // namespace
} // namespace kelv
