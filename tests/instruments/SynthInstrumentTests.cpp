#include "instruments/SynthInstrument.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;

double hzOfKey (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

struct SynthFixture
{
    SynthInstrument synth;
    ChannelDef channel;

    explicit SynthFixture (double rate = 44100.0)
    {
        synth.prepare (rate);
    }

    void apply() { synth.configure (channel, 120.0); }
};

TEST (SynthInstrument, DefaultSawPlaysThePitchOfTheKey)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int key : { 45, 69, 81 })
        {
            SynthFixture f (rate);
            f.apply();
            f.synth.noteOn (key, 1.0f);
            const auto s = renderBlocks (f.synth, (int) rate / 2, 200);
            EXPECT_NEAR (zeroCrossingHz (s.left, rate, (size_t) rate / 10), hzOfKey (key), hzOfKey (key) * 0.003) << key << " " << rate;
            // 0.3 x velocity x sawtooth through the low-pass: clearly audible, never clipping.
            const double level = rms (s.left, (size_t) rate / 10);
            EXPECT_GT (level, 0.08);
            EXPECT_LT (peak (s.left), 0.6);
            EXPECT_EQ (s.left, s.right);
        }
}

TEST (SynthInstrument, ReleaseEndsTheVoiceAfterAbout028Seconds)
{
    SynthFixture f;
    f.apply();
    f.synth.noteOn (60, 1.0f);
    renderBlocks (f.synth, 4410);
    f.synth.noteOff (60);
    const auto s = renderBlocks (f.synth, 44100);
    EXPECT_TRUE (f.synth.isSilent());
    const double end = (double) silentFrom (s.left, 1.0e-9f) / 44100.0;
    EXPECT_NEAR (end, 0.28, 0.01);
}

TEST (SynthInstrument, StereoTremoloFadesInOverTheFirst100Ms)
{
    SynthFixture f;
    f.channel.synthSettings.stereoTremolo = 1.0f;
    f.apply();
    f.synth.noteOn (69, 1.0f);
    const auto s = renderBlocks (f.synth, 44100);
    const auto sideLevel = [&s] (size_t from, size_t to)
    {
        std::vector<float> side (to - from);
        for (size_t i = from; i < to; ++i)
            side[i - from] = s.left[i] - s.right[i];
        return rms (side) / rms (s.left, from, to);
    };
    // Left and right start equal and then swing apart at 2.5 Hz.
    EXPECT_LT (sideLevel (0, 220), 0.05);
    EXPECT_GT (sideLevel (4410, 44100), 0.5);
}

TEST (SynthInstrument, SeventeenthNoteStealsTheOldest)
{
    SynthFixture f;
    f.apply();
    for (int i = 0; i < 16; ++i)
    {
        f.synth.noteOn (40 + i, 0.5f);
        renderBlocks (f.synth, 10);
    }
    EXPECT_EQ (f.synth.activeVoiceCount(), 16);
    f.synth.noteOn (90, 0.5f);
    EXPECT_EQ (f.synth.activeVoiceCount(), 16);
    // Key 40 (the oldest) no longer sounds: releasing it changes nothing.
    f.synth.noteOff (40);
    renderBlocks (f.synth, 44100);
    EXPECT_EQ (f.synth.activeVoiceCount(), 16);
}

TEST (SynthInstrument, PitchBendIsClampedAndResetByNaN)
{
    SynthFixture f;
    f.apply();
    f.synth.setPitchBend (60.0f);
    f.synth.noteOn (33, 1.0f); // 55 Hz, 48 semitones up = 880 Hz
    auto s = renderBlocks (f.synth, 22050);
    EXPECT_NEAR (zeroCrossingHz (s.left, 44100.0, 4410), 880.0, 3.0);
    f.synth.setPitchBend (std::nanf (""));
    s = renderBlocks (f.synth, 22050);
    EXPECT_NEAR (zeroCrossingHz (s.left, 44100.0, 4410), 55.0, 0.5);
}

TEST (SynthInstrument, PortamentoGlidesFromTheLastNote)
{
    SynthFixture f;
    f.channel.synthSettings.porta = true;
    f.channel.synthSettings.portaTime = 1.0f; // one beat at 120 BPM = 0.5 s
    f.apply();
    f.synth.noteOn (57, 1.0f);
    renderBlocks (f.synth, 4410);
    f.synth.noteOff (57);
    f.synth.noteOn (69, 1.0f);
    const auto s = renderBlocks (f.synth, 44100);
    const double early = zeroCrossingHz (s.left, 44100.0, 0, 4410);
    const double late = zeroCrossingHz (s.left, 44100.0, 26000, 44100);
    EXPECT_LT (early, 300.0);
    EXPECT_NEAR (late, 440.0, 2.0);

    // The note flag toggles the switch: porta on and a porta note do not glide.
    f.synth.noteOff (69);
    f.synth.setNextNote (0.0f, 0.0f, true);
    f.synth.noteOn (57, 1.0f);
    const auto t = renderBlocks (f.synth, 8820);
    EXPECT_NEAR (zeroCrossingHz (t.left, 44100.0, 2205), 220.0, 2.0);
}

TEST (SynthInstrument, MonoReusesTheSoundingVoice)
{
    SynthFixture f;
    f.channel.synthSettings.mono = true;
    f.apply();
    f.synth.noteOn (60, 1.0f);
    renderBlocks (f.synth, 1000);
    f.synth.noteOn (64, 1.0f);
    EXPECT_EQ (f.synth.activeVoiceCount(), 1);
    const auto s = renderBlocks (f.synth, 22050);
    EXPECT_NEAR (zeroCrossingHz (s.left, 44100.0, 2205), hzOfKey (64), 1.0);
}

TEST (SynthInstrument, OscillatorsShapesAndFilterTypes)
{
    struct Case
    {
        std::uint8_t wave;
        int filterType;
        bool ladder;
    };
    for (auto c : { Case { 0, 0, false }, Case { 1, 0, false }, Case { 3, 0, false }, Case { 5, 0, false },
                    Case { 2, 0, true }, Case { 2, 1, false }, Case { 2, 2, true } })
    {
        SynthFixture f;
        auto& s = f.channel.synthSettings;
        s.osc[0].wave = c.wave;
        s.filterType = c.filterType;
        s.ladder = c.ladder;
        s.cutoff = c.filterType == 0 ? 20000.0f : 2000.0f;
        if (c.wave == 5)
            for (int h = 0; h < 256; ++h)
                s.spectrum[(size_t) h] = 1.0f / (float) (h + 1);
        f.apply();
        f.synth.noteOn (57, 1.0f);
        const auto out = renderBlocks (f.synth, 22050);
        if (c.filterType == 0)
        {
            EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410), 220.0, 1.0) << (int) c.wave << c.ladder;
        }
        EXPECT_GT (rms (out.left, 4410), 0.01) << (int) c.wave << " " << c.filterType << c.ladder;
        EXPECT_TRUE (std::isfinite (rms (out.left)));
    }
}

TEST (SynthInstrument, WaveformsAreBandLimitedAndDeterministic)
{
    SynthInstrument a, b;
    for (double t = 0.012; t < 0.988; t += 0.001)
        EXPECT_NEAR (a.waveform (2, t, 0.01), 2.0 * t - 1.0, 1.0e-6);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (a.waveform (4, 0.0, 0.01), b.waveform (4, 0.0, 0.01));
    a.prepare (48000.0); // prepare keeps the noise sequence going
    SynthInstrument c;
    for (int i = 0; i < 100; ++i)
        c.waveform (4, 0.0, 0.01);
    EXPECT_EQ (a.waveform (4, 0.0, 0.01), c.waveform (4, 0.0, 0.01));
    EXPECT_EQ (a.waveform (9, 0.3, 0.01), 0.0f);
}

TEST (SynthInstrument, SpectrumTableOfASawPeaksNearOne)
{
    std::vector<float> amps (256), phases (256, 0.0f), table (10 * 2049);
    for (int h = 0; h < 256; ++h)
        amps[(size_t) h] = 1.0f / (float) (h + 1);
    std::vector<std::complex<double>> work (2048);
    SynthInstrument::buildSpectrumTable (amps.data(), phases.data(), table.data(), work.data());
    double p0 = 0.0, p9 = 0.0;
    for (int n = 0; n < 2048; ++n)
    {
        p0 = std::max (p0, (double) std::abs (table[(size_t) n]));
        p9 = std::max (p9, (double) std::abs (table[(size_t) (9 * 2049 + n)]));
    }
    EXPECT_NEAR (p0, 1.0, 0.2);
    // Level 9 holds two harmonics only: sin + sin(2x)/2 peaks at about 1.3 x 2/pi.
    EXPECT_NEAR (p9, 2.0 / 3.141592653589793 * 1.299, 0.01);
    EXPECT_EQ (table[2048], table[0]);
}

TEST (SynthInstrument, DecayingSpectrumChangesTimbreOverTime)
{
    SynthFixture f;
    auto& s = f.channel.synthSettings;
    s.osc[0].wave = 5;
    s.cutoff = 20000.0f;
    s.spectrum[0] = 1.0f;
    s.spectrum[2] = 1.0f;
    s.spectrumDecay[2] = 0.5f; // the third harmonic dies away
    f.apply();
    f.synth.noteOn (57, 1.0f);
    const auto out = renderBlocks (f.synth, 44100);
    const double early = toneLevel (out.left, 660.0, 44100.0, 0, 4410);
    const double late = toneLevel (out.left, 660.0, 44100.0, 39690, 44100);
    EXPECT_GT (early, 0.05);
    EXPECT_LT (late, early * 0.1);
    EXPECT_NEAR (toneLevel (out.left, 220.0, 44100.0, 39690, 44100), toneLevel (out.left, 220.0, 44100.0, 0, 4410), 0.02);
}

TEST (SynthInstrument, SpectrumTablesAreSharedPerDistinctSpectrum)
{
    SynthSettings steady;
    steady.osc[0].wave = 5;
    steady.spectrum[0] = 1.0f;
    steady.spectrum[4] = 0.5f;
    auto decaying = steady;
    decaying.spectrumDecay[4] = 0.25f;
    auto other = steady;
    other.spectrumPhase[4] = 0.25f;

    const auto a = SynthInstrument::sharedSpectrumTables (steady);
    const auto d = SynthInstrument::sharedSpectrumTables (decaying);
    EXPECT_EQ (SynthInstrument::sharedSpectrumTables (steady), a);
    EXPECT_EQ (SynthInstrument::sharedSpectrumTables (decaying), d);
    EXPECT_NE (SynthInstrument::sharedSpectrumTables (other), a);
    EXPECT_EQ (a->count, 1);
    EXPECT_EQ (d->count, 8);
    EXPECT_DOUBLE_EQ (d->duration, 0.25);
    // A target without decay does not shape the tables.
    auto targeted = steady;
    targeted.spectrumTarget[4] = 1.0f;
    EXPECT_EQ (SynthInstrument::sharedSpectrumTables (targeted), a);

    // Synths playing one spectrum sound alike, and a steady table equals the one built directly.
    std::vector<float> direct ((size_t) SynthInstrument::tableLevels * (SynthInstrument::tableSize + 1));
    std::vector<std::complex<double>> work ((size_t) SynthInstrument::tableSize);
    SynthInstrument::buildSpectrumTable (steady.spectrum.data(), steady.spectrumPhase.data(), direct.data(), work.data());
    EXPECT_EQ (a->data, direct);
    for (const auto* settings : { &steady, &decaying })
    {
        SynthFixture f1, f2;
        f1.channel.synthSettings = *settings;
        f2.channel.synthSettings = *settings;
        f1.apply();
        f2.apply();
        f1.synth.noteOn (57, 1.0f);
        f2.synth.noteOn (57, 1.0f);
        const auto o1 = renderBlocks (f1.synth, 8192);
        const auto o2 = renderBlocks (f2.synth, 8192);
        EXPECT_EQ (o1.left, o2.left);
        EXPECT_GT (rms (o1.left, 1024), 0.01);
    }
}

TEST (SynthInstrument, ChorusKeepsATailAndDropsThePan)
{
    SynthFixture f;
    f.channel.synthSettings.chorus = 4; // sounds as mode 1
    f.channel.synthSettings.osc[0].pan = -1.0f;
    f.apply();
    f.synth.noteOn (60, 1.0f);
    const auto s = renderBlocks (f.synth, 22050);
    EXPECT_GT (rms (s.right, 11025), 0.02); // a hard-left oscillator reaches the right side
    f.synth.allNotesOff();
    renderBlocks (f.synth, 1024);
    EXPECT_FALSE (f.synth.isSilent());
    renderBlocks (f.synth, 2048);
    EXPECT_TRUE (f.synth.isSilent());
}

TEST (SynthInstrument, StagedSettingsReachTheAudioThread)
{
    SynthFixture f;
    f.apply();
    f.synth.noteOn (60, 1.0f);
    renderBlocks (f.synth, 256);
    f.channel.synthSettings.osc[0].level = 0.0f;
    f.apply(); // taken over at the next block
    const auto s = renderBlocks (f.synth, 4410);
    EXPECT_LT (rms (s.left, 2205), 0.01);
}

TEST (SynthInstrument, NoteProperties)
{
    SynthFixture f;
    f.channel.synthSettings.cutoff = 20000.0f;
    f.apply();
    f.synth.noteOn (57, 1.0f);
    renderBlocks (f.synth, 100);
    f.synth.setNoteProperty (57, 1, 0.0f); // same pitch: unchanged
    f.synth.setNoteProperty (57, 1, 1200.0f);
    f.synth.setNoteProperty (57, 2, 1.0f);
    f.synth.setNoteProperty (57, 0, std::nanf (""));
    const auto s = renderBlocks (f.synth, 22050);
    EXPECT_NEAR (zeroCrossingHz (s.right, 44100.0, 2205), 440.0, 1.5);
    EXPECT_LT (peak (s.left, 200), 1.0e-4);
}
} // namespace
} // namespace kelv
