// Audio-thread cost of MIDI sync per 256-sample block at 48 kHz (5.33 ms of audio): the block
// clock plus the sync of eight ports, in MIDI clock and in time code. A dry run drains the queues.
#include "instruments/MidiSyncIo.h"

#include <benchmark/benchmark.h>

namespace
{
void runSync (benchmark::State& state, const char* kind)
{
    kelv::MidiSettings settings;
    for (int i = 0; i < kelv::MidiSyncIo::numPorts; ++i)
    {
        kelv::prefs::MidiOutputPrefs o;
        o.name = "Port " + std::to_string (i);
        o.sendSync = true;
        o.syncKind = kind;
        settings.outputs.push_back (o);
    }
    kelv::MidiSyncIo sync;
    sync.configure (settings, false, true);
    sync.prepare (48000.0, 256, 0);
    kelv::SyncTransport transport;
    const double r = 120.0 * 960.0 / (60.0 * 48000.0);
    double position = 0.0, now = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
    {
        sync.beginBlock (transport, now, 256);
        sync.renderSubBlock (position, r, 256, 0, true);
        position += 256 * r;
        now += 256 * 1000.0 / 48000.0;
    }
}

void BM_MidiSyncClockEightPorts (benchmark::State& state) { runSync (state, "clock"); }
void BM_MidiSyncTimeCodeEightPorts (benchmark::State& state) { runSync (state, "mtc2997drop"); }
} // namespace

BENCHMARK (BM_MidiSyncClockEightPorts);
BENCHMARK (BM_MidiSyncTimeCodeEightPorts);
