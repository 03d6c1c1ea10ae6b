#include "app/platform/Folders.h"
#include "app/platform/Shell.h"

#include <gtest/gtest.h>

namespace kelv::platform
{
TEST (Shell, DesktopEntryQuotesTheExecutablePath)
{
    const auto text = desktopEntryText (juce::File ("/opt/my \"odd\" $dir\\x%y/Tavlen"));
    EXPECT_TRUE (text.startsWith ("[Desktop Entry]\n"));
    EXPECT_TRUE (text.contains ("\nExec=\"/opt/my \\\\\"odd\\\\\" \\\\$dir\\\\\\\\x%%y/Tavlen\" %F\n")) << text;
    EXPECT_TRUE (text.contains ("\nName=Tavlen\n"));
}

TEST (Shell, DesktopEntryInstallsAndRemovesInTheProfile)
{
    ASSERT_TRUE (supportsDesktopEntry());
    const auto file = desktopEntryFile();
    ASSERT_TRUE (file.isAChildOf (profileOverride())) << file.getFullPathName();
    EXPECT_TRUE (setDesktopEntryInstalled (true));
    EXPECT_TRUE (desktopEntryInstalled());
    EXPECT_TRUE (file.loadFileAsString().contains ("Exec=\""));
    EXPECT_TRUE (setDesktopEntryInstalled (false));
    EXPECT_FALSE (desktopEntryInstalled());
    EXPECT_TRUE (setDesktopEntryInstalled (false));
}

TEST (Shell, ExceptionNames)
{
    EXPECT_STREQ (exceptionName (0xC0000005u), "access violation");
    EXPECT_STREQ (exceptionName (0xC00000FDu), "stack overflow");
    EXPECT_STREQ (exceptionName (11u), "exception");
}
} // namespace kelv::platform
