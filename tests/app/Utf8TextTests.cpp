#include "app/platform/Utf8Text.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <random>

using namespace kelv;

TEST (Utf8Text, MalformedBytesBecomeReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case
    {
        const char* what;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        { "plain", "Synth 1", "Synth 1" },
        { "two to four bytes", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80" },
        { "0xFF inside", "Big\xFFSynth", "Big" + fffd + "Synth" },
        { "0xFF last", "Synth\xFF", "Synth" + fffd },
        { "lead byte last", "Synth\xF0", "Synth" + fffd },
        { "torn sequence", "a\xE2\x82z", "a" + fffd + fffd + "z" },
        { "lone continuation", "\x80x", fffd + "x" },
        { "overlong slash", "\xC0\xAF", fffd + fffd },
        { "overlong three bytes", "\xE0\x80\xAF", fffd + fffd + fffd },
        { "surrogate", "\xED\xA0\x80", fffd + fffd + fffd },
        { "above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd },
        { "last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF" },
        { "zero byte kept", std::string ("a\0b", 3), std::string ("a\0b", 3) },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (validUtf8 (c.in), c.out) << c.what;
        EXPECT_EQ (isValidUtf8 (c.in), c.in == c.out) << c.what;
        EXPECT_TRUE (isValidUtf8 (validUtf8 (c.in))) << c.what;
    }
}

TEST (Utf8Text, ByteLimitNeverSplitsACharacter)
{
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ (validUtf8 ("ab\xFF", 3, 3), "ab");
    EXPECT_EQ (validUtf8 ("ab\xFF", 3, 5), "ab" + fffd);
    EXPECT_EQ (validUtf8 ("\xC3\xA9\xC3\xA9", 4, 3), "\xC3\xA9");
    EXPECT_EQ (validUtf8 ("abc", 3, 0), "");
}

TEST (Utf8Text, RandomBytesAlwaysGiveTextJuceCanWalk)
{
    std::mt19937 rng (77);
    for (int round = 0; round < 2000; ++round)
    {
        std::string bytes ((size_t) (rng() % 24), '\0');
        for (auto& b : bytes)
            b = (char) (0x80 + rng() % 128 - (round % 2 == 0 ? 0x40 : 0));
        const auto text = validUtf8 (bytes);
        ASSERT_TRUE (isValidUtf8 (text));
        ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text.c_str(), (int) text.size()));
        // What crashed with a lone 0xFF: JUCE's case mapping over the text.
        const auto lower = juce::String::fromUTF8 (text.data(), (int) text.size()).toLowerCase();
        EXPECT_GE (lower.getNumBytesAsUTF8(), 0u);
    }
}
