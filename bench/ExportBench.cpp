// Audio export: a five-minute dense song exported to each format (render, post-processing and
// encoding), and the encoders alone on five minutes of the same audio, for the encoder's share.
// KELV_BENCH_WAV names a WAV file to encode instead (bench/compare-encoders.sh passes the file
// it also hands to the command-line encoders).
#include "engine/AudioEngine.h"
#include "fx/EffectFactory.h"
#include "io/export/ExportJob.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace kelv;

namespace
{
constexpr double songSeconds = 300.0;

/** Eight synth channels, each on an insert with an equaliser and a compressor, playing
    four-note chords on every beat; the pattern repeats for five minutes at 120 BPM. */
Song denseFiveMinuteSong()
{
    Song s;
    s.bpm = 120.0;
    constexpr int channels = 8;
    s.mixer = makeMixerInserts (channels);
    Pattern pat;
    for (int c = 0; c < channels; ++c)
    {
        ChannelDef ch;
        ch.name = "Chords " + std::to_string (c);
        ch.mixer = 1 + c;
        ch.volume = 0.25f;
        s.channels.push_back (ch);
        for (auto kind : { EffectKind::eq, EffectKind::compressor })
            s.mixer[(size_t) ch.mixer].effects.push_back (initEffectSlot (kind));
        for (int beat = 0; beat < 16; ++beat)
            for (int k = 0; k < 4; ++k)
            {
                Note n;
                n.channel = c;
                n.position = beat * 960;
                n.length = 840;
                n.key = 40 + (c * 5 + beat * 2) % 24 + k * 4;
                n.velocity = 0.6f;
                pat.notes.push_back (n);
            }
    }
    s.patterns.push_back (pat);
    const auto bars = (int) (songSeconds / 2.0 / 4.0); // four-bar pattern, two seconds a bar
    for (int i = 0; i < bars; ++i)
    {
        Clip clip;
        clip.start = (std::int64_t) i * 4 * s.barTicks();
        clip.length = 4 * s.barTicks();
        s.playlist.push_back (clip);
    }
    s.mode = 1;
    return s;
}

juce::File benchFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelv-export-bench");
    dir.createDirectory();
    return dir;
}

exportopts::Options optionsFor (int format)
{
    exportopts::Options o;
    o.format = format;
    o.sampleRate = 44100.0;
    o.pluginWarmUp = false;
    o.tail = 0;
    return o;
}

/** Five minutes of stereo audio: the WAV of KELV_BENCH_WAV, else the dense song rendered. */
const std::pair<std::vector<float>, std::vector<float>>& benchAudio()
{
    static const auto audio = []
    {
        std::pair<std::vector<float>, std::vector<float>> lr;
        if (const char* path = std::getenv ("KELV_BENCH_WAV"))
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
            if (reader != nullptr)
            {
                juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
                reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
                lr.first.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
                lr.second.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + buffer.getNumSamples());
                return lr;
            }
        }
        AudioEngine engine (false);
        engine.setSong (denseFiveMinuteSong());
        AudioEngine::RenderOptions o;
        o.seconds = songSeconds;
        o.warmUp = false;
        o.onBlock = [&lr] (const float* l, const float* r, int n)
        {
            lr.first.insert (lr.first.end(), l, l + n);
            lr.second.insert (lr.second.end(), r, r + n);
        };
        engine.renderOffline (o);
        return lr;
    }();
    return audio;
}
} // namespace

/** The whole export: render, post-processing and writing. */
static void ExportFiveMinuteDenseSong (benchmark::State& state)
{
    const auto format = (int) state.range (0);
    const auto song = denseFiveMinuteSong();
    const auto target = benchFolder().getChildFile ("dense" + exportopts::extension (format));
    for (auto _ : state)
    {
        ExportJob job (song, optionsFor (format), target);
        juce::String error;
        if (! job.run ({}, error))
            state.SkipWithError (error.toRawUTF8());
    }
    state.counters["realtime_x"] = benchmark::Counter (songSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    target.deleteFile();
}
BENCHMARK (ExportFiveMinuteDenseSong)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

/** The writer or encoder alone on five minutes of rendered audio. */
static void EncodeFiveMinutes (benchmark::State& state)
{
    const auto format = (int) state.range (0);
    const auto& [left, right] = benchAudio();
    auto o = optionsFor (format);
    o.oggKbps = 192;   // the quality option that matches "-q 6"
    const auto target = benchFolder().getChildFile ("encoded" + exportopts::extension (format));
    ExportJob job (Song {}, o, target);
    job.seconds = (double) left.size() / o.sampleRate;
    for (auto _ : state)
    {
        juce::String error;
        if (! job.writeOutput (o, target, left.data(), right.data(), (std::int64_t) left.size(), 2, error))
            state.SkipWithError (error.toRawUTF8());
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) left.size() / o.sampleRate * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
    target.deleteFile();
}
BENCHMARK (EncodeFiveMinutes)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
