#include "engine/samples/Metronome.h"
#include "tests/engine/samples/SampleTestUtils.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct Rendered
{
    std::vector<float> left;
    std::vector<int> starts; // frames at which a click began
};

/** Renders `frames` frames in 512-frame blocks, advancing the transport position like the engine. */
Rendered render (Metronome& m, AudioEngine::Transport& t, int frames, double startTick)
{
    Rendered r;
    const double ticksPerFrame = t.tempo.load() * 960.0 / (60.0 * t.sampleRate.load());
    double tick = startTick;
    for (int done = 0; done < frames; done += 512)
    {
        const int n = std::min (512, frames - done);
        t.position = tick;
        m.render (m.outputLeft(), m.outputRight(), n);
        r.left.insert (r.left.end(), m.outputLeft(), m.outputLeft() + n);
        tick += n * ticksPerFrame;
    }
    for (size_t i = 1; i + 1 < r.left.size(); ++i)
        if (r.left[i - 1] == 0.0f && r.left[i] == 0.0f && r.left[i + 1] != 0.0f)
            r.starts.push_back ((int) i);
    if (! r.left.empty() && r.left[1] != 0.0f)
        r.starts.insert (r.starts.begin(), 0);
    return r;
}

float peakAround (const std::vector<float>& x, int from)
{
    float p = 0.0f;
    for (int i = from; i < from + 600 && i < (int) x.size(); ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}
} // namespace

TEST (Metronome, BuiltInClicks)
{
    SystemSounds sounds { juce::File() };
    for (auto& s : sounds.sounds)
        EXPECT_FALSE (s.loaded);
    EXPECT_EQ (sounds.sounds[4].left.size(), 67u);
    EXPECT_EQ (sounds.sounds[0].left.size(), 4612u);
    EXPECT_EQ (sounds.sounds[3].left.size(), 9467u);
    float peak = 0.0f;
    for (auto v : sounds.sounds[2].left)
        peak = std::max (peak, std::abs (v));
    EXPECT_NEAR (peak, 0.645f, 1e-5f);
    EXPECT_EQ (synthClickSound (9, 44100.0).left, synthClickSound (1, 44100.0).left);
}

TEST (Metronome, ClicksOnEveryBeatWithAccentedBars)
{
    AudioEngine::Transport t;
    t.tempo = 120.0;
    t.sampleRate = 48000.0;
    t.playing = true;
    t.metronomeOn = true;
    t.metronomeSound = 1;
    t.metronomeVolume = 1.0f;
    Metronome m (&t, {});
    m.prepare (48000.0, 512);
    auto r = render (m, t, 100000, 0.0);
    ASSERT_EQ (r.starts, (std::vector<int> { 0, 24000, 48000, 72000, 96000 }));
    const float accent = peakAround (r.left, 0), plain = peakAround (r.left, 24000);
    EXPECT_NEAR (accent / plain, 0.9404f / 0.6233f, 0.03f);
    EXPECT_NEAR (peakAround (r.left, 96000), accent, 1e-3f);

    // Volume 2 is limited to 1.25 (factor 1.5625); a negative volume is silent.
    t.metronomeVolume = 2.0f;
    m.prepare (48000.0, 512);
    auto loud = render (m, t, 2000, 0.0);
    EXPECT_NEAR (peakAround (loud.left, 0) / accent, 1.5625f, 0.01f);
    t.metronomeVolume = -1.0f;
    m.prepare (48000.0, 512);
    EXPECT_EQ (peakAround (render (m, t, 2000, 0.0).left, 0), 0.0f);

    // Switching off stops at once.
    t.metronomeVolume = 1.0f;
    t.metronomeOn = false;
    EXPECT_FALSE (m.render (m.outputLeft(), m.outputRight(), 512));
}

TEST (Metronome, CountInAndTimeSignatures)
{
    AudioEngine::Transport t;
    t.tempo = 120.0;
    t.sampleRate = 48000.0;
    t.countIn = 3840.0;
    Metronome m (&t, {});
    m.prepare (48000.0, 512);
    auto r = render (m, t, 96000, 0.0);
    ASSERT_EQ (r.starts.size(), 4u); // beats -4 .. -1
    EXPECT_GT (peakAround (r.left, r.starts[0]), peakAround (r.left, r.starts[1]) * 1.3f);

    // 3/4 from tick 7680: accents at 7680, 10560 and 13440.
    AudioEngine::Transport::SignatureMap map;
    map.entries[0] = { 0, 3840 };
    map.entries[1] = { 7680, 2880 };
    map.count = 2;
    t.signatures.store (map);
    t.countIn = 0.0;
    t.playing = true;
    t.metronomeOn = true;
    const double ticksPerFrame = 120.0 * 960.0 / (60.0 * 48000.0);
    const auto accentedTicks = [&]
    {
        m.prepare (48000.0, 512);
        auto bars = render (m, t, (int) (8000 / ticksPerFrame), 6720.0);
        std::vector<int> accented;
        const float plain = peakAround (bars.left, bars.starts[0]); // tick 6720 is beat 3 of a 4/4 bar
        for (int s : bars.starts)
            if (peakAround (bars.left, s) > plain * 1.3f)
                accented.push_back ((int) std::lround (6720.0 + s * ticksPerFrame));
        return accented;
    };
    t.timeSignatureMode = true;
    EXPECT_EQ (accentedTicks(), (std::vector<int> { 7680, 10560, 13440 }));

    // Outside time-signature mode the markers are ignored: bars of beats per bar.
    t.timeSignatureMode = false;
    EXPECT_EQ (accentedTicks(), (std::vector<int> { 7680, 11520 }));
}

TEST (Metronome, SwitchedOffMidBeatRestartsAtTheNextFrame)
{
    AudioEngine::Transport t;
    t.tempo = 120.0;
    t.sampleRate = 48000.0;
    t.playing = true;
    t.metronomeOn = true;
    Metronome m (&t, juce::File());
    m.prepare (48000.0, 512);
    render (m, t, 1024, 0.0);
    t.metronomeOn = false;
    t.position = 300.0;
    EXPECT_FALSE (m.render (m.outputLeft(), m.outputRight(), 64));
    EXPECT_EQ (peakAround (std::vector<float> (m.outputLeft(), m.outputLeft() + 64), 0), 0.0f);

    // Back on in the middle of beat 0: its click starts at once instead of waiting for beat 1.
    t.metronomeOn = true;
    const auto r = render (m, t, 512, 400.0);
    ASSERT_FALSE (r.starts.empty());
    EXPECT_EQ (r.starts[0], 0);
}

TEST (Metronome, ClickFilesFromTheSystemFolder)
{
    // Files of at most four seconds replace their built-in clicks; unreadable ones do not.
    const auto data = test::scratchFolder ("metronome-data");
    const auto system = data.getChildFile ("System");
    ASSERT_TRUE (system.createDirectory());
    juce::WavAudioFormat wav;
    ASSERT_TRUE (test::writeAudio (wav, system.getChildFile ("Metronome.wav"), { test::sine (500, 48000, 5 * 48000), test::sine (700, 48000, 5 * 48000) }, 48000.0, 16));
    ASSERT_TRUE (test::writeAudio (wav, system.getChildFile ("Metronome3.wav"), { test::sine (500, 22050, 1000) }, 22050.0, 16));
    ASSERT_TRUE (system.getChildFile ("Metronome2.wav").replaceWithText ("not a wave file"));

    const SystemSounds sounds (data);
    const auto& stereo = sounds.sounds[0];
    EXPECT_TRUE (stereo.loaded);
    EXPECT_EQ (stereo.sampleRate, 48000.0);
    EXPECT_EQ (stereo.left.size(), 4u * 48000u);
    EXPECT_NE (stereo.left, stereo.right);
    const auto& mono = sounds.sounds[2];
    EXPECT_TRUE (mono.loaded);
    EXPECT_EQ (mono.left.size(), 1000u);
    EXPECT_EQ (mono.right, mono.left);
    EXPECT_FALSE (sounds.sounds[1].loaded);
    EXPECT_EQ (sounds.sounds[1].left, synthClickSound (1, 44100.0).left);
    EXPECT_FALSE (sounds.sounds[3].loaded);

    // Truncated click files load what they hold and no more (16-bit stereo: 4 bytes a frame
    // after the header), or fall back.
    juce::MemoryBlock whole;
    ASSERT_TRUE (system.getChildFile ("Metronome.wav").loadFileAsData (whole));
    for (size_t cut : { (size_t) 0, (size_t) 12, (size_t) 43, (size_t) 44, (size_t) 45, (size_t) 1001, whole.getSize() / 2 })
    {
        ASSERT_TRUE (system.getChildFile ("Metronome.wav").replaceWithData (whole.getData(), cut));
        const SystemSounds damaged (data);
        const auto& click = damaged.sounds[0];
        EXPECT_EQ (click.left.size(), click.right.size()) << cut;
        EXPECT_FALSE (click.left.empty()) << cut;
        if (click.loaded)
        {
            EXPECT_LE (click.left.size(), cut / 4) << cut;
            EXPECT_NEAR (click.left.back(), test::sine (500, 48000, (int) click.left.size()).back(), 1.0e-3) << cut;
        }
    }
}

