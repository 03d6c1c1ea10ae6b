#pragma once

#include "model/Song.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** The orders offered by the channel deck's "Sort channels" menu. */
enum class ChannelSort : int
{
    byName = 0,
    byColour = 1,
    byInsert = 2,
    byType = 3
};

/** The channel deck's multiple selection: ascending indexes and the anchor of Shift clicks. */
struct ChannelSelection
{
    std::vector<int> items;
    int anchor = 0;

    bool contains (int index) const;
    void selectOnly (int index);
    void toggle (int index);
    void extendTo (int index);
    void selectAll (int count);
    void clampTo (int count);
};

/** The same list-with-anchor serves every view's click selection of indexes. */
using IndexSelection = ChannelSelection;

/** One clipboard entry of copied channel notes, relative to the first copied channel. */
struct ChannelNotesCopy
{
    bool copied = false;
    std::vector<Note> notes; // channel 0
    bool hasLoop = false;
    std::int32_t loopLength = 0;
};

/** A stable order of the channels (old index per new position). */
std::vector<int> channelSortOrder (const Song& song, ChannelSort sort);

/** Appends a channel routed to an insert (claiming a free one when insert is not valid) and
    returns its index. */
int addChannelRouted (Song& song, ChannelDef channel, int insert);
} // namespace kelv
