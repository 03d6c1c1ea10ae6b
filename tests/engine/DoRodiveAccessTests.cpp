#include "engine/DoRodiveAccess.h"

#include "app/platform/Registry.h"
#include "services/DoRodiveDetection.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (DoRodiveAccess, NoInstallationGivesOnlyTheHomeFolder)
{
    const auto f = natives::drFolders();
    EXPECT_TRUE (f.installFolder.empty());
    EXPECT_TRUE (f.installDataFolder.empty());
    EXPECT_TRUE (f.userDataFolder.empty());
    EXPECT_FALSE (f.homeFolder.empty());
}

TEST (DoRodiveAccess, InstallationFromTheRegistryStoreAndSwitchOff)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-dr", {});
    root.getChildFile ("DO Rodive 11").getChildFile ("Data").createDirectory();
    platform::registry::setValue ("HKEY_LOCAL_MACHINE\\Software\\Dovira\\Shared\\Paths", "Install path",
                                  root.getChildFile ("DO Rodive 11").getFullPathName() + "  ");
    EXPECT_EQ (detectDoRodive().installFolder, root.getChildFile ("DO Rodive 11"));
    EXPECT_EQ (natives::drFolders().installDataFolder, root.getChildFile ("DO Rodive 11").getChildFile ("Data").getFullPathName().toStdString());

    setenv ("KELV_NO_DR", " 1 ", 1);
    EXPECT_EQ (detectDoRodive().installFolder, juce::File());
    setenv ("KELV_NO_DR", " 0 ", 1);
    EXPECT_NE (detectDoRodive().installFolder, juce::File());
    unsetenv ("KELV_NO_DR");
    platform::registry::deleteKey ("HKEY_LOCAL_MACHINE\\Software\\Dovira");
    root.deleteRecursively();
}

TEST (DoRodiveAccess, PresetListsAndEmbeddedSamples)
{
    const auto& access = doRodiveAccess();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-presets", {});
    folder.getChildFile ("sub").createDirectory();
    folder.getChildFile ("Pad 10.drst").replaceWithText ("a");
    folder.getChildFile ("Pad 2.drst").replaceWithText ("b");
    folder.getChildFile ("sub").getChildFile ("pad 1.DRST").replaceWithText ("c");
    folder.getChildFile ("notes.txt").replaceWithText ("d");
    const auto list = access.listPresetFiles (folder.getFullPathName().toStdString());
    ASSERT_EQ (list.size(), 3u);
    EXPECT_TRUE (juce::String (list[0]).endsWith ("Pad 2.drst"));
    EXPECT_TRUE (juce::String (list[1]).endsWith ("Pad 10.drst"));
    EXPECT_TRUE (access.listPresetFiles ("/no/such/folder").empty());
    EXPECT_TRUE (access.fileExists (list[0]));
    EXPECT_FALSE (access.fileExists (folder.getFullPathName().toStdString()));
    EXPECT_EQ (access.readFile (list[0]), (std::vector<std::uint8_t> { 'b' }));

    std::vector<std::uint8_t> data (70000, 7), other = data;
    other.back() = 9; // differs only after the first 65536 bytes
    const auto a = access.writeEmbeddedSample (data, "Kick: 1");
    ASSERT_FALSE (a.empty());
    EXPECT_TRUE (juce::String (a).endsWith (".wav"));
    EXPECT_EQ (access.writeEmbeddedSample (other, "Kick: 1"), a);
    EXPECT_EQ (juce::File (juce::String (a)).getSize(), 70000);
    folder.deleteRecursively();
}
