#include "engine/RenderedFilePlacement.h"

#include "engine/AudioEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <memory>

using namespace kelv;

TEST (RenderedFiles, EngineOpensAndPlacesTheFiles)
{
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelv-rendered-files");
    folder.createDirectory();
    const auto wav = folder.getChildFile ("Bass.wav");
    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("not audio");

    {
        juce::WavAudioFormat format;
        wav.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (wav.createOutputStream().release());
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release(); // the writer owns it now
        juce::AudioBuffer<float> buffer (1, 88200);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    AudioEngine engine (false);
    engine.edit ([] (Song& s) { s = Song {}; s.bpm = 120.0; }, false);
    EXPECT_EQ (placeRenderedFiles (engine, { broken, wav, folder.getChildFile ("missing.wav") }), 1);

    const auto& song = engine.getSong();
    ASSERT_EQ (song.channels.size(), 1u);
    EXPECT_EQ (song.channels[0].name, "Bass");
    ASSERT_EQ (song.playlist.size(), 1u);
    EXPECT_EQ (song.playlist[0].length, 3840);

    EXPECT_EQ (placeRenderedFiles (engine, { broken }), 0);
    folder.deleteRecursively();
}
