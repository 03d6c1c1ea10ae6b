#include "io/export/ExportJob.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/OutputCapture.h"
#include "fx/mastering/LoudnessMastering.h"
#include "io/export/ExportSong.h"
#include "io/export/Mp3Encoder.h"
#include "io/export/RenderPostProcessing.h"

#include <cmath>

namespace kelv
{
namespace
{
    juce::String inUseMessage (const juce::File& file)
    {
        return trArgs ("\"{0}\" is in use by another program (a media player, or a preview). Close it, or export with another name.",
                       { file.getFileName() });
    }

    /** Whether a file can be opened for writing; a file that the check itself created is removed
        again, so that a failed export leaves nothing under the target's name. */
    bool canOpenForWriting (const juce::File& file)
    {
        const bool existed = file.exists();
        bool ok = false;
        {
            juce::FileOutputStream stream (file, 16384);
            ok = stream.openedOk();
        }
        if (! existed && file.existsAsFile())
            file.deleteFile();
        return ok;
    }

    /** What every offline export asks of the engine's render; the caller adds where the audio goes. */
    AudioEngine::RenderOptions offlineRenderOptions (const exportopts::Options& options, double seconds, double tailSeconds,
                                                     const std::function<bool (double)>& progress)
    {
        AudioEngine::RenderOptions render;
        render.seconds = seconds;
        render.sampleRate = options.sampleRate;
        render.progress = progress;
        render.tailSeconds = tailSeconds;
        render.trimPdc = options.trimPdc;
        render.highQuality = options.hqAllPlugins;
        render.warmUp = options.pluginWarmUp;
        return render;
    }

    juce::File fileForFormat (const juce::File& target, int format, bool main)
    {
        return main ? target : target.withFileExtension (exportopts::extension (format));
    }
} // namespace

std::unique_ptr<juce::AudioFormat> exportFormatFor (const exportopts::Options& options, int& qualityIndex)
{
    qualityIndex = 0;
    if (options.format == exportopts::flac)
    {
        qualityIndex = options.flacLevel;
        return std::make_unique<juce::FlacAudioFormat>();
    }
    if (options.format == exportopts::ogg)
    {
        auto format = std::make_unique<juce::OggVorbisAudioFormat>();
        qualityIndex = exportopts::qualityIndexFor (*format, options.oggKbps);
        return format;
    }
    return std::make_unique<juce::WavAudioFormat>();
}

bool replaceTarget (juce::TemporaryFile& temporary, const juce::File& target, juce::String& error)
{
    if (temporary.overwriteTargetFileWithTemporary())
        return true;
    if (target.isDirectory() || (target.exists() && ! canOpenForWriting (target)))
        error = inUseMessage (target);
    else
        error = trArgs ("could not replace {0}", { target.getFullPathName() });
    return false;
}

ExportJob::ExportJob (const Song& song, const ExportSettings& settings, const juce::File& targetFile)
    : ExportJob (song, exportopts::fromExportSettings (settings), targetFile)
{
}

ExportJob::ExportJob (const Song& song, const exportopts::Options& requested, const juce::File& targetFile)
    : engine (std::make_unique<AudioEngine> (false)),
      options (exportopts::sanitize (requested)),
      target (targetFile),
      title (song.info.title),
      author (song.info.author)
{
    std::int64_t rangeEnd = 0, pass = 0;
    prepareExportSong (song, options, 0, rangeEnd, pass);
    const auto tailTicks = (std::int64_t) (tailSeconds() * song.tempoAt ((double) rangeEnd) * Song::ticksPerBeat / 60.0);
    auto prepared = prepareExportSong (song, options, tailTicks, rangeEnd, pass);
    seconds = prepared.secondsAt (rangeEnd);
    passSeconds = prepared.secondsAt (pass);
    chunkInfo = buildWavChunkInfo (song, options, options.sampleRate);
    engine->getTransport().sampleRate.store (options.sampleRate);
    engine->setSong (std::move (prepared));
}

ExportJob::ExportJob (AudioEngine& live, const exportopts::Options& requested, const juce::File& targetFile)
    : liveEngine (&live),
      options (exportopts::sanitize (exportopts::forRealtime (requested, live.getTransport().sampleRate.load()))),
      target (targetFile),
      title (live.getSong().info.title),
      author (live.getSong().info.author)
{
    const auto& song = live.getSong();
    std::int64_t rangeEnd = 0, pass = 0;
    const auto prepared = prepareExportSong (song, options, 0, rangeEnd, pass);
    seconds = prepared.secondsAt (rangeEnd);
    passSeconds = prepared.secondsAt (pass);
    chunkInfo = buildWavChunkInfo (song, options, options.sampleRate);
    startTick = options.range == 2 && song.hasLoopRegion() ? (double) song.loopStart : 0.0;
}

ExportJob::~ExportJob()
{
    // The engine goes last: the texts and the song copy above it are released first.
    warning = {};
    report = {};
    engine.reset();
}

std::vector<juce::File> ExportJob::outputFiles() const
{
    std::vector<juce::File> files;
    for (const int format : exportopts::outputFormats (options))
        files.push_back (fileForFormat (target, format, files.empty()));
    return files;
}

bool ExportJob::checkOutputsWritable (juce::String& error) const
{
    for (const auto& file : outputFiles())
        if (file.isDirectory() || ! canOpenForWriting (file))
        {
            error = inUseMessage (file);
            return false;
        }
    return true;
}

bool ExportJob::run (const std::function<bool (double)>& progress, juce::String& error)
{
    if (liveEngine != nullptr)
        return runRealtime (progress, error);

    if (! checkOutputsWritable (error))
        return false;

    const bool streams = options.format != exportopts::mp3 && options.channels == 0 && ! options.normalize
                         && ! options.master && options.tail == 1 && exportopts::outputFormats (options).size() == 1;
    if (streams)
        return runStreaming (progress, error);

    std::vector<float> left, right;
    const auto expected = (size_t) std::max (0.0, (seconds + tailSeconds()) * options.sampleRate) + 4096;
    left.reserve (expected);
    right.reserve (expected);

    auto render = offlineRenderOptions (options, seconds, tailSeconds(), progress);
    render.unclipped = true;
    render.onBlock = [&left, &right] (const float* l, const float* r, int n)
    {
        left.insert (left.end(), l, l + n);
        right.insert (right.end(), r, r + n);
    };
    const float rendered = engine->renderOffline (render);
    if (rendered < 0.0f)
    {
        error = "cancelled";
        return false;
    }
    peak = rendered;
    return finish (left, right, error);
}

namespace
{
    /** Runs a call on the message thread and waits for it; directly when already there or when
        there is no message thread. */
    void onMessageThread (const std::function<void()>& call)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || mm->isThisTheMessageThread())
        {
            call();
            return;
        }
        juce::WaitableEvent done;
        juce::MessageManager::callAsync ([&call, &done]
                                         {
                                             call();
                                             done.signal();
                                         });
        done.wait();
    }
} // namespace

bool ExportJob::runRealtime (const std::function<bool (double)>& progress, juce::String& error)
{
    if (! checkOutputsWritable (error))
        return false;

    juce::String refusal;
    int latency = 0;
    onMessageThread ([this, &refusal, &latency]
                     {
                         refusal = liveEngine->startRealtimeBounce (startTick);
                         latency = liveEngine->getBouncePdc();
                     });
    if (refusal.isNotEmpty())
    {
        error = refusal;
        return false;
    }

    const auto rate = options.sampleRate;
    const auto main = (std::int64_t) latency + std::llround (seconds * rate);
    const auto total = main + (options.tail != 0 ? (std::int64_t) (options.maxTail * rate) : 0);
    std::vector<float> left, right;
    left.reserve ((size_t) total + 65536);
    right.reserve ((size_t) total + 65536);
    std::vector<float> blockL (OutputCapture::frames), blockR (OutputCapture::frames);

    enum class End { finished, cancelled, interrupted } end = End::finished;
    std::int64_t silentRun = 0;
    for (;;)
    {
        juce::Thread::sleep (40);
        auto& capture = liveEngine->bounceCapture();
        for (int got; (got = capture.drain (blockL.data(), blockR.data(), (int) blockL.size())) > 0;)
            for (int i = 0; i < got; ++i)
            {
                if ((std::int64_t) left.size() >= main)
                    silentRun = std::abs (blockL[(size_t) i]) < 3e-5f && std::abs (blockR[(size_t) i]) < 3e-5f ? silentRun + 1 : 0;
                left.push_back (blockL[(size_t) i]);
                right.push_back (blockR[(size_t) i]);
            }
        const auto captured = (std::int64_t) left.size();
        if (captured >= main && (options.tail == 0 || captured >= total || silentRun > (std::int64_t) (rate * 0.5)))
            break;
        if (progress && ! progress (std::clamp ((double) captured / (double) std::max<std::int64_t> (total, 1), 0.0, 1.0)))
        {
            end = End::cancelled;
            break;
        }
        if (! liveEngine->isPlaying())
        {
            end = End::interrupted;
            break;
        }
    }

    const int dropouts = liveEngine->realtimeBounceDropouts();
    onMessageThread ([this] { liveEngine->finishRealtimeBounce(); });
    if (end == End::cancelled)
    {
        error = "cancelled";
        return false;
    }
    if (end == End::interrupted)
    {
        error = tr ("Playback was stopped during the real-time export");
        return false;
    }

    const auto keep = (size_t) std::min<std::int64_t> (total, (std::int64_t) left.size());
    left.resize (keep);
    right.resize (keep);
    if (options.trimPdc)
    {
        const auto cut = (std::ptrdiff_t) std::min<size_t> ((size_t) latency, keep);
        left.erase (left.begin(), left.begin() + cut);
        right.erase (right.begin(), right.begin() + cut);
    }
    if (dropouts > 0)
        warning = trArgs ("{0} audio dropout(s) happened during the real-time export: listen to the file (a larger buffer size helps)",
                          { juce::String (dropouts) });
    if (progress)
        progress (1.0);
    return finish (left, right, error);
}

bool ExportJob::runStreaming (const std::function<bool (double)>& progress, juce::String& error)
{
    int quality = 0;
    auto format = exportFormatFor (options, quality);
    juce::TemporaryFile temporary (target);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
    if (! stream->openedOk())
    {
        error = trArgs ("could not create {0}", { target.getFullPathName() });
        return false;
    }
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), options.sampleRate, 2, exportopts::bitsFor (options), {}, quality));
    if (writer == nullptr)
    {
        error = "the format does not accept these settings";
        return false;
    }
    stream.release(); // the writer owns it now

    auto render = offlineRenderOptions (options, seconds, tailSeconds(), progress);
    render.writer = writer.get();
    render.ditherBits = exportopts::needsDither (options) ? exportopts::bitsFor (options) : 0;
    render.noiseShaping = options.dither == 2;
    render.unclipped = options.format == exportopts::wav && options.wavBits == 32;
    const float rendered = engine->renderOffline (render);
    writer.reset();
    if (rendered < 0.0f)
    {
        error = "cancelled";
        return false;
    }
    peak = rendered;

    if (writeWavChunks && options.format == exportopts::wav && ! addWavChunks (temporary.getFile(), chunkInfo, options.sampleRate))
    {
        error = trArgs ("could not write {0}", { target.getFullPathName() });
        return false;
    }
    return replaceTarget (temporary, target, error);
}

bool ExportJob::finish (std::vector<float>& left, std::vector<float>& right, juce::String& error)
{
    applyTail (left, right, options.tail == 1 ? 0 : std::llround (seconds * options.sampleRate), options.tail);
    right.resize (left.size(), 0.0f);
    const auto frames = (std::int64_t) left.size();

    if (options.master)
    {
        const auto result = masterToLoudness (left, right, options.sampleRate, { options.masterLufs, -1.0 });
        report = trArgs ("Mastered: {0} LUFS \xe2\x86\x92 {1} LUFS, true peak {2} dBTP",
                         { juce::String (result.inputLufs, 1), juce::String (result.outputLufs, 1), juce::String (result.truePeakDb, 1) });
    }
    else if (options.normalize)
    {
        const float gain = normalizeGain (peakOf (left, right, frames));
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] *= gain;
            right[i] *= gain;
        }
    }

    applyChannelMode (left, right, frames, options.channels);
    const int channelCount = options.channels == 0 ? 2 : 1;

    peak = 0.0f;
    bool main = true;
    for (const int format : exportopts::outputFormats (options))
    {
        auto outputOptions = options;
        outputOptions.format = format;
        const auto file = fileForFormat (target, format, main);
        main = false;

        bool written = false;
        if (exportopts::needsDither (outputOptions))
        {
            auto ditheredLeft = left;
            std::vector<float> ditheredRight;
            if (channelCount == 2)
                ditheredRight = right;
            ditherForExport (ditheredLeft, channelCount == 2 ? &ditheredRight : nullptr, exportopts::bitsFor (outputOptions),
                             outputOptions.dither == 2);
            peak = std::max (peak, peakOf (ditheredLeft, ditheredRight, frames));
            written = writeOutput (outputOptions, file, ditheredLeft.data(), channelCount == 2 ? ditheredRight.data() : nullptr,
                                   frames, channelCount, error);
        }
        else
        {
            const std::vector<float> none;
            peak = std::max (peak, peakOf (left, channelCount == 2 ? right : none, frames));
            written = writeOutput (outputOptions, file, left.data(), right.data(), frames, channelCount, error);
        }
        if (! written)
            return false;
    }
    return true;
}

bool ExportJob::writeOutput (const exportopts::Options& o, const juce::File& file, const float* left, const float* right,
                             std::int64_t frames, int channels, juce::String& error)
{
    juce::TemporaryFile temporary (file);
    if (o.format == exportopts::mp3)
    {
        Mp3Encoder encoder;
        std::string message;
        if (! encoder.start (o.sampleRate, exportopts::mp3SampleRate (o.sampleRate), channels, o.mp3Kbps, message, title, author))
        {
            error = juce::String (message);
            return false;
        }
        std::vector<std::uint8_t> bytes;
        bytes.reserve ((size_t) (o.mp3Kbps * seconds * 125.0) + 65536);
        for (std::int64_t start = 0; start < frames; start += 8192)
        {
            const int n = (int) std::min<std::int64_t> (8192, frames - start);
            encoder.encode (left + start, channels == 2 ? right + start : left + start, n, bytes);
        }
        encoder.flush (bytes);
        if (! temporary.getFile().replaceWithData (bytes.data(), bytes.size()))
        {
            error = trArgs ("could not create {0}", { file.getFullPathName() });
            return false;
        }
        return replaceTarget (temporary, file, error);
    }

    int quality = 0;
    auto format = exportFormatFor (o, quality);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
    if (! stream->openedOk())
    {
        error = trArgs ("could not create {0}", { file.getFullPathName() });
        return false;
    }
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), o.sampleRate, (unsigned int) channels, exportopts::bitsFor (o), {}, quality));
    if (writer == nullptr)
    {
        error = "the format does not accept these settings";
        return false;
    }
    stream.release();

    const float* pointers[2] { left, right };
    bool ok = true;
    for (std::int64_t start = 0; start < frames && ok; start += 65536)
    {
        const int n = (int) std::min<std::int64_t> (65536, frames - start);
        const float* block[2] { pointers[0] + start, channels == 2 ? pointers[1] + start : nullptr };
        ok = writer->writeFromFloatArrays (block, channels, n);
    }
    writer.reset();
    if (ok && writeWavChunks && o.format == exportopts::wav)
        ok = addWavChunks (temporary.getFile(), chunkInfo, o.sampleRate);
    if (! ok)
    {
        error = trArgs ("could not write {0}", { file.getFullPathName() });
        return false;
    }
    return replaceTarget (temporary, file, error);
}
} // namespace kelv
