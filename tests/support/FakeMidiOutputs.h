#pragma once

// MIDI outputs without hardware for the sync service: every message sent is recorded with the
// due time it carried, per output name.

#include "instruments/MidiSyncIo.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kelv::test
{
struct SentMessage
{
    std::vector<std::uint8_t> bytes;
    double dueMs = 0.0;
};

/** What the fake outputs received; shared by the test and the outputs (any thread). */
class MidiSendLog
{
public:
    void add (const juce::String& port, const juce::MidiMessage& m)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        sent[port].push_back ({ std::vector<std::uint8_t> (m.getRawData(), m.getRawData() + m.getRawDataSize()), m.getTimeStamp() });
    }

    std::vector<SentMessage> of (const juce::String& port) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = sent.find (port);
        return it != sent.end() ? it->second : std::vector<SentMessage> {};
    }

    /** Waits up to timeoutMs until the port has received at least count messages. */
    std::vector<SentMessage> waitFor (const juce::String& port, size_t count, int timeoutMs = 3000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (of (port).size() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return of (port);
    }

private:
    mutable std::mutex mutex;
    std::map<juce::String, std::vector<SentMessage>> sent;
};

class FakeMidiOutputs : public MidiSyncIo::Devices
{
public:
    FakeMidiOutputs (std::shared_ptr<MidiSendLog> sendLog, juce::StringArray outputs)
        : log (std::move (sendLog)), names (std::move (outputs))
    {
    }

    juce::StringArray outputNames() override { return names; }

    std::unique_ptr<MidiSyncIo::Output> open (const juce::String& name) override
    {
        struct Out : MidiSyncIo::Output
        {
            std::shared_ptr<MidiSendLog> log;
            juce::String name;
            void send (const juce::MidiMessage& m) override { log->add (name, m); }
        };
        if (! names.contains (name))
            return nullptr;
        auto out = std::make_unique<Out>();
        out->log = log;
        out->name = name;
        return out;
    }

private:
    std::shared_ptr<MidiSendLog> log;
    juce::StringArray names;
};

/** MIDI settings with one output entry. */
inline MidiSettings syncSettings (const std::string& output, bool sendSync, bool sendNotesOff, int offsetMs = 0,
                                  const std::string& kind = "clock")
{
    MidiSettings s;
    prefs::MidiOutputPrefs o;
    o.name = output;
    o.sendSync = sendSync;
    o.syncKind = kind;
    o.offsetMs = offsetMs;
    o.sendNotesOff = sendNotesOff;
    s.outputs.push_back (o);
    return s;
}
} // namespace kelv::test
