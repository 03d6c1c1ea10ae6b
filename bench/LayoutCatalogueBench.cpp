// Editor layouts, parameter hints and preset files: the layouts and hint tables are built on
// first use, so the program's start pays nothing; these give the cost of that first use, the
// memory the built layouts hold, and the per-call cost of the lookups the editors make.
#include "fx/EffectKind.h"
#include "presets/files/Vst2Preset.h"
#include "presets/hints/ModeDescriptions.h"
#include "presets/hints/ParamHints.h"
#include "ui/layouts/ClassicLayouts.h"
#include "ui/layouts/LayoutCatalogue.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
using Builder = kelv::PluginLayout (*)();

constexpr Builder classicBuilders[] = {
    kelv::layouts::rurodiLimiter,        kelv::layouts::rurodiCompressor,  kelv::layouts::rurodiFilter,
    kelv::layouts::rurodiChorus,         kelv::layouts::rurodiFlanger,     kelv::layouts::rurodiRapidDist,
    kelv::layouts::rurodiStereoEnhancer, kelv::layouts::rurodiDelay3,      kelv::layouts::rurodiMultibandCompressor,
    kelv::layouts::rurodiRevora2,        kelv::layouts::diraRizi,          kelv::layouts::rurodiParametricEq2,
    kelv::layouts::gozoBeat,             kelv::layouts::rurodiDelay2,      kelv::layouts::rurodiRevora,
    kelv::layouts::rurodiZangor,         kelv::layouts::rurodiSoftClipper, kelv::layouts::rurodiZorodUzuzozude,
    kelv::layouts::rurodiPanzira,        kelv::layouts::rurodiStereoShaper, kelv::layouts::transientProcessor,
    kelv::layouts::rurodiFreeFilter,     kelv::layouts::rurodiWaveShaper,  kelv::layouts::vintageChorus,
    kelv::layouts::vorixChorus,          kelv::layouts::rurodiBalance,     kelv::layouts::rurodiSqueeze,
    kelv::layouts::emphasizer,           kelv::layouts::emphasis,          kelv::layouts::zavovar,
    kelv::layouts::rozevorEveraz,        kelv::layouts::rurodiPhaser,      kelv::layouts::rurodiVocoder,
    kelv::layouts::frequencySplitter,    kelv::layouts::rurodiDelayBank,   kelv::layouts::rozo,
    kelv::layouts::multibandDelay,       kelv::layouts::rurodiConvolver,   kelv::layouts::pitchShifter,
    kelv::layouts::mulvex,               kelv::layouts::zarcore,
};

size_t heldBytes (const kelv::PluginLayout& l)
{
    size_t bytes = sizeof (l) + l.controls.capacity() * sizeof (kelv::LayoutControl)
                   + (l.pages.capacity() + l.optionToggles.capacity() + l.extraParams.capacity()) * sizeof (const char*);
    for (const auto& c : l.controls)
        bytes += c.optionValues.capacity() * sizeof (float);
    return bytes;
}

/** Every classic layout built once, as the catalogue does on first request of each kind. */
void BM_BuildEveryClassicLayout (benchmark::State& state)
{
    size_t bytes = 0, controls = 0;
    for (auto _ : state)
    {
        bytes = controls = 0;
        for (auto build : classicBuilders)
        {
            const auto layout = build();
            bytes += heldBytes (layout);
            controls += layout.controls.size();
            benchmark::DoNotOptimize (layout.controls.data());
        }
    }
    state.counters["heldBytes"] = (double) bytes;
    state.counters["controls"] = (double) controls;
}
BENCHMARK (BM_BuildEveryClassicLayout)->Unit (benchmark::kMillisecond);

/** The generic layouts of all 256 kind numbers. */
void BM_BuildEveryGenericLayout (benchmark::State& state)
{
    for (auto _ : state)
        for (int k = 0; k < 256; ++k)
            benchmark::DoNotOptimize (kelv::layouts::generic ((std::uint8_t) k).controls.size());
}
BENCHMARK (BM_BuildEveryGenericLayout)->Unit (benchmark::kMillisecond);

/** The cached look-up an editor makes when it opens. */
void BM_CachedLayoutLookup (benchmark::State& state)
{
    std::uint8_t kind = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (&kelv::getLayout (kind));
        kind = (std::uint8_t) (kind + 7);
    }
}
BENCHMARK (BM_CachedLayoutLookup);

void BM_FindParamHint (benchmark::State& state)
{
    constexpr std::array<const char*, 6> labels { "V1 Level", "Mix.", "SC1 Threshold", "V1 SC2 Echo Gain L", "Decay", "Early Size" };
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (kelv::findParamHint (kelv::EffectKind::geminiDoubler, labels[i]));
        i = (i + 1) % labels.size();
    }
}
BENCHMARK (BM_FindParamHint);

void BM_DescribeModeOption (benchmark::State& state)
{
    std::array<float, 192> params {};
    params[16] = 0.5f;
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::describeModeOption (kelv::EffectKind::epochVerb, params.data()).text);
}
BENCHMARK (BM_DescribeModeOption);

/** A bank of 128 programs of 512 values each, written and read back. */
void BM_FxpBankRoundTrip (benchmark::State& state)
{
    kelv::Vst2Preset bank;
    bank.type = kelv::Vst2Preset::bankParams;
    bank.programs.assign (128, kelv::Vst2Program { "Program", std::vector<float> (512, 0.5f) });
    for (auto _ : state)
    {
        const auto bytes = kelv::writeFxpPreset (bank);
        benchmark::DoNotOptimize (kelv::readFxpPreset (bytes)->programs.size());
    }
}
BENCHMARK (BM_FxpBankRoundTrip)->Unit (benchmark::kMillisecond);
} // namespace
