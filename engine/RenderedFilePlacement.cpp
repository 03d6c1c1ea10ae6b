#include "engine/RenderedFilePlacement.h"

#include "engine/AudioEngine.h"
#include "model/edit/RenderedFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace kelv
{
int placeRenderedFiles (AudioEngine& engine, const std::vector<juce::File>& files)
{
    std::vector<RenderedFile> opened;

    for (const auto& file : files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (engine.getFormats().createReaderFor (file));
        if (reader == nullptr)
            continue;

        opened.push_back ({ file.getFullPathName().toStdString(), (double) reader->lengthInSamples, reader->sampleRate });
    }

    if (! opened.empty())
        engine.edit ([opened] (Song& song) { song.placeAudioFiles (opened); }, true);

    return (int) opened.size();
}
} // namespace kelv
