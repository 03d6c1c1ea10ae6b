#include "instruments/MidiOutState.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv::midiout;

TEST (MidiOutState, DefaultsAndValues)
{
    State s;
    EXPECT_EQ (s.version, 7u);
    EXPECT_EQ (s.midiChannel, 0);
    EXPECT_EQ (s.controls[0].controller, 1);
    EXPECT_EQ (s.controls[9].name, "Damper");

    EXPECT_TRUE (s.setControlValue01 (0, 0.5f));
    EXPECT_EQ (s.program, 64);
    EXPECT_FLOAT_EQ (s.controlValue01 (0), 0.5f);
    EXPECT_TRUE (s.setControlValue01 (1, 1.0f));
    EXPECT_EQ (s.controls[0].value, 127);
    EXPECT_TRUE (s.controls[0].changed);
    EXPECT_TRUE (s.setControlValue01 (8, std::numeric_limits<float>::infinity()));
    EXPECT_EQ (s.controls[7].value, 0);
    EXPECT_FALSE (s.controls[7].changed); // no controller number
    EXPECT_FALSE (s.setControlValue01 (73, 0.5f));
    EXPECT_EQ (s.controlValue01 (99), 0.0f);

    EXPECT_EQ (controlIndexForCc (91), 5);
    EXPECT_EQ (controlIndexForCc (69), 15);
    EXPECT_EQ (controlIndexForCc (7), -1);
}

TEST (MidiOutState, BlobRoundTripAndDamagedInput)
{
    State s;
    s.midiChannel = 9;
    s.port = 3;
    s.setControlValue01 (5, 0.25f);
    const auto bytes = encodeState (s);
    EXPECT_EQ (bytes[0], 7);
    EXPECT_EQ (decodeState (bytes), s);

    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_EQ (decodeState (std::vector<std::uint8_t> (bytes.begin(), bytes.begin() + (std::ptrdiff_t) cut)), State {});

    std::mt19937 random (5);
    for (int round = 0; round < 200; ++round)
    {
        auto damaged = bytes;
        for (int k = 0; k < 8; ++k)
            damaged[random() % damaged.size()] = (std::uint8_t) random();
        const auto decoded = decodeState (damaged);
        EXPECT_GE (decoded.midiChannel, 0);
        EXPECT_LE (decoded.midiChannel, 15);
    }
}

TEST (MidiOutState, RoutingOfReadableAndUnreadableBlobs)
{
    State s;
    s.midiChannel = 12;
    s.port = 200;
    s.program = 17;
    EXPECT_EQ (readRouting (encodeState (s)), (Routing { 12, 200, 17, -1, -1 }));

    // Out-of-range fields are brought back into range.
    s.midiChannel = 40;
    s.port = -3;
    s.program = 999;
    EXPECT_EQ (readRouting (encodeState (s)), (Routing { 15, 0, 128, -1, -1 }));

    const Routing defaults { 0, 0, 0, -1, -1 };
    EXPECT_EQ (readRouting ({}), defaults);
    const auto bytes = encodeState (State {});
    std::mt19937 random (11);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<std::uint8_t> cut (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (random() % bytes.size()));
        EXPECT_EQ (readRouting (cut), defaults);
        std::vector<std::uint8_t> noise (random() % 64);
        for (auto& b : noise)
            b = (std::uint8_t) random();
        const auto r = readRouting (noise);
        EXPECT_TRUE (r.channel >= 0 && r.channel <= 15 && r.port >= 0 && r.port <= 255);
    }
}
