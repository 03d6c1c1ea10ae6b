#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"
#include "tests/support/SimulatedCrash.h"
#include "tests/support/SteppedDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>

// These tests drive the engine through the null device the way a player would: an input that
// carries clicks at known song ticks, MIDI played at known moments, then they measure what was
// recorded and what the song plays back.

using namespace kelv;

namespace
{
constexpr double rate = 48000.0;

/** Runs the device for `ms` of its own time. Every test here puts the device in stepped pace
    first, so the song moves by exact blocks however busy the machine is. */
void runFor (AudioEngine& engine, double ms) { test::runDeviceMs (engine, ms); }

/** Feeds the null device's inputs with single-sample clicks at given song ticks, heard `delay`
    samples late (what a converter's latency does to a played signal). */
struct ClickInputs
{
    std::atomic<AudioEngine::Transport*> transport { nullptr };
    std::vector<double> ticks;
    int delay = 0;

    ClickInputs (std::vector<double> clickTicks, int delaySamples)
        : ticks (std::move (clickTicks)), delay (delaySamples)
    {
        platform::NullAudioDeviceType::setDefaultInputGenerator ([this] (float* const* ch, int numCh, int n)
                                                                 {
                                                                     for (int c = 0; c < numCh; ++c)
                                                                         std::fill_n (ch[c], n, 0.0f);
                                                                     auto* t = transport.load();
                                                                     if (t == nullptr || ! t->playing.load() || ! t->recording.load())
                                                                         return;
                                                                     // The callback starts this block at the position the last one left.
                                                                     const double r = t->ticksPerSample();
                                                                     const double p0 = t->position.load() - delay * r;
                                                                     for (const double tick : ticks)
                                                                     {
                                                                         const double at = (tick - p0) / r;
                                                                         const auto i = (int) std::ceil (at - 1e-9);
                                                                         if (i >= 0 && i < n)
                                                                             for (int c = 0; c < numCh; ++c)
                                                                                 ch[c][i] = 0.8f;
                                                                     }
                                                                 });
    }
    ~ClickInputs() { platform::NullAudioDeviceType::setDefaultInputGenerator ({}); }
};

/** Renders a song from its start the way an export does: on an engine of its own, without a device. */
std::vector<float> renderSong (const Song& song, double seconds)
{
    AudioEngine engine (false);
    engine.setSong (Song (song));
    std::vector<float> left;
    engine.getTransport().position.store (0.0);
    AudioEngine::RenderOptions o;
    o.seconds = seconds;
    o.sampleRate = rate;
    o.warmUp = false;
    o.onBlock = [&] (const float* l, const float*, int n) { left.insert (left.end(), l, l + n); };
    engine.renderOffline (o);
    return left;
}

/** Sample indices where the signal rises above half its peak, one per click. */
std::vector<long> clicksIn (const std::vector<float>& s)
{
    float peak = 0.0f;
    for (const float v : s)
        peak = std::max (peak, std::abs (v));
    std::vector<long> at;
    if (peak <= 0.0f)
        return at;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs (s[i]) > 0.5f * peak && (at.empty() || (long) i - at.back() > 2000))
            at.push_back ((long) i);
    return at;
}

juce::File freshFolder() { return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-audit-rec", {}); }

void useLatency (AudioEngine& engine, int manualOffset)
{
    AudioEngine::TakeSettings t = engine.getRecordingOptions();
    t.useMeasured = false;
    t.measured.clear();
    t.manualOffset = manualOffset;
    engine.setRecordingOptions (t);
}
} // namespace

struct AlignCase
{
    int converterDelay = 0;
    std::uint8_t source = 0; // what the armed insert records: its input, or a tap of its signal
};

// Readable, stable case names in test listings (the default prints the struct's raw bytes).
void PrintTo (const AlignCase& c, std::ostream* os) { *os << "delay " << c.converterDelay << ", source " << (int) c.source; }

class RecordedTakeAlignment : public ::testing::TestWithParam<AlignCase>
{
};

TEST_P (RecordedTakeAlignment, PlaysTheClicksBackWhereTheyWerePlayed)
{
    const int converterDelay = GetParam().converterDelay;
    const auto source = GetParam().source;
    const std::vector<double> clickTicks { 960.0, 1440.0 };
    ClickInputs clicks (clickTicks, converterDelay);
    const auto folder = freshFolder();
    test::SteppedPace pace;
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    clicks.transport.store (&engine.getTransport());
    engine.edit ([source] (Song& s)
                 {
                     s.mode = 1;
                     s.loopStart = s.loopEnd = 0;
                     s.mixer[1].inputChannel = 0;
                     s.mixer[1].monitor = 3;
                     s.mixer[1].recordSource = source;
                 },
                 false);
    useLatency (engine, converterDelay);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.armInsert (1, true);
    ASSERT_TRUE (engine.isAudioRecording());
    const auto clipsBefore = engine.getSong().playlist.size();

    engine.setRecording (true);
    engine.play();
    runFor (engine, 1000); // at 130 bpm tick 1440 is reached after about 0.7 s
    engine.stop();
    runFor (engine, 60);
    engine.setRecording (false);
    clicks.transport.store (nullptr);

    ASSERT_EQ (engine.liveTakesCount(), 0);
    const auto& song = engine.getSong();
    ASSERT_EQ (song.playlist.size(), clipsBefore + 1);
    const auto& clip = song.playlist.back();
    EXPECT_EQ (clip.kind, Clip::audioClip);
    if (source == 0)
    {
        EXPECT_EQ (song.channels[(size_t) clip.channel].mixer, 1);
    }

    const double r = engine.getTransport().ticksPerSample();
    const auto rendered = renderSong (engine.getSong(), 1.0);
    const auto found = clicksIn (rendered);
    ASSERT_EQ (found.size(), clickTicks.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR ((double) found[i], std::ceil (clickTicks[i] / r - 1e-9), 2.0) << "click " << i;
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (DelaysAndSources, RecordedTakeAlignment,
                          ::testing::Values (AlignCase { 0, 0 }, AlignCase { 300, 0 }, AlignCase { 0, 3 }, AlignCase { 300, 3 }));

namespace
{
std::vector<float> readTake (const juce::String& path)
{
    juce::AudioFormatManager fm;
    fm.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (fm.createReaderFor (juce::File (path)));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b (1, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, false);
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}

/** Renders the song with only the playlist clip at `index` sounding. */
std::vector<float> renderClipAlone (const Song& song, size_t index, double seconds)
{
    Song alone = song;
    for (size_t i = 0; i < alone.playlist.size(); ++i)
        alone.playlist[i].muted = i != index;
    alone.loopStart = alone.loopEnd = 0;
    return renderSong (alone, seconds);
}
} // namespace

TEST (RecordingAudit, LoopPassesLandOnTheirOwnLanesWithNothingLostAtTheSeam)
{
    ClickInputs clicks ({ 480.0 }, 0);
    const auto folder = freshFolder();
    test::SteppedPace pace;
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    clicks.transport.store (&engine.getTransport());
    engine.edit ([] (Song& s)
                 {
                     s.mode = 1;
                     s.loopStart = 0;
                     s.loopEnd = 960;
                 },
                 false);
    useLatency (engine, 0);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.setAudioRecording (true);
    const auto before = engine.getSong();

    engine.setRecording (true);
    engine.play();
    runFor (engine, 1300); // a loop of one beat at 130 bpm: two wraps, the click heard in each pass
    engine.stop();
    runFor (engine, 60);
    engine.setRecording (false);
    clicks.transport.store (nullptr);

    ASSERT_EQ (engine.liveTakesCount(), 0);
    const Song song = engine.getSong();
    ASSERT_EQ (song.channels.size(), before.channels.size() + 1);

    // The whole recording is one undo step.
    engine.undo();
    EXPECT_EQ (engine.getSong().playlist, before.playlist);
    EXPECT_EQ (engine.getSong().channels.size(), before.channels.size());

    const double r = engine.getTransport().ticksPerSample();
    const double passSamples = std::ceil (960.0 / r - 1e-6);

    // The file holds one click per pass, a whole loop apart: nothing dropped or repeated at a wrap.
    const auto take = clicksIn (readTake (song.channels.back().sample));
    ASSERT_GE (take.size(), 2u);
    for (size_t i = 1; i < take.size(); ++i)
        EXPECT_NEAR ((double) (take[i] - take[i - 1]), passSamples, 1.0) << "pass " << i;

    // Each pass is a clip on a lane of its own that plays its click at the tick it was played.
    const size_t added = song.playlist.size() - before.playlist.size();
    ASSERT_GE (added, take.size());
    std::set<int> lanes;
    size_t sounding = 0;
    for (size_t i = before.playlist.size(); i < song.playlist.size(); ++i)
    {
        const auto c = song.playlist[i];
        lanes.insert (c.track);
        EXPECT_GE (c.start, 0);
        EXPECT_LE (c.end(), 960);
        if (c.start > 480 || c.end() <= 480)
            continue;
        ++sounding;
        const auto found = clicksIn (renderClipAlone (song, i, 0.5));
        ASSERT_EQ (found.size(), 1u) << "clip " << i;
        EXPECT_NEAR ((double) found[0], std::ceil (480.0 / r - 1e-9), 2.0) << "clip " << i;
    }
    EXPECT_EQ (sounding, take.size());
    EXPECT_EQ (lanes.size(), added);
    folder.deleteRecursively();
}

namespace
{
struct Played
{
    int key = 0, velocity = 0;
    double onTick = 0.0, offTick = 0.0; // where the block clock puts the stamps sent
};

/** A stamp `ms` after the last device block, and the tick the block clock gives it: the device
    stands still between steps, so the engine reads the same clock. */
double stampAfterLastBlock (AudioEngine& engine, double ms, double latencyMs, double& tick)
{
    const auto& clock = engine.getBlockClock();
    tick = clock.tick.load() + (ms - latencyMs) * clock.ticksPerMs.load();
    return clock.timeMs.load() + ms;
}
} // namespace

struct NoteCase
{
    std::int64_t quantise = 0;
    bool compensate = true;
};

void PrintTo (const NoteCase& c, std::ostream* os) { *os << "quantise " << c.quantise << (c.compensate ? ", compensated" : ""); }

class PlayedNotes : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P (PlayedNotes, LandInThePatternAtTheTicksAndVelocitiesPlayed)
{
    const auto quantise = GetParam().quantise;
    test::SteppedPace pace;
    AudioEngine engine (true);
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 0;
                     s.patterns.assign (1, Pattern {});
                     s.currentPattern = 0;
                 },
                 false);
    engine.setChannelSelection ({ 0 }, 0);
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    o.quantizeTicks = quantise;
    o.noteEndMode = 2;
    o.compensatePlayedNotes = GetParam().compensate;
    engine.setRecordSettings (o);

    engine.setRecording (true);
    engine.play();
    runFor (engine, 120);
    // A played note reaches the player one buffer after it was rendered; compensation moves it
    // back by that much.
    const double latencyMs = GetParam().compensate ? device->getCurrentBufferSizeSamples() * 1000.0 / device->getCurrentSampleRate() : 0.0;
    std::vector<Played> played { { 60, 100 }, { 64, 64 }, { 67, 127 } };
    for (size_t i = 0; i < played.size(); ++i)
    {
        auto& p = played[i];
        // Stamps fall inside blocks at different offsets, the way real playing does.
        const double onMs = stampAfterLastBlock (engine, 1.5 + 3.0 * (double) i, latencyMs, p.onTick);
        engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, p.key, (juce::uint8) p.velocity).withTimeStamp (onMs * 0.001));
        runFor (engine, 90);
        const double offMs = stampAfterLastBlock (engine, 7.0, latencyMs, p.offTick);
        engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOff (1, p.key).withTimeStamp (offMs * 0.001));
        runFor (engine, 60);
    }
    engine.stop();
    runFor (engine, 40);

    const auto& notes = engine.getSong().patterns[0].notes;
    ASSERT_EQ (notes.size(), played.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const auto& p = played[i];
        EXPECT_EQ (n.key, p.key);
        EXPECT_NEAR (n.velocity, p.velocity / 127.0f, 0.01f);
        // Whole ticks: a note is off by at most the rounding of its two ends.
        EXPECT_NEAR ((double) n.length, p.offTick - p.onTick, 1.0) << "note " << i;
        if (quantise > 1)
        {
            EXPECT_EQ (n.position % quantise, 0) << "note " << i;
            EXPECT_LE (std::abs ((double) n.position - p.onTick), quantise / 2.0 + 1.0) << "note " << i;
        }
        else
        {
            EXPECT_NEAR ((double) n.position, p.onTick, 1.0) << "note " << i;
        }
    }
    ASSERT_TRUE (engine.canUndo());
    engine.undo();
    EXPECT_TRUE (engine.getSong().patterns[0].notes.empty());
}

INSTANTIATE_TEST_SUITE_P (QuantiseAndCompensation, PlayedNotes,
                          ::testing::Values (NoteCase { 0, false }, NoteCase { 0, true }, NoteCase { 240, true }));

TEST (RecordingAudit, AFaderMovedWhileRecordingPlaysBackWhereItMoved)
{
    test::SteppedPace pace;
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    Song s;
    s.mixer = makeMixerInserts (4);
    s.channels.push_back (ChannelDef {});
    s.channels[0].volume = 0.0f;
    Pattern p;
    Note n;
    n.length = 4 * 3840;
    n.key = 57;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    s.mode = 1;
    s.loopStart = s.loopEnd = 0;
    Clip notes;
    notes.length = 4 * 3840;
    s.playlist.push_back (notes);
    engine.setSong (std::move (s));
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    engine.setRecordSettings (o);
    const AutomationTarget fader { AutomationTarget::channelVolume, 0, 0, 0 };

    engine.setRecording (true);
    engine.play();
    engine.noteControlTouched (fader, 1);
    runFor (engine, 300);
    const double raisedAt = engine.getTransport().position.load();
    engine.edit ([] (Song& song) { song.channels[0].volume = 1.0f; }, false);
    runFor (engine, 300);
    engine.noteControlReleased (fader);
    engine.stop();
    runFor (engine, 40);

    ASSERT_EQ (engine.getSong().automations.size(), 1u);
    // Played back from the start the channel stays silent until the tick the fader went up.
    engine.edit ([] (Song& song) { song.channels[0].volume = 0.5f; }, false);
    const auto out = renderSong (engine.getSong(), 0.6);
    const double samplesPerTick = 1.0 / engine.getTransport().ticksPerSample();
    const double tolerance = 0.07 * rate; // two timer periods and a block
    const auto raised = (long) (raisedAt * samplesPerTick);
    auto peakIn = [&] (long from, long to)
    {
        float peak = 0.0f;
        for (long i = std::max (0L, from); i < std::min ((long) out.size(), to); ++i)
            peak = std::max (peak, std::abs (out[(size_t) i]));
        return peak;
    };
    EXPECT_LT (peakIn (0, raised - (long) tolerance), 0.001f);
    EXPECT_GT (peakIn (raised + (long) tolerance, (long) out.size()), 0.05f);
}

namespace
{
struct WindowCase
{
    const char* name;
    double bpm;
    std::int64_t loopStart, loopEnd;
    bool punchOnLoop;
    int countInBars;
    std::vector<double> played, heard;
    double recordMs;
    std::int64_t clipStart; // nothing from where recording begins is lost
};

std::ostream& operator<< (std::ostream& os, const WindowCase& c) { return os << c.name; }
} // namespace

class RecordWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (RecordWindow, KeepsWhatWasPlayedInsideItWhereItWasPlayed)
{
    const auto& c = GetParam();
    ClickInputs clicks (c.played, 0);
    const auto folder = freshFolder();
    test::SteppedPace pace;
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    clicks.transport.store (&engine.getTransport());
    engine.edit ([&] (Song& s)
                 {
                     s.mode = 1;
                     s.bpm = c.bpm;
                     s.loopStart = c.loopStart;
                     s.loopEnd = c.loopEnd;
                 },
                 false);
    AudioEngine::RecordOptions o;
    o.punchOnLoop = c.punchOnLoop;
    o.countInBars = c.countInBars;
    engine.setRecordSettings (o);
    useLatency (engine, 0);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.setAudioRecording (true);
    const auto clipsBefore = engine.getSong().playlist.size();

    engine.setRecording (true);
    engine.startPlayback(); // the record-and-play command: punch and count-in apply
    runFor (engine, c.recordMs);
    engine.stop();
    runFor (engine, 60);
    engine.setRecording (false);
    clicks.transport.store (nullptr);

    const auto& song = engine.getSong();
    ASSERT_EQ (song.playlist.size(), clipsBefore + 1);
    const auto clip = song.playlist.back();
    EXPECT_EQ (clip.start, c.clipStart);
    EXPECT_EQ (clip.offset, 0);
    if (c.punchOnLoop)
    {
        EXPECT_EQ (clip.end(), c.loopEnd);
    }
    const double r = engine.getTransport().ticksPerSample();
    Song played = song;
    played.loopStart = played.loopEnd = 0;
    const auto rendered = renderSong (played, (c.played.back() + 480.0) / r / rate);
    const auto found = clicksIn (rendered);
    ASSERT_EQ (found.size(), c.heard.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR ((double) found[i], std::ceil (c.heard[i] / r - 1e-9), 2.0) << "click " << i;
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (
    Audit, RecordWindow,
    ::testing::Values (WindowCase { "PunchOnTheLoop", 130.0, 480, 1440, true, 0, { 240.0, 960.0, 1800.0 }, { 960.0 }, 1000.0, 480 },
                       WindowCase { "CountInOfOneBar", 300.0, 0, 0, false, 1, { 480.0, 1440.0 }, { 480.0, 1440.0 }, 1250.0, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });


TEST (RecordingAudit, AnInterruptedTakeComesBackWithEverythingThatReachedTheDisk)
{
    const std::vector<double> clickTicks { 480.0, 960.0, 1440.0, 1920.0, 2400.0 };
    ClickInputs clicks (clickTicks, 0);
    const auto folder = freshFolder();
    const auto crashed = folder.getChildFile ("crashed");
    test::SteppedPace pace;
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    clicks.transport.store (&engine.getTransport());
    engine.edit ([] (Song& s)
                 {
                     s.mode = 1;
                     s.loopStart = s.loopEnd = 0;
                 },
                 false);
    useLatency (engine, 0);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.setAudioRecording (true);
    engine.setRecording (true);
    engine.startPlayback();
    runFor (engine, 1300);

    // What a crash leaves: the file as far as the writer got it to disk (at least up to the first
    // click, 8 bytes a frame at most, which sets no pace on the song) and its journal.
    const auto firstClickOnDisk = [&] (const takes::Journal& j)
    {
        EXPECT_GT (j.ticksPerSample, 0.0);
        return (juce::int64) (44 + 8 * ((clickTicks[0] - j.firstTick) / std::max (j.ticksPerSample, 1e-9) + 2000));
    };
    const auto crashedJournal = test::leaveCrashedTake (folder, crashed, 1, firstClickOnDisk);
    ASSERT_TRUE (crashedJournal.has_value());
    const auto& journal = *crashedJournal;
    engine.stop();
    engine.setRecording (false);
    runFor (engine, 40);
    clicks.transport.store (nullptr);

    AudioEngine next (false);
    const auto found = findInterruptedTakes (next, { crashed.getFullPathName() });
    ASSERT_EQ (found.size(), 1u);
    ASSERT_EQ (next.placeRecoveredTakes (found), 1);

    // Every click that lies inside the repaired file is in it, a click's length apart from where
    // it was played; the placed clip plays them at their ticks.
    const auto take = readTake (next.getSong().channels.back().sample);
    const double r = journal.ticksPerSample;
    ASSERT_GT (r, 0.0);
    std::vector<double> inside;
    for (const double t : clickTicks)
        if ((t - journal.firstTick) / r < (double) take.size() - 1.0)
            inside.push_back (t);
    ASSERT_FALSE (inside.empty());
    const auto inFile = clicksIn (take);
    ASSERT_EQ (inFile.size(), inside.size());
    for (size_t i = 0; i < inFile.size(); ++i)
        EXPECT_NEAR ((double) inFile[i], (inside[i] - journal.firstTick) / r, 1.0) << "click " << i;

    Song recovered = next.getSong();
    recovered.mode = 1; // a fresh engine opens in pattern mode, where the playlist is silent
    const auto heard = clicksIn (renderSong (recovered, (inside.back() + 480.0) / r / rate));
    ASSERT_EQ (heard.size(), inside.size());
    for (size_t i = 0; i < heard.size(); ++i)
        EXPECT_NEAR ((double) heard[i], std::ceil (inside[i] / r - 1e-9), 2.0) << "click " << i;
    folder.deleteRecursively();
}

TEST (RecordingAudit, EachRecordingPassIsOneUndoStep)
{
    ClickInputs clicks ({ 240.0 }, 0);
    const auto folder = freshFolder();
    test::SteppedPace pace;
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    clicks.transport.store (&engine.getTransport());
    engine.edit ([] (Song& s)
                 {
                     s.mode = 1;
                     s.loopStart = s.loopEnd = 0;
                 },
                 false);
    useLatency (engine, 0);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.setAudioRecording (true);
    std::vector<Song> after;
    const Song before = engine.getSong();
    for (int pass = 0; pass < 2; ++pass)
    {
        engine.setPosition (0.0);
        engine.setRecording (true);
        engine.startPlayback();
        runFor (engine, 350);
        engine.stop();
        runFor (engine, 40);
        engine.setRecording (false);
        after.push_back (engine.getSong());
    }
    clicks.transport.store (nullptr);
    ASSERT_EQ (after[0].channels.size(), before.channels.size() + 1);
    ASSERT_EQ (after[1].channels.size(), before.channels.size() + 2);

    engine.undo();
    EXPECT_EQ (engine.getSong().playlist, after[0].playlist);
    EXPECT_EQ (engine.getSong().channels.size(), after[0].channels.size());
    engine.undo();
    EXPECT_EQ (engine.getSong().playlist, before.playlist);
    EXPECT_EQ (engine.getSong().channels.size(), before.channels.size());
    folder.deleteRecursively();
}
