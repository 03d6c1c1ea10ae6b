// Classic effects V: cost of one 256-sample stereo block at 48 kHz with default and with the most
// expensive settings, the song position moving as in playback.

#include "fx/EffectFactory.h"
#include "fx/classic5/GozoBeatState.h"
#include "fx/EffectSlotRules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int classic5Block = 256;
constexpr double classic5Rate = 48000.0;

/** Two tones whose mix differs per channel. */
std::vector<float> classic5Signal (double mix)
{
    std::vector<float> v (classic5Block);
    double phase = 0.0;
    std::generate (v.begin(), v.end(), [&]
                   {
                       phase += 1.0;
                       return (float) ((1.0 - mix) * 0.4 * std::sin (0.031 * phase) + mix * 0.3 * std::sin (0.47 * phase));
                   });
    return v;
}

void runClassic5Playing (benchmark::State& state, const kelv::EffectSlot& slot)
{
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (classic5Rate);
    const auto inL = classic5Signal (0.3), inR = classic5Signal (0.6);
    std::vector<float> left (classic5Block), right (classic5Block);
    double ticks = 0.0;
    for (auto _ : state)
    {
        left = inL;
        right = inR;
        fx->setPosition (ticks);
        fx->process (left.data(), right.data(), classic5Block, slot.params.data(), 120.0);
        ticks += classic5Block * 2.0 * 960.0 / classic5Rate;
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * classic5Block);
}

void BM_GozoBeatDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::gozoBeat)); }
BENCHMARK (BM_GozoBeatDefault);

// "Scratch" runs faster and slower than normal (per-sample cutoffs, 16 taps), "Tremolo" with
// tension, a partial time mix and the DC filter.
void BM_GozoBeatScratchTremolo (benchmark::State& state)
{
    using namespace kelv::gozobeat;
    auto slot = kelv::initEffectSlot (kelv::EffectKind::gozoBeat);
    slot.params[0] = paramFromValue (0, 14);
    slot.params[1] = paramFromValue (1, 17);
    slot.params[2] = 0.8f;
    slot.params[6] = 0.8f;
    auto read = stateFromBlob (slot.state);
    read.state.options[4] = 1;
    slot.state = makeStateBlob (writeState (read.state), read.ticksPerBeat);
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_GozoBeatScratchTremolo);
} // namespace

namespace
{
void BM_RurodiLimiterDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::rurodiLimiter)); }
BENCHMARK (BM_RurodiLimiterDefault);

// Compressor with a knee, eight-stage cascades, long look-ahead and hold, soft saturation.
void BM_RurodiLimiterEverything (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiLimiter);
    slot.params[0] = 0.9f;  // makeup
    slot.params[1] = 0.5f;  // saturation
    slot.params[3] = 0.6f;  // attack
    slot.params[4] = 1.0f;  // attack curve 8
    slot.params[6] = 1.0f;  // release curve 8
    slot.params[7] = 0.8f;  // sustain
    slot.params[8] = 0.2f;  // compressor on
    slot.params[10] = 0.2f; // knee
    slot.params[13] = 1.0f; // compressor curve 8
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_RurodiLimiterEverything);
} // namespace

namespace
{
void BM_RurodiCompressorDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::rurodiCompressor)); }
BENCHMARK (BM_RurodiCompressorDefault);

// Vintage with program-dependent release, deep threshold so the knee and guard work every frame.
void BM_RurodiCompressorVintageR (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiCompressor);
    slot.params[0] = 0.3f;
    slot.params[1] = 1.0f;
    slot.params[2] = 1.0f;
    slot.params[5] = 6.0f / 7.0f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_RurodiCompressorVintageR);
} // namespace

namespace
{
void BM_Delay2Default (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::rurodiDelay2)); }
BENCHMARK (BM_Delay2Default);

// Ping pong with gliding pan, filtered feedback and the longest stereo offset.
void BM_Delay2PingPongOffset (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiDelay2);
    slot.params[0] = 0.2f;
    slot.params[3] = 0.9f;
    slot.params[5] = 1.0f;
    slot.params[6] = 1.0f;
    slot.params[7] = 0.5f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_Delay2PingPongOffset);
} // namespace

namespace
{
void BM_Delay3Default (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::rurodiDelay3)); }
BENCHMARK (BM_Delay3Default);

// Keep pitch, modulation, diffusion, band-pass with cutoff modulation, reducer and distortion.
void BM_Delay3Everything (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiDelay3);
    slot.params[3] = 1.0f;
    slot.params[9] = 0.7f;
    slot.params[10] = 0.5f;
    slot.params[11] = 0.8f;
    slot.params[12] = 0.6f;
    slot.params[15] = 2.0f / 3.0f;
    slot.params[17] = 0.6f;
    slot.params[18] = 0.5f;
    slot.params[19] = 0.5f;
    slot.params[21] = 0.5f;
    slot.params[22] = 0.5f;
    slot.params[24] = 0.2f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_Delay3Everything);
} // namespace

namespace
{
void BM_StereoShaperDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::stereoShaper)); }
BENCHMARK (BM_StereoShaperDefault);

// Cross gains, a delay and the all-pass, with the difference output.
void BM_StereoShaperEverything (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::stereoShaper);
    slot.params[0] = 0.7f;
    slot.params[3] = 0.3f;
    slot.params[4] = 0.8f;
    slot.params[5] = 0.3f;
    slot.params[7] = 1.0f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_StereoShaperEverything);

void BM_StereoEnhancerWide (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::stereoEnhancer);
    slot.params[2] = 0.0f;
    slot.params[3] = 0.8f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_StereoEnhancerWide);
} // namespace

namespace
{
void BM_TransientProcessorDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::transientProcessor)); }
BENCHMARK (BM_TransientProcessorDefault);

void BM_TransientProcessorShaping (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::transientProcessor);
    slot.params[0] = 1.0f;
    slot.params[1] = 0.8f;
    slot.params[2] = 0.0f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_TransientProcessorShaping);
} // namespace

namespace
{
void BM_SpreaderDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::spreader)); }
BENCHMARK (BM_SpreaderDefault);

void BM_SpreaderWideMonoBass (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::spreader);
    slot.params[0] = 1.0f;
    slot.params[1] = 1.0f;
    slot.params[2] = 0.3f;
    slot.params[3] = 1.0f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_SpreaderWideMonoBass);
} // namespace

namespace
{
void BM_SoftClipperDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::rurodiSoftClipper)); }
BENCHMARK (BM_SoftClipperDefault);

// The lowest threshold bends every sample onto the knee.
void BM_SoftClipperLowThreshold (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiSoftClipper);
    slot.params[0] = 0.0f;
    slot.params[1] = 1.0f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_SoftClipperLowThreshold);
} // namespace

namespace
{
void BM_WaveShaperDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::rurodiWaveShaper)); }
BENCHMARK (BM_WaveShaperDefault);

// x16 oversampling with interpolated lookup, smoothing and DC removal.
void BM_WaveShaperX16 (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiWaveShaper);
    slot.params[3] = 1.0f;
    slot.params[4] = 1.0f;
    slot.params[5] = 1.0f;
    slot.params[6] = 1.0f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_WaveShaperX16);
} // namespace

namespace
{
void BM_RurodiChorusDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::rurodiChorus)); }
BENCHMARK (BM_RurodiChorusDefault);
} // namespace

namespace
{
void BM_VorixChorusDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::vorixChorus)); }
BENCHMARK (BM_VorixChorusDefault);

// Both voice banks with the high pass on.
void BM_VorixChorusDual (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::vorixChorus);
    slot.params[6] = 1.0f;
    slot.params[8] = 0.3f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_VorixChorusDual);
} // namespace

namespace
{
void BM_VintageChorusDefault (benchmark::State& state) { runClassic5Playing (state, kelv::initEffectSlot (kelv::EffectKind::vintageChorus)); }
BENCHMARK (BM_VintageChorusDefault);

// Custom mode with sine LFO, feedback, synced LFO and the gate.
void BM_VintageChorusCustom (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::vintageChorus);
    slot.params[0] = 1.0f;
    slot.params[3] = 1.0f;
    slot.params[10] = 0.5f;
    slot.params[14] = 1.0f;
    slot.params[15] = 1.0f;
    runClassic5Playing (state, slot);
}
BENCHMARK (BM_VintageChorusCustom);
} // namespace
