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

/** Eight synth channels on inserts with an equaliser and a compressor: each plays a rising
    arpeggio of sixteenths over a four-bar pattern that repeats for five minutes at 120 BPM. */
Song denseFiveMinuteSong()
{
    Song s;
    s.bpm = 120.0;
    constexpr int voices = 8;
    s.mixer = makeMixerInserts (voices);
    s.patterns.emplace_back();
    auto& notes = s.patterns[0].notes;
    for (int v = 0; v < voices; ++v)
    {
        s.channels.emplace_back();
        s.channels.back().mixer = v + 1;
        s.channels.back().volume = 0.25f;
        s.mixer[(size_t) v + 1].effects = { initEffectSlot (EffectKind::eq), initEffectSlot (EffectKind::compressor) };
        for (int step = 0; step < 64; ++step)
        {
            Note n;
            n.channel = v;
            n.position = step * Song::ticksPerStep;
            n.length = 2 * Song::ticksPerStep;
            n.key = 36 + v * 5 + (step * 7) % 19;
            notes.push_back (n);
        }
    }
    const auto patternTicks = 4 * s.barTicks();
    for (std::int64_t start = 0; s.secondsAt (start) < songSeconds; start += patternTicks)
    {
        Clip clip;
        clip.start = start;
        clip.length = patternTicks;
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
