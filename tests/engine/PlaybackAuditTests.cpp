// Whole songs built as a user builds them, rendered offline and measured: what comes out must be
// what the song says (timing, pitch, level, pan) across model, scheduler, rack and instruments.
#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"
#include "fx/EffectSlotRules.h"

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

Output renderAt (Song song, double seconds, double sampleRate, double startTick = 0.0)
{
    AudioEngine engine (false);
    engine.setSong (std::move (song));
    engine.getTransport().position.store (startTick);
    Output out;
    AudioEngine::RenderOptions o;
    o.seconds = seconds;
    o.sampleRate = sampleRate;
    o.warmUp = false;
    o.onBlock = [&] (const float* l, const float* r, int n)
    {
        out.left.insert (out.left.end(), l, l + n);
        out.right.insert (out.right.end(), r, r + n);
    };
    engine.renderOffline (o);
    return out;
}

Output render (Song song, double seconds, double startTick = 0.0) { return renderAt (std::move (song), seconds, rate, startTick); }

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
        { "reversed with offset", 480, 1.0, true, 0.0, 0.25 + 1.25 },
        { "reversed, started mid-clip", 0, 1.0, true, 480.0 + 960.0, 1.75 - 0.75 },
        { "speed 2, started mid-clip", 0, 2.0, false, 480.0 + 960.0, 1.25 - 0.75 },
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

    // Started after the fade-in, the clip is at full level at once.
    Song late = emptySong (1);
    const int lc = addAudioChannel (late, toneFile());
    late.playlist = { clip };
    late.playlist[0].channel = lc;
    padSong (late, 20000);
    const auto fromMid = render (std::move (late), 0.5, 1920.0);
    EXPECT_NEAR (fromMid.level (0.0, 0.3) / full, 1.0, 0.05);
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

//==============================================================================
namespace
{
/** The same render through the device callback, which follows loops and markers; beforeBlock
    may edit the engine between blocks. */
Output renderLive (Song song, double seconds, const std::function<void (AudioEngine&, int)>& beforeBlock = {})
{
    AudioEngine engine (false);
    engine.setSong (std::move (song));
    platform::NullAudioDevice device ("Null Device", {});
    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    device.open (channels, channels, rate, 512);
    engine.getTransport().sampleRate.store (rate);
    engine.audioDeviceAboutToStart (&device);
    engine.play();
    juce::AudioBuffer<float> outs (2, 512);
    Output out;
    const juce::AudioIODeviceCallbackContext context {};
    for (int done = 0, block = 0; done < (int) (seconds * rate); done += 512, ++block)
    {
        if (beforeBlock)
            beforeBlock (engine, block);
        outs.clear();
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs.getArrayOfWritePointers(), 2, 512, context);
        out.left.insert (out.left.end(), outs.getReadPointer (0), outs.getReadPointer (0) + 512);
        out.right.insert (out.right.end(), outs.getReadPointer (1), outs.getReadPointer (1) + 512);
    }
    engine.audioDeviceStopped();
    return out;
}

Clip automationClip (int automation, int track, std::int64_t start, std::int64_t length)
{
    Clip c;
    c.kind = Clip::automationClip;
    c.automation = automation;
    c.track = track;
    c.start = start;
    c.length = length;
    return c;
}

/** A held A4 for four bars on channel 0 through insert 1, in song mode. */
Song heldToneSong()
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    const int p = addPattern (s, { note (a, 0, 4 * 3840, 69) }, 4 * 3840);
    s.playlist = { patternClip (p, 0, 0, 4 * 3840) };
    padSong (s, 40000);
    return s;
}
} // namespace

TEST (PlaybackAudit, AutomationOfChannelPanInsertVolumeAndInsertPan)
{
    struct Case
    {
        const char* name;
        AutomationTarget target;
        float value;
        double leftRatio, rightRatio; // against the plain render, per side
    };
    const Case cases[] = {
        { "channel pan right", { AutomationTarget::channelPan, 0, 0, 0 }, 1.0f, 0.0, -1.0 },
        { "channel pan left", { AutomationTarget::channelPan, 0, 0, 0 }, 0.0f, -1.0, 0.0 },
        { "insert volume down", { AutomationTarget::mixerVolume, 1, 0, 0 }, 0.0f, 0.0, 0.0 },
        { "insert pan right", { AutomationTarget::mixerPan, 1, 0, 0 }, 1.0f, 0.0, -1.0 },
        { "master volume down", { AutomationTarget::mixerVolume, 0, 0, 0 }, 0.0f, 0.0, 0.0 },
    };
    const auto plain = render (heldToneSong(), 1.0);
    const double l0 = plain.levelL (0.3, 0.9), r0 = plain.levelR (0.3, 0.9);
    ASSERT_GT (l0, 0.01);
    for (const auto& c : cases)
    {
        Song s = heldToneSong();
        Automation au;
        au.target = c.target;
        au.points = { { 0, c.value, 0.0f }, { 3840, c.value, 0.0f } };
        s.automations.push_back (au);
        s.playlist.push_back (automationClip (0, 1, 0, 3840));
        const auto out = render (std::move (s), 1.0);
        const double l = out.levelL (0.3, 0.9), r = out.levelR (0.3, 0.9);
        if (c.leftRatio == 0.0)
        {
            EXPECT_LT (l, l0 * 0.01) << c.name;
        }
        else
        {
            EXPECT_GT (l, l0 * 1.05) << c.name;
        }
        if (c.rightRatio == 0.0)
        {
            EXPECT_LT (r, r0 * 0.01) << c.name;
        }
        else
        {
            EXPECT_GT (r, r0 * 1.05) << c.name;
        }
    }
}

TEST (PlaybackAudit, DelayEchoesOnTimeAndItsAutomatedMixSilencesIt)
{
    for (const bool automateMix : { false, true })
    {
        Song s = emptySong (1);
        const int a = addSineChannel (s);
        const int p = addPattern (s, { note (a, 0, 96, 69) }, 3840);
        s.playlist = { patternClip (p, 0, 0, 3840) };
        padSong (s, 40000);
        auto slot = initEffectSlot (EffectKind::delay);
        slot.params[0] = 0.4f; // one beat: 0.5 s at 120 BPM
        slot.params[1] = 0.0f; // one echo only
        slot.params[2] = 1.0f;
        slot.params[4] = 0.0f; // no damping
        s.mixer[1].effects.push_back (slot);
        if (automateMix)
        {
            Automation au;
            au.target = { AutomationTarget::effectParam, 1, 0, 2 };
            au.points = { { 0, 0.0f, 0.0f }, { 3840, 0.0f, 0.0f } };
            s.automations.push_back (au);
            s.playlist.push_back (automationClip (0, 1, 0, 3840));
        }
        const auto out = render (std::move (s), 1.5);
        const double dry = out.level (0.0, 0.05);
        ASSERT_GT (dry, 0.01);
        if (automateMix)
        {
            EXPECT_LT (out.level (0.45, 1.0), dry * 0.01) << "the automated mix of 0 leaves an echo";
        }
        else
        {
            EXPECT_NEAR (out.onset (0.01, (int) (0.2 * rate)), 0.5 * rate, 30);
            EXPECT_NEAR (out.level (0.5, 0.55) / dry, 1.0, 0.1);
            EXPECT_LT (out.level (1.05, 1.5), dry * 0.01);
        }
    }
}

TEST (PlaybackAudit, InsertEqLiftsItsBandOnly)
{
    auto levelOf = [] (int key, float midGainDb)
    {
        Song s = emptySong (0);
        const int a = addSineChannel (s);
        addPattern (s, { note (a, 0, 3840, key) }, 3840);
        s.mixer[1].eq[1] = midGainDb;
        s.mixer[1].eq[4] = (float) keyHz (91); // the mid band sits on the high note
        return render (std::move (s), 0.6).level (0.2, 0.55);
    };
    EXPECT_NEAR (levelOf (91, 12.0f) / levelOf (91, 0.0f), std::pow (10.0, 12.0 / 20.0), 0.2);
    EXPECT_NEAR (levelOf (45, 12.0f) / levelOf (45, 0.0f), 1.0, 0.05);
}

TEST (PlaybackAudit, SendLevelsScaleWhatReachesTheTarget)
{
    double full = 0.0;
    for (const float level : { 1.0f, 0.5f, 0.25f })
    {
        Song s = emptySong (0);
        const int a = addSineChannel (s);
        addPattern (s, { note (a, 0, 3840, 69) }, 3840);
        s.mixer[1].toMaster = false;
        s.mixer[1].sends = { Send { 2, level } };
        const double out = render (std::move (s), 0.6).level (0.2, 0.55);
        if (full == 0.0)
            full = out;
        EXPECT_NEAR (out / full, level, 0.02) << level;
    }
}

//==============================================================================
TEST (PlaybackAudit, SamplerChannelPitchEnvelopeAndZoneLoop)
{
    auto samplerSong = [] (int key, std::function<void (ChannelDef&)> edit, std::int64_t noteLength)
    {
        Song s = emptySong (0);
        ChannelDef c;
        c.instrument = 5;
        c.sample = toneFile().getFullPathName().toStdString();
        c.mixer = 1;
        edit (c);
        s.channels.push_back (c);
        addPattern (s, { note (0, 0, noteLength, key) }, 4 * 3840);
        return s;
    };
    const auto root = render (samplerSong (60, [] (ChannelDef&) {}, 1920), 1.0);
    EXPECT_NEAR (root.pitch (0.1, 0.9), 440.0, 2.0);
    const auto octave = render (samplerSong (72, [] (ChannelDef&) {}, 1920), 1.0);
    EXPECT_NEAR (octave.pitch (0.1, 0.4), 880.0, 4.0);
    const auto tuned = render (samplerSong (60, [] (ChannelDef& c) { c.samplerSettings.pitch = -12.0f; }, 1920), 1.0);
    EXPECT_NEAR (tuned.pitch (0.1, 0.9), 220.0, 1.0);

    const auto slow = render (samplerSong (60, [] (ChannelDef& c) { c.samplerSettings.attack = 0.4f; }, 1920), 1.0);
    EXPECT_LT (slow.level (0.0, 0.05), slow.level (0.6, 0.9) * 0.3) << "the attack does not rise";
    EXPECT_GT (slow.level (0.6, 0.9), root.level (0.6, 0.9) * 0.9);

    // The sample lasts 2 s; a looping zone keeps a 5 s note sounding, a plain one stops.
    auto zoned = [&] (int loopMode)
    {
        return samplerSong (60,
                            [&] (ChannelDef& c)
                            {
                                SampleZone z;
                                z.sample = c.sample;
                                z.start = 24000;
                                z.end = 36000;
                                z.loop = (std::uint8_t) loopMode;
                                c.zones = { z };
                            },
                            9600);
    };
    const auto looped = render (zoned (1), 4.0);
    EXPECT_GT (looped.level (3.0, 3.9), root.level (0.2, 0.9) * 0.5);
    EXPECT_NEAR (looped.pitch (3.0, 3.9), 440.0, 3.0);
    const auto unlooped = render (zoned (0), 4.0);
    EXPECT_LT (unlooped.level (2.2, 3.9), 1e-4);
}

TEST (PlaybackAudit, ArpeggiatorStepsThroughTheChord)
{
    Song s = emptySong (0);
    const int a = addSineChannel (s);
    s.channels[0].arp.direction = 1;
    s.channels[0].arp.range = 1;
    s.channels[0].arp.time = 0.5f; // half a beat: 0.25 s a step
    s.channels[0].arp.gate = 0.8f;
    addPattern (s, { note (a, 0, 3840, 60), note (a, 0, 3840, 64), note (a, 0, 3840, 67) }, 3840);
    const auto out = render (std::move (s), 1.9);
    const int keys[] = { 60, 64, 67, 60, 64, 67, 60 };
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR (out.pitch (k * 0.25 + 0.02, k * 0.25 + 0.18) / keyHz (keys[k]), 1.0, 0.015) << "step " << k;
}

TEST (PlaybackAudit, NoteEchoRepeatsLaterAndQuieter)
{
    Song s = emptySong (0);
    const int a = addSineChannel (s);
    s.channels[0].misc.echo.feed = 0.5f;
    s.channels[0].misc.echo.echoes = 3;
    s.channels[0].misc.echo.time = 0.5f; // 0.25 s
    addPattern (s, { note (a, 0, 96, 69) }, 3840);
    const auto out = render (std::move (s), 1.5);
    double previous = 1e9;
    for (int k = 0; k <= 3; ++k)
    {
        const int at = out.onset (0.002, (int) ((k * 0.25 - 0.02) * rate));
        EXPECT_NEAR (at, k * 0.25 * rate, 40) << "repeat " << k;
        const double level = out.level (k * 0.25 + 0.005, k * 0.25 + 0.04);
        EXPECT_LT (level, previous * 0.9) << "repeat " << k;
        EXPECT_GT (level, 1e-3) << "repeat " << k;
        previous = level;
    }
    EXPECT_LT (out.level (1.05, 1.5), 1e-4) << "more than three repeats";
}

//==============================================================================
TEST (PlaybackAudit, SongLoopRepeatsItsRange)
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    const int p = addPattern (s, { note (a, 0, 1900, 69), note (a, 1920, 1900, 76), note (a, 3840, 1900, 81) }, 3 * 1920);
    s.playlist = { patternClip (p, 0, 0, 3 * 1920) };
    s.loopStart = 0;
    s.loopEnd = 3840;
    padSong (s, 40000);
    const auto out = renderLive (std::move (s), 4.0);
    EXPECT_NEAR (out.pitch (0.1, 0.9), keyHz (69), 2.0);
    EXPECT_NEAR (out.pitch (1.1, 1.9), keyHz (76), 2.0);
    EXPECT_NEAR (out.pitch (2.1, 2.9), keyHz (69), 2.0) << "the loop does not go back to its start";
    EXPECT_NEAR (out.pitch (3.1, 3.9), keyHz (76), 2.0);
}

TEST (PlaybackAudit, SongLoopStartingInsideAnAudioClipPlaysItFromThere)
{
    Song s = emptySong (1);
    const int ch = addAudioChannel (s, clickFile());
    s.playlist = { audioClip (ch, 0, 0, 3840) }; // click at 0.5 s
    s.loopStart = 480;                            // 0.25 s
    s.loopEnd = 1920;                             // 1 s
    padSong (s, 40000);
    const auto out = renderLive (std::move (s), 2.2);
    // First pass: the click at 0.5 s; then every 0.75 s, 0.25 s after each loop start.
    int from = 0;
    for (const double t : { 0.5, 1.25, 2.0 })
    {
        const int at = out.onset (0.05, from);
        EXPECT_NEAR (at, t * rate, 60) << t;
        from = at + 1000;
    }
}

TEST (PlaybackAudit, MarkerSkipJumpsToTheNextMarker)
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    const int ch = addAudioChannel (s, toneFile());
    const int p = addPattern (s, { note (a, 0, 1900, 69), note (a, 1920, 1900, 76), note (a, 3840, 3840, 81) }, 2 * 3840);
    s.playlist = { patternClip (p, 0, 0, 2 * 3840), audioClip (ch, 1, 2880, 3840) };
    Marker skip;
    skip.tick = 1920;
    skip.name = "Skip";
    skip.action = 2;
    s.addMarker (skip);
    Marker target;
    target.tick = 3840;
    target.name = "Chorus";
    s.addMarker (target);
    padSong (s, 40000);
    const auto out = renderLive (std::move (s), 2.0);
    EXPECT_NEAR (out.pitch (0.1, 0.9), keyHz (69), 2.0);
    // After the skip: the A5 note and the audio clip, which had started before the target, both sound.
    const double after = out.level (1.1, 1.9);
    Song alone = emptySong (1);
    const int a2 = addSineChannel (alone);
    const int p2 = addPattern (alone, { note (a2, 0, 3840, 81) }, 3840);
    alone.playlist = { patternClip (p2, 0, 0, 3840) };
    padSong (alone, 40000);
    const double noteOnly = render (std::move (alone), 1.0).level (0.1, 0.9);
    EXPECT_GT (after, noteOnly * 1.2) << "the audio clip stays silent after the jump";
}

//==============================================================================
namespace
{
/** Zero-crossing frequency and level of a render made at another output rate (Output counts
    seconds at 48 kHz). */
double pitchAt (const Output& out, double sampleRate, double t0, double t1)
{
    const double k = sampleRate / rate;
    return out.pitch (t0 * k, t1 * k) * k;
}
double levelAt (const Output& out, double sampleRate, double t0, double t1)
{
    const double k = sampleRate / rate;
    return out.level (t0 * k, t1 * k);
}
} // namespace

TEST (PlaybackAudit, PitchAndTimingHoldAtEveryOutputRate)
{
    for (const double outRate : { 44100.0, 48000.0, 96000.0 })
    {
        Song s = emptySong (1);
        const int synth = addSineChannel (s);
        const int clipChannel = addAudioChannel (s, toneFile()); // written at 48 kHz
        ChannelDef sampler;
        sampler.instrument = 5;
        sampler.sample = toneFile().getFullPathName().toStdString();
        sampler.mixer = 1;
        s.channels.push_back (sampler);
        const int p = addPattern (s, { note (synth, 0, 1920, 69), note (2, 4800, 1920, 72) }, 4 * 1920);
        s.playlist = { patternClip (p, 0, 0, 4 * 1920), audioClip (clipChannel, 1, 1920, 1920) };
        padSong (s, 40000);
        const auto out = renderAt (std::move (s), 3.5, outRate);
        EXPECT_NEAR (pitchAt (out, outRate, 0.1, 0.9), 440.0, 2.0) << "synth at " << outRate;
        EXPECT_NEAR (pitchAt (out, outRate, 1.1, 1.9), 440.0, 2.0) << "audio clip at " << outRate;
        EXPECT_NEAR (pitchAt (out, outRate, 2.6, 2.9), 880.0, 4.0) << "sampler at " << outRate;
        // The audio clip ends at its clip end, whatever the rate.
        EXPECT_GT (levelAt (out, outRate, 1.9, 1.99), 0.05) << outRate;
        EXPECT_LT (levelAt (out, outRate, 2.02, 2.45), 1e-4) << outRate;
    }
}

TEST (PlaybackAudit, StartingInsideANoteSoundsAtOnce)
{
    Song s = heldToneSong();
    const auto out = render (std::move (s), 0.5, 1920.0);
    EXPECT_GT (out.level (0.0, 0.05), 0.05);
    EXPECT_NEAR (out.pitch (0.01, 0.45), keyHz (69), 2.0);
}

TEST (PlaybackAudit, NoteVelocityAndPanReachTheOutput)
{
    auto one = [] (float velocity, float pan)
    {
        Song s = emptySong (0);
        const int a = addSineChannel (s);
        auto n = note (a, 0, 3840, 69);
        n.velocity = velocity;
        n.pan = pan;
        addPattern (s, { n }, 3840);
        return render (std::move (s), 0.6);
    };
    const auto loud = one (1.0f, 0.0f), soft = one (0.25f, 0.0f), right = one (1.0f, 1.0f);
    EXPECT_LT (soft.level (0.2, 0.5), loud.level (0.2, 0.5) * 0.6);
    EXPECT_GT (soft.level (0.2, 0.5), 1e-3);
    EXPECT_LT (right.levelL (0.2, 0.5), right.levelR (0.2, 0.5) * 0.01);
}

TEST (PlaybackAudit, SoloKeepsTheSoloedInsertsSources)
{
    Song s = emptySong (0);
    const int a = addSineChannel (s, 1);
    const int b = addSineChannel (s, 3);
    addPattern (s, { note (a, 0, 3840, 69), note (b, 0, 3840, 76) }, 3840);
    s.mixer[1].toMaster = false;
    s.mixer[1].sends = { Send { 2, 1.0f } };
    s.mixer[2].solo = true;
    const auto out = render (std::move (s), 0.6);
    EXPECT_NEAR (out.pitch (0.1, 0.5), keyHz (69), 2.0) << "the soloed bus lost its source or insert 3 still sounds";
    EXPECT_GT (out.level (0.1, 0.5), 0.01);
}

TEST (PlaybackAudit, AutomationClipOffsetAndStretchedPatternClip)
{
    // A volume automation clip that starts a quarter into its points: its drop comes 0.5 s early.
    Song s = heldToneSong();
    Automation au;
    au.target = { AutomationTarget::channelVolume, 0, 0, 0 };
    au.points = { { 0, 0.78f, 0.0f }, { 1919, 0.78f, 0.0f }, { 1920, 0.0f, 0.0f }, { 3840, 0.0f, 0.0f } };
    s.automations.push_back (au);
    auto ac = automationClip (0, 1, 0, 2880);
    ac.offset = 960;
    s.playlist.push_back (ac);
    const auto out = render (std::move (s), 1.0);
    EXPECT_GT (out.level (0.1, 0.45), 0.05);
    EXPECT_LT (out.level (0.52, 0.95), 1e-4);

    // A one-bar pattern in a four-bar clip repeats every bar.
    Song r = emptySong (1);
    const int ch = addSineChannel (r);
    const int p = addPattern (r, { note (ch, 0, 480, 69) }, 3840);
    r.playlist = { patternClip (p, 0, 0, 4 * 3840) };
    padSong (r, 40000);
    const auto rep = render (std::move (r), 8.0);
    for (int bar = 0; bar < 4; ++bar)
    {
        EXPECT_NEAR (rep.onset (0.01, (int) ((bar * 2.0 - 0.1) * rate)), bar * 2.0 * rate, 30) << bar;
        EXPECT_LT (rep.level (bar * 2.0 + 0.5, bar * 2.0 + 1.9), 1e-4) << bar;
    }
}

TEST (PlaybackAudit, TempoStepHalfwayChangesTheBeatSpacing)
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    std::vector<Note> notes;
    for (int beat = 0; beat < 16; ++beat)
        notes.push_back (note (a, beat * 960, 120, 69));
    const int pa = addPattern (s, notes, 16 * 960);
    Automation au;
    au.target = { AutomationTarget::tempo, 0, 0, 0 };
    const float v120 = (120.0f - 10.0f) / 512.0f, v240 = (240.0f - 10.0f) / 512.0f;
    au.points = { { 0, v120, 0.0f }, { 3839, v120, 0.0f }, { 3840, v240, 0.0f }, { 16 * 960, v240, 0.0f } };
    s.automations.push_back (au);
    s.playlist = { patternClip (pa, 0, 0, 16 * 960), automationClip (0, 1, 0, 16 * 960) };
    padSong (s, 40000);
    const auto out = render (std::move (s), 3.2);
    // Bar 1 at 120 BPM (beats 0.5 s apart), bar 2 from 2 s at 240 BPM (0.25 s apart). The tempo
    // is read once a block, so the change may land up to one block (512 samples) late.
    const double expected[] = { 0.0, 0.5, 1.0, 1.5, 2.0, 2.25, 2.5, 2.75, 3.0 };
    int from = 0;
    for (double t : expected)
    {
        const int at = out.onset (0.005, from);
        EXPECT_NEAR (at, t * rate + (t > 2.0 ? 256 : 0), t > 2.0 ? 300 : 60) << t;
        from = std::max (at, 0) + (int) (0.2 * rate);
    }
}

TEST (PlaybackAudit, AudioChannelVolumeAndPanApplyToItsClips)
{
    auto one = [] (float volume, float pan)
    {
        Song s = emptySong (1);
        const int ch = addAudioChannel (s, toneFile());
        s.channels[(size_t) ch].volume = volume;
        s.channels[(size_t) ch].pan = pan;
        s.playlist = { audioClip (ch, 0, 0, 1920) };
        padSong (s, 40000);
        return render (std::move (s), 0.8);
    };
    const auto base = one (0.78f, 0.0f), quiet = one (0.3f, 0.0f), right = one (0.78f, 1.0f);
    EXPECT_LT (quiet.level (0.1, 0.7), base.level (0.1, 0.7) * 0.5);
    EXPECT_LT (right.levelL (0.1, 0.7), right.levelR (0.1, 0.7) * 0.01);
}

TEST (PlaybackAudit, SamplerReverseAndStartOffset)
{
    auto one = [] (std::function<void (ChannelDef&)> edit)
    {
        Song s = emptySong (0);
        ChannelDef c;
        c.instrument = 5;
        c.sample = clickFile().getFullPathName().toStdString(); // click at 0.5 of 2 s
        c.mixer = 1;
        edit (c);
        s.channels.push_back (c);
        addPattern (s, { note (0, 0, 4800, 60) }, 4 * 3840);
        return render (std::move (s), 2.2);
    };
    EXPECT_NEAR (one ([] (ChannelDef&) {}).onset (0.05), 0.5 * rate, 60);
    EXPECT_NEAR (one ([] (ChannelDef& c) { c.samplerSettings.reverse = true; }).onset (0.05), 1.5 * rate, 60);
    EXPECT_NEAR (one ([] (ChannelDef& c) { c.samplerSettings.startOffset = 0.125f; }).onset (0.05), 0.25 * rate, 60);
}

//==============================================================================
TEST (PlaybackAudit, MetronomeAccentsFollowTimeSignatureMarkers)
{
    Song s = heldToneSong();
    s.channels[0].muted = true;
    s.timeSettings = 1;
    s.placeSignatureMarker (3840, 3, 4); // bar 2 on: three beats a bar
    AudioEngine engine (false);
    engine.setSong (std::move (s));
    engine.getTransport().metronomeOn.store (true);
    Output out;
    AudioEngine::RenderOptions o;
    o.seconds = 5.6;
    o.sampleRate = rate;
    o.warmUp = false;
    o.metronome = true;
    o.onBlock = [&] (const float* l, const float* r, int n)
    {
        out.left.insert (out.left.end(), l, l + n);
        out.right.insert (out.right.end(), r, r + n);
    };
    engine.renderOffline (o);

    // Beats every 0.5 s; bars start at beats 0, 4, 7 and 10.
    std::vector<double> peaks;
    for (int beat = 0; beat < 11; ++beat)
    {
        const int a = (int) (beat * 0.5 * rate), b = a + (int) (0.04 * rate);
        float peak = 0.0f;
        for (int i = a; i < b && i < out.size(); ++i)
            peak = std::max (peak, std::abs (out.left[(size_t) i]));
        peaks.push_back (peak);
    }
    const double plain = peaks[1];
    ASSERT_GT (plain, 1e-3) << "no click";
    for (int beat = 0; beat < 11; ++beat)
    {
        const bool accent = beat == 0 || beat == 4 || beat == 7 || beat == 10;
        if (accent)
        {
            EXPECT_GT (peaks[(size_t) beat], plain * 1.25) << "beat " << beat;
        }
        else
        {
            EXPECT_NEAR (peaks[(size_t) beat] / plain, 1.0, 0.1) << "beat " << beat;
        }
    }
}

TEST (PlaybackAudit, PatternEventLaneDrivesChannelVolume)
{
    for (const int mode : { 0, 1 })
    {
        Song s = emptySong (mode);
        const int a = addSineChannel (s);
        const int p = addPattern (s, { note (a, 0, 3840, 69) }, 3840);
        PatternEvents lane;
        lane.target = { AutomationTarget::channelVolume, a, 0, 0 };
        lane.points = { { 0, 0.78f }, { 1920, 0.0f } };
        s.patterns[(size_t) p].events.push_back (lane);
        if (mode == 1)
        {
            s.playlist = { patternClip (p, 0, 0, 3840) };
            padSong (s, 40000);
        }
        const auto out = render (std::move (s), 1.9);
        EXPECT_GT (out.level (0.1, 0.9), 0.05) << mode;
        EXPECT_LT (out.level (1.05, 1.9), 1e-4) << mode;
    }
}

TEST (PlaybackAudit, InsertPanSwapAndMasterEffects)
{
    auto one = [] (std::function<void (Song&)> edit)
    {
        Song s = emptySong (0);
        const int a = addSineChannel (s);
        addPattern (s, { note (a, 0, 96, 69) }, 3840);
        edit (s);
        return render (std::move (s), 1.0);
    };
    const auto right = one ([] (Song& s) { s.mixer[1].pan = 1.0f; });
    EXPECT_LT (right.levelL (0.0, 0.05), right.levelR (0.0, 0.05) * 0.01);
    const auto swapped = one ([] (Song& s)
                              {
                                  s.mixer[1].pan = 1.0f;
                                  s.mixer[1].swapChannels = true;
                              });
    EXPECT_LT (swapped.levelR (0.0, 0.05), swapped.levelL (0.0, 0.05) * 0.01);

    // A delay on the master echoes everything one beat later.
    const auto echoed = one ([] (Song& s)
                             {
                                 auto slot = initEffectSlot (EffectKind::delay);
                                 slot.params[0] = 0.4f;
                                 slot.params[1] = 0.0f;
                                 slot.params[2] = 1.0f;
                                 slot.params[4] = 0.0f;
                                 s.mixer[0].effects.push_back (slot);
                             });
    EXPECT_NEAR (echoed.onset (0.01, (int) (0.2 * rate)), 0.5 * rate, 30);
}

TEST (PlaybackAudit, SendLevelAutomation)
{
    Song s = heldToneSong();
    s.mixer[1].toMaster = false;
    s.mixer[1].sends = { Send { 2, 1.0f } };
    Automation au;
    au.target = { AutomationTarget::mixerSend, 1, 2, 0 };
    au.points = { { 0, 0.0f, 0.0f }, { 3840, 0.0f, 0.0f } };
    s.automations.push_back (au);
    s.playlist.push_back (automationClip (0, 1, 1920, 1920));
    const auto out = render (std::move (s), 1.9);
    EXPECT_LT (out.level (1.1, 1.9), 1e-4) << "the automated send stays open";
}

TEST (PlaybackAudit, CutGroupsStopTheCutChannel)
{
    Song s = emptySong (0);
    const int a = addSineChannel (s);
    const int b = addSineChannel (s);
    s.channels[(size_t) a].cutBy = 1;
    s.channels[(size_t) b].cut = 1;
    addPattern (s, { note (a, 0, 3840, 69), note (b, 1920, 240, 76) }, 3840);
    const auto out = render (std::move (s), 1.9);
    EXPECT_NEAR (out.pitch (0.1, 0.9), keyHz (69), 2.0);
    EXPECT_LT (out.level (1.3, 1.9), 1e-4) << "the cut channel sounds on";
}

//==============================================================================
TEST (PlaybackAudit, LiveLoopsStopClipsAtTheJumpAndResumeHeldNotes)
{
    // An audio clip from 0.5 s to 2 s under a loop of the first second: it sounds 0.5 .. 1 s
    // of every pass and never in the first half of a pass.
    Song s = emptySong (1);
    const int ch = addAudioChannel (s, toneFile());
    const int a = addSineChannel (s);
    s.playlist = { audioClip (ch, 0, 960, 2880) };
    s.loopStart = 0;
    s.loopEnd = 1920;
    padSong (s, 40000);
    auto withNote = s;
    const auto out = renderLive (std::move (s), 3.0);
    for (const double pass : { 0.0, 1.0, 2.0 })
    {
        EXPECT_LT (out.level (pass + 0.02, pass + 0.45), 1e-4) << pass;
        EXPECT_GT (out.level (pass + 0.55, pass + 0.95), 0.05) << pass;
    }

    // A note begun before the loop start is not started again at a loop wrap (a wrap is no
    // jump), but it is after a marker jump into it.
    const int p = addPattern (withNote, { note (a, 0, 7680, 69) }, 7680);
    withNote.playlist = { patternClip (p, 0, 0, 7680) };
    auto jumping = withNote;
    withNote.loopStart = 960;
    withNote.loopEnd = 1920;
    padSong (withNote, 40000);
    const auto wrapped = renderLive (std::move (withNote), 2.0);
    EXPECT_GT (wrapped.level (0.55, 0.95), 0.05);
    EXPECT_LT (wrapped.level (1.05, 1.95), 1e-4);

    Marker skip;
    skip.tick = 960;
    skip.name = "Skip";
    skip.action = 2;
    jumping.addMarker (skip);
    Marker target;
    target.tick = 2880;
    target.name = "Here";
    jumping.addMarker (target);
    padSong (jumping, 40000);
    const auto jumped = renderLive (std::move (jumping), 2.0);
    EXPECT_GT (jumped.level (0.55, 1.95), 0.05) << "the held note is lost at the marker jump";
}

TEST (PlaybackAudit, PatternModeLoopsLiveToo)
{
    Song s = emptySong (0);
    const int a = addSineChannel (s);
    addPattern (s, { note (a, 0, 480, 69), note (a, 3840, 480, 76) }, 2 * 3840);
    const auto out = renderLive (std::move (s), 4.5);
    EXPECT_NEAR (out.pitch (0.02, 0.2), keyHz (69), 3.0);
    EXPECT_NEAR (out.pitch (2.02, 2.2), keyHz (76), 3.0);
    EXPECT_NEAR (out.pitch (4.02, 4.2), keyHz (69), 3.0);
}

TEST (PlaybackAudit, MarkerLoopAndPause)
{
    Song s = emptySong (1);
    const int a = addSineChannel (s);
    const int p = addPattern (s, { note (a, 0, 1900, 69), note (a, 1920, 1900, 76), note (a, 3840, 1900, 81) }, 3 * 1920);
    s.playlist = { patternClip (p, 0, 0, 3 * 1920) };
    Marker loop;
    loop.tick = 1920;
    loop.name = "Again";
    loop.action = 1;
    s.addMarker (loop);
    Marker end;
    end.tick = 3840;
    end.name = "Out";
    s.addMarker (end);
    padSong (s, 40000);
    auto paused = s;
    const auto out = renderLive (std::move (s), 4.0);
    EXPECT_NEAR (out.pitch (0.1, 0.9), keyHz (69), 2.0);
    for (const double t : { 1.0, 2.0, 3.0 })
        EXPECT_NEAR (out.pitch (t + 0.1, t + 0.9), keyHz (76), 2.0) << t;

    paused.editMarkers()[0].action = 3; // pause at 1 s
    const auto stopped = renderLive (std::move (paused), 2.0);
    EXPECT_GT (stopped.level (0.1, 0.9), 0.05);
    EXPECT_LT (stopped.level (1.1, 2.0), 1e-4) << "plays on past a pause marker";
}

//==============================================================================
TEST (PlaybackAudit, FilterSlotShapesTheSpectrumUnlessBypassed)
{
    struct Case
    {
        const char* name;
        std::function<void (Song&)> edit;
        bool filtered;
    };
    const Case cases[] = {
        { "on", [] (Song&) {}, true },
        { "slot off", [] (Song& s) { s.mixer[1].effects[0].on = false; }, false },
        { "slot mix 0", [] (Song& s) { s.mixer[1].effects[0].mix = 0.0f; }, false },
        { "slot mix automated to 0",
          [] (Song& s)
          {
              Automation au;
              au.target = { AutomationTarget::effectMix, 1, 0, 0 };
              au.points = { { 0, 0.0f, 0.0f }, { 3840, 0.0f, 0.0f } };
              s.automations.push_back (au);
              s.playlist.push_back (automationClip (0, 1, 0, 3840));
          },
          false },
    };
    for (const auto& c : cases)
    {
        auto levelOf = [&] (int key, bool withFilter)
        {
            Song s = emptySong (1);
            const int a = addSineChannel (s);
            const int p = addPattern (s, { note (a, 0, 3840, key) }, 3840);
            s.playlist = { patternClip (p, 0, 0, 3840) };
            padSong (s, 40000);
            auto slot = initEffectSlot (EffectKind::filter);
            slot.params[0] = 0.0f; // low-pass
            slot.params[1] = 0.5f; // about 630 Hz
            slot.params[2] = 0.0f;
            s.mixer[1].effects.push_back (slot);
            if (withFilter)
                c.edit (s);
            else
                s.mixer[1].effects[0].on = false;
            return render (std::move (s), 0.6).level (0.2, 0.55);
        };
        const double high = levelOf (98, true) / levelOf (98, false); // about 2.3 kHz
        const double low = levelOf (45, true) / levelOf (45, false);  // 110 Hz
        EXPECT_NEAR (low, 1.0, 0.05) << c.name;
        if (c.filtered)
        {
            EXPECT_LT (high, 0.15) << c.name;
        }
        else
        {
            EXPECT_NEAR (high, 1.0, 0.02) << c.name;
        }
    }
}

TEST (PlaybackAudit, EnvelopesReleaseAndPolyphony)
{
    // Sampler release: a 0.3 s straight fall after the note ends at 0.5 s.
    Song s = emptySong (0);
    ChannelDef c;
    c.instrument = 5;
    c.sample = toneFile().getFullPathName().toStdString();
    c.mixer = 1;
    c.samplerSettings.release = 0.3f;
    s.channels.push_back (c);
    addPattern (s, { note (0, 0, 960, 60) }, 4 * 3840);
    const auto out = render (std::move (s), 1.2);
    const double held = out.level (0.3, 0.45);
    EXPECT_NEAR (out.level (0.63, 0.67) / held, 0.5, 0.1);
    EXPECT_LT (out.level (0.82, 1.2), held * 0.02);

    // Synth with one voice: the second note takes over from the first.
    Song p = emptySong (0);
    const int a = addSineChannel (p);
    p.channels[(size_t) a].maxPolyphony = 1;
    addPattern (p, { note (a, 0, 3840, 69), note (a, 960, 3840, 76) }, 4 * 3840);
    const auto mono = render (std::move (p), 1.0);
    EXPECT_NEAR (mono.pitch (0.55, 0.95), keyHz (76), 2.0) << "the first note still sounds";
}

TEST (PlaybackAudit, SamplerStretchedToBeatsFollowsTheTempo)
{
    for (const double bpm : { 120.0, 60.0 })
    {
        Song s = emptySong (0);
        s.bpm = bpm;
        ChannelDef c;
        c.instrument = 5;
        c.sample = clickFile().getFullPathName().toStdString(); // 2 s, click at 0.5 s
        c.mixer = 1;
        c.samplerSettings.stretchBeats = 2.0f;
        s.channels.push_back (c);
        addPattern (s, { note (0, 0, 4 * 960, 60) }, 4 * 3840);
        const auto out = render (std::move (s), 2.5);
        // Two beats last 1 s at 120 BPM and 2 s at 60 BPM; the click sits at a quarter of that.
        EXPECT_NEAR (out.onset (0.05), 0.25 * (2.0 * 60.0 / bpm) * rate, 80) << bpm;
    }
}

//==============================================================================
TEST (PlaybackAudit, OverlappingAudioClipsOfOneChannelEndApart)
{
    Song s = emptySong (1);
    const int ch = addAudioChannel (s, toneFile());
    auto b = audioClip (ch, 1, 960, 960); // 0.5 .. 1 s over a clip from 0 to 2 s
    b.pan = 1.0f;
    s.playlist = { audioClip (ch, 0, 0, 3840), b };
    padSong (s, 40000);
    const auto out = render (std::move (s), 2.3);
    const double alone = out.levelL (0.1, 0.45);
    EXPECT_GT (out.levelR (0.55, 0.95), alone * 1.5) << "the second clip does not add";
    EXPECT_NEAR (out.levelL (1.1, 1.9) / alone, 1.0, 0.05) << "the first clip stopped with the second";
    EXPECT_LT (out.level (2.05, 2.3), 1e-4);
}

TEST (PlaybackAudit, TruncatedNotesShiftAndSwingMix)
{
    // A clip that starts half-way into a held note plays its rest only with playTruncatedNotes.
    for (const bool truncated : { false, true })
    {
        Song s = emptySong (1);
        const int a = addSineChannel (s);
        const int p = addPattern (s, { note (a, 0, 3840, 69) }, 3840);
        s.playlist = { patternClip (p, 0, 0, 1920, 1920) };
        s.playTruncatedNotes = truncated;
        padSong (s, 40000);
        const double level = render (std::move (s), 1.0).level (0.1, 0.9);
        if (truncated)
        {
            EXPECT_GT (level, 0.05);
        }
        else
        {
            EXPECT_LT (level, 1e-4);
        }
    }

    // A channel time shift of a quarter beat delays every note by 240 ticks; swing mix 0 takes
    // the channel out of the song's swing.
    struct Case
    {
        float shift, swingMix, swing;
        double expectedTick;
    };
    const Case cases[] = {
        { 0.25f, 1.0f, 0.0f, 240.0 + 240.0 },
        { 0.0f, 0.0f, 1.0f, 240.0 },
    };
    for (const auto& c : cases)
    {
        Song s = emptySong (0);
        const int a = addSineChannel (s);
        s.channels[(size_t) a].misc.shift = c.shift;
        s.channels[(size_t) a].swingMix = c.swingMix;
        s.swing = c.swing;
        addPattern (s, { note (a, 240, 120, 69) }, 3840);
        const auto out = render (std::move (s), 0.5);
        EXPECT_NEAR (out.onset (0.005), sampleOfTick (c.expectedTick), 30) << c.shift << " " << c.swingMix;
    }
}

//==============================================================================
TEST (PlaybackAudit, DelayCompensationAlignsInsertsWithAndWithoutLatency)
{
    // The engine builds its rack at its own rate (44.1 kHz without a device); the render at
    // 48 kHz must plan its delays with the limiter's look-ahead at 48 kHz.
    auto onsetOf = [] (bool muteFirst, bool muteSecond)
    {
        Song s = emptySong (0);
        const int a = addSineChannel (s, 1);
        const int b = addSineChannel (s, 2);
        s.channels[(size_t) a].muted = muteFirst;
        s.channels[(size_t) b].muted = muteSecond;
        addPattern (s, { note (a, 960, 96, 81), note (b, 960, 96, 81) }, 3840);
        auto limiter = initEffectSlot (EffectKind::limiter);
        s.mixer[1].effects.push_back (limiter);
        return render (std::move (s), 1.0).onset (0.005);
    };
    const int throughLimiter = onsetOf (false, true), plain = onsetOf (true, false);
    ASSERT_GT (plain, 0);
    EXPECT_NEAR (throughLimiter, plain, 2) << "inserts are not delay-compensated";
    EXPECT_GE (plain, sampleOfTick (960)) << "a note sounds before its time";
}

TEST (PlaybackAudit, ThreeFourPatternsLoopEveryThreeBeats)
{
    Song s = emptySong (0);
    s.beatsPerBar = 3;
    const int a = addSineChannel (s);
    addPattern (s, { note (a, 0, 240, 69) });
    const auto out = render (std::move (s), 3.2);
    for (const double t : { 0.0, 1.5, 3.0 })
        EXPECT_NEAR (out.onset (0.005, (int) ((t - 0.1) * rate)), t * rate, 30) << t;
}

TEST (PlaybackAudit, EditingWhilePlayingKeepsTheMusicGoing)
{
    const auto out = renderLive (heldToneSong(), 200 * 512 / rate,
                                 [] (AudioEngine& engine, int block)
                                 {
                                     if (block == 50)
                                         engine.edit ([] (Song& s) { s.mixer[1].volume = 0.4f; }, true);
                                     if (block == 120)
                                         engine.edit ([] (Song& s) { s.channels[0].volume = 0.5f; }, true);
                                 });
    const double before = out.level (0.1, 0.5), middle = out.level (0.6, 1.2), after = out.level (1.35, 2.1);
    EXPECT_LT (middle, before * 0.9);
    EXPECT_LT (after, middle * 0.9);
    EXPECT_GT (after, 0.005) << "the held note stopped at an edit";
    // No gap: every 10 ms window from the start to the end carries sound.
    for (double t = 0.02; t < 2.1; t += 0.01)
        ASSERT_GT (out.level (t, t + 0.01), 0.002) << "a gap at " << t;
}


//==============================================================================
namespace
{
/** Pitched audio clips at one output rate: the key moves, the timing and the level stay. */
void checkPitchedClips (double outRate)
{
    double plain = 0.0;
    for (const float pitch : { 0.0f, 12.0f, -7.0f })
    {
        Song s = emptySong (1);
        const int ch = addAudioChannel (s, toneFile());
        auto clip = audioClip (ch, 0, 0, 1920);
        clip.pitch = pitch;
        s.playlist = { clip };
        padSong (s, 20000);
        const auto out = renderAt (std::move (s), 1.5, outRate);
        EXPECT_NEAR (pitchAt (out, outRate, 0.1, 0.9) / (440.0 * std::pow (2.0, pitch / 12.0)), 1.0, 0.01) << pitch;
        const double level = levelAt (out, outRate, 0.1, 0.9);
        if (plain == 0.0)
            plain = level;
        EXPECT_NEAR (level / plain, 1.0, 0.05) << pitch;
    }

    // The click 0.5 s into the sample, the clip at 0.25 s: an octave up keeps it where it was.
    struct Case
    {
        const char* name;
        std::int64_t offset;
        double startTick, clickAt;
    };
    const Case cases[] = {
        { "octave up", 0, 0.0, 0.75 },
        { "octave up with offset", 240, 0.0, 0.75 - 0.125 },
        { "octave up, started mid-clip", 0, 480.0 + 192.0, 0.75 - 0.35 },
    };
    for (const auto& c : cases)
    {
        Song s = emptySong (1);
        const int ch = addAudioChannel (s, clickFile());
        auto clip = audioClip (ch, 0, 480, 3840);
        clip.offset = c.offset;
        clip.pitch = 12.0f;
        s.playlist = { clip };
        padSong (s, 20000);
        const auto out = renderAt (std::move (s), 2.5, outRate, c.startTick);
        // The shifted click is smeared over a few milliseconds.
        EXPECT_NEAR (out.onset (0.05) / outRate, c.clickAt, 0.006) << c.name << " at " << outRate;
        EXPECT_EQ (out.onset (0.05, (int) ((c.clickAt + 0.05) * outRate)), -1) << c.name << " at " << outRate << ": a second click";
    }
}
} // namespace

TEST (PlaybackAudit, PitchedAudioClipsKeepTimingAndLevel)
{
    checkPitchedClips (44100.0);
}

// At 48 kHz and above the key shift once added a copy of a click one transform length
// (0.106 s) early and lost some level.
TEST (PlaybackAudit, PitchedAudioClipsKeepTimingAndLevelAtHighRates)
{
    for (const double outRate : { 48000.0, 96000.0 })
        checkPitchedClips (outRate);
}
