#include "io/export/AutoSamplerRun.h"
#include "io/export/ExportJob.h"
#include "engine/samples/AudioFormats.h"
#include "model/Song.h"
#include "tests/support/ZeroCrossings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include "tests/support/SoundingSong.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

namespace
{
/** A song at 120 BPM whose channel 1 is a plain sine synth; channel 0 is a second, louder voice
    that must not be heard in the recording. */
Song sineSourceSong()
{
    Song s;
    s.bpm = 120.0;
    s.mixer = makeMixerInserts (4);
    for (auto& insert : s.mixer)
        insert.effects.clear();
    for (int i = 0; i < 2; ++i)
    {
        ChannelDef c;
        c.name = i == 0 ? "Other" : "Sine";
        c.synthSettings.osc[0].wave = 0;
        c.synthSettings.osc[0].level = 1.0f;
        c.synthSettings.release = 0.01f;
        c.mixer = 1;
        s.channels.push_back (c);
    }
    Pattern p;
    Note n;
    n.channel = 0;
    n.key = 40;
    n.length = 960 * 16;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    return s;
}

std::vector<std::vector<float>> readWav (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    registerDecodingFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    std::vector<std::vector<float>> out;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        out.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return out;
}

size_t firstAbove (const std::vector<float>& x, float level)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > level)
            return i;
    return x.size();
}

double keyHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

} // namespace

TEST (AutoSamplerRun, SamplesStartAtTheOnsetsAndTheNewChannelPlaysTheSourcePitch)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        test::TempFolder temp { "autosampler" };
        const auto song = sineSourceSong();
        AutoSamplerSettings settings;
        settings.lowNote = 57;
        settings.highNote = 68;
        settings.keysPerZone = 6;
        settings.releaseSeconds = 0.3;
        settings.maxSecondsAfterRelease = 0.3;
        const auto plan = planSamples (settings, song.bpm);
        ASSERT_EQ (plan.entries.size(), 2u);

        const auto folder = makeSampleFolder (temp.folder, "Sine");
        ASSERT_TRUE (folder.isDirectory());
        EXPECT_EQ (folder.getFileName(), "Sine (sampled)");
        EXPECT_EQ (makeSampleFolder (temp.folder, "Sine").getFileName(), "Sine (sampled)(2)");

        const auto render = folder.getChildFile ("render.tmp.wav");
        ExportJob job (makeSamplingSong (song, 1, plan, settings), autoSamplerExportOptions (settings, rate), render);
        juce::String error;
        ASSERT_TRUE (job.run ({}, error)) << error;

        double renderRate = 0.0;
        const auto recording = readWav (render, renderRate);
        ASSERT_EQ (renderRate, rate);
        ASSERT_EQ (recording.size(), 2u);
        // The pattern is two slots long and cut at its end.
        const auto slotFrames = (size_t) std::llround ((double) plan.slotTicks / 960.0 * 60.0 / plan.bpm * rate);
        EXPECT_EQ ((std::int64_t) recording[0].size(), std::llround (2.0 * (double) plan.slotTicks / 960.0 * 60.0 / plan.bpm * rate));
        // Only the source sounds: its first note's onset is at frame 0 and nothing plays before the second.
        EXPECT_LT (firstAbove (recording[0], 1e-3f), (size_t) (0.002 * rate));
        for (size_t i = slotFrames - 200; i < slotFrames; ++i)
            ASSERT_LT (std::abs (recording[0][i]), 3.1623e-5f) << i;

        std::vector<std::string> written;
        std::vector<double> fractions;
        ASSERT_TRUE (writeSampleFiles (render, folder, "Sine", plan, settings, [&] (double f) { fractions.push_back (f); return true; },
                                       written, error))
            << error;
        ASSERT_EQ (written.size(), 2u);
        EXPECT_EQ (juce::File (written[0]).getFileName(), "Sine B4 v127.wav");
        EXPECT_EQ (juce::File (written[1]).getFileName(), "Sine F5 v127.wav");
        EXPECT_EQ (fractions.back(), 1.0);

        for (size_t k = 0; k < 2; ++k)
        {
            double sampleRate = 0.0;
            const auto sample = readWav (juce::File (written[k]), sampleRate);
            ASSERT_EQ (sample.size(), 2u);
            EXPECT_EQ (sampleRate, rate);
            // The slice begins at its note's onset: the first frames are the recording's frames there.
            const auto start = k * slotFrames;
            for (size_t j = 0; j < 64; ++j)
                ASSERT_NEAR (sample[0][j], recording[0][start + j], 1.0 / 32768.0) << j;
            EXPECT_LT (firstAbove (sample[0], 1e-3f), (size_t) (0.002 * rate));
            // It ends on silence: the held 0.3 s, the short release and the 50 ms pad.
            EXPECT_NEAR ((double) sample[0].size() / rate, 0.3 + 0.05, 0.03);
            EXPECT_NEAR (test::zeroCrossingHz (sample[0], rate, (size_t) (0.05 * rate), (size_t) (0.25 * rate)), keyHz (plan.entries[k].rootKey),
                         0.002 * keyHz (plan.entries[k].rootKey));
        }

        // The new Sampler channel plays the source's pitch at the sampled keys and between them.
        auto played = song;
        played.insertChannel (2, makeSampledChannel (song.channels[1], zonesFromSamples (plan, written), settings));
        played.patterns[0].notes.clear();
        const int keys[] = { 59, 62, 65, 68 };
        for (int i = 0; i < 4; ++i)
        {
            Note n;
            n.channel = 2;
            n.key = keys[i];
            n.velocity = 1.0f;
            n.position = i * 960;
            n.length = 480;
            played.patterns[0].notes.push_back (n);
        }
        played.patterns[0].length = 4 * 960;
        auto options = autoSamplerExportOptions (settings, rate);
        const auto check = temp.folder.getChildFile ("check.wav");
        ExportJob playback (played, options, check);
        ASSERT_TRUE (playback.run ({}, error)) << error;
        double checkRate = 0.0;
        const auto out = readWav (check, checkRate);
        ASSERT_EQ (out.size(), 2u);
        for (int i = 0; i < 4; ++i)
        {
            const auto from = (size_t) ((i * 0.5 + 0.05) * rate), to = (size_t) ((i * 0.5 + 0.2) * rate);
            EXPECT_NEAR (test::zeroCrossingHz (out[0], rate, from, to), keyHz (keys[i]), 0.003 * keyHz (keys[i])) << keys[i];
        }
    }
}

TEST (AutoSamplerRun, UnreadableRenderAndUnwritableFolderFail)
{
    test::TempFolder temp { "autosampler" };
    const auto plan = planSamples ({}, 120.0);
    std::vector<std::string> written;
    juce::String error;
    const auto missing = temp.folder.getChildFile ("render.tmp.wav");
    EXPECT_FALSE (writeSampleFiles (missing, temp.folder, "X", plan, {}, {}, written, error));
    EXPECT_TRUE (error.startsWith ("could not read ")) << error;

    // Random bytes are no recording either.
    juce::Random random (7);
    juce::MemoryBlock bytes (4096);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        static_cast<char*> (bytes.getData())[i] = (char) random.nextInt (256);
    missing.replaceWithData (bytes.getData(), bytes.getSize());
    EXPECT_FALSE (writeSampleFiles (missing, temp.folder, "X", plan, {}, {}, written, error));

    // A real recording, but a sample folder that does not exist.
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (missing), 44100.0, 1, 16, {}, 0));
        missing.deleteFile();
        writer.reset (wav.createWriterFor (new juce::FileOutputStream (missing), 44100.0, 1, 16, {}, 0));
        std::vector<float> x (44100, 0.25f);
        const float* data[] = { x.data() };
        writer->writeFromFloatArrays (data, 1, (int) x.size());
    }
    error.clear();
    EXPECT_FALSE (writeSampleFiles (missing, temp.folder.getChildFile ("gone"), "X", plan, {}, {}, written, error));
    EXPECT_TRUE (error.startsWith ("could not write ")) << error;
    EXPECT_TRUE (written.empty());

    // Stopping through the progress callback writes nothing more.
    EXPECT_FALSE (writeSampleFiles (missing, temp.folder, "X", plan, {}, [] (double) { return false; }, written, error));
    EXPECT_TRUE (written.empty());

    // Truncated recordings read as far as they go, or not at all, and never past their end.
    juce::MemoryBlock whole;
    ASSERT_TRUE (missing.loadFileAsData (whole));
    const auto cut = temp.folder.getChildFile ("cut.wav");
    const auto cutSamples = temp.folder.getChildFile ("cut");
    for (const size_t length : { (size_t) 0, (size_t) 11, (size_t) 44, (size_t) 45, whole.getSize() / 3 })
    {
        cut.replaceWithData (whole.getData(), length);
        cutSamples.deleteRecursively();
        cutSamples.createDirectory();
        std::vector<std::string> files;
        writeSampleFiles (cut, cutSamples, "X", plan, {}, {}, files, error);
    }

    // Two layers at the same velocity get distinct files.
    AutoSamplerSettings same;
    same.lowNote = same.highNote = 60;
    same.velocityLayers = 3;
    same.maxVelocity = 1;
    EXPECT_TRUE (writeSampleFiles (missing, temp.folder, "X", planSamples (same, 120.0), same, {}, written, error));
    ASSERT_EQ (written.size(), 3u);
    EXPECT_EQ (juce::File (written[1]).getFileName(), "X C5 v1(2).wav");
}
