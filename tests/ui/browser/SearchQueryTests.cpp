#include "ui/browser/SearchQuery.h"

#include <gtest/gtest.h>

#include <random>

using kelv::search::parseQuery;

namespace
{
struct MatchCase
{
    const char* query;
    const char* name;
    bool matches;
};
} // namespace

TEST (SearchQuery, MatchesNamesAsTheLanguageSays)
{
    const MatchCase cases[] = {
        { "", "", true },
        { "   ", "anything", true },
        { "AND NOT OR \"\"", "anything", true },
        { "kick", "Big KICK 01.wav", true },
        { "kick -loop", "kick 01.wav", true },
        { "kick -loop", "kick loop.wav", false },
        { "snare OR clap", "clap 2.wav", true },
        { "snare OR clap", "hat.wav", false },
        { "kick snare OR clap", "kick.wav", false },
        { "kick snare OR clap", "kick snare.wav", true },
        { "OR kick", "kick", true },
        { "kick OR", "kick", true },
        { "kick OR OR clap", "clap", true },
        { "NOT loop", "loop.wav", false },
        { "not loop", "loop.wav", false },
        { "not loop", "not a loop", true },
        { "NOT -x", "x", false },
        { "a NOT OR b", "b", false },
        { "a NOT OR b", "c", true },
        { "NOT AND kick", "kick", false },
        { "\"open hat\"", "Open Hat.wav", true },
        { "\"open hat\"", "openhat.wav", false },
        { "\"hat*\"", "hat*.wav", true },
        { "\"hat*\"", "hat1.wav", false },
        { "\"OR\"", "floor", true },
        { "-\"open hat\"", "open hat", false },
        { "-\"open hat\"", "open-hat open hat", true },
        { "kick \"open hat", "kick open hat", true },
        { "-", "a-b", true },
        { "-", "ab", false },
        { "--", "a-b", false },
        { "--", "ab", true },
        { "hat*.wav", "hat 01.wav", true },
        { "hat*.wav", "hat.wav", true },
        { "hat*.wav", "open hat.wav", false },
        { "kick?", "kick1", true },
        { "kick?", "kick", false },
        { "kick?", "kick12", false },
        { "*snare*", "big snare 2", true },
        { "-*.mid", "song.mid", false },
        { "-*.mid", "song.wav", true },
        { "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", false },
        { "kick -loop, snare", "kick loop snare", true },
        { "kick -loop, snare", "kick loop, snare", false },
        { "ab\"x y\"", "ab x y", true },
        { "ab\"x y\"", "abx y", true },
        { "ab\"x y\"", "ab", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseQuery (c.query).matches (c.name), c.matches) << "query '" << c.query << "' name '" << c.name << "'";
}

TEST (SearchQuery, GroupsTermsAndFlags)
{
    const auto q = parseQuery ("Kick -LOOP OR \"Open Hat\" h?t");
    ASSERT_EQ (q.groups.size(), 2u);
    ASSERT_EQ (q.groups[0].size(), 2u);
    EXPECT_EQ (q.groups[0][1].text, "loop");
    EXPECT_TRUE (q.groups[0][1].excluded);
    ASSERT_EQ (q.groups[1].size(), 2u);
    EXPECT_EQ (q.groups[1][0].text, "open hat");
    EXPECT_FALSE (q.groups[1][0].wildcard);
    EXPECT_TRUE (q.groups[1][1].wildcard);

    EXPECT_EQ (parseQuery ("").groups.size(), 1u);
    EXPECT_TRUE (parseQuery ("OR OR").groups[0].empty());
}

TEST (SearchQuery, RandomTextsNeverBreakParsingOrMatching)
{
    std::mt19937 random (7);
    const std::string alphabet = "ab -*?\"ORNTDA\t\n";
    for (int round = 0; round < 2000; ++round)
    {
        std::string text, name;
        for (int i = (int) (random() % 24); i > 0; --i)
            text += alphabet[random() % alphabet.size()];
        for (int i = (int) (random() % 12); i > 0; --i)
            name += alphabet[random() % alphabet.size()];
        const auto q = parseQuery (text);
        ASSERT_FALSE (q.groups.empty());
        for (const auto& group : q.groups)
            for (const auto& term : group)
                ASSERT_FALSE (term.text.empty());
        (void) q.matches (name);
    }
}
