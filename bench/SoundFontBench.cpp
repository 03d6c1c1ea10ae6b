// SoundFont loading and voice cost: a synthetic 50 MB bank read from memory, and the cost of one
// voice per output sample at 48 kHz for each interpolation (reported as ns per voice-sample).
#include "instruments/soundfont/SoundFontInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/soundfont/FontBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using namespace kelv::sftest;

/** 128 presets over 64 samples of about 400,000 frames each: some 50 MB of sample data. */
const std::vector<std::uint8_t>& fiftyMegabyteFont()
{
    static const auto bytes = []
    {
        FontPlan plan;
        for (int s = 0; s < 64; ++s)
        {
            TestSample sample;
            sample.frames.resize (400000);
            for (size_t i = 0; i < sample.frames.size(); ++i)
                sample.frames[i] = (std::int16_t) (12000.0 * std::sin ((double) i * (0.01 + 0.001 * s)));
            sample.loopStart = 300000;
            sample.loopEnd = 399000;
            plan.samples.push_back (std::move (sample));
            plan.instruments.push_back ({ { keyRange (0, 63), amount (54, 1), useSample (s) },
                                          { keyRange (64, 127), amount (54, 1), useSample ((s + 1) % 64) } });
        }
        for (int p = 0; p < 128; ++p)
            plan.presets.push_back ({ "Preset " + std::to_string (p), p, 0, { { useInstrument (p % 64) } } });
        return buildFont (plan);
    }();
    return bytes;
}

void BM_SoundFontLoad50MB (benchmark::State& state)
{
    const auto& bytes = fiftyMegabyteFont();
    for (auto _ : state)
    {
        auto font = kelv::sf::loadFromMemory (bytes, nullptr);
        benchmark::DoNotOptimize (font.get());
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.size());
}
BENCHMARK (BM_SoundFontLoad50MB)->Unit (benchmark::kMillisecond);

void BM_SoundFontVoiceSample (benchmark::State& state)
{
    const int voices = 32;
    auto inst = std::make_unique<kelv::sf::SoundFontInstrument> (handleOf (sineFont ({ amount (8, 9000), amount (9, 60) })));
    inst->prepare (48000.0);
    auto channel = kelv::sf::makeChannel ("", 0, 0);
    channel.modelParams[21] = (float) state.range (0);
    channel.modelParams[4] = 0.0f;
    channel.modelParams[8] = 0.0f;
    inst->configure (channel, 120.0);
    for (int v = 0; v < voices; ++v)
        inst->noteOn (40 + v, 0.8f);
    std::vector<float> left (256), right (256);
    for (auto _ : state)
    {
        inst->render (left.data(), right.data(), 256, 0.7f, 0.7f);
        benchmark::DoNotOptimize (left.data());
    }
    // Per voice and output sample.
    state.counters["ns_per_voice_sample"] = benchmark::Counter ((double) state.iterations() * 256.0 * voices,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SoundFontVoiceSample)->Arg (0)->Arg (1)->Arg (2)->Arg (3);
} // namespace
