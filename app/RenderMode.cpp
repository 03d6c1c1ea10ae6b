#include "app/RenderMode.h"

#include "engine/AudioEngine.h"
#include "io/MidiFile.h"
#include "io/ProjectFile.h"
#include "model/Song.h"
#include "services/SampleSafety.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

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

    /** Opens what the program opens as a project into the engine: a project file, a DO Rodive
        project, or a MIDI file as a new song. False with a message naming the file otherwise. */
    bool openProject (AudioEngine& engine, const juce::File& file, juce::String& message)
    {
        const auto path = file.getFullPathName();
        if (file.isDirectory())
        {
            message = path + " is a folder, not a project file";
            return false;
        }
        if (! file.existsAsFile())
        {
            message = "could not find " + path;
            return false;
        }

        juce::String error;
        const auto extension = file.getFileExtension().toLowerCase();
        if (extension == ".kelv")
        {
            if (auto song = ProjectFile::load (file, error))
            {
                engine.setSong (std::move (*song));
                return true;
            }
        }
        else if (extension == ".mid" || extension == ".midi")
        {
            if (auto song = importMidiFileAsSong (file, error))
            {
                engine.setSong (std::move (*song));
                return true;
            }
        }
        else if (extension == ".drp")
        {
            if (engine.loadDrpFile (file, error, {}, false))
                return true;
        }
        else
        {
            message = path + " is not a project: Tavlen opens projects (.kelv), DO Rodive projects (.drp) and MIDI files (.mid, .midi)";
            return false;
        }
        message = "could not open " + path + (error.isNotEmpty() ? ": " + error : juce::String());
        return false;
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
    if (! (request.sampleRate >= 8000.0 && request.sampleRate <= 384000.0))
    {
        result.message = "sample rate out of range: " + juce::String (request.sampleRate);
        return result;
    }
    if (std::isnan (request.seconds) || std::isinf (request.seconds))
    {
        result.message = "render length is not a number of seconds: " + juce::String (request.seconds);
        return result;
    }

    if (request.output == request.project)
    {
        result.message = "the WAV file would replace the project " + request.project.getFullPathName();
        return result;
    }

    // Written beside the target and moved over it only when complete, so a failed render
    // never leaves a broken file where a good one was. A render that crashed left its part
    // file behind: every new render of the same target clears it first, whatever becomes of it.
    const auto temp = request.output.getSiblingFile (request.output.getFileName() + ".part");
    if (! temp.isDirectory())
        temp.deleteFile();

    AudioEngine engine (false);
    if (request.project != juce::File())
    {
        if (! openProject (engine, request.project, result.message))
            return result;
    }
    else
    {
        engine.setSong (makeDefaultSong());
    }
    const auto& song = engine.getSong();
    result.missingSamples = missingSamples (song);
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
