#include "presets/natives/DrFactoryData.h"
#include "presets/natives/FactoryBanks.h"
#include "presets/natives/NativeTables.h"
#include "tests/instruments/vuraduv/VurAduvFixtures.h"
#include "tests/presets/NativeFakeAccess.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelv
{
namespace
{
using IK = InstrumentKind;
using EK = EffectKind;

TEST (NativeTables, RepresentativeInstrumentRows)
{
    struct Case
    {
        size_t position;
        IK kind;
        std::string display, plugin;
        int needsData;
        bool beta;
    };
    const Case cases[] = {
        { 0, IK::threeosc, "3d Oda", "3d Oda", 0, false },
        { 2, IK::vozude, "Vozude", "Vozude", 1, true },
        { 3, IK::harmova, "Zadodezo", "Zadodezo", 0, false },
        { 11, IK::ziverooxu, "Dareri Zor", "Dareri Zor", 1, false },
        { 13, IK::vuraduv, "VurAduv", "", 1, false },
        { 17, IK::plucked, "Zavuvov!", "Zavuvov!", 0, false },
        { 23, IK::waverover, "Vora Zerezediv", "Vora Zerezediv", 0, false },
        { 27, IK::dizavuzu, "DizaVuzu", "DizaVuzu", 1, false },
    };
    const auto& rows = natives::instruments();
    ASSERT_EQ (rows.size(), 28u);
    for (const auto& c : cases)
    {
        const auto& row = rows[c.position];
        EXPECT_EQ (row.kind, c.kind) << c.display;
        EXPECT_EQ (row.displayName, c.display);
        EXPECT_EQ (row.drPluginName, c.plugin);
        EXPECT_EQ (row.needsDrData, c.needsData) << c.display;
        EXPECT_EQ (row.beta, c.beta) << c.display;
        EXPECT_EQ (natives::findInstrument (c.kind), &row);
    }
}

TEST (NativeTables, RepresentativeEffectRows)
{
    struct Case
    {
        size_t position;
        EK kind;
        std::string plugin;
        int needsData;
    };
    const Case cases[] = {
        { 0, EK::zavovar, "Zavovar", 1 },          { 2, EK::rozo, "ROZO", 1 },
        { 5, EK::gozoBeat, "Zivez Uziv", 1 },      { 7, EK::drPitchShifter, "Pitch Shifter", 0 },
        { 9, EK::squeeze, "Rurodi Squeeze", 0 },   { 10, EK::rhythmGain, "", 0 },
        { 11, EK::tonovo, "", 0 },                 { 12, EK::zizidar, "", 0 },
    };
    const auto& rows = natives::effects();
    ASSERT_EQ (rows.size(), 13u);
    for (const auto& c : cases)
    {
        const auto& row = rows[c.position];
        EXPECT_EQ (row.kind, c.kind) << c.plugin;
        EXPECT_EQ (row.drPluginName, c.plugin);
        EXPECT_EQ (row.needsDrData, c.needsData) << c.plugin;
        EXPECT_FALSE (row.beta);
        EXPECT_EQ (natives::findEffect (c.kind), &row);
    }
}

TEST (NativeTables, EveryKindNamedOnceAndLookupsAgree)
{
    std::set<int> kinds;
    std::set<std::string> names;
    for (const auto& row : natives::instruments())
    {
        EXPECT_TRUE (kinds.insert ((int) row.kind).second) << row.displayName;
        EXPECT_TRUE (names.insert (row.displayName).second) << row.displayName;
        EXPECT_EQ (natives::findInstrument (row.kind)->displayName, std::string (row.displayName));
    }
    std::set<int> effectKinds;
    for (const auto& row : natives::effects())
        EXPECT_TRUE (effectKinds.insert ((int) row.kind).second);

    // Every other kind has no row; among them MIDI Out and Dodarar.
    for (int k = 0; k < 256; ++k)
    {
        EXPECT_EQ (natives::findInstrument ((IK) k) != nullptr, kinds.count (k) == 1) << k;
        EXPECT_EQ (natives::findEffect ((EK) k) != nullptr, effectKinds.count (k) == 1) << k;
    }
    EXPECT_EQ (natives::findInstrument (IK::midiOut), nullptr);
    EXPECT_EQ (natives::findInstrument (IK::dodarar), nullptr);
}

TEST (NativeTables, DisplayAndPluginNames)
{
    EXPECT_EQ (natives::instrumentDisplayName (*natives::findInstrument (IK::vozude)), "Vozude (beta)");
    EXPECT_EQ (natives::instrumentDisplayName (*natives::findInstrument (IK::zare)), "Zare");
    EXPECT_EQ (natives::drPluginName (IK::midiOut), "MIDI Out");
    EXPECT_EQ (natives::drPluginName (IK::ri10), "Rurodi RI10");
    EXPECT_EQ (natives::drPluginName (IK::vuraduv), "");
    EXPECT_EQ (natives::drPluginName (IK::synth), "");
    for (const auto& row : natives::effects())
        EXPECT_EQ (natives::effectDisplayName (row.kind).find (" (beta)"), std::string::npos);
}

TEST (NativeTables, AvailabilityWithoutAnInstallation)
{
    const auto access = test::noInstallation();
    // A kind with a factory bank of its own has sounds without the installation's data.
    for (const auto& row : natives::instruments())
        EXPECT_EQ (row.isAvailable (access), row.needsDrData == 0 || banks::hasFactoryBank (row.kind)) << row.displayName;
    for (const auto& row : natives::effects())
        EXPECT_EQ (row.isAvailable (access), row.needsDrData == 0) << row.drPluginName;
}

TEST (NativeTables, AvailabilityFollowsTheFoundPresets)
{
    test::FakeDrInstallation dr;
    auto access = dr.access();
    const auto* ziveda = natives::findInstrument (IK::ziveda);
    const auto* vuraduv = natives::findInstrument (IK::vuraduv);
    const auto* rozo = natives::findEffect (EK::rozo);
    EXPECT_FALSE (ziveda->isAvailable (access));
    EXPECT_FALSE (rozo->isAvailable (access));
    dr.files["/dr/Data/Patches/Plugin presets/Generators/Ziveda/Bass/Deep.drst"] = { 1 };
    dr.files["/dr/Data/Patches/Plugin presets/Effects/ROZO/Wide.DRST"] = { 1 };
    EXPECT_TRUE (ziveda->isAvailable (access));
    EXPECT_TRUE (rozo->isAvailable (access));

    // VurAduv needs its engine file, whatever presets there are, and one that loads.
    dr.files["/dr/Data/Patches/Plugin presets/Generators/VurAduv/x.drst"] = { 1 };
    EXPECT_FALSE (vuraduv->isAvailable (access));
    dr.files["/dr/Plugins/Rurodi/Generators/VurAduv/VurAduv_Eng_x64.dll"] = { 1 };
    EXPECT_FALSE (vuraduv->isAvailable (access));
    EXPECT_EQ (natives::vurAduvEnginePath (access), "");

    const auto& engine = test::VurAduvEngineFiles::get();
    access.installFolder = engine.installFolder();
    access.fileExists = [] (const std::string& path) { return juce::File (path).existsAsFile(); };
    EXPECT_TRUE (vuraduv->isAvailable (access));
    EXPECT_EQ (natives::vurAduvEnginePath (access), engine.path);
}
} // namespace
} // namespace kelv
