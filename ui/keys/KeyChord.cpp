#include "ui/keys/KeyChord.h"

#include <algorithm>
#include <cctype>

namespace kelv::keys
{
namespace
{
struct NamedKey
{
    const char* name;
    std::int32_t code;
};

// In the order the reader tries them.
constexpr NamedKey namedKeys[] = {
    { "Space", keycode::space },          { "Enter", keycode::enter },
    { "Esc", keycode::esc },              { "Tab", keycode::tab },
    { "Backspace", keycode::backspace },  { "Delete", keycode::del },
    { "Insert", keycode::insert },        { "Up", keycode::up },
    { "Down", keycode::down },            { "Left", keycode::left },
    { "Right", keycode::right },          { "PageUp", keycode::pageUp },
    { "PageDown", keycode::pageDown },    { "Home", keycode::home },
    { "End", keycode::end },              { "Numpad +", keycode::numpadPlus },
    { "Numpad -", keycode::numpadMinus }, { "Numpad *", keycode::numpadMultiply },
    { "Numpad /", keycode::numpadDivide }, { "Numpad 0", keycode::numpad0 + 0 },
    { "Numpad 1", keycode::numpad0 + 1 }, { "Numpad 2", keycode::numpad0 + 2 },
    { "Numpad 3", keycode::numpad0 + 3 }, { "Numpad 4", keycode::numpad0 + 4 },
    { "Numpad 5", keycode::numpad0 + 5 }, { "Numpad 6", keycode::numpad0 + 6 },
    { "Numpad 7", keycode::numpad0 + 7 }, { "Numpad 8", keycode::numpad0 + 8 },
    { "Numpad 9", keycode::numpad0 + 9 },
};

bool isChordSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed (const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && isChordSpace (text[start]))
        ++start;
    while (end > start && isChordSpace (text[end - 1]))
        --end;
    return text.substr (start, end - start);
}

std::string lowerCase (std::string text)
{
    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);
    return text;
}
} // namespace

Chord chordOf (const juce::KeyPress& press)
{
    Chord chord;
    const auto mods = press.getModifiers();
    chord.modifiers = (std::uint8_t) ((mods.isCtrlDown() ? modifier::ctrl : 0)
                                      | (mods.isShiftDown() ? modifier::shift : 0)
                                      | (mods.isAltDown() ? modifier::alt : 0));
    const int code = press.getKeyCode();

    struct Mapping
    {
        int juceCode;
        std::int32_t key;
    };
    const Mapping mappings[] = {
        { juce::KeyPress::spaceKey, keycode::space },
        { juce::KeyPress::returnKey, keycode::enter },
        { juce::KeyPress::escapeKey, keycode::esc },
        { juce::KeyPress::tabKey, keycode::tab },
        { juce::KeyPress::backspaceKey, keycode::backspace },
        { juce::KeyPress::deleteKey, keycode::del },
        { juce::KeyPress::insertKey, keycode::insert },
        { juce::KeyPress::upKey, keycode::up },
        { juce::KeyPress::downKey, keycode::down },
        { juce::KeyPress::leftKey, keycode::left },
        { juce::KeyPress::rightKey, keycode::right },
        { juce::KeyPress::pageUpKey, keycode::pageUp },
        { juce::KeyPress::pageDownKey, keycode::pageDown },
        { juce::KeyPress::homeKey, keycode::home },
        { juce::KeyPress::endKey, keycode::end },
        { juce::KeyPress::numberPadAdd, keycode::numpadPlus },
        { juce::KeyPress::numberPadSubtract, keycode::numpadMinus },
        { juce::KeyPress::numberPadMultiply, keycode::numpadMultiply },
        { juce::KeyPress::numberPadDivide, keycode::numpadDivide },
    };
    for (const auto& m : mappings)
        if (code == m.juceCode)
        {
            chord.key = m.key;
            return chord;
        }

    for (int n = 0; n < 10; ++n)
        if (code == juce::KeyPress::numberPad0 + n)
        {
            chord.key = keycode::numpad0 + n;
            return chord;
        }

    const int functionKeys[] = { juce::KeyPress::F1Key, juce::KeyPress::F2Key,  juce::KeyPress::F3Key,
                                 juce::KeyPress::F4Key, juce::KeyPress::F5Key,  juce::KeyPress::F6Key,
                                 juce::KeyPress::F7Key, juce::KeyPress::F8Key,  juce::KeyPress::F9Key,
                                 juce::KeyPress::F10Key, juce::KeyPress::F11Key, juce::KeyPress::F12Key };
    for (int n = 0; n < 12; ++n)
        if (code == functionKeys[n])
        {
            chord.key = keycode::f1 + n;
            return chord;
        }

    if (keycode::isPrintable (code))
        chord.key = (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
    return chord;
}

std::string chordText (const Chord& chord)
{
    std::string text;
    if (chord.modifiers & modifier::ctrl)
        text += "Ctrl+";
    if (chord.modifiers & modifier::shift)
        text += "Shift+";
    if (chord.modifiers & modifier::alt)
        text += "Alt+";

    for (const auto& named : namedKeys)
        if (named.code == chord.key)
            return text + named.name;
    if (chord.key >= keycode::f1 && chord.key <= keycode::f12)
        return text + "F" + std::to_string (chord.key - keycode::f1 + 1);
    if (keycode::isPrintable (chord.key))
        return text + (char) chord.key;
    return text + "?";
}

std::optional<Chord> parseChord (const std::string& input)
{
    Chord chord;
    auto text = trimmed (input);

    for (bool matched = true; matched;)
    {
        matched = false;
        const auto lower = lowerCase (text);
        for (const auto& [prefix, bit] : { std::pair { "ctrl+", modifier::ctrl },
                                           std::pair { "shift+", modifier::shift },
                                           std::pair { "alt+", modifier::alt } })
        {
            const std::string p (prefix);
            if (lower.compare (0, p.size(), p) == 0)
            {
                chord.modifiers |= bit;
                text = trimmed (text.substr (p.size()));
                matched = true;
                break;
            }
        }
    }

    const auto rest = lowerCase (text);
    if (rest.empty())
        return std::nullopt;

    if (rest.size() > 1 && rest[0] == 'f'
        && std::all_of (rest.begin() + 1, rest.end(), [] (char c) { return c >= '0' && c <= '9'; }))
    {
        // Leading zeros are fine; any number beyond 12 is not a key, however long.
        const auto digits = rest.substr (rest.find_first_not_of ('0', 1) == std::string::npos ? rest.size()
                                                                                               : rest.find_first_not_of ('0', 1));
        if (digits.empty() || digits.size() > 2)
            return std::nullopt;
        const int number = std::stoi (digits);
        if (number < 1 || number > 12)
            return std::nullopt;
        chord.key = keycode::f1 + number - 1;
        return chord;
    }

    for (const auto& named : namedKeys)
        if (rest == lowerCase (named.name))
        {
            chord.key = named.code;
            return chord;
        }

    const std::pair<const char*, std::int32_t> aliases[] = {
        { "escape", keycode::esc }, { "return", keycode::enter }, { "del", keycode::del }, { "ins", keycode::insert }
    };
    for (const auto& [alias, code] : aliases)
        if (rest == alias)
        {
            chord.key = code;
            return chord;
        }

    if (rest.size() == 1 && keycode::isPrintable ((unsigned char) rest[0]))
    {
        chord.key = std::toupper ((unsigned char) rest[0]);
        return chord;
    }
    return std::nullopt;
}
} // namespace kelv::keys
