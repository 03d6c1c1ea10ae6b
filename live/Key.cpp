#include "live/Key.h"

#include "live/HexIds.h"
#include "model/Song.h"

namespace kelv::live
{
namespace
{
    char letterOf (std::uint8_t kind)
    {
        switch (kind)
        {
            case Key::settings: return 'g';
            case Key::participants: return 's';
            case Key::links: return 'l';
            case Key::order: return 'o';
            case Key::arrangement: return 'A';
            case Key::channel: return 'c';
            case Key::pattern: return 'p';
            case Key::notes: return 'n';
            case Key::automation: return 'a';
            case Key::clip: return 'k';
            case Key::insert: return 'm';
            case Key::row: return 'r';
            default: return '?';
        }
    }

    std::string tr (const Translator& translate, const char* text)
    {
        return translate ? translate (text) : std::string (text);
    }

    template <typename List>
    std::string nameInList (const List& list, std::uint64_t uid, const Translator& translate, const char* numbered,
                            const char* missing)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].uid == uid)
                return list[i].name.empty() ? fillArgs (tr (translate, numbered), { std::to_string (i + 1) })
                                            : list[i].name;
        return tr (translate, missing);
    }
} // namespace

std::string keyToString (const Key& key)
{
    switch (key.kind)
    {
        case Key::settings:
        case Key::participants:
        case Key::links:
        case Key::order:
            return std::string (1, letterOf (key.kind));
        case Key::arrangement:
        case Key::channel:
        case Key::pattern:
        case Key::automation:
        case Key::clip:
            return std::string (1, letterOf (key.kind)) + ":" + hex64 (key.id);
        case Key::notes:
            return "n:" + hex64 (key.id) + ":" + hex64 (key.sub);
        case Key::insert:
        case Key::row:
            return std::string (1, letterOf (key.kind)) + ":" + std::to_string (key.id);
        default:
            return "?";
    }
}

std::optional<Key> keyFromString (const std::string& text)
{
    if (text.size() == 1)
    {
        for (std::uint8_t kind : { Key::settings, Key::participants, Key::links, Key::order })
            if (text[0] == letterOf (kind))
                return Key { kind, 0, 0 };
        return std::nullopt;
    }
    if (text.size() < 3 || text[1] != ':')
        return std::nullopt;

    const std::string rest = text.substr (2);
    switch (text[0])
    {
        case 'A':
        case 'a':
        case 'c':
        case 'k':
        case 'p':
        {
            const auto id = parseHex64 (rest);
            if (id == 0)
                return std::nullopt;
            const std::uint8_t kind = text[0] == 'A'   ? Key::arrangement
                                      : text[0] == 'a' ? Key::automation
                                      : text[0] == 'c' ? Key::channel
                                      : text[0] == 'k' ? Key::clip
                                                       : Key::pattern;
            return Key { kind, id, 0 };
        }
        case 'n':
        {
            const auto colon = rest.find (':');
            if (colon == std::string::npos)
                return std::nullopt;
            const auto pattern = parseHex64 (rest.substr (0, colon));
            const auto channel = parseHex64 (rest.substr (colon + 1));
            if (pattern == 0 || channel == 0)
                return std::nullopt;
            return Key { Key::notes, pattern, channel };
        }
        case 'm':
        case 'r':
        {
            const auto position = parseDecimal (rest);
            const std::uint64_t limit = text[0] == 'm' ? Key::maxInsert : Key::maxRow;
            if (! position || *position > limit)
                return std::nullopt;
            return Key { text[0] == 'm' ? Key::insert : Key::row, *position, 0 };
        }
        default:
            return std::nullopt;
    }
}

std::optional<unsigned> parseDecimal (const std::string& text)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (unsigned) (c - '0');
    }
    return value;
}

std::string channelName (const Song& song, std::uint64_t uid, const Translator& translate)
{
    return nameInList (song.channels, uid, translate, "Channel {0}", "a channel");
}

std::string patternName (const Song& song, std::uint64_t uid, const Translator& translate)
{
    return nameInList (song.patterns, uid, translate, "Pattern {0}", "a pattern");
}

std::string entityName (const Key& key, const Song& song, const Translator& translate)
{
    switch (key.kind)
    {
        case Key::settings: return tr (translate, "Tempo & project settings");
        case Key::participants: return tr (translate, "Participants");
        case Key::links: return tr (translate, "MIDI links");
        case Key::order: return tr (translate, "Item order");
        case Key::arrangement: return tr (translate, "Arrangement");
        case Key::channel: return channelName (song, key.id, translate);
        case Key::pattern: return patternName (song, key.id, translate);
        case Key::notes:
            return fillArgs (tr (translate, "{0} in {1}"),
                             { channelName (song, key.sub, translate), patternName (song, key.id, translate) });
        case Key::automation: return tr (translate, "Automation");
        case Key::clip: return tr (translate, "Playlist clip");
        case Key::insert:
            return key.id == 0 ? tr (translate, "Master")
                               : fillArgs (tr (translate, "Insert {0}"), { std::to_string (key.id) });
        case Key::row: return fillArgs (tr (translate, "Track {0}"), { std::to_string (key.id + 1) });
        default: return {};
    }
}

std::string fillArgs (std::string text, const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string placeholder = "{" + std::to_string (i) + "}";
        const auto at = text.find (placeholder);
        if (at != std::string::npos)
            text.replace (at, placeholder.size(), args[i]);
    }
    return text;
}
} // namespace kelv::live
