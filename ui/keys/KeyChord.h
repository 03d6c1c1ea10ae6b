#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kelv::keys
{
/** Modifier bits of a chord. */
namespace modifier
{
constexpr std::uint8_t ctrl = 1, shift = 2, alt = 4;
}

/** The program's own key codes: printable ASCII keeps its code (letters upper-case), 32 is
    the space bar, everything else lives above 0x10000. */
namespace keycode
{
constexpr std::int32_t space = 32;
constexpr std::int32_t f1 = 0x10001, f12 = 0x1000C;
constexpr std::int32_t up = 0x10020, down = 0x10021, left = 0x10022, right = 0x10023;
constexpr std::int32_t pageUp = 0x10024, pageDown = 0x10025, home = 0x10026, end = 0x10027;
constexpr std::int32_t enter = 0x10030, esc = 0x10031, tab = 0x10032, backspace = 0x10033;
constexpr std::int32_t del = 0x10034, insert = 0x10035;
constexpr std::int32_t numpadPlus = 0x10040, numpadMinus = 0x10041, numpadMultiply = 0x10042, numpadDivide = 0x10043;
constexpr std::int32_t numpad0 = 0x10050;

constexpr bool isPrintable (std::int32_t key) noexcept { return key >= 33 && key <= 126; }
} // namespace keycode

/** One key chord: a key code and the sum of the modifier bits. */
struct Chord
{
    std::int32_t key = 0;
    std::uint8_t modifiers = 0;

    bool operator== (const Chord&) const = default;
};

/** The chord of a keyboard event; key 0 for a key the program has no code for. */
Chord chordOf (const juce::KeyPress& press);

/** The chord written for people: "Ctrl+", "Shift+", "Alt+" as held, then the key's name. */
std::string chordText (const Chord& chord);

/** Reads a chord text, forgiving letter case, spaces and modifier order; empty when unreadable. */
std::optional<Chord> parseChord (const std::string& text);
} // namespace kelv::keys
