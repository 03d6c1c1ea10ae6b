// The re-created DR generators of the kick, FM, table-oscillator and one-shot drum kinds: eight
// held voices at default settings and at a costly patch. Items are voice-samples at 48 kHz.
#include "instruments/GeneratorCreators.h"
#include "instruments/drgen/common/DrGenBytes.h"
#include "instruments/drgen/ri10/Ri10State.h"
#include "instruments/drgen/vivurirer/VivuRirerState.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "model/ChannelDef.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
constexpr int drGenVoices = 8;

void writeBytes (const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write ((const char*) bytes.data(), (std::streamsize) bytes.size());
}

/** A folder holding a DizaVuzu wave table and noise sample and a VivuRirer wave data file. */
const std::filesystem::path& drGenBenchData()
{
    static const auto folder = [] {
        auto dir = std::filesystem::temp_directory_path() / "kelv-drgen-bench";
        std::filesystem::create_directories (dir / "Noise Samples");
        auto wave = [] (int frames, auto sample) {
            std::vector<std::uint8_t> b { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 3, 0, 1, 0 };
            b.resize (b.size() + 8, 0);
            b.insert (b.end(), { 4, 0, 32, 0, 'd', 'a', 't', 'a' });
            b.resize (b.size() + 4, 0);
            kelv::drgen::putLe32 (b.data() + b.size() - 4, frames * 4);
            for (int i = 0; i < frames; ++i)
            {
                const float v = sample (i);
                const auto* p = (const std::uint8_t*) &v;
                b.insert (b.end(), p, p + 4);
            }
            return b;
        };
        writeBytes (dir / "sounddata", wave (4096, [] (int i) { return (float) std::sin (i * 2.0 * 3.141592653589793 / 1024.0); }));
        writeBytes (dir / "Noise Samples" / "hiss.wav", wave (44100, [] (int i) { return (float) std::sin (i * 1.7) * 0.5f; }));
        std::vector<float> harmonics (2048, 0.0f);
        for (int n = 0; n < 1024; ++n)
            harmonics[(size_t) n] = 1.0f / (float) (n + 1);
        std::vector<std::uint8_t> raw (8192);
        std::memcpy (raw.data(), harmonics.data(), raw.size());
        writeBytes (dir / "oscdata.dat", raw);
        return dir;
    }();
    return folder;
}

/** Renders 512-frame blocks of eight voices, starting them again every so many blocks. */
void runDrGenVoices (benchmark::State& state, kelv::Instrument& inst, int restartEvery)
{
    std::vector<float> l (512), r (512);
    inst.render (l.data(), r.data(), 512, 1.0f, 1.0f);
    int block = 0;
    for (auto _ : state)
    {
        if (block++ % restartEvery == 0)
            for (int v = 0; v < drGenVoices; ++v)
            {
                inst.noteOff (48 + 3 * v);
                inst.noteOn (48 + 3 * v, 0.8f);
            }
        inst.render (l.data(), r.data(), 512, 1.0f, 1.0f);
        benchmark::DoNotOptimize (l.data());
    }
    state.SetItemsProcessed (state.iterations() * 512 * drGenVoices);
}

std::unique_ptr<kelv::Instrument> prepared (std::unique_ptr<kelv::Instrument> inst, const kelv::ChannelDef& channel)
{
    inst->prepare (48000.0);
    inst->configure (channel, 120.0);
    return inst;
}

void BM_ZuriKickVoices (benchmark::State& state)
{
    kelv::ChannelDef channel;
    channel.pluginState.assign (28, 0);
    kelv::setZuriKickParam (channel.pluginState, 3, 256);
    if (state.range (0) != 0)
        kelv::setZuriKickParam (channel.pluginState, 5, 128); // the table shaper
    auto inst = prepared (kelv::createZuriKickInstrument(), channel);
    runDrGenVoices (state, *inst, 200);
}
BENCHMARK (BM_ZuriKickVoices)->Arg (0)->Arg (1)->ArgName ("costly");

void BM_Ri10Voices (benchmark::State& state)
{
    kelv::ChannelDef channel;
    channel.pluginState.assign (92, 0);
    channel.pluginState[0] = 2;
    kelv::setRi10Param (channel.pluginState, 1, 65536);
    if (state.range (0) != 0)
        for (unsigned i : { 3u, 5u, 7u, 10u, 12u, 13u, 14u, 16u, 18u })
            kelv::setRi10Param (channel.pluginState, i, 40000);
    auto inst = prepared (kelv::createRi10Instrument(), channel);
    runDrGenVoices (state, *inst, 1 << 30);
}
BENCHMARK (BM_Ri10Voices)->Arg (0)->Arg (1)->ArgName ("costly");

void BM_VivuRirerVoices (benchmark::State& state)
{
    std::vector<std::uint8_t> s { 'S', 'S', 'R', 'D', 0, 0, 0, 0 };
    s.resize (30, 0);
    s.resize (34, 0);
    s.resize (s.size() + 4, 0);
    kelv::drgen::putLe32 (s.data() + s.size() - 4, 4 * 43 + 4);
    s.resize (s.size() + 4, 0);
    auto params = kelv::vivuRirerDefaults();
    params[0] = 0.0f; // poly
    if (state.range (0) != 0)
        for (auto [index, value] : { std::pair { 5, 0.6f }, { 9, 0.8f }, { 7, 0.3f }, { 25, 1.0f }, { 27, 0.3f }, { 28, 1.0f }, { 33, 1.0f }, { 37, 1.0f } })
            params[(size_t) index] = value;
    for (float v : params)
    {
        const auto* p = (const std::uint8_t*) &v;
        s.insert (s.end(), p, p + 4);
    }
    kelv::ChannelDef channel;
    channel.pluginState = s;
    channel.sample = (drGenBenchData() / "oscdata.dat").string();
    auto inst = prepared (kelv::createVivuRirerInstrument(), channel);
    runDrGenVoices (state, *inst, 1 << 30);
}
BENCHMARK (BM_VivuRirerVoices)->Arg (0)->Arg (1)->ArgName ("costly");

void BM_DizaVuzuVoices (benchmark::State& state)
{
    std::vector<std::uint8_t> s (1384, 0);
    std::memcpy (s.data(), "SSRD", 4);
    std::memcpy (s.data() + 8, "1kiK", 4);
    float params[23] = { 0.5f, 0.5f, 1.0f, 0.2f, 0.0f, 0.0f, 0.5f, 0.3f, 0.3f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f,
                         0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f };
    if (state.range (0) != 0)
    {
        std::memcpy (s.data() + 268, "hiss.wav", 8);
        params[1] = 1.0f;  // four times the internal rate
        params[4] = 0.8f;  // clipper drive
        params[15] = 0.5f; // click
        params[21] = 0.7f; // noise layer
    }
    std::memcpy (s.data() + 1292, params, sizeof params);
    kelv::ChannelDef channel;
    channel.pluginState = s;
    channel.sample = drGenBenchData().string();
    auto inst = prepared (kelv::createDizaVuzuInstrument(), channel);
    runDrGenVoices (state, *inst, 60);
}
BENCHMARK (BM_DizaVuzuVoices)->Arg (0)->Arg (1)->ArgName ("costly");
} // namespace
