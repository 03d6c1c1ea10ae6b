// Cost of instrument voices per 256-sample block. A block at 48 kHz lasts 5.33 ms; divide by the
// per-voice time to get the voices that fit in real time on one core.
#include "engine/samples/SampleData.h"
#include "instruments/DrumInstrument.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "instruments/PluckedInstrument.h"
#include "instruments/RenderState.h"
#include "instruments/SamplerInstrument.h"
#include "instruments/SynthInstrument.h"
#include "instruments/ThreeOscInstrument.h"
#include "instruments/ZevaDezInstrument.h"
#include "model/ChannelDef.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int blockSize = 256;

std::shared_ptr<const kelv::SampleData> benchSample()
{
    auto d = std::make_shared<kelv::SampleData>();
    d->sampleRate = 44100.0;
    const int frames = 48000 * 20;
    d->left.resize ((size_t) frames);
    d->right.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        d->left[(size_t) i] = 0.3f * (float) std::sin (i * 0.0627);
        d->right[(size_t) i] = 0.3f * (float) std::sin (i * 0.0511);
    }
    return d;
}

/** Renders blocks of the notes startNotes starts (voices of them; -1: range(0) of them). */
template <typename Setup>
void runVoices (benchmark::State& state, kelv::Instrument& inst, Setup&& startNotes, int voices = -1)
{
    if (voices < 0)
        voices = (int) state.range (0);
    std::vector<float> left (blockSize), right (blockSize);
    startNotes (voices);
    int blocks = 0;
    for (auto _ : state)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        inst.render (left.data(), right.data(), blockSize, 0.7f, 0.7f);
        benchmark::DoNotOptimize (left.data());
        if (++blocks == 1500) // keep the notes sounding
        {
            state.PauseTiming();
            inst.allNotesOff();
            std::vector<float> l (4096), r (4096);
            inst.render (l.data(), r.data(), 4096, 0.7f, 0.7f);
            startNotes (voices);
            blocks = 0;
            state.ResumeTiming();
        }
    }
    state.counters["voices"] = voices;
    state.counters["ns_per_voice_block"] = benchmark::Counter ((double) voices * (double) state.iterations(),
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SamplerVoices (benchmark::State& state)
{
    kelv::SamplerInstrument sampler (benchSample(), false);
    sampler.prepare (48000.0);
    kelv::ChannelDef channel;
    sampler.configure (channel, 120.0);
    runVoices (state, sampler, [&] (int n) {
        for (int i = 0; i < n; ++i)
            sampler.noteOn (48 + i, 0.8f);
    });
}
BENCHMARK (BM_SamplerVoices)->Arg (1)->Arg (16);

/** Sampler voices per output sample: range(0) voices over samplers of 16 voices each, keys a
    fifth below to a fifth above the root (half the voices read faster than 1), a sample at
    44.1 kHz played at 48 kHz; range(1) = 1 for the render quality (high-quality rendering),
    range(2) = 1 for a mono sample. Modulated voices have a vibrato on their pitch. */
void samplerVoiceCost (benchmark::State& state, bool modulated)
{
    const int voices = (int) state.range (0);
    kelv::setHighQualityRendering (state.range (1) != 0);
    auto stereo = benchSample();
    if (state.range (2) != 0)
    {
        auto mono = std::make_shared<kelv::SampleData> (*stereo);
        mono->right.clear();
        stereo = mono;
    }
    const std::shared_ptr<const kelv::SampleData> data = stereo;
    std::vector<std::unique_ptr<kelv::SamplerInstrument>> samplers;
    kelv::ChannelDef channel;
    if (modulated)
    {
        auto& vibrato = channel.samplerSettings.lfos[3];
        vibrato.amount = 0.3f;
        vibrato.period = 0.2f;
    }
    const auto start = [&]
    {
        for (int v = 0; v < voices; ++v)
            samplers[(size_t) (v / 16)]->noteOn (53 + v % 16, 0.8f);
    };
    for (int k = 0; k < (voices + 15) / 16; ++k)
    {
        samplers.push_back (std::make_unique<kelv::SamplerInstrument> (data, false));
        samplers.back()->prepare (48000.0);
        samplers.back()->configure (channel, 120.0);
    }
    start();
    std::vector<float> left (blockSize), right (blockSize);
    int blocks = 0;
    for (auto _ : state)
    {
        for (auto& s : samplers)
            s->render (left.data(), right.data(), blockSize, 0.7f, 0.7f);
        benchmark::DoNotOptimize (left.data());
        if (++blocks == 1500)
        {
            state.PauseTiming();
            for (auto& s : samplers)
                s->allNotesOff();
            std::vector<float> l (4096), r (4096);
            for (auto& s : samplers)
                s->render (l.data(), r.data(), 4096, 0.7f, 0.7f);
            start();
            blocks = 0;
            state.ResumeTiming();
        }
    }
    kelv::setHighQualityRendering (false);
    state.counters["ns_per_voice_sample"] = benchmark::Counter ((double) voices * blockSize * (double) state.iterations(),
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_SamplerVoiceCost (benchmark::State& state) { samplerVoiceCost (state, false); }
void BM_SamplerVoiceCostModulated (benchmark::State& state) { samplerVoiceCost (state, true); }
BENCHMARK (BM_SamplerVoiceCost)->ArgsProduct ({ { 16, 64, 256 }, { 0, 1 }, { 0, 1 } });
BENCHMARK (BM_SamplerVoiceCostModulated)->ArgsProduct ({ { 16, 64 }, { 0, 1 }, { 0, 1 } });

void BM_SamplerVoicesFiltered (benchmark::State& state)
{
    kelv::SamplerInstrument sampler (benchSample(), false);
    sampler.prepare (48000.0);
    kelv::ChannelDef channel;
    channel.samplerSettings.cutoff = 2000.0f;
    channel.samplerSettings.resonance = 0.5f;
    channel.samplerSettings.filterEnv.amount = 2.0f;
    channel.samplerSettings.lfos[3].amount = 0.2f;
    sampler.configure (channel, 120.0);
    runVoices (state, sampler, [&] (int n) {
        for (int i = 0; i < n; ++i)
            sampler.noteOn (48 + i, 0.8f);
    });
}
BENCHMARK (BM_SamplerVoicesFiltered)->Arg (16);

void BM_SynthVoices (benchmark::State& state)
{
    kelv::SynthInstrument synth;
    synth.prepare (48000.0);
    kelv::ChannelDef channel;
    synth.configure (channel, 120.0);
    runVoices (state, synth, [&] (int n) {
        for (int i = 0; i < n; ++i)
            synth.noteOn (48 + i, 0.8f);
    });
}
BENCHMARK (BM_SynthVoices)->Arg (1)->Arg (16);

void BM_SynthVoicesModulated (benchmark::State& state)
{
    kelv::SynthInstrument synth;
    synth.prepare (48000.0);
    kelv::ChannelDef channel;
    auto& s = channel.synthSettings;
    s.osc[1].level = 0.5f;
    s.osc[1].cents = 7.0f;
    s.osc[2].level = 0.5f;
    s.osc[2].wave = 3;
    s.filterEnv.amount = 2.0f;
    s.lfos[3].amount = 0.1f;
    s.ladder = true;
    synth.configure (channel, 120.0);
    runVoices (state, synth, [&] (int n) {
        for (int i = 0; i < n; ++i)
            synth.noteOn (48 + i, 0.8f);
    });
}
BENCHMARK (BM_SynthVoicesModulated)->Arg (16);

void BM_ThreeOscVoices (benchmark::State& state)
{
    kelv::ThreeOscInstrument synth (nullptr);
    synth.prepare (48000.0);
    runVoices (state, synth, [&] (int n) {
        for (int i = 0; i < n; ++i)
            synth.noteOn (48 + i, 0.8f);
    });
}
BENCHMARK (BM_ThreeOscVoices)->Arg (16);

/** A ZevaDez state holding a 64-row, 32-column picture with every pixel lit. */
std::vector<std::uint8_t> zevaDezState()
{
    constexpr int width = 32, height = 64, stride = width * 3;
    std::vector<std::uint8_t> s;
    const auto put = [&s] (std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            s.push_back ((std::uint8_t) (v >> (8 * i)));
    };
    put (0, 4); // version
    const std::int32_t params[15] { 1200, 200, 0, 0, 0, 1, 1 };
    for (auto p : params)
        put ((std::uint32_t) p, 4);
    put (54 + stride * height, 4);
    put ('B' | ('M' << 8), 2);
    for (std::uint32_t v : { 54u + stride * height, 0u, 54u, 40u, (std::uint32_t) width, (std::uint32_t) height })
        put (v, 4);
    put (1, 2);
    put (24, 2);
    for (std::uint32_t v : { 0u, (std::uint32_t) (stride * height), 2835u, 2835u, 0u, 0u })
        put (v, 4);
    for (int i = 0; i < stride * height; ++i)
        s.push_back ((std::uint8_t) (64 + (i * 37) % 192));
    return s;
}

void BM_ZevaDezVoices (benchmark::State& state)
{
    kelv::ZevaDezInstrument synth;
    kelv::ChannelDef channel;
    channel.pluginState = zevaDezState();
    synth.prepare (48000.0);
    synth.configure (channel, 140.0);
    runVoices (state, synth, [&] (int n) {
        for (int i = 0; i < n; ++i)
            synth.noteOn (48 + i, 0.8f);
    });
}
BENCHMARK (BM_ZevaDezVoices)->Arg (8);

void BM_PluckedVoices (benchmark::State& state)
{
    kelv::PluckedInstrument plucked;
    plucked.prepare (48000.0);
    runVoices (state, plucked, [&] (int n) {
        for (int i = 0; i < n; ++i)
            plucked.noteOn (48 + i, 0.8f);
    });
}
BENCHMARK (BM_PluckedVoices)->Arg (16);
/** Every instrument kind the factory makes, 16 notes from key 48 at 48 kHz with its default
    settings: ns per note per output sample (kinds the rack builds itself come out as drums). */
void BM_EveryInstrumentKind (benchmark::State& state)
{
    auto inst = kelv::createInstrument ((kelv::InstrumentKind) state.range (0), benchSample());
    inst->prepare (48000.0);
    kelv::ChannelDef channel;
    channel.instrument = (std::uint8_t) state.range (0);
    inst->configure (channel, 120.0);
    runVoices (
        state, *inst,
        [&] (int n)
        {
            for (int i = 0; i < n; ++i)
                inst->noteOn (48 + i, 0.8f);
        },
        16);
    state.SetLabel (std::string (kelv::instrumentKindName ((int) state.range (0))));
    state.counters["ns_per_voice_sample"] = benchmark::Counter (16.0 * blockSize * (double) state.iterations(),
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_EveryInstrumentKind)->DenseRange (0, 48)->ArgName ("kind");
} // namespace
