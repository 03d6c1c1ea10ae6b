// MIDI input: handleIncomingMidiMessage runs on the MIDI input thread and takes only the MIDI spin
// lock; everything else here runs on the message thread.
#include "engine/AudioEngine.h"

#include "app/platform/Folders.h"
#include "engine/ChannelDeckProcessor.h"
#include "ui/notetools/Scales.h"
#include "instruments/MidiSyncIo.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void AudioEngine::changeHold (int key, bool on) noexcept
{
    if (key < 0 || key > 127)
        return;
    auto& counter = holdCounters[(size_t) key];
    auto current = counter.load();
    std::uint8_t next = 0;
    do
        next = on ? (std::uint8_t) std::min (current + 1, 255) : (std::uint8_t) std::max (current - 1, 0);
    while (! counter.compare_exchange_weak (current, next));
    const auto bit = 1ull << (key & 63);
    if (next != 0)
        heldMask[(size_t) (key >> 6)].fetch_or (bit);
    else
        heldMask[(size_t) (key >> 6)].fetch_and (~bit);
}

bool AudioEngine::isKeyHeld (int key) const noexcept
{
    return key >= 0 && key < 128 && (heldMask[(size_t) (key >> 6)].load() & (1ull << (key & 63))) != 0;
}

void AudioEngine::queueLiveEvent (std::uint8_t kind, int channel, int key, float value) noexcept
{
    if (rackProcessor == nullptr)
        return;
    RenderEvent e;
    e.offset = 0;
    e.kind = kind;
    e.channel = channel;
    e.key = key;
    e.velocity = value;
    rackProcessor->midiEvents().push (e);
}

RecordingClock AudioEngine::recordingClock() const noexcept
{
    RecordingClock clock;
    clock.tick = blockClock.tick.load();
    clock.time = blockClock.timeMs.load();
    clock.ticksPerMs = blockClock.ticksPerMs.load();
    clock.valid = blockClock.running.load();
    return clock;
}

double AudioEngine::tickAt (double timeMs) const noexcept
{
    if (blockClock.running.load())
        return recordingClock().tickFor (timeMs, compensatePlayedNotes.load() ? outputDelayMs.load() : 0.0);
    const double position = transport.position.load();
    return transport.playing.load() ? position : position - transport.countIn.load();
}

double AudioEngine::liveRecordTick (double nowMs) const noexcept
{
    const double elapsedMs = std::clamp (nowMs - blockClock.timeMs.load(), 0.0, 100.0);
    return transport.position.load() + elapsedMs * 0.001 * transport.sampleRate.load() * transport.ticksPerSample();
}

void AudioEngine::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    handleMidiFrom (source != nullptr ? source->getName() : juce::String(), message);
}

void AudioEngine::handleMidiFrom (const juce::String& deviceName, const juce::MidiMessage& message)
{
    const int channel = message.getChannel();
    const auto name = deviceName.toStdString();
    prefs::MidiInputPrefs device;
    int curve = 0, markerChannel = 0;
    {
        const juce::SpinLock::ScopedLockType sl (midiLock);
        device = prefs::findMidiInputPrefs (midiSettingsInput, name);
        curve = midiSettingsInput.velocityCurve;
        markerChannel = midiSettingsInput.songMarkerJump;
        int routed = -1;
        for (const auto& r : midiRouting)
            if (r.name == name && (r.channel == 0 || r.channel == channel))
            {
                routed = r.index;
                if (r.channel != 0)
                    break;
            }
        if (routed >= 0)
            device.target = routed;
    }
    if (! device.enabled)
        return;

    // System messages from the clock input drive the transport through MIDI sync; the rest only
    // count as activity.
    const auto* raw = message.getRawData();
    if (message.getRawDataSize() > 0 && raw[0] >= 0xf2)
    {
        if (deviceName.isNotEmpty() && midiSync->handleInput (deviceName, message))
            return;
        ++midiActivityCount;
        return;
    }
    ++midiActivityCount;

    const bool isNote = message.isNoteOnOrOff();
    if (markerChannel > 0 && channel == markerChannel && isNote)
    {
        if (message.isNoteOn())
            markerJumpRequest.store (message.getNoteNumber());
        return;
    }

    // Notes on the performance channel drive the launcher's grid and play nothing themselves.
    if (const int performance = performanceChannelMirror.load(); performance != 0 && performance == channel && isNote && performanceOn.load())
    {
        LaunchCommand command;
        if (performanceGrid.handleNote ((std::uint32_t) message.getNoteNumber(), message.isNoteOn(), command))
            launches->controller.push (command);
        return;
    }

    if (device.channel != 0 && device.channel != channel)
        return;

    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    const bool recordingNow = transport.recording.load() && transport.playing.load();
    const double bendTick = recordingNow ? liveRecordTick (nowMs) : 0.0;

    auto selected = [&] (auto&& each)
    {
        if (device.target >= 0)
        {
            each (device.target);
            return;
        }
        const int focus = focusedAudio.load();
        if (focus >= 0)
            each (focus);
        const int extra = selectedAudioCount.load();
        for (int i = 0; i < extra && i < 16; ++i)
            if (const int c = selectedAudio[(size_t) i].load(); c >= 0)
                each (c);
    };

    auto sendController = [&] (int number, float value)
    {
        selected ([&] (int ch)
                  {
                      if (ch < 0)
                          return;
                      queueLiveEvent (liveControllerKind, ch, number, value);
                      if (number == 128 && recordingNow)
                          pitchBends.push ({ bendTick, ch, std::clamp (channel - 1, 0, 15), (value + 1.0f) * 0.5f, 1 });
                  });
    };

    if (message.isController())
    {
        const int number = message.getControllerNumber();
        controllers.push ({ number, channel - 1, message.getControllerValue() });
        const bool linked = (linkedControllers[(size_t) (number >> 6)].load() & (1ull << (number & 63))) != 0;
        if (number <= 119 && ! linked)
            sendController (number, (float) message.getControllerValue() / 127.0f);
        return;
    }
    if (message.isPitchWheel())
    {
        sendController (128, std::clamp ((float) (message.getPitchWheelValue() - 8192) / 8192.0f, -1.0f, 1.0f));
        return;
    }
    if (message.isChannelPressure())
    {
        sendController (129, (float) message.getChannelPressureValue() / 127.0f);
        return;
    }
    if (message.isProgramChange())
    {
        sendController (130, (float) message.getProgramChangeNumber() / 127.0f);
        return;
    }
    if (! isNote)
        return;

    const int key = message.getNoteNumber();
    const bool on = message.isNoteOn();
    changeHold (key, on);
    if (on && waitingForFirstNote.exchange (false))
        transport.playing.store (true);

    // The note-off later finds the played key in the sounding-note entry, whatever the scale is then.
    int played = key;
    if (const int scale = keyboardScale.load(); on && scale > 0)
        played = snapToScale (key, keyboardRoot.load(), scale);

    SoundingNotes destinations, releaseFirst;
    auto& sounding = soundingNotes[(size_t) std::clamp (key, 0, 127)];
    if (on)
    {
        selected ([&] (int ch)
                  {
                      if (destinations.count < 17)
                          destinations.pairs[(size_t) destinations.count++] = { ch, played };
                  });
        releaseFirst = sounding;
        sounding = destinations;
    }
    else
    {
        destinations = sounding;
        sounding.count = 0;
    }

    // Input devices stamp messages in seconds of the high-resolution clock; a stamp far from now
    // (a message made up by a tool, a clock that jumped) counts as now.
    const double stampMs = message.getTimeStamp() * 1000.0;
    const double eventMs = std::abs (stampMs - nowMs) <= 1000.0 ? stampMs : nowMs;
    const bool recording = transport.recording.load() && (transport.playing.load() || transport.countIn.load() > 0.0);
    const double recordTick = tickAt (eventMs);
    const auto trailTick = transport.playing.load() ? (std::int64_t) recordTick : -1;
    for (int i = 0; i < releaseFirst.count; ++i)
    {
        const auto [ch, k] = releaseFirst.pairs[(size_t) i];
        queueLiveEvent (RenderEvent::noteOff, ch, k, 0.0f);
        feedMidiCapture (ch, k, 0.0f, false, trailTick, recording);
        if (recording)
            recordedNotes.push ({ recordTick, ch, k, 0.0f, 0 });
    }
    const float velocity = on ? prefs::velocityCurve (message.getFloatVelocity(), curve) : 0.0f;
    for (int i = 0; i < destinations.count; ++i)
    {
        const auto [ch, k] = destinations.pairs[(size_t) i];
        queueLiveEvent (on ? RenderEvent::noteOn : RenderEvent::noteOff, ch, k, velocity);
        feedMidiCapture (ch, k, velocity, on, trailTick, recording);
        if (recording)
            recordedNotes.push ({ recordTick, ch, k, velocity, (std::uint8_t) (on ? 1 : 0) });
    }
}

//==============================================================================
void AudioEngine::applyMidiSettings (const MidiSettings& settings, bool save)
{
    midiSettingsMessage = settings;
    {
        const juce::SpinLock::ScopedLockType sl (midiLock);
        midiSettingsInput = settings;
    }
    performanceChannelMirror.store (settings.performanceChannel);
    if (! settings.pickup)
        pickupStates.clear();
    if (realtime)
    {
        openMidiInputs();
        midiSync->configure (settings, true, false);
    }
    if (save)
    {
        juce::String text (prefs::formatMidiSettings (settings));
        dataFolder().createDirectory();
        dataFolder().getChildFile ("midi-settings.txt").replaceWithText (text.replace ("\n", "\r\n"), false, false, "\r\n");
    }
    sendChangeMessage();
}

void AudioEngine::openMidiInputs()
{
    if (! realtime)
        return;
    std::vector<std::pair<std::string, std::string>> available;
    std::vector<std::string> enabled;
    for (const auto& d : juce::MidiInput::getAvailableDevices())
    {
        available.emplace_back (d.identifier.toStdString(), d.name.toStdString());
        if (deviceManager.isMidiInputDeviceEnabled (d.identifier))
            enabled.push_back (d.identifier.toStdString());
    }
    const auto plan = prefs::resolveMidiInputs (midiSettingsMessage, available, knownMidiInputs, enabled);
    for (const auto& id : plan.disable)
        deviceManager.setMidiInputDeviceEnabled (id, false);
    for (const auto& id : plan.reopen)
        deviceManager.setMidiInputDeviceEnabled (id, false);
    for (const auto& id : plan.reopen)
        deviceManager.setMidiInputDeviceEnabled (id, true);
    for (const auto& id : plan.enable)
        deviceManager.setMidiInputDeviceEnabled (id, true);
    knownMidiInputs.clear();
    for (const auto& [id, name] : available)
        knownMidiInputs.push_back (id);
}

void AudioEngine::reopenMidiInputs()
{
    if (! realtime)
        return;
    for (const auto& d : juce::MidiInput::getAvailableDevices())
        if (deviceManager.isMidiInputDeviceEnabled (d.identifier))
            deviceManager.setMidiInputDeviceEnabled (d.identifier, false);
    openMidiInputs();
}

juce::StringArray AudioEngine::availableMidiInputs() const
{
    juce::StringArray names;
    for (const auto& d : juce::MidiInput::getAvailableDevices())
        if (deviceManager.isMidiInputDeviceEnabled (d.identifier))
            names.add (d.name);
    return names;
}

void AudioEngine::updateInputRouting()
{
    updateOutputChannels();
    auto* device = deviceManager.getCurrentAudioDevice();
    if (songNeedsAudioInput() && (device == nullptr || device->getActiveInputChannels().isZero()))
    {
        const auto n = enableAudioInputs ({});
        if (n.code != 0)
            notice (n.code, n.insert, n.text);
    }
}
} // namespace kelv
