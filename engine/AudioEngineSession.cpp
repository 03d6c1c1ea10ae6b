// The live-session history: one entry per local step, holding the song before and after it, so
// that undo takes back only what that step changed and nobody changed since.
#include "engine/AudioEngine.h"
#include "app/Translation.h"
#include "live/SelectiveRevert.h"

namespace kelv
{
void AudioEngine::setSessionHistoryMode (bool on)
{
    sessionHistoryMode = on;
    sessionAfterPending = false;
    sessionUndo.clear();
    sessionRedo.clear();
}

void AudioEngine::completeSessionEntry()
{
    // The newest entry's after-song is the song as the local user left it: taken at the next
    // recorded step, session step or incoming song, never later.
    if (sessionAfterPending && ! sessionUndo.empty())
        sessionUndo.back().second = song;
    sessionAfterPending = false;
}

void AudioEngine::recordSessionEntry()
{
    completeSessionEntry();
    sessionUndo.emplace_back (song, song);
    sessionRedo.clear();
    if ((std::int64_t) sessionUndo.size() > undoLimit)
        sessionUndo.pop_front();
    sessionAfterPending = true;
}

void AudioEngine::sessionStep (bool redoStep)
{
    completeSessionEntry();
    auto& source = redoStep ? sessionRedo : sessionUndo;
    auto& destination = redoStep ? sessionUndo : sessionRedo;
    if (source.empty())
        return;

    auto entry = std::move (source.back());
    source.pop_back();
    const Song& from = redoStep ? entry.first : entry.second;
    const Song& to = redoStep ? entry.second : entry.first;

    std::vector<live::Key> leftAlone;
    Song reverted = live::selectiveRevert (song, to, from, &leftAlone);

    juce::StringArray names;
    const auto translate = [] (const char* text) { return tr (text).toStdString(); };
    for (const auto& key : leftAlone)
        names.add (juce::String (live::entityName (key, song, translate)));

    destination.push_back (std::move (entry));
    song = std::move (reverted);
    songModified = true;
    snapshotGestureTime = 0.0;
    applyCrossfades();
    publishSong();

    if (! names.isEmpty() && onUndoLeftAlone)
        onUndoLeftAlone (names);
}

void AudioEngine::applySessionSong (Song&& incoming)
{
    completeSessionEntry();
    snapshotGestureTime = 0.0;
    song = std::move (incoming);
    applyCrossfades();
    publishSong();
}

ChangeLabel AudioEngine::sessionHistoryLabel (int step) const
{
    const int d = (int) sessionUndo.size();
    const int r = (int) sessionRedo.size();
    if (step <= 0 || step > d + r)
        return { "Start", {} };
    const auto& entry = step <= d ? sessionUndo[(size_t) (step - 1)] : sessionRedo[(size_t) (d + r - step)];
    const Song& after = (step == d && sessionAfterPending) ? song : entry.second;
    return describeSongChange (entry.first, after);
}
} // namespace kelv
