#include "ui/fxeditor/SlotGoneWatcher.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"

namespace kelv::ui
{
namespace
{
int kindOf (const Song& song, int insert, int slot)
{
    if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return -1;
    return song.mixer[(size_t) insert].effects[(size_t) slot].kind;
}
} // namespace

SlotGoneWatcher::SlotGoneWatcher (AudioEngine& e, int i, int s, std::function<void()> gone)
    : engine (e), insert (i), slot (s), onGone (std::move (gone))
{
    kind = kindOf (engine.getSong(), insert, slot);
    if (kind >= 0)
        startTimer (250);
}

SlotGoneWatcher::~SlotGoneWatcher() { stopTimer(); }

void SlotGoneWatcher::check()
{
    if (kind < 0 || kindOf (engine.getSong(), insert, slot) == kind)
        return;
    stopTimer();
    kind = -1;
    if (onGone)
        onGone();
}
} // namespace kelv::ui
