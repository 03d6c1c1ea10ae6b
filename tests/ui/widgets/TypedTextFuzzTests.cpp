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
    const std::string alphabet = "0123456789+-.,#xXabcdefABCDEF %lrcLRC \t\n-infdB\xc2\xb0\xe2\x86\x92";
    const auto pan = panSpec ("Pan");
    const auto fader = faderSpec ("Volume", 0.8);
    const auto percent = percentSpec ("Mix", 0.0);

    for (int i = 0; i < 4000; ++i)
    {
        std::string text;
        const int length = (int) (rng() % 24);
        for (int c = 0; c < length; ++c)
            text += (rng() % 8 == 0) ? (char) (rng() % 256) : alphabet[rng() % alphabet.size()];
        const auto s = juce::String::fromUTF8 (text.c_str());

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
