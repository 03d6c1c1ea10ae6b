// Native parameter registry: the automation path reads and writes one parameter of a channel in
// its 0..1 form, and the rack renderer tests parameter numbers, once per automation event.
#include "model/ChannelDef.h"
#include "presets/natives/NativeParams.h"

#include <benchmark/benchmark.h>

namespace
{
kelv::ChannelDef zadodezoChannel()
{
    kelv::ChannelDef c;
    c.instrument = (std::uint8_t) kelv::InstrumentKind::harmova;
    c.modelParams.assign (1156, 0.0f);
    return c;
}

void BM_NativeParamLookup (benchmark::State& state)
{
    int number = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (kelv::natives::findParamSpec (kelv::InstrumentKind::harmova, number));
        number = (number + 37) % 120;
    }
}
BENCHMARK (BM_NativeParamLookup);

void BM_NativeParamNormalizedWriteRead (benchmark::State& state)
{
    auto channel = zadodezoChannel();
    float position = 0.0f;
    for (auto _ : state)
    {
        kelv::natives::writeParamNormalized (channel, 54, position);
        benchmark::DoNotOptimize (kelv::natives::readParamNormalized (channel, 54));
        position = position >= 1.0f ? 0.0f : position + 0.01f;
    }
}
BENCHMARK (BM_NativeParamNormalizedWriteRead);
} // namespace
