#include "app/RenderMode.h"

#include "app/CommandLine.h"
#include "engine/AudioEngine.h"
#include "io/MidiFile.h"
#include "io/export/ExportJob.h"
#include "io/ProjectFile.h"
#include "model/Song.h"
#include "services/SampleSafety.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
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

RenderResult renderToFile (const RenderRequest& request)
{
    RenderResult result;
    if (request.output == juce::File())
    {
        result.message = "no output file given";
        return result;
    }
    if (request.output == request.project)
    {
        result.message = "the rendered file would replace the project " + request.project.getFullPathName();
        return result;
    }

    const auto format = exportopts::formatForExtension (request.output.getFileExtension().toStdString());
    if (format < 0)
    {
        result.message = "cannot tell the format of " + request.output.getFullPathName()
                         + ": the output file name must end in .wav, .flac, .mp3 or .ogg";
        return result;
    }
    if (request.output.isDirectory())
    {
        result.message = request.output.getFullPathName() + " is a folder, not a file to write";
        return result;
    }
    if (! isRenderRate (request.sampleRate))
    {
        result.message = "sample rate not offered: " + juce::String (request.sampleRate)
                         + " (44100, 48000, 88200, 96000 or 192000)";
        return result;
    }
    if (std::isnan (request.seconds) || std::isinf (request.seconds))
    {
        result.message = "render length is not a number of seconds: " + juce::String (request.seconds);
        return result;
    }

    // Renders of earlier versions wrote beside the target under this name; a crash left it behind.
    const auto oldPart = request.output.getSiblingFile (request.output.getFileName() + ".part");
    if (! oldPart.isDirectory())
        oldPart.deleteFile();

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

    const auto folder = request.output.getParentDirectory();
    if (! folder.createDirectory() || ! folder.isDirectory())
    {
        result.message = "could not create " + folder.getFullPathName();
        return result;
    }

    exportopts::Options options;
    options.format = format;
    options.sampleRate = request.sampleRate;
    options.dither = 0; // the file holds the engine's render as it is
    options.tail = 1;
    options.maxTail = 2.0;
    ExportJob job (song, options, request.output);
    job.seconds = result.seconds;
    juce::String error;
    const bool ok = job.run ([&request] (double fraction)
                             {
                                 if (request.progress)
                                     request.progress (fraction);
                                 return true;
                             },
                             error);
    if (! ok)
    {
        result.message = error;
        return result;
    }
    if (request.progress)
        request.progress (1.0);
    result.peak = job.peak;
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
