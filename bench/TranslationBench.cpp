#include "app/Translation.h"

#include <benchmark/benchmark.h>

static void translateWithArguments (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::trArgs ("Move {0} to {1}", { "note", "bar 3" }));
}
BENCHMARK (translateWithArguments);
