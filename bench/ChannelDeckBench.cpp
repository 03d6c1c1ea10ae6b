// Painting the channel deck with a full pattern, the repaint that runs on every change and step.
#include "engine/AudioEngine.h"
#include "ui/channeldeck/ChannelDeckComponent.h"
#include "ui/channeldeck/TextCache.h"
#include "ui/theme/LookAndFeel.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
struct DeckGui
{
    juce::ScopedJuceInitialiser_GUI juce;
    theme::LookAndFeel lookAndFeel;
    DeckGui() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~DeckGui() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

/** Forty channels over a four-bar pattern: steps on every other step, a few mini piano rolls. */
Song deckSong()
{
    Song song;
    Pattern p;
    p.length = 4 * 3840;
    for (int c = 0; c < 40; ++c)
    {
        ChannelDef channel;
        channel.name = "Channel " + std::to_string (c + 1);
        channel.colour = c % 3 == 0 ? 0xff3d8bffu : 0u;
        channel.icon = c % 5 == 0 ? 5 : 0;
        song.channels.push_back (channel);
        if (c % 7 == 6)
            p.addNotes (c, { { { 0, 4, 60 } }, { { 4, 2, 64 } }, { { 8, 8, 67 } } });
        else
            for (int s = c % 2; s < 64; s += 2)
                p.addStepNotes (c, { s }, 0.78f);
    }
    p.sortNotes();
    song.patterns.push_back (p);
    return song;
}

void BM_ChannelDeckPaint (benchmark::State& state)
{
    static DeckGui gui;
    AudioEngine engine { false };
    engine.setSong (deckSong());
    juce::Component parent;
    parent.setSize (1400, 1300);
    ChannelDeckComponent deck (engine);
    parent.addAndMakeVisible (deck);
    deck.refreshFilter();
    juce::Image image (juce::Image::ARGB, deck.getWidth(), deck.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        deck.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (300, 20));
    }
    state.counters["cachedTexts"] = (double) textcache::size();
}
BENCHMARK (BM_ChannelDeckPaint)->Unit (benchmark::kMillisecond);
} // namespace
