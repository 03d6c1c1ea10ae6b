#include "live/HexIds.h"
#include "live/Key.h"
#include "model/Song.h"

#include <gtest/gtest.h>

#include <set>

namespace kelv::live
{
namespace
{
    TEST (HexIds, WriteSixteenLowerCaseDigitsAndReadOneToSixteenOfEitherCase)
    {
        EXPECT_EQ (hex64 (255), "00000000000000ff");
        EXPECT_EQ (hex64 (0xABCDEF0123456789ull), "abcdef0123456789");
        EXPECT_EQ (parseHex64 ("FF"), 255u);
        EXPECT_EQ (parseHex64 ("abcdef0123456789"), 0xabcdef0123456789ull);
        EXPECT_EQ (parseHex64 ("ffffffffffffffff"), ~0ull);
        for (const char* bad : { "", "00000000000000000", "12g4", " 1", "-1", "0x1" })
            EXPECT_EQ (parseHex64 (bad), 0u) << bad;
    }

    TEST (LiveKey, PatternKeyTextAndParse)
    {
        const Key key { Key::pattern, 0xABC, 0 };
        EXPECT_EQ (keyToString (key), "p:0000000000000abc");
        EXPECT_EQ (keyFromString ("p:ABC"), key);
        EXPECT_EQ (keyFromString ("p:0000000000000abc"), key);
    }

    TEST (LiveKey, TextsThatAreNoKey)
    {
        for (const char* text : { "p:00000000000000abc", "p:0", "p:xyz", "p:", "g:", "gg", "x", "", "?", "n:1:0", "n::2",
                                  "n:12", "n:1:", "m:501", "r:100000", "m:-1", "m:+1", "m: 1", "m:", "r:1234567", "x:1",
                                  "g:1", "c-1", "A:0" })
            EXPECT_FALSE (keyFromString (text).has_value()) << text;
    }

    TEST (LiveKey, TextsThatAreKeys)
    {
        const struct
        {
            const char* text;
            Key key;
        } cases[] = {
            { "g", { Key::settings, 0, 0 } },
            { "s", { Key::participants, 0, 0 } },
            { "l", { Key::links, 0, 0 } },
            { "o", { Key::order, 0, 0 } },
            { "A:1f", { Key::arrangement, 0x1f, 0 } },
            { "c:10000000001", { Key::channel, 0x10000000001, 0 } },
            { "a:ffffffffffffffff", { Key::automation, ~0ull, 0 } },
            { "k:7", { Key::clip, 7, 0 } },
            { "n:1:2", { Key::notes, 1, 2 } },
            { "m:0", { Key::insert, 0, 0 } },
            { "m:007", { Key::insert, 7, 0 } },
            { "m:500", { Key::insert, 500, 0 } },
            { "r:99999", { Key::row, 99999, 0 } },
        };
        for (const auto& c : cases)
        {
            const auto parsed = keyFromString (c.text);
            ASSERT_TRUE (parsed.has_value()) << c.text;
            EXPECT_EQ (*parsed, c.key) << c.text;
            EXPECT_EQ (keyFromString (keyToString (*parsed)), parsed) << c.text;
        }
        EXPECT_EQ (keyToString ({ Key::insert, 0, 0 }), "m:0");
        EXPECT_EQ (keyToString ({ Key::insert, 7, 0 }), "m:7");
        EXPECT_EQ (keyToString ({ Key::notes, 1, 2 }), "n:0000000000000001:0000000000000002");
        EXPECT_EQ (keyToString ({ Key::none, 1, 2 }), "?");
        EXPECT_EQ (keyToString ({ 13, 1, 0 }), "?");
    }

    TEST (LiveKey, EveryParsedKeyPrintsBackToItself)
    {
        // Random texts built from the characters keys are made of; whatever parses must round-trip.
        const std::string alphabet = "gslonAcpakmr:0123456789abcdefABCDEF+- ";
        std::uint32_t seed = 12345;
        int parsedCount = 0;
        for (int i = 0; i < 20000; ++i)
        {
            std::string text;
            seed = seed * 1664525u + 1013904223u;
            const int length = (int) (seed >> 28) + 1;
            text += "gslonAcpakmr"[(seed >> 8) % 12];
            if (length > 1)
                text += ':';
            for (int j = 2; j < length + 2; ++j)
            {
                seed = seed * 1664525u + 1013904223u;
                text += alphabet[(seed >> 8) % alphabet.size()];
            }
            if (const auto key = keyFromString (text))
            {
                ++parsedCount;
                EXPECT_EQ (keyFromString (keyToString (*key)), key) << text;
            }
        }
        EXPECT_GT (parsedCount, 100);
    }

    TEST (LiveKey, ParseDecimal)
    {
        EXPECT_EQ (parseDecimal ("0"), 0u);
        EXPECT_EQ (parseDecimal ("007"), 7u);
        EXPECT_EQ (parseDecimal ("999999"), 999999u);
        for (const char* bad : { "", "1234567", "-1", "+1", " 1", "1 ", "1a", "0x1" })
            EXPECT_FALSE (parseDecimal (bad).has_value()) << bad;
    }

    TEST (LiveKey, SetOrder)
    {
        const std::set<Key> keys { { Key::row, 0, 0 },          { Key::insert, 9, 0 },    { Key::clip, 1, 0 },
                                   { Key::automation, 1, 0 },   { Key::notes, 5, 1 },     { Key::notes, 2, 9 },
                                   { Key::pattern, ~0ull, 0 },  { Key::channel, 3, 0 },   { Key::arrangement, 8, 0 },
                                   { Key::order, 0, 0 },        { Key::links, 0, 0 },     { Key::participants, 0, 0 },
                                   { Key::settings, 0, 0 },     { Key::insert, 10, 0 } };
        std::vector<std::string> order;
        for (const auto& key : keys)
            order.push_back (keyToString (key));
        const std::vector<std::string> expected { "g",
                                                  "s",
                                                  "l",
                                                  "o",
                                                  "A:0000000000000008",
                                                  "c:0000000000000003",
                                                  "p:ffffffffffffffff",
                                                  "n:0000000000000002:0000000000000009",
                                                  "n:0000000000000005:0000000000000001",
                                                  "a:0000000000000001",
                                                  "k:0000000000000001",
                                                  "m:9",
                                                  "m:10",
                                                  "r:0" };
        EXPECT_EQ (order, expected);
        EXPECT_LT ((Key { Key::pattern, ~0ull, 0 }), (Key { Key::notes, 0, 0 }));
        EXPECT_LT ((Key { Key::notes, ~0ull, ~0ull }), (Key { Key::automation, 0, 0 }));
        EXPECT_EQ ((Key { Key::notes, 1, 2 }), (Key { Key::notes, 1, 2 }));
        EXPECT_NE ((Key { Key::notes, 1, 2 }), (Key { Key::notes, 1, 3 }));
    }

    Song namedSong()
    {
        Song song;
        song.channels.resize (3);
        song.channels[0].name = "Kick";
        song.channels[0].uid = 11;
        song.channels[1].uid = 12;
        song.channels[2].name = "Bass";
        song.channels[2].uid = 13;
        song.patterns.resize (2);
        song.patterns[0].uid = 21;
        song.patterns[1].name = "Verse";
        song.patterns[1].uid = 22;
        return song;
    }

    TEST (LiveKey, ReadableNames)
    {
        const Song song = namedSong();
        const struct
        {
            Key key;
            const char* name;
        } cases[] = {
            { { Key::settings, 0, 0 }, "Tempo & project settings" },
            { { Key::participants, 0, 0 }, "Participants" },
            { { Key::links, 0, 0 }, "MIDI links" },
            { { Key::order, 0, 0 }, "Item order" },
            { { Key::arrangement, 5, 0 }, "Arrangement" },
            { { Key::channel, 11, 0 }, "Kick" },
            { { Key::channel, 12, 0 }, "Channel 2" },
            { { Key::channel, 99, 0 }, "a channel" },
            { { Key::pattern, 21, 0 }, "Pattern 1" },
            { { Key::pattern, 99, 0 }, "a pattern" },
            { { Key::notes, 22, 12 }, "Channel 2 in Verse" },
            { { Key::notes, 99, 99 }, "a channel in a pattern" },
            { { Key::automation, 1, 0 }, "Automation" },
            { { Key::clip, 1, 0 }, "Playlist clip" },
            { { Key::insert, 0, 0 }, "Master" },
            { { Key::insert, 12, 0 }, "Insert 12" },
            { { Key::row, 0, 0 }, "Track 1" },
            { { Key::none, 0, 0 }, "" },
            { { 40, 0, 0 }, "" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (entityName (c.key, song, {}), c.name) << keyToString (c.key);

        Song third = song;
        third.channels[2].name.clear();
        EXPECT_EQ (entityName ({ Key::notes, 22, 13 }, third, {}), "Channel 3 in Verse");
    }

    TEST (LiveKey, NamesPassTheirFixedTextsThroughTheTranslatorBeforeFilling)
    {
        const Song song = namedSong();
        std::vector<std::string> asked;
        const Translator translate = [&asked] (const char* text)
        {
            asked.push_back (text);
            const std::string t = text;
            if (t == "{0} in {1}")
                return std::string ("{1}: {0}");
            if (t == "Insert {0}")
                return std::string ("Kanal {0}");
            return "<" + t + ">";
        };
        EXPECT_EQ (entityName ({ Key::insert, 3, 0 }, song, translate), "Kanal 3");
        EXPECT_EQ (entityName ({ Key::notes, 22, 12 }, song, translate), "Verse: <Channel 2>");
        EXPECT_EQ (entityName ({ Key::channel, 11, 0 }, song, translate), "Kick"); // own names stay
        EXPECT_EQ (entityName ({ Key::order, 0, 0 }, song, translate), "<Item order>");
        EXPECT_EQ (std::count (asked.begin(), asked.end(), std::string ("Kick")), 0);
    }

    TEST (LiveKey, FillArgsReplacesTheFirstOccurrenceOfEachPlaceholder)
    {
        EXPECT_EQ (fillArgs ("{0} in {1}", { "a", "b" }), "a in b");
        EXPECT_EQ (fillArgs ("{1} and {0} and {0}", { "x", "y" }), "y and x and {0}");
        EXPECT_EQ (fillArgs ("no places", { "x" }), "no places");
        EXPECT_EQ (fillArgs ("{0}{1}", { "{1}", "z" }), "z{1}"); // later placeholders see earlier replacements
        EXPECT_EQ (fillArgs ("{2}", { "a", "b" }), "{2}");
    }
} // namespace
} // namespace kelv::live
