#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"
#include "fx/EffectFactory.h"
#include "instruments/RenderState.h"
#include "script/NoteFxMode.h"
#include "tests/support/DenseChordSong.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

namespace
{
/** A song that makes sound: one synth channel playing a four-note figure in pattern mode. */
Song toneSong()
{
    Song s;
    s.mixer = makeMixerInserts (4);
    ChannelDef c;
    c.name = "Synth";
    s.channels.push_back (c);
    Pattern p;
    for (int i = 0; i < 4; ++i)
    {
        Note n;
        n.position = i * 960;
        n.length = 720;
        n.key = 57 + i * 4;
        p.notes.push_back (n);
    }
    s.patterns.push_back (p);
    s.mode = 0;
    return s;
}

std::vector<float> renderOffline (AudioEngine& engine, double seconds, double rate, AudioEngine::RenderOptions options = {})
{
    std::vector<float> out;
    options.seconds = seconds;
    options.sampleRate = rate;
    options.onBlock = [&] (const float* l, const float* r, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            out.push_back (l[i]);
            out.push_back (r[i]);
        }
    };
    engine.renderOffline (options);
    return out;
}

double rms (const std::vector<float>& v)
{
    double sum = 0.0;
    for (float x : v)
        sum += (double) x * x;
    return v.empty() ? 0.0 : std::sqrt (sum / (double) v.size());
}
} // namespace

TEST (OfflineRender, SmallSongsSplitOverTheOfflinePoolWithIdenticalSamples)
{
    // A few channels with effects: below the device callback's threshold, yet offline renders
    // split it over a pool of every allowed processor but one. "KELV_WORKERS" = 0 keeps the
    // render on one thread; the samples must not change.
    const auto song = []
    {
        auto s = toneSong();
        for (int c = 1; c < 6; ++c)
        {
            ChannelDef ch;
            ch.name = "Synth " + std::to_string (c);
            ch.mixer = 1 + c % 3;
            s.channels.push_back (ch);
            for (int i = 0; i < 4; ++i)
            {
                Note n;
                n.channel = c;
                n.position = i * 960 + c * 60;
                n.length = 500;
                n.key = 48 + c * 3 + i;
                s.patterns[0].notes.push_back (n);
            }
        }
        for (int i = 1; i <= 3; ++i)
            for (int kind : { 1, 0, 2 }) // compressor, equaliser, delay
                s.mixer[(size_t) i].effects.push_back (initEffectSlot ((EffectKind) kind));
        return s;
    }();

    const char* saved = std::getenv ("KELV_WORKERS");
    const std::string savedValue = saved != nullptr ? saved : "";
    std::vector<float> reference;
    for (const char* workers : { "0", "1", "5" })
    {
        setenv ("KELV_WORKERS", workers, 1);
        AudioEngine engine (false);
        engine.setSong (Song (song));
        const auto out = renderOffline (engine, 1.5, 48000.0);
        if (reference.empty())
        {
            reference = out;
            EXPECT_GT (rms (out), 0.001);
        }
        else
            EXPECT_EQ (out, reference) << workers << " workers";
    }
    if (saved != nullptr)
        setenv ("KELV_WORKERS", savedValue.c_str(), 1);
    else
        unsetenv ("KELV_WORKERS");
}

TEST (OfflineRender, DenseInsertChainsMatchOnEveryWorkerCountAndRepeat)
{
    // One channel per insert, each insert with an equaliser, a compressor and a reverb: every
    // channel and its insert make one chain that a worker runs from start to end. Sends and a
    // side-chain between inserts make some chains wait for others.
    auto song = kelv::testing::denseChordSong (10, [] (int c) { return c % 2 == 0 ? 26 : 4; }, 6, 480, 3, 30); // three oscillators, basic synth
    song.mixer[3].sends.push_back ({ 4, 0.5f });
    song.mixer[6].sends.push_back ({ 9, 0.4f });
    song.mixer[8].effects[1].sidechain = 2;

    const char* saved = std::getenv ("KELV_WORKERS");
    const std::string savedValue = saved != nullptr ? saved : "";
    std::vector<float> reference[2];
    for (const char* workers : { "0", "1", "3", "15" })
    {
        setenv ("KELV_WORKERS", workers, 1);
        AudioEngine engine (false);
        engine.setSong (Song (song));
        for (int pass = 0; pass < 2; ++pass)
        {
            engine.setPosition (0.0);
            const auto out = renderOffline (engine, 1.2, pass == 0 ? 48000.0 : 44100.0);
            if (reference[pass].empty())
            {
                reference[pass] = out;
                EXPECT_GT (rms (out), 0.001) << "pass " << pass;
            }
            else
                ASSERT_EQ (out, reference[pass]) << workers << " workers, pass " << pass;
        }
    }
    if (saved != nullptr)
        setenv ("KELV_WORKERS", savedValue.c_str(), 1);
    else
        unsetenv ("KELV_WORKERS");
}

TEST (OfflineRender, SongSoundsAndMatchesRealTimePlayback)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        const int samples = (int) rate * 2;

        AudioEngine offline (false);
        offline.setSong (toneSong());
        const auto rendered = renderOffline (offline, 2.0, rate);
        ASSERT_EQ (rendered.size(), (size_t) samples * 2);

        // The same song played through the device callback in blocks of 512.
        AudioEngine live (false);
        live.setSong (toneSong());
        platform::NullAudioDevice device ("Null Device", {});
        juce::BigInteger channels;
        channels.setRange (0, 2, true);
        device.open (channels, channels, rate, 512);
        live.getTransport().sampleRate.store (rate);
        live.audioDeviceAboutToStart (&device);
        live.play();
        juce::AudioBuffer<float> outs (2, 512);
        std::vector<float> played;
        const juce::AudioIODeviceCallbackContext context {};
        for (int done = 0; done < samples; done += 512)
        {
            outs.clear();
            live.audioDeviceIOCallbackWithContext (nullptr, 0, outs.getArrayOfWritePointers(), 2, 512, context);
            for (int i = 0; i < 512; ++i)
            {
                played.push_back (outs.getSample (0, i));
                played.push_back (outs.getSample (1, i));
            }
        }
        live.audioDeviceStopped();
        played.resize (rendered.size());

        double maxDiff = 0.0;
        for (size_t i = 0; i < rendered.size(); ++i)
            maxDiff = std::max (maxDiff, (double) std::abs (rendered[i] - played[i]));
        EXPECT_LT (maxDiff, 1e-6) << "offline and real-time renders differ at " << rate;
        EXPECT_GT (rms (rendered), 1e-3) << "the song is silent";
    }
}

TEST (OfflineRender, AnExportWhileAnotherEnginePlaysSoundsTheSameAndSharesNothing)
{
    // An export on this thread while a device engine plays on its own: the two renders publish
    // their transports at once (the thread sanitizer build checks that nothing is shared) and
    // the export is the same as when it runs alone.
    AudioEngine alone (false);
    alone.setSong (toneSong());
    const auto quiet = renderOffline (alone, 2.0, 48000.0);

    AudioEngine device (true);
    ASSERT_NE (device.getDeviceManager().getCurrentAudioDevice(), nullptr);
    device.setSong (toneSong());
    device.play();
    const auto running = [&device] { return device.getRealtimeStats().callbacks.load(); };
    for (const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 60000.0; running() < 2;)
    {
        ASSERT_LT (juce::Time::getMillisecondCounterHiRes(), giveUp);
        juce::Thread::sleep (2);
    }
    AudioEngine exporting (false);
    exporting.setSong (toneSong());
    const auto busy = renderOffline (exporting, 2.0, 48000.0);
    device.stop();
    EXPECT_EQ (busy, quiet);
}

TEST (OfflineRender, NothingToRender)
{
    AudioEngine engine (false);
    int blocks = 0;
    AudioEngine::RenderOptions o;
    o.seconds = 0.0;
    o.sampleRate = 44100.0;
    o.onBlock = [&] (const float*, const float*, int) { ++blocks; };
    EXPECT_EQ (engine.renderOffline (o), 0.0f);
    EXPECT_EQ (blocks, 0);
    EXPECT_EQ (offlineRendersInProgress.load(), 0);
}

TEST (OfflineRender, ProgressCancelsAtItsSecondCall)
{
    AudioEngine engine (false);
    engine.setSong (toneSong());
    int calls = 0, blocks = 0;
    AudioEngine::RenderOptions o;
    o.seconds = 10.0;
    o.sampleRate = 44100.0;
    o.progress = [&] (double) { return ++calls < 2; };
    o.onBlock = [&] (const float*, const float*, int) { ++blocks; };
    EXPECT_EQ (engine.renderOffline (o), -1.0f);
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (blocks, 33);
    EXPECT_FALSE (engine.isPlaying());
}

TEST (OfflineRender, SkipAndTailEndOnSilence)
{
    AudioEngine engine (false);
    engine.setSong (Song {}); // silent: the tail ends after half a second of silence past the range
    AudioEngine::RenderOptions o;
    o.skipSamples = 1000;
    o.tailSeconds = 10.0;
    const auto out = renderOffline (engine, 1.0, 44100.0, o);
    // Rendered: skip + range + the silent run (> 22050 samples, in whole blocks); delivered: all but the skip.
    const size_t songEnd = 44100 + 1000;
    const size_t firstBlockPast = (songEnd / 512) * 512;
    const size_t expectedEnd = firstBlockPast + ((22050 / 512) + 1) * 512;
    EXPECT_EQ (out.size() / 2, expectedEnd - 1000);
    EXPECT_EQ (engine.renderStats.pdcTrimSamples, 1000);
}

TEST (OfflineRender, DitherLandsHalfAStepAboveTheGrid)
{
    AudioEngine engine (false);
    engine.setSong (toneSong());
    AudioEngine::RenderOptions o;
    o.ditherBits = 16;
    const auto out = renderOffline (engine, 0.5, 44100.0, o);
    ASSERT_FALSE (out.empty());
    for (float x : out)
    {
        const double steps = ((double) x - 0.5 / 32768.0) * 32768.0;
        ASSERT_NEAR (steps, std::round (steps), 1e-3);
        ASSERT_GE (x, -1.0f);
        ASSERT_LE (x, 1.0f);
    }
}

TEST (HostedPlugins, LiveObjectsThroughTheShadowRack)
{
    AudioEngine engine (false);
    engine.setSong (toneSong());
    EXPECT_NE (engine.channelInstrument (0), nullptr);
    EXPECT_EQ (engine.channelInstrument (1), nullptr);
    EXPECT_EQ (engine.channelInstrument (-1), nullptr);
    EXPECT_EQ (engine.slotEffect (0, 99), nullptr);
    EXPECT_EQ (engine.slotEffect (-1, 0), nullptr);
    int pdc = 7;
    const auto r = engine.warmUpPlugins ({}, 44100.0, 512, {}, pdc);
    EXPECT_EQ (r.blocks, 0);
    EXPECT_EQ (pdc, 7);
}

TEST (OfflineRender, AudioClipPlaysItsSample)
{
    // A one-second 440 Hz tone written as the clip's sample.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("clip-tone.wav");
    {
        juce::WavAudioFormat wav;
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> tone (1, 44100);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    Song s;
    s.mixer = makeMixerInserts (4);
    ChannelDef c;
    c.name = "Clip";
    c.instrument = 6;
    c.sample = file.getFullPathName().toStdString();
    s.channels.push_back (c);
    s.patterns.resize (1);
    Clip clip;
    clip.kind = Clip::audioClip;
    clip.channel = 0;
    clip.start = 0;
    clip.length = 960; // half a second at 120 BPM
    s.bpm = 120.0;
    // A muted clip later on makes the song longer than the render, so playback does not loop.
    Clip later = clip;
    later.start = 3840;
    later.muted = true;
    s.playlist = { clip, later };
    s.mode = 1;

    AudioEngine engine (false);
    engine.setSong (std::move (s));
    const auto out = renderOffline (engine, 1.0, 44100.0);
    ASSERT_GE (out.size(), 2u * 44100u);
    // The clip sounds at its sample's pitch while it lasts, and stops with it.
    const std::vector<float> during (out.begin() + 2 * 2205, out.begin() + 2 * 19845);
    const std::vector<float> after (out.begin() + 2 * 26460, out.begin() + 2 * 44100);
    EXPECT_GT (rms (during), 0.1);
    EXPECT_LT (rms (after), 1e-4);
    int crossings = 0;
    for (size_t i = 2; i < during.size(); i += 2)
        crossings += (during[i - 2] < 0.0f) != (during[i] < 0.0f);
    const double seconds = (double) during.size() / 2.0 / 44100.0;
    EXPECT_NEAR (crossings / 2.0 / seconds, 440.0, 5.0);
    file.deleteFile();
}

TEST (OfflineRender, ModesFollowTheRenderAndItsTail)
{
    AudioEngine engine (false);
    engine.setSong (toneSong());
    struct Seen
    {
        bool realtime = true, tailBeforeEnd = false, tailAfterEnd = false, highQuality = false;
    } seen;
    std::int64_t delivered = 0;
    AudioEngine::RenderOptions o;
    o.seconds = 0.5;
    o.tailSeconds = 0.5;
    o.highQuality = true;
    o.onBlock = [&] (const float*, const float*, int n)
    {
        seen.realtime = seen.realtime && nfx::isRealtimeMode();
        seen.highQuality = highQualityRendering() && highQualityEffects();
        // The block delivered here was rendered with the tail flag as it stands now.
        if (delivered + n <= 22050)
            seen.tailBeforeEnd = seen.tailBeforeEnd || nfx::isRenderTail();
        else if (delivered >= 22050)
            seen.tailAfterEnd = seen.tailAfterEnd || nfx::isRenderTail();
        delivered += n;
    };
    engine.renderOffline (o);
    EXPECT_FALSE (seen.realtime);
    EXPECT_TRUE (seen.highQuality);
    EXPECT_FALSE (seen.tailBeforeEnd);
    EXPECT_TRUE (seen.tailAfterEnd);
    EXPECT_TRUE (nfx::isRealtimeMode());
    EXPECT_FALSE (nfx::isRenderTail());
    EXPECT_FALSE (highQualityRendering());
}
