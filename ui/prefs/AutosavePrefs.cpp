#include "ui/prefs/AutosavePrefs.h"

#include "app/platform/Folders.h"

#include <algorithm>
#include <cstdlib>

namespace kelv
{
juce::File autosaveFolder() { return platform::settingsFile ("autosave"); }
} // namespace kelv

namespace kelv::prefs
{
int snapAutosaveMinutes (int minutes)
{
    if (minutes <= 0)
        return 0;
    int best = 1;
    for (int choice : { 1, 2, 5, 10, 15, 30 })
        if (std::abs ((long) minutes - choice) < std::abs ((long) minutes - best))
            best = choice;
    return best;
}

int clampAutosaveKeep (int count) { return count <= 0 ? 1 : std::min (count, 100); }
} // namespace kelv::prefs
