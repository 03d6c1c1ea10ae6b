// Whole songs built as a user builds them, rendered offline and measured: what comes out must be
// what the song says (timing, pitch, level, pan) across model, scheduler, rack and instruments.
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

namespace
{
constexpr double rate = 48000.0;
constexpr double tempo = 120.0;
// 120 BPM at 48 kHz: 1920 ticks a second, 25 samples a tick.
constexpr int samplesPerTick = 25;

int sampleOfTick (double tick) { return (int) std::lround (tick * samplesPerTick); }

struct Output
{
    std::vector<float> left, right;

    int size() const { return (int) left.size(); }

    double rms (const std::vector<float>& x, double t0, double t1) const
    {
        const int a = std::clamp ((int) (t0 * rate), 0, size()), b = std::clamp ((int) (t1 * rate), 0, size());
        double sum = 0.0;
        for (int i = a; i < b; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        return b > a ? std::sqrt (sum / (b - a)) : 0.0;
    }
    double level (double t0, double t1) const { return std::hypot (rms (left, t0, t1), rms (right, t0, t1)) / std::sqrt (2.0); }
    double levelL (double t0, double t1) const { return rms (left, t0, t1); }
    double levelR (double t0, double t1) const { return rms (right, t0, t1); }

    /** Frequency by rising zero crossings of the left channel in a window. */
    double pitch (double t0, double t1) const
    {
        const int a = std::clamp ((int) (t0 * rate), 1, size()), b = std::clamp ((int) (t1 * rate), 0, size());
        int first = -1, last = -1, count = 0;
        for (int i = a; i < b; ++i)
            if (left[(size_t) i - 1] < 0.0f && left[(size_t) i] >= 0.0f)
            {
                if (first < 0)
                    first = i;
                last = i;
                ++count;
            }
        return count < 2 ? 0.0 : (count - 1) * rate / (double) (last - first);
    }

    /** First sample at or after `from` whose magnitude passes the threshold, -1 when none. */
    int onset (double threshold, int from = 0) const
    {
        for (int i = std::max (from, 0); i < size(); ++i)
            if (std::abs (left[(size_t) i]) > threshold || std::abs (right[(size_t) i]) > threshold)
                return i;
        return -1;
    }
};

Output render (Song song, double seconds, double startTick = 0.0)
{
    AudioEngine engine (false);
    engine.setSong (std::move (song));
    engine.getTransport().position.store (startTick);
    Output out;
    AudioEngine::RenderOptions o;
    o.seconds = seconds;
    o.sampleRate = rate;
    o.warmUp = false;
    o.onBlock = [&] (const float* l, const float* r, int n)
    {
        out.left.insert (out.left.end(), l, l + n);
        out.right.insert (out.right.end(), r, r + n);
    };
    engine.renderOffline (o);
    return out;
}

/** A song at 120 BPM with four inserts and nothing else. */
Song emptySong (int mode)
{
    Song s;
    s.bpm = tempo;
    s.mixer = makeMixerInserts (4);
    s.mode = (std::uint8_t) mode;
    return s;
}

/** A plain sine synth channel on an insert. */
int addSineChannel (Song& s, int insert = 1)
{
    ChannelDef c;
    c.name = "Sine";
    c.instrument = 4;
    c.synthSettings.osc[0].wave = 0;
    c.synthSettings.cutoff = 20000.0f;
    c.synthSettings.attack = 0.001f;
    c.synthSettings.release = 0.005f;
    c.synthSettings.decay = 0.0f;
    c.mixer = insert;
    s.channels.push_back (c);
    return (int) s.channels.size() - 1;
}

int addPattern (Song& s, std::vector<Note> notes, std::int64_t length = 0)
{
    Pattern p;
    p.notes = std::move (notes);
    p.length = length;
    s.patterns.push_back (p);
    return (int) s.patterns.size() - 1;
}

Note note (int channel, std::int64_t position, std::int64_t length, int key)
{
    Note n;
    n.channel = channel;
    n.position = position;
    n.length = length;
    n.key = key;
    return n;
}

Clip patternClip (int pattern, int track, std::int64_t start, std::int64_t length, std::int64_t offset = 0)
{
    Clip c;
    c.kind = Clip::patternClip;
    c.pattern = pattern;
    c.track = track;
    c.start = start;
    c.length = length;
    c.offset = offset;
    return c;
}

/** Keeps the song longer than any render so it never wraps, unless a test wants it to. */
void padSong (Song& s, std::int64_t ticks)
{
    Clip pad = patternClip (0, 99, ticks, 1);
    pad.muted = true;
    s.playlist.push_back (pad);
}

double keyHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

/** A mono wave file written once per content. */
juce::File writeWave (const std::string& name, double seconds, const std::function<float (int)>& sample)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    juce::AudioBuffer<float> data (1, (int) (seconds * rate));
    for (int i = 0; i < data.getNumSamples(); ++i)
        data.setSample (0, i, sample (i));
    writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
    return file;
}

/** Two seconds of a 440 Hz sine at half scale. */
juce::File toneFile()
{
    static const auto f = writeWave ("audit-tone.wav", 2.0, [] (int i)
                                     { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate); });
    return f;
}

/** Two seconds of silence with one short burst at 0.5 s. */
juce::File clickFile()
{
    static const auto f = writeWave ("audit-click.wav", 2.0, [] (int i)
                                     { return i >= 24000 && i < 24048 ? 0.8f : 0.0f; });
    return f;
}

int addAudioChannel (Song& s, const juce::File& file, int insert = 1)
{
    ChannelDef c;
    c.name = "Audio";
    c.instrument = 6;
    c.sample = file.getFullPathName().toStdString();
    c.mixer = insert;
    s.channels.push_back (c);
    return (int) s.channels.size() - 1;
}

Clip audioClip (int channel, int track, std::int64_t start, std::int64_t length)
{
    Clip c;
    c.kind = Clip::audioClip;
    c.channel = channel;
    c.track = track;
    c.start = start;
    c.length = length;
    return c;
}
} // namespace

//==============================================================================
TEST (PlaybackAudit, PatternClipsOnTracksWithOffsetsCutsAndMutes)
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    const int b = addSineChannel (s);
    // One bar each: channel a plays A4 over the whole bar; channel b plays E5 in the second half only.
    const int pa = addPattern (s, { note (a, 0, 3840, 69) }, 3840);
    const int pb = addPattern (s, { note (b, 1920, 1920, 76) }, 3840);
    s.playlist = {
        patternClip (pa, 0, 0, 1920),          // cut to the first half bar: 0 .. 1 s
        patternClip (pb, 1, 1920, 1920, 1920), // offset half a bar: E5 sounds at once, 1 .. 2 s
        patternClip (pa, 2, 3840, 3840),       // muted clip: 2 .. 4 s silent
        patternClip (pb, 3, 7680, 3840),       // on a muted track: silent
    };
    s.playlist[2].muted = true;
    s.playlistTracks.resize (4);
    s.playlistTracks[3].muted = true;
    padSong (s, 20000);
    const auto out = render (std::move (s), 5.0);

    EXPECT_NEAR (out.pitch (0.05, 0.95), keyHz (69), 2.0);
    EXPECT_NEAR (out.pitch (1.05, 1.95), keyHz (76), 2.0);
    EXPECT_LT (out.level (2.05, 4.95), 1e-4) << "muted clip or muted track sounds";
    // The cut clip ends its note at its own end.
    EXPECT_GT (out.level (0.9, 0.99), 0.05);
    // E5 comes in with the second clip, not before.
    EXPECT_NEAR (out.pitch (0.9, 0.99), keyHz (69), 3.0);
    EXPECT_NEAR (out.pitch (1.01, 1.1), keyHz (76), 3.0);
}

TEST (PlaybackAudit, SoloedTrackSilencesTheOthers)
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    const int b = addSineChannel (s);
    const int pa = addPattern (s, { note (a, 0, 3840, 69) }, 3840);
    const int pb = addPattern (s, { note (b, 0, 3840, 76) }, 3840);
    s.playlist = { patternClip (pa, 0, 0, 3840), patternClip (pb, 1, 0, 3840) };
    s.playlistTracks.resize (2);
    padSong (s, 20000);
    s.soloPlaylistTrack (1, 2);
    const auto out = render (std::move (s), 1.5);
    EXPECT_NEAR (out.pitch (0.1, 1.4), keyHz (76), 2.0);
}

TEST (PlaybackAudit, PatternModePlaysTheCurrentPatternOverAndOver)
{
    Song s = emptySong (0);
    const int a = addSineChannel (s);
    addPattern (s, { note (a, 0, 480, 69) }, 3840);
    s.playlist = { audioClip (a, 0, 0, 10) }; // ignored in pattern mode
    const auto out = render (std::move (s), 4.5);
    for (double bar : { 0.0, 2.0, 4.0 })
    {
        EXPECT_GT (out.level (bar + 0.02, bar + 0.2), 0.05) << bar;
        EXPECT_LT (out.level (bar + 0.4, bar + 1.9), 1e-4) << bar;
    }
}

TEST (PlaybackAudit, SwingDelaysTheOffBeatSteps)
{
    for (const float swing : { 0.0f, 0.5f, 1.0f })
    {
        Song s = emptySong (0);
        const int a = addSineChannel (s);
        addPattern (s, { note (a, 240, 120, 69) }, 3840);
        s.swing = swing;
        const auto out = render (std::move (s), 0.5);
        const int expected = sampleOfTick (240 + (double) swingDelay (240, swing, 1.0f));
        EXPECT_NEAR (out.onset (0.005), expected, 30) << swing;
        if (swing > 0.0f)
        {
            EXPECT_GT (expected, sampleOfTick (240) + 100);
        }
    }
}

//==============================================================================
TEST (PlaybackAudit, AudioClipGainPanPitchSpeed)
{
    struct Case
    {
        const char* name;
        float gain, pan, pitch;
        double speed;
        double hz, levelRatio, rightOverLeft;
    };
    const Case cases[] = {
        { "plain", 1.0f, 0.0f, 0.0f, 1.0, 440.0, 1.0, 1.0 },
        { "half gain", 0.5f, 0.0f, 0.0f, 1.0, 440.0, 0.5, 1.0 },
        { "hard right", 1.0f, 1.0f, 0.0f, 1.0, 440.0, -1.0, 1e9 },
        { "hard left", 1.0f, -1.0f, 0.0f, 1.0, 440.0, -1.0, 0.0 },
        { "octave up", 1.0f, 0.0f, 12.0f, 1.0, 880.0, 1.0, 1.0 },
        { "fifth down", 1.0f, 0.0f, -7.0f, 1.0, 440.0 * std::pow (2.0, -7.0 / 12.0), 1.0, 1.0 },
    };
    double plain = 0.0;
    for (const auto& c : cases)
    {
        Song s = emptySong (1);
        const int ch = addAudioChannel (s, toneFile());
        auto clip = audioClip (ch, 0, 0, 1920);
        clip.gain = c.gain;
        clip.pan = c.pan;
        clip.pitch = c.pitch;
        clip.speed = c.speed;
        s.playlist = { clip };
        padSong (s, 20000);
        const auto out = render (std::move (s), 1.5);
        EXPECT_NEAR (out.pitch (0.1, 0.9) / c.hz, 1.0, 0.01) << c.name;
        const double level = out.level (0.1, 0.9);
        if (plain == 0.0)
            plain = level;
        if (c.levelRatio > 0.0)
        {
            EXPECT_NEAR (level / plain, c.levelRatio, 0.02) << c.name;
        }
        const double l = out.levelL (0.1, 0.9), r = out.levelR (0.1, 0.9);
        if (c.rightOverLeft > 1e6)
        {
            EXPECT_LT (l, r * 0.01) << c.name;
        }
        else if (c.rightOverLeft == 0.0)
        {
            EXPECT_LT (r, l * 0.01) << c.name;
        }
        else
        {
            EXPECT_NEAR (r / l, c.rightOverLeft, 0.01) << c.name;
        }
        EXPECT_LT (out.level (1.05, 1.5), 1e-4) << c.name << ": sounds past its end";
    }
}

TEST (PlaybackAudit, AudioClipTimingOffsetSpeedReverseAndMidStart)
{
    // The click sits 0.5 s into the sample. Clip at 0.25 s (480 ticks), two seconds long.
    struct Case
    {
        const char* name;
        std::int64_t offset;
        double speed;
        bool reversed;
        double startTick;
        double clickAt; // seconds into the render
    };
    const Case cases[] = {
        { "plain", 0, 1.0, false, 0.0, 0.75 },
        { "offset 0.25 s", 480, 1.0, false, 0.0, 0.5 },
        // Speed stretches the clip: its source span is length / speed.
        { "speed 2", 0, 2.0, false, 0.0, 0.25 + 1.0 },
        { "speed 0.5", 0, 0.5, false, 0.0, 0.25 + 0.25 },
        { "speed 2 with offset", 480, 2.0, false, 0.0, 0.25 + 0.75 },
        { "reversed", 0, 1.0, true, 0.0, 0.25 + 1.5 },
        { "started mid-clip", 0, 1.0, false, 480.0 + 384.0, 0.75 - 0.45 },
        { "started mid-clip with offset", 480, 1.0, false, 480.0 + 192.0, 0.5 - 0.35 },
    };
    for (const auto& c : cases)
    {
        Song s = emptySong (1);
        const int ch = addAudioChannel (s, clickFile());
        auto clip = audioClip (ch, 0, 480, 3840);
        clip.offset = c.offset;
        clip.speed = c.speed;
        clip.reversed = c.reversed;
        s.playlist = { clip };
        padSong (s, 20000);
        const auto out = render (std::move (s), 2.5, c.startTick);
        EXPECT_NEAR (out.onset (0.05), c.clickAt * rate, 60) << c.name;
        EXPECT_EQ (out.onset (0.05, (int) (c.clickAt * rate) + 400), -1) << c.name << ": a second click";
    }
}

TEST (PlaybackAudit, AudioClipFades)
{
    Song s = emptySong (1);
    const int ch = addAudioChannel (s, toneFile());
    auto clip = audioClip (ch, 0, 0, 3840); // 2 s
    clip.fadeIn = 960;                      // 0.5 s
    clip.fadeOut = 960;
    s.playlist = { clip };
    padSong (s, 20000);
    const auto out = render (std::move (s), 2.2);
    const double full = out.level (0.8, 1.2);
    EXPECT_GT (full, 0.05);
    EXPECT_LT (out.level (0.0, 0.05), full * 0.2) << "fade-in starts from silence";
    EXPECT_GT (out.level (0.2, 0.3), full * 0.2);
    EXPECT_LT (out.level (0.2, 0.3), full * 0.8);
    EXPECT_LT (out.level (1.95, 2.0), full * 0.2) << "fade-out ends in silence";
    EXPECT_GT (out.level (1.7, 1.8), full * 0.2);
    EXPECT_LT (out.level (1.7, 1.8), full * 0.8);
}

TEST (PlaybackAudit, SongWrapsAtItsEndAndAudioClipsPlayAgain)
{
    Song s = emptySong (1);
    const int ch = addAudioChannel (s, clickFile());
    s.playlist = { audioClip (ch, 0, 0, 3840) }; // the song is one 2 s clip long
    const auto out = render (std::move (s), 3.5);
    EXPECT_NEAR (out.onset (0.05), 0.5 * rate, 60);
    EXPECT_NEAR (out.onset (0.05, (int) (1.0 * rate)), 2.5 * rate, 60) << "the second pass is silent or late";
}

//==============================================================================
TEST (PlaybackAudit, MixerRoutingSendsMuteAndSolo)
{
    struct Case
    {
        const char* name;
        std::function<void (Song&)> edit;
        double ratio; // level against the plain route
    };
    const Case cases[] = {
        { "plain", [] (Song&) {}, 1.0 },
        { "insert muted", [] (Song& s) { s.mixer[1].muted = true; }, 0.0 },
        { "insert at half volume fader", [] (Song& s) { s.mixer[1].volume = 0.4f; }, -1.0 },
        { "through a send only",
          [] (Song& s)
          {
              s.mixer[1].toMaster = false;
              s.mixer[1].sends = { Send { 2, 1.0f } };
          },
          1.0 },
        { "send muted at its target",
          [] (Song& s)
          {
              s.mixer[1].toMaster = false;
              s.mixer[1].sends = { Send { 2, 1.0f } };
              s.mixer[2].muted = true;
          },
          0.0 },
        { "other insert soloed", [] (Song& s) { s.mixer[3].solo = true; }, 0.0 },
        { "own insert soloed", [] (Song& s) { s.mixer[1].solo = true; }, 1.0 },
        { "channel muted", [] (Song& s) { s.channels[0].muted = true; }, 0.0 },
    };
    double plain = 0.0;
    for (const auto& c : cases)
    {
        Song s = emptySong (0);
        const int a = addSineChannel (s);
        addPattern (s, { note (a, 0, 3840, 69) }, 3840);
        c.edit (s);
        const auto out = render (std::move (s), 1.0);
        const double level = out.level (0.2, 0.9);
        if (plain == 0.0)
            plain = level;
        if (c.ratio == 0.0)
        {
            EXPECT_LT (level, 1e-4) << c.name;
        }
        else if (c.ratio > 0.0)
        {
            EXPECT_NEAR (level / plain, c.ratio, 0.02) << c.name;
        }
        else
        {
            EXPECT_LT (level, plain * 0.9) << c.name;
            EXPECT_GT (level, 1e-3) << c.name;
        }
    }
}

//==============================================================================
TEST (PlaybackAudit, ChannelVolumeAutomationClipFadesTheChannel)
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    const int pa = addPattern (s, { note (a, 0, 7680, 69) }, 7680);
    Automation au;
    au.target = { AutomationTarget::channelVolume, a, 0, 0 };
    au.points = { { 0, 1.0f, 0.0f }, { 3840, 0.0f, 0.0f } };
    s.automations.push_back (au);
    Clip ac;
    ac.kind = Clip::automationClip;
    ac.automation = 0;
    ac.track = 1;
    ac.start = 0;
    ac.length = 3840;
    s.playlist = { patternClip (pa, 0, 0, 7680), ac };
    padSong (s, 20000);
    const auto out = render (std::move (s), 3.0);
    const double early = out.level (0.05, 0.15), mid = out.level (0.95, 1.05), late = out.level (1.9, 1.99);
    EXPECT_GT (early, 0.05);
    EXPECT_LT (mid, early * 0.8);
    EXPECT_GT (mid, early * 0.1);
    EXPECT_LT (late, early * 0.1);
    EXPECT_LT (out.level (2.1, 2.9), early * 0.05) << "the last value holds after the clip";
}

TEST (PlaybackAudit, TempoAutomationChangesThePlaybackSpeed)
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    // A short note on every beat for four bars.
    std::vector<Note> notes;
    for (int beat = 0; beat < 16; ++beat)
        notes.push_back (note (a, beat * 960, 120, 69));
    const int pa = addPattern (s, notes, 16 * 960);
    Automation au;
    au.target = { AutomationTarget::tempo, 0, 0, 0 };
    const float v240 = (240.0f - 10.0f) / 512.0f;
    au.points = { { 0, v240, 0.0f }, { 16 * 960, v240, 0.0f } };
    s.automations.push_back (au);
    Clip ac;
    ac.kind = Clip::automationClip;
    ac.automation = 0;
    ac.track = 1;
    ac.start = 0;
    ac.length = 16 * 960;
    s.playlist = { patternClip (pa, 0, 0, 16 * 960), ac };
    padSong (s, 40000);
    const auto out = render (std::move (s), 2.1);
    // At 240 BPM the beats fall every quarter second.
    int from = 0;
    for (int beat = 0; beat < 8; ++beat)
    {
        const int at = out.onset (0.005, from);
        EXPECT_NEAR (at, beat * 0.25 * rate, 60) << "beat " << beat;
        from = at + (int) (0.2 * rate);
    }
}
