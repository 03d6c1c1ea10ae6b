// The effects panel: one whole paint (slot rows, the selected slot's area, EQ curve) with a
// compressor, a parametric EQ, the dynamic EQ or a vocoder selected, and the EQ response alone.
#include "engine/AudioEngine.h"
#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "model/Song.h"
#include "ui/mixer/EffectsPanel.h"

#include <benchmark/benchmark.h>

using namespace kelv;

static void BM_EffectsPanelPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AudioEngine engine { false };
    Song song;
    song.mixer = makeMixerInserts (4);
    for (const auto kind : { EffectKind::compressor, EffectKind::peq, EffectKind::facetEq, EffectKind::vocoder, EffectKind::delay, EffectKind::reverb })
        song.mixer[1].effects.push_back (initEffectSlot (kind));
    song.mixer[1].eq = { 6.0f, -9.0f, 3.0f, 120.0f, 900.0f, 6000.0f, 0.3f, 0.4f, 0.5f };
    engine.setSong (std::move (song));
    EffectsPanel panel (engine);
    panel.setViewport (300, 1000, 8);
    panel.setInsert (1);
    panel.selectedSlot = (int) state.range (0);
    panel.updateLayout();
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_EffectsPanelPaint)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

static void BM_InsertEqResponse (benchmark::State& state)
{
    const std::array<float, 9> eq { 6.0f, -9.0f, 3.0f, 120.0f, 900.0f, 6000.0f, 0.3f, 0.4f, 0.5f };
    for (auto _ : state)
        benchmark::DoNotOptimize (effectspanel::eqResponse (eq, 48000.0, 216));
}
BENCHMARK (BM_InsertEqResponse)->Unit (benchmark::kMicrosecond);
