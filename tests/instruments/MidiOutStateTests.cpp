#include "instruments/MidiOutState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using namespace kelv::midiout;

namespace
{
std::vector<std::int32_t> messagesOf (const std::function<int (std::int32_t*)>& make)
{
    std::vector<std::int32_t> out (600);
    out.resize ((size_t) make (out.data()));
    return out;
}

constexpr std::int32_t midiWord (int status, int a, int b) { return status | a << 8 | b << 16; }
} // namespace

TEST (MidiOutState, DefaultsAndTheirBlob)
{
    const auto s = decodeState ({});
    EXPECT_EQ (s, defaultState());
    EXPECT_EQ (s.channel, 0);
    EXPECT_EQ (s.bankMsb, -1);
    EXPECT_EQ (s.pageNames[7], "Page 8");
    EXPECT_EQ (s.resetOptions, 63);
    const auto bytes = encodeState (s);
    ASSERT_EQ (bytes.size(), 322u + 1 + 8 * 7 + 4);
    EXPECT_EQ (bytes[322], 0xFF);
    EXPECT_EQ (bytes[323], 6);
    EXPECT_EQ (std::vector<std::uint8_t> (bytes.end() - 4, bytes.end()), (std::vector<std::uint8_t> { 0, 0, 0, 0 }));

    const auto gm = generalMidiState();
    EXPECT_EQ (gm.controls[9].number, 64);
    EXPECT_EQ (gm.controls[9].shortName, "Damper");
    EXPECT_FALSE (gm.controls[9].active);
    EXPECT_EQ (parseState (encodeState (gm)), gm);
    EXPECT_EQ (parameterForController (91), 5);
    EXPECT_EQ (parameterForController (69), 15);
    EXPECT_EQ (parameterForController (7), -1);
    EXPECT_STREQ (controllerName (64), "Damper pedal (sustain)");
    EXPECT_STREQ (controllerName (3), "");
    EXPECT_STREQ (controllerName (128), "");
}

TEST (MidiOutState, ControlRecordsAndOlderVersions)
{
    State s;
    s.controls[4].number = 7; // inactive
    s.controls[5].fullName = "Named but unassigned";
    s.controls[6] = { 74, true, 1, 0, 16383, 3, 0, "Cutoff", std::string (255, 'x') };
    s.bankMsb = 2;
    s.resetOptions = 5;
    const auto bytes = encodeState (s);
    const auto back = parseState (bytes);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (*back, s);
    EXPECT_FALSE (back->controls[4].active);
    EXPECT_EQ (back->controls[5].number, -1);

    // Version 5 without controls: the mask follows the pan/volume/pitch flag.
    for (std::uint8_t flag : { 0, 1 })
    {
        std::vector<std::uint8_t> v5 (34 + 288, 0);
        v5[0] = 5;
        v5[28] = flag;
        EXPECT_EQ (parseState (v5)->resetOptions, flag != 0 ? 63 : 4);
    }
    // Version 3: the channel override comes from the record, noteOff from low.
    std::vector<std::uint8_t> v3 (4 + 20 + 4 + 4 + 288, 0);
    v3[0] = 3;
    v3.push_back (2); // control index
    for (std::int32_t w : { 60, 4, 10, 100, 9 })
    {
        const auto at = v3.size();
        v3.resize (at + 4);
        std::memcpy (v3.data() + at, &w, 4);
    }
    v3.push_back (0);
    v3.push_back (0);
    v3.push_back (0xFF);
    const auto old = parseState (v3);
    ASSERT_TRUE (old.has_value());
    EXPECT_EQ (old->controls[2].channelOverride, 9);
    EXPECT_EQ (old->controls[2].noteOff, 10);
    EXPECT_EQ (old->controls[2].type, 4);
    EXPECT_EQ (old->pageNames[0], "Page 1") << "names cut short keep their defaults";

    EXPECT_FALSE (parseState ({ 65, 0, 0, 0 }).has_value());
    EXPECT_FALSE (parseState (std::vector<std::uint8_t> (23, 0)).has_value());
    const Routing defaults { 0, 0, 0, -1, -1 };
    std::mt19937 random (44102);
    for (int round = 0; round < 3000; ++round)
    {
        auto damaged = bytes;
        for (int k = 0; k < 1 + (int) (random() % 8); ++k)
            damaged[random() % damaged.size()] = (std::uint8_t) random();
        if (round % 3 == 0)
            damaged.resize (random() % damaged.size());
        const auto decoded = decodeState (damaged);
        ASSERT_TRUE (decoded.channel >= 0 && decoded.channel <= 15 && decoded.port >= 0 && decoded.port <= 255);
        for (const auto& c : decoded.controls)
            ASSERT_TRUE (c.type >= 0 && c.type <= 4 && c.channelOverride >= -1 && c.channelOverride <= 15);
        if (! parseState (damaged))
            ASSERT_EQ (readRouting (damaged), defaults);
    }
}

TEST (MidiOutState, ParametersLabelsAndRouting)
{
    State s;
    EXPECT_EQ (setParameterValue (s, 0, 1.0f), 128);
    EXPECT_EQ (parameterValue (s, 0), 1.0f);
    s.controls[0].number = 11;
    EXPECT_EQ (setParameterValue (s, 1, 0.5f), 64);
    EXPECT_TRUE (s.controls[0].active);
    s.controls[1].low = s.controls[1].high = 5;
    EXPECT_EQ (parameterValue (s, 2), 0.0f);
    EXPECT_FALSE (setParameterValue (s, 73, 0.5f).has_value());
    EXPECT_EQ (setParameterValue (s, 3, std::numeric_limits<float>::quiet_NaN()), 0);

    Control c;
    EXPECT_EQ (controlShortLabel (c), "");
    c.number = 74;
    EXPECT_EQ (controlShortLabel (c), "CC 74");
    c.type = 3;
    EXPECT_EQ (controlShortLabel (c), "Aftertouch");
    c.fullName = "Pressure";
    c.channelOverride = 2;
    EXPECT_EQ (controlFullName (c), "Pressure Channel aftertouch Chan #3");

    std::vector<std::uint8_t> blob;
    updateState (blob, { 40, 300, 999, 5, -9 });
    EXPECT_EQ (readRouting (blob), (Routing { 15, 255, 128, 5, -1 }));
    EXPECT_EQ (panToController (0.0f), 64);
    EXPECT_EQ (volumeToController (0.78f), 100);
    EXPECT_EQ (centsToBend (1200.0f), 16383);
    EXPECT_EQ (centsToBend (-1200.0f), 0);
    EXPECT_EQ (centsToBend (0.0f), 8192);
}

TEST (MidiOutState, MessagesOfControlsAndTheBurst)
{
    State s;
    s.channel = 2;
    s.controls[0] = { 20, true, 0, 0, 16383 };
    int none = -1;
    EXPECT_EQ (messagesOf ([&] (std::int32_t* o) { return controlMessages (s, 0, 8192, none, o); }),
               (std::vector<std::int32_t> { midiWord (0xB2, 20, 64), midiWord (0xB2, 52, 0) }));

    s.controls[1] = { 100, true, 4, 0, 127, -1, 0 };
    int note = -1;
    EXPECT_EQ (messagesOf ([&] (std::int32_t* o) { return controlMessages (s, 1, 60, note, o); }),
               (std::vector<std::int32_t> { midiWord (0x92, 60, 100) }));
    EXPECT_EQ (messagesOf ([&] (std::int32_t* o) { return controlMessages (s, 1, 62, note, o); }),
               (std::vector<std::int32_t> { midiWord (0x82, 60, 100), midiWord (0x92, 62, 100) }));
    EXPECT_EQ (messagesOf ([&] (std::int32_t* o) { return controlMessages (s, 1, 0, note, o); }),
               (std::vector<std::int32_t> { midiWord (0x82, 62, 100) }));
    EXPECT_EQ (note, -1);

    State fresh;
    int notes[72];
    std::fill (std::begin (notes), std::end (notes), -1);
    EXPECT_EQ (messagesOf ([&] (std::int32_t* o) { return sendAllMessages (fresh, 64, 100, 8192, notes, o); }),
               (std::vector<std::int32_t> { midiWord (0xB0, 101, 0), midiWord (0xB0, 100, 0), midiWord (0xB0, 6, 12),
                                            midiWord (0xB0, 10, 64), midiWord (0xB0, 7, 100), midiWord (0xE0, 0, 64) }));
    fresh.patch = 5;
    fresh.bankMsb = 2;
    fresh.resetOptions = sendProgramChange;
    EXPECT_EQ (messagesOf ([&] (std::int32_t* o) { return sendAllMessages (fresh, 64, 100, 0, notes, o); }),
               (std::vector<std::int32_t> { midiWord (0xB0, 0, 2), midiWord (0xC0, 4, 0) }));
}

TEST (MidiOutState, PresetFilesWrapTheState)
{
    State s;
    s.channel = 4;
    s.patch = 9;
    s.controls[2] = { 71, true, 0, 0, 127, -1, 0, "Resonance", "Res" };
    const auto file = writeDrst (s);
    const std::vector<std::uint8_t> head { 'D', 'R', 'h', 'd', 6, 0, 0, 0, 0x30, 0, 2, 0, 0x60, 0, 'D', 'R', 'd', 't' };
    EXPECT_EQ (std::vector<std::uint8_t> (file.begin(), file.begin() + 18), head);
    EXPECT_EQ (file[22], 199);
    EXPECT_EQ (file[23], 6);
    EXPECT_EQ (parseState (drstPayload (file)), s);

    auto longHeader = file;
    longHeader[4] = 200;
    EXPECT_TRUE (drstPayload (longHeader).empty());
    auto noData = file;
    noData[14] = 'X';
    EXPECT_TRUE (drstPayload (noData).empty());
    std::mt19937 random (44107);
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = file;
        for (int k = 0; k < 1 + (int) (random() % 6); ++k)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        if (round % 3 == 0)
            bytes.resize (random() % bytes.size());
        const auto payload = drstPayload (bytes);
        ASSERT_LE (payload.size(), bytes.size());
        decodeState (payload);
    }
}
