#include "io/export/AutoSamplerRun.h"

#include "app/Translation.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace kelv
{
exportopts::Options autoSamplerExportOptions (const AutoSamplerSettings& settings, double deviceRate)
{
    exportopts::Options o;
    o.format = exportopts::wav;
    o.wavBits = 32;
    o.flacBits = 24;
    o.flacLevel = 5;
    o.mp3Kbps = 320;
    o.oggKbps = 256;
    o.sampleRate = deviceRate > 0.0 ? deviceRate : 44100.0;
    o.dither = 0;
    o.tail = 0;
    o.maxTail = 12.0;
    o.range = 1;
    o.loops = 1;
    o.stems = 0;
    o.stemsMaster = false;
    o.normalize = false;
    o.masterEffects = settings.masterEffects;
    o.insertEffects = true; // the sampling song decides whether the source passes its insert
    o.trimPdc = true;
    o.hqAllPlugins = true;
    o.pluginWarmUp = true;
    o.showWhenDone = false;
    o.disableMaxPolyphony = true;
    o.moreFormats = 0;
    o.channels = 0;
    o.saveTempo = false;
    o.loopMarkers = true;
    o.playlistMarkers = true;
    o.master = false;
    o.masterLufs = -14.0;
    return o;
}

juce::File makeSampleFolder (const juce::File& musicFolder, const std::string& channelName)
{
    const auto samples = musicFolder.getChildFile ("Tavlen").getChildFile ("Samples");
    samples.createDirectory();
    const auto name = juce::File::createLegalFileName (juce::String::fromUTF8 (channelName.c_str()) + " (sampled)");
    const auto folder = samples.getNonexistentChildFile (name, {}, true);
    if (! folder.createDirectory())
        return {};
    return folder;
}

bool writeSampleFiles (const juce::File& renderFile, const juce::File& folder, const std::string& channelName, const SamplePlan& plan,
                       const AutoSamplerSettings& settings, const std::function<bool (double)>& progress,
                       std::vector<std::string>& written, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (renderFile));
    if (reader == nullptr || reader->lengthInSamples <= 0)
    {
        error = trArgs ("could not read {0}", { renderFile.getFullPathName() });
        return false;
    }

    const auto frames = (int) std::min<juce::int64> (reader->lengthInSamples, 1073741823);
    const double rate = reader->sampleRate;
    const bool stereo = reader->numChannels >= 2;
    juce::AudioBuffer<float> recording ((int) std::max (2u, reader->numChannels), frames);
    recording.clear();
    reader->read (&recording, 0, frames, 0, true, true);
    reader.reset();

    const auto slices = sliceRecording (recording.getReadPointer (0), stereo ? recording.getReadPointer (1) : nullptr, frames, rate,
                                        plan, settings);
    recording.setSize (0, 0);

    juce::WavAudioFormat wav;
    for (size_t i = 0; i < slices.size(); ++i)
    {
        if (progress && ! progress ((double) i / (double) slices.size()))
            return false;
        const auto& slice = slices[i];
        // Layers of one zone that play the same velocity share a name: the later ones are numbered.
        const auto base = juce::String::fromUTF8 (sampleFileName (channelName, plan.entries[i]).c_str()).dropLastCharacters (4);
        const auto file = folder.getNonexistentChildFile (base, ".wav", true);
        const int channels = slice.right.empty() ? 1 : 2;
        auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (stream->openedOk())
            writer.reset (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, settings.floatSamples ? 32 : 16, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now
        const float* data[] = { slice.left.data(), channels == 2 ? slice.right.data() : nullptr };
        const bool ok = writer != nullptr && writer->writeFromFloatArrays (data, channels, (int) slice.left.size());
        writer.reset();
        if (! ok)
        {
            error = trArgs ("could not write {0}", { file.getFullPathName() });
            return false;
        }
        written.push_back (file.getFullPathName().toStdString());
    }
    if (progress)
        progress (1.0);
    return true;
}
} // namespace kelv
