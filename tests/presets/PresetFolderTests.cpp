#include "presets/banks/PresetFolders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace kelv
{
namespace
{
struct TempFolder
{
    juce::TemporaryFile temp;
    juce::File root = temp.getFile();
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }
    void touch (const juce::String& relative) const
    {
        auto f = root.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("x");
    }
};

std::vector<std::string> labels (const std::vector<PresetListEntry>& list)
{
    std::vector<std::string> out;
    for (const auto& e : list)
        out.push_back (e.menuPath);
    return out;
}
} // namespace

TEST (PresetFolders, FoldersOfAPlugin)
{
    natives::DrAccess dr;
    EXPECT_TRUE (drPresetFolders (dr, false, "Rurodi Limiter").empty());
    dr.installDataFolder = "D:\\DR\\Data";
    dr.userDataFolder = "/home/u/DR/";
    EXPECT_TRUE (drPresetFolders (dr, true, "").empty());
    const auto effects = drPresetFolders (dr, false, "Rurodi Limiter");
    ASSERT_EQ (effects.size(), 2u);
    EXPECT_EQ (effects[0], "D:\\DR\\Data/Patches/Plugin presets/Effects/Rurodi Limiter");
    EXPECT_EQ (effects[1], "/home/u/DR/Presets/Plugin presets/Effects/Rurodi Limiter");
    dr.installDataFolder = "D:\\DR\\Data\\";
    EXPECT_EQ (drPresetFolders (dr, true, "X")[0], "D:\\DR\\Data\\Patches/Plugin presets/Generators/X");
    dr.installDataFolder.clear();
    EXPECT_EQ (drPresetFolders (dr, true, "X").size(), 1u);
}

TEST (PresetFolders, ListingMergesSortsAndFilters)
{
    TempFolder factory, user;
    for (auto* name : { "Pad 10.drst", "Pad 2.drst", "Lead.DRST", "Lead.drst.bak", ".drst", "Bass/Deep.drst",
                        "Bass/Deep/Sub.drst", "Bass Sub/A.drst", "notes.txt" })
        factory.touch (name);
    user.touch ("bass/deep.drst");
    const auto list = listPresetFiles ({ "", factory.root.getFullPathName().toStdString(), "/no/such/folder",
                                         user.root.getFullPathName().toStdString() },
                                       ".drst");
    EXPECT_EQ (labels (list), (std::vector<std::string> { "Lead.DRST", "Pad 2.drst", "Pad 10.drst", "Bass Sub/A.drst",
                                                          "bass/deep.drst", "Bass/Deep/Sub.drst" }));
    EXPECT_EQ (list[0].label, "Lead");
    // the user's file replaces the factory file of the same relative path
    EXPECT_EQ (list[4].id, user.root.getChildFile ("bass/deep.drst").getFullPathName().toStdString());
    EXPECT_EQ (list[4].label, "deep");
    EXPECT_TRUE (listPresetFiles ({}, ".drst").empty());
}

TEST (PresetFolders, NaturalOrderAndMenuPaths)
{
    struct Case { const char* a; const char* b; int expected; };
    for (const auto& c : std::initializer_list<Case> { { "Pad 2", "Pad 10", -1 }, { "Bass", "bass", -1 }, { "007", "7", -1 },
                                                       { "a", "a", 0 }, { "ab", "a", 1 }, { "a", "ab", -1 }, { "x10y", "x010z", -1 },
                                                       { "", "", 0 }, { "", "a", -1 } })
    {
        EXPECT_EQ (naturalCompare (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (naturalCompare (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
    EXPECT_EQ (splitMenuPath ("Bass/Deep sub.drst"), std::make_pair (std::string ("Bass/"), std::string ("Deep sub")));
    EXPECT_EQ (splitMenuPath (".drst"), std::make_pair (std::string(), std::string (".drst")));
    EXPECT_TRUE (menuPathLess ("Z.drst", "A/B.drst"));
    EXPECT_TRUE (menuPathLess ("A/B.drst", "A/C/D.drst"));
    EXPECT_FALSE (menuPathLess ("A/C/D.drst", "A/B.drst"));
    EXPECT_TRUE (menuPathLess ("Bass Sub/x.drst", "Bass/x.drst"));
}

TEST (PresetFolders, StepCounterAndLabel)
{
    EXPECT_EQ (presetStep (2, 1, 3), 0);
    EXPECT_EQ (presetStep (0, -1, 3), 2);
    EXPECT_EQ (presetStep (7, 1, 3), 0);
    EXPECT_EQ (presetStep (-1, -1, 3), 2);
    EXPECT_EQ (presetStep (-1, 1, 3), 0);
    EXPECT_EQ (presetStep (0, 1, 0), -1);
    EXPECT_EQ (presetCounterText (0, 12), "1 / 12");
    EXPECT_EQ (presetCounterText (0, 0), "1 / 0");
    const std::vector<PresetListEntry> list { { "a", "a", "Other" }, { "b", "b", "My Lead" }, { "c", "c", "my lead" } };
    EXPECT_EQ (findPresetByLabel (list, "my lead"), 1);
    EXPECT_EQ (findPresetByLabel (list, "none"), -1);
    EXPECT_EQ (findPresetByLabel ({}, ""), -1);
}
} // namespace kelv
