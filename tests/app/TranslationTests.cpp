#include "app/Translation.h"
#include "app/platform/Folders.h"

#include <gtest/gtest.h>

namespace kelv
{
TEST (Translation, untranslatedTextsComeBackAndArgumentsFillInOrder)
{
    EXPECT_EQ (tr ("Add channel"), "Add channel");
    EXPECT_EQ (trArgs ("Move {0} to {1}", { "note", "bar 3" }), "Move note to bar 3");
    EXPECT_EQ (trArgs ("{1} before {0}, {0} again", { "a", "b" }), "b before a, a again");
    EXPECT_EQ (trArgs ("No placeholder", { "x" }), "No placeholder");
    EXPECT_EQ (tr (nullptr), "");
}

TEST (Translation, contextTextsShowThePartAfterTheFirstColon)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        { "@plugin status: OK", "OK" },
        { "@a: b: c", "b: c" },
        { "plain: text", "plain: text" },
        { "@no colon", "@no colon" },
    };
    for (auto& c : cases)
        EXPECT_EQ (trContext (c.in), juce::String (c.out)) << c.in;
}

TEST (Translation, savedLanguageFallsBackToEnglish)
{
    const auto file = platform::settingsFile ("language.txt");
    file.deleteFile();
    EXPECT_EQ (readSavedLanguage(), "en");

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("  xx-unknown \n"));
    EXPECT_EQ (readSavedLanguage(), "en");

    EXPECT_FALSE (saveLanguage ("klingon"));
    EXPECT_TRUE (saveLanguage ("en"));
    EXPECT_EQ (readSavedLanguage(), "en");

    ASSERT_FALSE (supportedLanguages().empty());
    EXPECT_EQ (supportedLanguages().front().code, "en");
    setCurrentLanguage ("klingon");
    EXPECT_EQ (currentLanguage(), "en");
}
} // namespace kelv
