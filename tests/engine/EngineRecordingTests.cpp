#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"
#include "tests/support/SimulatedCrash.h"
#include "tests/support/SteppedDevice.h"
#include "app/platform/Folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kelv;

namespace
{
/** The engine's null device feeds a 441 Hz sine of amplitude 0.5 into both inputs. */
struct SineInputs
{
    SineInputs()
    {
        platform::NullAudioDeviceType::setDefaultInputGenerator ([phase = 0.0] (float* const* ch, int numCh, int n) mutable
                                                                 {
                                                                     for (int i = 0; i < n; ++i)
                                                                     {
                                                                         const float v = 0.5f * (float) std::sin (phase);
                                                                         phase += juce::MathConstants<double>::twoPi * 441.0 / 48000.0;
                                                                         for (int c = 0; c < numCh; ++c)
                                                                             ch[c][i] = v;
                                                                     }
                                                                 });
    }
    ~SineInputs() { platform::NullAudioDeviceType::setDefaultInputGenerator ({}); }
};

/** Runs the device for `ms` of its own time; the tests that use it put the device in stepped
    pace first, so the song moves by exact blocks however busy the machine is. */
void runFor (AudioEngine& engine, double ms, const std::function<void()>& each = {}) { test::runDeviceMs (engine, ms, each); }

/** Waits, without setting any pace, until a thread of the engine's own has done its part. */
void waitUntil (const std::function<bool()>& done, const char* what)
{
    for (const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 60000.0; ! done();)
    {
        ASSERT_LT (juce::Time::getMillisecondCounterHiRes(), giveUp) << what;
        juce::Thread::sleep (5);
    }
}

float peakOf (const juce::File& wav, juce::int64& frames)
{
    juce::AudioFormatManager fm;
    fm.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (fm.createReaderFor (wav));
    if (reader == nullptr)
        return -1.0f;
    frames = reader->lengthInSamples;
    juce::Range<float> levels[2];
    reader->readMaxLevels (0, reader->lengthInSamples, levels, 2);
    return std::max (-levels[0].getStart(), levels[0].getEnd());
}
} // namespace

TEST (AudioTakes, RecordingTheDeviceInputLandsOnThePlaylist)
{
    SineInputs sine;
    test::SteppedPace pace;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-takes", {});
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.setAudioRecording (true);
    ASSERT_FALSE (engine.inputChannelNames().empty());
    const auto channelsBefore = engine.getSong().channels.size();

    engine.setRecording (true);
    engine.play();
    runFor (engine, 700);
    EXPECT_EQ (engine.liveTakesCount(), 1);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.kelvrec").size(), 1);
    engine.stop();
    runFor (engine, 100);

    EXPECT_EQ (engine.liveTakesCount(), 0);
    ASSERT_EQ (engine.getSong().channels.size(), channelsBefore + 1);
    const auto& channel = engine.getSong().channels.back();
    EXPECT_EQ (channel.instrument, 6);
    EXPECT_EQ (juce::File (channel.sample).getFileName(), "Audio_Take1.wav");
    juce::int64 frames = 0;
    EXPECT_NEAR (peakOf (juce::File (channel.sample), frames), 0.5f, 0.01f);
    EXPECT_GT (frames, 48000 / 4);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.kelvrec").size(), 0);
    EXPECT_FALSE (dataFolder().getChildFile ("recordings-in-progress.txt").exists());
    ASSERT_FALSE (engine.getSong().playlist.empty());
    EXPECT_EQ (engine.getSong().playlist.back().kind, Clip::audioClip);
    EXPECT_TRUE (engine.canUndo());
    folder.deleteRecursively();
}

TEST (AudioTakes, ALoopedSongSplitsTheTakeIntoItsPasses)
{
    SineInputs sine;
    test::SteppedPace pace;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-takes", {});
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 1;
                     s.loopStart = 0;
                     s.loopEnd = 960;
                 },
                 false);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.setAudioRecording (true);
    const auto clipsBefore = engine.getSong().playlist.size();

    engine.setRecording (true);
    engine.play();
    runFor (engine, 1300); // a beat loop at 130 bpm is under half a second: at least two wraps
    engine.stop();
    runFor (engine, 100);

    ASSERT_EQ (engine.liveTakesCount(), 0);
    const auto& playlist = engine.getSong().playlist;
    ASSERT_GE (playlist.size(), clipsBefore + 3);
    std::set<int> tracks;
    size_t fromLoopStart = 0;
    for (size_t i = clipsBefore; i < playlist.size(); ++i)
    {
        const auto& c = playlist[i];
        EXPECT_EQ (c.kind, Clip::audioClip);
        EXPECT_GE (c.start, 0);
        EXPECT_LE (c.start + c.length, 960);
        fromLoopStart += c.start == 0 ? 1 : 0;
        tracks.insert (c.track);
    }
    EXPECT_GE (fromLoopStart + 1, playlist.size() - clipsBefore); // every pass after the first starts at the loop
    EXPECT_EQ (tracks.size(), playlist.size() - clipsBefore); // each pass on a lane of its own
    juce::int64 frames = 0;
    EXPECT_NEAR (peakOf (juce::File (engine.getSong().channels.back().sample), frames), 0.5f, 0.01f);
    folder.deleteRecursively();
}

TEST (AudioTakes, AMixerTapTakeRecordsTheInsertSignal)
{
    SineInputs sine;
    test::SteppedPace pace;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-takes", {});
    AudioEngine engine (true);
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.edit ([] (Song& s)
                 {
                     s.mixer[1].inputChannel = 0;
                     s.mixer[1].monitor = 3;
                     s.mixer[1].recordSource = 3; // post EQ: the input as the insert hears it
                 },
                 false);
    engine.armInsert (1, true);
    ASSERT_TRUE (engine.isAudioRecording());
    const auto channelsBefore = engine.getSong().channels.size();

    engine.setRecording (true);
    engine.play();
    runFor (engine, 600);
    engine.stop();
    runFor (engine, 100);

    ASSERT_EQ (engine.getSong().channels.size(), channelsBefore + 1);
    const auto& channel = engine.getSong().channels.back();
    EXPECT_NE (channel.mixer, 1); // a processed signal plays through a free insert
    juce::int64 frames = 0;
    EXPECT_NEAR (peakOf (juce::File (channel.sample), frames), 0.5f, 0.02f);
    EXPECT_GT (frames, 48000 / 4);
    folder.deleteRecursively();
}

TEST (AudioTakes, AnInterruptedTakeIsRecovered)
{
    SineInputs sine;
    test::SteppedPace pace;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-takes", {});
    const auto crashed = folder.getChildFile ("crashed");
    AudioEngine engine (true);
    engine.recordingFolderFor (folder.getFullPathName(), "song");
    engine.setAudioRecording (true);
    engine.setRecording (true);
    engine.play();
    runFor (engine, 1300);

    // What a crash leaves behind: the take as far as it reached the disk (half a second of it at
    // least, cut mid-frame) and its journal.
    const auto halfSecondOnDisk = [] (const takes::Journal& journal)
    {
        juce::MemoryBlock header;
        if (auto in = juce::File (journal.wav).createInputStream())
            in->readIntoMemoryBlock (header, 44);
        const auto* h = static_cast<const juce::uint8*> (header.getData());
        const int channels = header.getSize() >= 44 ? h[22] | (h[23] << 8) : 2;
        const int bits = header.getSize() >= 44 ? h[34] | (h[35] << 8) : 32;
        return (juce::int64) (44 + (48000 / 2 + 4800) * std::max (1, channels) * std::max (8, bits) / 8);
    };
    ASSERT_TRUE (test::leaveCrashedTake (folder, crashed, 2, halfSecondOnDisk).has_value());
    const auto wavCopy = crashed.getChildFile ("lost.wav");

    engine.stop();
    engine.setRecording (false);
    runFor (engine, 60);

    AudioEngine next (false);
    const auto found = findInterruptedTakes (next, { crashed.getFullPathName() });
    ASSERT_EQ (found.size(), 1u);
    const auto before = next.getSong().channels.size();
    EXPECT_EQ (next.placeRecoveredTakes (found), 1);
    ASSERT_EQ (next.getSong().channels.size(), before + 1);
    EXPECT_EQ (juce::File (next.getSong().channels.back().sample), wavCopy);
    juce::int64 frames = 0;
    EXPECT_NEAR (peakOf (wavCopy, frames), 0.5f, 0.01f);
    EXPECT_GT (frames, 48000 / 2);
    EXPECT_FALSE (crashed.getChildFile ("lost.wav.kelvrec").exists());
    EXPECT_TRUE (wavCopy.existsAsFile());
    folder.deleteRecursively();
}

TEST (RecordSettings, ClampsArmingAndSettingsFile)
{
    AudioEngine engine (false);
    AudioEngine::RecordOptions o;
    o.countInBars = 7;
    o.catchTicks = 2000;
    o.preRollBars = 9;
    engine.setRecordSettings (o);
    EXPECT_EQ (engine.getRecordSettings().countInBars, 4);
    EXPECT_EQ (engine.getRecordSettings().catchTicks, 960);
    EXPECT_EQ (engine.getRecordSettings().preRollBars, 8);
    o.countInBars = -1;
    engine.setRecordSettings (o);
    EXPECT_EQ (engine.getRecordSettings().countInBars, 0);

    engine.armInsert (0, true);
    EXPECT_FALSE (engine.isAudioRecording());
    engine.armInsert (1, true);
    EXPECT_TRUE (engine.isAudioRecording());
    engine.armInsert (1, false);
    EXPECT_FALSE (engine.isAudioRecording());

    engine.setInsertRecordSafe (2, true);
    engine.armInsert (2, true);
    EXPECT_FALSE (engine.isInsertArmed (2));
    EXPECT_EQ (engine.getRecordingNotice().code, 7);
}

TEST (RecordSettings, RecordingFileIsReadBack)
{
    dataFolder().createDirectory();
    dataFolder().getChildFile ("recording.txt")
        .replaceWithText ("format=float32\r\nmanualOffset=99999\r\npingInput=80\r\nmeasured=512\tA|b|c|48000|512\r\n"
                          "measured=600\tA|b|c|48000|512\r\nbogus\r\ntrackTakeNames=0\r\n");
    {
        AudioEngine engine (true);
        const auto& t = engine.getRecordingOptions();
        EXPECT_TRUE (t.float32);
        EXPECT_EQ (t.manualOffset, 48000);
        EXPECT_EQ (t.pingInput, 63);
        EXPECT_FALSE (t.trackTakeNames);
        ASSERT_EQ (t.measured.size(), 1u);
        EXPECT_EQ (t.measured.at ("A|b|c|48000|512"), 600);

        auto copy = t;
        copy.manualOffset = 12;
        engine.setRecordingOptions (copy);
    }
    const auto text = dataFolder().getChildFile ("recording.txt").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("format=float32\r\ntrackTakeNames=0\r\nmanualOffset=12\r\n"));
    EXPECT_TRUE (text.contains ("measured=600\tA|b|c|48000|512\r\n"));
    dataFolder().getChildFile ("recording.txt").deleteFile();
}

TEST (RealtimeBounce, CollectsTheMasterAndRestoresTheSong)
{
    test::SteppedPace pace;
    AudioEngine engine (true);
    Song s;
    s.mixer = makeMixerInserts (2);
    s.channels.emplace_back();
    Pattern p;
    Note n;
    n.length = 3840;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    Clip clip;
    clip.length = 3840;
    s.playlist = { clip };
    s.mode = 0;
    engine.setSong (std::move (s));

    engine.setRecording (true);
    EXPECT_EQ (engine.startRealtimeBounce (0.0), "Stop recording first");
    engine.setRecording (false);

    EXPECT_EQ (engine.startRealtimeBounce (-50.0), "");
    EXPECT_EQ (engine.startRealtimeBounce (0.0), "A real-time bounce is already running");
    EXPECT_EQ (engine.getSong().mode, 1);
    EXPECT_FALSE (engine.canUndo());

    std::vector<float> left (65536), right (65536);
    int frames = 0;
    float peak = 0.0f;
    runFor (engine, 400, [&]
            {
                const int got = engine.bounceCapture().drain (left.data(), right.data(), 65536);
                for (int i = 0; i < got; ++i)
                    peak = std::max (peak, std::abs (left[(size_t) i]));
                frames += got;
            });
    engine.finishRealtimeBounce();
    engine.finishRealtimeBounce();
    EXPECT_GT (frames, 4096);
    EXPECT_GT (peak, 1e-3f);
    EXPECT_EQ (engine.getSong().mode, 0);
    EXPECT_FALSE (engine.canUndo());
    EXPECT_EQ (engine.realtimeBounceDropouts(), 0);
}

#include "engine/AudioLogger.h"

TEST (AudioLogger, LogsTheMasterIntoWavFiles)
{
    test::SteppedPace pace;
    AudioEngine engine (true);
    Song s;
    s.mixer = makeMixerInserts (2);
    s.channels.emplace_back();
    Pattern p;
    Note n;
    n.length = 3840;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    engine.setSong (std::move (s));

    auto* logger = engine.audioLogger();
    ASSERT_NE (logger, nullptr);
    EXPECT_EQ (engine.audioLogger(), logger);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-logger", {});
    EXPECT_FALSE (logger->start (folder, 0.0));
    EXPECT_FALSE (folder.exists());
    logger->stop(); // idle: nothing happens

    const double rate = engine.getDeviceManager().getCurrentAudioDevice()->getCurrentSampleRate();
    ASSERT_TRUE (logger->start (folder, rate));
    const auto first = logger->getFile();
    engine.play();
    runFor (engine, 400);
    waitUntil ([&] { return logger->getFramesWritten() > 0; }, "the logger never wrote");
    ASSERT_TRUE (logger->start (folder, rate)); // a second start in the same second makes a new file
    const auto second = logger->getFile();
    EXPECT_NE (first, second);
    runFor (engine, 300);
    waitUntil ([&] { return logger->getFramesWritten() > 0; }, "the logger never wrote");
    logger->stop();
    engine.stop();
    const auto written = logger->getFramesWritten();
    EXPECT_GT (written, 0);

    juce::AudioFormatManager fm;
    fm.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (fm.createReaderFor (second));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->lengthInSamples, written);
    juce::Range<float> levels[2];
    reader->readMaxLevels (0, reader->lengthInSamples, levels, 2);
    EXPECT_GT (levels[0].getEnd(), 1e-3f);
    reader.reset();
    folder.deleteRecursively();
}

TEST (LatencyPing, MeasuresTheLoopbackRoundTrip)
{
    platform::NullAudioDeviceType::setLoopback (true);
    {
        AudioEngine engine (true);
        auto* device = engine.getDeviceManager().getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);

        engine.play();
        EXPECT_EQ (engine.latencyPingProblem(), "stop playback first");
        engine.stop();

        auto settings = engine.getRecordingOptions();
        settings.pingOutput = 5;
        engine.setRecordingOptions (settings);
        EXPECT_EQ (engine.latencyPingProblem(), "the output channel is not open");
        settings.pingOutput = 0;
        engine.setRecordingOptions (settings);

        ASSERT_EQ (engine.latencyPingProblem(), "");
        // Opening the inputs may have reopened the device. The wait is bounded by the blocks the
        // device plays, not by the clock: a loaded machine slows the device thread down.
        auto* nullDevice = dynamic_cast<platform::NullAudioDevice*> (engine.getDeviceManager().getCurrentAudioDevice());
        ASSERT_NE (nullDevice, nullptr);
        const int buffer = nullDevice->getCurrentBufferSizeSamples();
        const auto interval = std::max (4096.0, nullDevice->getCurrentSampleRate() / 4.0);
        const auto until = nullDevice->blocksDelivered() + (juce::int64) (9.0 * interval / buffer) + 64;
        while (engine.isLatencyPingRunning() && nullDevice->blocksDelivered() < until)
            juce::Thread::sleep (5);
        ASSERT_FALSE (engine.isLatencyPingRunning());
        const auto result = engine.takeLatencyMeasurement();
        EXPECT_EQ (result.sent, 8);
        EXPECT_EQ (result.heard, 8);
        EXPECT_TRUE (result.ok) << result.error;
        EXPECT_EQ (result.delaySamples, buffer);
        EXPECT_EQ (engine.recordLatency().measured, buffer);
    }
    platform::NullAudioDeviceType::setLoopback (false);
}

TEST (RecordSettings, UnusedInputsAreReleasedOnlyWhenNothingNeedsThem)
{
    AudioEngine engine (true);
    auto& dm = engine.getDeviceManager();
    ASSERT_NE (dm.getCurrentAudioDevice(), nullptr);
    const auto open = [&] { return ! dm.getCurrentAudioDevice()->getActiveInputChannels().isZero(); };
    ASSERT_EQ (engine.enableAudioInputs ({}).code, 0);
    ASSERT_TRUE (open());

    // Each of these keeps the inputs open; undoing it lets them go.
    const std::function<void (Song&)> needs[] = {
        [] (Song& s) { s.mixer[1].inputChannel = 0; },
        [] (Song& s) { s.mixer[2].drInput = 1; },
        [] (Song& s)
        {
            EffectSlot hw;
            hw.kind = 106;
            hw.params[6] = 2.0f / 128.0f;
            s.mixer[3].effects.push_back (hw);
        },
    };
    for (const auto& need : needs)
    {
        engine.edit (need, true);
        engine.releaseUnusedInputs();
        EXPECT_TRUE (open());
        engine.undo();
    }

    engine.armInsert (1, true);
    engine.releaseUnusedInputs();
    EXPECT_TRUE (open());
    engine.armInsert (1, false);

    // A hardware insert with no input chosen does not hold them.
    engine.edit ([] (Song& s)
                 {
                     EffectSlot hw;
                     hw.kind = 106;
                     s.mixer[3].effects.push_back (hw);
                 },
                 true);
    engine.releaseUnusedInputs();
    EXPECT_FALSE (open());
    EXPECT_TRUE (engine.inputChannelNames().empty());
    EXPECT_EQ (engine.enableAudioInputs ({}).code, 0);
    EXPECT_TRUE (open());
}

namespace
{
void pushNote (AudioEngine& engine, double tick, int key, bool on)
{
    engine.recordedNoteRing().push ({ tick, 0, key, on ? 0.5f : 0.0f, (std::uint8_t) (on ? 1 : 0) });
}

const std::vector<Note>& currentNotes (const AudioEngine& engine)
{
    const auto& s = engine.getSong();
    return s.patterns[(size_t) s.currentPattern].notes;
}
} // namespace

TEST (NoteRecording, PlayedNotesGoIntoThePatternAsOneUndoStep)
{
    AudioEngine engine (true);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 0;
                     s.patterns.assign (1, Pattern {});
                     s.currentPattern = 0;
                 },
                 false);
    const auto undoBefore = engine.canUndo();

    // With note recording off in the options, played notes are dropped.
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    o.recordNotes = false;
    engine.setRecordSettings (o);
    engine.play();
    engine.setRecording (true);
    pushNote (engine, 0.0, 50, true);
    pushNote (engine, 100.0, 50, false);
    engine.timerTick();
    EXPECT_TRUE (currentNotes (engine).empty());
    o.recordNotes = true;
    engine.setRecordSettings (o);

    pushNote (engine, 0.0, 60, true);
    pushNote (engine, 480.0, 60, false);
    engine.timerTick();
    ASSERT_EQ (currentNotes (engine).size(), 1u);
    pushNote (engine, 960.0, 64, true);
    pushNote (engine, 1200.0, 64, false);
    pushNote (engine, 1920.0, 67, true); // still held when the transport stops
    engine.timerTick();
    engine.stop();
    engine.updateRecording();

    const auto notes = currentNotes (engine);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].key, 60);
    EXPECT_EQ (notes[0].position, 0);
    EXPECT_EQ (notes[0].length, 480);
    EXPECT_NEAR (notes[0].velocity, 0.5f, 1e-6f);
    EXPECT_EQ (notes[1].key, 64);
    EXPECT_EQ (notes[1].position, 960);
    EXPECT_EQ (notes[1].length, 240);
    EXPECT_EQ (notes[2].key, 67);
    EXPECT_EQ (notes[2].position, 1920);
    EXPECT_GE (notes[2].length, 30);

    ASSERT_TRUE (engine.canUndo());
    engine.undo();
    EXPECT_TRUE (currentNotes (engine).empty());
    EXPECT_EQ (engine.canUndo(), undoBefore);
}

TEST (NoteRecording, NotesPlayedDuringTheCountInAreCaught)
{
    AudioEngine engine (true);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 0;
                     s.patterns.assign (1, Pattern {});
                     s.currentPattern = 0;
                 },
                 false);
    AudioEngine::RecordOptions o;
    o.countInBars = 1;
    o.catchTicks = 240;
    o.recordAudio = false;
    engine.setRecordSettings (o);
    engine.setRecording (true);
    engine.startPlayback();
    ASSERT_GT (engine.getTransport().countIn.load(), 0.0);

    const auto bar = engine.getSong().patterns[0].lengthTicks (engine.getSong().beatsPerBar);
    pushNote (engine, -100.0, 60, true); // inside the catch window: moved onto the start
    pushNote (engine, -50.0, 60, false);
    pushNote (engine, -2000.0, 62, true); // earlier: one pattern later
    pushNote (engine, -1000.0, 62, false);
    engine.updateRecording();
    engine.stop();
    engine.updateRecording();

    const auto notes = currentNotes (engine);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].key, 60);
    EXPECT_EQ (notes[0].position, 0);
    EXPECT_EQ (notes[0].length, 50);
    EXPECT_EQ (notes[1].key, 62);
    EXPECT_EQ (notes[1].position, bar - 2000);
    EXPECT_EQ (notes[1].length, 1000);
}

TEST (AutomationRecording, AMovedFaderBecomesAnAutomationClipAsOneUndoStep)
{
    test::SteppedPace pace;
    AudioEngine engine (true);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 1;
                     s.loopStart = s.loopEnd = 0;
                     s.mixer[1].volume = 0.2f;
                 },
                 false);
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    engine.setRecordSettings (o);
    const AutomationTarget fader { AutomationTarget::mixerVolume, 1, 0, 0 };
    const auto automationsBefore = engine.getSong().automations.size();
    const auto clipsBefore = engine.getSong().playlist.size();

    engine.setRecording (true);
    engine.play();
    engine.noteControlTouched (fader, 1);
    for (int i = 0; i < 14; ++i)
    {
        engine.edit ([i] (Song& s) { s.mixer[1].volume = 0.2f + 0.04f * (float) i; }, false);
        runFor (engine, 30);
    }
    engine.noteControlReleased (fader);
    engine.stop();
    engine.timerTick();
    engine.timerTick();

    const auto& song = engine.getSong();
    ASSERT_EQ (song.automations.size(), automationsBefore + 1);
    const auto& a = song.automations.back();
    EXPECT_EQ (a.target, fader);
    ASSERT_GE (a.points.size(), 2u);
    float lo = 1.0f, hi = 0.0f;
    for (const auto& p : a.points)
    {
        lo = std::min (lo, p.value);
        hi = std::max (hi, p.value);
    }
    EXPECT_NEAR (lo, 0.2f, 0.05f);
    EXPECT_NEAR (hi, 0.72f, 0.05f);
    ASSERT_EQ (song.playlist.size(), clipsBefore + 1);
    EXPECT_EQ (song.playlist.back().kind, Clip::automationClip);
    EXPECT_TRUE (engine.touchedControls().empty());

    engine.undo();
    EXPECT_EQ (engine.getSong().automations.size(), automationsBefore);
    EXPECT_EQ (engine.getSong().playlist.size(), clipsBefore);
}

TEST (AutomationRecording, PitchBendsInPatternModeGoIntoAnEventLane)
{
    AudioEngine engine (true);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 0;
                     s.patterns.assign (1, Pattern {});
                     s.currentPattern = 0;
                 },
                 false);
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    engine.setRecordSettings (o);
    engine.setRecording (true);
    engine.play();
    for (int i = 0; i < 4; ++i)
        engine.pitchBendRing().push ({ 240.0 * i, 0, 0, 0.5f + 0.1f * (float) i, 1 });
    engine.pitchBendRing().push ({ 960.0, 99, 0, 0.9f, 1 }); // no such channel
    engine.timerTick();
    EXPECT_NEAR (engine.currentValueOf ({ AutomationTarget::channelParam, 0, 0, 4240 }), 0.8f, 1e-6f);
    engine.stop();
    engine.timerTick();

    const auto& events = engine.getSong().patterns[0].events;
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].target, (AutomationTarget { AutomationTarget::channelParam, 0, 0, 4240 }));
    ASSERT_FALSE (events[0].points.empty());
    EXPECT_NEAR (events[0].valueAt (300.0), 0.6f, 1e-4f);
    EXPECT_NEAR (events[0].valueAt (720.0), 0.8f, 1e-4f);
}

TEST (PerformanceRecording, LaunchedClipsAreWrittenAfterTheStartMarker)
{
    AudioEngine engine (true);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 1;
                     s.performanceMode = true;
                     s.patterns.assign (1, Pattern {});
                     s.playlistTracks.resize (std::max<size_t> (s.playlistTracks.size(), 4));
                     s.addMarker (Marker { 10000, "Start", 0, 4, 5 });
                     Clip launchable;
                     launchable.track = 1;
                     launchable.start = 960;
                     launchable.length = 1920;
                     launchable.offset = 10;
                     Clip before = launchable; // recorded earlier: cut where the new one starts
                     before.start = 11000;
                     before.length = 2000;
                     Clip inside = before; // starts inside the new one: replaced
                     inside.start = 13000;
                     Clip otherTrack = inside;
                     otherTrack.track = 2;
                     s.playlist = { launchable, before, inside, otherTrack };
                 },
                 false);
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    engine.setRecordSettings (o);
    engine.setRecording (true);
    engine.play();
    engine.updatePerformanceRecording();
    EXPECT_EQ (engine.launchQueue().recording.load(), 1);

    engine.launchQueue().recorded.push ({ 1, 960, 12000.4, 2500.0, 480.0 });
    engine.launchQueue().recorded.push ({ 1, 960, 200.0, 500.0, 0.0 }); // before the marker: dropped
    engine.launchQueue().recorded.push ({ 3, 777, 12000.0, 500.0, 0.0 }); // no such clip
    engine.updatePerformanceRecording();

    const auto& list = engine.getSong().playlist;
    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (list[0].start, 960); // the launchable clip stays
    EXPECT_EQ (list[1].start, 11000);
    EXPECT_EQ (list[1].length, 1000);
    EXPECT_EQ (list[2].track, 2);
    EXPECT_EQ (list[3].track, 1);
    EXPECT_EQ (list[3].start, 12000);
    EXPECT_EQ (list[3].length, 2500);
    EXPECT_EQ (list[3].offset, 490);

    engine.stop();
    engine.updatePerformanceRecording();
    EXPECT_EQ (engine.launchQueue().recording.load(), 0);
    engine.undo();
    EXPECT_EQ (engine.getSong().playlist.size(), 4u);
    EXPECT_EQ (engine.getSong().playlist[2].start, 13000);
}

TEST (NoteCapture, TheLastPhrasePlayedGoesIntoThePatternOnce)
{
    AudioEngine engine (true);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 0;
                     s.patterns.assign (1, Pattern {});
                     s.currentPattern = 0;
                 },
                 false);
    for (int key : { 60, 64, 67 })
    {
        engine.noteFromUi (0, key, 0.8f, true, true);
        juce::Thread::sleep (20);
        engine.noteFromUi (0, key, 0.0f, false, true);
        juce::Thread::sleep (20);
    }
    engine.releaseAllKeys();

    const auto result = engine.captureMidi();
    EXPECT_EQ (result.noteCount, 3);
    EXPECT_GT (result.latestOnTime, 0.0);
    EXPECT_FALSE (result.wasPlaying);
    const auto& notes = engine.getSong().patterns[0].notes;
    ASSERT_EQ (notes.size(), 3u);
    std::set<int> keys;
    for (const auto& n : notes)
        keys.insert (n.key);
    EXPECT_EQ (keys, (std::set<int> { 60, 64, 67 }));
    EXPECT_LT (notes[0].position, notes[2].position);
    ASSERT_TRUE (engine.canUndo());

    // Nothing new was played: nothing is placed and no undo step is pushed.
    engine.undo();
    const bool undoLeft = engine.canUndo();
    const auto again = engine.captureMidi();
    EXPECT_EQ (again.noteCount, 0);
    EXPECT_EQ (again.latestOnTime, -1.0);
    EXPECT_FALSE (again.wasPlaying);
    EXPECT_TRUE (engine.getSong().patterns[0].notes.empty());
    EXPECT_EQ (engine.canUndo(), undoLeft);
}

namespace
{
/** Song mode: a synth channel holding long notes, its volume automated down to silence. */
Song silencedToneSong()
{
    Song s;
    s.mixer = makeMixerInserts (4);
    s.channels.push_back (ChannelDef {});
    Pattern p;
    for (int i = 0; i < 4; ++i)
    {
        Note n;
        n.position = i * 3840;
        n.length = 3840;
        n.key = 57;
        p.notes.push_back (n);
    }
    s.patterns.push_back (p);
    s.mode = 1;
    s.loopStart = s.loopEnd = 0;
    Clip notes;
    notes.start = 0;
    notes.length = 4 * 3840;
    s.playlist.push_back (notes);
    Automation a;
    a.target = { AutomationTarget::channelVolume, 0, 0, 0 };
    a.points = { { 0, 0.0f, 0.0f }, { 4 * 3840, 0.0f, 0.0f } };
    s.automations.push_back (a);
    Clip lane = notes;
    lane.kind = Clip::automationClip;
    lane.track = 1;
    lane.automation = 0;
    s.playlist.push_back (lane);
    return s;
}
} // namespace

TEST (AutomationRecording, ATouchedControlSuspendsItsAutomationUntilItIsLetGo)
{
    AudioEngine engine (false);
    engine.setSong (silencedToneSong());
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    engine.setRecordSettings (o);

    platform::NullAudioDevice device ("Null Device", {});
    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    device.open (channels, channels, 48000.0, 512);
    engine.getTransport().sampleRate.store (48000.0);
    engine.audioDeviceAboutToStart (&device);
    const auto level = [&]
    {
        juce::AudioBuffer<float> outs (2, 512);
        double sum = 0.0;
        for (int block = 0; block < 16; ++block)
        {
            outs.clear();
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs.getArrayOfWritePointers(), 2, 512, {});
            for (int i = 0; i < 512; ++i)
                sum += (double) outs.getSample (0, i) * outs.getSample (0, i);
        }
        return std::sqrt (sum / (16.0 * 512.0));
    };

    engine.play();
    EXPECT_LT (level(), 1e-5) << "the automation holds the channel at silence";

    const AutomationTarget volume { AutomationTarget::channelVolume, 0, 0, 0 };
    engine.setRecording (true);
    engine.noteControlTouched (volume, 1);
    engine.timerTick();
    EXPECT_GT (level(), 1e-3) << "while the hand holds the fader, the automation does not play";

    // Recording stops: the touch ends and the automation plays again.
    engine.setRecording (false);
    EXPECT_TRUE (engine.touchedControls().empty());
    ASSERT_TRUE (engine.canUndo());
    engine.undo(); // takes the recorded points back out of the automation
    EXPECT_LT (level(), 1e-5);
    engine.audioDeviceStopped();
}

TEST (AutomationRecording, RecordedLanesAreNamedByTheTargetNamer)
{
    for (const bool withNamer : { true, false })
    {
        AudioEngine engine (false);
        engine.edit ([] (Song& s)
                     {
                         s.mode = 1;
                         s.loopStart = s.loopEnd = 0;
                     },
                     false);
        if (withNamer)
            engine.targetNamer = [] (const AutomationTarget& t) { return "Insert " + std::to_string (t.a) + " volume"; };
        AudioEngine::RecordOptions o;
        o.recordAudio = false;
        engine.setRecordSettings (o);
        const auto before = engine.getSong().automations.size();

        engine.setRecording (true);
        engine.play();
        const AutomationTarget fader { AutomationTarget::mixerVolume, 2, 0, 0 };
        engine.noteControlTouched (fader, 1);
        engine.timerTick();
        engine.stop();
        engine.timerTick();

        const auto& song = engine.getSong();
        ASSERT_EQ (song.automations.size(), before + 1);
        EXPECT_EQ (song.automations.back().target, fader);
        EXPECT_EQ (song.automations.back().name, withNamer ? "Insert 2 volume" : "Automation");
    }
}

TEST (TouchedControls, LastNudgedTargetsHideWhatNoLongerExists)
{
    AudioEngine engine (false);
    engine.edit ([] (Song& s) { s.channels.resize (3); }, false);
    const AutomationTarget pan { AutomationTarget::channelPan, 2, 0, 0 };
    const AutomationTarget volume { AutomationTarget::channelVolume, 1, 0, 0 };
    EXPECT_FALSE (engine.lastNudgedTarget (0).has_value());

    engine.noteControlTouched (pan, 0);
    engine.noteControlTouched (volume, 1);
    engine.noteControlTouched (volume, 0); // the same target again does not push the older one out
    ASSERT_TRUE (engine.lastNudgedTarget (0).has_value());
    EXPECT_EQ (*engine.lastNudgedTarget (0), volume);
    ASSERT_TRUE (engine.lastNudgedTarget (1).has_value());
    EXPECT_EQ (*engine.lastNudgedTarget (1), pan);
    EXPECT_FALSE (engine.lastNudgedTarget (2).has_value());
    EXPECT_FALSE (engine.lastNudgedTarget (-1).has_value());
    ASSERT_EQ (engine.touchedControls().size(), 2u);
    EXPECT_EQ (engine.touchedControls()[1].flags, 1); // held flags stay until release

    engine.noteControlTouched ({}, 1); // kind 0 is no control
    EXPECT_EQ (engine.touchedControls().size(), 2u);

    engine.edit ([] (Song& s) { s.channels.resize (2); }, false);
    EXPECT_FALSE (engine.lastNudgedTarget (1).has_value()); // channel 2 is gone
    EXPECT_TRUE (engine.lastNudgedTarget (0).has_value());
}

TEST (AutomationRecording, ASecondTouchLaterInThePassKeepsWhatLiesBetween)
{
    AudioEngine engine (false);
    const AutomationTarget fader { AutomationTarget::mixerVolume, 1, 0, 0 };
    engine.edit ([&] (Song& s)
                 {
                     s.mode = 1;
                     s.loopStart = s.loopEnd = 0;
                     Automation a;
                     a.target = fader;
                     a.points = { { 0, 0.2f, 0.0f }, { 40000, 0.2f, 0.0f } };
                     s.automations = { a };
                     Clip c;
                     c.kind = Clip::automationClip;
                     c.automation = 0;
                     c.start = 0;
                     c.length = 40000;
                     s.playlist = { c };
                 },
                 false);
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    engine.setRecordSettings (o);
    const auto& points = engine.getSong().automations[0].points;

    // One short touch, ticked until its points are written.
    const auto touchAt = [&] (double tick, float value)
    {
        engine.getTransport().position.store (tick);
        engine.edit ([&] (Song& s) { s.mixer[1].volume = value; }, false);
        engine.noteControlTouched (fader, 0);
        const auto before = points;
        for (int i = 0; i < 8 && points == before; ++i)
            engine.timerTick();
        ASSERT_NE (points, before);
    };

    engine.play();
    engine.setRecording (true);
    touchAt (1000.0, 0.9f);
    juce::Thread::sleep (400); // let go: the control goes stale with nothing left to write
    engine.timerTick();
    EXPECT_TRUE (engine.touchedControls().empty());
    touchAt (20000.0, 0.5f);
    engine.setRecording (false);

    // Each touch wrote its value where it happened (a little after the position it was made at).
    const auto& a = engine.getSong().automations[0];
    const auto tickOf = [&] (float value)
    {
        for (const auto& p : a.points)
            if (std::abs (p.value - value) < 1e-6f)
                return p.tick;
        return std::int64_t { -1 };
    };
    EXPECT_GE (tickOf (0.9f), 1000);
    EXPECT_LT (tickOf (0.9f), 2000);
    EXPECT_GE (tickOf (0.5f), 20000);
    EXPECT_LT (tickOf (0.5f), 21000);
    EXPECT_NEAR (a.valueAt (10000.0), 0.2f, 1e-6f) << "the time between the touches was not touched";
    EXPECT_NEAR (a.valueAt (30000.0), 0.2f, 1e-6f);
}

TEST (NoteRecording, StoppingDisarmsOnlyWithDisarmOnStop)
{
    for (const bool disarm : { true, false })
    {
        AudioEngine engine (false);
        engine.edit ([] (Song& s)
                     {
                         s.mode = 0;
                         s.channels.resize (1);
                         s.patterns.assign (1, Pattern {});
                         s.currentPattern = 0;
                     },
                     false);
        AudioEngine::RecordOptions o;
        o.recordAudio = false;
        o.disarmOnStop = disarm;
        engine.setRecordSettings (o);
        engine.setRecording (true);
        engine.timerTick(); // armed while stopped: nothing to disarm
        EXPECT_TRUE (engine.getTransport().recording.load());

        engine.play();
        engine.timerTick();
        engine.stop();
        engine.timerTick();
        EXPECT_EQ (engine.getTransport().recording.load(), ! disarm);

        // Still armed, a new start of playback records a new pass.
        engine.play();
        engine.handleMidiFrom ("Keys", juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
        engine.handleMidiFrom ("Keys", juce::MidiMessage::noteOff (1, 64));
        engine.timerTick();
        EXPECT_EQ (currentNotes (engine).size(), disarm ? 0u : 1u);
    }
}

TEST (RecordSettings, InputRoutingOpensTheInputsTheSongNeeds)
{
    const std::function<void (Song&)> needs[] = {
        [] (Song& s) { s.mixer[1].inputChannel = 0; },
        [] (Song& s) { s.mixer[2].drInput = 1; },
        [] (Song& s)
        {
            EffectSlot hw;
            hw.kind = 106;
            hw.params[6] = 2.0f / 128.0f;
            s.mixer[3].effects.push_back (hw);
        },
    };

    // Without a device the need is reported as "no audio device".
    for (const auto& need : needs)
    {
        AudioEngine engine (false);
        engine.updateInputRouting();
        EXPECT_EQ (engine.getRecordingNotice().code, 0);
        engine.edit (need, true);
        engine.updateInputRouting();
        EXPECT_EQ (engine.getRecordingNotice().code, 1);
    }

    AudioEngine engine (true);
    auto& dm = engine.getDeviceManager();
    ASSERT_NE (dm.getCurrentAudioDevice(), nullptr);
    const auto open = [&] { return ! dm.getCurrentAudioDevice()->getActiveInputChannels().isZero(); };
    ASSERT_EQ (engine.enableAudioInputs ({}).code, 0);
    engine.releaseUnusedInputs();
    ASSERT_FALSE (open());
    engine.updateInputRouting(); // nothing needs them
    EXPECT_FALSE (open());
    engine.edit (needs[2], true);
    engine.updateInputRouting();
    EXPECT_TRUE (open());
    EXPECT_EQ (engine.getRecordingNotice().code, 0);
}

TEST (AutomationRecording, AControlWhoseTargetVanishesIsDroppedAtTheNextTick)
{
    AudioEngine engine (false);
    engine.edit ([] (Song& s)
                 {
                     s.mode = 1;
                     s.loopStart = s.loopEnd = 0;
                     s.channels.resize (3);
                 },
                 false);
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    engine.setRecordSettings (o);
    const auto automationsBefore = engine.getSong().automations.size();

    engine.play();
    engine.setRecording (true);
    const AutomationTarget gone { AutomationTarget::channelPan, 2, 0, 0 };
    engine.noteControlTouched (gone, 1);
    engine.edit ([] (Song& s) { s.channels.resize (2); }, false); // the channel is removed while held
    engine.timerTick();
    EXPECT_TRUE (engine.touchedControls().empty());
    engine.stop();
    engine.timerTick();
    EXPECT_EQ (engine.getSong().automations.size(), automationsBefore);
}
