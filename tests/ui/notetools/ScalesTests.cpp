#include "ui/notetools/Scales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace kelv;

TEST (Scales, SnapToTheNearestKeyLowerFirst)
{
    struct Case
    {
        int key, root, scale, expected;
    };
    const Case cases[] = {
        { 61, 0, 1, 60 },    // C# in C major: C and D are both one away, the lower wins
        { 63, 0, 1, 62 },
        { 64, 0, 1, 64 },    // already in the scale
        { -5, 0, 1, 0 },     // clamped first
        { 300, 0, 0, 127 },  // no scale: only clamped
        { 61, 0, 9, 61 },    // past the catalogue: no scale
        { 61, 0, -1, 61 },
        { 127, 0, 5, 127 },  // G is in C minor pentatonic
        { 126, 1, 4, 125 },  // C# major pentatonic: F# is out, F (the third) is in
        { 0, 1, 1, 0 },      // C is the major seventh of C#
        { 1, 0, 5, 0 },      // below the lowest key only the upper side is searched
        { 68, 0, 6, 67 },    // blues: G# is out, G lies one below
        { 61, -2, 1, 60 },   // B-flat major by pitch class: C# is out, C and D in
        { 66, 0, 8, 65 },    // Phrygian: F# is out
    };
    for (const auto& c : cases)
        EXPECT_EQ (snapToScale (c.key, c.root, c.scale), c.expected) << c.key << " root " << c.root << " scale " << c.scale;
}

TEST (Scales, MembershipByPitchClass)
{
    for (int scale : { 0, -3, 9, 40 })
        for (int key = 0; key < 128; ++key)
            EXPECT_TRUE (isInScale (key, 0, scale));

    // B-flat major written with a negative root equals the same root as 10.
    for (int key = 0; key < 128; ++key)
        EXPECT_EQ (isInScale (key, -2, 1), isInScale (key, 10, 1));

    int inMajor = 0, inPentatonic = 0, inHarmonic = 0;
    for (int key = 0; key < 12; ++key)
    {
        inMajor += isInScale (key, 0, 1) ? 1 : 0;
        inPentatonic += isInScale (key, 0, 4) ? 1 : 0;
        inHarmonic += isInScale (key, 0, 3) ? 1 : 0;
    }
    EXPECT_EQ (inMajor, 7);
    EXPECT_EQ (inPentatonic, 5);
    EXPECT_EQ (inHarmonic, 7);
    EXPECT_TRUE (isInScale (11, 0, 3));  // the raised seventh of harmonic minor
    EXPECT_FALSE (isInScale (10, 0, 3));
    EXPECT_TRUE (isInScale (6, 0, 6));   // the blue note
    EXPECT_TRUE (isInScale (1, 0, 8));   // the flat second of Phrygian
    EXPECT_TRUE (isInScale (9, 0, 7));   // the raised sixth of Dorian
}

TEST (Scales, EveryRealScaleSnapsEveryKeyIntoItself)
{
    for (int scale = 1; scale < 9; ++scale)
        for (int root = -13; root < 14; ++root)
            for (int key = -2; key < 130; ++key)
            {
                const int snapped = snapToScale (key, root, scale);
                ASSERT_GE (snapped, 0);
                ASSERT_LE (snapped, 127);
                ASSERT_TRUE (isInScale (snapped, root, scale));
                // No gap in the catalogue is wider than three semitones, so even at the ends of the key
                // range a key of the scale lies within two.
                ASSERT_LE (std::abs (snapped - std::clamp (key, 0, 127)), 2);
            }
}
