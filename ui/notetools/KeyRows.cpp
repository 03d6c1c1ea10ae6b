#include "ui/notetools/KeyRows.h"

#include "ui/notetools/Scales.h"

#include <algorithm>

namespace kelv
{
KeyRows KeyRows::build (int root, int scale, bool fold)
{
    KeyRows rows;
    for (int key = 127; key >= 0; --key)
    {
        if (fold && scale > 0 && ! isInScale (key, root, scale))
        {
            rows.rowOfKey[key] = -1;
            continue;
        }
        rows.keyAtRow[rows.rowCount] = key;
        rows.rowOfKey[key] = rows.rowCount++;
    }
    for (int row = rows.rowCount; row < 128; ++row)
        rows.keyAtRow[row] = rows.rowCount > 0 ? rows.keyAtRow[rows.rowCount - 1] : 0;
    return rows;
}

int KeyRows::offsetKey (const KeyRows& rows, int key, int rowsUp)
{
    key = std::clamp (key, 0, 127);
    if (rows.rowCount <= 0)
        return key;
    int row = rows.rowOfKey[key];
    if (row < 0)
    {
        // The next shown key above; none above: the highest shown key.
        int above = key + 1;
        while (above <= 127 && rows.rowOfKey[above] < 0)
            ++above;
        row = above <= 127 ? rows.rowOfKey[above] : 0;
    }
    return rows.keyAtRow[std::clamp (row - rowsUp, 0, rows.rowCount - 1)];
}
} // namespace kelv
