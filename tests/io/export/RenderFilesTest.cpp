#include "io/export/RenderFiles.h"
#include "app/platform/Folders.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (RenderFiles, UniqueNamesNeverReplaceEarlierRenders)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("renders", "");
    folder.createDirectory();
    auto first = uniqueWavFile (folder, "Drums");
    EXPECT_EQ (first.getFileName(), "Drums.wav");
    first.create();
    EXPECT_EQ (uniqueWavFile (folder, "Drums").getFileName(), "Drums2.wav");
    folder.getChildFile ("Pattern 1.wav").create();
    EXPECT_EQ (uniqueWavFile (folder, "Pattern 1").getFileName(), "Pattern 1_2.wav");
    EXPECT_EQ (uniqueWavFile (folder, "a/b:c").getParentDirectory(), folder) << "a name cannot leave the folder";
    folder.deleteRecursively();

    const auto renders = defaultRenderFolder();
    EXPECT_TRUE (renders.isDirectory());
    EXPECT_EQ (renders.getFileName(), "Renders");
    EXPECT_EQ (renders.getParentDirectory().getFileName(), "Tavlen");
    EXPECT_TRUE (renders.isAChildOf (platform::profileOverride())) << "renders of a moved profile stay in it";
}
