// Cost of one Formula Controller block: the formula evaluated once with its context filled.
#include "fx/formula/FormulaEffect.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void BM_FormulaBlock (benchmark::State& state)
{
    static const char* formulas[] = { "a+b+c", "a*Sin(SongTime*Pi*b*4)+c",
                                      "fold(a*songtime) * if(rand > 0.5, tension(b, 20), map(c, 0.2, 0.8)) + seededrand(int(songtime))" };
    auto fx = kelv::formula::createFormulaEffect (kelv::formula::writeState ({ 2, 0, 0, 0, formulas[state.range (0)] }));
    std::vector<float> params (192, 0.3f), left (256), right (256);
    double ticks = 0.0;
    for (auto _ : state)
    {
        fx->setPosition (ticks += 64.0);
        fx->process (left.data(), right.data(), 256, params.data(), 128.0);
        benchmark::DoNotOptimize (fx->readout (0));
    }
}
BENCHMARK (BM_FormulaBlock)->Arg (0)->Arg (1)->Arg (2);
} // namespace
