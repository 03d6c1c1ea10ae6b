#pragma once

#include "live/Key.h"
#include "model/Song.h"

#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// The parts of a song that live keys name: which keys a song holds, whether two songs hold the
// same value at a key, and writing the values of some keys from one song into another. Records
// refer to each other by list position, so values of different songs are compared, and carried
// over, through the uids of the entities they refer to.
namespace kelv::live::parts
{
/** A song whose arrangements each hold their own clips and blocks (the working playlist moved
    into the current arrangement, whose stored copies are dropped), with uid lookups that keep
    the first position of a repeated uid. */
struct Unfolded
{
    Song song;
    std::unordered_map<std::uint64_t, int> channelAt, patternAt, automationAt, arrangementAt;
    std::unordered_map<std::uint64_t, std::pair<int, int>> clipAt; // (arrangement, clip)

    void reindex();
};

Unfolded unfold (Song song);

/** Numbers uids, one numbering per kind of entity, so that references of different songs
    compare equal exactly when they name entities with the same uid. */
class RefSpace
{
public:
    std::int32_t number (int list, std::uint64_t uid);

private:
    std::unordered_map<std::uint64_t, std::int32_t> numbers[3];
};

/** The keys present in the song: the four song-wide keys, every arrangement, clip, channel,
    pattern, automation, insert position and row position, and a notes key per channel that has
    notes in a pattern. */
std::set<Key> keysOf (const Unfolded& song);

/** Whether the part the key names exists in the song. */
bool presentIn (const Unfolded& song, const Key& key);

/** Whether both songs hold the same value at the key. Machine-local state never counts: the
    current arrangement and pattern, the play mode, loop ranges, track heights and collapsed
    groups, the inserts' pending inputs, run-time instance numbers, the work time, the uid
    counter and the local participant tag. Item order is the uids of the channels, patterns,
    automation clips and arrangements in list order. */
bool sameAt (const Unfolded& a, const Unfolded& b, const Key& key, RefSpace& space);

/** The channels, patterns, automation clips and arrangements both songs have stand in the same
    relative order in each. */
bool sameRelativeOrder (const Unfolded& a, const Unfolded& b);

/** Whether the current song still holds the source's value at the key. As sameAt, except that
    item order still holds while the entities both songs have keep the source's relative order:
    entities others added or removed meanwhile have keys of their own and must not block taking
    back a reorder, an addition or a removal. */
bool stillHolds (const Unfolded& current, const Unfolded& source, const Key& key, RefSpace& space);

/** The current song with the values of the keys taken from the target: entities the target
    lacks are removed, entities only the target has are added, and the machine-local state of
    the current song stays. Item order puts the entities the target lists into the target's
    relative order on the positions they take; entities the target does not list stay put. */
Song applyKeys (const Song& current, const Unfolded& target, const std::vector<Key>& keys);
} // namespace kelv::live::parts
