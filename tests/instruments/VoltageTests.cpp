#include "instruments/GeneratorCreators.h"
#include "instruments/voltage/VoltageSettings.h"
#include "model/ChannelDef.h"
#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

void putVoltageI32 (Bytes& b, size_t at, std::int32_t v) { std::memcpy (b.data() + at, &v, 4); }
void putVoltageF64 (Bytes& b, size_t at, double v) { std::memcpy (b.data() + at, &v, 8); }

Bytes voltageBlob (std::uint32_t version, size_t size)
{
    auto b = voltage::encodeSettings ({});
    b.resize (size, 0);
    std::memcpy (b.data(), &version, 4);
    return b;
}

struct VoltageRig
{
    std::unique_ptr<Instrument> inst = voltage::createVoltageInstrument();
    ChannelDef channel;
    double rate;

    explicit VoltageRig (voltage::Settings s, double sampleRate = 48000.0) : rate (sampleRate)
    {
        channel.instrument = 45;
        channel.pluginState = voltage::encodeSettings (s);
        inst->prepare (rate);
        inst->configure (channel, 120.0);
    }

    /** One block; returns the eight outputs at sample `at`. */
    std::array<float, 8> block (int n, int at = 0, double ticks = 0.0)
    {
        std::vector<float> l ((size_t) n), r ((size_t) n);
        inst->setTransportPosition (ticks);
        inst->beginBlock (n);
        inst->render (l.data(), r.data(), n, 1.0f, 1.0f);
        std::array<float, 8> out { l[(size_t) at], r[(size_t) at] };
        for (int k = 0; k < 6; ++k)
        {
            const float* x = inst->extraOutputBuffer (k / 2, k & 1);
            out[(size_t) k + 2] = x != nullptr ? x[at] : std::nanf ("");
        }
        lastLeft = std::move (l);
        return out;
    }
    std::vector<float> lastLeft;
};

voltage::Settings enabledDefaults()
{
    voltage::Settings s;
    s.enabled = true;
    return s;
}
} // namespace

TEST (VoltageSettings, BlobVersionsLengthsAndClamps)
{
    struct Case
    {
        std::uint32_t version;
        size_t size;
        bool reads;
    };
    for (const auto& c : { Case { 1, 102, false }, Case { 1, 103, true }, Case { 2, 114, false }, Case { 3, 114, false },
                           Case { 3, 115, true }, Case { 2, 115, true }, Case { 0, 123, false }, Case { 4, 123, false } })
        EXPECT_EQ (voltage::decodeSettings (voltageBlob (c.version, c.size)).has_value(), c.reads) << c.version << " " << c.size;
    auto v1 = voltageBlob (1, 123);
    putVoltageI32 (v1, 103, 77);
    EXPECT_EQ (voltage::decodeSettings (v1)->pulseLength, 15);
    auto v3 = voltageBlob (3, 120);
    EXPECT_EQ (voltage::decodeSettings (v3)->reserved, 0.0);
    EXPECT_EQ (voltage::encodeSettings (*voltage::decodeSettings (v1)).size(), 123u);

    auto odd = voltage::encodeSettings ({});
    putVoltageI32 (odd, 4, -5);
    putVoltageI32 (odd, 36, 70000);
    odd[68] = 12;
    odd[77] = 7;
    putVoltageI32 (odd, 87, -3);
    putVoltageI32 (odd, 91, 200);
    putVoltageI32 (odd, 99, 0);
    putVoltageI32 (odd, 103, 9999);
    const auto s = *voltage::decodeSettings (odd);
    EXPECT_EQ (s.offset[0], 0);
    EXPECT_EQ (s.scale[0], 65536);
    EXPECT_EQ (s.source[0], 9);
    EXPECT_EQ (s.range, 2);
    EXPECT_EQ (s.insert, (std::array<std::int32_t, 3> { 0, 125, 0 }));
    EXPECT_EQ (s.clockPpq, 1);
    EXPECT_EQ (s.pulseLength, 500);
    for (double scale : { 0.0, -1.0, 10.0, std::numeric_limits<double>::infinity(), std::nan ("") })
    {
        auto b = voltage::encodeSettings ({});
        putVoltageF64 (b, 107, scale);
        EXPECT_EQ (voltage::decodeSettings (b)->pitchScale, 1.0) << scale;
    }

    const auto defaults = voltage::encodeSettings ({});
    ASSERT_EQ (defaults.size(), 123u);
    EXPECT_EQ (Bytes (defaults.begin() + 68, defaults.begin() + 76), (Bytes { 0, 1, 3, 5, 6, 7, 9, 9 }));
    voltage::Settings changed;
    changed.unipolar[3] = true;
    changed.insert = { 4, 0, 9 };
    changed.pitchScale = 9.99;
    changed.reserved = -2.5;
    EXPECT_EQ (voltage::decodeSettings (voltage::encodeSettings (changed)), changed);

    std::mt19937 random (43213);
    for (int round = 0; round < 2000; ++round)
    {
        Bytes b (random() % 140);
        for (auto& x : b)
            x = (std::uint8_t) random();
        if (b.size() >= 4)
            b[0] = (std::uint8_t) (1 + random() % 3), b[1] = b[2] = b[3] = 0;
        // Compared as bytes: the reserved value is carried unchecked and may be a NaN.
        if (const auto read = voltage::decodeSettings (b))
            ASSERT_EQ (voltage::encodeSettings (*voltage::decodeSettings (voltage::encodeSettings (*read))), voltage::encodeSettings (*read));
    }
}

TEST (VoltageSettings, ValuesAndParameters)
{
    voltage::Settings s;
    EXPECT_EQ (voltage::offsetValue (s, 0), 0.0f);
    s.unipolar[0] = true;
    EXPECT_EQ (voltage::offsetValue (s, 0), 0.5f);
    s.scale[1] = 0;
    EXPECT_EQ (voltage::scaleValue (s, 1), -1.0f);
    EXPECT_NEAR (voltage::pitchValue (s, 72), 0.1f, 1.0e-7);
    EXPECT_EQ (voltage::pitchValue (s, 60), 0.0f);
    s.pitchStandard = 1;
    EXPECT_NEAR (voltage::pitchValue (s, 72), 0.12f, 1.0e-7);
    auto before = s;
    voltage::setParameterValue (s, 16, 0.5f);
    voltage::setParameterValue (s, 3, std::nanf (""));
    EXPECT_EQ (s, before);
    voltage::setParameterValue (s, 9, 1.5f);
    EXPECT_EQ (s.scale[1], 65536);
    EXPECT_EQ (voltage::parameterName (10), "Out 2 L scale");
    EXPECT_EQ (voltage::outputName (-4), std::string ("Main L"));
    EXPECT_EQ (voltage::sourceName (40), std::string ("None"));
}

TEST (VoltageInstrument, SilentUntilEnabled)
{
    VoltageRig rig ({});
    EXPECT_TRUE (rig.inst->isSilent());
    EXPECT_EQ (rig.inst->extraOutputCount(), 0);
    rig.inst->noteOn (72, 0.8f);
    const auto out = rig.block (64);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.0f);
}

TEST (VoltageInstrument, NotesBecomeVoltagesInEachRange)
{
    struct Case
    {
        int range;
        std::array<float, 8> expected;
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : { Case { 0, { 0.1f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
                               Case { 1, { 0.05f, 0.5f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
                               Case { 2, { 0.55f, 1.0f, 0.9f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } } })
        {
            auto s = enabledDefaults();
            s.range = c.range;
            VoltageRig rig (s, rate);
            rig.inst->noteOn (72, 0.8f);
            const auto out = rig.block (256, 100);
            for (int o = 0; o < 8; ++o)
                EXPECT_NEAR (out[(size_t) o], c.expected[(size_t) o], 1.0e-6) << rate << " range " << c.range << " " << voltage::outputName (o);
        }

    VoltageRig rig (enabledDefaults());
    rig.inst->noteOn (60, 1.0f);
    rig.inst->noteOn (64, 1.0f);
    rig.inst->noteOff (64);
    EXPECT_NEAR (rig.block (64)[0], 0.0f, 1.0e-7) << "back to key 60";
    rig.inst->setPitchBend (12.0f);
    EXPECT_NEAR (rig.block (64)[0], 0.1f, 1.0e-6);
    rig.inst->noteOff (60);
    const auto released = rig.block (64);
    EXPECT_EQ (released[1], 0.0f) << "the gate falls";
    EXPECT_NEAR (released[0], 0.1f, 1.0e-6) << "the pitch stays";
}

TEST (VoltageInstrument, TriggersAndClockPulsesLastTheirLength)
{
    auto s = enabledDefaults();
    s.source[0] = (std::uint8_t) voltage::Source::trigger;
    s.source[1] = (std::uint8_t) voltage::Source::clock;
    s.pulseLength = 15;
    for (int split : { 64, 256, 1000 })
    {
        VoltageRig rig (s);
        rig.inst->setTransportPosition (0.0);
        rig.inst->beginBlock (16);
        std::vector<float> l (5000), r (5000);
        rig.inst->noteOn (60, 1.0f);
        // At 93.75 BPM and 48 kHz a sample is 1/32 tick, so tick sums stay exact: playing from
        // tick 40, a clock pulse every 40 ticks is one every 1280 samples.
        rig.inst->configure (rig.channel, 93.75);
        double ticks = 40.0;
        for (int done = 0; done < 5000; done += split)
        {
            const int n = std::min (split, 5000 - done);
            rig.inst->setTransportPosition (ticks);
            rig.inst->beginBlock (n);
            rig.inst->render (l.data() + done, r.data() + done, n, 1.0f, 1.0f);
            ticks += n / 32.0;
        }
        int high = 0;
        for (float v : l)
            high += v == 1.0f ? 1 : 0;
        EXPECT_EQ (high, 15) << "one trigger of 15 samples, block " << split;
        std::vector<int> starts;
        for (int i = 0; i < 5000; ++i)
            if (r[(size_t) i] == 1.0f && (i == 0 || r[(size_t) i - 1] == 0.0f))
                starts.push_back (i);
        EXPECT_EQ (starts, (std::vector<int> { 1279, 2559, 3839 })) << "ticks 80, 120 and 160, block " << split;
        for (int i = starts[0]; i < starts[0] + 15; ++i)
            EXPECT_EQ (r[(size_t) i], 1.0f);
        EXPECT_EQ (r[(size_t) starts[0] + 15], 0.0f);
    }

    VoltageRig still (s);
    for (int b = 0; b < 8; ++b)
        still.block (1000, 0, 0.0);
    for (float v : still.lastLeft)
        EXPECT_EQ (v, 0.0f);
}

TEST (VoltageInstrument, OverridesExtraOutputsAndNoAllocation)
{
    auto s = enabledDefaults();
    s.source[0] = (std::uint8_t) voltage::Source::none;
    s.insert = { 3, 0, 0 };
    VoltageRig rig (s);
    EXPECT_EQ (rig.inst->extraOutputCount(), 0) << "settings are taken over at the next block";
    rig.block (16);
    EXPECT_EQ (rig.inst->extraOutputCount(), 3);
    EXPECT_EQ (rig.inst->extraOutputTarget (0), 3);
    EXPECT_EQ (rig.inst->extraOutputTarget (1), -1);
    rig.inst->setParameter (0, 0.25f); // offset -0.5
    EXPECT_NEAR (rig.block (64)[0], -0.5f, 1.0e-6);
    rig.inst->configure (rig.channel, 120.0);
    EXPECT_NEAR (rig.block (64)[0], -0.5f, 1.0e-6) << "a configure without a change keeps the override";
    s.offset[0] = 65536;
    rig.channel.pluginState = voltage::encodeSettings (s);
    rig.inst->configure (rig.channel, 120.0);
    EXPECT_NEAR (rig.block (64)[0], 1.0f, 1.0e-6) << "an edit of the offset ends the override";

    rig.inst->noteOn (60, 0.5f);
    std::vector<float> l (5000), r (5000);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    rig.inst->beginBlock (5000);
    rig.inst->render (l.data(), r.data(), 5000, 1.0f, 1.0f);
    rig.inst->noteOff (60);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
    EXPECT_EQ (l[4999], 1.0f);
    EXPECT_EQ (rig.inst->extraOutputBuffer (0, 0)[4095], 0.5f) << "velocity on Out 2 L";

    std::fill (l.begin(), l.end(), 0.0f);
    rig.inst->beginBlock (64);
    rig.inst->render (l.data(), r.data(), 64, 0.0f, 0.0f);
    EXPECT_EQ (l[0], 0.0f);
    EXPECT_EQ (rig.inst->extraOutputBuffer (0, 0)[0], 0.0f);
}
} // namespace kelv
