#include "ui/notetools/ChordNames.h"
#include "ui/notetools/NoteSelection.h"
#include "ui/notetools/Scales.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::notetools;

namespace
{
Pattern patternOf (std::initializer_list<std::array<std::int64_t, 3>> notes) // start, length, key
{
    Pattern p;
    for (const auto& n : notes)
    {
        Note note;
        note.position = n[0];
        note.length = n[1];
        note.key = (int) n[2];
        p.notes.push_back (note);
    }
    return p;
}

std::vector<int> all (const Pattern& p)
{
    std::vector<int> v;
    for (int i = 0; i < (int) p.notes.size(); ++i)
        v.push_back (i);
    return v;
}
} // namespace

TEST (NoteSelection, TimeOrderRulesPickTheRightNotes)
{
    // Index order differs from time order on purpose.
    const auto p = patternOf ({ { 480, 240, 60 }, { 0, 240, 64 }, { 0, 240, 60 }, { 240, 240, 62 } });
    EXPECT_EQ (notesInTimeOrder (p, { 3, 0, 1, 2, 9, -1 }), (std::vector<int> { 2, 1, 3, 0 }));
    EXPECT_EQ (everyOtherNote (p, all (p)), (std::vector<int> { 2, 3 }));
    EXPECT_EQ (without (all (p), everyOtherNote (p, all (p))), (std::vector<int> { 0, 1 }));
    const auto single = patternOf ({ { 0, 1, 60 } });
    EXPECT_TRUE (without ({ 0 }, everyOtherNote (single, { 0 })).empty()); // "even" of one note is nothing

    // Overlaps: the first note of each run stays out; a note starting at the end does not overlap.
    const auto o = patternOf ({ { 0, 480, 60 }, { 240, 480, 60 }, { 600, 100, 60 }, { 720, 100, 60 }, { 240, 480, 62 } });
    EXPECT_EQ (overlappingNotes (o, all (o)), (std::vector<int> { 1, 2 }));

    // Stacked: covered whole by another of the same key; of two identical only the later one.
    const auto s = patternOf ({ { 0, 960, 60 }, { 240, 240, 60 }, { 0, 960, 60 }, { 240, 240, 61 }, { 900, 240, 60 } });
    EXPECT_EQ (stackedNotes (s, all (s)), (std::vector<int> { 1, 2 }));
}

TEST (NoteSelection, PropertyRulesAndShares)
{
    auto p = patternOf ({ { 0, 1, 60 }, { 1, 1, 60 }, { 2, 1, 60 }, { 3, 1, 60 }, { 4, 1, 60 }, { 5, 1, 60 } });
    const float velocities[] = { 0.1f, 0.75f, 0.9f, 0.3f, 0.78f, 0.5f };
    for (size_t i = 0; i < p.notes.size(); ++i)
        p.notes[i].velocity = velocities[i];
    p.notes[3].muted = true;
    p.notes[4].colourGroup = 5;

    EXPECT_EQ (mutedNotes (p, all (p)), (std::vector<int> { 3 }));
    EXPECT_EQ (selectByColour (p, all (p), 5), (std::vector<int> { 4 }));
    EXPECT_EQ (selectByColour (p, { 0, 1 }, 5), (std::vector<int> {}));
    EXPECT_EQ (selectByVelocity (p, all (p), 0.75f, 1.0f), (std::vector<int> { 1, 2, 4 }));
    EXPECT_EQ (selectByVelocity (p, all (p), 0.5f, 0.75f), (std::vector<int> { 1, 5 })); // 0.75 lies in both
    EXPECT_EQ (selectByVelocity (p, all (p), 0.775f, 0.785f), (std::vector<int> { 4 }));
    EXPECT_EQ (selectVelocityShare (p, all (p), 0.25f, true), (std::vector<int> { 2, 4 })); // round (1.5) = 2
    EXPECT_EQ (selectVelocityShare (p, { 0, 1, 2 }, 0.25f, false), (std::vector<int> { 0 })); // round (0.75) = 1
    EXPECT_EQ (selectVelocityShare (p, { 0 }, 0.0f, true), (std::vector<int> { 0 }));         // at least one
    EXPECT_TRUE (selectVelocityShare (p, {}, 0.5f, true).empty());

    // The random share is reproducible and takes about half of many notes.
    Pattern many;
    many.notes.resize (2000);
    const auto a = selectRandomShare (many, all (many), 0.5f, 7);
    EXPECT_EQ (a, selectRandomShare (many, all (many), 0.5f, 7));
    EXPECT_NEAR ((double) a.size(), 1000.0, 100.0);
    EXPECT_TRUE (selectRandomShare (many, all (many), 0.0f, 3).empty());
    EXPECT_EQ (selectRandomShare (many, all (many), 2.0f, 3).size(), 2000u);
}

TEST (Scales, StepInScaleMovesToTheNextScaleKey)
{
    struct Case
    {
        int key, direction, root, scale, expected;
    };
    const Case cases[] = {
        { 64, 1, 0, 1, 65 },   // E to F in C major: one semitone
        { 65, 1, 0, 1, 67 },   // F to G: two
        { 60, -1, 0, 1, 59 },  // C down to B
        { 127, 1, 0, 1, 127 }, // nothing above: unchanged
        { 0, -1, 0, 0, 0 },    // no scale, at the bottom: unchanged
        { 61, -1, 0, 0, 60 },  // no scale: one key
        { 61, 1, 0, 1, 62 },   // from outside the scale to the next scale key
    };
    for (const auto& c : cases)
        EXPECT_EQ (stepInScale (c.key, c.direction, c.root, c.scale), c.expected) << c.key << " " << c.direction;
}

TEST (ChordNames, NamesQualitiesInversionsAndNothing)
{
    struct Case
    {
        std::vector<int> keys;
        bool flats;
        const char* text;
    };
    const Case cases[] = {
        { { 60, 64, 67 }, false, "C" },
        { { 64, 67, 72 }, false, "C/E" },       // first inversion
        { { 57, 60, 64 }, false, "Am" },
        { { 70, 74, 77, 80 }, true, "Bb7" },
        { { 70, 74, 77, 80 }, false, "A#7" },
        { { 62, 65, 69, 72, 200 }, false, "Dm7" }, // keys past 127 are ignored
        { { 60, 67 }, false, "C5" },
        { { 60, 71, 64, 67 }, false, "Cmaj7" },
        { { 60, 61, 62 }, false, "" },           // a cluster has no name
        { { 60, 72 }, false, "" },               // one pitch class
        { {}, false, "" },
    };
    for (const auto& c : cases)
    {
        const auto chord = notetools::detectChord (c.keys, c.flats);
        EXPECT_EQ (chord.text, c.text);
        EXPECT_EQ (chord.found, std::string (c.text).size() > 0);
    }
    const auto inversion = notetools::detectChord ({ 64, 67, 72 }, false);
    EXPECT_EQ (inversion.root, 72);
    EXPECT_EQ (inversion.bass, 64);
}
