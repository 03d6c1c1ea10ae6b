#include "ui/pianoroll/NoteNames.h"

#include "ui/mainwindow/UiOptions.h"

namespace kelv
{
namespace
{
const char* const englishNames[24] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
                                       "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
const char* const germanicNames[24] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "B", "H",
                                        "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "B", "H" };
const char* const solfegeNames[24] = { "Do", "Do#", "Re", "Re#", "Mi", "Fa", "Fa#", "Sol", "Sol#", "La", "La#", "Si",
                                       "Do", "Reb", "Re", "Mib", "Mi", "Fa", "Solb", "Sol", "Lab", "La", "Sib", "Si" };
} // namespace

std::string noteName (int key, int style, bool flats)
{
    const int pitchClass = ((key % 12) + 12) % 12;
    const auto* table = style == 2 ? solfegeNames : style == 1 ? germanicNames : englishNames;
    return table[(flats ? 12 : 0) + pitchClass];
}

std::string noteNameWithOctave (int key)
{
    return noteName (key, pianorolloptions::noteNames(), pianorolloptions::noteFlats()) + std::to_string (key / 12);
}

namespace pianorolloptions
{
// The values live with the other interface options, so the options file reads and writes them.
int noteNames() { return viewOptions().noteNames.load(); }
bool noteFlats() { return viewOptions().noteFlats.load(); }
bool noteNamesEveryKey() { return viewOptions().noteNamesEveryKey.load(); }
bool gridHighlights() { return viewOptions().pianoRollGridHighlights.load(); }
bool stretchedClipsLoop() { return viewOptions().stretchedClipsLoop.load(); }
bool showChordName() { return viewOptions().pianoRollShowChordName.load(); }

void setNoteNames (int style) { viewOptions().noteNames = style; }
void setNoteFlats (bool on) { viewOptions().noteFlats = on; }
void setNoteNamesEveryKey (bool on) { viewOptions().noteNamesEveryKey = on; }
void setGridHighlights (bool on) { viewOptions().pianoRollGridHighlights = on; }
void setStretchedClipsLoop (bool on) { viewOptions().stretchedClipsLoop = on; }
void setShowChordName (bool on) { viewOptions().pianoRollShowChordName = on; }
} // namespace pianorolloptions
} // namespace kelv
