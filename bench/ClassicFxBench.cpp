// Classic DO Rodive effects: cost of one 256-sample stereo block at 48 kHz with default and with
// the most expensive settings, and the convolution engine against a plain uniformly partitioned
// FFT convolution of the same responses.

#include "fx/EffectFactory.h"
#include "fx/convolver/ConvolverEngine.h"
#include "fx/convolver/ConvolverState.h"
#include "fx/roderizizo/AmpCabUnit.h"
#include "fx/rozo/RozoState.h"
#include "fx/vizofildor/FildorEngine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
constexpr int block = 256;

std::vector<float> testSignal (unsigned seed)
{
    std::vector<float> v (block);
    unsigned x = seed;
    for (int i = 0; i < block; ++i)
    {
        x = x * 1664525u + 1013904223u;
        v[(size_t) i] = 0.3f * (float) std::sin (0.05 * i) + 0.1f * ((float) (x >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

void runSlot (benchmark::State& state, const kelv::EffectSlot& slot)
{
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    const auto inL = testSignal (1), inR = testSignal (2);
    std::vector<float> left (block), right (block);
    for (auto _ : state)
    {
        left = inL;
        right = inR;
        fx->process (left.data(), right.data(), block, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}

void runClassic (benchmark::State& state, kelv::EffectKind kind, std::initializer_list<std::pair<int, float>> values)
{
    auto slot = kelv::initEffectSlot (kind);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    runSlot (state, slot);
}

kelv::convolver::PreparedImpulse responseOf (double seconds)
{
    const size_t n = (size_t) (seconds * 48000.0);
    kelv::convolver::PreparedImpulse p;
    p.left.resize (n);
    p.right.resize (n);
    unsigned x = 9;
    for (size_t i = 0; i < n; ++i)
    {
        const float env = std::exp (-6.0f * (float) i / (float) n);
        x = x * 1664525u + 1013904223u;
        p.left[i] = env * ((float) (x >> 8) / 8388608.0f - 1.0f);
        x = x * 1664525u + 1013904223u;
        p.right[i] = env * ((float) (x >> 8) / 8388608.0f - 1.0f);
    }
    p.tailLength = (std::int32_t) n;
    return p;
}

/** The plain reference: every partition of one block size, one transform pair per block, a
    block of latency. */
class UniformConvolver
{
public:
    explicit UniformConvolver (const kelv::convolver::PreparedImpulse& h) : fft (2 * block)
    {
        partitions = (int) ((h.left.size() + block - 1) / block);
        spectra.assign ((size_t) partitions * 2 * block, {});
        std::vector<std::complex<double>> buffer (2 * block);
        for (int j = 0; j < partitions; ++j)
        {
            std::fill (buffer.begin(), buffer.end(), std::complex<double> {});
            for (int i = 0; i < block && (size_t) (j * block + i) < h.left.size(); ++i)
                buffer[(size_t) i] = { h.left[(size_t) (j * block + i)], h.right[(size_t) (j * block + i)] };
            fft.transform (buffer.data(), false);
            std::copy (buffer.begin(), buffer.end(), spectra.begin() + (std::ptrdiff_t) j * 2 * block);
        }
        history.assign ((size_t) partitions * 2 * block, {});
        work.assign (2 * block, {});
        previous.assign (block, {});
    }

    /** Convolves the left channel with the left response (the packed transform carries both). */
    void process (float* left, float* right)
    {
        for (int i = 0; i < block; ++i)
        {
            work[(size_t) i] = previous[(size_t) i];
            work[(size_t) (block + i)] = { left[i], right[i] };
            previous[(size_t) i] = work[(size_t) (block + i)];
        }
        fft.transform (work.data(), false);
        newest = (newest + partitions - 1) % partitions;
        std::copy (work.begin(), work.end(), history.begin() + (std::ptrdiff_t) newest * 2 * block);
        std::fill (work.begin(), work.end(), std::complex<double> {});
        for (int k = 0; k < partitions; ++k)
        {
            const auto* x = history.data() + (size_t) ((newest + k) % partitions) * 2 * block;
            const auto* h = spectra.data() + (size_t) k * 2 * block;
            for (int m = 0; m < 2 * block; ++m)
                work[(size_t) m] += std::complex<double> (x[m]) * std::complex<double> (h[m]);
        }
        fft.transform (work.data(), true);
        for (int i = 0; i < block; ++i)
        {
            left[i] = (float) (work[(size_t) (block + i)].real() / (2 * block));
            right[i] = (float) (work[(size_t) (block + i)].imag() / (2 * block));
        }
    }

private:
    kelv::convolver::Fft fft;
    int partitions = 1, newest = 0;
    std::vector<std::complex<float>> spectra, history;
    std::vector<std::complex<double>> work, previous;
};

void BM_ConvolverEngine (benchmark::State& state)
{
    kelv::convolver::Engine engine;
    engine.setSampleRate (48000);
    engine.load (responseOf ((double) state.range (0) / 10.0));
    engine.setParams ({ 1000, 1000, 0, 0 });
    engine.reset();
    const auto inL = testSignal (1), inR = testSignal (2);
    std::vector<float> left (block), right (block);
    for (auto _ : state)
    {
        left = inL;
        right = inR;
        engine.process (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}

void BM_UniformPartitionedConvolution (benchmark::State& state)
{
    UniformConvolver plain (responseOf ((double) state.range (0) / 10.0));
    const auto inL = testSignal (1), inR = testSignal (2);
    std::vector<float> left (block), right (block);
    for (auto _ : state)
    {
        left = inL;
        right = inR;
        plain.process (left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}
} // namespace

#define KELV_CLASSIC_BENCH(name, kind, ...) \
    static void BM_Classic_##name (benchmark::State& s) { runClassic (s, kelv::EffectKind::kind, __VA_ARGS__); } \
    BENCHMARK (BM_Classic_##name);

KELV_CLASSIC_BENCH (PhaseInverter, drPhaseInverter, {})
KELV_CLASSIC_BENCH (Center, drCenter, {})
KELV_CLASSIC_BENCH (BassBoost, drBassBoost, {})
KELV_CLASSIC_BENCH (SevenBandEq, dr7BandEq, {})
KELV_CLASSIC_BENCH (SevenBandEqAllBands, dr7BandEq, { { 0, 0.9f }, { 1, 0.1f }, { 2, 0.8f }, { 3, 0.2f }, { 4, 0.7f }, { 5, 0.3f }, { 6, 0.6f } })
KELV_CLASSIC_BENCH (Delay1, drDelay1, {})
KELV_CLASSIC_BENCH (Delay1PingPongLongest, drDelay1, { { 4, 1.0f }, { 5, 1.0f }, { 1, 1.0f }, { 2, 0.3f } })
KELV_CLASSIC_BENCH (Revora2, revora2, {})
KELV_CLASSIC_BENCH (Revora2Modulated, revora2, { { 14, 1.0f }, { 13, 1.0f }, { 9, 0.2f }, { 3, 1.0f }, { 0, 0.1f } })
KELV_CLASSIC_BENCH (Revora1, revora1, {})
KELV_CLASSIC_BENCH (Revora1LargeRoom, revora1, { { 3, 1.0f }, { 2, 1.0f } })
KELV_CLASSIC_BENCH (PitchShifter, drPitchShifter, {})
KELV_CLASSIC_BENCH (PitchShifterAccurateEcho, drPitchShifter, { { 0, 0.75f }, { 14, 1.0f }, { 10, 1.0f }, { 9, 0.5f }, { 3, 0.5f } })
KELV_CLASSIC_BENCH (PitchShifterGranularDense, drPitchShifter, { { 13, 1.0f }, { 5, 1.0f }, { 4, 1.0f }, { 0, 0.75f }, { 10, 0.33f } })
KELV_CLASSIC_BENCH (DiraRizi, diraRizi, {})
// Two stereo feed-forward voices with the envelope on the decay, the largest room and full modulation.
KELV_CLASSIC_BENCH (DiraRiziFeedForward, diraRizi, { { 39, 1.0f }, { 41, 1.0f }, { 42, 0.0f }, { 43, 1.0f }, { 44, 1.0f }, { 28, 1.0f }, { 9, 1.0f }, { 11, 1.0f } })
KELV_CLASSIC_BENCH (DiraRiziSpace, diraRizi, { { 53, 1.0f } })
KELV_CLASSIC_BENCH (DiraRiziSpacePlate, diraRizi, { { 53, 1.0f }, { 54, 1.0f }, { 55, 1.0f }, { 59, 1.0f }, { 62, 0.5f } })
static void BM_Classic_ConvolverTwoSeconds (benchmark::State& s)
{
    // A Convolver slot holding a 2 s float WAV response, as an imported project would carry it.
    const auto response = responseOf (2.0);
    std::vector<std::uint8_t> wav;
    const auto put = [&wav] (std::uint32_t v, int bytes) { for (int i = 0; i < bytes; ++i) wav.push_back ((std::uint8_t) (v >> (8 * i))); };
    const std::uint32_t frames = (std::uint32_t) response.left.size();
    wav.insert (wav.end(), { 'R', 'I', 'F', 'F' });
    put (0, 4);
    wav.insert (wav.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put (16, 4), put (3, 2), put (2, 2), put (48000, 4), put (48000 * 8, 4), put (8, 2), put (32, 2);
    wav.insert (wav.end(), { 'd', 'a', 't', 'a' });
    put (frames * 8, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (float v : { response.left[i], response.right[i] })
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, 4);
            put (bits, 4);
        }
    std::vector<std::uint8_t> dr;
    const auto putDr = [&dr] (std::uint32_t v) { for (int i = 0; i < 4; ++i) dr.push_back ((std::uint8_t) (v >> (8 * i))); };
    putDr (15), putDr (1000), putDr (1000), putDr (0), putDr (0);
    dr.push_back (0), dr.push_back (0);
    putDr ((std::uint32_t) wav.size());
    dr.insert (dr.end(), wav.begin(), wav.end());
    dr.insert (dr.end(), 36, 0);
    for (int e = 0; e < 5; ++e)
        dr.insert (dr.end(), 32, 0);
    dr.insert (dr.end(), 4 + 4 + 20, 0);
    auto slot = kelv::initEffectSlot (kelv::EffectKind::convolver);
    slot.state = kelv::convolver::makeStateChunk (dr, {});
    runSlot (s, slot);
}
BENCHMARK (BM_Classic_ConvolverTwoSeconds);

static void runRozo (benchmark::State& s, int oversample)
{
    // Every band sounding, as a ROZO blob of an imported project holds them.
    std::vector<std::uint8_t> blob (4139, 0);
    const auto put = [&blob] (size_t at, std::uint32_t v) { std::memcpy (blob.data() + at, &v, 4); };
    put (0, 4);
    const float one = 1.0f;
    for (size_t at = 748; at < 4096; at += 4)
        std::memcpy (blob.data() + at, &one, 4);
    put (4096, 0), put (4100, 128), put (4104, 0), put (4108, 170), put (4112, 128), put (4116, (std::uint32_t) oversample), put (4120, 150);
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rozo);
    slot.state = blob;
    kelv::rozofx::paramsFromState (*kelv::rozofx::parseState (blob), slot.params.data());
    runSlot (s, slot);
}
static void BM_Classic_Rozo (benchmark::State& s) { runRozo (s, 0); }
static void BM_Classic_RozoOversampled (benchmark::State& s) { runRozo (s, 2); }
BENCHMARK (BM_Classic_Rozo);
BENCHMARK (BM_Classic_RozoOversampled);

// Impulse lengths in tenths of a second: 0.5 s, 2 s and 10 s.
BENCHMARK (BM_ConvolverEngine)->Arg (5)->Arg (20)->Arg (100);
BENCHMARK (BM_UniformPartitionedConvolution)->Arg (5)->Arg (20)->Arg (100);

namespace
{
/** A Vizo Fildor state with `units` enabled units of one filter type, every target at rest. */
kelv::fildor::State fildorState (int units, int type, int stages, int oversampling, bool everything)
{
    kelv::fildor::State s;
    s.oversampling = oversampling;
    for (int u = 0; u < 8; ++u)
    {
        auto& unit = s.units[(size_t) u];
        unit.param = { 128, 140, 150, 128, 64, 32, 128, 64, 0, 128, 128, 64 };
        unit.enabled = u < units;
        unit.filterType = type;
        unit.stages = stages;
        unit.shaperOn = everything;
        unit.shaperCurve.points = { { 0.0f, 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, 0.4f, 0 } };
        for (int k = 0; k < 8; ++k)
        {
            auto& a = unit.articulators[(size_t) k];
            const bool additive = k == 0 || k == 2 || k == 3;
            a.base = additive ? 0.0f : 1.0f;
            kelv::fildor::Curve flat;
            flat.points = { { 0.0f, additive ? 0.5f : 1.0f, 0.0f, 0 } };
            a.mapX = a.mapY = flat;
            a.mapFollower = flat;
            if (everything)
            {
                a.lfoCurve.points = { { 0.0f, 0.8f, 0.0f, 0 } };
                a.lfoCurve.enabled = 1;
                a.mapFollower.points[0].value = additive ? 0.6f : 0.9f;
            }
        }
    }
    return s;
}

void runFildor (benchmark::State& state, const kelv::fildor::State& settings)
{
    kelv::fildor::Engine engine (std::make_shared<kelv::fildor::State> (settings));
    engine.setSampleRate (48000);
    engine.setTransport (true, 0.0);
    const auto inL = testSignal (1), inR = testSignal (2);
    std::vector<float> frames (2 * block);
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            frames[(size_t) (2 * i)] = inL[(size_t) i];
            frames[(size_t) (2 * i + 1)] = inR[(size_t) i];
        }
        engine.process (frames.data(), block);
        benchmark::DoNotOptimize (frames.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}
} // namespace

// One state-variable unit at the DR default of 2x oversampling; then all eight units as driven
// three-stage ladders with shapers, LFOs and follower mappings at 16x.
static void BM_Classic_VizoFildor (benchmark::State& s) { runFildor (s, fildorState (1, 0, 1, 1, false)); }
static void BM_Classic_VizoFildorEverything (benchmark::State& s) { runFildor (s, fildorState (8, 11, 3, 4, true)); }
BENCHMARK (BM_Classic_VizoFildor);
BENCHMARK (BM_Classic_VizoFildorEverything);

namespace
{
void putWord (std::vector<std::uint8_t>& b, std::int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * k)));
}

/** A Roderizizo slot of DR records (category, type, oversampling exponent) at unity levels. */
kelv::EffectSlot roderizizoSlot (std::initializer_list<std::array<int, 3>> modules)
{
    std::vector<std::uint8_t> b;
    putWord (b, 5);
    putWord (b, (std::int32_t) modules.size());
    for (const auto& m : modules)
    {
        putWord (b, 4);
        putWord (b, m[0]);
        putWord (b, m[1]);
        putWord (b, m[2]);
        b.push_back (1); // low cut
        b.push_back (0);
        putWord (b, m[1]);
        b.push_back (1); // smoothed filter controls
        putWord (b, 0);
        for (int i = 0; i < 49; ++i)
            putWord (b, i == 36 || i == 38 ? 5000 : (i == 37 ? 10000 : (i == 39 || i == 40 ? 6000 : 64)));
        putWord (b, 0);
        putWord (b, 0);
    }
    b.push_back (1);
    auto slot = kelv::initEffectSlot (kelv::EffectKind::roderizizo);
    slot.state = b;
    return slot;
}
} // namespace

// One tube-style waveshaper without oversampling; then four modules at their heaviest: a 16x
// noise fuzz, a 16x smoothed ladder (its map composed per sample), a 16x sine stage and a 16x phaser.
static void BM_Classic_Roderizizo (benchmark::State& s) { runSlot (s, roderizizoSlot ({ { 0, 3, 0 } })); }
static void BM_Classic_RoderizizoHeaviest (benchmark::State& s)
{
    runSlot (s, roderizizoSlot ({ { 0, 16, 4 }, { 1, 11, 4 }, { 0, 0, 4 }, { 1, 16, 4 } }));
}
static void BM_Classic_RoderizizoChorus (benchmark::State& s) { runSlot (s, roderizizoSlot ({ { 2, 0, 0 } })); }
BENCHMARK (BM_Classic_Roderizizo);
BENCHMARK (BM_Classic_RoderizizoHeaviest);
BENCHMARK (BM_Classic_RoderizizoChorus);

// The cabinet's zero-latency convolution with a one-second stereo response (all four bands).
static void BM_Classic_RoderizizoCabinet (benchmark::State& state)
{
    const auto response = responseOf (1.0);
    kelv::roderizizo::AmpCabUnit cabinet;
    cabinet.load (response.left, response.right, 1.0f, 48000.0);
    cabinet.setMatrices (0, 0, 48000.0);
    cabinet.reserve (block);
    const auto inL = testSignal (1), inR = testSignal (2);
    std::vector<float> in (2 * block), out (2 * block);
    for (int i = 0; i < block; ++i)
        in[(size_t) (2 * i)] = inL[(size_t) i], in[(size_t) (2 * i + 1)] = inR[(size_t) i];
    for (auto _ : state)
    {
        cabinet.process (in.data(), out.data(), block);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_Classic_RoderizizoCabinet);
