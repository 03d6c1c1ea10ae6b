#include "ui/widgets/SlotGoneWatcher.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"

namespace kelv::ui
{
SlotGoneWatcher::SlotGoneWatcher (AudioEngine& e, int insertIndex, int slotIndex, std::function<void()> onGone)
    : engine (e), insert (insertIndex), slot (slotIndex), kind (kindNow()), gone (std::move (onGone))
{
    startTimer (250);
}

SlotGoneWatcher::~SlotGoneWatcher()
{
    stopTimer();
}

int SlotGoneWatcher::kindNow() const
{
    const auto& song = engine.getSong();
    if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return -1;
    return song.mixer[(size_t) insert].effects[(size_t) slot].kind;
}

void SlotGoneWatcher::check()
{
    if (! isTimerRunning())
        return;
    const int now = kindNow();
    if (now >= 0 && now == kind)
        return;
    stopTimer();
    if (gone)
        gone(); // may delete this watcher: nothing after it
}
} // namespace kelv::ui
