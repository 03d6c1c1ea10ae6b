#include "app/RenderMode.h"

#include "engine/AudioEngine.h"
#include "io/ProjectFile.h"
#include "model/Song.h"
#include "services/SampleSafety.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace kelv
{
namespace
{
    double songSeconds (const Song& song)
    {
        // Playback of a performance-mode song begins at its start marker; the launchable clips
        // before it are not part of the render.
        const auto start = song.mode == 1 ? song.startMarkerTick() : 0;
        const auto ticks = std::max<std::int64_t> (song.lengthTicks() - start, song.barTicks());
        return song.secondsAt (start + ticks) - song.secondsAt (start);
    }

    juce::StringArray missingSamples (const Song& song)
    {
        juce::StringArray missing;
        for (const auto& path : safety::referencedSamples (song))
        {
            const auto text = juce::String::fromUTF8 (path.data(), (int) path.size());
            if (! juce::File::isAbsolutePath (text) || ! juce::File (text).existsAsFile())
                missing.add (text);
        }
        return missing;
    }
} // namespace

RenderResult renderToWav (const RenderRequest& request)
{
    RenderResult result;
    if (request.output == juce::File())
    {
        result.message = "no output file given";
        return result;
    }
    if (request.sampleRate < 8000.0 || request.sampleRate > 384000.0)
    {
        result.message = "sample rate out of range: " + juce::String (request.sampleRate);
        return result;
    }

    // Written beside the target and moved over it only when complete, so a failed render
    // never leaves a broken file where a good one was. A render that crashed left its part
    // file behind: every new render of the same target clears it first, whatever becomes of it.
    const auto temp = request.output.getSiblingFile (request.output.getFileName() + ".part");
    if (! temp.isDirectory())
        temp.deleteFile();

    Song song;
    if (request.project != juce::File())
    {
        juce::String error;
        auto loaded = ProjectFile::load (request.project, error);
        if (! loaded)
        {
            result.message = error.isNotEmpty() ? error : "could not open " + request.project.getFullPathName();
            return result;
        }
        song = std::move (*loaded);
        result.missingSamples = missingSamples (song);
    }
    else
    {
        song = makeDefaultSong();
    }

    result.seconds = request.seconds > 0.0 ? request.seconds : songSeconds (song);

    if (! request.output.getParentDirectory().createDirectory())
    {
        result.message = "could not create " + request.output.getParentDirectory().getFullPathName();
        return result;
    }
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp);
        if (! stream->openedOk())
        {
            result.message = "could not write " + request.output.getFullPathName();
            return result;
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), request.sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
        {
            result.message = "could not write " + request.output.getFullPathName();
            temp.deleteFile();
            return result;
        }
        stream.release(); // the writer owns the stream now

        AudioEngine engine (false);
        engine.setSong (std::move (song));
        AudioEngine::RenderOptions options;
        options.seconds = result.seconds;
        options.sampleRate = request.sampleRate;
        options.tailSeconds = 2.0;
        options.writer = writer.get();
        result.peak = engine.renderOffline (options);
        writer.reset();
    }

    if (! temp.moveFileTo (request.output))
    {
        temp.deleteFile();
        result.message = "could not write " + request.output.getFullPathName();
        return result;
    }
    result.ok = true;
    result.message = "rendered " + juce::String (result.seconds, 2) + " s to " + request.output.getFullPathName()
                     + " (peak " + juce::String (juce::Decibels::gainToDecibels (result.peak), 1) + " dB)";
    // A render that lacks samples is still written, but never passes for a complete one.
    if (! result.missingSamples.isEmpty())
        result.message << "; " << result.missingSamples.size() << " missing sample(s) not heard: "
                       << result.missingSamples.joinIntoString (", ");
    return result;
}
} // namespace kelv
