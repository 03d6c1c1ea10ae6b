// What hosting adds around a plugin per 256-sample block: MIDI gathering, control flushing, the
// crash guard and the copies in and out. The test gain plugin does almost nothing, so its figure is
// the host's own overhead; the instrument's includes the test sine's own per-sample sine.
#include "model/PluginRef.h"
#include "plugins/PluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginInstrument.h"
#include "tests/support/TestPlugins.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int blockSize = 256;

struct BenchHost
{
    BenchHost()
    {
        host.formats.addFormat (new kelv::testplugins::TestPluginFormat());
        host.knownPlugins.addType (kelv::testplugins::TestPluginFormat::describe ("Test Sine"));
        host.knownPlugins.addType (kelv::testplugins::TestPluginFormat::describe ("Test Gain"));
    }

    static kelv::PluginRef refTo (const char* name)
    {
        kelv::PluginRef r;
        r.id = kelv::testplugins::TestPluginFormat::describe (name).createIdentifierString().toStdString();
        r.name = name;
        return r;
    }

    kelv::PluginHost host { false };
};

void BM_HostedInstrumentBlock (benchmark::State& state)
{
    BenchHost b;
    auto inst = b.host.makeInstrument (BenchHost::refTo ("Test Sine"), 48000.0, nullptr);
    auto* hosted = static_cast<kelv::PluginInstrument*> (inst.get());
    std::vector<float> left (blockSize), right (blockSize);
    int n = 0;
    for (auto _ : state)
    {
        // A note and a controller move every block: the busy case.
        inst->noteOn (48 + (n % 24), 0.8f);
        hosted->setControlValue (4096 + 1, (float) (n % 128) / 127.0f);
        inst->render (left.data(), right.data(), blockSize, 0.5f, 0.5f);
        inst->noteOff (48 + (n % 24));
        ++n;
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_HostedInstrumentBlock);

void BM_HostedEffectBlock (benchmark::State& state)
{
    BenchHost b;
    auto fx = b.host.makeEffect (BenchHost::refTo ("Test Gain"), 48000.0, nullptr);
    std::vector<float> left (blockSize, 0.1f), right (blockSize, 0.1f);
    for (auto _ : state)
    {
        fx->process (left.data(), right.data(), blockSize, nullptr, 120.0);
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_HostedEffectBlock);
} // namespace
