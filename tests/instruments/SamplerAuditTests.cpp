// Measurements of the sampler against the pitches, times, levels and laws it is meant to give,
// each rendered through the instrument as a channel would set it.
#include "engine/samples/SampleData.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/SamplerInstrument.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;

std::shared_ptr<const SampleData> sineSample (double hz, int frames, double rate, float amp = 0.5f)
{
    auto d = std::make_shared<SampleData>();
    d->sampleRate = rate;
    d->left.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        d->left[(size_t) i] = amp * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return d;
}

std::shared_ptr<const SampleData> constantSample (float value, int frames, double rate = 48000.0)
{
    auto d = std::make_shared<SampleData>();
    d->sampleRate = rate;
    d->left.assign ((size_t) frames, value);
    return d;
}

struct Sampler
{
    SamplerInstrument inst;
    ChannelDef channel;

    Sampler (std::shared_ptr<const SampleData> s, double rate) : inst (std::move (s), false)
    {
        inst.prepare (rate);
        apply();
    }

    void apply (double tempo = 120.0) { inst.configure (channel, tempo); }
};

TEST (SamplerAudit, PitchFollowsKeyPitchKnobNoteCentsAndBend)
{
    // A 500 Hz sample recorded at one rate and played at another keeps its pitch at key 60.
    struct Case { int key; float pitch; float cents; float bend; double semis; };
    const Case cases[] = { { 60, 0, 0, 0, 0 }, { 72, 0, 0, 0, 12 }, { 53, 0, 0, 0, -7 }, { 60, 5, 0, 0, 5 },
                           { 60, 0, -250, 0, -2.5 }, { 64, -2, 0, 1, 3 }, { 48, 0, 0, -12, -24 } };
    for (double deviceRate : { 44100.0, 48000.0 })
        for (double dataRate : { 44100.0, 96000.0 })
            for (const auto& c : cases)
            {
                Sampler s (sineSample (500.0, (int) dataRate * 2, dataRate), deviceRate);
                s.channel.samplerSettings.pitch = c.pitch;
                s.apply();
                s.inst.setPitchBend (c.bend);
                s.inst.setNextNote (0.0f, c.cents, false);
                s.inst.noteOn (c.key, 1.0f);
                const auto out = renderBlocks (s.inst, (int) (deviceRate * 0.25));
                const double want = 500.0 * std::pow (2.0, c.semis / 12.0);
                EXPECT_NEAR (zeroCrossingHz (out.left, deviceRate), want, want * 0.001)
                    << deviceRate << " " << dataRate << " key " << c.key << " semis " << c.semis;
            }
}

TEST (SamplerAudit, StretchBeatsSetTheWholeLengthInBeats)
{
    struct Case { float beats; double tempo; int frames; double seconds; };
    const Case cases[] = { { 4.0f, 120.0, 48000, 2.0 }, { 4.0f, 120.0, 20000, 2.0 }, { 1.0f, 90.0, 30000, 2.0 / 3.0 }, { 2.0f, 150.0, 96000, 0.8 } };
    for (const auto& c : cases)
    {
        Sampler s (constantSample (0.5f, c.frames), 48000.0);
        s.channel.samplerSettings.stretchBeats = c.beats;
        s.apply (c.tempo);
        s.inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (s.inst, 48000 * 3);
        EXPECT_NEAR ((double) silentFrom (out.left, 1e-6f) / 48000.0, c.seconds, 0.001) << c.beats << " beats, " << c.frames;
    }
}

TEST (SamplerAudit, AttackDecayAndReleaseAreStraightLines)
{
    Sampler s (constantSample (1.0f, 48000 * 4), 48000.0);
    auto& st = s.channel.samplerSettings;
    st.attack = 0.2f;
    st.decay = 1.0f;
    st.sustain = 0.5f;
    st.release = 0.4f;
    s.apply();
    s.inst.noteOn (60, 1.0f);
    const auto a = renderBlocks (s.inst, 48000);
    struct Point { double t; double level; };
    // Rise over 0.2 s, then a fall at the rate of a full fall in 1 s down to 0.5 at 0.7 s.
    const Point points[] = { { 0.1, 0.5 }, { 0.2, 1.0 }, { 0.45, 0.75 }, { 0.7, 0.5 }, { 0.9, 0.5 } };
    for (const auto& p : points)
        EXPECT_NEAR (a.left[(size_t) (p.t * 48000)], p.level, 0.002) << p.t;
    s.inst.noteOff (60);
    const auto r = renderBlocks (s.inst, 48000);
    // From 0.5 straight to 0 over the release time.
    EXPECT_NEAR (r.left[(size_t) (0.1 * 48000)], 0.375, 0.002);
    EXPECT_NEAR (r.left[(size_t) (0.3 * 48000)], 0.125, 0.002);
    EXPECT_NEAR ((double) silentFrom (r.left, 1e-7f) / 48000.0, 0.4, 0.001);
}

TEST (SamplerAudit, VelocityLawsAndPan)
{
    struct Case { bool drLaw; float velocity; double gain; };
    const Case cases[] = { { false, 1.0f, 1.0 }, { false, 0.5f, 0.5 }, { false, 0.1f, 0.1 },
                           { true, 0.78125f, 1.0 }, { true, 1.0f, (std::pow (11.0, 1.28) - 1.0) / 10.0 }, { true, 0.5f, (std::pow (11.0, 0.64) - 1.0) / 10.0 } };
    for (const auto& c : cases)
    {
        Sampler s (constantSample (0.5f, 4800), 48000.0);
        s.channel.samplerSettings.drVelocityLaw = c.drLaw;
        s.apply();
        s.inst.noteOn (60, c.velocity);
        const auto out = renderBlocks (s.inst, 256);
        EXPECT_NEAR (out.left[100], 0.5 * c.gain, 1e-5) << c.drLaw << " " << c.velocity;
    }
    struct PanCase { float pan; double left, right; };
    const PanCase pans[] = { { 0.0f, 1.0, 1.0 }, { -1.0f, std::sqrt (2.0), 0.0 }, { 0.5f, std::sqrt (2.0) * std::cos (0.375 * M_PI), std::sqrt (2.0) * std::sin (0.375 * M_PI) } };
    for (const auto& p : pans)
    {
        Sampler s (constantSample (0.5f, 4800), 48000.0);
        s.inst.setNextNote (p.pan, 0.0f, false);
        s.inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (s.inst, 256);
        EXPECT_NEAR (out.left[100], 0.5 * p.left, 1e-5) << p.pan;
        EXPECT_NEAR (out.right[100], 0.5 * p.right, 1e-5) << p.pan;
    }
    // Channel gain in dB.
    Sampler g (constantSample (0.5f, 4800), 48000.0);
    g.channel.samplerSettings.gainDb = -6.0f;
    g.apply();
    g.inst.noteOn (60, 1.0f);
    EXPECT_NEAR (renderBlocks (g.inst, 256).left[100], 0.5 * std::pow (10.0, -6.0 / 20.0), 1e-5);
}

TEST (SamplerAudit, FilterCutoffAndTypes)
{
    // The state-variable filter without resonance has Q 0.5: low-pass and high-pass -6 dB at the cut-off,
    // band-pass 0.5 at its centre.
    struct Case { int type; double hz; double gain; };
    const double fc = 1000.0;
    const Case cases[] = { { 0, fc, 0.5 }, { 2, fc, 0.5 }, { 1, fc, 0.5 }, { 0, 250.0, 1.0 / (1.0 + 1.0 / 16.0) }, { 3, fc, 0.0 } };
    for (const auto& c : cases)
    {
        Sampler s (sineSample (c.hz, 96000, 48000.0), 48000.0);
        s.channel.samplerSettings.cutoff = (float) fc;
        s.channel.samplerSettings.filterType = c.type;
        s.apply();
        s.inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (s.inst, 24000);
        EXPECT_NEAR (peak (out.left, 12000) / 0.5, c.gain, 0.01) << "type " << c.type << " at " << c.hz;
    }
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
double semitonesAt (const std::vector<float>& x, double rate, double seconds, double relativeTo, double window = 0.01)
{
    const auto from = (size_t) (seconds * rate);
    return 12.0 * std::log2 (zeroCrossingHz (x, rate, from, from + (size_t) (window * rate)) / relativeTo);
}

TEST (SamplerAudit, PortamentoGlideTimeAndVolumeLfo)
{
    {
        // portaTime 0.5: (round(0.5 x 192) / 2 + 1) / 96 = 49/96 beat, 0.2552 s at 120 BPM.
        Sampler s (sineSample (500.0, 96000 * 2, 48000.0), 48000.0);
        s.channel.samplerSettings.porta = true;
        s.channel.samplerSettings.portaTime = 0.5f;
        s.apply();
        s.inst.noteOn (60, 1.0f);
        renderBlocks (s.inst, 4800);
        s.inst.allNotesOff();
        renderBlocks (s.inst, 480); // the first voice's 3 ms fade
        s.inst.noteOn (72, 1.0f);
        const auto out = renderBlocks (s.inst, 48000);
        const double glide = 49.0 / 96.0 * 0.5;
        EXPECT_NEAR (semitonesAt (out.left, 48000.0, glide / 2.0 - 0.005, 500.0), 6.0, 0.3);
        EXPECT_NEAR (semitonesAt (out.left, 48000.0, glide + 0.05, 500.0, 0.1), 12.0, 0.01);
    }
    {
        // Volume LFO amount 0.5, square, period 0.2 s: the gain steps between 1.5 and 0.5.
        Sampler s (constantSample (0.5f, 48000 * 2), 48000.0);
        auto& lfo = s.channel.samplerSettings.lfos[1];
        lfo.amount = 0.5f;
        lfo.period = 0.2f;
        lfo.shape = 2;
        s.apply();
        s.inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (s.inst, 48000);
        EXPECT_NEAR (out.left[(size_t) (0.05 * 48000)], 0.75, 0.01);
        EXPECT_NEAR (out.left[(size_t) (0.15 * 48000)], 0.25, 0.01);
        EXPECT_NEAR (out.left[(size_t) (0.25 * 48000)], 0.75, 0.01);
    }
}

TEST (SamplerAudit, AudioClipsPlayAtTheirOwnSpeedWithTheClipVelocityLaw)
{
    // Audio-clip mode: no key tracking; velocity powerCurve11(100/128) plays at unity.
    SamplerInstrument clip (sineSample (500.0, 48000, 48000.0), true);
    clip.prepare (48000.0);
    ChannelDef channel;
    clip.configure (channel, 120.0);
    const float unity = (float) ((std::pow (11.0, 0.78125) - 1.0) / 10.0);
    clip.noteOn (90, unity);
    const auto out = renderBlocks (clip, 24000);
    EXPECT_NEAR (zeroCrossingHz (out.left, 48000.0), 500.0, 0.5);
    EXPECT_NEAR (peak (out.left), 0.5, 0.002);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (SamplerAudit, FilterEnvelopeMovesTheCutoffInOctaves)
{
    // Envelope amount 2 octaves, no attack, linear decay to 0 over 0.4 s: a 1 kHz sine through a 250 Hz
    // low-pass (Q 0.5) sees the cut-off at 250 x 2^(2 x level).
    Sampler s (sineSample (1000.0, 96000, 48000.0), 48000.0);
    auto& st = s.channel.samplerSettings;
    st.cutoff = 250.0f;
    st.filterEnv.amount = 2.0f;
    st.filterEnv.time3 = 0.4f;
    st.filterEnv.sustain = 0.0f;
    s.apply();
    s.inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (s.inst, 48000);
    const auto lowPassGain = [] (double cutoff) {
        const double w = std::tan (M_PI * 1000.0 / 48000.0) / std::tan (M_PI * cutoff / 48000.0);
        return 1.0 / (1.0 + w * w);
    };
    for (double t : { 0.05, 0.2, 0.35, 0.6 })
    {
        const double level = std::max (0.0, 1.0 - t / 0.4);
        const auto from = (size_t) (t * 48000);
        EXPECT_NEAR (peak (out.left, from, from + 96) / 0.5, lowPassGain (250.0 * std::pow (2.0, 2.0 * level)), 0.02) << t;
    }
}

TEST (SamplerAudit, PanLfoSwingsBetweenTheSides)
{
    // Pan LFO amount 1, triangle, 0.4 s period: hard right a quarter period in, hard left at three quarters.
    Sampler s (constantSample (0.5f, 48000), 48000.0);
    auto& lfo = s.channel.samplerSettings.lfos[0];
    lfo.amount = 1.0f;
    lfo.period = 0.4f;
    lfo.shape = 1;
    s.apply();
    s.inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (s.inst, 24000);
    EXPECT_NEAR (out.left[4800], 0.0, 0.01);
    EXPECT_NEAR (out.right[4800], 0.5 * std::sqrt (2.0), 0.01);
    EXPECT_NEAR (out.left[14400], 0.5 * std::sqrt (2.0), 0.01);
    EXPECT_NEAR (out.right[14400], 0.0, 0.01);
    EXPECT_NEAR (out.left[9600], 0.5, 0.01); // centre on the way back
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (SamplerAudit, LayersTransposeFromTheirRootWithTuningGainAndVelocityRanges)
{
    // Two 500 Hz layers: soft (velocity 0..63, root 60, +0.5 semitone tuning, gain 0.5) and loud
    // (64..127, root 67, no tuning, gain 1).
    std::vector<SamplerLayer> layers (2);
    layers[0].data = sineSample (500.0, 48000, 48000.0);
    layers[0].highVelocity = 63;
    layers[0].tuning = 0.5f;
    layers[0].gain = 0.5f;
    layers[1].data = sineSample (500.0, 48000, 48000.0);
    layers[1].lowVelocity = 64;
    layers[1].rootKey = 67;
    auto inst = createSamplerInstrument (layers);
    inst->prepare (48000.0);
    struct Case { int key; float velocity; double semis; double level; };
    const Case cases[] = { { 60, 0.3f, 0.5, 0.5 * 0.5 * 0.3 }, { 72, 0.3f, 12.5, 0.5 * 0.5 * 0.3 }, { 67, 0.9f, 0.0, 0.5 * 0.9 }, { 55, 0.9f, -12.0, 0.5 * 0.9 } };
    for (const auto& c : cases)
    {
        inst->allNotesOff();
        renderBlocks (*inst, 480);
        inst->noteOn (c.key, c.velocity);
        const auto out = renderBlocks (*inst, 12000);
        const double want = 500.0 * std::pow (2.0, c.semis / 12.0);
        EXPECT_NEAR (zeroCrossingHz (out.left, 48000.0), want, want * 0.001) << c.key << " " << c.velocity;
        EXPECT_NEAR (peak (out.left), c.level, 0.01 * c.level + 1e-4) << c.key << " " << c.velocity;
    }
}
} // namespace
} // namespace kelv
