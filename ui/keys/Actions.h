#pragma once

#include "ui/keys/KeyChord.h"

#include <string>
#include <vector>

namespace kelv::keys
{
/** Where an action's keys work: everywhere, or while that editor of the main window has the focus. */
enum class Place : std::uint8_t
{
    Everywhere = 0,
    ChannelDeck = 1,
    PianoRoll = 2,
    Playlist = 3,
    Mixer = 4,
    Browser = 5
};

/** One named command that a key, a menu item or a button can trigger. Holds no behaviour:
    the main window carries actions out by their id. */
struct Action
{
    const char* id;
    const char* description; // English; translated where shown
    Place place;
    std::vector<Chord> defaultChords;
    bool worksWhileTyping; // fires on a plain printable key while the typing keyboard plays notes
};

/** The fixed registry of 253 actions, built once on first use; positions never change. */
const std::vector<Action>& actions();

/** The action with exactly this id, or null. */
const Action* findAction (const std::string& id);

/** Registry position of the id, or -1. */
int actionIndex (const std::string& id);

/** The description with "{0}" replaced by the number that ends a numbered id ("pattern.select3"). */
std::string describe (const Action& action);
} // namespace kelv::keys
