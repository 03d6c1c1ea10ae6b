// VeroWave voices against the basic sampler's in the same run: the same stereo sample, the same
// 16 notes, blocks of 512 at 48 kHz. VeroWave plays a plain zone (the defaults with velocity on
// the volume) and its most expensive zone: ladder and formant filters, all four voice effects,
// LFOs and envelopes in the matrix, and every master effect. Items are voice-samples; the
// counters give ns per voice-sample and the voices one core keeps at 48 kHz.
#include "engine/samples/SampleData.h"
#include "instruments/SamplerInstrument.h"
#include "instruments/verowave/VeroWaveInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/verowave/VeroWaveFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int veroWaveBlock = 512;
constexpr int veroWaveNotes = 16;

/** Ten seconds of stereo at 44.1 kHz: a different whole-cycle sine on each side. */
std::shared_ptr<const kelv::SampleData> veroWaveBenchSample()
{
    auto d = std::make_shared<kelv::SampleData> (*kelv::vwtest::sineCycles (100, 4410, 44100.0, 0.3f));
    d->right = kelv::vwtest::sineCycles (125, 3528, 44100.0, 0.3f)->left;
    return d;
}

kelv::dw::Program veroWaveBenchProgram (bool costly)
{
    auto zone = kelv::vwtest::playingZone (44100 * 10);
    zone.channelCount = 2;
    zone.playMode = 2;
    zone.loopEnd = 44100 * 10;
    auto program = kelv::vwtest::programOf ({ zone });
    if (! costly)
        return program;
    auto& z = program.zones[0];
    z.filters[0] = { 6, 0.6f, 0.5f, 0.0f };
    z.filters[1] = { 7, 0.4f, 0.6f, 0.2f };
    z.effectOn = { 1, 1, 1, 1 };
    z.effectParams = { { { 0.5f, 0.3f }, { 0.3f, 0.4f }, { 0.4f, 0.5f }, { 0.5f, 0.6f } } };
    z.lfos[0] = { 0, 0, 0.4f, 1.0f, 0.1f };
    z.lfos[1] = { 7, 0, 0.6f, 1.0f, 0.0f };
    z.modEnvelopes[0] = { 0.2f, 0.3f, 0.5f, 0.3f };
    z.modSlots[1] = { 11, 7, 0.7f };
    z.modSlots[2] = { 12, 1, 0.55f };
    z.modSlots[3] = { 9, 10, 0.7f };
    z.modSlots[4] = { 13, 23, 0.7f };
    z.delaySend = z.chorusSend = z.reverbSend = 0.5f;
    auto& s = program.settings;
    s.delayOn = s.chorusOn = s.reverbOn = s.driveOn = s.foldOn = true;
    s.delayTime = 0.5f, s.delayFeedback = 0.4f, s.delayHighCut = 0.8f;
    s.chorusDelay = s.chorusDepth = s.chorusRate = s.chorusFeedback = 0.3f;
    s.reverbSize = s.reverbTone = s.reverbDiffusion = s.reverbDecay = 0.5f;
    s.drive = s.fold = 0.2f;
    return program;
}

/** Renders the 16 notes' blocks, restarting them now and then outside the timing. */
void renderVoiceBlocks (benchmark::State& state, kelv::Instrument& inst)
{
    std::vector<float> left (veroWaveBlock), right (veroWaveBlock);
    const auto start = [&inst] {
        for (int i = 0; i < veroWaveNotes; ++i)
            inst.noteOn (48 + i, 0.8f);
    };
    start();
    int blocks = 0;
    for (auto _ : state)
    {
        inst.render (left.data(), right.data(), veroWaveBlock, 0.7f, 0.7f);
        benchmark::DoNotOptimize (left.data());
        if (++blocks == 700) // the sample lasts 10 s: keep every note sounding
        {
            state.PauseTiming();
            inst.allNotesOff();
            std::vector<float> l (48000), r (48000);
            inst.render (l.data(), r.data(), 48000, 0.7f, 0.7f);
            start();
            blocks = 0;
            state.ResumeTiming();
        }
    }
    const double voiceSamples = (double) state.iterations() * veroWaveBlock * veroWaveNotes;
    state.SetItemsProcessed ((std::int64_t) voiceSamples);
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / 48000.0, benchmark::Counter::kIsRate);
}

void BM_VeroWaveBasicSamplerVoices (benchmark::State& state)
{
    kelv::SamplerInstrument sampler (veroWaveBenchSample(), false);
    sampler.prepare (48000.0);
    sampler.configure (kelv::ChannelDef {}, 120.0);
    renderVoiceBlocks (state, sampler);
}

void BM_VeroWaveVoices (benchmark::State& state)
{
    const bool costly = state.range (0) != 0;
    kelv::dw::VeroWaveInstrument inst ({ kelv::dw::makeZoneSamples (*veroWaveBenchSample(), false) });
    inst.prepare (48000.0);
    kelv::ChannelDef channel;
    channel.instrument = 39;
    channel.pluginState = kelv::vwtest::stateBytes ({ veroWaveBenchProgram (costly) });
    inst.configure (channel, 120.0);
    renderVoiceBlocks (state, inst);
}
BENCHMARK (BM_VeroWaveBasicSamplerVoices);
BENCHMARK (BM_VeroWaveVoices)->Arg (0)->Arg (1)->ArgName ("costly");
} // namespace
