#include "ui/widgets/ColourPicker.h"
#include "ui/widgets/TrackIcons.h"
#include "ui/widgets/ValueSpec.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
/** Typing into a fader field: the inverse parser formats 2001 candidates per text. */
void BM_InverseParserOverFaderTexts (benchmark::State& state)
{
    const auto fader = ui::faderSpec ("Volume", 0.8);
    const auto parse = ui::inverseOf (fader.toText, 0.0, 1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (parse ("-6.5 dB"));
}
BENCHMARK (BM_InverseParserOverFaderTexts);

/** A brightness drag re-renders the hue disc at every repaint. */
void BM_ColourDiscRender (benchmark::State& state)
{
    float brightness = 0.0f;
    for (auto _ : state)
    {
        brightness = brightness > 0.99f ? 0.0f : brightness + 0.01f;
        benchmark::DoNotOptimize (ui::ColourPicker::Wheel::renderDisc (168, brightness));
    }
}
BENCHMARK (BM_ColourDiscRender);

/** The icon grid paints all 77 glyphs at 16 px. */
void BM_TrackIconGridPaint (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 312, 274, true);
    auto grid = ui::makeIconGrid (5, nullptr);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        grid->paint (g);
    }
}
BENCHMARK (BM_TrackIconGridPaint);
} // namespace
