#pragma once

#include <string>

namespace kelv
{
/** A key's name without octave: style 0 English, 1 Germanic (H for B), 2 solfege; any other
    style spells English. Negative keys wrap by pitch class. */
std::string noteName (int key, int style, bool flats);

/** The key's name in the naming chosen in the options, followed by key / 12 (key 60 is "C5"). */
std::string noteNameWithOctave (int key);

/** View options of the piano roll that the main window loads from and saves to its options file;
    read at every use, so a change shows at the next paint. */
namespace pianorolloptions
{
int noteNames();
bool noteFlats();
bool noteNamesEveryKey();
bool gridHighlights();
bool stretchedClipsLoop();
/** The chord of the selection shown for a moment over the grid. */
bool showChordName();

void setNoteNames (int style);
void setNoteFlats (bool on);
void setNoteNamesEveryKey (bool on);
void setGridHighlights (bool on);
void setStretchedClipsLoop (bool on);
void setShowChordName (bool on);
} // namespace pianorolloptions

/** A panel content that shares its frame's title row: left and right are the widths the frame's
    title and buttons take at the ends of that row. */
class SharesTitleBar
{
public:
    virtual void setTitleBarSpace (int left, int right) = 0;

protected:
    ~SharesTitleBar() = default;
};
} // namespace kelv
