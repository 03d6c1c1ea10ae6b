// Pitch-edit rendering of a minute of a sung-like mono recording (report the real-time multiple as
// 60 s / the time per iteration), and the pitch-edit effect per 256-sample stereo block at 48 kHz.
#include "engine/samples/SampleData.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "fx/pitch/TuneParams.h"
#include "fx/pitch/PitchAnalysis.h"
#include "fx/pitch/PitchEditEngine.h"
#include "fx/pitch/PitchEditRender.h"
#include "fx/pitch/PsolaShifter.h"
#include "fx/pitch/TimeWarp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
/** A minute of a voice-like melody at 44.1 kHz: one pulse per period through a formant. */
kelv::SampleData minuteOfMelody()
{
    kelv::SampleData s;
    s.sampleRate = 44100.0;
    s.left.resize (44100 * 60);
    double phase = 0.0, ring = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        const double key = 57.0 + (double) ((i / 22050) % 8);
        const double hz = 440.0 * std::pow (2.0, (key - 69.0) / 12.0);
        phase += hz / 44100.0;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            ring = 0.5;
        }
        ring *= 0.985;
        s.left[i] = (float) (ring * std::sin (6.283185307179586 * 700.0 * (double) i / 44100.0) + 0.1 * std::sin (6.283185307179586 * phase));
    }
    return s;
}

// Every note raised by two semitones with its formant kept: the whole minute is resynthesised.
void BM_PitchEditRenderMinute (benchmark::State& state)
{
    const auto sample = minuteOfMelody();
    auto model = kelv::tonovofx::analyse (sample);
    for (auto& n : model.notes)
        n.pitchOffset = state.range (0) != 0 ? 2.0 : 0.0;
    if (state.range (0) == 0 && ! model.notes.empty())
        model.notes.front().volume = 0.9; // one edited note: mostly dry copy
    model.refresh();
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::tonovofx::renderPitchEdit (sample, model));
    state.SetLabel (std::to_string (model.notes.size()) + " notes");
}
BENCHMARK (BM_PitchEditRenderMinute)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (2);

void BM_TimeWarpRenderMinute (benchmark::State& state)
{
    const auto sample = minuteOfMelody();
    kelv::tonovofx::WarpModel model { (std::int64_t) sample.left.size(), {} };
    for (std::int64_t k = 1; k < 60; ++k)
        model.appendMarker (k * 44100, k * 44100 + (k % 2 == 0 ? 0 : 4410));
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::tonovofx::renderTimeWarp (sample, model));
}
BENCHMARK (BM_TimeWarpRenderMinute)->Unit (benchmark::kMillisecond)->Iterations (2);

// Arg 0: the sample at the device rate (plain add); arg 1: a 44.1 kHz sample (interpolated).
void BM_PitchEditEffectBlock (benchmark::State& state)
{
    auto sample = std::make_shared<kelv::SampleData> (minuteOfMelody());
    sample->sampleRate = state.range (0) != 0 ? 44100.0 : 48000.0;
    kelv::tonovofx::Engine engine (sample);
    engine.prepare (48000.0);
    std::vector<float> params (192, 0.0f), left (256, 0.0f), right (256, 0.0f);
    params[0] = 1.0f;
    double ticks = 0.0;
    for (auto _ : state)
    {
        engine.setPosition (ticks);
        engine.setIntState (1);
        engine.process (left.data(), right.data(), 256, params.data(), 120.0);
        ticks = ticks > 1.0e6 ? 0.0 : ticks + 256.0 * 120.0 * 960.0 / (48000.0 * 60.0);
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_PitchEditEffectBlock)->Arg (0)->Arg (1);
} // namespace

namespace
{
// The shifter per 256-sample stereo block at 48 kHz: arg 0 ratios 1 (the default), arg 1 an
// octave up with formants moved (most grains per sample), arg 2 the lowest voice's longest period.
void BM_PsolaShifterBlock (benchmark::State& state)
{
    auto shifter = std::make_unique<kelv::pitch::PsolaShifter>();
    const double maxPeriod = state.range (0) == 2 ? 48000.0 / 40.0 : 48000.0 / 70.0;
    shifter->configure (48000.0, maxPeriod, (int) (maxPeriod * 2.5));
    const double period = state.range (0) == 2 ? 1100.0 : 218.0;
    const double ratio = state.range (0) == 0 ? 1.0 : 2.0, formant = state.range (0) == 1 ? 1.5 : 1.0;
    std::vector<float> tone (4800);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) std::sin (6.283185307179586 * (double) i / period);
    size_t at = 0;
    float frame[2], out[2];
    for (auto _ : state)
    {
        shifter->setPeriod (period, true);
        for (int i = 0; i < 256; ++i)
        {
            frame[0] = frame[1] = tone[at];
            at = (at + 1) % tone.size();
            shifter->setRatios (ratio, formant);
            shifter->processFrame (frame, out, 2);
        }
        benchmark::DoNotOptimize (out[0]);
    }
}
BENCHMARK (BM_PsolaShifterBlock)->Arg (0)->Arg (1)->Arg (2);
} // namespace

namespace
{
// The pitch-correction effect per 256-sample stereo block at 48 kHz on a sung-like tone: arg 0 the
// default settings, arg 1 the most expensive (Instrument range, transposed, synthetic vibrato with
// formant, drive stage and a held reference tone).
void BM_TuneBlock (benchmark::State& state)
{
    auto fx = kelv::createNativeEffect (kelv::EffectKind::kelvTune);
    fx->prepare (48000.0);
    auto slot = kelv::initEffectSlot (kelv::EffectKind::kelvTune);
    kelv::KeySet keys[1];
    if (state.range (0) != 0)
    {
        using namespace kelv::kelvtune;
        for (const auto& [i, v] : { std::pair { rangeParam, 1.0f }, { transposeParam, 0.75f }, { vibratoShapeParam, 1.0f / 3.0f },
                                    { vibratoFormantParam, 1.0f }, { vibratoAmplitudeParam, 0.5f }, { driveStageParam, 1.0f },
                                    { driveParam, 0.5f }, { referenceToneParam, 1.0f }, { midiParam, 1.0f / 128.0f }, { learnMidiParam, 1.0f } })
            slot.params[(size_t) i] = v;
        keys[0].add (60);
        keys[0].add (64);
    }
    std::vector<float> tone (48000);
    const double period = 48000.0 / 220.0;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        const double t = std::fmod ((double) i, period);
        tone[i] = (float) (0.5 * std::exp (-t / 60.0) * std::sin (6.283185307179586 * 800.0 * t / 48000.0));
    }
    std::vector<float> left (256), right (256);
    size_t at = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < 256; ++i)
            left[i] = right[i] = tone[(at + i) % tone.size()];
        at += 256;
        fx->setNoteInput (keys, 1);
        fx->process (left.data(), right.data(), 256, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_TuneBlock)->Arg (0)->Arg (1);
} // namespace
