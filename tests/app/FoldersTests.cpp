#include "app/platform/Folders.h"
#include "app/platform/TestMode.h"

#include <gtest/gtest.h>

namespace kelv::platform
{
TEST (Folders, everythingLivesUnderTheProfileOverride)
{
    const auto profile = profileOverride();
    ASSERT_NE (profile, juce::File());
    EXPECT_TRUE (profile.isDirectory()) << "created on first use";

    EXPECT_EQ (settingsFolder(), profile);
    EXPECT_EQ (settingsFile ("edits.log"), profile.getChildFile ("edits.log"));
    EXPECT_EQ (documentsFolder(), profile.getChildFile ("Documents"));
    EXPECT_EQ (cacheFile ("wavecache"), profile.getChildFile ("cache").getChildFile ("wavecache"));
    EXPECT_EQ (dataFolder(), settingsFolder());
    EXPECT_FALSE (documentsFolder().exists()) << "documents folder is not created by the query";
}

TEST (Folders, toFileTakesUtf8Paths)
{
    EXPECT_EQ (toFile ("/tmp/K\xc3\xa9lv/a.wav").getFileName(), juce::String::fromUTF8 ("a.wav"));
    EXPECT_EQ (toFile ("/tmp/K\xc3\xa9lv/a.wav").getParentDirectory().getFileName(), juce::String::fromUTF8 ("K\xc3\xa9lv"));
    EXPECT_EQ (toFile (""), juce::File());
}

TEST (TestMode, skipsAreLoggedWithTimeAndCrLf)
{
    EXPECT_TRUE (isTestMode()) << "the test runner sets KELV_TEST_MODE";
    const auto log = settingsFile ("test-mode.log");
    log.deleteFile();
    logTestModeSkip ("update dialog");
    logTestModeSkip ("second");
    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.contains (" | skipped: update dialog\r\n"));
    EXPECT_TRUE (text.endsWith (" | skipped: second\r\n"));
    juce::StringArray lines;
    lines.addTokens (text, "\r\n", "");
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 2);
    // The time is ISO 8601 with separators: "YYYY-MM-DDThh:mm:ss..."
    EXPECT_EQ (lines[0].substring (4, 5), "-");
    EXPECT_EQ (lines[0].substring (10, 11), "T");
}
} // namespace kelv::platform
