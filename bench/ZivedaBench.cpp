// FM engine tables and filters: the cost of building a band-limited copy of an operator table
// (done on the audio thread at a voice's first use of a pitch range) and of one filter unit per sample.
#include "instruments/ziveda/ZivedaFilters.h"
#include "instruments/ziveda/ZivedaOperatorWaveform.h"
#include "instruments/ziveda/ZivedaWaveCache.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
kelv::ziveda::Patch sawPatch()
{
    kelv::ziveda::Patch patch;
    std::vector<uint8_t> block (kelv::ziveda::OperatorShape::blockSize, 0);
    const float level = 1.0f;
    const int32_t shape = 256, bandLimit = 128;
    std::memcpy (block.data() + 12, &level, 4);
    std::memcpy (block.data() + 2060, &shape, 4);
    std::memcpy (block.data() + 2076, &bandLimit, 4);
    block[2087] = 1;
    patch.state.sections[0].shapeBlock = block;
    kelv::ziveda::buildOperatorWaveform (patch, 0);
    return patch;
}

/** One table built per iteration: every lookup asks for a new harmonic range. */
void BM_ZivedaBandLimitedTableBuild (benchmark::State& state)
{
    const auto patch = sawPatch();
    const bool highQuality = state.range (0) != 0;
    kelv::ziveda::WaveCache cache;
    cache.prepare();
    int step = 0;
    for (auto _ : state)
    {
        int length = 0, entry = -1;
        const double frequency = 60.0 + (step++ % 500) * 7.0;
        benchmark::DoNotOptimize (cache.bandLimitedTable (patch, 0, (float) (frequency / 48000.0), 48000.0, highQuality, length, entry));
        cache.release (entry);
    }
}
BENCHMARK (BM_ZivedaBandLimitedTableBuild)->Arg (0)->Arg (1)->ArgName ("highQuality");

void BM_ZivedaOperatorWaveform (benchmark::State& state)
{
    auto patch = sawPatch();
    for (auto _ : state)
    {
        kelv::ziveda::buildOperatorWaveform (patch, 0);
        benchmark::DoNotOptimize (patch.opWaveforms[0].data());
    }
}
BENCHMARK (BM_ZivedaOperatorWaveform)->Unit (benchmark::kMillisecond);

/** One unit of the given type and order over 256-sample segments; items are samples. */
void BM_ZivedaFilterUnit (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const int order = (int) state.range (1);
    kelv::ziveda::Section section;
    section.filterBlock.assign (48, 0);
    std::memcpy (section.filterBlock.data() + 44, &type, 4);
    section.values[0] = order;
    section.values[4] = 100;
    const auto setup = kelv::ziveda::makeFilterSetup (section, 48000.0);
    kelv::ziveda::FilterState unit;
    std::vector<float> buffer (256);
    int segment = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = (float) std::sin (0.05 * (double) i);
        kelv::ziveda::setFilterParameters (unit, setup, 0.4 + 0.01 * (segment++ % 8), 0.5, 0.5, 0.5, 0.5);
        kelv::ziveda::processFilterStages (unit, setup, buffer.data(), (int) buffer.size());
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) buffer.size());
}
BENCHMARK (BM_ZivedaFilterUnit)
    ->Args ({ 0, 1 })
    ->Args ({ 1, 1 })
    ->Args ({ 3, 1 })
    ->Args ({ 3, 5 })
    ->Args ({ 9, 2 })
    ->Args ({ 11, 1 })
    ->Args ({ 11, 3 })
    ->Args ({ 12, 5 })
    ->ArgNames ({ "type", "order" });
} // namespace

// Whole voices: the default sine and the costliest sound the settings allow. Items are voice-samples
// at the 48 kHz output rate, so ns per item is the cost of one voice for one sample; 1e9 / (ns * 48000)
// voices fit on one core.
#include "instruments/ziveda/ZivedaEngine.h"
#include "instruments/ziveda/ZivedaState.h"
#include "tests/instruments/ziveda/ZivedaSoundFixture.h"

namespace
{
kelv::test::ZivedaSound costliestZivedaSound()
{
    auto s = kelv::test::busyZivedaSound();
    for (int j = 0; j < 6; ++j)
    {
        s.harmonic (j, 0, 1.0f).harmonic (j, 3, 0.5f).shapeI32 (j, 2076, 128).shapeI32 (j, 8, j == 5 ? 30 : 0);
        s.sections[(size_t) j].shapeBlock[2086] = 0;
        for (int k = 0; k < 6; ++k)
        {
            s.fm (j, k, 60);
            s.rm (j, k, k == j ? 0 : 20);
        }
        s.fm (j, 8, 100).fm (j, 7, 50);
        auto& lfo = s.sections[(size_t) j].articulators[2];
        lfo.curveB = { 0, 2, { { 0.0, 1.0 } }, 0, 1 };
        lfo.settingsB[0] = 20000;
        s.volumeEnvelope (j, 0.01, 0.2, 0.7, 0.3);
    }
    s.params[1] = 64; // master LFO depth
    for (int f = 0; f < 3; ++f)
    {
        auto& section = s.sections[(size_t) (6 + f)];
        const int32_t type = 11;
        std::memcpy (section.filterBlock.data() + 44, &type, 4);
        section.filterBlock[0] = 1; // double rate
        section.values[0] = 5;
        section.values[2] = 120;
        section.values[4] = 64;
        section.articulators[1].head2 = 1.0f;
        for (int j = 0; j < 6; ++j)
            s.fm (6 + f, j, 100);
        s.fm (6 + f, 8, 100);
    }
    s.params[173] = 9;
    s.params[177] = 64;
    s.linkedUnison = 0;
    s.params[195] = 2; // four times oversampled
    s.params[193] = 1; // fine control rate
    return s;
}

void BM_ZivedaVoices (benchmark::State& state)
{
    const bool costly = state.range (0) != 0;
    const int notes = (int) state.range (1);
    const auto sound = costly ? costliestZivedaSound() : kelv::test::ZivedaSound {};
    kelv::ziveda::Synth synth;
    synth.prepare (48000.0, false, 512);
    synth.setPatch (kelv::ziveda::parsePatch (sound.state()));
    std::vector<float> l (512), r (512);
    const auto start = [&] {
        synth.engine->voices.clear();
        for (auto& v : synth.engine->voicePool)
            synth.engine->freeVoice (v);
        for (int n = 0; n < notes; ++n)
        {
            kelv::ziveda::NoteEvent e;
            e.key = (float) (48 + 5 * n);
            e.velocity = 0.8f;
            synth.startNote (e);
        }
    };
    start();
    const auto voices = (int64_t) synth.engine->voices.size();
    int64_t rendered = 0;
    for (auto _ : state)
    {
        if (rendered > 48000 * 2)
        {
            state.PauseTiming();
            start();
            rendered = 0;
            state.ResumeTiming();
        }
        synth.render (l.data(), r.data(), 512, 0.8f, 0.0f);
        rendered += 512;
        benchmark::DoNotOptimize (l.data());
    }
    state.SetItemsProcessed (state.iterations() * 512 * voices);
    state.counters["voices"] = (double) voices;
}
BENCHMARK (BM_ZivedaVoices)->Args ({ 0, 8 })->Args ({ 1, 1 })->ArgNames ({ "costly", "notes" });
} // namespace
