#include "instruments/ChannelEnvelopeSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
ChannelEnvelopeSet configured (const EnvelopeUnitSettings& volumeUnit, double tempo = 120.0, int ppq = 96, int filterType = 0)
{
    ChannelEnvelopeSettings s;
    s.units[1] = volumeUnit;
    s.filterType = filterType;
    ChannelEnvelopeSet set;
    ChannelEnvelopeSet::configure (set, s, ppq, tempo);
    return set;
}

int ticksUntilStage (ChannelEnvelopeSet::VoiceState& v, const ChannelEnvelopeSet& set, int unit, int stage)
{
    for (int i = 1; i < 100000; ++i)
    {
        ChannelEnvelopeSet::tick (v, set);
        if (v.units[(size_t) unit].stage == stage)
            return i;
    }
    return -1;
}

TEST (ChannelEnvelopeSet, UnitsWithoutEnvelope)
{
    EnvelopeUnitSettings u;
    u.flags = 4;
    auto set = configured (u);
    ChannelEnvelopeSet::VoiceState v;
    ChannelEnvelopeSet::startVoice (v, set);
    ChannelEnvelopeSet::tick (v, set);
    EXPECT_EQ (v.volume, 1.0f);
    u.flags = 0;
    set = configured (u);
    ChannelEnvelopeSet::startVoice (v, set);
    ChannelEnvelopeSet::tick (v, set);
    EXPECT_EQ (v.volume, 0.0f);
}

TEST (ChannelEnvelopeSet, AttackOf100StartsAtFullLevel)
{
    EnvelopeUnitSettings u;
    u.envelopeOn = 1;
    u.attack = 100;
    u.decay = 30000;
    u.sustain = 64;
    auto set = configured (u);
    ChannelEnvelopeSet::VoiceState v;
    ChannelEnvelopeSet::startVoice (v, set);
    EXPECT_EQ (v.units[1].value, 1.0f);
    EXPECT_EQ (v.units[1].stage, 3);
    EXPECT_EQ (v.jump, 2);
    ticksUntilStage (v, set, 1, 4);
    EXPECT_FLOAT_EQ (v.volume, 0.5f);
}

TEST (ChannelEnvelopeSet, SustainZeroFinishesAfterTheDecayAndStartsTheFade)
{
    EnvelopeUnitSettings u;
    u.envelopeOn = 1;
    u.attack = 100;
    u.decay = 20000;
    auto set = configured (u);
    ChannelEnvelopeSet::VoiceState v;
    ChannelEnvelopeSet::startVoice (v, set);
    EXPECT_GT (ticksUntilStage (v, set, 1, 9), 10);
    EXPECT_EQ (v.fadeCounter, 0);
}

TEST (ChannelEnvelopeSet, TensionCurvesAndFastestLfo)
{
    EnvelopeUnitSettings u;
    u.attackTension = 128;
    u.decayTension = -128;
    u.lfoSpeed = 100;
    auto set = configured (u);
    EXPECT_NEAR (set.units[1].attackCurve.curveA, 634.6f, 0.1f);
    EXPECT_NEAR (set.units[1].decayCurve.curveA, -634.6f, 0.1f);
    EXPECT_EQ (set.units[1].releaseCurve.curveA, 0.0f);
    EXPECT_EQ (set.units[1].lfoPhaseStep, (std::uint32_t) (4294967296ull / 3));
    for (float y : { 0.1f, 0.5f, 0.9f })
    {
        EXPECT_NEAR (set.units[1].attackCurve.apply (set.units[1].attackCurve.inverse (y)), y, 1.0e-4);
        EXPECT_NEAR (set.units[1].decayCurve.apply (set.units[1].decayCurve.inverse (y)), y, 1.0e-4);
    }
}

TEST (ChannelEnvelopeSet, TimesFollowSecondsOrTicks)
{
    EnvelopeUnitSettings u;
    u.envelopeOn = 1;
    u.attack = 40000;
    auto ticksAt = [&] (double tempo, int flags) {
        u.flags = flags;
        auto set = configured (u, tempo);
        ChannelEnvelopeSet::VoiceState v;
        ChannelEnvelopeSet::startVoice (v, set);
        return ticksUntilStage (v, set, 1, 3);
    };
    // Seconds: twice the ticks at twice the tempo. Ticks: the same ticks at any tempo.
    EXPECT_NEAR (ticksAt (120.0, 0) * 2.0, ticksAt (240.0, 0), 2.0);
    EXPECT_EQ (ticksAt (120.0, 1), ticksAt (60.0, 1));
}

TEST (ChannelEnvelopeSet, FilterChoice)
{
    struct Case
    {
        int type, kind, second;
    };
    for (auto c : { Case { 0, 0, 0 }, Case { 3, 3, 0 }, Case { 5, 1, 1 }, Case { 7, 6, 1 }, Case { 9, 0, 0 } })
    {
        auto set = configured ({}, 120.0, 96, c.type);
        ChannelEnvelopeSet::VoiceState v;
        ChannelEnvelopeSet::startVoice (v, set);
        EXPECT_EQ (v.filterKind, c.kind) << c.type;
        EXPECT_EQ (v.secondStage, c.second) << c.type;
        EXPECT_EQ (v.filterUsed, c.kind > 0 ? 1 : 0);
    }
}

TEST (ChannelEnvelopeSet, DeclickCurveAndPortaBeats)
{
    float curve[441];
    fillDeclickCurve (curve);
    EXPECT_NEAR (curve[0], 0.9999874f, 1.0e-6);
    EXPECT_NEAR (curve[440], 0.0000126f, 1.0e-6);
    EXPECT_DOUBLE_EQ (portaBeats (0.0f), 1.0 / 96.0);
    EXPECT_DOUBLE_EQ (portaBeats (1.0f), 97.0 / 96.0);
    EXPECT_DOUBLE_EQ (portaBeats (100.0f), (768 + 1) / 96.0);
}

TEST (ChannelEnvelopeSet, ReadsTruncatedAndRandomBlocks)
{
    std::vector<std::uint8_t> bytes (364);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (std::uint8_t) (i * 37 + 11);
    for (size_t n = 0; n <= bytes.size(); n += 13)
    {
        const auto s = ChannelEnvelopeSettings::fromBytes (bytes.data(), n);
        ChannelEnvelopeSet set;
        ChannelEnvelopeSet::configure (set, s, 96, 120.0);
        ChannelEnvelopeSet::VoiceState v;
        ChannelEnvelopeSet::startVoice (v, set);
        for (int t = 0; t < 50; ++t)
            ChannelEnvelopeSet::tick (v, set);
        EXPECT_TRUE (std::isfinite (v.volume) && std::isfinite (v.pitch));
    }
    EXPECT_EQ (ChannelEnvelopeSettings::fromBytes (nullptr, 0).baseCutoff, 0);
}

TEST (ChannelEnvelopeSet, BiquadLowPassPassesLowFrequencies)
{
    float w, q;
    DrBiquadCoefs c;
    drBiquadCoefs (1, 0.5f, 0.0f, 1.0f, w, q, c);
    float state[2][4] {};
    std::vector<float> block (2 * 4096);
    for (int i = 0; i < 4096; ++i)
        block[(size_t) (2 * i)] = block[(size_t) (2 * i + 1)] = 1.0f;
    drBiquadProcess (state, c, block.data(), block.data(), 4096);
    EXPECT_NEAR (block[2 * 4095], 1.0f, 1.0e-3);
}
} // namespace
} // namespace kelv
