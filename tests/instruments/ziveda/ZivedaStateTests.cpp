// Reading saved FM sounds: versions, field layout, refusal of damaged states, single parameters,
// which operators get built, and random or cut bytes that must never crash the reader.
#include "instruments/ziveda/ZivedaState.h"
#include "ZivedaSoundFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv::ziveda
{
namespace
{
using test::ZivedaSound;

int paramIndex (const char* name)
{
    const auto& list = paramList();
    for (size_t i = 0; i < list.size(); ++i)
        if (std::string (list[i].name) == name)
            return (int) i;
    return -1;
}
} // namespace

TEST (ZivedaState, VersionsDecideWhatIsRead)
{
    struct Case
    {
        uint32_t word;
        bool readable;
        int version;
    };
    for (const auto& c : { Case { 25u << 16, true, 25 }, Case { 25, true, 25 }, Case { 17, true, 17 }, Case { 18, true, 18 }, Case { 19, true, 19 },
                           Case { 22, true, 22 }, Case { 64, true, 64 }, Case { 16, false, 0 }, Case { 65, false, 0 }, Case { 65u << 16, false, 0 } })
    {
        ZivedaSound sound;
        sound.versionWord = c.word;
        sound.extra[1] = 1; // the portamento switch sits at stream byte 970 for every version
        if (! c.readable)
            sound.versionWord = 25; // a readable stream...
        auto state = sound.state();
        if (! c.readable)
            for (int b = 0; b < 4; ++b)
                state[(size_t) b] = (uint8_t) (c.word >> (8 * b)); // ...under a refused version word
        StateFields fields;
        EXPECT_EQ (readState (state, fields), c.readable) << c.word;
        if (! c.readable)
            continue;
        EXPECT_EQ (fields.version, c.version);
        EXPECT_EQ (fields.rawVersion, c.word);
        EXPECT_EQ (fields.extra.size(), c.version == 17 ? 5u : c.version == 18 ? 8u : 9u);
        EXPECT_EQ (fields.extraByte (1), 1);
        EXPECT_EQ (*stateParam (state, paramIndex ("Porta")), 1) << c.word;
        ASSERT_EQ (fields.sections[9].articulators.size(), 2u);
        ASSERT_EQ (fields.sections[6].articulators.size(), 8u);
        ASSERT_EQ (fields.sections[0].articulators.size(), 6u);
        EXPECT_EQ (fields.sections[0].shapeBlock.size(), 2088u);
    }
}

TEST (ZivedaState, DamagedStatesAreRefused)
{
    const auto good = ZivedaSound {}.state();
    ASSERT_TRUE (canParse (good));
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    cases.push_back ({ "eight bytes with a bad zlib stream", { 25, 0, 0, 0, 0x78, 0x01, 1, 2 } });
    cases.push_back ({ "seven bytes", std::vector<uint8_t> (good.begin(), good.begin() + 7) });
    {
        // The stream ends inside the extra bytes: the sections cannot be read.
        const auto stream = ZivedaSound {}.bytes();
        cases.push_back ({ "cut in the extra bytes", ZivedaSound::wrap (25, std::vector<uint8_t> (stream.begin(), stream.begin() + 972)) });
        cases.push_back ({ "one byte short", ZivedaSound::wrap (25, std::vector<uint8_t> (stream.begin(), stream.end() - 1)) });
    }
    {
        ZivedaSound sound;
        sound.sections[2].articulators[1].curveA.format = 4;
        cases.push_back ({ "curve of format 4", sound.state() });
    }
    {
        ZivedaSound sound;
        sound.sections[7].shaperCurve.pointCountOverride = 5000;
        cases.push_back ({ "curve of 5000 points", sound.state() });
    }
    {
        ZivedaSound sound;
        sound.sections[9].articulators[1].mapping[5].pointCountOverride = 3; // points promised, none written
        cases.push_back ({ "points missing", sound.state() });
    }
    for (const auto& [name, bytes] : cases)
    {
        EXPECT_FALSE (canParse (bytes)) << name;
        EXPECT_EQ (parsePatch (bytes), nullptr) << name;
        EXPECT_FALSE (inflateState (bytes).has_value()) << name;
        auto copy = bytes;
        EXPECT_FALSE (setStateParam (copy, 0, 10)) << name;
        EXPECT_EQ (copy, bytes) << name;
    }
}

TEST (ZivedaState, CurvesOfEveryFormatRead)
{
    ZivedaSound sound;
    auto& a = sound.sections[3].articulators[2];
    a.curveA = { 0, 0, { { 0.0, 0.25 }, { 1.5, 0.75 } }, 0, 1 };
    a.curveB = { 0, 3, { { 0.0, 0.5 }, { 2.5, 1.0 } }, 4, 1 };
    a.mapping[1] = { 6, 1, { { 0.0, 0.5 }, { 2.25, 1.0 } }, 0, 1 };
    a.settingsB = { 1, 2, 3, 4, 99 };
    a.mapping[0] = { 0, 3, { { 0.0, 0.1, 0.5f, 3 }, { 0.5, 0.9, -0.25f, 7 } }, 0, 1, 0, -1, 1 };
    auto& b = sound.sections[4].articulators[0];
    b.curveB = { 0, 2, { { 0.0, 1.0 } }, 0, 1 };
    b.settingsB = { 1, 2, 3, 4, 99 };
    StateFields f;
    ASSERT_TRUE (readState (sound.state(), f));
    const auto& ra = f.sections[3].articulators[2];
    ASSERT_EQ (ra.curveA.points.size(), 2u);
    EXPECT_DOUBLE_EQ (ra.curveA.points[1].duration, 1.5);
    EXPECT_DOUBLE_EQ (ra.curveA.points[1].value, 0.75);
    EXPECT_DOUBLE_EQ (ra.mappingCurves[1].points[1].duration, 2.25); // kind 6 stores durations as f64
    EXPECT_DOUBLE_EQ (ra.curveB.points[1].duration, 2.5);
    EXPECT_EQ (ra.settingsB[4], 99);                        // format 3 carries a fifth setting
    EXPECT_EQ (ra.mappingCurves[0].points[1].type, 7);
    EXPECT_FLOAT_EQ (ra.mappingCurves[0].points[0].tension, 0.5f);
    EXPECT_EQ (ra.mappingCurves[0].markerC, 1);
    EXPECT_EQ (f.sections[4].articulators[0].settingsB[4], 0); // format 2 does not
}

TEST (ZivedaState, ParametersReadAndWriteInsideTheState)
{
    ZivedaSound sound;
    sound.params[176] = 77;
    auto state = sound.state();
    const auto word = std::vector<uint8_t> (state.begin(), state.begin() + 4);

    EXPECT_EQ (paramList().size(), 160u);
    EXPECT_STREQ (paramList()[(size_t) (25 + 2)].name, "FM op 3 to op 1");
    EXPECT_STREQ (paramList()[(size_t) (25 + 9 * 7 + 5)].name, "FM op 6 to filter 2");
    EXPECT_STREQ (paramList()[(size_t) (25 + 9 + 6)].name, "Op 2 pan");
    EXPECT_STREQ (paramList()[(size_t) (25 + 9 * 6 + 8)].name, "Filter 1 out");
    EXPECT_STREQ (paramList()[(size_t) (25 + 81 + 6 * 4 + 1)].name, "RM op 2 to op 5");
    EXPECT_EQ (paramList()[(size_t) (25 + 81 + 6 * 4 + 1)].index, 84 + 9 * 4 + 1);

    EXPECT_EQ (*stateParam (state, paramIndex ("Uni pitch")), 77);
    EXPECT_FALSE (stateParam (state, 160).has_value());
    EXPECT_FALSE (stateParam (state, -1).has_value());

    struct Case
    {
        const char* name;
        int value, stored;
    };
    for (const auto& c : { Case { "Unison", 12, 9 }, Case { "Unison", -4, 1 }, Case { "Porta", 5, 1 }, Case { "Master pitch", -30, -24 },
                           Case { "RM op 2 to op 5", 100, 100 } })
    {
        ASSERT_TRUE (setStateParam (state, paramIndex (c.name), c.value)) << c.name;
        EXPECT_EQ (*stateParam (state, paramIndex (c.name)), c.stored) << c.name;
        EXPECT_EQ (std::vector<uint8_t> (state.begin(), state.begin() + 4), word);
        EXPECT_EQ (state[4], 0x78);
        EXPECT_EQ (state[5], 0x01);
        EXPECT_EQ (state[6] & 6, 0) << "stored blocks";
    }
    StateFields f;
    ASSERT_TRUE (readState (state, f));
    EXPECT_EQ (f.param (173), 1); // the last write asked for -4
    EXPECT_EQ (f.extraByte (1), 1);
    EXPECT_EQ (f.rmCell (4, 1), 100);
    EXPECT_EQ (f.param (176), 77);
}

TEST (ZivedaState, OnlyUsedOperatorsAreBuilt)
{
    struct Case
    {
        const char* name;
        std::function<void (ZivedaSound&)> edit;
        std::vector<int> built;
    };
    const std::vector<Case> cases = {
        { "operator 2's output only", [] (ZivedaSound& s) { s.fm (0, 8, 0).fm (1, 8, 200); }, { 1 } },
        { "string mode alone", [] (ZivedaSound& s) { s.fm (0, 8, 0); s.sections[4].shapeBlock[2086] = 1; }, { 4 } },
        { "an FX send", [] (ZivedaSound& s) { s.fm (0, 8, 0).fm (2, 7, 10); }, { 2 } },
        { "a modulator and its carrier", [] (ZivedaSound& s) { s.fm (0, 3, 128); }, { 0, 3 } },
        { "a ring modulator", [] (ZivedaSound& s) { s.rm (0, 5, -64); }, { 0, 5 } },
        { "a filter input", [] (ZivedaSound& s) { s.fm (0, 8, 0).fm (7, 2, 30); }, { 2 } },
        { "a cell switched off", [] (ZivedaSound& s) { s.fm (0, 8, 0).fm (1, 8, 256); s.fmOff[(size_t) (9 * 1 + 8)] = 1; }, {} },
    };
    for (const auto& c : cases)
    {
        ZivedaSound sound;
        c.edit (sound);
        const auto patch = parsePatch (sound.state());
        ASSERT_NE (patch, nullptr) << c.name;
        for (int j = 0; j < 6; ++j)
        {
            const bool expected = std::find (c.built.begin(), c.built.end(), j) != c.built.end();
            EXPECT_EQ (! patch->opWaveforms[(size_t) j].empty(), expected) << c.name << " operator " << j;
        }
    }
}

TEST (ZivedaState, RandomAndCutBytesNeverCrashTheReader)
{
    ZivedaSound sound;
    sound.volumeEnvelope (0, 0.01, 0.1, 0.5, 0.1);
    sound.sections[6].articulators[2].curveA = { 0, 3, { { 0.0, 0.2 }, { 1.0, 0.8, 0.3f, 4 } }, 0, 1, 0 };
    sound.sections[6].filterBlock[40] = 1; // shaper on
    sound.sections[6].shaperCurve = { 0, 2, { { 0.0, 0.0 }, { 1.0, 1.0 } }, 0, 1 };
    const auto stream = sound.bytes();
    const auto state = sound.state();
    std::mt19937 random (1234);
    for (int round = 0; round < 300; ++round)
    {
        // Cut states, random states, and streams with a few bytes changed (re-wrapped so that
        // the reader gets past the inflate step).
        std::vector<uint8_t> bytes (state.begin(), state.begin() + (long) (random() % state.size()));
        (void) parsePatch (bytes);
        std::vector<uint8_t> noise (random() % 400);
        for (auto& b : noise)
            b = (uint8_t) random();
        (void) parsePatch (noise);
        auto changed = stream;
        for (int k = 0; k < 6; ++k)
            changed[random() % changed.size()] = (uint8_t) random();
        if (round % 3 == 0)
            changed.resize (random() % changed.size());
        const auto wrapped = ZivedaSound::wrap (25, changed);
        if (auto patch = parsePatch (wrapped))
            for (const auto& table : patch->opWaveforms)
                ASSERT_TRUE (table.empty() || table.size() == 16385u);
        auto editable = wrapped;
        (void) setStateParam (editable, (int) (random() % 170) - 5, (int) random());
        (void) stateParam (editable, (int) (random() % 170) - 5);
    }
}
} // namespace kelv::ziveda
