#pragma once

// A song with every common kind of sounding content, its samples written to disk, and the
// render and compare helpers that null tests across files need.

#include "engine/AudioEngine.h"
#include "fx/EffectSlotRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelv::test
{
/** A fresh folder under the temporary folder, removed with its content at the end of the test. */
struct TempFolder
{
    juce::File folder;
    explicit TempFolder (const juce::String& name)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("kelv-audit")
                      .getNonexistentChildFile (name, {}, false))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File operator[] (const juce::String& name) const { return folder.getChildFile (name); }
};

/** A decaying tone with a second partial, so pitch, timing and level all show in the samples. */
inline void writeTone (const juce::File& file, double hz, double seconds, int channels = 1)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, (unsigned) channels, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    const int n = (int) (seconds * 44100.0);
    juce::AudioBuffer<float> tone (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            const double t = i / 44100.0;
            const double w = 2.0 * juce::MathConstants<double>::pi * hz * t;
            tone.setSample (c, i, (float) (0.5 * std::exp (-2.0 * t) * (std::sin (w) + 0.3 * std::sin (3.0 * w + c))));
        }
    writer->writeFromAudioSampleBuffer (tone, 0, n);
}

inline std::vector<float> render (Song song, double seconds, double rate = 44100.0)
{
    AudioEngine engine (false);
    engine.setSong (std::move (song));
    std::vector<float> out;
    AudioEngine::RenderOptions options;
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

inline double rms (const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, v.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

/** The first interleaved sample at which the renders differ by more than the tolerance, or -1. */
inline std::int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b, float tolerance = 0.0f)
{
    if (a.size() != b.size())
        return (std::int64_t) std::min (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > tolerance)
            return (std::int64_t) i;
    return -1;
}

inline Note note (std::int64_t position, std::int64_t length, int channel, int key, float velocity = 0.8f)
{
    Note n;
    n.position = position;
    n.length = length;
    n.channel = channel;
    n.key = key;
    n.velocity = velocity;
    return n;
}

inline Clip patternClip (int pattern, int track, std::int64_t start, std::int64_t length)
{
    Clip c;
    c.pattern = pattern;
    c.track = track;
    c.start = start;
    c.length = length;
    return c;
}

/** Everything that makes sound: a synth and a sampler playing patterns, an audio clip, an
    automation clip on a mixer volume, effects, a send, two arrangements with markers. The
    samples lie in `samples`. */
inline Song makeSoundingSong (const juce::File& samples)
{
    const auto hit = samples.getChildFile ("hit.wav");
    const auto loop = samples.getChildFile ("loop.wav");
    writeTone (hit, 220.0, 0.6);
    writeTone (loop, 330.0, 1.5, 2);

    Song s;
    s.bpm = 140.0;
    s.mixer = makeMixerInserts (6);
    s.masterPitch = 0.0f;

    ChannelDef synth;
    synth.name = "Lead";
    synth.instrument = 4;
    synth.mixer = 1;
    synth.volume = 0.7f;
    synth.pan = -0.3f;
    synth.synthSettings.cutoff = 3200.0f;
    synth.synthSettings.release = 0.1f;
    synth.synthSettings.osc[1].wave = 3;
    synth.synthSettings.osc[1].level = 0.4f;
    synth.synthSettings.osc[1].cents = 7.0f;
    s.channels.push_back (synth);

    ChannelDef sampler;
    sampler.name = "Hit";
    sampler.instrument = 5;
    sampler.mixer = 2;
    sampler.sample = hit.getFullPathName().toStdString();
    sampler.pan = 0.4f;
    sampler.samplerSettings.pitch = 3.0f;
    sampler.samplerSettings.release = 0.05f;
    sampler.samplerSettings.cutoff = 6000.0f;
    s.channels.push_back (sampler);

    ChannelDef audio;
    audio.name = "Loop";
    audio.instrument = 6;
    audio.mixer = 3;
    audio.sample = loop.getFullPathName().toStdString();
    s.channels.push_back (audio);

    Pattern lead;
    lead.name = "Lead";
    for (int i = 0; i < 8; ++i)
        lead.notes.push_back (note (i * 480, 360, 0, 60 + (i * 5) % 12, 0.5f + 0.05f * (float) i));
    Pattern hits;
    hits.name = "Hits";
    for (int i = 0; i < 4; ++i)
        hits.notes.push_back (note (i * 960, 240, 1, 60 + i, 0.9f));
    s.patterns = { lead, hits };

    // Effects: a delay on the lead, a reverb reached through a send from the hits, a
    // compressor on the master.
    s.mixer[1].effects.push_back (initEffectSlot (EffectKind::delay));
    s.mixer[1].volume = 0.7f;
    s.mixer[2].sends.push_back ({ 4, 0.6f });
    s.mixer[4].effects.push_back (initEffectSlot (EffectKind::reverb));
    s.mixer[3].pan = 0.25f;
    s.mixer[3].effects.push_back (initEffectSlot (EffectKind::filter));
    s.mixer[0].effects.push_back (initEffectSlot (EffectKind::compressor));

    Automation fade;
    fade.name = "Lead fade";
    fade.target = { AutomationTarget::mixerVolume, 1, 0, 0 };
    fade.points = { { 0, 0.8f, 0.0f }, { 3840, 0.2f, 0.3f }, { 7680, 0.9f, 0.0f } };
    s.automations.push_back (fade);

    // The first arrangement is a sketch; the second one is current and holds the song.
    Arrangement sketch ("Sketch");
    sketch.clips = { patternClip (1, 0, 0, 3840) };
    sketch.markers = { Marker { 0, "Idea" } };

    std::vector<Clip> clips = { patternClip (0, 0, 0, 3840), patternClip (0, 0, 3840, 3840), patternClip (1, 1, 1920, 3840) };
    Clip audioClip;
    audioClip.kind = Clip::audioClip;
    audioClip.channel = 2;
    audioClip.track = 2;
    audioClip.start = 960;
    audioClip.length = 2880;
    audioClip.gain = 0.8f;
    audioClip.fadeOut = 240;
    clips.push_back (audioClip);
    Clip automationClip;
    automationClip.kind = Clip::automationClip;
    automationClip.automation = 0;
    automationClip.track = 3;
    automationClip.start = 0;
    automationClip.length = 7680;
    clips.push_back (automationClip);

    Arrangement main ("Main");
    main.markers = { Marker { 0, "Intro" }, Marker { 3840, "Drop" } };
    s.arrangements = { sketch, main };
    s.currentArrangement = 1;
    s.playlist = clips;
    s.mode = 1;
    s.assignEntityIds();
    return s;
}

} // namespace kelv::test
