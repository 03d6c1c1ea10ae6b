#include "ui/notetools/ChordNames.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelv::notetools
{
namespace
{
struct Quality
{
    const char* suffix;
    std::uint16_t intervals; // bit n: n semitones above the root
};

constexpr std::uint16_t mask (std::initializer_list<int> semitones)
{
    std::uint16_t m = 0;
    for (int s : semitones)
        m = (std::uint16_t) (m | (1u << s));
    return m;
}

// Plainer chords first: the first quality and root that fit name the chord.
constexpr std::array<Quality, 20> qualities { {
    { "", mask ({ 0, 4, 7 }) },          { "m", mask ({ 0, 3, 7 }) },          { "dim", mask ({ 0, 3, 6 }) },
    { "aug", mask ({ 0, 4, 8 }) },       { "sus4", mask ({ 0, 5, 7 }) },       { "sus2", mask ({ 0, 2, 7 }) },
    { "5", mask ({ 0, 7 }) },            { "7", mask ({ 0, 4, 7, 10 }) },      { "maj7", mask ({ 0, 4, 7, 11 }) },
    { "m7", mask ({ 0, 3, 7, 10 }) },    { "m7b5", mask ({ 0, 3, 6, 10 }) },   { "dim7", mask ({ 0, 3, 6, 9 }) },
    { "mMaj7", mask ({ 0, 3, 7, 11 }) }, { "7sus4", mask ({ 0, 5, 7, 10 }) },  { "6", mask ({ 0, 4, 7, 9 }) },
    { "m6", mask ({ 0, 3, 7, 9 }) },     { "add9", mask ({ 0, 2, 4, 7 }) },    { "9", mask ({ 0, 2, 4, 7, 10 }) },
    { "maj9", mask ({ 0, 2, 4, 7, 11 }) }, { "m9", mask ({ 0, 2, 3, 7, 10 }) },
} };

const char* letters (int pitchClass, bool flats)
{
    static constexpr std::array<const char*, 12> sharp { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static constexpr std::array<const char*, 12> flat { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    return (flats ? flat : sharp)[(size_t) pitchClass];
}
} // namespace

DetectedChord detectChord (std::vector<int> keys, bool flats)
{
    keys.erase (std::remove_if (keys.begin(), keys.end(), [] (int k) { return k < 0 || k > 127; }), keys.end());
    DetectedChord chord;
    if (keys.empty())
        return chord;
    std::sort (keys.begin(), keys.end());
    std::uint16_t classes = 0;
    for (int k : keys)
        classes = (std::uint16_t) (classes | (1u << (k % 12)));
    if (__builtin_popcount (classes) < 2)
        return chord;

    chord.bass = keys.front();
    const int bassClass = chord.bass % 12;
    for (const auto& q : qualities)
        for (int step = 0; step < 12; ++step)
        {
            const int root = (bassClass + step) % 12;
            if ((classes & (1u << root)) == 0)
                continue;
            const auto relative = (std::uint16_t) (((classes >> root) | (classes << (12 - root))) & 0xfff);
            if (relative != q.intervals)
                continue;
            chord.found = true;
            chord.root = *std::find_if (keys.begin(), keys.end(), [root] (int k) { return k % 12 == root; });
            chord.text = std::string (letters (root, flats)) + q.suffix;
            if (root != bassClass)
                chord.text += std::string ("/") + letters (bassClass, flats);
            return chord;
        }
    return chord;
}
} // namespace kelv::notetools
