#include "ui/prefs/ColourText.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/ValueSpec.h"
#include "ui/workspace/ValueText.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv::ui
{
/** Whatever a user types or pastes, the readers answer without failing and within their rules. */
TEST (TypedTextFuzz, ReadersSurviveRandomText)
{
    std::mt19937 rng (1234);
    const juce::String alphabet = juce::String::fromUTF8 ("0123456789+-.,#xXabcdefABCDEF %lrcLRC \t\n-infdB\xc2\xb0\xe2\x86\x92");
    const auto pan = panSpec ("Pan");
    const auto fader = faderSpec ("Volume", 0.8);
    const auto percent = percentSpec ("Mix", 0.0);

    for (int i = 0; i < 4000; ++i)
    {
        // text fields hold valid characters: any code point outside the surrogates
        juce::String s;
        const int length = (int) (rng() % 24);
        for (int c = 0; c < length; ++c)
        {
            auto ch = (juce::juce_wchar) (rng() % 0x30000);
            if (rng() % 8 != 0 || ch == 0 || (ch >= 0xd800 && ch < 0xe000))
                ch = alphabet[(int) (rng() % (unsigned) alphabet.length())];
            s += juce::String::charToString (ch);
        }
        const auto text = s.toStdString();

        if (const auto n = parseNumber (s))
            EXPECT_FALSE (std::isnan (*n)) << text;

        juce::uint32 argb = 0;
        if (parseHexColour (text, argb))
            EXPECT_EQ (argb >> 24, 0xffu) << text;

        if (const auto f = fader.fromText (s))
            EXPECT_TRUE (*f >= 0.0 && *f <= 1.0) << text;
        pan.fromText (s);
        percent.fromText (s);
        EXPECT_FALSE (std::isnan (readPitchField (s))) << text;

        // a truncated copy of the text is just another input
        const auto cut = s.substring (0, (int) (rng() % (size_t) (s.length() + 1)));
        parseNumber (cut);
        parseHexColour (cut.toStdString(), argb);
    }
}
} // namespace kelv::ui
