#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/pianoroll/BackgroundWave.h"
#include "ui/pianoroll/PianoRollComponent.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
/** A pattern of 2000 notes over 16 bars on two channels, the second showing as ghosts. */
Song denseSong()
{
    Song song;
    song.channels.resize (2);
    song.channels[0].name = "Lead";
    song.channels[1].name = "Pad";
    Pattern p;
    for (int i = 0; i < 2000; ++i)
    {
        Note n;
        n.position = (std::int64_t) i * 30;
        n.length = 120 + (i % 5) * 60;
        n.key = 48 + (i * 7) % 36;
        n.channel = i % 3 == 0 ? 1 : 0;
        n.velocity = (float) (i % 100) / 100.0f;
        p.notes.push_back (n);
    }
    song.patterns.push_back (p);
    return song;
}

/** A whole repaint of the piano roll at a working size (the follow scroll and zoom repaint it all). */
void BM_PianoRollPaintDensePattern (benchmark::State& state)
{
    AudioEngine engine (false);
    engine.setSong (denseSong());
    PianoRollComponent roll (engine);
    roll.setSize (1400, 700);
    roll.scrollToNotes (true);
    juce::Image image (juce::Image::ARGB, 1400, 700, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_PianoRollPaintDensePattern)->Unit (benchmark::kMillisecond);

/** Hover runs the hit test at every mouse move. */
void BM_PianoRollHitTest (benchmark::State& state)
{
    AudioEngine engine (false);
    engine.setSong (denseSong());
    PianoRollComponent roll (engine);
    roll.setSize (1400, 700);
    roll.scrollToNotes (true);
    int x = 72;
    for (auto _ : state)
    {
        x = x >= 1300 ? 72 : x + 7;
        benchmark::DoNotOptimize (roll.hitAt ({ x, 300 }));
    }
}
BENCHMARK (BM_PianoRollHitTest);

/** The chord label runs at every timer tick: the chord of a large selection. */
void BM_PianoRollChordLabel (benchmark::State& state)
{
    AudioEngine engine (false);
    engine.setSong (denseSong());
    PianoRollComponent roll (engine);
    roll.setSize (1400, 700);
    roll.selectAll();
    for (auto _ : state)
    {
        roll.updateChordLabel();
        benchmark::DoNotOptimize (roll.chordLabel.getText());
    }
}
BENCHMARK (BM_PianoRollChordLabel);

/** The background waveform step of a paint over 30 minutes of 44.1 kHz audio, zoomed out so
    every column gathers many blocks (the worst case). */
void BM_PianoRollBackgroundWave (benchmark::State& state)
{
    AudioEngine engine (false);
    engine.setSong (denseSong());
    PianoRollComponent roll (engine);
    roll.setSize (1400, 700);
    auto wave = std::make_shared<BackgroundWave>();
    const size_t blocks = (size_t) 44100 * 1800 / 256;
    for (size_t i = 0; i < blocks; ++i)
    {
        wave->mins.push_back (-(float) (i % 97) / 97.0f);
        wave->maxs.push_back ((float) (i % 89) / 89.0f);
    }
    backgroundWaveState() = { wave, true };
    roll.pixelsPerTick = 1.0 / 120.0;
    juce::Image image (juce::Image::ARGB, 1400, 700, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        roll.paintBackgroundWave (g, roll.gridArea());
    }
    backgroundWaveState() = {};
}
BENCHMARK (BM_PianoRollBackgroundWave)->Unit (benchmark::kMillisecond);
} // namespace
