// Keys played from the interface, the note trail and step-edit notes (message thread; the note
// trail is also fed from the MIDI input thread under the capture lock).
#include "engine/AudioEngine.h"

#include "engine/ChannelDeckProcessor.h"
#include "ui/notetools/Scales.h"

namespace kelv
{
int AudioEngine::snapKeyToScale (int key) const noexcept
{
    return snapToScale (key, keyboardRoot.load(), keyboardScale.load());
}

void AudioEngine::setKeyboardScale (int scale, int root)
{
    keyboardRoot.store (root);
    keyboardScale.store (scale);
}

void AudioEngine::noteFromUi (int channel, int key, float velocity, bool down, bool counted)
{
    if (counted && key <= 127)
        changeHold (key, down);

    int played = key;
    if (counted && down)
    {
        played = keyboardScale.load() > 0 ? snapKeyToScale (key) : key;
        keyMap.push_back ({ channel, key, played });
        if (waitingForFirstNote.exchange (false))
            transport.playing.store (true);
    }
    else if (counted)
    {
        played = keyboardScale.load() > 0 ? snapKeyToScale (key) : key;
        const auto it = std::find_if (keyMap.begin(), keyMap.end(), [&] (const KeyMapEntry& e) { return e.channel == channel && e.pressed == key; });
        if (it != keyMap.end())
        {
            played = it->played;
            keyMap.erase (it);
        }
    }

    if (rackProcessor != nullptr)
    {
        RenderEvent e;
        e.kind = down ? RenderEvent::noteOn : RenderEvent::noteOff;
        e.channel = channel;
        e.key = played;
        e.velocity = velocity;
        rackProcessor->liveEvents().push (e);
    }
    if (! counted)
        return;

    const double now = juce::Time::getMillisecondCounterHiRes();
    const bool recording = transport.recording.load() && (transport.playing.load() || transport.countIn.load() > 0.0);
    const auto tick = transport.playing.load() ? (std::int64_t) tickAt (now) : -1;
    feedMidiCapture (channel, played, velocity, down, tick, recording);
    if (recording)
        uiRecordedNotes.push_back ({ tickAt (now), channel, played, velocity, (std::uint8_t) (down ? 1 : 0) });
}

std::vector<int> AudioEngine::heldKeys() const
{
    std::vector<int> keys;
    for (int w = 0; w < 2; ++w)
    {
        const auto bits = heldMask[(size_t) w].load();
        for (int i = 0; i < 64; ++i)
            if ((bits & (1ull << i)) != 0)
                keys.push_back (w * 64 + i);
    }
    return keys;
}

void AudioEngine::releaseAllKeys()
{
    if (rackProcessor != nullptr)
    {
        RenderEvent e;
        e.kind = RenderEvent::releaseAll;
        e.channel = -1;
        rackProcessor->liveEvents().push (e);
    }
    for (auto& c : holdCounters)
        c.exchange (0);
    heldMask[0].exchange (0);
    heldMask[1].exchange (0);
}

void AudioEngine::panic()
{
    releaseAllKeys();
    if (rackProcessor != nullptr)
    {
        RenderEvent e;
        e.kind = RenderEvent::releaseAll;
        e.channel = -2;
        rackProcessor->liveEvents().push (e);
    }
}

std::vector<AudioEngine::RecordedNote> AudioEngine::takeUiRecordedNotes() { return std::exchange (uiRecordedNotes, {}); }

void AudioEngine::feedMidiCapture (int channel, int key, float velocity, bool down, std::int64_t tick, bool recording)
{
    if (channel < 0)
        return;
    const double now = juce::Time::getMillisecondCounterHiRes();
    const juce::SpinLock::ScopedLockType sl (captureLock);
    if (down)
        noteTrail.recordNoteOn (now, channel, key, velocity, (double) tick, recording);
    else
        noteTrail.recordNoteOff (now, channel, key);
    if (stepEditOn.load() && stepEditNotes.size() < 512)
        stepEditNotes.push_back ({ channel, key, velocity, down });
}

void AudioEngine::setStepEdit (bool on)
{
    stepEditOn.store (on);
    const juce::SpinLock::ScopedLockType sl (captureLock);
    stepEditNotes.clear();
}

std::vector<AudioEngine::StepEditNote> AudioEngine::takeStepEditNotes()
{
    const juce::SpinLock::ScopedLockType sl (captureLock);
    return std::exchange (stepEditNotes, {});
}

std::vector<CapturedNote> AudioEngine::noteTrailNotes() const
{
    const juce::SpinLock::ScopedLockType sl (captureLock);
    return noteTrail.notes();
}

bool AudioEngine::noteTrailEmpty() const
{
    const juce::SpinLock::ScopedLockType sl (captureLock);
    return noteTrail.count == 0;
}

void AudioEngine::clearNoteTrail()
{
    const juce::SpinLock::ScopedLockType sl (captureLock);
    noteTrail.reset();
}

CaptureResult AudioEngine::captureMidi()
{
    CaptureRequest request;
    request.since = captureMark;
    request.now = juce::Time::getMillisecondCounterHiRes();
    // A phrase ends where the player paused for two bars at the song tempo.
    request.maxGap = (song.beatsPerBar >= 2 ? song.beatsPerBar : 1) * 2 * 60000.0 / std::max (song.bpm, 1.0);
    request.positionTick = std::llround (currentTick());
    request.replace = recordOptions.replaceNotes;
    request.quantise = { recordOptions.quantizeTicks, recordOptions.quantizeStarts, recordOptions.noteEndMode,
                         recordOptions.recordToStepSequencer };
    request.addClips = recordOptions.placePatternClip;

    const auto notes = noteTrailNotes();
    if (selectPhrase (song, notes, request).empty())
        return { 0, -1.0, false };
    CaptureResult result;
    edit ([&] (Song& s) { result = addCapturedNotes (s, notes, request); }, true);
    captureMark = std::max (captureMark, result.latestOnTime);
    return result;
}
} // namespace kelv
