#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct Song;
}

namespace kelv::live
{
/** Names one independently shared part of a song in a live session. Entity keys hold the
    entity's uid, so they stay valid while others insert, delete or reorder entities; inserts
    and playlist rows have no uid and are named by position. */
struct Key
{
    enum Kind : std::uint8_t
    {
        none = 0,
        settings = 1,
        participants = 2,
        links = 3,
        order = 4,
        arrangement = 5,
        channel = 6,
        pattern = 7,
        notes = 8,
        automation = 9,
        clip = 10,
        insert = 11,
        row = 12
    };

    static constexpr std::uint64_t maxInsert = 500;
    static constexpr std::uint64_t maxRow = 99999;

    std::uint8_t kind = none;
    std::uint64_t id = 0;  // uid, or the position of an insert or row; 0 for song-wide keys
    std::uint64_t sub = 0; // the channel uid of a notes key

    /** Lexicographic over (kind, id, sub), all unsigned: song-wide keys first, then each kind
        ascending by uid or position. */
    auto operator<=> (const Key&) const = default;
};

/** The text form that travels in patches and journals ("g", "c:<16 hex>", "n:<hex>:<hex>", "m:3"...);
    "?" for a kind that has none. */
std::string keyToString (const Key& key);

/** The key of a text form; empty when the text is not a valid key. */
std::optional<Key> keyFromString (const std::string& text);

/** 1 to 6 ASCII digits (leading zeros allowed); empty for anything else. */
std::optional<unsigned> parseDecimal (const std::string& text);

/** Translates a fixed English text; an empty function keeps the English. */
using Translator = std::function<std::string (const char*)>;

/** A readable name of what the key names in the song ("Master", "Track 3", "Bass in Verse"...). */
std::string entityName (const Key& key, const Song& song, const Translator& translate);

/** The channel's own name, else "Channel <n>" by its 1-based position, else "a channel". */
std::string channelName (const Song& song, std::uint64_t uid, const Translator& translate);

/** The pattern's own name, else "Pattern <n>", else "a pattern". */
std::string patternName (const Song& song, std::uint64_t uid, const Translator& translate);

/** Replaces the first "{i}" of the text by args[i], for i in argument order. */
std::string fillArgs (std::string text, const std::vector<std::string>& args);
} // namespace kelv::live
