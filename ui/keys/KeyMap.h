#pragma once

#include "ui/keys/Actions.h"

#include <string>
#include <vector>

namespace kelv::keys
{
/** A function-key binding for the shortcut sheet. */
struct FunctionKeyBinding
{
    Chord chord;
    std::string actionId;
    Place place;
};

/** Two actions of the same place that share a chord. */
struct Clash
{
    std::string first, second;
};

/** True when the typing keyboard is on and the plain key belongs to the classic typing map. */
bool isTypingKey (const Chord& chord, bool typingOn);

/** The current key bindings: one chord list per registry action, in registry order; the first
    chord of a list is the one menus and hints show. */
class KeyMap
{
public:
    KeyMap();

    static KeyMap defaults();
    void resetToDefaults();

    /** The action's chords; one shared empty list for an unknown id. */
    const std::vector<Chord>& chordsFor (const std::string& id) const;
    void setChords (const std::string& id, std::vector<Chord>&& newChords);
    bool isDefault (const std::string& id) const;

    /** The text of the first chord bound to the action, or the empty text. */
    std::string firstChordText (const std::string& id) const;

    /** Applies the text of a key map file; false when it is not a well-formed object. Members
        read before a failure stay applied. Appends one message per rejected member or key. */
    bool read (const std::string& text, std::vector<std::string>* messages);

    /** File text of only the actions that differ from their defaults. */
    std::string changesToText() const;
    /** File text of every action. */
    std::string toText() const;

    /** The action bound through a chord the user added (not one of its defaults). */
    std::string userActionFor (const Chord& chord, Place place, bool typingGuard) const;
    /** The action bound through any current chord. */
    std::string actionFor (const Chord& chord, Place place, bool typingGuard) const;
    /** The action for a key typed in a secondary window: only actions that work everywhere. */
    std::string globalActionFor (const Chord& chord, bool textFieldFocused, bool typingGuard) const;

    std::vector<std::string> usersInPlace (const Chord& chord, Place place, const std::string& id) const;
    std::vector<std::string> usersAcrossPlaces (const Chord& chord, const std::string& id) const;
    std::vector<Clash> samePlaceClashes() const;
    std::vector<FunctionKeyBinding> functionKeyList() const;

    std::vector<std::vector<Chord>> chords;

    bool operator== (const KeyMap&) const = default;

private:
    std::string resolve (const Chord& chord, Place place, bool typingGuard, bool userOnly) const;
    std::string writeText (bool changesOnly) const;
};
} // namespace kelv::keys
