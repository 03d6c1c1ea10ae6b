// The dynamics displays repaint at the editor's refresh rate without caching: cost of one paint
// of each band view and transfer curve at a typical editor size, and of one match fit.

#include "fx/EffectSlotRules.h"
#include "fx/weave/FacetEditor.h"
#include "model/EffectSlot.h"
#include "ui/dynamics/DynamicsDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void paintDynamicsDisplay (benchmark::State& state, const char* id, kelv::EffectKind kind)
{
    const auto slot = kelv::initEffectSlot (kind);
    const kelv::dynui::History history;
    juce::Image image (juce::Image::ARGB, 420, 200, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        benchmark::DoNotOptimize (kelv::dynui::paint (g, id, { 0.0f, 0.0f, 420.0f, 200.0f }, 1.0f, slot, [] (int) { return 0.3f; }, history));
    }
}
BENCHMARK_CAPTURE (paintDynamicsDisplay, crestcurve, "crestcurve", kelv::EffectKind::crestCompressor);
BENCHMARK_CAPTURE (paintDynamicsDisplay, grhistory, "grhistory", kelv::EffectKind::crestCompressor);
BENCHMARK_CAPTURE (paintDynamicsDisplay, crestsceq, "crestsceq", kelv::EffectKind::crestCompressor);
BENCHMARK_CAPTURE (paintDynamicsDisplay, prismbands, "prismbands", kelv::EffectKind::prismMultiband);

void rezuzMatchFit (benchmark::State& state)
{
    const auto slot = kelv::initEffectSlot (kelv::EffectKind::facetEq);
    std::vector<double> freqs, source, target;
    for (double f = 20.0; f <= 20000.0; f *= std::pow (2.0, 1.0 / 24.0))
    {
        freqs.push_back (f);
        source.push_back (-30.0 - 3.0 * std::log2 (f / 1000.0));
        target.push_back (-30.0 + 6.0 * std::sin (std::log2 (f)));
    }
    for (auto _ : state)
    {
        std::vector<std::pair<int, float>> pairs;
        benchmark::DoNotOptimize (kelv::facet::computeMatch (slot.params.data(), freqs.data(), source.data(), target.data(), (int) freqs.size(),
                                                             1.0, 8, 0.3, pairs));
    }
}
BENCHMARK (rezuzMatchFit);
} // namespace
