// The pitch-correction effect's parameter texts and decodings, scales and the choice of target notes.
#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/pitch/TuneParams.h"
#include "fx/pitch/TuneScales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kelv
{
namespace
{
using namespace kelvtune;

std::vector<float> tuneDefaults()
{
    std::vector<float> p;
    for (const auto& info : descriptor().params)
        p.push_back (info.defaultValue);
    p.resize (192, 0.0f);
    return p;
}
} // namespace

TEST (TuneParamText, TextsOfTheTable)
{
    EXPECT_EQ (descriptor().params.size(), 95u);
    EXPECT_STREQ (descriptor().name, "Tavlen Tune");
    const auto d = tuneDefaults();
    struct Case
    {
        int index;
        float value;
        const char* shown;
    };
    const Case cases[] = {
        { 0, 0.0f, "C" },           { 0, 1.0f, "B" },
        { 1, 0.0f, "Chromatic" },   { 1, 1.0f / 13.0f, "Major" },       { 45, 1.0f, "Diminished" },     { 45, 0.5f, "Whole tone" },
        { 2, d[2], "20 ms" },       { 49, d[49], "15 ms" },             { 49, 0.0f, "0.1 ms" },         { 49, 1.0f, "800 ms" },
        { 50, 0.0f, "Off" },        { 51, 0.0f, "Off" },                { 50, 0.5f, "20 c" },           { 10, 0.0f, "Off" },
        { 10, 1.0f, "Channel 128" }, { 71, 0.0f, "C-1" },               { 72, 1.0f, "G9" },             { 71, 60.0f / 127.0f, "C4" },
        { 75, 0.3f, "keys 24-31" }, { 86, 0.0f, "keys 112-119" },       { 89, 0.5f, "100%" },           { 89, 0.0f, "50%" },
        { 89, 1.0f, "180%" },       { 11, 1.5f, "150%" },               { 5, 1.0f, "+7.0 st" },         { 6, 0.0f, "-12 st" },
        { 7, 0.5f, "440.0 Hz" },    { 8, 1.0f / 3.0f, "Alto / Tenor" }, { 40, 1.0f, "Sawtooth" },       { 59, 0.5f, "Up" },
        { 58, 0.5f, "+0.0 dB" },    { 93, 1.0f, "In scale" },           { 93, 0.0f, "Ignoring scale" }, { 94, 0.0f, "-7 steps" },
        { 13, 1.0f, "On" },         { 27, 0.0f, "Off" },                { 53, 0.5f, "100%" },           { 88, 1.0f, "+18.0 dB" },
        { 95, 0.123f, "0.12" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (formatParam (c.index, c.value), c.shown) << c.index << " at " << c.value;
        EXPECT_EQ (formatNativeParam (EffectKind::kelvTune, (std::uint32_t) c.index, c.value, 120.0), c.shown) << c.index;
    }
}

TEST (TuneParamText, DecodingsAndInverses)
{
    EXPECT_EQ (paramFromThroatLength (100.0), 0.5f);
    EXPECT_EQ (paramFromThroatLength (30.0), 0.0f);
    EXPECT_NEAR (paramFromSpeedMs (15.0), 0.14929859f, 1e-7);
    EXPECT_EQ (midiChannelFromParam (0.0f), -1);
    EXPECT_EQ (midiChannelFromParam (1.0f / 128.0f), 0);
    EXPECT_EQ (effectiveScale (0.0f, 1.0f), 15);
    EXPECT_EQ (effectiveScale (2.0f / 13.0f, 0.0f), 2);
    EXPECT_EQ (transposeFromParam (-3.0f), -12);
    EXPECT_EQ (scaleFromParam (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_DOUBLE_EQ (formantShiftSemitones (1.0f, true), 12.0);
    EXPECT_EQ (rangePresetKeys (2), (std::pair<std::int32_t, std::int32_t> { 44, 76 }));
    EXPECT_STREQ (rangePresetName (99), "Generic");
    EXPECT_EQ (correctionDelay (48000.0, 1, false), 1204);
    EXPECT_EQ (correctionDelay (48000.0, 1, true), 304);
    EXPECT_DOUBLE_EQ (vibratoAmplitudeFraction (-1.0), 0.0);
    EXPECT_DOUBLE_EQ (vibratoAmplitudeFraction (45.0), 0.3);
    EXPECT_DOUBLE_EQ (throatFormantSemitones (200.0), -12.0 * std::log2 (1.8) * 0.93);
    for (const double ms : { 0.1, 15.0, 50.0, 90.0, 120.0, 400.0, 800.0 })
        EXPECT_NEAR (speedMsFromParam (paramFromSpeedMs (ms)), ms, 1e-3 * ms);
    for (const double pct : { 50.0, 75.0, 100.0, 140.0, 180.0 })
        EXPECT_NEAR (throatLengthFromParam (paramFromThroatLength (pct)), pct, 1e-3);
    for (int n = -7; n <= 7; ++n)
        EXPECT_EQ (scaleStepsFromParam (paramFromOffset (n)), n);
    for (int key = 0; key <= 127; ++key)
        ASSERT_EQ (noteFromParam (paramFromNote (key)), key);
}

TEST (TuneScales, MasksAndNearestNotes)
{
    EXPECT_EQ (scaleMask (1, 2, 0), 0xAD6);
    EXPECT_EQ (scaleMask (1, 11, 0), 0xD5A);
    EXPECT_EQ (scaleMask (1, -1, 0), 0xD5A);
    EXPECT_EQ (scaleMask (2, 9, 0), scaleMask (1, 0, 0));
    EXPECT_EQ (scaleMask (13, 5, 0x1123), 0x123);
    EXPECT_EQ (scaleMask (0, 7, 0), 0xFFF);
    EXPECT_EQ (scaleMask (40, 3, 0), 0xFFF);
    EXPECT_STREQ (scaleName (40), "Chromatic");
    EXPECT_STREQ (scaleName (15), "Diminished");

    const std::uint16_t cMajor = scaleMask (1, 0, 0);
    struct Case
    {
        double pitch;
        std::uint16_t mask;
        int current;
        double tolerance;
        int expected;
    };
    for (const auto c : { Case { 60.6, cMajor, -1, 0.0, 60 }, Case { 61.0, cMajor, -1, 0.0, 60 }, Case { 60.52, 0xFFF, 60, 0.03, 60 },
                          Case { 60.54, 0xFFF, 60, 0.03, 61 }, Case { 63.4, 0, -1, 0.0, 63 }, Case { 63.6, 0, 64, 0.0, 64 },
                          Case { 66.0, cMajor, -1, 0.0, 65 } })
        EXPECT_EQ (nearestAllowedNote (c.pitch, c.mask, c.current, c.tolerance), c.expected) << c.pitch << " from " << c.current;

    int directions[12] {};
    directions[1] = 1; // C# corrects upward
    EXPECT_EQ (nearestNoteWithDirections (60.8, cMajor, -1, 0.0, directions), 62);
    EXPECT_EQ (nearestNoteWithDirections (60.8, cMajor, 60, 0.0, directions), 60);
    EXPECT_EQ (nearestNoteWithDirections (60.8, cMajor, -1, 0.0, nullptr), 60);
    directions[1] = 2;
    EXPECT_EQ (nearestNoteWithDirections (61.2, cMajor, -1, 0.0, directions), 60);

    EXPECT_EQ (stepInScale (64, cMajor, 1), 65);
    EXPECT_EQ (stepInScale (61, cMajor, 1), 63);
    EXPECT_EQ (stepInScale (60, cMajor, -2), 57);
    EXPECT_EQ (stepInScale (60, 0, 5), 60);
    EXPECT_EQ (stepInScale (60, cMajor, 7), 72);
}

TEST (TuneScales, KeyStatesAndOverrides)
{
    auto p = tuneDefaults();
    const std::uint16_t cMajor = scaleMask (1, 0, 0);
    EXPECT_FALSE (hasKeyOverrides (p.data()));
    EXPECT_EQ (setKeyOverride (p.data(), 30, 3), 3 * 46656); // key 30 is digit 30 mod 8 = 6
    EXPECT_TRUE (hasKeyOverrides (p.data()));
    EXPECT_EQ (keyState (p.data(), 30, cMajor), illegalNearest); // octaves grouped: the override is ignored
    p[groupOctavesParam] = 0.0f;
    EXPECT_EQ (keyState (p.data(), 30, cMajor), 3);
    EXPECT_EQ (keyState (p.data(), 18, cMajor), illegalNearest); // below the mapped keys
    EXPECT_EQ (setKeyOverride (p.data(), 130, 4), 0);

    // all eight digits of one value round-trip without touching each other
    for (int k = 32; k < 40; ++k)
        setKeyOverride (p.data(), k, k % 6);
    for (int k = 32; k < 40; ++k)
        EXPECT_EQ (keyOverride (p.data(), k), k % 6) << k;
    setKeyOverride (p.data(), 35, 0);
    for (int k = 32; k < 40; ++k)
        EXPECT_EQ (keyOverride (p.data(), k), k == 35 ? 0 : k % 6) << k;
    EXPECT_EQ (keyOverride (p.data(), 30), 3);
    clearKeyOverrides (p.data());
    EXPECT_FALSE (hasKeyOverrides (p.data()));

    p[noteBypassParam + 0] = 1.0f;
    EXPECT_EQ (keyState (p.data(), 60, cMajor), bypassedKey);
    p[noteDirectionParam + 1] = 0.5f;
    EXPECT_EQ (keyState (p.data(), 61, cMajor), illegalUp);
    EXPECT_EQ (chooseNoteByKeyStates (60.9, p.data(), cMajor, -1, 0.0), 62);
    p[noteDirectionParam + 1] = 1.0f;
    EXPECT_EQ (chooseNoteByKeyStates (61.4, p.data(), cMajor, -1, 0.0), 60);
    EXPECT_EQ (chooseNoteByKeyStates (62.4, p.data(), cMajor, 60, 3.0), 60);
    EXPECT_EQ (chooseNoteByKeyStates (65.5, p.data(), cMajor, -1, 0.0), 65);

    const int cycle[][2] = { { 0, 2 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 1 }, { 5, 2 }, { 9, 1 } };
    for (const auto& c : cycle)
        EXPECT_EQ (nextRemoveState (c[0]), c[1]);
}

TEST (TuneScales, KeyOfAPitchClassProfile)
{
    const double zeros[12] {};
    EXPECT_EQ (detectKey (zeros).root, -1);
    EXPECT_EQ (detectKey (zeros).mode, 1);
    const double major[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    double onG[12];
    for (int k = 0; k < 12; ++k)
        onG[(7 + k) % 12] = major[k];
    EXPECT_EQ (detectKey (onG).root, 7);
    EXPECT_EQ (detectKey (onG).mode, 1);
    // an A minor triad's weights find A minor
    double aMinor[12] {};
    aMinor[9] = 5.0;
    aMinor[0] = 3.0;
    aMinor[4] = 4.0;
    EXPECT_EQ (detectKey (aMinor).root, 9);
    EXPECT_EQ (detectKey (aMinor).mode, 2);
}
} // namespace kelv
