#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "fx/ParamText.h"
#include "fx/classic5/GozoBeatState.h"
#include "presets/files/EffectNames.h"
#include "presets/files/FactoryPresets.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
namespace
{
const FactoryPreset* findFactoryPreset (EffectKind kind, const std::string& name)
{
    for (const auto& preset : factoryPresets (kind))
        if (preset.name == name)
            return &preset;
    return nullptr;
}

std::vector<std::string> presetNames (const std::vector<FactoryPreset>& list)
{
    std::vector<std::string> names;
    for (const auto& p : list)
        names.push_back (p.name);
    return names;
}
} // namespace

TEST (FactoryPresetCatalogue, EveryPairOfEveryPresetResolvesAtSeveralTempos)
{
    const auto kinds = kindsWithFactoryPresets();
    ASSERT_FALSE (kinds.empty());
    EXPECT_TRUE (std::is_sorted (kinds.begin(), kinds.end()));
    for (const auto tempo : { 90.0, 120.0, 174.0 })
        for (const auto k : kinds)
            for (const auto& preset : factoryPresets ((EffectKind) k))
            {
                std::vector<std::string> unmatched;
                std::array<float, 192> values {};
                factoryPresetValues (values, (EffectKind) k, preset, tempo, &unmatched);
                EXPECT_TRUE (unmatched.empty()) << describeNativeEffect ((EffectKind) k).name << " / " << preset.name << ": " << unmatched.front();
                for (const auto v : values)
                    ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
            }
}

TEST (FactoryPresetCatalogue, FortyNineBlocksOfThreeHundredPresetsReachTheirOwnKinds)
{
    const auto catalogue = parseFactoryCatalogue (factoryCatalogueText());
    size_t total = 0;
    for (const auto& [kind, list] : catalogue.presets)
        total += list.size();
    EXPECT_EQ (catalogue.presets.size(), 49u);
    EXPECT_EQ (total, 300u);
    EXPECT_EQ (kindsWithFactoryPresets().size(), 50u);

    const std::pair<EffectKind, size_t> counts[] = {
        { EffectKind::glowLeveler, 6 }, { EffectKind::hushDeEsser, 10 }, { EffectKind::kelvTune, 5 },
        { EffectKind::drFrequencyShifter, 7 }, { EffectKind::freqShift, 4 }, { EffectKind::utility, 9 },
    };
    for (const auto& [kind, count] : counts)
        EXPECT_EQ (factoryPresets (kind).size(), count) << describeNativeEffect (kind).name;

    const auto& correction = factoryPresets (EffectKind::pitchCorrect);
    ASSERT_EQ (correction.size(), 20u);
    EXPECT_EQ (correction[4].name, "C major");
    EXPECT_EQ (correction[4].folder, "Major keys");
    EXPECT_EQ (correction[19].name, "Higher voice");
    EXPECT_EQ (correction[19].folder, "Effects");
}

TEST (FactoryPresetCatalogue, RepresentativePresetsSetTheValuesTheirLinesName)
{
    struct Row
    {
        EffectKind kind;
        const char* preset;
        const char* folder;
        const char* param;
        const char* shown; // the parameter's display text after applying
    };
    const Row rows[] = {
        { EffectKind::glowLeveler, "Gentle vocal leveling", "", "Emphasis", "0%" },
        { EffectKind::compressor, "VAdiz-style start", "", "Voicing", "vintage program" },
        { EffectKind::compressor, "VAdiz-style start", "", "Limiter", "on" },
        { EffectKind::compressor, "VAdiz-style start", "", "RC ratio", "1.00:1" },
        { EffectKind::compressor, "Bus, glue", "", "Threshold", "-12.0 dB" },
        { EffectKind::drDelay1, "Eighth echo", "", "Time", "2/16" },
        { EffectKind::drDelay1, "Quarter ping-pong", "", "Mode", "Ping-pong" },
        { EffectKind::utility, "Phase flip", "", "L -> L", "-1.00" },
        { EffectKind::utility, "Phase flip", "", "R -> R", "-1.00" },
        { EffectKind::delay, "Dotted eighth", "", "Time", "1/8 dot. (375 ms)" },
        { EffectKind::lofi, "Phone line", "", "Rate", "8820 Hz" },
        { EffectKind::filter, "Rumble cut", "", "Type", "High-pass" },
        { EffectKind::pitchShift, "Octave down", "", "Semitones", "-12 st" },
        { EffectKind::pitchCorrect, "A minor", "Minor keys", "G#", "no" },
        { EffectKind::pitchCorrect, "A minor", "Minor keys", "G", "yes" },
    };
    for (const auto& row : rows)
    {
        const auto* preset = findFactoryPreset (row.kind, row.preset);
        ASSERT_NE (preset, nullptr) << row.preset;
        EXPECT_EQ (preset->folder, row.folder);
        std::array<float, 192> values {};
        factoryPresetValues (values, row.kind, *preset, 120.0);
        const auto index = findParamByName (row.kind, row.param);
        ASSERT_GE (index, 0) << row.param;
        EXPECT_EQ (formatNativeParam (row.kind, (std::uint32_t) index, values[(size_t) index], 120.0), row.shown)
            << row.preset << " / " << row.param;
    }

    const auto* classic = findFactoryPreset (EffectKind::hushDeEsser, "Classic default");
    ASSERT_NE (classic, nullptr);
    EXPECT_EQ (classic->folder, "Classic split (band detector)");
    std::array<float, 192> values {};
    factoryPresetValues (values, EffectKind::hushDeEsser, *classic, 120.0);
    EXPECT_EQ (values[(size_t) findParamByName (EffectKind::hushDeEsser, "Threshold")], 0.75f);
}

TEST (FactoryPresetCatalogue, TheTuneKeepsItsKeyScaleAndNotesFromTheSlot)
{
    const auto kind = EffectKind::kelvTune;
    const auto* natural = findFactoryPreset (kind, "Natural");
    ASSERT_NE (natural, nullptr);
    auto current = initEffectSlot (kind).params;
    for (auto& v : current)
        v = 0.3f;
    std::array<float, 192> applied {};
    factoryPresetValues (applied, kind, *natural, 120.0, nullptr, current.data());
    for (const auto* name : { "Key", "Scale", "Reference", "Range", "MIDI", "C", "C#", "D#", "B" })
        EXPECT_EQ (applied[(size_t) findParamByName (kind, name)], 0.3f) << name;
    EXPECT_EQ (factoryKeepParams (kind).size(), 17u);
    const auto defaults = initEffectSlot (kind).params;
    const auto mix = (size_t) findParamByName (kind, "Mix");
    EXPECT_EQ (applied[mix], defaults[mix]);
    EXPECT_NEAR (applied[(size_t) findParamByName (kind, "Humanize")], 0.5f, 0.001f);

    std::array<float, 192> fresh {};
    factoryPresetValues (fresh, kind, *natural, 120.0);
    EXPECT_EQ (fresh[0], defaults[0]);
}

TEST (FactoryPresetCatalogue, ZivezUzivOffersItsSlotPresetsWithTheDefaultState)
{
    const auto& list = factoryPresets (EffectKind::gozoBeat);
    ASSERT_EQ (list.size(), 29u);
    EXPECT_EQ (list.front().name, "Default");
    EXPECT_EQ (list.back().name, "Spin back pump");
    const auto state = gozobeat::defaultStateBlob();
    struct Row
    {
        size_t position;
        const char* name;
        const char* folder;
        int time, volume;
    };
    const Row rows[] = {
        { 0, "Default", "", 0, 0 }, { 5, "Tape stop", "Time", 9, 0 }, { 13, "Gate 1/4 beat", "Volume", 0, 3 },
        { 22, "Reverse swell", "Volume", 0, 27 }, { 27, "Trap stutter", "Both", 24, 23 },
    };
    for (const auto& row : rows)
    {
        const auto& preset = list[row.position];
        EXPECT_EQ (preset.name, row.name);
        EXPECT_EQ (preset.folder, row.folder);
        EXPECT_EQ (preset.state, state);
        std::array<float, 192> values {};
        factoryPresetValues (values, EffectKind::gozoBeat, preset, 120.0);
        EXPECT_EQ (gozobeat::paramValue (0, values[0]), row.time) << row.name;
        EXPECT_EQ (gozobeat::paramValue (1, values[1]), row.volume) << row.name;
    }
    EXPECT_TRUE (factoryPresets (EffectKind::rurodiSend).empty());
}

TEST (FactoryPresetCatalogue, TheGrammarSkipsWhatItCannotPlace)
{
    const auto catalogue = parseFactoryCatalogue (
        "Orphan | Mix = 10 %\n"
        "[No Such Effect]\n"
        "keep = Mix\n"
        "Lost | Mix = 10 %\n"
        "[Glow Leveler]\n"
        "Hash kept | Peak reduction =#0.75\n"
        "Remark | Mix = 10 % # a remark\n"
        "Letter hash | Gain = 3#dB # still here\n"
        "# only a remark\n"
        "no bar here\n"
        "Dropped piece | Mix = 20 %; nothing; Trim = 1 dB\n"
        "keep | Mix = 30 %\n"
        "folder  Spaced  \n"
        "In folder | Mix = 40 %\r\n"
        "[Frequency Shifter]\n"
        "Upper | Shift = 1\n"
        "[Frequency shifter]\n"
        "Lower | Shift = 1\n"
        "[frequency   SHIFTER]\n"
        "Keyed | Shift = 1\n");
    EXPECT_TRUE (catalogue.kept.empty());
    const auto& leveler = catalogue.presets.at (EffectKind::glowLeveler);
    ASSERT_EQ (presetNames (leveler), (std::vector<std::string> { "Hash kept", "Remark", "Letter hash", "Dropped piece", "keep", "In folder" }));
    EXPECT_EQ (leveler[0].values.front().second, "#0.75");
    EXPECT_EQ (leveler[1].values.front().second, "10 %");
    EXPECT_EQ (leveler[2].values.front().second, "3#dB # still here");
    EXPECT_EQ (leveler[3].values.size(), 2u);
    EXPECT_EQ (leveler[5].folder, "Spaced");
    EXPECT_EQ (leveler[5].values.front().second, "40 %");

    const auto upper = catalogue.presets.find (EffectKind::drFrequencyShifter);
    const auto lower = catalogue.presets.find (EffectKind::freqShift);
    ASSERT_NE (upper, catalogue.presets.end());
    ASSERT_NE (lower, catalogue.presets.end());
    EXPECT_EQ (presetNames (upper->second), (std::vector<std::string> { "Upper" }));
    EXPECT_EQ (presetNames (lower->second), (std::vector<std::string> { "Lower", "Keyed" }));
}

TEST (FactoryPresetValueText, TextsResolveByDisplayNumberOrNormalisedValue)
{
    struct Case
    {
        EffectKind kind;
        const char* param;
        const char* text;
        std::optional<float> expected;
    };
    const Case cases[] = {
        { EffectKind::delay, "Mix", "#0.25", 0.25f },
        { EffectKind::delay, "Mix", "#7", 1.0f },
        { EffectKind::delay, "Mix", "#", std::nullopt },
        { EffectKind::delay, "Mix", "", std::nullopt },
        { EffectKind::delay, "Mix", "not a value", std::nullopt },
        { EffectKind::delay, "Ping-pong", "ON", 0.75f },
        { EffectKind::limiter, "Ceiling", "-12 dB", 0.002f }, // the middle of the steps shown as -12.0 dB
        { EffectKind::limiter, "Ceiling", "-40 dB", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto value = valueFromText (c.kind, findParamByName (c.kind, c.param), c.text, 120.0);
        ASSERT_EQ (value.has_value(), c.expected.has_value()) << c.param << " " << c.text;
        if (value)
        {
            EXPECT_NEAR (*value, *c.expected, 0.0006f) << c.param << " " << c.text;
        }
    }
    EXPECT_FALSE (valueFromText (EffectKind::delay, -1, "1", 120.0).has_value());
    EXPECT_FALSE (valueFromText (EffectKind::delay, 5, "1", 120.0).has_value());
}

TEST (FactoryPresetValueText, NumbersWithUnitsScaleKiloAndSeconds)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "3 dB", 3.0 },           { "3.8 kHz", 3800.0 }, { "0.25 s", 250.0 }, { "+6 st", 6.0 },
        { "\xe2\x88\x92" "2.5 dB", -2.5 }, { "1/8", std::nullopt }, { "Q 0.71", 0.71 }, { "none", std::nullopt },
        { "16 ms", 16.0 },         { "-", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
    {
        const auto value = parseNumberWithUnit (text);
        ASSERT_EQ (value.has_value(), expected.has_value()) << text;
        if (value)
        {
            EXPECT_DOUBLE_EQ (*value, *expected) << text;
        }
    }
}

TEST (FactoryPresetCatalogue, RandomCatalogueTextNeverCrashes)
{
    std::mt19937 random (49);
    const auto& real = factoryCatalogueText();
    for (int round = 0; round < 200; ++round)
    {
        auto text = real.substr (random() % real.size(), 2000);
        for (int m = 0; m < 20; ++m)
            text[random() % text.size()] = "[]|;=#\n k\xff"[random() % 11];
        parseFactoryCatalogue (text);
    }
}
} // namespace kelv
