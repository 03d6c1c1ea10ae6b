#include "app/platform/Text.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv::platform
{
TEST (Text, ValidSequencesStayAndBrokenOnesBecomeReplacementCharacters)
{
    struct Case
    {
        std::string in, out;
    };
    const std::string bad = "\xef\xbf\xbd"; // U+FFFD
    const Case cases[] = {
        { "plain", "plain" },
        { "caf\xc3\xa9", "caf\xc3\xa9" },
        { "\xe2\x82\xac 5", "\xe2\x82\xac 5" },
        { "x\xc3", "x" + bad },            // truncated two-byte sequence
        { "a\x80z", "a" + bad + "z" },     // stray continuation byte
        { std::string ("a\0b", 3), "ab" }, // NUL bytes are dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ (toText (c.in), juce::String::fromUTF8 (c.out.data(), (int) c.out.size())) << c.in;
}

TEST (Text, RandomAndTruncatedBytesGiveStringsTheToolkitCanSplit)
{
    std::mt19937 random (77);
    const std::string sample = "Pattern \xc3\xa9t\xc3\xa9,\xe2\x82\xac,\xf0\x9f\x8e\xb5 x\n";
    for (int round = 0; round < 3000; ++round)
    {
        std::string bytes;
        if (round % 2 == 0)
            bytes = sample.substr (0, random() % (sample.size() + 1));
        else
            for (auto n = random() % 80; n > 0; --n)
                bytes += (char) (random() % 256);
        const auto text = toText (bytes);
        ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
        auto pieces = juce::StringArray::fromTokens (text, ",", "");
        pieces.addLines (text);
        ASSERT_GE (pieces.size(), 0);
    }
}

TEST (Text, ReadTextFileDropsTheByteOrderMarkAndRepairs)
{
    const auto file = juce::File::createTempFile (".txt");
    const char bytes[] = "\xef\xbb\xbf/music/a.kelv\n/music/\xff.kelv\n";
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));
    EXPECT_EQ (readTextFile (file), juce::String::fromUTF8 ("/music/a.kelv\n/music/\xef\xbf\xbd.kelv\n"));
    EXPECT_EQ (readTextFile (file.getSiblingFile ("missing.txt")), "");
    file.deleteFile();
}
} // namespace kelv::platform
