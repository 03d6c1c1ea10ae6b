#include "engine/AudioEngine.h"
#include "ui/browser/SearchQuery.h"
#include "ui/keys/ShortcutPanel.h"
#include "ui/workspace/QuickAddPalette.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
/** A typed filter against 5000 names (the size of the longest list a palette shows). */
void BM_SearchQueryOverNames (benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i)
        names.push_back ("Preset " + std::to_string (i) + " | Bank " + std::to_string (i % 7) + " | pad strings bass lead");
    const auto query = search::parseQuery ("bass -lead OR pad* \"bank 3\"");
    for (auto _ : state)
    {
        int hits = 0;
        for (const auto& name : names)
            hits += query.matches (name) ? 1 : 0;
        benchmark::DoNotOptimize (hits);
    }
}
BENCHMARK (BM_SearchQueryOverNames);

/** One keystroke in the shortcut manager's search field: the 253 actions filtered again. */
void BM_ShortcutListFilter (benchmark::State& state)
{
    auto panel = makeShortcutPanel (false, {});
    panel->searchField.setText ("Ctrl+L", false);
    for (auto _ : state)
        panel->refreshList();
}
BENCHMARK (BM_ShortcutListFilter);

/** One keystroke in the quick-add palette: both lists filtered again. */
void BM_QuickAddFilter (benchmark::State& state)
{
    AudioEngine engine { false };
    QuickAddPalette palette (engine, { [] (ChannelDef) {}, [] (EffectSlot) {}, false });
    for (auto _ : state)
    {
        palette.instrumentList.setFilter ("synth OR bass");
        palette.effectList.setFilter ("-delay");
    }
}
BENCHMARK (BM_QuickAddFilter);
} // namespace
