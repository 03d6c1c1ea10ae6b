#include "ui/fxeditor/SlotWindowRegistry.h"

#include "app/Translation.h"
#include "model/Song.h"

namespace kelv
{
juce::String slotLocationText (const Song& song, int insert, int slot)
{
    juce::String label;
    if (insert == 0)
        label = tr ("Master");
    else if (insert > 0 && insert < (int) song.mixer.size() && ! song.mixer[(size_t) insert].name.empty())
        label = juce::String::fromUTF8 (song.mixer[(size_t) insert].name.c_str());
    else
        label = trArgs ("Insert {0}", { juce::String (insert) });
    return label + " (" + trArgs ("slot {0}", { juce::String (slot + 1) }) + ")";
}
} // namespace kelv
