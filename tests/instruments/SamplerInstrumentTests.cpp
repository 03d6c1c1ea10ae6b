#include "engine/samples/SampleData.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/SamplerInstrument.h"
#include "InstrumentFixtures.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kelv
{
namespace
{
using namespace test;

std::shared_ptr<const SampleData> constantSample (float value, int frames)
{
    auto d = std::make_shared<SampleData>();
    d->left.assign ((size_t) frames, value);
    return d;
}

std::shared_ptr<const SampleData> rampSample (int frames)
{
    auto d = std::make_shared<SampleData>();
    d->left.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        d->left[(size_t) i] = (float) i / (float) frames;
    return d;
}

struct Sampler
{
    SamplerInstrument inst;
    ChannelDef channel;

    explicit Sampler (std::shared_ptr<const SampleData> s, bool clip = false, double rate = 44100.0)
        : inst (std::move (s), clip)
    {
        inst.prepare (rate);
        apply();
    }

    void apply (double tempo = 120.0) { inst.configure (channel, tempo); }
};

TEST (SamplerInstrument, KeysTransposeFromTheRootAtAnyDeviceRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Sampler s (sineSample (441.0, 44100), false, rate);
        s.inst.noteOn (72, 1.0f);
        const auto out = renderBlocks (s.inst, (int) (rate / 4), 256);
        EXPECT_NEAR (zeroCrossingHz (out.left, rate), 882.0, 1.0) << rate;
        EXPECT_NEAR (peak (out.left), 0.5, 0.02);
    }
}

TEST (SamplerInstrument, ShortSamplesAndEmptySamplers)
{
    Sampler two (constantSample (0.5f, 2));
    two.inst.noteOn (60, 1.0f);
    EXPECT_FALSE (two.inst.isSilent());
    const auto out = renderBlocks (two.inst, 64);
    EXPECT_NEAR (out.left[0], 0.5f, 1.0e-6);
    EXPECT_TRUE (two.inst.isSilent());

    Sampler one (constantSample (0.5f, 1));
    one.inst.noteOn (60, 1.0f);
    EXPECT_TRUE (one.inst.isSilent());

    Sampler none (nullptr);
    none.inst.noteOn (60, 1.0f);
    EXPECT_TRUE (none.inst.isSilent());
    renderBlocks (none.inst, 64);
}

TEST (SamplerInstrument, ReleaseFallsOverTheReleaseTime)
{
    Sampler s (constantSample (0.5f, 88200));
    s.channel.samplerSettings.release = 0.1f;
    s.apply();
    s.inst.noteOn (60, 1.0f);
    renderBlocks (s.inst, 4410);
    s.inst.noteOff (60);
    const auto out = renderBlocks (s.inst, 44100);
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-7f) / 44100.0, 0.1, 0.002);
    EXPECT_NEAR (out.left[2205], 0.25f, 0.01f);
    EXPECT_TRUE (s.inst.isSilent());
}

TEST (SamplerInstrument, NoteOffWithoutReleasePlaysOnButReleaseAllDeclicks)
{
    Sampler s (constantSample (0.5f, 88200));
    s.inst.noteOn (60, 1.0f);
    s.inst.noteOff (60);
    renderBlocks (s.inst, 4410);
    EXPECT_FALSE (s.inst.isSilent());
    s.inst.releaseAll();
    const auto out = renderBlocks (s.inst, 4410);
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-7f), 441.0, 2.0); // 10 ms raised cosine
    EXPECT_TRUE (s.inst.isSilent());
}

TEST (SamplerInstrument, DeclickModesSetTheFadeLength)
{
    struct Case
    {
        int mode;
        bool fast;
        int samples;
    };
    // The tracking fade of mode 1 removes low frequencies first, so it is heard on a high tone.
    for (auto c : { Case { 0, false, 441 }, Case { 1, false, 441 }, Case { 3, false, 882 }, Case { 4, false, 4410 },
                    Case { 5, false, 8820 }, Case { 5, true, 88 } })
    {
        Sampler s (c.mode == 1 ? sineSample (5000.0, 88200) : constantSample (0.5f, 88200));
        s.channel.samplerSettings.declickMode = c.mode;
        s.apply();
        s.inst.setFastDeclick (c.fast);
        s.inst.noteOn (60, 1.0f);
        renderBlocks (s.inst, 256);
        s.inst.releaseAll();
        const auto out = renderBlocks (s.inst, 11025);
        EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-7f), c.samples, c.samples * 0.02 + 2.0) << c.mode << c.fast;
        EXPECT_GT (peak (out.left, (size_t) c.samples / 4, (size_t) c.samples / 4 + 20), 0.05) << c.mode << c.fast;
        EXPECT_TRUE (s.inst.isSilent()) << c.mode;
    }
}

TEST (SamplerInstrument, DrVelocityLaw)
{
    // A velocity of 100/128 plays at unity; full velocity at (11^1.28 - 1) / 10.
    for (auto [velocity, gain] : { std::pair { 0.78125f, 1.0 }, std::pair { 1.0f, (std::pow (11.0, 1.28) - 1.0) / 10.0 } })
    {
        Sampler s (constantSample (0.5f, 4410));
        s.channel.samplerSettings.drVelocityLaw = true;
        s.apply();
        s.inst.noteOn (60, velocity);
        const auto out = renderBlocks (s.inst, 1000);
        EXPECT_NEAR (out.left[500], 0.5 * gain, 1.0e-4) << velocity;
    }
}

TEST (SamplerInstrument, AttackAndDecayShapeTheLevel)
{
    Sampler s (constantSample (1.0f, 88200));
    s.channel.samplerSettings.attack = 0.1f;
    s.channel.samplerSettings.decay = 0.0f;
    s.channel.samplerSettings.sustain = 0.0f;
    s.apply();
    s.inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (s.inst, 8820);
    EXPECT_NEAR (out.left[2205], 0.5f, 0.01f);
    // Sustain 0 and decay 0: the voice ends right after its attack.
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-7f), 4410.0, 3.0);
}

TEST (SamplerInstrument, LayersRoundRobinAndNearestRoot)
{
    std::vector<SamplerLayer> layers (3);
    const float values[3] { 0.25f, -0.25f, 0.75f };
    for (int i = 0; i < 3; ++i)
    {
        layers[(size_t) i].data = constantSample (values[i], 4410);
        layers[(size_t) i].lowKey = 48;
        layers[(size_t) i].highKey = 60;
    }
    layers[2].lowKey = layers[2].highKey = layers[2].rootKey = 100; // only for key 100
    auto inst = createSamplerInstrument (layers);
    inst->prepare (44100.0);
    auto firstValue = [&] (int key) {
        inst->allNotesOff();
        renderBlocks (*inst, 441);
        inst->noteOn (key, 1.0f);
        return renderBlocks (*inst, 16).left[0];
    };
    EXPECT_FLOAT_EQ (firstValue (55), 0.25f);
    EXPECT_FLOAT_EQ (firstValue (55), -0.25f);
    EXPECT_FLOAT_EQ (firstValue (55), 0.25f);
    EXPECT_FLOAT_EQ (firstValue (100), 0.75f);
    EXPECT_NE (firstValue (110), 0.0f); // no match: the layer with the nearest root (100)
}

TEST (SamplerInstrument, UnusableLayersAreDropped)
{
    std::vector<SamplerLayer> layers (4);
    layers[0].data = constantSample (0.1f, 100);
    layers[2].data = constantSample (0.2f, 1);
    layers[3].data = constantSample (0.3f, 100);
    auto inst = createSamplerInstrument (layers);
    auto* sampler = dynamic_cast<SamplerInstrument*> (inst.get());
    ASSERT_NE (sampler, nullptr);
    ASSERT_EQ (sampler->getLayers().size(), 2u);
    EXPECT_EQ (sampler->getLayers()[1].data->left[0], 0.3f);
    EXPECT_EQ (sampler->channelSample(), sampler->getLayers()[0].data);
}

TEST (SamplerInstrument, FactoryTakesTheSampleOnlyForSamplerKinds)
{
    auto data = constantSample (0.5f, 100);
    auto forSynth = data;
    createInstrument (InstrumentKind::synth, std::move (forSynth));
    EXPECT_NE (forSynth, nullptr);
    auto forSampler = data;
    auto inst = createInstrument (InstrumentKind::sampler, std::move (forSampler));
    EXPECT_EQ (forSampler, nullptr);
    auto* sampler = dynamic_cast<SamplerInstrument*> (inst.get());
    ASSERT_NE (sampler, nullptr);
    EXPECT_FALSE (sampler->isAudioClip());
    auto forClip = data;
    auto clip = createInstrument (InstrumentKind::audioClip, std::move (forClip));
    EXPECT_TRUE (dynamic_cast<SamplerInstrument&> (*clip).isAudioClip());
}

TEST (SamplerInstrument, SlicesPickTheirPart)
{
    const int frames = 1001;
    Sampler s (rampSample (frames));
    s.channel.samplerSettings.slices = { 0.0f, 0.5f };
    s.apply();
    struct Case
    {
        int key;
        int length;
        float firstValue;
    };
    for (auto c : { Case { 60, 500, 0.0f }, Case { 61, 501, 500.0f / frames }, Case { 59, 0, 0.0f }, Case { 62, 0, 0.0f } })
    {
        s.inst.noteOn (c.key, 1.0f);
        const auto out = renderBlocks (s.inst, 2000);
        if (c.length > 0)
        {
            EXPECT_NEAR (out.left[0], c.firstValue, 1.0e-6) << c.key;
            // The slice ends where the next one begins (the ramp's first value 0 counts as silence).
            EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-9f), c.length, 1.0) << c.key;
        }
        else
            EXPECT_EQ (peak (out.left), 0.0) << c.key;
    }
}

TEST (SamplerInstrument, StretchBeatsSetTheLength)
{
    Sampler s (constantSample (0.5f, 10000));
    s.channel.samplerSettings.stretchBeats = 4.0f;
    s.apply (120.0);
    s.inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (s.inst, 3 * 44100);
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-6f) / 44100.0, 2.0, 0.001);
}

TEST (SamplerInstrument, ReversePlaysFromTheLastFrame)
{
    Sampler s (rampSample (1000));
    s.channel.samplerSettings.reverse = true;
    s.apply();
    s.inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (s.inst, 1200);
    EXPECT_NEAR (out.left[0], 0.999f, 1.0e-6);
    EXPECT_NEAR (out.left[999], 0.0f, 1.0e-6);
    EXPECT_EQ (out.left[1000], 0.0f);
    EXPECT_GT (out.left[10], out.left[20]);
}

TEST (SamplerInstrument, StartOffsetMovesTheStartAndTheLowerBoundOfReversePlay)
{
    // Region 0..1 of 1000 frames: an offset of 0.5 starts at frame 500 (999 + 1 frames, halved).
    for (bool reverse : { false, true })
    {
        Sampler s (rampSample (1000));
        s.channel.samplerSettings.startOffset = 0.5f;
        s.channel.samplerSettings.reverse = reverse;
        s.apply();
        s.inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (s.inst, 1200);
        EXPECT_NEAR (out.left[0], reverse ? 0.999f : 0.5f, 1.0e-6) << reverse;
        EXPECT_NEAR (out.left[499], reverse ? 0.5f : 0.999f, 1.0e-6) << reverse;
        EXPECT_EQ (out.left[500], 0.0f) << reverse;
    }
}

TEST (SamplerInstrument, CutItselfFadesTheSoundingNote)
{
    for (bool cut : { false, true })
    {
        Sampler s (constantSample (0.25f, 44100));
        s.channel.samplerSettings.cut = cut;
        s.apply();
        s.inst.noteOn (60, 1.0f);
        renderBlocks (s.inst, 256);
        s.inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (s.inst, 2048);
        EXPECT_EQ (s.inst.activeVoiceCount(), cut ? 1 : 2) << cut;
        EXPECT_NEAR (out.left[2000], cut ? 0.25f : 0.5f, 1.0e-5) << cut;
    }
}

TEST (SamplerInstrument, PortamentoGlidesFromTheLastNoteUnlessTheNoteToggles)
{
    // One beat at 120 BPM: (round (1 x 192) / 2 + 1) / 96 beats, about 0.5 s.
    for (bool flagged : { false, true })
    {
        Sampler s (sineSample (441.0, 88200));
        s.channel.samplerSettings.porta = true;
        s.channel.samplerSettings.portaTime = 1.0f;
        s.apply();
        s.inst.noteOn (48, 1.0f);
        renderBlocks (s.inst, 256);
        s.inst.allNotesOff();
        s.inst.setNextNote (0.0f, 0.0f, flagged);
        s.inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (s.inst, 33075);
        const double early = zeroCrossingHz (out.left, 44100.0, 0, 2205);
        EXPECT_NEAR (early, flagged ? 441.0 : 230.0, flagged ? 1.0 : 20.0) << flagged;
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 24255, 33075), 441.0, 1.0) << flagged;
    }
}

TEST (SamplerInstrument, LayerLoopRepeatsAndSustainLoopLetsGo)
{
    for (int mode : { 1, 2 })
    {
        std::vector<SamplerLayer> layers (1);
        layers[0].data = rampSample (1000);
        layers[0].loopStart = 500;
        layers[0].loopEnd = 517; // 17 frames
        layers[0].loopMode = mode;
        auto inst = createSamplerInstrument (layers);
        inst->prepare (44100.0);
        ChannelDef ch;
        ch.samplerSettings.release = 0.0f;
        inst->configure (ch, 120.0);
        inst->noteOn (60, 1.0f);
        auto out = renderBlocks (*inst, 5000);
        EXPECT_FALSE (inst->isSilent()) << mode;
        EXPECT_NEAR (out.left[4000], out.left[4017], 1.0e-6) << mode;
        EXPECT_GE (out.left[4000], 0.5f - 1.0e-6f);
        EXPECT_LT (out.left[4000], 0.517f);
        ch.samplerSettings.release = 1.0f;
        inst->configure (ch, 120.0);
        inst->noteOff (60);
        out = renderBlocks (*inst, 5000);
        // A sustain loop is left on release and the note plays to the sample's end.
        EXPECT_EQ (inst->isSilent(), mode == 2) << mode;
    }
}

TEST (SamplerInstrument, PlainVoicesSoundTheSameWhateverTheBlockSize)
{
    // Voices without modulation render in runs that stop at block ends, loop ends, the sample's
    // end and envelope stages: every block size must give the same samples, for mono and stereo
    // samples, loops, filters and keys on both sides of the root.
    const auto makeSample = [] (bool stereo)
    {
        auto d = std::make_shared<SampleData>();
        d->sampleRate = 44100.0;
        d->left.resize (30000);
        if (stereo)
            d->right.resize (30000);
        for (size_t i = 0; i < d->left.size(); ++i)
        {
            d->left[i] = 0.5f * (float) std::sin (0.05 * (double) i) + 0.2f * (float) std::sin (0.31 * (double) i);
            if (stereo)
                d->right[i] = 0.4f * (float) std::sin (0.021 * (double) i);
        }
        d->loopStart = 9000;
        d->loopEnd = 9731;
        return d;
    };
    for (bool stereo : { false, true })
        for (bool filtered : { false, true })
        {
            std::vector<float> reference;
            for (int block : { 512, 1, 7, 64, 300 })
            {
                Sampler s (makeSample (stereo), false, 48000.0);
                auto& settings = s.channel.samplerSettings;
                settings.attack = 0.005f;
                settings.decay = 0.05f;
                settings.sustain = 0.7f;
                settings.release = 0.03f;
                if (filtered)
                {
                    settings.cutoff = 2500.0f;
                    settings.resonance = 0.3f;
                }
                s.apply();
                std::vector<float> all;
                const auto run = [&] (int frames)
                {
                    const auto out = renderBlocks (s.inst, frames, block);
                    all.insert (all.end(), out.left.begin(), out.left.end());
                    all.insert (all.end(), out.right.begin(), out.right.end());
                };
                s.inst.noteOn (48, 0.9f);
                s.inst.noteOn (67, 0.7f);
                s.inst.noteOn (60, 0.5f);
                run (20000);
                s.inst.noteOff (67);
                run (5000);
                s.inst.allNotesOff();
                run (6000);
                if (reference.empty())
                {
                    reference = all;
                    EXPECT_GT (peak (all), 0.1) << stereo << filtered;
                }
                else
                    ASSERT_EQ (all, reference) << "block " << block << " stereo " << stereo << " filtered " << filtered;
            }
        }
}

TEST (SamplerInstrument, ModulatedVoicesMatchTheSampleBySamplePath)
{
    // Modulated voices render in runs between two modulation updates. A voice with a clip fade-in
    // of one sample takes the sample-by-sample path all along, and after that first sample its
    // fade gain is exactly 1: both must give the same samples, whatever the block size.
    const auto sample = []
    {
        auto d = std::make_shared<SampleData>();
        d->sampleRate = 44100.0;
        d->left.resize (40000);
        d->right.resize (40000);
        for (size_t i = 0; i < d->left.size(); ++i)
        {
            d->left[i] = 0.5f * (float) std::sin (0.05 * (double) i) + 0.2f * (float) std::sin (0.31 * (double) i);
            d->right[i] = 0.4f * (float) std::sin (0.021 * (double) i);
        }
        d->loopStart = 12000;
        d->loopEnd = 12731;
        return d;
    }();
    struct Case
    {
        const char* name;
        std::function<void (SamplerSettings&)> set;
    };
    const Case cases[] = {
        { "vibrato", [] (SamplerSettings& st) { st.lfos[3].amount = 0.4f; st.lfos[3].period = 0.1f; } },
        { "tremolo and pan", [] (SamplerSettings& st)
          {
              st.lfos[1].amount = 0.5f;
              st.lfos[1].period = 0.07f;
              st.lfos[1].shape = 1;
              st.lfos[0].amount = 0.8f;
              st.lfos[0].period = 0.3f;
          } },
        { "filter and pitch envelopes, cut-off LFO", [] (SamplerSettings& st)
          {
              st.cutoff = 1200.0f;
              st.resonance = 0.4f;
              st.filterEnv.amount = 2.0f;
              st.filterEnv.time3 = 0.2f;
              st.pitchEnv.amount = 3.0f;
              st.pitchEnv.time3 = 0.1f;
              st.lfos[2].amount = 0.5f;
              st.lfos[2].period = 0.05f;
          } },
    };
    for (const auto& c : cases)
        for (int block : { 512, 1, 13, 100 })
        {
            std::vector<float> out[2];
            for (int perSample = 0; perSample < 2; ++perSample)
            {
                Sampler s (sample, false, 48000.0);
                auto& settings = s.channel.samplerSettings;
                settings.attack = 0.004f;
                settings.decay = 0.05f;
                settings.sustain = 0.6f;
                settings.release = 0.02f;
                c.set (settings);
                s.apply();
                for (int key : { 50, 60, 69 })
                {
                    if (perSample != 0)
                        s.inst.setNextClipParams (0.0f, 1.0e9f, 1.0f, 0.0f, 0);
                    s.inst.noteOn (key, 0.8f);
                }
                const auto run = [&] (int frames)
                {
                    const auto part = renderBlocks (s.inst, frames, block);
                    out[perSample].insert (out[perSample].end(), part.left.begin(), part.left.end());
                    out[perSample].insert (out[perSample].end(), part.right.begin(), part.right.end());
                };
                run (1);
                s.inst.noteOff (60);
                run (20000);
                s.inst.allNotesOff();
                run (3000);
            }
            ASSERT_EQ (out[0].size(), out[1].size());
            EXPECT_GT (peak (out[0]), 0.1) << c.name;
            // Sample 0 of each side is where the fade-in differs.
            out[0][0] = out[1][0] = 0.0f;
            out[0][1] = out[1][1] = 0.0f;
            ASSERT_EQ (out[0], out[1]) << c.name << ", block " << block;
        }
}

TEST (SamplerInstrument, AutomatedParametersAndStoredSettings)
{
    Sampler s (constantSample (0.5f, 100));
    s.inst.setParameter (4, 0.5f);
    EXPECT_NEAR (s.inst.getParameter (4), 1000.0f, 0.5f);
    s.apply();
    EXPECT_NEAR (s.inst.getParameter (4), 1000.0f, 0.5f);
    s.channel.samplerSettings.cutoff = 5000.0f;
    s.apply();
    EXPECT_EQ (s.inst.getParameter (4), 5000.0f);
    EXPECT_NEAR (SamplerInstrument::parameterValue (0, 0.5f), 0.2f, 1.0e-5);
    EXPECT_NEAR (SamplerInstrument::parameterValue (3, 0.5f), 0.4f, 1.0e-5);
    EXPECT_NEAR (SamplerInstrument::parameterValue (2, 0.5f), 0.5f, 1.0e-6);
}

TEST (SamplerInstrument, ChannelGainAndPitchBend)
{
    auto level = [] (float gainDb, float bend) {
        Sampler s (sineSample (441.0, 44100));
        s.channel.samplerSettings.gainDb = gainDb;
        s.apply();
        s.inst.setPitchBend (bend);
        s.inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (s.inst, 4410);
        return std::make_pair (peak (out.left), zeroCrossingHz (out.left, 44100.0));
    };
    const auto base = level (0.0f, 0.0f);
    EXPECT_NEAR (level (30.0f, 0.0f).first / base.first, std::pow (10.0, 24.0 / 20.0), 0.02);
    EXPECT_NEAR (level (0.0f, 60.0f).second, 441.0 * 16.0, 20.0);
}

TEST (SamplerInstrument, TriangularPanLawRemapsTheGains)
{
    Sampler s (constantSample (0.5f, 1000));
    s.inst.setPanLaw (1);
    s.inst.noteOn (60, 1.0f);
    std::vector<float> l (16, 0.0f), r (16, 0.0f);
    s.inst.render (l.data(), r.data(), 16, 1.0f, 0.0f);
    EXPECT_NEAR (l[0], 0.5f * 0.70710678f, 1.0e-5);
    EXPECT_EQ (r[0], 0.0f);
}

TEST (SamplerInstrument, AudioClipNoteOffs)
{
    Sampler s (constantSample (0.5f, 44100), true);
    s.inst.noteOn (200, 1.0f);
    s.inst.noteOn (201, 1.0f);
    EXPECT_EQ (s.inst.activeVoiceCount(), 2);
    s.inst.noteOff (200);
    renderBlocks (s.inst, 441);
    EXPECT_EQ (s.inst.activeVoiceCount(), 1);
    s.inst.noteOff (60);
    renderBlocks (s.inst, 441);
    EXPECT_TRUE (s.inst.isSilent());
}

TEST (SamplerInstrument, AudioClipStartsInsideAndKeepsItsHeldValue)
{
    Sampler s (rampSample (44100), true);
    s.inst.noteOnWith (60, 1.0f, 0.5);
    const auto out = renderBlocks (s.inst, 32000);
    const float unity = 1.0f / (float) ((std::pow (11.0, 0.78125) - 1.0) / 10.0);
    EXPECT_NEAR (out.left[0], 0.5f * unity, 1.0e-4);
    // Past the clip's frames the voice keeps playing its last value until its note-off.
    EXPECT_NEAR (out.left[31000], (44099.0f / 44100.0f) * unity, 1.0e-4);
}

TEST (SamplerInstrument, SixteenVoicesAndStealing)
{
    Sampler s (constantSample (0.1f, 44100));
    for (int i = 0; i < 17; ++i)
    {
        s.inst.noteOn (40 + i, 1.0f);
        renderBlocks (s.inst, 8);
    }
    EXPECT_EQ (s.inst.activeVoiceCount(), 16);
}

TEST (SamplerInstrument, KeepPitchKeepsTheLength)
{
    Sampler s (sineSample (441.0, 22050));
    s.channel.samplerSettings.keepPitch = true;
    s.apply();
    s.inst.prepareKeyShift (44100.0);
    s.inst.noteOn (72, 1.0f);
    const auto out = renderBlocks (s.inst, 44100);
    // An octave up, but as long as the sample (0.5 s) rather than half of it.
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410, 17640), 882.0, 3.0);
    EXPECT_GT (rms (out.left, 15000, 19000), 0.1);
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-6f) / 44100.0, 0.5, 0.03);
}
TEST (SamplerInstrument, NinthShiftedVoiceAndClipPitchWithoutKeyShiftChangeSpeed)
{
    // Eight shifted notes take the eight engines; a ninth plays faster and so ends after 0.25 s.
    Sampler s (sineSample (441.0, 22050));
    s.channel.samplerSettings.keepPitch = true;
    s.apply();
    s.inst.prepareKeyShift (44100.0);
    for (int k = 61; k <= 68; ++k)
        s.inst.noteOn (k, 0.5f);
    s.inst.noteOn (72, 0.5f);
    const auto out = renderBlocks (s.inst, 22050);
    const double ninthEarly = toneLevel (out.left, 882.0, 44100.0, 2205, 8820);
    EXPECT_GT (ninthEarly, 0.02);
    EXPECT_LT (toneLevel (out.left, 882.0, 44100.0, 13230, 19845), ninthEarly * 0.1);
    const double firstHz = 441.0 * std::pow (2.0, 1.0 / 12.0);
    EXPECT_GT (toneLevel (out.left, firstHz, 44100.0, 13230, 19845), toneLevel (out.left, firstHz, 44100.0, 2205, 8820) * 0.5);

    // A clip's own pitch goes through the engines only with key shift enabled; a note pitch
    // changes its speed and so its length.
    struct Case
    {
        bool keyShift;
        float clipPitch, noteCents;
        double hz, seconds;
    };
    for (auto c : { Case { false, 12.0f, 0.0f, 441.0, 0.5 }, Case { true, 12.0f, 0.0f, 882.0, 0.5 },
                    Case { false, 0.0f, 1200.0f, 882.0, 0.25 } })
    {
        Sampler clip (sineSample (441.0, 22050), true);
        clip.inst.enableKeyShift (c.keyShift);
        clip.inst.prepareKeyShift (44100.0);
        clip.inst.setNextClipPitch (c.clipPitch);
        clip.inst.setNextNote (0.0f, c.noteCents, false);
        clip.inst.noteOn (60, 1.0f);
        const auto played = renderBlocks (clip.inst, 33075);
        const double early = toneLevel (played.left, c.hz, 44100.0, 2205, 8820);
        EXPECT_GT (early, 0.5) << c.hz;
        EXPECT_EQ (toneLevel (played.left, c.hz, 44100.0, 13230, 19845) > early * 0.5, c.seconds > 0.4) << c.hz;
        EXPECT_LT (toneLevel (played.left, c.hz, 44100.0, 24255, 30870), 0.02) << c.hz;
    }
}
TEST (SamplerInstrument, KeyShiftedPortamentoGlidesTheShift)
{
    // From +7 to +12 semitones over about half a second, at the sample's own speed.
    Sampler s (sineSample (441.0, 88200));
    s.channel.samplerSettings.keepPitch = true;
    s.channel.samplerSettings.porta = true;
    s.channel.samplerSettings.portaTime = 1.0f;
    s.apply();
    s.inst.prepareKeyShift (44100.0);
    s.inst.noteOn (67, 1.0f);
    renderBlocks (s.inst, 8820);
    s.inst.allNotesOff();
    s.inst.noteOn (72, 1.0f);
    const auto out = renderBlocks (s.inst, 88200);
    const double from = 441.0 * std::pow (2.0, 7.0 / 12.0);
    const double early = zeroCrossingHz (out.left, 44100.0, 4410, 8820);
    EXPECT_GT (early, from);
    EXPECT_LT (early, 800.0);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 30870, 44100), 882.0, 3.0);
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-6f) / 44100.0, 2.0, 0.05);
}
} // namespace
} // namespace kelv
