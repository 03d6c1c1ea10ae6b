// The mixer strips of a large mixer: a paint of the visible part and of everything, one meter update.
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/mixer/MixerStrips.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
struct LargeMixer
{
    juce::ScopedJuceInitialiser_GUI juce;
    AudioEngine engine { false };
    std::unique_ptr<MixerStrips> strips;

    LargeMixer()
    {
        Song song;
        song.mixer = makeMixerInserts (125);
        for (int i = 1; i < 125; i += 3)
            song.setInsertRoute (i, i + 1, true, 0.5f);
        engine.setSong (std::move (song));
        strips = std::make_unique<MixerStrips> (engine);
        strips->setStripHeight (600);
        strips->setSelection ({ 4, 5, 6 }, 5);
    }
};
} // namespace

static void BM_MixerStripsPaint (benchmark::State& state)
{
    LargeMixer mixer;
    juce::Image image (juce::Image::ARGB, mixer.strips->getWidth(), mixer.strips->getHeight(), false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (0, 0, (int) state.range (0), image.getHeight()); // the part a viewport shows
        mixer.strips->paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MixerStripsPaint)->Arg (1200)->Arg (6000)->Unit (benchmark::kMillisecond);

static void BM_MixerStripsMeterUpdate (benchmark::State& state)
{
    LargeMixer mixer;
    for (auto _ : state)
        mixer.strips->updateMeters();
}
BENCHMARK (BM_MixerStripsMeterUpdate)->Unit (benchmark::kMicrosecond);
