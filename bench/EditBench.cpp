#include "model/edit/ChangeLabel.h"
#include "model/edit/MidiCapture.h"
#include "model/edit/TempoDetector.h"
#include "model/edit/TransientDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace kelv;

namespace
{
/** A mid-sized song: 64 channels, 64 patterns of 256 notes, 100 inserts, 1000 clips. */
Song labelBenchSong()
{
    Song s;
    for (int c = 0; c < 64; ++c)
    {
        ChannelDef ch;
        ch.name = "Channel " + std::to_string (c);
        s.channels.push_back (ch);
    }

    for (int p = 0; p < 64; ++p)
    {
        Pattern pattern;
        pattern.name = "Pattern " + std::to_string (p);
        for (int n = 0; n < 256; ++n)
        {
            Note note;
            note.position = n * 240;
            note.channel = n % 64;
            pattern.notes.push_back (note);
        }
        s.patterns.push_back (pattern);
    }

    s.mixer = makeMixerInserts (100);
    for (int i = 0; i < 1000; ++i)
    {
        Clip c;
        c.pattern = i % 64;
        c.start = i * 3840;
        s.playlist.push_back (c);
    }

    return s;
}

std::vector<float> beatSignal (double rate, double seconds)
{
    std::vector<float> x ((size_t) (rate * seconds), 0.0f);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (double t = 0.1; t < seconds; t += 0.5)
    {
        const auto start = (size_t) (t * rate);
        for (size_t i = 0; i < (size_t) (0.05 * rate) && start + i < x.size(); ++i)
            x[start + i] = 0.8f * noise (random) * std::exp (-(float) i / (float) (0.01 * rate));
    }
    return x;
}
} // namespace

static void EditDescribeSongChangeLastRow (benchmark::State& state)
{
    const auto before = labelBenchSong();
    auto after = before;
    after.currentPattern = 1; // found only after every other check
    for (auto _ : state)
        benchmark::DoNotOptimize (describeSongChange (before, after));
}
BENCHMARK (EditDescribeSongChangeLastRow);

static void EditTransientsTenSeconds (benchmark::State& state)
{
    const auto x = beatSignal (44100.0, 10.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (detectTransients (x.data(), nullptr, (std::int64_t) x.size(), 44100.0));
}
BENCHMARK (EditTransientsTenSeconds)->Unit (benchmark::kMillisecond);

static void EditTempoTenSeconds (benchmark::State& state)
{
    const auto x = beatSignal (44100.0, 10.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (detectTempo (x.data(), nullptr, x.size(), 44100.0, TempoOptions {}));
}
BENCHMARK (EditTempoTenSeconds)->Unit (benchmark::kMillisecond);

static void EditMidiCaptureNoteOnOff (benchmark::State& state)
{
    MidiCapture ring (65536);
    double t = 0.0;
    for (auto _ : state)
    {
        ring.recordNoteOn (t, 0, 60, 0.8f, -1.0, false);
        ring.recordNoteOff (t + 1.0, 0, 60);
        t += 2.0;
    }
}
BENCHMARK (EditMidiCaptureNoteOnOff);
