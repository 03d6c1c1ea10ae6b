#include "io/export/ExportJob.h"
#include "io/export/Mp3Encoder.h"
#include "engine/AudioEngine.h"
#include "engine/samples/AudioFormats.h"
#include "fx/mastering/LoudnessMastering.h"
#include "io/codecs/Mp3Decoder.h"
#include "io/codecs/OggVorbisDecoder.h"
#include "model/Song.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::exportopts;

namespace
{
/** One bar at 120 BPM (two seconds) of a held sine at 440 Hz. */
Song sineSong (float pan = 0.0f)
{
    Song s;
    s.bpm = 120.0;
    s.mixer = makeMixerInserts (4);
    ChannelDef c;
    c.name = "Sine";
    c.synthSettings.osc[0].wave = 0;
    c.synthSettings.osc[0].level = 1.0f;
    c.synthSettings.release = 0.01f;
    c.pan = pan;
    s.channels.push_back (c);
    Pattern p;
    Note n;
    n.position = 0;
    n.length = 4 * 960;
    n.key = 69;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    s.mode = 0;
    s.info.title = "Sine Test";
    s.info.author = "Tavlen";
    return s;
}

struct Decoded
{
    double rate = 0.0;
    std::vector<std::vector<float>> channels;
    std::int64_t frames() const { return channels.empty() ? 0 : (std::int64_t) channels[0].size(); }
};

Decoded decode (const juce::File& file)
{
    Decoded d;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return d;
    const auto ext = file.getFileExtension();
    if (ext == ".mp3")
    {
        Mp3Decoded m;
        if (decodeMp3 (bytes.getData(), bytes.getSize(), m, 1))
        {
            d.rate = m.sampleRate;
            d.channels.push_back (m.left);
            if (! m.right.empty())
                d.channels.push_back (m.right);
        }
        return d;
    }
    if (ext == ".ogg")
    {
        OggVorbisDecoded o;
        if (decodeOggVorbis (bytes.getData(), bytes.getSize(), o))
        {
            d.rate = o.sampleRate;
            d.channels = o.data;
        }
        return d;
    }
    juce::AudioFormatManager formats;
    registerDecodingFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return d;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    d.rate = reader->sampleRate;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        d.channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return d;
}

/** Frequency from rising zero crossings over [from, to) seconds. */
double pitchOf (const std::vector<float>& x, double rate, double from = 0.5, double to = 1.5)
{
    const auto a = (size_t) (from * rate), b = std::min (x.size(), (size_t) (to * rate));
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

double rmsOf (const std::vector<float>& x, double rate, double from = 0.5, double to = 1.5)
{
    const auto a = (size_t) (from * rate), b = std::min (x.size(), (size_t) (to * rate));
    double sum = 0.0;
    for (size_t i = a; i < b; ++i)
        sum += (double) x[i] * x[i];
    return b > a ? std::sqrt (sum / (double) (b - a)) : 0.0;
}

float peakOf (const Decoded& d)
{
    float peak = 0.0f;
    for (const auto& c : d.channels)
        for (const float v : c)
            peak = std::max (peak, std::abs (v));
    return peak;
}

struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("export-job", "");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    int fileCount() const { return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
};

bool runJob (ExportJob& job, juce::String& error, std::function<bool (double)> progress = {})
{
    return job.run (progress, error);
}
} // namespace

TEST (ExportJob, EveryFormatDecodesToTheTonePitchLevelAndLength)
{
    TempFolder temp;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Options o;
        o.sampleRate = rate;
        o.tail = 0; // exactly the range
        o.moreFormats = (1u << mp3) | (1u << ogg) | (1u << flac);
        const auto target = temp.dir.getChildFile ("tone.wav");
        ExportJob job (sineSong(), o, target);
        EXPECT_DOUBLE_EQ (job.seconds, 2.0);
        juce::String error;
        ASSERT_TRUE (runJob (job, error)) << error;
        EXPECT_TRUE (error.isEmpty());

        const auto wav = decode (target);
        ASSERT_EQ (wav.channels.size(), 2u);
        EXPECT_EQ (wav.rate, rate);
        EXPECT_EQ (wav.frames(), (std::int64_t) std::llround (2.0 * rate));
        EXPECT_NEAR (pitchOf (wav.channels[0], rate), 440.0, 0.5);
        const double level = rmsOf (wav.channels[0], rate);
        EXPECT_GT (level, 0.01);
        EXPECT_NEAR (job.peak, peakOf (wav), 1e-3);

        const auto flacFile = decode (target.withFileExtension (".flac"));
        EXPECT_EQ (flacFile.frames(), wav.frames());
        EXPECT_NEAR (rmsOf (flacFile.channels[1], rate), level, 1e-4);

        for (const char* lossy : { ".mp3", ".ogg" })
        {
            const auto d = decode (target.withFileExtension (lossy));
            ASSERT_EQ (d.channels.size(), 2u) << lossy;
            const double codedRate = d.rate;
            EXPECT_EQ (codedRate, lossy == std::string (".mp3") ? mp3SampleRate (rate) : rate);
            EXPECT_NEAR ((double) d.frames() / codedRate, 2.0, 0.06) << lossy;
            EXPECT_NEAR (pitchOf (d.channels[0], codedRate), 440.0, 1.0) << lossy;
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (d.channels[0], codedRate) / level), 0.0, 0.5) << lossy;
        }
        EXPECT_EQ (temp.fileCount(), 4) << "no temporary file stays behind";
    }
}

TEST (ExportJob, StreamedAndBufferedRendersAgreeApartFromTheRequestedChange)
{
    TempFolder temp;
    for (const int blockCase : { 0, 1 })
    {
        Options o;
        o.sampleRate = blockCase == 0 ? 44100.0 : 48000.0;
        o.wavBits = 32; // no dither, so the paths compare exactly
        const auto streamed = temp.dir.getChildFile ("streamed.wav");
        ExportJob plain (sineSong(), o, streamed);
        juce::String error;
        ASSERT_TRUE (runJob (plain, error)) << error;

        o.normalize = true;
        const auto normalised = temp.dir.getChildFile ("normalised.wav");
        ExportJob buffered (sineSong(), o, normalised);
        ASSERT_TRUE (runJob (buffered, error)) << error;

        const auto a = decode (streamed), b = decode (normalised);
        ASSERT_EQ (a.frames(), b.frames());
        const float gain = 1.0f / peakOf (a);
        EXPECT_NEAR (peakOf (b), 1.0f, 1e-6);
        for (std::int64_t i = 0; i < a.frames(); i += 97)
            ASSERT_NEAR (a.channels[0][(size_t) i] * gain, b.channels[0][(size_t) i], 1e-5) << i;
    }
}

TEST (ExportJob, MonoModesPickTheChannel)
{
    TempFolder temp;
    for (const auto [mode, heard] : { std::pair { 2, false }, { 3, true }, { 1, true } })
    {
        Options o;
        o.channels = mode;
        o.tail = 0;
        const auto target = temp.dir.getChildFile ("mono.flac");
        o.format = flac;
        ExportJob job (sineSong (1.0f), o, target); // panned hard right
        juce::String error;
        ASSERT_TRUE (runJob (job, error)) << error;
        const auto d = decode (target);
        ASSERT_EQ (d.channels.size(), 1u);
        EXPECT_EQ (rmsOf (d.channels[0], d.rate) > 0.01, heard) << mode;
    }
}

TEST (ExportJob, SixteenBitOutputsAreDitheredEachFromTheSameAudio)
{
    TempFolder temp;
    Options o;
    o.wavBits = 16;
    o.flacBits = 16;
    o.tail = 0;
    o.moreFormats = 1u << flac;
    const auto target = temp.dir.getChildFile ("dither.wav");
    ExportJob job (sineSong(), o, target);
    juce::String error;
    ASSERT_TRUE (runJob (job, error)) << error;
    const auto wav = decode (target), flacFile = decode (target.withFileExtension (".flac"));
    ASSERT_EQ (wav.frames(), flacFile.frames());
    // The same float audio and the same dither start state give the same 16-bit samples.
    EXPECT_EQ (wav.channels[0], flacFile.channels[0]);
    for (std::int64_t i = 0; i < wav.frames(); i += 101)
        EXPECT_FLOAT_EQ (wav.channels[0][(size_t) i] * 32768.0f, std::round (wav.channels[0][(size_t) i] * 32768.0f));
}

TEST (ExportJob, MasteringReportsLoudnessAndWinsOverNormalising)
{
    TempFolder temp;
    Options o;
    o.master = true;
    o.normalize = true;
    o.masterLufs = -14.0;
    o.tail = 0;
    o.wavBits = 32;
    const auto target = temp.dir.getChildFile ("master.wav");
    ExportJob job (sineSong(), o, target);
    juce::String error;
    ASSERT_TRUE (runJob (job, error)) << error;
    EXPECT_TRUE (job.report.startsWith ("Mastered: ")) << job.report;
    EXPECT_TRUE (job.report.contains ("dBTP"));
    const auto d = decode (target);
    EXPECT_NEAR (integratedLoudness (d.channels[0], d.channels[1], d.rate), -14.0, 0.5);
    EXPECT_LT (peakOf (d), 0.98f); // limited below full scale, not normalised to it
}

TEST (ExportJob, CancelAndFailedWritesLeaveTheTargetAlone)
{
    TempFolder temp;
    const auto target = temp.dir.getChildFile ("keep.wav");
    target.replaceWithText ("previous export");
    for (const bool streaming : { true, false })
    {
        Options o;
        o.normalize = ! streaming;
        ExportJob job (sineSong(), o, target);
        juce::String error;
        int calls = 0;
        EXPECT_FALSE (runJob (job, error, [&calls] (double) { return ++calls < 2; }));
        EXPECT_EQ (error, "cancelled");
        EXPECT_EQ (target.loadFileAsString(), "previous export");
        EXPECT_EQ (temp.fileCount(), 1);
    }

    // A folder in the way: nothing is rendered and nothing changes.
    const auto folder = temp.dir.getChildFile ("busy.wav");
    folder.createDirectory();
    {
        ExportJob job (sineSong(), Options {}, folder);
        juce::String error;
        bool progressed = false;
        EXPECT_FALSE (runJob (job, error, [&progressed] (double) { progressed = true; return true; }));
        EXPECT_EQ (error, "\"busy.wav\" is in use by another program (a media player, or a preview). Close it, or export with another name.");
        EXPECT_FALSE (progressed);
        EXPECT_TRUE (folder.isDirectory());
    }

    // A target in a folder that cannot be written: no file appears under its name.
    const auto locked = temp.dir.getChildFile ("locked");
    locked.createDirectory();
    locked.setReadOnly (true);
    const auto inLocked = locked.getChildFile ("song.mp3");
    {
        Options o;
        o.format = mp3;
        ExportJob job (sineSong(), o, inLocked);
        juce::String error;
        if (! locked.hasWriteAccess())
        {
            EXPECT_FALSE (runJob (job, error));
            EXPECT_FALSE (error.isEmpty());
            EXPECT_FALSE (inLocked.exists());
        }
    }
    locked.setReadOnly (false);

    // The second output fails after the first was written: the first stays, the error names the second.
    const auto main = temp.dir.getChildFile ("pair.wav");
    temp.dir.getChildFile ("pair.flac").createDirectory();
    {
        Options o;
        o.moreFormats = 1u << flac;
        ExportJob job (sineSong(), o, main);
        juce::String error;
        EXPECT_FALSE (runJob (job, error));
        EXPECT_TRUE (error.contains ("pair.flac")) << error;
    }
}

TEST (ExportJob, WavChunksAreAddedWhenAsked)
{
    TempFolder temp;
    for (const bool streaming : { true, false })
    {
        Options o;
        o.saveTempo = true;
        o.tail = streaming ? 1 : 0;
        const auto target = temp.dir.getChildFile ("chunks.wav");
        ExportJob job (sineSong(), o, target);
        job.writeWavChunks = true;
        juce::String error;
        ASSERT_TRUE (runJob (job, error)) << error;
        juce::MemoryBlock bytes;
        target.loadFileAsData (bytes);
        const std::string raw ((const char*) bytes.getData(), bytes.getSize());
        EXPECT_NE (raw.find ("smpl"), std::string::npos);
        EXPECT_NE (raw.find ("acid"), std::string::npos);
        EXPECT_GT (decode (target).frames(), 0);
    }
}

TEST (ExportJob, Mp3TagsOnlyPlainText)
{
    std::string error;
    std::vector<std::uint8_t> bytes;
    Mp3Encoder tagged;
    ASSERT_TRUE (tagged.start (44100.0, 44100.0, 2, 128, error, "Caf\xc3\xa9", "Plain Author"));
    std::vector<float> silence (4096, 0.0f);
    tagged.encode (silence.data(), silence.data(), 4096, bytes);
    tagged.flush (bytes);
    const std::string text (bytes.begin(), bytes.end());
    EXPECT_EQ (text.rfind ("ID3", 0), 0u);
    EXPECT_NE (text.find ("Plain Author"), std::string::npos);
    EXPECT_EQ (text.find ("Caf"), std::string::npos);

    bytes.clear();
    Mp3Encoder untagged;
    ASSERT_TRUE (untagged.start (44100.0, 44100.0, 1, 128, error, "", ""));
    untagged.encode (silence.data(), nullptr, 4096, bytes);
    untagged.flush (bytes);
    ASSERT_GT (bytes.size(), 4u);
    EXPECT_NE (std::string (bytes.begin(), bytes.begin() + 3), "ID3");

    Mp3Encoder idle;
    EXPECT_FALSE (idle.encode (silence.data(), silence.data(), 10, bytes));
    juce::OggVorbisAudioFormat ogg;
    EXPECT_EQ (ogg.getQualityOptions()[qualityIndexFor (ogg, 256)], "256 kbps");
    EXPECT_EQ (qualityIndexFor (ogg, 999), ogg.getQualityOptions().size() - 3);
}

TEST (ExportJob, RealTimeExportRecordsTheDevicePlayingTheSong)
{
    TempFolder temp;
    AudioEngine engine (true);
    if (engine.getDeviceManager().getCurrentAudioDevice() == nullptr)
        GTEST_SKIP() << "no audio device";
    auto song = sineSong();
    Clip clip;
    clip.length = song.barTicks();
    song.playlist.push_back (clip); // the device plays the song in song mode
    engine.setSong (std::move (song));
    const double rate = engine.getTransport().sampleRate.load();

    Options o;
    o.range = 1;  // a real-time export plays the whole song
    o.loops = 3;  // and only once
    o.tail = 1;
    o.maxTail = 2.0;
    o.wavBits = 32;
    const auto target = temp.dir.getChildFile ("live.wav");
    ExportJob job (engine, o, target);
    EXPECT_EQ (job.getOptions().loops, 1);
    EXPECT_EQ (job.getOptions().range, 0);
    EXPECT_EQ (job.getOptions().sampleRate, rate);
    juce::String error;
    double lastProgress = 0.0;
    ASSERT_TRUE (job.run ([&lastProgress] (double p) { lastProgress = p; return true; }, error)) << error;
    EXPECT_EQ (lastProgress, 1.0);
    EXPECT_FALSE (engine.isPlaying());

    const auto d = decode (target);
    ASSERT_EQ (d.channels.size(), 2u);
    EXPECT_GE (d.frames(), (std::int64_t) (2.0 * rate));
    EXPECT_LE (d.frames(), (std::int64_t) (4.0 * rate) + 1); // the range plus at most the longest tail
    EXPECT_NEAR (pitchOf (d.channels[0], rate), 440.0, 1.0);

    // Stopping playback during the export fails it and leaves the target as it was.
    const auto before = target.getLastModificationTime();
    ExportJob stopped (engine, o, target);
    EXPECT_FALSE (stopped.run ([&engine] (double) { engine.stop(); return true; }, error));
    EXPECT_EQ (error, "Playback was stopped during the real-time export");
    EXPECT_EQ (target.getLastModificationTime(), before);
    EXPECT_EQ (temp.fileCount(), 1);
}
