// The edit entry and the undo history: every change of the song passes through here.
#include "engine/AudioEngine.h"
#include "model/AutoCrossfades.h"
#include "ui/prefs/MidiPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace kelv
{

namespace
{
std::optional<double> juceGesture()
{
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return std::nullopt;
    return (double) juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime().toMilliseconds();
}
} // namespace

void AudioEngine::setGestureSource (GestureSource source) { gestureSource = std::move (source); }

bool AudioEngine::mouseButtonHeld() const
{
    return (gestureSource ? gestureSource() : juceGesture()).has_value();
}

void AudioEngine::pushUndoSnapshot()
{
    if (const auto gesture = gestureSource ? gestureSource() : juceGesture())
    {
        const double downTime = *gesture;
        const bool sameGesture = downTime == snapshotGestureTime;
        snapshotGestureTime = downTime;
        if (sameGesture)
        {
            if (sessionHistoryMode)
                sessionAfterPending = true;
            return;
        }
    }
    else
    {
        snapshotGestureTime = 0.0;
    }
    undoSnapshots.push_back (song);
    redoSnapshots.clear();
    while ((std::int64_t) undoSnapshots.size() > undoLimit)
        undoSnapshots.pop_front();
    if (sessionHistoryMode)
        recordSessionEntry();
}

void AudioEngine::applyCrossfades()
{
    updateAutoCrossfades (song.playlist, song.autoCrossfades);
    for (size_t i = 0; i < song.arrangements.size(); ++i)
        if ((int) i != song.currentArrangement)
            updateAutoCrossfades (song.arrangements[i].clips, song.autoCrossfades);
}

void AudioEngine::edit (const std::function<void (Song&)>& change, bool undoable)
{
    if (undoable)
    {
        pushUndoSnapshot();
        songModified = true;
    }
    const auto oldLengths = song.patternLengths();
    change (song);
    followPatternLengths (oldLengths, song);
    applyCrossfades();
    publishSong();
}

void AudioEngine::editMerged (const std::function<void (Song&)>& change, bool undoable)
{
    if (liveMix == nullptr || ! liveMix->canApplyLive (song))
    {
        edit (change, undoable);
        return;
    }
    if (undoable)
    {
        pushUndoSnapshot();
        songModified = true;
    }
    change (song);
    if (liveMix->canApplyLive (song))
    {
        liveMix->applyLive (song);
        ++songRevision;
        publishPending = true;
        ++liveEditCount;
        liveEditBroadcaster.sendChangeMessage();
    }
    else
    {
        publishSong();
    }
}

void AudioEngine::flushPendingPublish()
{
    if (publishPending)
    {
        publishPending = false;
        publishSong();
    }
}

void AudioEngine::setSong (Song&& newSong)
{
    undoSnapshots.clear();
    redoSnapshots.clear();
    sessionUndo.clear();
    sessionRedo.clear();
    sessionAfterPending = false;
    song = std::move (newSong);
    applyCrossfades();
    focusedChannel = 0;
    selectedChannels = { 0 };
    songModified = false;
    for (auto index : std::vector<std::uint32_t> (armedInserts))
        armInsert ((int) index, false);
    resolveImportedInputs();
    songReplaced = true;
    publishSong();
}

void AudioEngine::resolveImportedInputs()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const bool hasInputs = device != nullptr && ! device->getActiveInputChannels().isZero();
    bool wanted = false;
    for (const auto& ins : song.mixer)
        wanted = wanted || ins.inputChannel >= 0 || ins.drInput >= 0;
    if (! hasInputs)
    {
        if (wanted && realtime)
            enableAudioInputs ({});
        device = deviceManager.getCurrentAudioDevice();
        if (device == nullptr || device->getActiveInputChannels().isZero())
            return; // the imported input numbers stay pending
    }
    // Imported mixer input numbers count stereo pairs first, then single channels.
    const int n = device->getInputChannelNames().size();
    const int x = n > 0 ? n : 2;
    const int y = x / 2;
    for (auto& ins : song.mixer)
    {
        const int f = ins.drInput;
        if (f >= 0 && ins.inputChannel < 0)
        {
            if (f < y)
            {
                ins.inputChannel = 2 * f;
                ins.inputStereo = true;
            }
            else
            {
                ins.inputChannel = f - y < x ? f - y : 0;
                ins.inputStereo = false;
            }
        }
        ins.drInput = -1;
    }
}

void AudioEngine::setUndoLimit (int levels)
{
    undoLimit = prefs::clampUndoLevels (levels);
    while ((std::int64_t) undoSnapshots.size() > undoLimit)
        undoSnapshots.pop_front();
}

void AudioEngine::undo()
{
    if (sessionHistoryMode)
    {
        sessionStep (false);
        return;
    }
    if (undoSnapshots.empty())
        return;
    redoSnapshots.push_back (std::move (song));
    song = std::move (undoSnapshots.back());
    undoSnapshots.pop_back();
    songModified = true;
    snapshotGestureTime = 0.0;
    publishSong();
}

void AudioEngine::redo()
{
    if (sessionHistoryMode)
    {
        sessionStep (true);
        return;
    }
    if (redoSnapshots.empty())
        return;
    undoSnapshots.push_back (std::move (song));
    song = std::move (redoSnapshots.back());
    redoSnapshots.pop_back();
    songModified = true;
    snapshotGestureTime = 0.0;
    publishSong();
}

void AudioEngine::goToHistoryStep (int step)
{
    if (sessionHistoryMode)
    {
        step = std::clamp (step, 0, (int) (sessionUndo.size() + sessionRedo.size()));
        while ((int) sessionUndo.size() > step && ! sessionUndo.empty())
            sessionStep (false);
        while ((int) sessionUndo.size() < step && ! sessionRedo.empty())
            sessionStep (true);
        return;
    }
    const int d = (int) undoSnapshots.size();
    const int r = (int) redoSnapshots.size();
    step = std::clamp (step, 0, d + r);
    if (step == d)
        return;
    while ((int) undoSnapshots.size() > step)
    {
        redoSnapshots.push_back (std::move (song));
        song = std::move (undoSnapshots.back());
        undoSnapshots.pop_back();
    }
    while ((int) undoSnapshots.size() < step && ! redoSnapshots.empty())
    {
        undoSnapshots.push_back (std::move (song));
        song = std::move (redoSnapshots.back());
        redoSnapshots.pop_back();
    }
    songModified = true;
    snapshotGestureTime = 0.0;
    publishSong();
}

ChangeLabel AudioEngine::historyLabel (int step) const
{
    if (sessionHistoryMode)
        return sessionHistoryLabel (step);
    const int d = (int) undoSnapshots.size();
    const int r = (int) redoSnapshots.size();
    if (step <= 0 || step >= d + r + 1)
        return { "Start", {} };
    auto songAt = [&] (int k) -> const Song&
    {
        if (k < d)
            return undoSnapshots[(size_t) k];
        if (k == d)
            return song;
        return redoSnapshots[(size_t) (r - (k - d))];
    };
    return describeSongChange (songAt (step - 1), songAt (step));
}
} // namespace kelv
