#include "io/export/TargetRenderer.h"
#include "io/export/ExportSong.h"
#include "engine/samples/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace juce
{
// JUCE's Linux message loop step: delivers the posted job creations while a worker waits.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace kelv;

namespace
{
/** Three sine channels at different pitches, two of them on inserts 1 and 2, one straight on
    the master; no effects anywhere. */
Song threeVoiceSong()
{
    Song s;
    s.bpm = 120.0;
    s.mixer = makeMixerInserts (4);
    for (auto& insert : s.mixer)
        insert.effects.clear();
    s.mixer[1].name = "Bass: Low";
    s.mixer[2].name = "Lead";
    Pattern p;
    for (int c = 0; c < 3; ++c)
    {
        ChannelDef ch;
        ch.name = "Voice " + std::to_string (c);
        ch.synthSettings.osc[0].wave = 0;
        ch.synthSettings.osc[0].level = 1.0f;
        ch.volume = 0.4f;
        ch.mixer = c == 2 ? 0 : c + 1;
        s.channels.push_back (ch);
        Note n;
        n.channel = c;
        n.length = 2 * 960;
        n.key = 50 + c * 7;
        p.notes.push_back (n);
    }
    s.patterns.push_back (p);
    s.mode = 0;
    return s;
}

std::vector<std::vector<float>> readAll (const juce::File& file)
{
    juce::AudioFormatManager formats;
    registerDecodingFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    std::vector<std::vector<float>> channels;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return channels;
}

struct Worker : juce::Thread
{
    std::function<void (Worker&)> body;
    std::atomic<bool> finished { false };
    Worker() : juce::Thread ("stems test") {}
    void run() override
    {
        body (*this);
        finished = true;
    }
};

TargetRun runOnWorker (const std::vector<RenderTarget>& targets, const exportopts::Options& options, bool stopAtThird = false)
{
    TargetRun result;
    Worker worker;
    int started = 0;
    worker.body = [&] (Worker& self)
    {
        result = renderTargets (self, targets, options, true,
                                [&] (const juce::String&)
                                {
                                    if (stopAtThird && ++started == 3)
                                        self.signalThreadShouldExit();
                                },
                                {});
    };
    worker.startThread();
    while (! worker.finished.load())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    worker.stopThread (10000);
    return result;
}

struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("stems", "");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};
} // namespace

TEST (StemExport, TargetsAreNamedBesideTheMainFile)
{
    const auto song = threeVoiceSong();
    const juce::File main ("/tmp/out/Song.wav");
    exportopts::Options o;
    o.stems = 2;
    o.stemsMaster = true;
    auto targets = stemTargets (song, o, main, {});
    ASSERT_EQ (targets.size(), 4u);
    EXPECT_EQ (targets[0].name, "Master");
    EXPECT_EQ (targets[0].file, main);
    EXPECT_EQ (targets[1].file.getFileName(), "Song - 1 Voice 0.wav");
    EXPECT_EQ (targets[3].file.getFileName(), "Song - 3 Voice 2.wav");
    EXPECT_TRUE (targets[2].song.channels[0].muted);
    EXPECT_FALSE (targets[2].song.channels[1].muted);

    o.stems = 1;
    o.stemsMaster = false;
    o.format = exportopts::flac;
    targets = stemTargets (song, o, main, {});
    ASSERT_EQ (targets.size(), 2u);
    EXPECT_EQ (targets[0].file.getFileName(), "Song - 1 Bass_ Low.flac");
    EXPECT_EQ (targets[1].file.getFileName(), "Song - 2 Lead.flac");
    EXPECT_TRUE (targets[1].song.mixer[2].solo);

    // Given inserts that record to a file of their own are written there.
    auto recording = song;
    recording.mixer[2].recordTo = "/tmp/takes/lead.wav";
    targets = stemTargets (recording, o, main, { 2 });
    ASSERT_EQ (targets.size(), 1u);
    EXPECT_EQ (targets[0].file.getFullPathName(), "/tmp/takes/lead.flac");
}

TEST (StemExport, InsertStemsAndTheDirectChannelSumToTheFullMix)
{
    TempFolder temp;
    const auto song = threeVoiceSong();
    for (const double rate : { 44100.0, 48000.0 })
    {
        exportopts::Options o;
        o.sampleRate = rate;
        o.stems = 1;
        o.stemsMaster = true;
        o.wavBits = 32;
        o.tail = 0;
        o.saveTempo = true;
        const auto main = temp.dir.getChildFile ("Mix.wav");
        auto targets = stemTargets (song, o, main, {});
        ASSERT_EQ (targets.size(), 3u);
        // The channel on the master has no insert stem: render it alone as a third part.
        auto direct = song;
        direct.channels[0].muted = true;
        direct.channels[1].muted = true;
        targets.push_back ({ "Direct", temp.dir.getChildFile ("direct.wav"), direct });

        const auto run = runOnWorker (targets, o);
        EXPECT_EQ (run.written, 4);
        EXPECT_FALSE (run.failed);
        ASSERT_EQ (run.writtenFiles.size(), 4u);

        const auto mix = readAll (main);
        ASSERT_EQ (mix.size(), 2u);
        std::vector<std::vector<std::vector<float>>> parts;
        for (size_t i = 1; i < targets.size(); ++i)
            parts.push_back (readAll (targets[i].file));
        double mixEnergy = 0.0;
        float worst = 0.0f;
        size_t worstAt = 0;
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < mix[0].size(); ++i)
            {
                float sum = 0.0f;
                for (const auto& part : parts)
                    sum += part[(size_t) c][i];
                if (std::abs (sum - mix[(size_t) c][i]) > worst)
                {
                    worst = std::abs (sum - mix[(size_t) c][i]);
                    worstAt = i;
                }
                mixEnergy += (double) mix[(size_t) c][i] * mix[(size_t) c][i];
            }
        EXPECT_LT (worst, 1e-5f) << "at frame " << worstAt << " of " << mix[0].size() << " at " << rate;
        EXPECT_GT (mixEnergy, 1.0);
    }
}

TEST (StemExport, AStopDuringTheThirdTargetWritesTwoFiles)
{
    TempFolder temp;
    const auto song = threeVoiceSong();
    exportopts::Options o;
    o.tail = 0;
    std::vector<RenderTarget> targets;
    for (int i = 0; i < 5; ++i)
        targets.push_back ({ "Part " + juce::String (i), temp.dir.getChildFile ("part" + juce::String (i) + ".wav"), song });
    const auto run = runOnWorker (targets, o, true);
    EXPECT_EQ (run.written, 2);
    EXPECT_FALSE (run.failed) << "a stop is no failure";
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (StemExport, PlaylistTracksGetFilesNamedAfterTheProjectAndTheTrack)
{
    TempFolder temp;
    auto song = threeVoiceSong();
    song.mode = 1;
    song.playlistTracks.resize (4);
    song.playlistTracks[0].name = "Drums";
    song.playlistTracks[1].name = "Drums";
    song.playlistTracks[2].name = "Lead/Solo: 1";
    for (int track : { 0, 1, 2 })
    {
        Clip clip;
        clip.track = track;
        clip.start = track * 960;
        clip.length = song.barTicks();
        song.playlist.push_back (clip);
    }
    song.playlist[2].muted = true; // the third track has nothing to render

    int skipped = 0;
    auto targets = playlistTrackTargets (song, temp.dir, "Demo", 0, false, skipped);
    ASSERT_EQ (targets.size(), 2u);
    EXPECT_EQ (skipped, 1);
    EXPECT_EQ (targets[0].file.getFileName(), "Demo - Drums.wav");
    EXPECT_EQ (targets[1].file.getFileName(), "Demo - Drums (2).wav");
    EXPECT_EQ (trackExportFileName (song, "Demo", 2), "Demo - Lead_Solo_ 1");
    EXPECT_EQ (trackExportFileName (song, "Tavlen", 3), "Tavlen - Track 4");
    EXPECT_EQ (playlistTracksToExport (song, false), (std::vector<int> { 0, 1, 2 }));

    // From the track start the second file begins with its own clip; from the song start at tick 0.
    exportopts::Options o;
    o.range = 2;
    o.tail = 0;
    EXPECT_NEAR (exportopts::renderSeconds (targets[1].song, o), song.secondsAt (song.barTicks() + 960), 1e-9);
    targets = playlistTrackTargets (song, temp.dir, "Demo", 1, false, skipped);
    EXPECT_NEAR (exportopts::renderSeconds (targets[1].song, o), song.secondsAt (song.barTicks()), 1e-9);
}
