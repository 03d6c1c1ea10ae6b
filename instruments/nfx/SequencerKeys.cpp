#include "instruments/nfx/SequencerKeys.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kelv::nfx::seq
{
namespace
{
struct ChordRow
{
    std::initializer_list<int> intervals;
    bool anyKey;
    int rootOffset, score, extra1, extra2;
    std::initializer_list<int> degrees;
};

const ChordRow chordRows[38] = {
    { { 0, 7 }, false, 0, 20, 0, 0, { 0, 0, 0, 0, 7, 7, 7 } },
    { { 0, 5 }, false, 0, 20, 0, 0, { 0, 0, 0, 5, 5, 5, 5 } },
    { { 0, 4 }, false, 0, 20, 7, 0, { 0, 2, 4, 5, 7, 7, 9 } },
    { { 0, 3 }, false, 0, 20, 7, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 4, 7 }, true, 0, 30, 0, 0, { 0, 2, 4, 5, 7, 7, 9 } },
    { { 0, 3, 7 }, true, 0, 30, 0, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 5, 7 }, false, 0, 30, 0, 0, { 0, 5, 5, 5, 7, 7, 7 } },
    { { 0, 2, 7 }, false, 0, 30, 0, 0, { 0, 2, 2, 2, 7, 7, 7 } },
    { { 0, 3, 6 }, true, 0, 30, 0, 0, { 0, 2, 3, 5, 6, 6, 6 } },
    { { 0, 4, 6 }, true, 0, 30, 0, 0, { 0, 2, 4, 6, 7, 7, 7 } },
    { { 0, 4, 8 }, false, 0, 30, 0, 0, { 0, 2, 5, 8, 9, 9, 11 } },
    { { 0, 2, 4 }, true, 0, 30, 7, 0, { 0, 2, 2, 4, 4, 7, 7 } },
    { { 0, 2, 3 }, true, 0, 30, 0, 0, { 0, 2, 2, 3, 3, 5, 7 } },
    { { 0, 4, 11 }, true, 0, 30, 7, 0, { 0, 2, 4, 5, 7, 9, 11 } },
    { { 0, 3, 10 }, true, 0, 30, 7, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 4, 10 }, true, 0, 30, 7, 0, { 0, 2, 4, 5, 7, 9, 10 } },
    { { 0, 4, 7, 11 }, true, 0, 40, 0, 0, { 0, 2, 4, 5, 7, 9, 11 } },
    { { 0, 4, 7, 9 }, false, 0, 40, 0, 0, { 0, 2, 4, 5, 7, 9, 11 } },
    { { 0, 4, 7, 10 }, true, 0, 40, 0, 0, { 0, 2, 4, 5, 7, 9, 10 } },
    { { 0, 2, 4, 7 }, true, 0, 40, 0, 0, { 0, 2, 4, 5, 7, 9, 11 } },
    { { 0, 2, 3, 7 }, true, 0, 40, 0, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 5, 7, 10 }, false, 0, 40, 0, 0, { 0, 0, 5, 5, 7, 7, 10 } },
    { { 0, 2, 7, 10 }, false, 0, 40, 0, 0, { 0, 2, 5, 5, 7, 7, 10 } },
    { { 0, 2, 4, 9 }, false, 2, 40, 0, 0, { 0, 2, 5, 5, 7, 7, 10 } },
    { { 0, 4, 5, 11 }, false, 0, 40, 7, 9, { 0, 2, 4, 5, 7, 9, 11 } },
    { { 0, 2, 3, 10 }, true, 0, 40, 7, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 3, 7, 9 }, true, 0, 40, 0, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 3, 7, 10 }, true, 0, 40, 0, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 3, 7, 11 }, true, 0, 40, 0, 0, { 0, 2, 3, 5, 7, 8, 11 } },
    { { 0, 3, 6, 7 }, true, 0, 40, 0, 0, { 0, 2, 3, 6, 7, 8, 10 } },
    { { 0, 3, 6, 9 }, false, 0, 40, 0, 0, { 0, 2, 3, 6, 7, 10 } },
    { { 0, 4, 6, 9 }, false, 0, 40, 0, 0, { 0, 2, 4, 5, 6, 9 } },
    { { 0, 4, 8, 9 }, false, 0, 40, 0, 0, { 0, 2, 4, 5, 7, 9 } },
    { { 0, 2, 4, 7, 11 }, true, 0, 50, 0, 0, { 0, 2, 4, 5, 7, 9, 11 } },
    { { 0, 4, 5, 7, 11 }, true, 0, 50, 0, 0, { 0, 2, 4, 5, 7, 9, 11 } },
    { { 0, 2, 3, 7, 10 }, true, 0, 50, 0, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 3, 5, 7, 10 }, true, 0, 50, 0, 0, { 0, 2, 3, 5, 7, 8, 10 } },
    { { 0, 4, 5, 7, 9, 11 }, true, 0, 60, 0, 0, { 0, 2, 4, 5, 7, 9, 11 } },
};

const std::initializer_list<int> scaleTable[13] = {
    { 0, 2, 4, 5, 7, 9, 11 }, { 0, 2, 3, 5, 7, 8, 10 }, { 0, 2, 3, 5, 7, 8, 11 }, { 0, 2, 3, 5, 7, 9, 11 },
    { 0, 2, 4, 7, 9 },        { 0, 3, 5, 7, 10 },       { 0, 2, 5, 7, 10 },       { 0, 3, 5, 6, 7, 10 },
    { 0, 2, 3, 5, 7, 9, 10 }, { 0, 1, 3, 5, 7, 8, 10 }, { 0, 2, 4, 6, 7, 9, 11 }, { 0, 2, 4, 5, 7, 9, 10 },
    { 0, 1, 3, 5, 6, 8, 10 },
};

int clampKey (int k) noexcept
{
    return std::clamp (k, 0, 127);
}

int floorDiv (int a, int b) noexcept
{
    return (int) std::floor ((double) a / b);
}

/** A stable insertion sort: at most 16 entries, and no temporary buffer on the audio thread. */
KeyEntries sortedBy (const KeyEntries& list, bool byVelocity) noexcept
{
    auto sorted = list;
    const auto less = [byVelocity] (const KeyEntry& a, const KeyEntry& b) { return byVelocity ? a.velocity < b.velocity : a.key < b.key; };
    for (int i = 1; i < sorted.size; ++i)
    {
        const auto e = sorted.entries[(size_t) i];
        int j = i - 1;
        for (; j >= 0 && less (e, sorted.entries[(size_t) j]); --j)
            sorted.entries[(size_t) j + 1] = sorted.entries[(size_t) j];
        sorted.entries[(size_t) j + 1] = e;
    }
    return sorted;
}

/** The scale in force: the detected one under "detect", a table row, or none (count 0). */
int scaleOf (const KeyOptions& o, const Detection& d, std::array<int, 7>& degrees) noexcept
{
    if (o.scale == 1 && d.row >= 0)
    {
        degrees = d.scale;
        return d.scaleCount;
    }
    return scaleDegrees (o.scale, degrees);
}

int fold (int k, int low, int high) noexcept
{
    while (k < low && k < 116)
    {
        const bool last = k > 103;
        k += 12;
        if (last)
            break;
    }
    while (k > high && k >= 12)
    {
        const bool last = k < 24;
        k -= 12;
        if (last)
            break;
    }
    return std::clamp (k, std::min (low, high), std::max (low, high));
}
} // namespace

int scaleDegrees (int scale, std::array<int, 7>& degrees) noexcept
{
    if (scale < 2 || scale > 14)
        return 0;
    const auto& row = scaleTable[scale - 2];
    std::copy (row.begin(), row.end(), degrees.begin());
    return (int) row.size();
}

Detection detectChord (const KeyEntries& played) noexcept
{
    Detection d;
    const auto sorted = sortedBy (played, false);
    if (played.size > 0)
        d.root = sorted.entries[0].key;
    int best = 0;
    for (int i = 0; i < sorted.size; ++i)
    {
        const int base = sorted.entries[(size_t) i].key;
        bool present[12] {};
        for (int k = 0; k < sorted.size; ++k)
            present[((sorted.entries[(size_t) k].key - base) % 12 + 12) % 12] = true;
        for (int r = 0; r < 38; ++r)
        {
            const auto& row = chordRows[r];
            if ((i > 0 && ! row.anyKey) || row.score <= best)
                continue;
            if (! std::all_of (row.intervals.begin(), row.intervals.end(), [&] (int j) { return present[j]; }))
                continue;
            best = row.score;
            d.row = r;
            d.root = base + row.rootOffset;
            std::copy (row.degrees.begin(), row.degrees.end(), d.scale.begin());
            d.scaleCount = (int) row.degrees.size();
        }
    }
    return d;
}

KeyList buildKeyList (const KeyEntries& played, const KeyOptions& o, Detection& detection) noexcept
{
    detection = detectChord (played);
    const auto sorted = sortedBy (played, false);
    KeyList list;
    if (o.input == 1)
    {
        std::array<int, 7> degrees {};
        const int count = scaleOf (o, detection, degrees);
        list.add ({ clampKey (o.fixedKey), 96, 0 });
        if (count > 5)
            for (int degree : { 2, 4, 5 })
                list.add ({ clampKey (o.fixedKey + degrees[(size_t) degree]), 96, 0 });
        else
            for (int step : { 5, 7 })
                list.add ({ clampKey (o.fixedKey + step), 96, 0 });
    }
    else if (o.order == 6 && detection.row >= 0)
    {
        const auto& row = chordRows[detection.row];
        int n = 0;
        const auto addChordKey = [&] (int k)
        {
            const int velocity = sorted.size > 0 ? sorted.entries[(size_t) (n % sorted.size)].velocity : 96;
            list.add ({ clampKey (detection.root + k), velocity, 0 });
            ++n;
        };
        for (int j : row.intervals)
            addChordKey (j);
        for (int extra : { row.extra1, row.extra2 })
            if (extra != 0)
                addChordKey (extra);
    }
    else if (o.order == 7 && detection.row >= 0)
    {
        const auto& row = chordRows[detection.row];
        for (int i = 0; i < sorted.size; ++i)
        {
            const auto& e = sorted.entries[(size_t) i];
            const int h = ((e.key - detection.root) % 12 + 12) % 12;
            if (std::find (row.intervals.begin(), row.intervals.end(), h) != row.intervals.end())
                list.add ({ clampKey (detection.root + h), e.velocity, e.order });
        }
    }
    else
    {
        const bool asPlayed = o.order >= 2 && o.order <= 5;
        auto source = asPlayed ? played : sorted;
        if (o.order == 4 || o.order == 5)
            source = sortedBy (source, true);
        const bool fromBack = o.order == 1 || o.order == 3 || o.order == 5;
        for (int i = 0; i < source.size; ++i)
        {
            auto e = source.entries[(size_t) (fromBack ? source.size - 1 - i : i)];
            e.key = clampKey (e.key);
            list.add (e);
        }
    }

    for (int i = 0; i < list.size; ++i)
        list.entries[(size_t) i].key = fold (list.entries[(size_t) i].key, o.keyLow, o.keyHigh);

    if (list.size >= 1 && list.size <= 4 && o.missingKeys != 0)
    {
        const int size = list.size;
        const int shift = o.missingOctave == 1 ? -12 : (o.missingOctave == 2 ? 12 : 0);
        for (int place = size; place < 5; ++place)
        {
            KeyEntry e;
            switch (o.missingKeys)
            {
                case 1: e = list.entries[(size_t) (place % size)]; break;
                case 2: e = list.entries[0]; break;
                case 3: e = list.entries[(size_t) size - 1]; break;
                default: e = { o.fixedKey, 96, 0 }; break;
            }
            e.key = clampKey (e.key + shift);
            list.entries[(size_t) place] = e;
        }
        list.fillIns = 5 - size;
    }
    return list;
}

int mapKey (int key, int shift, bool snapping, const KeyOptions& o, const Detection& detection, const KeyList& keys) noexcept
{
    int root = -1;
    if (o.scaleKey == 0)
    {
        if (o.scale > 0 && keys.size > 0)
            root = keys.entries[0].key % 12;
    }
    else if (o.scaleKey == 1)
        root = ((detection.root % 12) + 12) % 12;
    else
        root = o.scaleKey - 2;

    std::array<int, 7> degrees {};
    const int count = scaleOf (o, detection, degrees);
    int k;
    if (count == 0 || root < 0 || ! snapping || (o.scaleMode == 1 && shift == 0))
    {
        k = key + shift;
    }
    else
    {
        const int d = key - root + 12;
        const int octave = floorDiv (d, 12);
        const int degree = d - 12 * octave;
        int index = 0;
        for (int i = 0; i < count; ++i)
            if (degrees[(size_t) i] <= degree)
                index = i;
        const int n = index + shift;
        const int q = floorDiv (n, count);
        k = clampKey (root + 12 * (octave - 1 + q) + degrees[(size_t) (n - count * q)]);
    }
    k += o.transpose + 12 * o.octave;
    if (k < o.outLow)
    {
        k += 12 * (int) std::ceil ((o.outLow - k) / 12.0);
        if (k > o.outHigh)
            k = o.outLow;
    }
    if (k > o.outHigh)
    {
        k -= 12 * (int) std::ceil ((k - o.outHigh) / 12.0);
        if (k < o.outLow)
            k = o.outHigh;
    }
    return clampKey (k);
}
} // namespace kelv::nfx::seq
