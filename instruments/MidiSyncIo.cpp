// The message-thread, MIDI-input and sender-thread side of the MIDI sync service.
#include "instruments/MidiSyncIo.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kelv
{
namespace
{
const char* const modeKeys[] = { "clock", "mtc24", "mtc25", "mtc30drop", "mtc30", "mtc2997drop", "mtc2997" };
const char* const modeLabels[] = { "MIDI clock", "MTC 24 fps", "MTC 25 fps", "MTC 30 fps (drop)", "MTC 30 fps (non-drop)",
                                   "MTC 29.97 fps (drop)", "MTC 29.97 fps (non-drop)" };

class JuceOutput : public MidiSyncIo::Output
{
public:
    explicit JuceOutput (std::unique_ptr<juce::MidiOutput> d) : device (std::move (d)) {}
    void send (const juce::MidiMessage& message) override { device->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> device;
};

class JuceDevices : public MidiSyncIo::Devices
{
public:
    juce::StringArray outputNames() override
    {
        juce::StringArray names;
        for (const auto& d : juce::MidiOutput::getAvailableDevices())
            names.add (d.name);
        return names;
    }

    std::unique_ptr<MidiSyncIo::Output> open (const juce::String& name) override
    {
        for (const auto& d : juce::MidiOutput::getAvailableDevices())
            if (d.name == name)
            {
                if (auto out = juce::MidiOutput::openDevice (d.identifier))
                    return std::make_unique<JuceOutput> (std::move (out));
                return nullptr;
            }
        return nullptr;
    }
};
} // namespace

std::unique_ptr<MidiSyncIo::Devices> MidiSyncIo::systemDevices() { return std::make_unique<JuceDevices>(); }

int MidiSyncIo::syncModeFromKey (const std::string& key)
{
    for (int m = 0; m < 7; ++m)
        if (key == modeKeys[m])
            return m;
    return 0;
}

std::string MidiSyncIo::syncModeKey (int mode) { return modeKeys[mode >= 1 && mode <= 6 ? mode : 0]; }

juce::String MidiSyncIo::syncModeLabel (int mode) { return modeLabels[mode >= 1 && mode <= 6 ? mode : 0]; }

MidiSyncIo::MidiSyncIo() : juce::Thread ("KELV MIDI sync"), devices (systemDevices())
{
    for (auto& p : ports)
        p.waiting.reserve (queueSize);
}

MidiSyncIo::~MidiSyncIo()
{
    stopThread (2000);
    const juce::ScopedLock sl (outputLock);
    for (auto& p : ports)
        p.device.reset();
}

void MidiSyncIo::useDevices (std::unique_ptr<Devices> newDevices)
{
    devices = newDevices != nullptr ? std::move (newDevices) : systemDevices();
    // Outputs of the old source are closed; the next configure opens them again.
    for (auto& p : ports)
    {
        p.active.store (false);
        std::unique_ptr<Output> old;
        {
            const juce::ScopedLock sl (outputLock);
            old.swap (p.device);
        }
        p.name.clear();
    }
}

void MidiSyncIo::configure (const MidiSettings& settings, bool openDevices, bool dry)
{
    dryRun.store (dry);
    const auto inName = juce::String::fromUTF8 (settings.clockInDevice.c_str());
    {
        const juce::SpinLock::ScopedLockType sl (clockInLock);
        clockInName = inName;
    }
    clockInOffsetMs.store (std::clamp (settings.clockInOffsetMs, -1000, 1000));
    const bool following = inName.isNotEmpty();
    if (clockInEnabled.exchange (following) != following)
        resetFollower.store (true);

    std::vector<const prefs::MidiOutputPrefs*> entries;
    for (const auto& o : settings.outputs)
        if ((o.sendSync || o.sendNotesOff) && entries.size() < (size_t) numPorts)
            entries.push_back (&o);
    const auto available = openDevices ? devices->outputNames() : juce::StringArray();

    bool someSync = false, someNotesOff = false;
    for (size_t i = 0; i < ports.size(); ++i)
    {
        auto& port = ports[i];
        bool renewed = false;
        int mode = 0;
        if (i < entries.size())
        {
            const auto& e = *entries[i];
            const auto name = juce::String::fromUTF8 (e.name.c_str());
            if (! (name == port.name && (port.device != nullptr || ! openDevices)))
            {
                port.active.store (false);
                std::unique_ptr<Output> opened;
                if (openDevices && available.contains (name))
                    opened = devices->open (name);
                {
                    const juce::ScopedLock sl (outputLock);
                    opened.swap (port.device);
                }
                port.name = name;
                renewed = true;
            }
            port.syncEnabled = e.sendSync;
            port.notesOffEnabled.store (e.sendNotesOff);
            mode = syncModeFromKey (e.syncKind);
            port.offsetMs.store (std::clamp (e.offsetMs, -1000, 1000));
        }
        else
        {
            port.active.store (false);
            std::unique_ptr<Output> old;
            {
                const juce::ScopedLock sl (outputLock);
                old.swap (port.device);
            }
            renewed = port.name.isNotEmpty() || old != nullptr;
            port.name.clear();
            port.syncEnabled = false;
            port.notesOffEnabled.store (false);
            port.offsetMs.store (0);
        }
        if (port.mode.exchange (mode) != mode)
            renewed = true;
        if (renewed)
            port.generation.fetch_add (1);
        const bool hasDevice = port.device != nullptr;
        port.active.store (port.syncEnabled && (hasDevice || ! openDevices));
        someSync = someSync || port.active.load();
        someNotesOff = someNotesOff || (port.notesOffEnabled.load() && (hasDevice || dry));
    }
    anySync.store (someSync);
    anyNotesOff.store (someNotesOff);

    if ((openDevices || dry) && (someSync || someNotesOff) && ! isThreadRunning())
        startThread (juce::Thread::Priority::highest);
    notify();
}

void MidiSyncIo::releaseNotes()
{
    const juce::ScopedLock sl (outputLock);
    for (auto& port : ports)
    {
        if (! port.notesOffEnabled.load() || port.device == nullptr)
            continue;
        for (int channel = 1; channel <= 16; ++channel)
        {
            port.device->send (juce::MidiMessage::controllerEvent (channel, 64, 0));
            port.device->send (juce::MidiMessage::allNotesOff (channel));
        }
    }
}

bool MidiSyncIo::handleInput (const juce::String& deviceName, const juce::MidiMessage& message)
{
    if (! clockInEnabled.load())
        return false;
    {
        const juce::SpinLock::ScopedLockType sl (clockInLock);
        if (deviceName != clockInName)
            return false;
    }
    if (resetFollower.exchange (false))
        follower.reset();
    return follower.receive (message);
}

//==============================================================================
// Sender thread

void MidiSyncIo::sendBursts()
{
    const int requests = notesOffRequests.load();
    if (requests == notesOffHandled)
        return;
    notesOffHandled = requests;
    const juce::ScopedLock sl (outputLock);
    for (auto& port : ports)
    {
        if (! port.notesOffEnabled.load())
            continue;
        if (port.device != nullptr)
        {
            for (int channel = 1; channel <= 16; ++channel)
                port.device->send (juce::MidiMessage::allNotesOff (channel));
            ++burstCount;
        }
        else if (dryRun.load())
        {
            ++burstCount;
        }
    }
}

void MidiSyncIo::sendDue (double& next)
{
    double now = juce::Time::getMillisecondCounterHiRes();
    const juce::ScopedLock sl (outputLock);
    for (auto& port : ports)
    {
        while (port.waitingHead < port.waiting.size())
        {
            const auto& m = port.waiting[port.waitingHead];
            if (m.due > now + 0.05)
            {
                next = std::min (next, m.due);
                break;
            }
            if (port.device != nullptr || dryRun.load())
            {
                if (port.device != nullptr)
                {
                    juce::MidiMessage message (m.bytes, (int) m.size, m.due);
                    port.device->send (message);
                }
                now = juce::Time::getMillisecondCounterHiRes();
                const double late = std::max (now - m.due, 0.0);
                addTo (lateSum, late);
                raiseTo (lateMax, late);
                ++lateCount;
                if (latenessSamples.size() < latenessSamples.capacity())
                    latenessSamples.push_back (late);
                ++sent;
            }
            ++port.waitingHead;
        }
        if (port.waitingHead >= port.waiting.size())
        {
            port.waiting.clear();
            port.waitingHead = 0;
        }
    }
}

void MidiSyncIo::run()
{
    using namespace std::chrono;
    while (! threadShouldExit())
    {
        sendBursts();

        bool anyWaiting = false;
        for (auto& port : ports)
        {
            QueuedMessage m;
            while (port.queue.pop (m))
                port.waiting.push_back (m);
            anyWaiting = anyWaiting || port.waitingHead < port.waiting.size();
        }
        if (! anyWaiting)
        {
            // The audio thread never wakes this thread (that would take a lock there), so
            // notes-off requests are looked for every 2 ms.
            if (anySync.load())
                std::this_thread::sleep_for (microseconds (500));
            else
                wait (anyNotesOff.load() ? 2 : 20);
            continue;
        }

        double next = juce::Time::getMillisecondCounterHiRes() + 1000.0;
        sendDue (next);
        const double waitMs = next - juce::Time::getMillisecondCounterHiRes();
        if (waitMs > 0.3)
        {
            const auto us = (long long) (std::min (waitMs - 0.25, 1.0) * 1000.0);
            if (us > 0)
                std::this_thread::sleep_for (microseconds (us));
        }
        else if (waitMs > 0.02)
        {
            std::this_thread::sleep_for (microseconds (50));
        }
    }
}

MidiSyncIo::Statistics MidiSyncIo::readStatistics()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now - lastReadingMs < 1000.0)
        return lastReading;
    lastReadingMs = now;
    Statistics s;
    s.sent = sent.load();
    s.dropped = dropped.load();
    const auto lc = lateCount.exchange (0);
    const double ls = lateSum.exchange (0.0);
    s.lateMeanMs = lc > 0 ? ls / (double) lc : 0.0;
    s.lateMaxMs = lateMax.exchange (0.0);
    const auto bc = blockCount.exchange (0);
    const double bs = blockMicrosSum.exchange (0.0);
    s.blockMeanMicros = bc > 0 ? bs / (double) bc : 0.0;
    s.blockMaxMicros = blockMicrosMax.exchange (0.0);
    lastReading = s;
    return s;
}
} // namespace kelv
