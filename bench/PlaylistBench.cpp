// Painting the playlist: a zoomed-out arrangement of thousands of narrow clips (the batch path)
// and a close view of full clips, on the message thread; and building the ruler menu's clip lists.
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/playlist/PlaylistComponent.h"
#include "ui/theme/LookAndFeel.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
struct PlaylistGui
{
    juce::ScopedJuceInitialiser_GUI juce;
    theme::LookAndFeel lookAndFeel;
    PlaylistGui() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~PlaylistGui() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

Song denseSong (int clips)
{
    Song song;
    for (int p = 0; p < 8; ++p)
    {
        Pattern pattern;
        pattern.name = "Pattern " + std::to_string (p + 1);
        for (int i = 0; i < 16; ++i)
        {
            Note n;
            n.position = i * 240;
            n.length = 120;
            n.key = 40 + (i * 7 + p) % 24;
            pattern.notes.push_back (n);
        }
        song.patterns.push_back (pattern);
    }
    for (int i = 0; i < clips; ++i)
    {
        Clip c;
        c.pattern = i % 8;
        c.track = i % 12;
        c.start = (std::int64_t) (i / 12) * 3840;
        c.length = 3840;
        song.playlist.push_back (c);
    }
    return song;
}

void paintPlaylist (benchmark::State& state, double pixelsPerTick)
{
    static PlaylistGui gui;
    AudioEngine engine (false);
    engine.setSong (denseSong ((int) state.range (0)));
    PlaylistComponent playlist (engine);
    playlist.setSize (1600, 600);
    playlist.setPixelsPerTick (pixelsPerTick);
    juce::Image image (juce::Image::ARGB, 1600, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        playlist.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (800, 300));
    }
}

/** Opening the ruler menu builds the overlap, hidden-duplicate and mute lists over every clip. */
void BM_PlaylistRulerMenu (benchmark::State& state)
{
    static PlaylistGui gui;
    AudioEngine engine (false);
    engine.setSong (denseSong ((int) state.range (0)));
    PlaylistComponent playlist (engine);
    playlist.setSize (1600, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize (playlist.buildRulerMenu (800).getNumItems());
}

void BM_PlaylistPaintZoomedOut (benchmark::State& state) { paintPlaylist (state, 1.0 / 960.0); }
void BM_PlaylistPaintClose (benchmark::State& state) { paintPlaylist (state, 0.025); }
} // namespace

BENCHMARK (BM_PlaylistPaintZoomedOut)->Arg (6000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlaylistPaintClose)->Arg (6000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlaylistRulerMenu)->Arg (600)->Arg (6000)->Unit (benchmark::kMillisecond);
