#pragma once

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace kelv::test
{
/** Writes a mono 16-bit sine at 44.1 kHz and half of full scale: `frames` frames of `hz`. */
inline void writeToneWav (const juce::File& file, double hz, int frames)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    juce::AudioBuffer<float> tone (1, frames);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 44100.0)));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
}
} // namespace kelv::test
