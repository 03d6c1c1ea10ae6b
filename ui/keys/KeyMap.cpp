#include "ui/keys/KeyMap.h"

#include <algorithm>

namespace kelv::keys
{
namespace
{
bool contains (const std::vector<Chord>& list, const Chord& chord)
{
    return std::find (list.begin(), list.end(), chord) != list.end();
}

// Reads the restricted JSON of the key map file, one character at a time.
class KeyFileReader
{
public:
    explicit KeyFileReader (const std::string& t) : text (t) {}

    void skipSpace()
    {
        while (pos < text.size() && isJsonSpace (text[pos]))
            ++pos;
    }

    bool at (char c)
    {
        skipSpace();
        return pos < text.size() && text[pos] == c;
    }

    bool take (char c)
    {
        if (! at (c))
            return false;
        ++pos;
        return true;
    }

    bool readString (std::string& out)
    {
        if (! take ('"'))
            return false;
        out.clear();
        while (pos < text.size())
        {
            const char c = text[pos++];
            if (c == '"')
                return true;
            if (c == '\\')
            {
                if (pos >= text.size())
                    return false;
                const char escaped = text[pos++];
                out += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            }
            else
            {
                out += c;
            }
        }
        return false;
    }

private:
    static bool isJsonSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    const std::string& text;
    size_t pos = 0;
};

std::string trimmedKeyText (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t\r\n") - first + 1);
}

std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

int modifierRank (std::uint8_t modifiers)
{
    switch (modifiers)
    {
        case 0: return 0;
        case modifier::shift: return 1;
        case modifier::ctrl: return 2;
        case modifier::alt: return 3;
        default: return modifiers + 4;
    }
}

bool isTextFieldKey (std::int32_t key)
{
    return key == keycode::space || keycode::isPrintable (key) || key == keycode::enter || key == keycode::tab
           || key == keycode::backspace || key == keycode::del || key == keycode::insert
           || (key >= keycode::up && key <= keycode::end);
}
} // namespace

bool isTypingKey (const Chord& chord, bool typingOn)
{
    static const std::string classicKeys = "ZSXDCVGBHNJMQ2W3ER5T6Y7UI9O0P";
    if (! typingOn || chord.modifiers != 0 || ! keycode::isPrintable (chord.key))
        return false;
    const int key = (chord.key >= 'a' && chord.key <= 'z') ? chord.key - 'a' + 'A' : chord.key;
    return classicKeys.find ((char) key) != std::string::npos;
}

KeyMap::KeyMap() { resetToDefaults(); }

KeyMap KeyMap::defaults() { return {}; }

void KeyMap::resetToDefaults()
{
    const auto& registry = actions();
    chords.clear();
    chords.reserve (registry.size());
    for (const auto& action : registry)
        chords.push_back (action.defaultChords);
}

const std::vector<Chord>& KeyMap::chordsFor (const std::string& id) const
{
    static const std::vector<Chord> none;
    const int index = actionIndex (id);
    return index < 0 ? none : chords[(size_t) index];
}

void KeyMap::setChords (const std::string& id, std::vector<Chord>&& newChords)
{
    const int index = actionIndex (id);
    if (index >= 0)
        chords[(size_t) index] = std::move (newChords);
}

bool KeyMap::isDefault (const std::string& id) const
{
    const int index = actionIndex (id);
    return index < 0 || chords[(size_t) index] == actions()[(size_t) index].defaultChords;
}

std::string KeyMap::firstChordText (const std::string& id) const
{
    const auto& list = chordsFor (id);
    return list.empty() ? std::string() : chordText (list.front());
}

bool KeyMap::read (const std::string& text, std::vector<std::string>* messages)
{
    KeyFileReader reader (text);
    if (! reader.take ('{'))
        return false;
    if (reader.take ('}'))
        return true;

    for (;;)
    {
        std::string id;
        if (! reader.readString (id) || ! reader.take (':'))
            return false;

        std::vector<std::string> texts;
        if (reader.take ('['))
        {
            if (! reader.take (']'))
            {
                for (;;)
                {
                    std::string keyText;
                    if (! reader.readString (keyText))
                        return false;
                    texts.push_back (keyText);
                    if (reader.take (']'))
                        break;
                    if (! reader.take (','))
                        return false;
                }
            }
        }
        else
        {
            std::string keyText;
            if (! reader.readString (keyText))
                return false;
            if (! trimmedKeyText (keyText).empty())
                texts.push_back (trimmedKeyText (keyText));
        }

        if (findAction (id) == nullptr)
        {
            if (messages != nullptr)
                messages->push_back ("unknown action: " + id);
        }
        else
        {
            std::vector<Chord> parsed;
            for (const auto& keyText : texts)
            {
                if (auto chord = parseChord (keyText))
                    parsed.push_back (*chord);
                else if (messages != nullptr)
                    messages->push_back ("unreadable key for " + id + ": " + keyText);
            }
            setChords (id, std::move (parsed));
        }

        if (reader.take ('}'))
            return true;
        if (! reader.take (','))
            return false;
    }
}

std::string KeyMap::writeText (bool changesOnly) const
{
    const auto& registry = actions();
    std::vector<std::string> lines;
    for (size_t i = 0; i < registry.size(); ++i)
    {
        if (changesOnly && chords[i] == registry[i].defaultChords)
            continue;
        std::string line = "  " + quoted (registry[i].id) + ": [";
        for (size_t c = 0; c < chords[i].size(); ++c)
            line += (c > 0 ? ", " : "") + quoted (chordText (chords[i][c]));
        lines.push_back (line + "]");
    }

    std::string text = "{\n";
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
    return text + "}\n";
}

std::string KeyMap::changesToText() const { return writeText (true); }
std::string KeyMap::toText() const { return writeText (false); }

std::string KeyMap::resolve (const Chord& chord, Place place, bool typingGuard, bool userOnly) const
{
    if (chord.key == 0)
        return {};
    if (typingGuard && isTypingKey (chord, true))
        return {};

    const bool guardedKey = typingGuard && (chord.modifiers & (modifier::ctrl | modifier::alt)) == 0
                            && keycode::isPrintable (chord.key);
    const auto& registry = actions();
    const Action* firstEverywhere = nullptr;
    for (size_t i = 0; i < registry.size(); ++i)
    {
        const auto& action = registry[i];
        if (action.place != Place::Everywhere && action.place != place)
            continue;
        const auto& list = chords[i];
        if (userOnly && list == action.defaultChords)
            continue;

        bool bound = false;
        for (const auto& c : list)
            if (c == chord && ! (userOnly && contains (action.defaultChords, c)))
                bound = true;
        if (! bound || (guardedKey && ! action.worksWhileTyping))
            continue;

        if (action.place != Place::Everywhere)
            return action.id;
        if (firstEverywhere == nullptr)
            firstEverywhere = &action;
    }
    return firstEverywhere != nullptr ? firstEverywhere->id : std::string();
}

std::string KeyMap::userActionFor (const Chord& chord, Place place, bool typingGuard) const
{
    return resolve (chord, place, typingGuard, true);
}

std::string KeyMap::actionFor (const Chord& chord, Place place, bool typingGuard) const
{
    return resolve (chord, place, typingGuard, false);
}

std::string KeyMap::globalActionFor (const Chord& chord, bool textFieldFocused, bool typingGuard) const
{
    if (chord.key == 0 || chord.key == keycode::esc)
        return {};
    if (textFieldFocused && (chord.modifiers & (modifier::ctrl | modifier::alt)) == 0 && isTextFieldKey (chord.key))
        return {};
    auto id = userActionFor (chord, Place::Everywhere, typingGuard);
    return id.empty() ? actionFor (chord, Place::Everywhere, typingGuard) : id;
}

std::vector<std::string> KeyMap::usersInPlace (const Chord& chord, Place place, const std::string& id) const
{
    std::vector<std::string> users;
    const auto& registry = actions();
    for (size_t i = 0; i < registry.size(); ++i)
        if (registry[i].place == place && id != registry[i].id && contains (chords[i], chord))
            users.emplace_back (registry[i].id);
    return users;
}

std::vector<std::string> KeyMap::usersAcrossPlaces (const Chord& chord, const std::string& id) const
{
    std::vector<std::string> users;
    const auto* own = findAction (id);
    if (own == nullptr || chord.key == 0)
        return users;
    const auto& registry = actions();
    for (size_t i = 0; i < registry.size(); ++i)
    {
        const auto& action = registry[i];
        if (action.place == own->place || id == action.id)
            continue;
        if (action.place != Place::Everywhere && own->place != Place::Everywhere)
            continue;
        if (contains (chords[i], chord))
            users.emplace_back (action.id);
    }
    return users;
}

std::vector<Clash> KeyMap::samePlaceClashes() const
{
    std::vector<Clash> clashes;
    const auto& registry = actions();
    for (size_t i = 0; i < registry.size(); ++i)
        for (size_t j = i + 1; j < registry.size(); ++j)
            if (registry[i].place == registry[j].place
                && std::any_of (chords[i].begin(), chords[i].end(), [&] (const Chord& c) { return contains (chords[j], c); }))
                clashes.push_back ({ registry[i].id, registry[j].id });
    return clashes;
}

std::vector<FunctionKeyBinding> KeyMap::functionKeyList() const
{
    std::vector<FunctionKeyBinding> list;
    const auto& registry = actions();
    for (size_t i = 0; i < registry.size(); ++i)
        for (const auto& chord : chords[i])
            if (chord.key >= keycode::f1 && chord.key <= keycode::f12)
                list.push_back ({ chord, registry[i].id, registry[i].place });

    std::stable_sort (list.begin(), list.end(), [] (const FunctionKeyBinding& a, const FunctionKeyBinding& b) {
        if (a.chord.key != b.chord.key)
            return a.chord.key < b.chord.key;
        if (modifierRank (a.chord.modifiers) != modifierRank (b.chord.modifiers))
            return modifierRank (a.chord.modifiers) < modifierRank (b.chord.modifiers);
        return (int) a.place < (int) b.place;
    });
    return list;
}
} // namespace kelv::keys
