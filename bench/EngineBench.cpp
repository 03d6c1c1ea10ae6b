#include "engine/AudioEngine.h"
#include "engine/ChannelDeckProcessor.h"
#include "engine/platform/NullAudioDeviceType.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
/** A large song: 200 channels, 100 patterns of 400 notes, 100 inserts, 2000 playlist clips. */
Song largeSong()
{
    Song s;
    s.mixer = makeMixerInserts (100);
    for (int c = 0; c < 200; ++c)
    {
        ChannelDef ch;
        ch.name = "Channel " + std::to_string (c);
        ch.instrument = 5;
        ch.mixer = 1 + c % 100;
        s.channels.push_back (ch);
    }
    for (int p = 0; p < 100; ++p)
    {
        Pattern pat;
        for (int n = 0; n < 400; ++n)
        {
            Note note;
            note.channel = n % 200;
            note.position = n * 240;
            note.key = 48 + n % 24;
            pat.notes.push_back (note);
        }
        s.patterns.push_back (pat);
    }
    for (int i = 0; i < 2000; ++i)
    {
        Clip c;
        c.pattern = i % 100;
        c.track = i % 50;
        c.start = (i / 50) * 3840;
        c.length = 3840;
        s.playlist.push_back (c);
    }
    return s;
}

/** A dense song: 16 synth channels each playing chords of four notes every beat, in pattern mode. */
Song denseSong()
{
    Song s;
    s.mixer = makeMixerInserts (16);
    Pattern pat;
    for (int c = 0; c < 16; ++c)
    {
        ChannelDef ch;
        ch.name = "Synth " + std::to_string (c);
        ch.mixer = 1 + c;
        s.channels.push_back (ch);
        for (int beat = 0; beat < 16; ++beat)
            for (int k = 0; k < 4; ++k)
            {
                Note n;
                n.channel = c;
                n.position = beat * 960;
                n.length = 900;
                n.key = 36 + c * 2 + k * 4;
                pat.notes.push_back (n);
            }
    }
    s.patterns.push_back (pat);
    return s;
}

void renderSeconds (benchmark::State& state, Song song, double seconds)
{
    AudioEngine engine (false);
    engine.setSong (std::move (song));
    AudioEngine::RenderOptions o;
    o.seconds = seconds;
    o.sampleRate = 44100.0;
    o.warmUp = false;
    for (auto _ : state)
    {
        engine.setPosition (0.0);
        engine.getTransport().position.store (0.0);
        benchmark::DoNotOptimize (engine.renderOffline (o));
    }
    // Seconds of audio per second of wall time: the multiple of real time.
    state.counters["realtime_x"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

static void EngineEditRoundTripLargeSong (benchmark::State& state)
{
    AudioEngine engine (false);
    engine.setSong (largeSong());
    engine.setUndoLimit (10);
    int i = 0;
    for (auto _ : state)
        engine.edit ([&] (Song& s) { s.patterns[0].notes[0].key = 40 + (++i % 40); }, true);
}
BENCHMARK (EngineEditRoundTripLargeSong)->Unit (benchmark::kMillisecond);

static void EngineOfflineRenderStarterSong (benchmark::State& state) { renderSeconds (state, songaccess::defaultSong(), 10.0); }
BENCHMARK (EngineOfflineRenderStarterSong)->Unit (benchmark::kMillisecond);

static void EngineOfflineRenderDenseSong (benchmark::State& state) { renderSeconds (state, denseSong(), 10.0); }
BENCHMARK (EngineOfflineRenderDenseSong)->Unit (benchmark::kMillisecond);

static void EngineCallbackEmptyRack (benchmark::State& state)
{
    AudioEngine engine (false);
    engine.setSong (Song {});
    platform::NullAudioDevice device ("Null Device", {});
    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    device.open (channels, channels, 48000.0, 512);
    engine.audioDeviceAboutToStart (&device);
    engine.play();
    juce::AudioBuffer<float> ins (2, 512), outs (2, 512);
    const juce::AudioIODeviceCallbackContext context {};
    for (auto _ : state)
        engine.audioDeviceIOCallbackWithContext (ins.getArrayOfReadPointers(), 2, outs.getArrayOfWritePointers(), 2, 512, context);
    engine.audioDeviceStopped();
}
BENCHMARK (EngineCallbackEmptyRack)->Unit (benchmark::kMicrosecond);

/** One note on and off from a MIDI device, snapped to a scale and sent to 16 selected channels. */
static void EngineMidiNoteToSixteenChannels (benchmark::State& state)
{
    AudioEngine engine (false);
    Song song;
    song.channels.resize (16);
    engine.setSong (std::move (song));
    std::vector<int> selection (16);
    for (int i = 0; i < 16; ++i)
        selection[(size_t) i] = i;
    engine.setChannelSelection (selection, 0);
    engine.setKeyboardScale (1, 0);
    const auto on = juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100);
    const auto off = juce::MidiMessage::noteOff (1, 61);
    auto& queue = engine.getRackProcessor()->midiEvents();
    RenderEvent e;
    for (auto _ : state)
    {
        engine.handleMidiFrom ("Keys", on);
        engine.handleMidiFrom ("Keys", off);
        while (queue.pop (e))
            benchmark::DoNotOptimize (e);
    }
}
BENCHMARK (EngineMidiNoteToSixteenChannels)->Unit (benchmark::kMicrosecond);
