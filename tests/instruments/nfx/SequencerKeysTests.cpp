#include "instruments/nfx/SequencerKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelv::nfx::seq
{
namespace
{
KeyEntries held (std::vector<int> keys, std::vector<int> velocities = {})
{
    KeyEntries list;
    for (size_t i = 0; i < keys.size(); ++i)
        list.add ({ keys[i], i < velocities.size() ? velocities[i] : 100, (int) i });
    return list;
}

std::vector<int> keysOf (const KeyList& list, bool withFillIns = false)
{
    std::vector<int> keys;
    for (int i = 0; i < list.size + (withFillIns ? list.fillIns : 0); ++i)
        keys.push_back (list.entries[(size_t) i].key);
    return keys;
}

TEST (SequencerKeys, ChordDetection)
{
    struct Case
    {
        std::vector<int> keys;
        int row, root;
    };
    const Case cases[] = {
        { { 60, 64, 67 }, 4, 60 },
        { { 64, 67, 72 }, 4, 72 },     // the any-key triad beats the lowest key's minor third
        { { 62, 66, 69, 71 }, 17, 62 }, // a tie keeps the earlier find
        { { 60, 62, 64, 69 }, 23, 62 }, // the root offset
        { { 61 }, -1, 61 },
        { {}, -1, 60 },
    };
    for (const auto& c : cases)
    {
        const auto d = detectChord (held (c.keys));
        EXPECT_EQ (d.row, c.row) << c.keys.size();
        EXPECT_EQ (d.root, c.root) << c.keys.size();
    }
    EXPECT_EQ (detectChord (held ({ 60, 63, 66, 69 })).scaleCount, 6);
}

TEST (SequencerKeys, KeyListsByOrderInputAndFillIns)
{
    struct Case
    {
        const char* name;
        KeyOptions options;
        std::vector<int> keys;
        std::vector<int> expected; // with fill-ins
    };
    KeyOptions normalized;
    normalized.order = 6;
    KeyOptions down;
    down.order = 1;
    KeyOptions asPlayedBack;
    asPlayedBack.order = 3;
    KeyOptions fixedMajor;
    fixedMajor.input = 1;
    fixedMajor.scale = 2;
    KeyOptions fixedPlain;
    fixedPlain.input = 1;
    KeyOptions cyclic;
    cyclic.missingKeys = 1;
    KeyOptions cyclicUp = cyclic;
    cyclicUp.missingOctave = 2;
    KeyOptions folded;
    folded.keyLow = 60;
    folded.keyHigh = 71;
    KeyOptions extra;
    extra.order = 6;
    const Case cases[] = {
        { "chord normalized", normalized, { 67, 60, 64 }, { 60, 64, 67 } },
        { "normalized adds the fifth", extra, { 60, 64 }, { 60, 64, 67 } },
        { "down", down, { 60, 67, 64 }, { 67, 64, 60 } },
        { "as played backwards", asPlayedBack, { 60, 67, 64 }, { 64, 67, 60 } },
        { "fixed key in major", fixedMajor, {}, { 60, 64, 67, 69 } },
        { "fixed key without a scale", fixedPlain, { 40 }, { 60, 65, 67 } },
        { "cyclic", cyclic, { 50 }, { 50, 50, 50, 50, 50 } },
        { "cyclic an octave up", cyclicUp, { 50 }, { 50, 62, 62, 62, 62 } },
        { "folded into the range", folded, { 40, 90, 65 }, { 64, 65, 66 } },
    };
    for (const auto& c : cases)
    {
        Detection d;
        const auto list = buildKeyList (held (c.keys), c.options, d);
        EXPECT_EQ (keysOf (list, true), c.expected) << c.name;
    }

    // Velocities of a normalized chord come from the sorted keys in turn.
    Detection d;
    const auto list = buildKeyList (held ({ 60, 64 }, { 10, 20 }), extra, d);
    EXPECT_EQ (list.entries[2].velocity, 10);
}

TEST (SequencerKeys, KeyMapping)
{
    KeyOptions major;
    major.scale = 2;
    major.scaleKey = 2; // C
    const Detection none;
    const KeyList empty;
    struct Case
    {
        int key, shift;
        bool snapping;
        int expected;
    };
    for (const auto& c : { Case { 61, 0, true, 60 }, Case { 61, 1, true, 62 }, Case { 71, 1, true, 72 }, Case { 60, -1, true, 59 },
                           Case { 61, 0, false, 61 }, Case { 60, 2, false, 62 } })
        EXPECT_EQ (mapKey (c.key, c.shift, c.snapping, major, none, empty), c.expected) << c.key << " " << c.shift;

    KeyOptions range;
    range.outLow = 60;
    range.outHigh = 64;
    EXPECT_EQ (mapKey (70, 0, true, range, none, empty), 64);
    EXPECT_EQ (mapKey (50, 0, true, range, none, empty), 62);
    range.transpose = 2;
    range.octave = -1;
    range.outLow = 0;
    range.outHigh = 127;
    EXPECT_EQ (mapKey (60, 0, true, range, none, empty), 50);
}
} // namespace
} // namespace kelv::nfx::seq
