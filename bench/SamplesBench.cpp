// Sample loading, time-stretch and waveform benchmarks. Rates are reported as multiples of
// real time ("xRealTime") where that is the natural measure.
#include "engine/samples/AudioFormats.h"
#include "engine/samples/SampleData.h"
#include "engine/samples/SampleStretch.h"
#include "engine/samples/StretchEngine.h"
#include "engine/samples/WaveSummary.h"

#include <benchmark/benchmark.h>
#include <wavpack/wavpack.h>

#include <cmath>

namespace
{
constexpr double benchRate = 44100.0;

std::vector<float> tone (double freq, int frames)
{
    std::vector<float> v ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * freq * i / benchRate) + 0.1f * (float) std::sin (i * 0.37);
    return v;
}

juce::File benchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelv-samples-bench");
    folder.createDirectory();
    return folder;
}

int collect (void* id, void* data, int32_t count)
{
    auto* out = static_cast<juce::MemoryBlock*> (id);
    out->append (data, (size_t) count);
    return 1;
}

/** Ten seconds of stereo audio in the given format (MP3 from the committed test file). */
juce::File makeFile (const juce::String& kind)
{
    const int frames = (int) benchRate * 10;
    const auto left = tone (440.0, frames), right = tone (660.0, frames);
    const auto file = benchFolder().getChildFile ("bench." + kind);
    if (kind == "mp3")
        return juce::File (__FILE__).getParentDirectory().getSiblingFile ("tests/engine/samples/data/tone-2s-stereo.mp3");
    if (file.existsAsFile())
        return file;
    if (kind == "wv")
    {
        juce::MemoryBlock bytes;
        WavpackContext* wpc = WavpackOpenFileOutput (collect, &bytes, nullptr);
        WavpackConfig config {};
        config.bytes_per_sample = 2;
        config.bits_per_sample = 16;
        config.num_channels = 2;
        config.channel_mask = 3;
        config.sample_rate = (int) benchRate;
        WavpackSetConfiguration (wpc, &config, (uint32_t) frames);
        WavpackPackInit (wpc);
        std::vector<int32_t> interleaved ((size_t) frames * 2);
        for (int i = 0; i < frames; ++i)
        {
            interleaved[(size_t) i * 2] = (int32_t) (left[(size_t) i] * 32767.0f);
            interleaved[(size_t) i * 2 + 1] = (int32_t) (right[(size_t) i] * 32767.0f);
        }
        WavpackPackSamples (wpc, interleaved.data(), (uint32_t) frames);
        WavpackFlushSamples (wpc);
        WavpackCloseFile (wpc);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
    std::unique_ptr<juce::AudioFormat> format;
    if (kind == "wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (kind == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (kind == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.release(), benchRate, 2, 16, {}, kind == "ogg" ? 5 : 0));
    const float* ptrs[] = { left.data(), right.data() };
    writer->writeFromFloatArrays (ptrs, 2, frames);
    return file;
}

void decodeFormat (benchmark::State& state, const char* kind)
{
    juce::AudioFormatManager formats;
    kelv::registerAudioFormats (formats);
    const auto file = makeFile (kind);
    double seconds = 0.0;
    for (auto _ : state)
    {
        auto sample = kelv::decodeSampleFile (formats, file.getFullPathName());
        seconds += (double) sample->frames() / sample->sampleRate;
        benchmark::DoNotOptimize (sample);
    }
    state.counters["xRealTime"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
}
} // namespace

static void samplesDecodeWav (benchmark::State& s) { decodeFormat (s, "wav"); }
static void samplesDecodeAiff (benchmark::State& s) { decodeFormat (s, "aiff"); }
static void samplesDecodeFlac (benchmark::State& s) { decodeFormat (s, "flac"); }
static void samplesDecodeOgg (benchmark::State& s) { decodeFormat (s, "ogg"); }
static void samplesDecodeMp3 (benchmark::State& s) { decodeFormat (s, "mp3"); }
static void samplesDecodeWavPack (benchmark::State& s) { decodeFormat (s, "wv"); }
BENCHMARK (samplesDecodeWav)->Unit (benchmark::kMillisecond);
BENCHMARK (samplesDecodeAiff)->Unit (benchmark::kMillisecond);
BENCHMARK (samplesDecodeFlac)->Unit (benchmark::kMillisecond);
BENCHMARK (samplesDecodeOgg)->Unit (benchmark::kMillisecond);
BENCHMARK (samplesDecodeMp3)->Unit (benchmark::kMillisecond);
BENCHMARK (samplesDecodeWavPack)->Unit (benchmark::kMillisecond);

static void samplesCacheHit (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    kelv::registerAudioFormats (formats);
    const auto path = makeFile ("wav").getFullPathName();
    auto held = kelv::loadSample (formats, path);
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::loadSample (formats, path));
}
BENCHMARK (samplesCacheHit);

static void samplesStretchWhole (benchmark::State& state)
{
    kelv::SampleData source;
    source.sampleRate = benchRate;
    source.left = tone (440.0, (int) benchRate * 5);
    source.right = tone (660.0, (int) benchRate * 5);
    const double ratio = (double) state.range (0) / 100.0;
    const auto method = (int) state.range (1);
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::stretchSample (source, ratio, method));
    // Seconds of source audio stretched per second.
    state.counters["xRealTime"] = benchmark::Counter (5.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (samplesStretchWhole)->Args ({ 150, 0 })->Args ({ 150, 1 })->Args ({ 70, 2 })->Unit (benchmark::kMillisecond);

static void samplesStretchRealtime (benchmark::State& state)
{
    kelv::StretchHolder holder;
    kelv::makeRealtimeStretcher (holder, 48000.0, 0);
    const auto input = tone (440.0, 48000 * 4);
    std::vector<float> outL (128), outR (128);
    int pos = 0;
    kelv::realtimeAlign (holder, input.data(), input.data(), kelv::realtimeAlignLength (holder, 1.25));
    for (auto _ : state)
    {
        if (pos + 200 > (int) input.size())
            pos = 0;
        kelv::realtimeProcess (holder, input.data() + pos, input.data() + pos, 102, outL.data(), outR.data(), 128);
        pos += 102;
    }
    // Output seconds (stereo) per second of processing.
    state.counters["xRealTime"] = benchmark::Counter (128.0 / 48000.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (samplesStretchRealtime);

static void samplesWaveSummary (benchmark::State& state)
{
    const auto left = tone (440.0, (int) benchRate * 60), right = tone (660.0, (int) benchRate * 60);
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::wave::summarise (left.data(), right.data(), left.size(), benchRate, nullptr));
    state.counters["xRealTime"] = benchmark::Counter (60.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (samplesWaveSummary)->Unit (benchmark::kMillisecond);
