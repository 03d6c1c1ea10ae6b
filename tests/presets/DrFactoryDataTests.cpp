#include "io/drp/DrPathVariables.h"
#include "presets/natives/DrFactoryData.h"
#include "tests/presets/NativeFakeAccess.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
TEST (DrPathVariableExpansion, FoldersAndSeparators)
{
    const natives::DrFolders unix { "/opt/dr", "/opt/dr/Data", "/home/u/dr", "/home/u" };
    const natives::DrFolders windows { "C:\\DR", "C:\\DR\\Data", "", "C:\\Users\\u" };
    struct Case
    {
        const natives::DrFolders* folders;
        std::string path, expected;
    };
    const Case cases[] = {
        { &unix, "%DoRodiveFactoryData%\\Plugins\\a.dll", "/opt/dr/Plugins/a.dll" },
        { &unix, "%DoRodiveData%\\Patches\\x.drst", "/opt/dr/Data/Patches/x.drst" },
        { &unix, "%DoRodiveUserData%\\Presets\\y", "/home/u/dr/Presets/y" },
        { &unix, "C:\\plain\\path", "C:\\plain\\path" },
        { &unix, "%doRodiveData%\\case", "%doRodiveData%\\case" },
        { &windows, "%DoRodiveData%\\Patches\\x.drst", "C:\\DR\\Data\\Patches\\x.drst" },
        { &windows, "%DoRodiveUserData%\\y", "" },
        { &windows, "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (expandDrPathVariables (c.path, *c.folders), c.expected) << c.path;
}

TEST (DrFactoryPresets, CandidatesInPriorityOrder)
{
    test::FakeDrInstallation dr;
    const std::string folder = "/dr/Data/Patches/Plugin presets/Generators/Zare";
    dr.files[folder + "/Pads/Soft.drst"] = { 1 };
    dr.files[folder + "/Default.drst"] = { 1 };
    dr.files[folder + "/Notes.txt"] = { 1 };
    dr.files[folder + "/Keys.Mvn"] = { 1 };
    dr.files["/dr/Data/Patches/Plugin database/Generators/Synth/ZARE.drst"] = { 1 };
    dr.files["/dr/Data/Patches/Plugin database/Generators/Synth/Zare.drst"] = { 1 };
    const auto access = dr.access();

    const std::vector<std::string> expected = { "/dr/Data/Patches/Plugin database/Generators/Synth/ZARE.drst", folder + "/Default.drst",
                                                folder + "/Keys.Mvn", folder + "/Pads/Soft.drst" };
    EXPECT_EQ (natives::presetCandidates ("Zare", true, access), expected);
    EXPECT_EQ (natives::defaultPresetPath ("Zare", true, access), expected.front());
    // Effects never look in the plugin database, and name their own folder.
    EXPECT_TRUE (natives::presetCandidates ("Zare", false, access).empty());
    EXPECT_TRUE (natives::presetCandidates ("", true, access).empty());

    auto withoutCallbacks = access;
    withoutCallbacks.fileExists = nullptr;
    withoutCallbacks.listPresetFiles = nullptr;
    EXPECT_TRUE (natives::presetCandidates ("Zare", true, withoutCallbacks).empty());
    EXPECT_TRUE (natives::presetCandidates ("Zare", true, test::noInstallation()).empty());
}

TEST (DrFactoryPresets, SuffixTest)
{
    struct Case
    {
        std::string text, suffix;
        bool expected;
    };
    const Case cases[] = { { "a.DRST", ".drst", true }, { "a.drst", ".drst", true }, { "drst", ".drst", false },
                           { "a.dize ", ".dize", false }, { "", "", true }, { "x", "", true } };
    for (const auto& c : cases)
        EXPECT_EQ (natives::endsWithNoCase (c.text, c.suffix), c.expected) << c.text;
}
} // namespace
} // namespace kelv
