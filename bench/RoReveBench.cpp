// Cost of RO Reve voices per 256-sample block at 48 kHz (a block lasts 5.33 ms), reading a
// shared table as the rack builds it for an RO Reve channel.
#include "instruments/RoReveIndex.h"
#include "instruments/RoReveInstrument.h"
#include "instruments/RoReveTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
std::shared_ptr<const kelv::drkeys::Wavetable> benchTable()
{
    std::vector<std::string> files;
    const auto index = kelv::drkeys::parseWti ("[info]\nsamples=1\nfiletype=riff\n[sample0]\nname=a.wav\nroot=60\nhigh=127\n", files);
    kelv::drkeys::Pcm16 pcm;
    for (int i = 0; i < 48000 * 4; ++i)
        pcm.data.push_back ((std::int16_t) (12000.0 * std::sin (i * 0.0627)));
    return kelv::drkeys::buildWavetable (*index, { pcm });
}

void BM_RoReveVoices (benchmark::State& state)
{
    auto inst = kelv::drkeys::createInstrument (benchTable());
    inst->prepare (48000.0);
    const int voices = (int) state.range (0);
    const auto strike = [&] {
        for (int v = 0; v < voices; ++v)
            inst->noteOn (40 + v, 0.8f);
    };
    strike();
    std::vector<float> left (256), right (256);
    int blocks = 0;
    for (auto _ : state)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        inst->render (left.data(), right.data(), 256, 0.7f, 0.7f);
        benchmark::DoNotOptimize (left.data());
        if (++blocks == 400) // the notes are struck again before their decay silences them
        {
            state.PauseTiming();
            inst->allNotesOff();
            strike();
            blocks = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed (state.iterations() * voices);
}
BENCHMARK (BM_RoReveVoices)->Arg (1)->Arg (32);
} // namespace
