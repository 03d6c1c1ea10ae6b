#include "app/RenderMode.h"
#include "app/platform/Folders.h"
#include "io/ProjectFile.h"
#include "model/Song.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
    struct Measured
    {
        double sampleRate = 0.0;
        juce::int64 length = 0;
        float peak = 0.0f;
        double rms = 0.0;
    };

    Measured measure (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        Measured m;
        if (reader == nullptr)
            return m;
        m.sampleRate = reader->sampleRate;
        m.length = reader->lengthInSamples;
        juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        m.peak = buffer.getMagnitude (0, buffer.getNumSamples());
        m.rms = buffer.getRMSLevel (0, 0, buffer.getNumSamples());
        return m;
    }
} // namespace

TEST (RenderMode, starterSongRendersToAnAudibleWavFile)
{
    const auto out = platform::settingsFile ("renders").getChildFile ("starter.wav");
    RenderRequest request;
    request.output = out;
    request.sampleRate = 48000.0;
    const auto result = renderToWav (request);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_GT (result.seconds, 0.0);

    const auto m = measure (out);
    EXPECT_EQ (m.sampleRate, 48000.0);
    // The song's length plus its release tail.
    EXPECT_GE (m.length, (juce::int64) (result.seconds * 48000.0));
    EXPECT_GT (m.rms, 0.001) << "the starter song makes sound";
    EXPECT_LE (m.peak, 1.0f);
    EXPECT_FALSE (out.getSiblingFile ("starter.wav.part").exists());
}

TEST (RenderMode, projectFileLengthAndErrors)
{
    const auto folder = platform::settingsFile ("render-project");
    ASSERT_TRUE (folder.createDirectory());
    const auto project = folder.getChildFile ("song.kelv");
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (makeDefaultSong(), project, error)) << error;

    RenderRequest request;
    request.output = folder.getChildFile ("song.wav");
    request.project = project;
    request.seconds = 1.5;
    request.sampleRate = 44100.0;
    auto result = renderToWav (request);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (result.seconds, 1.5);
    EXPECT_GE (measure (request.output).length, (juce::int64) (1.5 * 44100.0));

    // A project that cannot be read leaves an existing output alone.
    const auto before = request.output.getSize();
    request.project = folder.getChildFile ("missing.kelv");
    result = renderToWav (request);
    EXPECT_FALSE (result.ok);
    EXPECT_FALSE (result.message.isEmpty());
    EXPECT_EQ (request.output.getSize(), before);

    const auto broken = folder.getChildFile ("broken.kelv");
    ASSERT_TRUE (broken.replaceWithText ("{ not json"));
    request.project = broken;
    EXPECT_FALSE (renderToWav (request).ok);

    request.project = juce::File();
    request.output = juce::File();
    EXPECT_FALSE (renderToWav (request).ok);
}
} // namespace kelv
