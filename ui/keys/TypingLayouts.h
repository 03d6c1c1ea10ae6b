#pragma once

#include <string>
#include <vector>

namespace kelv::keys
{
/** The 47 keys a typing-keyboard layout maps, in token order. */
extern const char* const typingRow;

/** The notes a typed key plays; `inLayout` is false for keys the layout leaves to shortcuts. */
struct TypedNotes
{
    std::vector<int> notes;
    bool inLayout = false;
};

int typingLayoutCount();
/** The layout's name, or the empty text past the last layout. */
const char* typingLayoutName (unsigned index);
/** The index of the layout with exactly that name, else the default layout. */
int typingLayoutIndex (const std::string& name);
int defaultTypingLayout();
int performanceTypingLayout();

/** The notes for a key (its character, letters in either case) at an octave (2..6) and root (0..11). */
TypedNotes typingNote (int key, int octave, int root, int layout);
std::vector<int> typingNotes (int key, int octave, int root, int layout);

/** The note of the classic Z-to-M, Q-to-P map, or -1 for a key outside it. */
int classicTypingNote (int key, int octave, int root);
} // namespace kelv::keys
