#include "ui/pianoroll/NoteNames.h"

#include <atomic>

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

std::atomic<int> nameStyle { 0 };
std::atomic<bool> flatsOn { false }, everyKeyOn { true }, highlightsOn { true }, clipsLoopOn { true };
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
int noteNames() { return nameStyle.load(); }
bool noteFlats() { return flatsOn.load(); }
bool noteNamesEveryKey() { return everyKeyOn.load(); }
bool gridHighlights() { return highlightsOn.load(); }
bool stretchedClipsLoop() { return clipsLoopOn.load(); }

void setNoteNames (int style) { nameStyle = style; }
void setNoteFlats (bool on) { flatsOn = on; }
void setNoteNamesEveryKey (bool on) { everyKeyOn = on; }
void setGridHighlights (bool on) { highlightsOn = on; }
void setStretchedClipsLoop (bool on) { clipsLoopOn = on; }
} // namespace pianorolloptions
} // namespace kelv
